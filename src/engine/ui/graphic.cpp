/*
 * Builds the mesh of a UI element on demand, picks its material, answers pointer hits and runs
 * colour fades. Setters and scene events raise dirty flags; Rebuild later fills the mesh through
 * OnPopulateMesh, lets the enabled effects on the same object rewrite it, and then repairs its
 * arrays. The material likewise passes through the modifier components of the object. Raycast
 * tests the rectangle and then walks up the parents, asking canvas groups and raycast filters.
 * Running fades share one list, which moves forward when StepFades is called.
 */
#include "engine/ui/graphic.h"

#include "engine/graphics/shader.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/layout.h"
#include "engine/ui/mask.h"

#include <algorithm>
#include <cmath>

namespace Engine {

namespace {
std::int64_t g_meshBuilds = 0;
// Graphics with a running fade, at most one entry each, because CrossFadeColor removes the old
// entry before it adds a new one.
std::vector<Ref<Graphic>>& Fading() {
    static std::vector<Ref<Graphic>> v;
    return v;
}
} // namespace

Graphic::Graphic() = default;
Graphic::~Graphic() = default;

std::int64_t Graphic::meshBuilds() noexcept {
    return g_meshBuilds;
}

// Created once and shared by all graphics without a material of their own, so a change to it shows
// on all of them. The error shader steps in when the UI shader is not found.
Ref<Material> Graphic::defaultGraphicMaterial() {
    static Ref<Material> m = [] {
        Ref<Shader> s = Shader::Find("Kalvet/UI");
        auto mat = MakeRef<Material>(s ? s : Shader::Error());
        mat->name("Default UI Material");
        return mat;
    }();
    return m;
}

// A material that was destroyed counts as unset.
Ref<Material> Graphic::material() const {
    return material_ && material_->IsAlive() ? material_ : defaultGraphicMaterial();
}
void Graphic::material(const Ref<Material>& m) {
    if (m == material_) return;
    material_ = m;
    SetMaterialDirty();
}
Ref<Material> Graphic::materialForRendering() {
    if (materialDirty_ || !modified_) {
        Ref<Material> m = material();
        // Modifiers run in component order, each on the result of the one before; a null result
        // leaves the material as it was.
        if (SceneObject* o = Owner())
            for (const Ref<Component>& c : o->Components())
                if (auto* mod = dynamic_cast<IMaterialModifier*>(c.Get()); mod && c->isActiveAndEnabled())
                    if (Ref<Material> next = mod->GetModifiedMaterial(m)) m = next;
        return m;
    }
    return modified_;
}
Ref<Texture> Graphic::mainTexture() const {
    return Texture::white();
}

Ref<Canvas> Graphic::canvas() const {
    // The canvas is looked up on first use even through a const getter. When none is found, the
    // next call searches again.
    if (!canvas_) const_cast<Graphic*>(this)->FindCanvas();
    return Ref<Canvas>(canvas_);
}
Ref<RectTransform> Graphic::rectTransform() const {
    return Ref<RectTransform>(RawRect());
}

// Refreshes the cached canvas. The cache does not follow the hierarchy by itself, so the enable,
// reparent and canvas-change handlers call this.
void Graphic::FindCanvas() {
    canvas_ = nullptr;
    if (SceneObject* o = Owner()) {
        Ref<Canvas> c = o->GetComponentInParent<Canvas>(false);
        canvas_ = c.Get();
    }
}

// Colour is written into the vertices, so a change needs a new mesh but no new layout or material.
void Graphic::color(Color c) {
    if (c == color_) return;
    color_ = c;
    SetVerticesDirty();
}
void Graphic::isGray(bool on) {
    if (on == isGray_) return;
    isGray_ = on;
    SetVerticesDirty();
}

void Graphic::SetAllDirty() {
    SetLayoutDirty();
    SetVerticesDirty();
    SetMaterialDirty();
}
void Graphic::SetVerticesDirty() {
    // Set before the depth check, so the rebuild still happens when the listeners are not called.
    verticesDirty_ = true;
    // A listener that keeps changing the graphic stops a few levels down instead of the stack.
    if (dirtyVertices_.Empty() || dirtyDepth_ >= 4) return;
    ++dirtyDepth_;
    // Lowers the depth on every way out, also when a listener throws; otherwise the count would
    // stay high and listeners would fall silent.
    struct Leave {
        int& depth;
        ~Leave() { --depth; }
    } leave{dirtyDepth_};
    dirtyVertices_.Invoke();
}
void Graphic::RegisterDirtyVerticesCallback(Callback<void()> callback) {
    dirtyVertices_.Add(std::move(callback));
}
void Graphic::UnregisterDirtyVerticesCallback(const Callback<void()>& callback) {
    dirtyVertices_.Remove(callback);
}
void Graphic::SetMaterialDirty() {
    materialDirty_ = true;
}
void Graphic::SetLayoutDirty() {
    if (auto* rt = RawRect()) LayoutRebuilder::MarkLayoutForRebuild(Ref<RectTransform>(rt));
}

void Graphic::OnEnable() {
    FindCanvas();
    SetAllDirty();
}
void Graphic::OnDisable() {
    SetLayoutDirty();
    depth_ = -1;
}
// Takes the graphic out of the fade list, so that StepFades no longer meets it.
void Graphic::OnDestroy() {
    std::erase_if(Fading(), [this](const Ref<Graphic>& g) { return g.Get() == this; });
}
// The vertices are cut from the rectangle, so a new size makes them stale.
void Graphic::OnRectTransformDimensionsChange() {
    SetVerticesDirty();
}
void Graphic::OnTransformParentChanged() {
    FindCanvas();
    SetAllDirty();
}
void Graphic::OnCanvasHierarchyChanged() {
    FindCanvas();
}
void Graphic::OnDidApplyAnimationProperties() {
    SetAllDirty();
}

namespace {
// Whether the mesh is the triangle stream of quads that the stream effects leave: indices 0 to
// n - 1 in order, and in every six vertices the fourth repeats the third and the sixth the first.
bool IsQuadStream(const VertexHelper& vh) {
    const std::size_t n = vh.positions.size();
    // One quad with corners a, b, c, d is stored as a b c c d a. The four-vertex quad of
    // OnPopulateMesh is not such a stream, since 4 is no multiple of 6.
    if (n == 0 || n % 6 || vh.indices.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (vh.indices[i] != static_cast<int>(i)) return false;
    // Reads every channel without a bounds check, so all of them must have n entries; Rebuild fits
    // them before it asks.
    auto same = [&vh](std::size_t a, std::size_t b) {
        return vh.positions[a] == vh.positions[b] && vh.colors[a] == vh.colors[b] && vh.uv0[a] == vh.uv0[b] &&
               vh.uv1[a] == vh.uv1[b] && vh.uv2[a] == vh.uv2[b] && vh.uv3[a] == vh.uv3[b] &&
               vh.normals[a] == vh.normals[b] && vh.tangents[a] == vh.tangents[b];
    };
    for (std::size_t q = 0; q < n; q += 6)
        if (!same(q + 3, q + 2) || !same(q + 5, q)) return false;
    return true;
}
} // namespace

void Graphic::Rebuild() {
    if (!verticesDirty_) return;
    // Cleared before the work, so a change made while the mesh is being built marks it for the
    // next Rebuild.
    verticesDirty_ = false;
    mesh_.Clear();
    OnPopulateMesh(mesh_);
    // The grey flag belongs to the graphic's own mesh: effects that run next copy it with the
    // vertices, and those that use the third channel for themselves (outlines) may overwrite it.
    mesh_.uv2.resize(mesh_.positions.size());
    mesh_.CaluateUV1ByUV2(isGray_);
    // Effects run in component order, each on the mesh the previous one left, so reordering the
    // components can change the look.
    if (SceneObject* o = Owner())
        for (const Ref<Component>& c : o->Components())
            if (auto* e = dynamic_cast<BaseMeshEffect*>(c.Get()); e && e->isActiveAndEnabled())
                e->ModifyMesh(mesh_);
    // Whatever the steps left, every vertex carries every channel.
    std::size_t n = mesh_.positions.size();
    // Leaves a channel of the right length alone, cuts a longer one and fills up a shorter one
    // with the default.
    auto fit = [n](auto& v, auto value) {
        if (v.size() != n) v.resize(n, value);
    };
    fit(mesh_.normals, Vector3{0, 0, -1});
    fit(mesh_.tangents, Vector4{1, 0, 0, -1});
    fit(mesh_.colors, Color32{255, 255, 255, 255});
    fit(mesh_.uv0, Vector2{});
    fit(mesh_.uv1, Vector2{});
    fit(mesh_.uv2, Vector2{});
    fit(mesh_.uv3, Vector2{});
    // An effect may have removed vertices that indices still name; those would read past the
    // arrays.
    std::erase_if(mesh_.indices, [n](int i) { return i < 0 || static_cast<std::size_t>(i) >= n; });
    // Cuts the list to whole triangles: 8 indices become 6.
    mesh_.indices.resize(mesh_.indices.size() - mesh_.indices.size() % 3);
    // Has to come after the fitting, because the comparison reads every channel.
    quadStream_ = IsQuadStream(mesh_);
    ++meshVersion_;
    ++g_meshBuilds;
}

// The default shape is one quad over the rectangle: corners from (x, y) up, across and down again,
// with texture coordinates 0 to 1, as two triangles that share the diagonal from 0 to 2.
void Graphic::OnPopulateMesh(VertexHelper& vh) {
    Engine::Rect r = GetPixelAdjustedRect();
    Color32 c = color32();
    vh.AddVert({r.x, r.y, 0}, c, {0, 0});
    vh.AddVert({r.x, r.yMax(), 0}, c, {0, 1});
    vh.AddVert({r.xMax(), r.yMax(), 0}, c, {1, 1});
    vh.AddVert({r.xMax(), r.y, 0}, c, {1, 0});
    vh.AddTriangle(0, 1, 2);
    vh.AddTriangle(2, 3, 0);
}

Engine::Rect Graphic::GetPixelAdjustedRect() const {
    auto* rt = RawRect();
    if (!rt) return {};
    Engine::Rect r = rt->rect();
    Ref<Canvas> c = canvas();
    if (!c || !c->rootCanvas()->pixelPerfect()) return r;
    // Both corners snap separately, so the size can change as well: at one pixel per unit, edges
    // at 10.4 and 20.6 become 10 and 21, and the width goes from 10.2 to 11.
    Vector2 a = PixelAdjustPoint({r.x, r.y}), b = PixelAdjustPoint({r.xMax(), r.yMax()});
    return {a.x, a.y, b.x - a.x, b.y - a.y};
}

// Goes from local space to the screen, rounds to a whole pixel there and maps back, so scale and
// canvas position are taken into account. The point is returned unchanged when it cannot be mapped
// back.
Vector2 Graphic::PixelAdjustPoint(Vector2 p) const {
    Ref<Canvas> c = canvas();
    auto* rt = RawRect();
    if (!c || !rt || !c->rootCanvas()->pixelPerfect()) return p;
    Vector3 w = rt->TransformPoint({p.x, p.y, 0});
    Vector2 s = RectTransformUtility::WorldToScreenPoint(c->EventCamera(), w);
    s = {std::round(s.x), std::round(s.y)};
    Vector2 back;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, s, c->EventCamera(), back)) return p;
    return back;
}

