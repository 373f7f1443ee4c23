// RenderPipelineSettings: a block of render settings, one concern each (camera, environment
// light, main light, pipeline asset, post-processing, projected shadow, UI camera). Blocks are
// stored assets made of parameters (rps_parameter.h); profiles hold one block per class and an
// executor applies a block to the scene (render_pipeline_setting_manager.h).
//
// A block is an Object held by handle: it lives while a profile (or anyone) holds it, or until
// Destroy(). Its parameter list is built on first use from the type table: every stored field
// of a parameter kind, the base's `enabled` first, then the class's own in declaration order.
//
//     auto cam = MakeRef<RPCameraSetting>();
//     cam->fieldOfView.Override(45);
//     base->MergeValue(cam);     // base takes fieldOfView (and its flag), nothing else
#pragma once
#include "engine/base/object.h"
#include "engine/graphics/texture.h"
#include "engine/reflect/annotations.h"
#include "engine/reflect/type_info.h"
#include "render/settings/rps_parameter.h"

#include <map>
#include <string>
#include <vector>

namespace RPS {

/// The description every block class carries: which executor applies it, and the label an
/// editor offers it under.
struct SCRIPT() RPSSettingItemAttribute {
    const Engine::Reflect::TypeInfo* excuterType = nullptr;
    std::string menuItem;
    bool isDefaultSetting = false;
    RPSSettingItemAttribute() = default;
    /// allowInSceneView is accepted and not kept.
    RPSSettingItemAttribute(const Engine::Reflect::TypeInfo* excuterType, std::string menuItem,
                            bool allowInSceneView);
};

/// Editing bounds and labels of block fields, for an editor; nothing at run time reads them.
struct SCRIPT() MaxAttribute {
    float max = 0;
};
struct SCRIPT() MinMaxAttribute {
    float min = 0, max = 0;
};
struct SCRIPT() RPSInspectorDisplayNameAttribute {
    std::string displayName;
};

class SCRIPT() RenderPipelineSettings : public Engine::Object {
public:
    ~RenderPipelineSettings() override;

    /// An inactive block is not merged over a lower profile and the manager's per-frame steps
    /// skip it; it is still initialised when its profile is put in force.
    STORED() bool active = true;
    /// A block whose enabled value is false is not merged over a lower profile (it is still
    /// applied when it belongs to the profile in force).
    STORED() BoolParameter enabled { false, true };

    /// The parameters, in order; pointers into this block, good while it lives.
    NOSCRIPT const std::vector<RPSParameter*>& parameters();
    /// How many parameters the block has (scripts: the list itself is not theirs).
    PROPERTY int parameterCount() { return static_cast<int>(parameters().size()); }

    virtual bool IsEnabled() const { return enabled.value; }
    /// Takes every parameter that target overrides (value and flag); target must be a block of
    /// this very class (ArgumentError).
    virtual void MergeValue(const Engine::Ref<RenderPipelineSettings>& target);
    /// 17, then times 23 plus each parameter's hash, in list order (wrapping).
    std::int32_t GetHash();
    void SetAllOverridesTo(bool state, bool excludeEnabled);
    /// A copy of the block with its stored fields (the type table's clone): its own parameters.
    Engine::Ref<RenderPipelineSettings> Copy() const;

    /// Ends the block: its parameters hear OnDisable and every handle tests false.
    void Destroy();

protected:
    RenderPipelineSettings() = default;

private:
    std::vector<RPSParameter*> parameters_;
    bool built_ = false;
};

/// Static helpers of the render settings: the block classes and their descriptions, fallback
/// textures, member paths.
class SCRIPT() RPSRuntimeUtils {
public:
    /// Every block class (bound, derived from RenderPipelineSettings, not abstract, carrying a
    /// description) with its description; filled on first use.
    NOSCRIPT static const std::map<const Engine::Reflect::TypeInfo*, RPSSettingItemAttribute>&
    settingsTypes();
    /// The block classes by full name, for scripts.
    static std::vector<std::string> SettingsTypeNames();
    static void ReloadBaseTypes();
    static void CleanBaseTypes();

    /// Every bound class of the program (computed once).
    NOSCRIPT static const std::vector<const Engine::Reflect::TypeInfo*>& GetAllAssemblyTypes();
    /// The classes that derive from base, directly or not (base itself not included).
    static std::vector<const Engine::Reflect::TypeInfo*>
    GetAllTypesDerivedFrom(const Engine::Reflect::TypeInfo* base);
    template <class T>
    static std::vector<const Engine::Reflect::TypeInfo*> GetAllTypesDerivedFrom() {
        return GetAllTypesDerivedFrom(Engine::Reflect::TypeOf<T>());
    }

    /// Declares the description of a block class (the built-in blocks declare theirs). Only the
    /// class's own counts: a subclass without one has none.
    NOSCRIPT static void DeclareSettingItem(const Engine::Reflect::TypeInfo* blockType,
                                            RPSSettingItemAttribute item);
    /// The description declared on the class itself; a class without one is an ArgumentError.
    static RPSSettingItemAttribute GetAttribute(const Engine::Reflect::TypeInfo* type);
    static bool HasAttribute(const Engine::Reflect::TypeInfo* type);

    /// 1 x 1 textures (white (1,1,1,1), black (0,0,0,1), clear (0,0,0,0)), made on first use and
    /// kept; made again when the kept one was destroyed.
    PROPERTY static Engine::Ref<Engine::Texture2D> whiteTexture();
    PROPERTY static Engine::Ref<Engine::Texture2D> blackTexture();
    PROPERTY static Engine::Ref<Engine::Texture2D> transparentTexture();

    /// Destroys what it can destroy (textures, blocks, profiles, pipeline assets, scene objects
    /// and components); none is ignored.
    static void Destroy(const Engine::Ref<Engine::Object>& obj);

    /// The names of a chain of fields, from the one nearest the type to the last, joined with
    /// full stops: GetFieldPath(&RPCameraSetting::fieldOfView, &FloatParameter::value) is
    /// "fieldOfView.value". A member that the type table does not list is a StateError.
    template <class C, class M, class... Rest>
    NOSCRIPT static std::string GetFieldPath(M C::* first, Rest... rest) {
        std::string path =
            FieldName(Engine::Reflect::TypeOf<C>(), FieldOffset(first), sizeof(C), "GetFieldPath");
        if constexpr (sizeof...(rest) > 0) path += "." + GetFieldPath(rest...);
        return path;
    }

private:
    template <class C, class M>
    static std::size_t FieldOffset(M C::* member) {
        alignas(C) static unsigned char probe[sizeof(C)];
        const C* c = reinterpret_cast<const C*>(probe);
        return static_cast<std::size_t>(reinterpret_cast<const unsigned char*>(&(c->*member)) - probe);
    }
    static std::string FieldName(const Engine::Reflect::TypeInfo* type, std::size_t offset, std::size_t size,
                                 const char* what);
};

} // namespace RPS
