/*
 * Keeps the list of enabled renderers and the table of sorting layers, and works out for each
 * renderer its mesh, material slots and shader values. Values flow one way: the renderer's own
 * values (a sprite's texture, a lightmap) and the property blocks are merged by RebuildBlocks into
 * cached sheets, and BlockFor picks one of those for a slot. Whatever edits a source must
 * therefore call RebuildBlocks before the next draw. Visibility runs beside this: drawing stamps a
 * frame number with NoteSeen, and UpdateVisibility turns the stamp into notices.
 */
#include "engine/graphics/renderer.h"

#include "engine/base/error.h"
#include "engine/base/log.h"
#include "engine/graphics/lightmap_settings.h"
#include "engine/graphics/shader_internal.h"
#include "engine/graphics/sprite.h"
#include "engine/graphics/texture.h"
#include "engine/platform/app_manifest.h"
#include "engine/scene/scene_object.h"

#include <fmt/format.h>

namespace Engine {

namespace {
// Function-local, so the list exists from the first call, however early in start-up that comes.
// Order carries no meaning, since removal moves entries.
std::vector<Renderer*>& Registry() {
    static std::vector<Renderer*> r;
    return r;
}

/// The sorting layers back to front, with their ids.
struct SortingLayerEntry {
    std::string name;
    int id;
};
// Begins with Default as id 0 and hands out ids from 1, so a layer added later cannot take
// Default's id.
struct SortingLayerTable {
    std::vector<SortingLayerEntry> order{{"Default", 0}};
    int nextId = 1;
};
SortingLayerTable& SortingLayers() {
    static SortingLayerTable t;
    return t;
}
// The index in back-to-front order, or -1 for an unknown id. Ids say nothing about order; this
// place does.
int PlaceOf(int id) {
    const auto& o = SortingLayers().order;
    for (std::size_t i = 0; i < o.size(); ++i)
        if (o[i].id == id) return static_cast<int>(i);
    return -1;
}

// The app's names, whenever an app's manifest becomes the current one.
[[maybe_unused]] const bool kNamesFromApps = [] {
    // Runs during static initialization, for the sake of registering the callback; the constant's
    // value is not read.
    AppManifest::OnCurrent(&SortingLayer::UseNamesOf);
    return true;
}();
} // namespace

namespace Internal {
// This is the live list, not a copy: enabling or disabling a renderer during a walk changes it
// underfoot.
const std::vector<Renderer*>& AllRenderers() noexcept {
    return Registry();
}
} // namespace Internal

// ---- SortingLayer ----

int SortingLayer::Add(const std::string& name) {
    auto& t = SortingLayers();
    for (const auto& e : t.order)
        if (e.name == name) return e.id;
    t.order.push_back({name, t.nextId++});
    return t.order.back().id;
}
int SortingLayer::NameToID(std::string_view name) {
    for (const auto& e : SortingLayers().order)
        if (e.name == name) return e.id;
    return 0;
}
std::string SortingLayer::IDToName(int id) {
    const int at = PlaceOf(id);
    return at < 0 ? std::string() : SortingLayers().order[static_cast<std::size_t>(at)].name;
}
int SortingLayer::GetLayerValueFromID(int id) {
    const int at = PlaceOf(id);
    // Counts places from Default. With Background, Default, Effects the places are 0, 1, 2 and the
    // values -1, 0, 1.
    return at < 0 ? 0 : at - PlaceOf(0);
}
std::vector<std::string> SortingLayer::layers() {
    std::vector<std::string> out;
    for (const auto& e : SortingLayers().order) out.push_back(e.name);
    return out;
}

void SortingLayer::UseNamesOf(const AppManifest& app) {
    // Blanks the names first, so that a layer which the new app leaves unnamed does not keep the
    // earlier app's name.
    for (int layer = 6; layer < 32; ++layer) Layers::SetName(layer, {});
    for (const auto& [layer, name] : app.LayerNames()) Layers::SetName(layer, name);
    SortingLayerTable fresh;
    // Drops the built-in Default entry, so that Default lands where the app lists it. For
    // Background, Default, Effects the ids come out as 1, 0, 2.
    fresh.order.clear();
    for (const std::string& name : app.SortingLayerNames())
        fresh.order.push_back({name, name == "Default" ? 0 : fresh.nextId++});
    SortingLayers() = std::move(fresh);
}

// ---- Renderer ----

namespace {
// Removes in constant time by moving the last renderer into the gap: taking A out of A, B, C
// leaves C, B, with C's index now 0. The renderer's own index is reset last, because it may itself
// be the last entry, whose index was just rewritten. An index of -1 makes a repeated call do
// nothing.
void Unregister(Renderer* self) {
    if (self->registryIndex < 0) return;
    auto& r = Registry();
    Renderer* last = r.back();
    r[static_cast<std::size_t>(self->registryIndex)] = last;
    last->registryIndex = self->registryIndex;
    r.pop_back();
    self->registryIndex = -1;
}
} // namespace

Renderer::~Renderer() {
    Unregister(this);
}

void Renderer::OnEnable() {
    // Comes before the registry test, so the lightmap behind the index is looked up afresh on each
    // enabling.
    if (lightmapIndex_ >= 0) RefreshLightmap();
    if (registryIndex >= 0) return;
    auto& r = Registry();
    registryIndex = static_cast<int>(r.size());
    r.push_back(this);
}

void Renderer::OnDisable() {
    Unregister(this);
    if (visible_) {
        // Disabled renderers are seen by nobody.
        seenFrame_ = -1;
        // The stamp is now -1 and the frame asked for is -2. They cannot match, so the renderer
        // turns invisible and its listeners hear of it at once.
        UpdateVisibility(-2);
    }
}

Ref<Material> Renderer::sharedMaterial() const {
    return materials_.empty() ? nullptr : materials_[0];
}

void Renderer::sharedMaterial(const Ref<Material>& m) {
    if (materials_.empty()) {
        materials_.push_back(m);
        owned_.push_back(false);
    } else {
        materials_[0] = m;
        // Slot 0 holds a shared asset again, so the next material() call makes a new copy. owned_
        // runs parallel to materials_ and must keep its length.
        owned_[0] = false;
    }
}

void Renderer::sharedMaterials(std::vector<Ref<Material>> list) {
    materials_ = std::move(list);
    owned_.assign(materials_.size(), false);
}

Ref<Material> Renderer::material() {
    if (materials_.empty() || !materials_[0]) return nullptr;
    if (!owned_[0]) {
        auto copy = MakeRef<Material>(*materials_[0]);
        copy->name(materials_[0]->name() + " (Instance)");
        // The copy replaces the shared material in the slot, so sharedMaterial() returns the copy
        // from here on.
        materials_[0] = copy;
        owned_[0] = true;
    }
    return materials_[0];
}

std::vector<Ref<Material>> Renderer::materials() {
    // Slots already owned keep their copy, and empty slots stay empty.
    for (std::size_t i = 0; i < materials_.size(); ++i)
        if (materials_[i] && !owned_[i]) {
            auto copy = MakeRef<Material>(*materials_[i]);
            copy->name(materials_[i]->name() + " (Instance)");
            materials_[i] = copy;
            owned_[i] = true;
        }
    return materials_;
}

void Renderer::SetPropertyBlock(const Ref<MaterialPropertyBlock>& block) {
    if (block && !block->isEmpty())
        allSlots_ = block->values();
    else
        allSlots_.Clear();
    RebuildBlocks();
}

void Renderer::SetPropertyBlock(const Ref<MaterialPropertyBlock>& block, int materialIndex) {
    if (materialIndex < 0)
        throw OutOfRangeError(fmt::format("material slot {} does not exist", materialIndex));
    // Slots may be set before their material exists. Setting slot 3 when one entry is held grows
    // the list to four, with the new ones between left empty.
    if (perSlot_.size() <= static_cast<std::size_t>(materialIndex))
        perSlot_.resize(static_cast<std::size_t>(materialIndex) + 1);
    if (block && !block->isEmpty())
        perSlot_[static_cast<std::size_t>(materialIndex)] = block->values();
    else
        perSlot_[static_cast<std::size_t>(materialIndex)].Clear();
    RebuildBlocks();
}

// Gives back the block as it was set, without the renderer's own values that the merged sheets
// contain.
void Renderer::GetPropertyBlock(const Ref<MaterialPropertyBlock>& dest) const {
    if (!dest) throw ArgumentNullError("GetPropertyBlock needs a block to fill");
    dest->values() = allSlots_;
}

void Renderer::GetPropertyBlock(const Ref<MaterialPropertyBlock>& dest, int materialIndex) const {
    if (!dest) throw ArgumentNullError("GetPropertyBlock needs a block to fill");
    // Unlike the setter, a slot out of range, even a negative one, does not throw; it empties
    // dest.
    if (materialIndex >= 0 && static_cast<std::size_t>(materialIndex) < perSlot_.size())
        dest->values() = perSlot_[static_cast<std::size_t>(materialIndex)];
    else
        dest->values().Clear();
}

// Counts blocks set from outside; a sprite's texture or a lightmap in ownValues_ does not make
// this true.
bool Renderer::HasPropertyBlock() const noexcept {
    if (!allSlots_.Empty()) return true;
    for (auto& s : perSlot_)
        if (!s.Empty()) return true;
    return false;
}

// Layers each sheet afresh: the renderer's own values first, then the block on top. A slot's sheet
// takes its own block in place of the all-slots block, not on top of it.
void Renderer::RebuildBlocks() {
    mergedAll_ = ownValues_;
    mergedAll_.Merge(allSlots_);
    merged_.resize(perSlot_.size());
    for (std::size_t i = 0; i < perSlot_.size(); ++i) {
        merged_[i].Clear();
        // Left empty even when ownValues_ is not, because BlockFor reads an empty sheet as "use
        // the one for every slot".
        if (perSlot_[i].Empty()) continue;
        merged_[i] = ownValues_;
        merged_[i].Merge(perSlot_[i]);
    }
}

const PropertySheet* Renderer::BlockFor(int slot) const noexcept {
    if (slot >= 0 && static_cast<std::size_t>(slot) < merged_.size() &&
        !merged_[static_cast<std::size_t>(slot)].Empty())
        return &merged_[static_cast<std::size_t>(slot)];
    return mergedAll_.Empty() ? nullptr : &mergedAll_;
}

Bounds Renderer::localBounds() const {
    // The cast is needed since DrawnMesh may do work, such as rebuilding a sprite's quad, before
    // it can answer.
    Mesh* m = const_cast<Renderer*>(this)->DrawnMesh();
    return m ? m->bounds() : Bounds();
}

Bounds Renderer::bounds() const {
    SceneObject* o = Owner();
    // Without an owner there is no transform to apply, so the local box stands in for the world
    // box.
    if (!o) return localBounds();
    return localBounds().Transformed(o->RawTransform()->localToWorldMatrix());
}

// Tells listeners about changes only. If the last NoteSeen was for frame 7, a call with 7 gives
// visible and a call with 8 invisible; a second call with the same outcome returns early.
void Renderer::UpdateVisibility(std::int64_t frame) {
    bool now = seenFrame_ == frame;
    if (now == visible_) return;
    // Stored before the listeners run, so isVisible() already gives them the new state.
    visible_ = now;
    SceneObject* o = Owner();
    if (!o) return;
    // The list may change while listeners run: walk a copy of the handles.
    auto components = o->Components();
    for (auto& c : components) {
        auto* l = dynamic_cast<VisibilityListener*>(c.Get());
        if (!l || !c) continue;
        try {
            if (now)
                l->OnBecameVisible();
            else
                l->OnBecameInvisible();
        } catch (...) {
            // Logged here, so that one listener's exception does not keep the rest from hearing
            // the notice.
            Log::CurrentException();
        }
    }
}

// ---- MeshFilter / MeshRenderer ----

Ref<Mesh> MeshFilter::mesh() {
    // A mesh that is not readable cannot be copied from, so the shared one is returned as it is.
    if (mesh_ && !owned_ && mesh_->isReadable()) {
        auto copy = MakeRef<Mesh>();
        copy->name(mesh_->name() + " (Instance)");
        // Set ahead of the indices, so that those too large for 16 bits fit.
        if (mesh_->indexFormat() == IndexFormat::UInt32) copy->indexFormat(IndexFormat::UInt32);
        copy->vertices(mesh_->vertices());
        copy->normals(mesh_->normals());
        copy->tangents(mesh_->tangents());
        copy->colors(mesh_->colors());
        copy->uv(mesh_->uv());
        copy->uv2(mesh_->uv2());
        // The submeshes must exist before the loop fills them by index.
        copy->subMeshCount(mesh_->subMeshCount());
        for (int i = 0; i < mesh_->subMeshCount(); ++i)
            copy->SetIndices(mesh_->GetIndices(i), mesh_->GetTopology(i), i, false);
        copy->bounds(mesh_->bounds());
        mesh_ = copy;
        owned_ = true;
    }
    return mesh_;
}

void MeshRenderer::OnCreate() {
    filter_ = GetComponent<MeshFilter>();
}

Mesh* MeshRenderer::DrawnMesh() {
    // The filter found at creation is cached; it is looked up again when it was missing or has
    // been destroyed.
    if (!filter_ || !filter_->IsAlive()) {
        filter_ = GetComponent<MeshFilter>();
        if (!filter_) return nullptr;
    }
    Mesh* m = filter_->sharedMesh().Get();
    return (m && m->IsAlive()) ? m : nullptr;
}

// ---- SpriteRenderer ----

SpriteRenderer::SpriteRenderer() {
    // Made once, with the first sprite renderer, and shared by those that follow until material()
    // gives one its own copy.
    static Ref<Material> shared = [] {
        auto m = MakeRef<Material>(Shader::Find("Kalvet/Sprite"));
        m->name("Sprites-Default");
        return m;
    }();
    sharedMaterial(shared);
}

void SpriteRenderer::sprite(const Ref<Sprite>& s) {
    sprite_ = s;
    dirty_ = true;
    // The texture travels through ownValues_, so the shared material stays untouched. A block that
    // sets the same property wins over it.
    if (s)
        ownValues_.SetTexture(Internal::BuiltinIds::Get().mainTex, s->texture());
    else
        ownValues_.Remove(Internal::BuiltinIds::Get().mainTex);
    RebuildBlocks();
}

void SpriteRenderer::color(Color c) {
    // An unchanged colour leaves the quad alone. The tint is stored in the vertices, so a real
    // change needs a rebuild.
    if (c == color_) return;
    color_ = c;
    dirty_ = true;
}

void SpriteRenderer::flipX(bool on) {
    if (on != flipX_) flipX_ = on, dirty_ = true;
}

void SpriteRenderer::flipY(bool on) {
    if (on != flipY_) flipY_ = on, dirty_ = true;
}

void SpriteRenderer::Rebuild() {
    dirty_ = false;
    if (!sprite_ || !sprite_->texture()) {
        // With no quad, DrawnMesh returns null and nothing is drawn.
        quad_ = nullptr;
        return;
    }
    if (!quad_) {
        quad_ = MakeRef<Mesh>();
        quad_->name("Sprite");
    }
    Bounds b = sprite_->bounds();
    Vector3 lo = b.min(), hi = b.max();
    Rect uv = sprite_->uvRect();
    float u0 = uv.xMin(), u1 = uv.xMax(), v0 = uv.yMin(), v1 = uv.yMax();
    // Flipping swaps texture coordinates and not corners, so the bounds stay the same and the
    // triangles keep their winding.
    if (flipX_) std::swap(u0, u1);
    if (flipY_) std::swap(v0, v1);
    // Corners run lower left, lower right, upper left, upper right; the UVs and the triangle
    // indices below rely on this order.
    quad_->vertices({{lo.x, lo.y, 0}, {hi.x, lo.y, 0}, {lo.x, hi.y, 0}, {hi.x, hi.y, 0}});
    quad_->uv({{u0, v0}, {u1, v0}, {u0, v1}, {u1, v1}});
    quad_->colors({color_, color_, color_, color_});
    quad_->normals({{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}});
    quad_->triangles({0, 2, 1, 1, 2, 3});
}

Mesh* SpriteRenderer::DrawnMesh() {
    // Edits just mark the quad dirty, so several in one frame cost a single rebuild, done when the
    // mesh is next asked for.
    if (dirty_) Rebuild();
    return quad_.Get();
}

} // namespace Engine

// ---- lightmaps ----

namespace Engine {

void Renderer::lightmapIndex(int index) {
    lightmapIndex_ = index;
    RefreshLightmap();
}

void Renderer::lightmapScaleOffset(Vector4 scaleOffset) {
    lightmapScaleOffset_ = scaleOffset;
    RefreshLightmap();
}

void Renderer::RefreshLightmap() {
    static const int map = Shader::PropertyToID("kalvet_Lightmap");
    static const int st = Shader::PropertyToID("kalvet_LightmapST");
    static const int on = Shader::PropertyToID("kalvet_LightmapOn");
    // Yields no texture when the index names no lightmap, which leads to the clearing branches
    // below.
    Ref<Texture> texture = Internal::LightmapColor(lightmapIndex_);
    if (texture) {
        ownValues_.SetTexture(map, texture);
        ownValues_.SetVector(st, lightmapScaleOffset_);
        ownValues_.SetFloat(on, 1);
        lightmapShown_ = true;
    } else if (lightmapShown_) {
        ownValues_.Remove(map);
        ownValues_.Remove(st);
        ownValues_.Remove(on);
        lightmapShown_ = false;
    } else {
        return;
    }
    RebuildBlocks();
}

} // namespace Engine