bool Graphic::Raycast(Vector2 sp, const Camera* cam) {
    if (!isActiveAndEnabled()) return false;
    auto* rt = RawRect();
    if (!rt) return false;
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, sp, cam, local)) return false;
    Engine::Rect r = rt->rect();
    // The padding is left, bottom, right, top; positive values shrink the hit area and negative
    // ones extend it. With a rectangle from 0 to 100, x = 10 and z = 20 leave 10 to 80.
    Vector4 pad = raycastPadding_;
    if (local.x < r.x + pad.x || local.y < r.y + pad.y || local.x > r.xMax() - pad.z ||
        local.y > r.yMax() - pad.w)
        return false;
    bool ignoreGroups = false;
    // Starts at the graphic's own object, so its own groups and filters count too.
    for (SceneObject* o = Owner(); o; o = o->ParentObject()) {
        bool isCanvas = false;
        for (const Ref<Component>& c : o->Components()) {
            if (!c->isActiveAndEnabled()) continue;
            if (auto* cv = dynamic_cast<Canvas*>(c.Get())) {
                isCanvas = true;
                // A canvas with its own sorting ends the walk with a hit; groups and filters
                // further up are not asked.
                if (cv->overrideSorting()) return true;
                continue;
            }
            if (auto* g = dynamic_cast<CanvasGroup*>(c.Get())) {
                if (ignoreGroups) continue;
                if (!g->blocksRaycasts()) return false;
                // Checked after the group's own blocksRaycasts, so this group still counts. From
                // here on other groups are passed over, while filters are still asked.
                if (g->ignoreParentGroups()) ignoreGroups = true;
                continue;
            }
            if (auto* f = dynamic_cast<ICanvasRaycastFilter*>(c.Get()))
                if (!f->IsRaycastLocationValid(sp, cam)) return false;
        }
        (void)isCanvas;
    }
    return true;
}

