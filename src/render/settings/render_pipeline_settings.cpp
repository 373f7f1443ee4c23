/*
 * Finds a block's parameters through the type table and caches pointers to them; merging, hashing,
 * override flags and teardown all run over that one list. The rest keeps the descriptions of block
 * classes in two stages: a list of declarations, and a map filtered from it and from the
 * registered types. The map is filled on demand and filled again after a new class is declared.
 * The remaining helpers make fallback textures, destroy objects by kind and turn a member's offset
 * into its name.
 */
#include "render/settings/render_pipeline_settings.h"

#include "engine/graphics/mesh.h"
#include "engine/graphics/render_pipeline.h"
#include "engine/reflect/value_call.h"
#include "engine/scene/scene_object.h"
#include "render/settings/render_pipeline_setting_profile.h"
#include "render/settings/rp_camera_setting.h"
#include "render/settings/rp_environment_setting.h"
#include "render/settings/rp_light_setting.h"
#include "render/settings/rp_pipeline_setting.h"
#include "render/settings/rp_post_processing_setting.h"
#include "render/settings/rp_projected_shadow_setting.h"
#include "render/settings/rp_ui_setting.h"

#include <algorithm>

namespace RPS {

using Engine::Ref;
namespace Reflect = Engine::Reflect;

RPSSettingItemAttribute::RPSSettingItemAttribute(const Reflect::TypeInfo* excuter, std::string item, bool)
    : excuterType(excuter)
    , menuItem(std::move(item)) {}

// ---- parameters from the type table ----

namespace {

using Upcast = RPSParameter* (*)(void*);

// The pointer must really be a K. Going through K lets the compiler adjust the address when the
// RPSParameter part does not lie at its start; a direct cast from void* would skip that
// adjustment.
template <class K>
RPSParameter* UpcastTo(void* p) {
    return static_cast<RPSParameter*>(static_cast<K*>(p));
}

// Every parameter kind, by its bound record type.
const std::vector<std::pair<const Reflect::TypeInfo*, Upcast>>& Kinds() {
    // Built once and left on the heap for good, so the table can still be read while other static
    // objects are being destroyed at exit.
    static const auto* kinds = [] {
        auto* k = new std::vector<std::pair<const Reflect::TypeInfo*, Upcast>>();
        // The null pointers passed to add only carry the type for deduction and are never
        // dereferenced.
        auto add = [&]<class K>(K*) { k->emplace_back(Reflect::TypeOf<K>(), &UpcastTo<K>); };
        add(static_cast<BoolParameter*>(nullptr));
        add(static_cast<IntParameter*>(nullptr));
        add(static_cast<FloatParameter*>(nullptr));
        add(static_cast<ColorParameter*>(nullptr));
        add(static_cast<Vector2Parameter*>(nullptr));
        add(static_cast<Vector3Parameter*>(nullptr));
        add(static_cast<Vector4Parameter*>(nullptr));
        add(static_cast<LayerMaskParameter*>(nullptr));
        add(static_cast<AntialiasingModeParameter*>(nullptr));
        add(static_cast<RPCameraSetting::CameraClearFlagsParameter*>(nullptr));
        add(static_cast<RPCameraSetting::RenderingPathParameter*>(nullptr));
        add(static_cast<RPEnvironmentSetting::AmbientModeParameter*>(nullptr));
        add(static_cast<RPEnvironmentSetting::MaterialParameter*>(nullptr));
        add(static_cast<RPLightSetting::ShadowTypeParameter*>(nullptr));
        add(static_cast<RPPipelineSetting::URPAssetParameter*>(nullptr));
        add(static_cast<RPPostProcessingSetting::VolumeProfileParameter*>(nullptr));
        return k;
    }();
    return *kinds;
}

// Matches the exact type only. A field whose parameter type is not listed in Kinds() gets null
// here and stays out of its block's parameter list, so it is neither merged nor hashed. A new
// parameter kind therefore needs its own add line above.
Upcast FindKind(const Reflect::TypeInfo* t) {
    for (const auto& [type, cast] : Kinds())
        if (type == t) return cast;
    return nullptr;
}

} // namespace

RenderPipelineSettings::~RenderPipelineSettings() = default;

const std::vector<RPSParameter*>& RenderPipelineSettings::parameters() {
    if (built_) return parameters_;
    // Set before the walk, so a call that comes back here from OnEnable gets the existing list and
    // does not build a second one.
    built_ = true;
    // The base class's fields first: walk the chain from the root down.
    std::vector<const Reflect::TypeInfo*> chain;
    // The walk starts at the object's real class, so for a derived block the chain runs from that
    // class up to the root; reversing it puts the base's enabled ahead of the class's own fields.
    for (const Reflect::TypeInfo* t = Reflect::DynamicType(this); t; t = t->Base()) chain.push_back(t);
    std::reverse(chain.begin(), chain.end());
    // The address functions of a class take its Engine::Object pointer as void*, so the upcast has
    // to come before the type is dropped.
    void* self = static_cast<Engine::Object*>(this);
    for (const Reflect::TypeInfo* t : chain)
        for (const Reflect::Property& p : t->Properties()) {
            if (!(p.flags & Reflect::kField) || (p.flags & Reflect::kStatic) || !p.address) continue;
            // Plain fields such as the bool active fall out here; only struct fields can be
            // parameters.
            if (p.type->kind != Reflect::Kind::Struct || !p.type->type) continue;
            if (Upcast cast = FindKind(p.type->type())) parameters_.push_back(cast(p.address(self)));
        }
    // Runs after the list is complete, so each parameter is enabled once and sees a finished list.
    for (RPSParameter* p : parameters_) p->OnEnable();
    return parameters_;
}

void RenderPipelineSettings::MergeValue(const Ref<RenderPipelineSettings>& target) {
    if (!target) throw Engine::ArgumentNullError("MergeValue: target");
    const Engine::Object& theirs = *target.Get();
    // Equal classes give lists of equal length and order, which is what lets the loop below pair
    // parameters by index. A subclass is refused too, as its list could hold more entries.
    if (typeid(theirs) != typeid(*this))
        throw Engine::ArgumentError("MergeValue: a " + target->TypeName() + " cannot merge into a " +
                                    TypeName());
    const auto& mine = parameters();
    const auto& params = target->parameters();
    for (std::size_t i = 0; i < mine.size() && i < params.size(); ++i) {
        // Parameters that target does not override keep this block's value. With fieldOfView at 60
        // here and 45 in target, the result is 45 if target's flag is set and 60 if not.
        if (!params[i]->OverrideState()) continue;
        // Raising the flag here keeps the parameter overridden when this block is in turn merged
        // into another one.
        mine[i]->OverrideState() = true;
        mine[i]->SetValue(*params[i]);
    }
}

std::int32_t RenderPipelineSettings::GetHash() {
    // Unsigned arithmetic wraps on overflow, where signed overflow would be undefined. With two
    // parameters hashing to 1 and 2, h goes 17, then 17 * 23 + 1 = 392, then 392 * 23 + 2 = 9018.
    // A block without parameters gives 17.
    std::uint32_t h = 17;
    for (RPSParameter* p : parameters()) h = h * 23u + static_cast<std::uint32_t>(p->GetHash());
    return static_cast<std::int32_t>(h);
}

void RenderPipelineSettings::SetAllOverridesTo(bool state, bool excludeEnabled) {
    for (RPSParameter* p : parameters()) {
        // Compares addresses, not values: the list holds a pointer to this block's own enabled
        // member.
        if (excludeEnabled && p == &enabled) continue;
        p->OverrideState() = state;
    }
}

Ref<RenderPipelineSettings> RenderPipelineSettings::Copy() const {
    // The const_cast is there because a handle to a const object does not fit Clone. The cached
    // list and built_ are not stored fields, so the twin builds its own list on first use, with
    // pointers into itself and not into this block.
    Ref<Engine::Object> twin = Reflect::Clone(Ref<Engine::Object>(const_cast<RenderPipelineSettings*>(this)));
    return Engine::Cast<RenderPipelineSettings>(twin);
}

void RenderPipelineSettings::Destroy() {
    // A second call does nothing, so OnDisable is not sent twice.
    if (!IsAlive()) return;
    // If the list was never built, no parameter heard OnEnable, so none is told OnDisable. The
    // list is not built just for teardown.
    if (built_)
        for (RPSParameter* p : parameters_) p->OnDisable();
    MarkDestroyed();
}

// ---- RPSRuntimeUtils ----

namespace {

struct Declared {
    const Reflect::TypeInfo* type;
    RPSSettingItemAttribute item;
};

// The declared descriptions, starting with the built-in blocks. DeclareSettingItem can change or
// extend the list while the program runs, so pointers to its elements must not be kept.
std::vector<Declared>& DeclaredItems() {
    static auto* d = [] {
        auto* v = new std::vector<Declared>();
        auto add = [&]<class B, class E>(B*, E*, const char* menu) {
            v->push_back({Reflect::TypeOf<B>(), RPSSettingItemAttribute(Reflect::TypeOf<E>(), menu, true)});
        };
        add(static_cast<RPCameraSetting*>(nullptr), static_cast<RPCameraSetting::RPCameraExcuter*>(nullptr),
            "Camera");
        add(static_cast<RPEnvironmentSetting*>(nullptr),
            static_cast<RPEnvironmentSetting::RPEnvironmentSettingExcuter*>(nullptr), "Environment");
        add(static_cast<RPLightSetting*>(nullptr),
            static_cast<RPLightSetting::RPLightSettingExcuter*>(nullptr), "Light");
        add(static_cast<RPPipelineSetting*>(nullptr),
            static_cast<RPPipelineSetting::RPPipelineSettingExcuter*>(nullptr), "Pipeline");
        add(static_cast<RPPostProcessingSetting*>(nullptr),
            static_cast<RPPostProcessingSetting::RPPostProcessingSettingExcuter*>(nullptr),
            "Post Processing");
        add(static_cast<RPProjectedShadowSetting*>(nullptr),
            static_cast<RPProjectedShadowSetting::RPProjectedShadowSettingExcuter*>(nullptr),
            "Projected Shadow");
        add(static_cast<RPUISetting*>(nullptr), static_cast<RPUISetting::RPUISettingExcuter*>(nullptr), "UI");
        return v;
    }();
    return *d;
}

// Keyed by type pointer, so iteration follows addresses and can differ between runs;
// SettingsTypeNames sorts for that reason.
std::map<const Reflect::TypeInfo*, RPSSettingItemAttribute>& SettingsTypes() {
    static auto* m = new std::map<const Reflect::TypeInfo*, RPSSettingItemAttribute>();
    return *m;
}
// Tells whether the map has been filled. It is kept apart from the map's size because a filled map
// may rightly be empty.
bool g_typesLoaded = false;

// The result points into the DeclaredItems() vector and holds only until an entry is appended. The
// callers here copy the description or just test the pointer.
const RPSSettingItemAttribute* DeclaredOn(const Reflect::TypeInfo* type) {
    for (const Declared& d : DeclaredItems())
        if (d.type == type) return &d.item;
    return nullptr;
}

// kept refers to a slot that the caller owns for one colour. A slot that tests false, whether
// never filled or holding a destroyed texture, gets a new texture; otherwise the same one is
// handed out again.
Ref<Engine::Texture2D> Fallback(Ref<Engine::Texture2D>& kept, const char* name, Engine::Color c) {
    if (!kept) {
        kept = Engine::MakeRef<Engine::Texture2D>(1, 1, Engine::TextureFormat::RGBA32, false);
        kept->name(name);
        kept->SetPixel(0, 0, c);
        kept->Apply();
    }
    return kept;
}

} // namespace

const std::map<const Reflect::TypeInfo*, RPSSettingItemAttribute>& RPSRuntimeUtils::settingsTypes() {
    if (!g_typesLoaded) ReloadBaseTypes();
    return SettingsTypes();
}

std::vector<std::string> RPSRuntimeUtils::SettingsTypeNames() {
    std::vector<std::string> names;
    for (const auto& [type, item] : settingsTypes()) names.emplace_back(type->fullName);
    std::sort(names.begin(), names.end());
    return names;
}

void RPSRuntimeUtils::CleanBaseTypes() {
    // Leaves g_typesLoaded alone, so after a bare clean settingsTypes() returns an empty map until
    // ReloadBaseTypes runs or a new class is declared.
    SettingsTypes().clear();
}

void RPSRuntimeUtils::ReloadBaseTypes() {
    CleanBaseTypes();
    g_typesLoaded = true;
    for (const Reflect::TypeInfo* t : GetAllTypesDerivedFrom<RenderPipelineSettings>()) {
        if (!t->create) continue; // abstract
        // A class enters the map only if it has a description of its own. The map holds a copy,
        // apart from the declared list.
        if (const RPSSettingItemAttribute* item = DeclaredOn(t)) SettingsTypes().emplace(t, *item);
    }
}

const std::vector<const Reflect::TypeInfo*>& RPSRuntimeUtils::GetAllAssemblyTypes() {
    // A snapshot of the registry from the first call; types registered later do not appear in it,
    // and so not in the block map either.
    static const auto* all = new std::vector<const Reflect::TypeInfo*>(Reflect::Registry::All().begin(),
                                                                       Reflect::Registry::All().end());
    return *all;
}

std::vector<const Reflect::TypeInfo*> RPSRuntimeUtils::GetAllTypesDerivedFrom(const Reflect::TypeInfo* base) {
    if (!base) throw Engine::ArgumentNullError("GetAllTypesDerivedFrom: base");
    std::vector<const Reflect::TypeInfo*> out;
    for (const Reflect::TypeInfo* t : GetAllAssemblyTypes())
        if (t != base && t->kind == Reflect::TypeKind::Class && t->IsA(base)) out.push_back(t);
    return out;
}

void RPSRuntimeUtils::DeclareSettingItem(const Reflect::TypeInfo* blockType, RPSSettingItemAttribute item) {
    if (!blockType) throw Engine::ArgumentNullError("DeclareSettingItem: blockType");
    for (Declared& d : DeclaredItems())
        if (d.type == blockType) {
            d.item = std::move(item);
            return;
        }
    DeclaredItems().push_back({blockType, std::move(item)});
    // Makes the next settingsTypes() call rebuild the map, so the new class shows up there if it
    // is a registered, creatable block.
    g_typesLoaded = false;
}

RPSSettingItemAttribute RPSRuntimeUtils::GetAttribute(const Reflect::TypeInfo* type) {
    if (!type) throw Engine::ArgumentNullError("GetAttribute: type");
    if (const RPSSettingItemAttribute* item = DeclaredOn(type)) return *item;
    throw Engine::ArgumentError(std::string("GetAttribute: ") + type->fullName +
                                " carries no setting description");
}

bool RPSRuntimeUtils::HasAttribute(const Reflect::TypeInfo* type) {
    return type && DeclaredOn(type);
}

Ref<Engine::Texture2D> RPSRuntimeUtils::whiteTexture() {
    // The handle itself is never destroyed, so the texture is not released during static
    // destruction at exit. The black and transparent slots work the same way.
    static Ref<Engine::Texture2D>& t = *new Ref<Engine::Texture2D>();
    return Fallback(t, "White Texture", Engine::Color(1, 1, 1, 1));
}
Ref<Engine::Texture2D> RPSRuntimeUtils::blackTexture() {
    static Ref<Engine::Texture2D>& t = *new Ref<Engine::Texture2D>();
    return Fallback(t, "Black Texture", Engine::Color(0, 0, 0, 1));
}
Ref<Engine::Texture2D> RPSRuntimeUtils::transparentTexture() {
    static Ref<Engine::Texture2D>& t = *new Ref<Engine::Texture2D>();
    return Fallback(t, "Transparent Texture", Engine::Color(0, 0, 0, 0));
}

void RPSRuntimeUtils::Destroy(const Ref<Engine::Object>& obj) {
    if (!obj) return;
    // Each kind is ended by its own Destroy, so the real type is tested here one by one and the
    // first match is taken. An object of another kind is left alone without an error.
    Engine::Object* o = obj.Get();
    if (auto* t = dynamic_cast<Engine::Texture*>(o))
        t->Destroy();
    else if (auto* b = dynamic_cast<RenderPipelineSettings*>(o))
        b->Destroy();
    else if (auto* p = dynamic_cast<RenderPipelineSettingProfile*>(o))
        p->Destroy();
    else if (auto* a = dynamic_cast<Engine::RenderPipelineAsset*>(o))
        a->Destroy();
    else if (auto* m = dynamic_cast<Engine::Mesh*>(o))
        m->Destroy();
    else if (dynamic_cast<Engine::SceneObject*>(o) || dynamic_cast<Engine::Component*>(o))
        Engine::SceneObject::Destroy(obj);
}

std::string RPSRuntimeUtils::FieldName(const Reflect::TypeInfo* type, std::size_t offset, std::size_t size,
                                       const char* what) {
    if (!type) throw Engine::StateError(std::string(what) + ": the type is not on the type table");
    // A probe instance tells where each listed field lies.
    void* self = nullptr;
    const unsigned char* start = nullptr;
    Ref<Engine::Object> object;
    // Owns the raw memory of a struct probe and frees it on every way out, the throw at the end
    // included. Class probes are held by the object handle instead.
    struct Record {
        const Reflect::TypeInfo* type = nullptr;
        void* data = nullptr;
        ~Record() {
            if (!data) return;
            type->destroy(data);
            ::operator delete(data, std::align_val_t(type->align));
        }
    } record;
    if (type->kind == Reflect::TypeKind::Class) {
        if (!type->create)
            throw Engine::StateError(std::string(what) + ": " + type->fullName + " cannot be made");
        object = Ref<Engine::Object>(static_cast<Engine::Object*>(type->create()));
        self = object.Get();
        // A dynamic_cast to void gives the start of the whole object. The Engine::Object part need
        // not lie there when a class has several bases, and the offset passed in is counted from
        // the start.
        start = static_cast<const unsigned char*>(dynamic_cast<const void*>(object.Get()));
    } else if (type->kind == Reflect::TypeKind::Struct && type->construct) {
        void* data = ::operator new(type->size, std::align_val_t(type->align));
        try {
            type->construct(data);
        } catch (...) {
            ::operator delete(data, std::align_val_t(type->align));
            // record does not own the memory yet, so it is freed here. Handing it over earlier
            // would run destroy on an object that was never fully constructed.
            throw;
        }
        record.type = type;
        record.data = data;
        self = data;
        start = static_cast<const unsigned char*>(self);
    } else {
        throw Engine::StateError(std::string(what) + ": " + type->fullName + " has no fields");
    }
    for (const Reflect::Property& p : type->Properties()) {
        if (!(p.flags & Reflect::kField) || !p.address || (p.flags & Reflect::kStatic)) continue;
        auto* at = static_cast<const unsigned char*>(p.address(self));
        // The range test comes before the subtraction because an address function may return a
        // place outside the probe, where the difference would mean nothing.
        if (at >= start && at < start + size && static_cast<std::size_t>(at - start) == offset) return p.name;
    }
    throw Engine::StateError(std::string(what) + ": not a member of " + type->fullName +
                             " on the type table");
}

} // namespace RPS