// Fades the tint and not the graphic's colour, so no mesh rebuild is needed. It starts from the
// current tint, so a fade that replaces a running one goes on without a jump.
void Graphic::CrossFadeColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB) {
    if (!useRGB && !useAlpha) return;
    Color to = target;
    // Channels that are not chosen aim at their present value and so stand still.
    if (!useRGB) to = {tint_.r, tint_.g, tint_.b, target.a};
    if (!useAlpha) to.a = tint_.a;
    std::erase_if(Fading(), [this](const Ref<Graphic>& g) { return g.Get() == this; });
    // Written this way round so that NaN also takes the immediate path, along with zero and
    // negative durations; StepFades divides by the duration.
    if (!(duration > 0)) {
        fade_.active = false;
        tint_ = to;
        return;
    }
    fade_ = {tint_, to, duration, 0, ignoreTimeScale, true};
    Fading().push_back(Ref<Graphic>(this));
}

void Graphic::CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale) {
    // The colour channels passed here have no effect, because useRGB is false.
    CrossFadeColor({color_.r, color_.g, color_.b, alpha}, duration, ignoreTimeScale, true, false);
}

void Graphic::StepFades() {
    auto& v = Fading();
    if (v.empty()) return;
    auto list = v;
    for (auto& g : list) {
        if (!g || !g->fade_.active) continue;
        Fade& f = g->fade_;
        f.elapsed += f.unscaled ? Time::unscaledDeltaTime() : Time::deltaTime();
        // Capped at 1, so a long frame does not overshoot: 0.125 s of a 0.5 s fade gives 0.25, and
        // 0.6 s gives 1.
        float t = std::min(1.0f, f.elapsed / f.duration);
        g->tint_ = Color::Lerp(f.from, f.to, t);
        if (t >= 1) f.active = false;
    }
    // Finished fades leave the list here, after their last tint was set.
    std::erase_if(v, [](const Ref<Graphic>& g) { return !g || !g->fade_.active; });
}

// ---- MaskableGraphic ----

void MaskableGraphic::maskable(bool on) {
    if (on == maskable_) return;
    maskable_ = on;
    SetMaterialDirty();
}

// ---- BaseMeshEffect ----

Ref<Graphic> BaseMeshEffect::graphic() const {
    SceneObject* o = Owner();
    return o ? o->GetComponent<Graphic>() : nullptr;
}
void BaseMeshEffect::OnEnable() {
    if (auto g = graphic()) g->SetVerticesDirty();
}
// What the effect did is baked into the mesh, so the mesh has to be built again without it.
void BaseMeshEffect::OnDisable() {
    if (auto g = graphic()) g->SetVerticesDirty();
}
void BaseMeshEffect::OnDidApplyAnimationProperties() {
    if (auto g = graphic()) g->SetVerticesDirty();
}

// ---- masks ----

Ref<Graphic> Mask::graphic() const {
    SceneObject* o = Owner();
    return o ? o->GetComponent<Graphic>() : nullptr;
}
// The graphic supplies the mask's shape, so a mask without an enabled graphic does not count.
bool Mask::MaskEnabled() const {
    if (!isActiveAndEnabled()) return false;
    auto g = graphic();
    return g && g->isActiveAndEnabled();
}
void Mask::showMaskGraphic(bool on) {
    showMaskGraphic_ = on;
}
void Mask::OnEnable() {
    if (auto g = graphic()) g->SetMaterialDirty();
}
void Mask::OnDisable() {
    if (auto g = graphic()) g->SetMaterialDirty();
}
// A disabled mask lets every point through, as does one without a rectangle. The test uses the
// rectangle and not the outline of the graphic.
bool Mask::IsRaycastLocationValid(Vector2 sp, const Camera* cam) {
    if (!isActiveAndEnabled()) return true;
    auto* rt = RawRect();
    return !rt || RectTransformUtility::RectangleContainsScreenPoint(*rt, sp, cam);
}

bool RectMask2D::IsRaycastLocationValid(Vector2 sp, const Camera* cam) {
    if (!isActiveAndEnabled()) return true;
    auto* rt = RawRect();
    if (!rt) return true;
    Vector2 l;
    // Unlike a missing rectangle, a point that cannot be mapped onto the rectangle's plane is
    // rejected.
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, sp, cam, l)) return false;
    Engine::Rect r = rt->rect();
    // Padding moves each edge inward and the edges themselves count as inside: from 0 to 100 with
    // x = 5, a point at 5 passes and one at 4.9 does not.
    return l.x >= r.x + padding_.x && l.y >= r.y + padding_.y && l.x <= r.xMax() - padding_.z &&
           l.y <= r.yMax() - padding_.w;
}

} // namespace Engine
