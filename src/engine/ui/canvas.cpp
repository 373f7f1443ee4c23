/*
 * Keeps UI canvases up to date once a frame and draws those that lie directly on the screen.
 * UpdateAll places the root canvases, runs pending layout and culling, then lets a builder for
 * each render root walk its object tree into a list of entries. If that list or a placement
 * differs from the last frame, the builder merges neighbouring entries into batches, one submesh
 * each on a shared mesh. Overlay canvases are drawn by DrawOverlays after the frame's rendering,
 * while the others hand mesh, materials and property blocks to the renderer. The list of enabled
 * canvases and the material variants are shared by all builders.
 */
#include "engine/ui/canvas.h"

#include "engine/base/log.h"
#include "engine/graphics/command_buffer.h"
#include "engine/graphics/graphics_device.h"
#include "engine/graphics/mesh.h"
#include "engine/graphics/render_pipeline.h"
#include "engine/graphics/screen.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/ui/clipper.h"
#include "engine/ui/font.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "engine/ui/mask.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace Engine {

namespace {

// The enabled canvases in the order they were enabled. The pointers are not owning: OnEnable adds
// a canvas, and OnDisable and OnDestroy take it out.
std::vector<Canvas*>& Canvases() {
    static std::vector<Canvas*> v;
    return v;
}

// ---- material variants: depth test and stencil state for a base material ----

struct VariantKey {
    std::int64_t base;
    int ztest, ref, comp, op, hidden;
    // The order must cover every field: two settings that compared equal would share one material
    // copy and draw with each other's state.
    bool operator<(const VariantKey& o) const {
        return std::tie(base, ztest, ref, comp, op, hidden) <
               std::tie(o.base, o.ztest, o.ref, o.comp, o.op, o.hidden);
    }
};

struct VariantCopy {
    Ref<Material> material;
    std::uint64_t baseVersion = 0; // the base's values when last copied
};
std::map<VariantKey, VariantCopy>& Variants() {
    static std::map<VariantKey, VariantCopy> m;
    return m;
}

// Stencil settings, in the numbering of the shader's state fields.
constexpr int kAlways = 8, kEqual = 3, kLEqual = 4, kNotEqual = 6;
constexpr int kKeep = 0, kZero = 1, kReplace = 2, kIncrSat = 3, kDecrSat = 4;

// Returns the base itself when the requested state is the plain one, otherwise a copy of it made
// for exactly this state. The map keeps the reference, so the raw pointer outlives the call.
Material* Variant(Material* base, int ztest, int ref, int comp, int op, bool hidden) {
    if (ztest == kLEqual && comp == kAlways && op == kKeep && !hidden) return base; // the plain case
    VariantKey k{base->InstanceId(), ztest, ref, comp, op, hidden ? 1 : 0};
    auto& entry = Variants()[k];
    Ref<Material>& v = entry.material;
    const bool fresh = !v || !v->IsAlive();
    // A base whose values changed since it was copied (an animated material) is copied again,
    // into the same variant, which batches already drawn may still hold.
    if (fresh || entry.baseVersion != base->version()) {
        entry.baseVersion = base->version();
        if (fresh) {
            v = MakeRef<Material>(*base);
            v->name(base->name() + " (canvas)");
        } else {
            v->CopyPropertiesFromMaterial(*base);
        }
        // Set after either way of copying, since copying the base's properties again may overwrite
        // these values.
        v->SetFloat("_UIZTest", static_cast<float>(ztest));
        v->SetFloat("_Stencil", static_cast<float>(ref));
        v->SetFloat("_StencilComp", static_cast<float>(comp));
        v->SetFloat("_StencilOp", static_cast<float>(op));
        // Source times zero plus destination times one leaves the colour as it was, so the draw
        // changes nothing but the stencil.
        if (hidden) {
            v->SetFloat("_SrcBlend", 0); // Zero
            v->SetFloat("_DstBlend", 1); // One
        }
    }
    return v.Get();
}

const int kMainTex = Shader::PropertyToID("_MainTex");
const int kClipRect = Shader::PropertyToID("_ClipRect");
// So wide that intersecting it with a real rectangle yields that rectangle; Walk can therefore
// clip without a special case for the first one.
const Vector4 kNoClip{-1e30f, -1e30f, 1e30f, 1e30f};

// Compares exactly, without a tolerance, so even the smallest movement counts. A matrix holding
// NaN is unequal to itself and counts as changed too.
bool SameMatrix(const Matrix4x4& a, const Matrix4x4& b) {
    for (int i = 0; i < 16; ++i)
        if (a.m[i] != b.m[i]) return false;
    return true;
}

} // namespace

// ---- the builder: walks a render root's tree and assembles its batches ----

class CanvasBuilder {
public:
    // One draw of one graphic with everything that decides how it looks, apart from its position,
    // which moved_ covers. The comparison must include each field that Assemble uses, or a change
    // to it would leave the old batches standing.
    struct Entry {
        Ref<Graphic> graphic; // held, so that a graphic destroyed since is never read
        Material* material;
        Texture* texture;
        Vector4 clip;
        float alpha;
        Color tint;
        // The graphic's mesh version, not the mesh: a rebuilt mesh shows up as a different number
        // without comparing vertices.
        std::uint64_t mesh;
        bool pop;     // the second draw of a stencil mask's graphic, which undoes its stencil
        bool clipped; // has a clipping rectangle
        bool popup;   // under an object on the layer "UIPopUp": left out of the capture slot
        bool operator==(const Entry& o) const {
            return graphic == o.graphic && material == o.material && texture == o.texture && clip == o.clip &&
                   alpha == o.alpha && tint == o.tint && mesh == o.mesh && pop == o.pop &&
                   clipped == o.clipped && popup == o.popup;
        }
    };
    // A run of indices drawn with one material, texture and clipping rectangle. Its index in
    // batches_ is also its submesh, its material slot and its property block slot. The raw
    // pointers are backed by materials_ and blocks_ once Upload has run.
    struct Batch {
        Material* material;
        Texture* texture;
        Vector4 clip;
        int firstIndex, indexCount;
        bool popup = false;
    };

    explicit CanvasBuilder(Canvas& c)
        : canvas_(c) {}

    void Update();
    Mesh* mesh() { return mesh_.Get(); }
    int batches() const { return static_cast<int>(batches_.size()); }
    // Any slot number may be asked for; one out of range simply reads as not a popup.
    bool popupBatch(int i) const {
        return i >= 0 && i < static_cast<int>(batches_.size()) && batches_[static_cast<std::size_t>(i)].popup;
    }
    int vertices() const { return static_cast<int>(positions_.size()); }
    const std::vector<Ref<Material>>& materials() const { return materials_; }
    const std::vector<Ref<MaterialPropertyBlock>>& blocks() const { return blocks_; }

private:
    // What an object hands down to its children. It is passed by value, so a change made for one
    // branch does not reach its siblings.
    struct State {
        float alpha = 1;
        Vector4 clip = kNoClip;
        bool clipped = false;
        // How many enabled masks enclose the object; inside them the stencil buffer holds this
        // number.
        int stencil = 0;
        bool popup = false;
    };
    void Walk(Transform* t, State st);
    void Emit(Graphic* g, const State& st, int maskMode);
    bool Place(Graphic* g);
    void Assemble();
    void Upload();

    Canvas& canvas_;
    Matrix4x4 rootInverse_;
    // entries_ is filled by the current walk and previous_ is the list that the mesh was built
    // from; Update swaps them when it rebuilds, so both keep their memory.
    std::vector<Entry> entries_, previous_;
    std::vector<Ref<Graphic>> order_;
    bool moved_ = false;
    int ztest_ = kLEqual;
    int popupLayer_ = -1;

    std::vector<Batch> batches_;
    std::vector<Vector3> positions_, normals_;
    std::vector<Vector4> tangents_;
    std::vector<Color> colors_;
    std::vector<Vector2> uv0_, uv1_, uv2_, uv3_;
    std::vector<int> indices_;
    Ref<Mesh> mesh_;
    std::vector<Ref<Material>> materials_;
    std::vector<Ref<MaterialPropertyBlock>> blocks_;
};

// Brings the graphic's mesh and material up to date, derives its stencil state and appends one
// entry. A mask's graphic passes through twice, before and after its children, and the second pass
// neither calls OnBeforeDraw nor takes a place in the order.
void CanvasBuilder::Emit(Graphic* g, const State& st, int maskMode) {
    // maskMode: 0 plain, 1 writes the stencil of a mask, 2 undoes it, 3 writes it hidden.
    if (maskMode != 2) g->OnBeforeDraw();
    if (g->verticesDirty_) g->Rebuild();
    if (g->materialDirty_) {
        // Cleared before the modifiers run, so that one which marks the material dirty again has
        // its request kept for the next pass.
        g->materialDirty_ = false;
        Ref<Material> m = g->material();
        if (SceneObject* o = g->Owner())
            for (const Ref<Component>& c : o->Components())
                if (auto* mod = dynamic_cast<IMaterialModifier*>(c.Get()); mod && c->isActiveAndEnabled()) {
                    // Modifiers chain in component order, each receiving the result of the one
                    // before; a null result leaves the material as it was.
                    Ref<Material> next = mod->GetModifiedMaterial(m);
                    if (next) m = next;
                }
        g->modified_ = m;
    }
    Material* base = g->modified_ ? g->modified_.Get() : Graphic::defaultGraphicMaterial().Get();
    auto* mg = dynamic_cast<MaskableGraphic*>(g);
    bool maskable = !mg || mg->maskable();
    int d = st.stencil, ref = 0, comp = kAlways, op = kKeep;
    bool hidden = false;
    // A mask at depth 0 writes 1 everywhere it draws. A nested one at depth 1 draws only where the
    // stencil equals 1 and raises it to 2, so its children, which test for 2, show only where both
    // masks cover.
    if (maskMode == 1 || maskMode == 3) {
        ref = d + 1, comp = d == 0 ? kAlways : kEqual, op = d == 0 ? kReplace : kIncrSat;
        if (d > 0) ref = d;
        hidden = maskMode == 3;
    } else if (maskMode == 2) {
        // The reverse of the push: at depth 0 the value goes back to zero, at depth 1 pixels equal
        // to 2 drop to 1, which is what the remaining children of the outer mask test for.
        comp = d == 0 ? kAlways : kEqual, ref = d + 1, op = d == 0 ? kZero : kDecrSat;
        hidden = true;
    } else if (d > 0 && maskable) {
        // A graphic inside masks tests against their depth without changing it. One that is drawn
        // outside masks inverts the test, and one that is not maskable skips it.
        ref = d, comp = mg && mg->DrawnOutsideMasks() ? kNotEqual : kEqual;
    }
    Material* m = Variant(base, ztest_, ref, comp, op, hidden);
    Ref<Texture> tex = g->mainTexture();
    Entry e{Ref<Graphic>(g),
            m,
            tex ? tex.Get() : Texture::white().Get(),
            maskable ? st.clip : kNoClip,
            st.alpha,
            g->tint_,
            g->meshVersion_,
            maskMode == 2,
            maskable && st.clipped,
            st.popup};
    // Place has to run for every entry, as it also refreshes the vertices; the |= form calls it
    // even when moved_ is already true.
    moved_ |= Place(g);
    if (maskMode != 2) {
        // The depth is the graphic's place in the draw order. The undoing pass is left out, so a
        // mask's graphic is counted once, below its children.
        g->depth_ = static_cast<int>(order_.size());
        order_.emplace_back(g);
    }
    entries_.push_back(e);
}

// Brings the graphic's vertices into canvas space when it or its mesh moved; true when they did.
bool CanvasBuilder::Place(Graphic* g) {
    auto* rt = g->RawRect();
    std::uint64_t version = rt ? rt->placementVersion() : 0;
    // The cheap test comes first: same canvas, same placement and same mesh mean that the stored
    // vertices still hold, and no matrix is computed.
    if (g->placedIn_ == &canvas_ && g->placedVersion_ == version && g->placedMesh_ == g->meshVersion_)
        return false;
    Matrix4x4 m = rootInverse_ * g->Owner()->RawTransform()->localToWorldMatrix();
    // The placement version can change while the matrix relative to the canvas does not, for
    // instance when the canvas and its content move together. Then only the version is noted and
    // no rebuild is caused.
    bool same = g->placedIn_ == &canvas_ && g->placedMesh_ == g->meshVersion_ && SameMatrix(m, g->toCanvas_);
    g->placedVersion_ = version;
    if (same) return false;
    g->toCanvas_ = m;
    g->placedIn_ = &canvas_;
    g->placedMesh_ = g->meshVersion_;
    const auto& src = g->mesh_.positions;
    g->placed_.resize(src.size());
    // Starts inverted so that the first vertex sets both corners. The resulting box is what
    // Assemble tests against the clipping rectangle.
    Vector2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
    for (std::size_t i = 0; i < src.size(); ++i) {
        Vector3 p = m.MultiplyPoint(src[i]);
        g->placed_[i] = p;
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    g->placedMin_ = lo, g->placedMax_ = hi;
    return true;
}

// Visits the tree depth first, parents before children, which is the order of drawing. The
// components of the object are gathered first and acted on afterwards, so their order on the
// object does not matter between graphic, mask, clip and group.
void CanvasBuilder::Walk(Transform* t, State st) {
    SceneObject* o = t->Owner();
    if (!o || !o->activeInHierarchy()) return;
    // The mark stays in the state, so the whole subtree below an object on that layer counts as
    // popup, whatever layers its children have.
    if (popupLayer_ >= 0 && o->layer() == popupLayer_) st.popup = true;
    Graphic* g = nullptr;
    Mask* mask = nullptr;
    RectMask2D* rect = nullptr;
    CanvasGroup* group = nullptr;
    for (const Ref<Component>& c : o->Components()) {
        Component* p = c.Get();
        if (!p->isActiveAndEnabled()) continue;
        if (auto* cv = dynamic_cast<Canvas*>(p)) {
            // Nothing of this object has been emitted yet, so it and its whole subtree stay out;
            // that canvas is its own render root and has its own builder.
            if (cv != &canvas_ && cv->overrideSorting()) return; // sorts on its own
            continue;
        }
        // The first enabled graphic is the one drawn; a further one on the same object is passed
        // over.
        if (!g)
            if (auto* x = dynamic_cast<Graphic*>(p)) {
                g = x;
                continue;
            }
        if (auto* x = dynamic_cast<Mask*>(p))
            mask = x;
        else if (auto* x = dynamic_cast<RectMask2D*>(p))
            rect = x;
        else if (auto* x = dynamic_cast<CanvasGroup*>(p))
            group = x;
    }
    // Group alphas multiply down the tree: 0.5 above and 0.5 here give 0.25, but 0.5 if this group
    // ignores its parents. It applies to the object's own graphic as well.
    if (group) st.alpha = group->ignoreParentGroups() ? group->alpha() : st.alpha * group->alpha();
    if (rect)
        if (auto* rt = dynamic_cast<RectTransform*>(t)) {
            // All four corners are transformed and boxed, since the rectangle may be rotated or
            // mirrored against the canvas. The clip is thus the axis-aligned box around it in
            // canvas space.
            Vector3 c[4];
            rt->GetLocalCorners(c);
            Matrix4x4 m = rootInverse_ * rt->localToWorldMatrix();
            Vector2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
            for (auto& p : c) {
                Vector3 q = m.MultiplyPoint(p);
                lo = {std::min(lo.x, q.x), std::min(lo.y, q.y)};
                hi = {std::max(hi.x, q.x), std::max(hi.y, q.y)};
            }
            Vector4 pad = rect->padding();
            Vector4 r{lo.x + pad.x, lo.y + pad.y, hi.x - pad.z, hi.y - pad.w};
            // Nested rectangles intersect: {0, 0, 100, 100} with {50, -20, 200, 80} leaves {50, 0,
            // 100, 80}, as minimum x, minimum y, maximum x, maximum y.
            st.clip = {std::max(st.clip.x, r.x), std::max(st.clip.y, r.y), std::min(st.clip.z, r.z),
                       std::min(st.clip.w, r.w)};
            st.clipped = true;
        }
    bool masking = mask && g && mask->MaskEnabled();
    if (g) Emit(g, st, masking ? (mask->showMaskGraphic() ? 1 : 3) : 0);
    if (masking) {
        if (auto* mg = dynamic_cast<MaskableGraphic*>(g)) mg->isMasking_ = true;
        // The children see one more mask level, while st keeps the outer level that the undoing
        // draw needs. That draw must follow the last child: earlier, the children would fail their
        // test, and without it later siblings would find a raised stencil.
        State inner = st;
        inner.stencil = st.stencil + 1;
        for (const Ref<Transform>& child : t->Children()) Walk(child.Get(), inner);
        Emit(g, st, 2);
        return;
    }
    if (g)
        if (auto* mg = dynamic_cast<MaskableGraphic*>(g)) mg->isMasking_ = false;
    for (const Ref<Transform>& child : t->Children()) Walk(child.Get(), st);
}

// Walks the tree and rebuilds the mesh only when something differs. Graphics may rebuild their own
// meshes during the walk, so the comparison has to come after it.
void CanvasBuilder::Update() {
    Transform* root = canvas_.Owner()->RawTransform();
    rootInverse_ = root->worldToLocalMatrix();
    Camera* cam = canvas_.EventCamera();
    // With no camera the canvas is drawn straight over the screen, where depth left by the scene
    // must not hide it.
    ztest_ =
        (canvas_.rootCanvas()->renderMode() == RenderMode::ScreenSpaceOverlay || !cam) ? kAlways : kLEqual;
    popupLayer_ = Layers::NameToLayer("UIPopUp");
    entries_.clear();
    // Graphics that the walk does not meet again, because they were hidden or moved elsewhere, are
    // left at -1; the others get a new depth in Emit.
    for (const Ref<Graphic>& g : order_) g.Get()->depth_ = -1;
    order_.clear();
    moved_ = false;
    // Graphics see the state before drawing (a text's font texture may have grown).
    Walk(root, State{});
    canvas_.order_ = order_;
    // Entries hold no positions, so a graphic that merely moved is seen only through moved_. The
    // mesh test forces the first build, even of an empty canvas.
    if (!moved_ && entries_ == previous_ && mesh_) return;
    // From here previous_ is the new list, and it is the one Assemble reads.
    std::swap(entries_, previous_);
    Assemble();
    Upload();
    ++canvas_.batchRebuilds_;
}

// Turns the entry list into vertex streams, indices and batches. Vertices come from the graphics'
// placed_ arrays, already in canvas space, so one matrix serves the whole mesh.
void CanvasBuilder::Assemble() {
    positions_.clear(), normals_.clear(), tangents_.clear(), colors_.clear();
    uv0_.clear(), uv1_.clear(), uv2_.clear(), uv3_.clear(), indices_.clear();
    batches_.clear();
    for (const Entry& e : previous_) {
        Graphic* g = e.graphic.Get();
        const VertexHelper& vh = g->mesh_;
        // Fully transparent entries are dropped, but an undoing draw is kept because its effect is
        // on the stencil, not on the colour.
        if (vh.indices.empty() || ((e.alpha <= 0 || e.tint.a <= 0) && !e.pop)) continue;
        if (e.clipped && (g->placedMax_.x < e.clip.x || g->placedMax_.y < e.clip.y ||
                          g->placedMin_.x > e.clip.z || g->placedMin_.y > e.clip.w))
            continue; // wholly outside its clipping rectangle
        // An entry joins the last batch only, never an earlier one, because that would change what
        // covers what. Entries with materials A, B, A therefore make three batches.
        if (batches_.empty() || batches_.back().material != e.material ||
            batches_.back().texture != e.texture || !(batches_.back().clip == e.clip) ||
            batches_.back().popup != e.popup)
            batches_.push_back(
                {e.material, e.texture, e.clip, static_cast<int>(indices_.size()), 0, e.popup});
        const int base = static_cast<int>(positions_.size());
        const std::size_t at = positions_.size();
        // A stream of quads (six vertices each, two of them repeated) goes in as four vertices
        // and six indices a quad: the same triangles in the same order, a third fewer vertices.
        const bool quads = g->quadStream_;
        // Two quads are 12 source vertices, which become 8 here, with 12 indices.
        const std::size_t n = quads ? vh.positions.size() / 6 * 4 : vh.positions.size();
        // A plain mesh must bring one value per vertex in each stream, since exactly what it holds
        // is appended. For quads the target is sized beforehand, so all streams stay in step.
        auto append = [&](auto& to, const auto& from) {
            if (!quads) {
                to.insert(to.end(), from.begin(), from.end());
                return;
            }
            to.resize(at + n);
            // Of six vertices, the fourth and the sixth repeat corners already taken, so 0, 1, 2
            // and 4 are kept.
            for (std::size_t q = 0, o = at; q + 6 <= from.size(); q += 6, o += 4)
                to[o] = from[q], to[o + 1] = from[q + 1], to[o + 2] = from[q + 2], to[o + 3] = from[q + 4];
        };
        append(positions_, g->placed_);
        append(normals_, vh.normals);
        append(tangents_, vh.tangents);
        append(uv0_, vh.uv0);
        append(uv1_, vh.uv1);
        append(uv2_, vh.uv2);
        append(uv3_, vh.uv3);
        colors_.resize(at + n);
        for (std::size_t i = 0; i < n; ++i) {
            // The same choice as in append, worked back from the target: vertex 7 is the last
            // corner of the second quad and reads source vertex 1 * 6 + 4 = 10.
            const std::size_t from = quads ? i / 4 * 6 + (i % 4 == 3 ? 4 : i % 4) : i;
            Color c = vh.colors[from].ToColor() * e.tint;
            c.a *= e.alpha;
            colors_[at + i] = c;
        }
        const std::size_t first = indices_.size();
        if (quads) {
            static constexpr int kQuad[6] = {0, 1, 2, 2, 3, 0};
            indices_.resize(first + n / 4 * 6);
            for (std::size_t q = 0; q < n / 4; ++q)
                for (std::size_t k = 0; k < 6; ++k)
                    indices_[first + 6 * q + k] = base + static_cast<int>(4 * q) + kQuad[k];
        } else {
            indices_.resize(first + vh.indices.size());
            for (std::size_t i = 0; i < vh.indices.size(); ++i) indices_[first + i] = base + vh.indices[i];
        }
        // Counts the graphic's own indices. For quads this relies on them numbering six a quad, as
        // many as were written above.
        batches_.back().indexCount += static_cast<int>(vh.indices.size());
    }
}

// Copies the assembled arrays into the mesh, one submesh per batch, and gives the canvas the
// matching materials and property blocks. The submesh count must be set before the indices, which
// are stored by submesh.
void CanvasBuilder::Upload() {
    if (!mesh_) {
        mesh_ = MakeRef<Mesh>();
        mesh_->name(canvas_.name() + " (canvas)");
    }
    Mesh& m = *mesh_;
    // The arrays are copied into those that the mesh holds: a canvas rebuilt every frame with
    // as many vertices as before allocates nothing.
    const IndexFormat format = positions_.size() > 65535 ? IndexFormat::UInt32 : IndexFormat::UInt16;
    if (format != m.indexFormat()) {
        m.subMeshCount(0); // no index left that the new format could refuse
        m.indexFormat(format);
    }
    m.SetVertices(positions_);
    m.SetNormals(normals_);
    m.SetTangents(tangents_);
    m.SetColors(colors_);
    m.SetUVs(0, uv0_);
    m.SetUVs(1, uv1_);
    m.SetUVs(2, uv2_);
    m.SetUVs(3, uv3_);
    m.subMeshCount(static_cast<int>(batches_.size()));
    Vector3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    for (const Vector3& p : positions_) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    for (std::size_t b = 0; b < batches_.size(); ++b) {
        const Batch& batch = batches_[b];
        m.SetIndices(std::span<const int>(indices_).subspan(static_cast<std::size_t>(batch.firstIndex),
                                                            static_cast<std::size_t>(batch.indexCount)),
                     MeshTopology::Triangles, static_cast<int>(b), false);
    }
    // With no vertices lo and hi are still inverted and would give a meaningless box, hence the
    // default one.
    m.bounds(positions_.empty() ? Bounds() : Bounds((lo + hi) * 0.5f, hi - lo));
    materials_.resize(batches_.size());
    // The blocks only grow in number, so a canvas whose batch count goes up and down reuses them;
    // those past batches() are left unused.
    if (blocks_.size() < batches_.size()) blocks_.resize(batches_.size());
    for (std::size_t b = 0; b < batches_.size(); ++b) {
        // The batches hold raw pointers; this reference keeps the material alive until the next
        // upload, even if its graphic goes away.
        materials_[b] = Ref<Material>(batches_[b].material);
        if (!blocks_[b]) blocks_[b] = MakeRef<MaterialPropertyBlock>();
        blocks_[b]->SetTexture(kMainTex, Ref<Texture>(batches_[b].texture));
        blocks_[b]->SetVector(kClipRect, batches_[b].clip);
    }
    // Camera and world canvases draw through the renderer.
    canvas_.sharedMaterials(materials_);
    for (std::size_t b = 0; b < batches_.size(); ++b)
        canvas_.SetPropertyBlock(blocks_[b], static_cast<int>(b));
}

// ---- the canvas system: the frame's update and the overlay pass ----

class CanvasSystem {
public:
    static void Hook();
    static void UpdateAll();
    static void DrawOverlays(ScriptableRenderContext& ctx);
    // The frame of the last update, by which the hook on Draw sees whether rendering has already
    // brought the canvases up to date. It starts at -1 so that frame 0 counts as not done.
    static std::int64_t lastFrame;
};
std::int64_t CanvasSystem::lastFrame = -1;

// Called by each canvas made, so the flag keeps the handlers from being added, and the work from
// being done, more than once a frame.
void CanvasSystem::Hook() {
    static bool hooked = false;
    if (hooked) return;
    hooked = true;
    RenderPipelineManager::beginFrameRendering().Add([](ScriptableRenderContext&) { UpdateAll(); });
    RenderPipelineManager::endFrameRendering().Add([](ScriptableRenderContext& ctx) { DrawOverlays(ctx); });
    // Without a device nothing renders; the canvases still come up to date once a frame.
    FrameLoop::Draw().Add([] {
        if (lastFrame != Time::frameCount()) UpdateAll();
    });
}

// The order matters: roots are sized before layout reads them, layout settles before the culling,
// and all of it before vertices are placed.
void CanvasSystem::UpdateAll() {
    lastFrame = Time::frameCount();
    Graphic::StepFades();
    auto& all = Canvases();
    // Kept between frames, so that an unchanged frame allocates nothing.
    static std::vector<Ref<Canvas>> roots;
    // Works on a copy that holds references, because layout and callbacks may enable, disable or
    // destroy canvases and so change the shared list. For the same reason the canvases are tested
    // again before each use.
    roots.clear();
    for (Canvas* c : all)
        if (c->IsAlive() && c->isActiveAndEnabled()) roots.push_back(Ref<Canvas>(c));
    for (auto& c : roots)
        if (c->IsAlive() && c->isRootCanvas()) c->PlaceRoot();
    try {
        LayoutRebuilder::RunPending();
    } catch (...) {
        Log::CurrentException();
    }
    try {
        Canvas::willRenderCanvases().Invoke();
    } catch (...) {
        Log::CurrentException();
    }
    // Runs a second time for layout requested by the willRenderCanvases callbacks, so that it
    // shows in this frame and not in the next.
    LayoutRebuilder::RunPending();
    ClipperRegistry::Cull();
    // A text may fill the glyph atlas and clear it, which moves every glyph drawn before:
    // then the canvases go once more, and the texts redo their quads.
    for (int pass = 0; pass < 2; ++pass) {
        std::uint64_t generation = Font::atlasGeneration();
        for (auto& c : roots) {
            // A canvas that is not its own render root is walked as part of the one above it and
            // gets no builder.
            if (!c->IsAlive() || !c->isActiveAndEnabled() || c->RenderRoot() != c.Get()) continue;
            // Caught per canvas, so that an error in one leaves the others to be drawn.
            try {
                if (!c->builder_) c->builder_ = std::make_unique<CanvasBuilder>(*c);
                c->builder_->Update();
            } catch (...) {
                Log::CurrentException();
            }
        }
        if (generation == Font::atlasGeneration()) break;
    }
    Font::ApplyAtlas();
    roots.clear();
}

// Draws what the renderer does not: the canvases for which DrawnMesh returns null because they
// have no camera to draw through. The two conditions belong together; if they drifted apart, a
// canvas could be drawn twice or not at all.
void CanvasSystem::DrawOverlays(ScriptableRenderContext& ctx) {
    static std::vector<Canvas*> draw;
    draw.clear();
    for (Canvas* c : Canvases()) {
        if (!c->IsAlive() || !c->isActiveAndEnabled() || c->RenderRoot() != c || !c->builder_) continue;
        Canvas* root = c->rootCanvas().Get();
        if (root->renderMode() == RenderMode::ScreenSpaceOverlay ||
            (root->renderMode() == RenderMode::ScreenSpaceCamera && !root->worldCamera()))
            draw.push_back(c);
    }
    if (draw.empty()) return;
    // Sorting layers compare by their value, not by their id, and the order within the layer
    // decides only between equals.
    auto before = [](Canvas* a, Canvas* b) {
        int la = SortingLayer::GetLayerValueFromID(a->sortingLayerID()),
            lb = SortingLayer::GetLayerValueFromID(b->sortingLayerID());
        if (la != lb) return la < lb;
        return a->sortingOrder() < b->sortingOrder();
    };
    // Stable, so that canvases of equal order draw in the order they were enabled.
    for (std::size_t i = 1; i < draw.size(); ++i)
        for (std::size_t j = i; j > 0 && before(draw[j], draw[j - 1]); --j) std::swap(draw[j], draw[j - 1]);
    static Ref<CommandBuffer> cmd = MakeRef<CommandBuffer>("Canvas overlays");
    cmd->Clear();
    cmd->SetRenderTarget(RenderTargetIdentifier::Screen());
    float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    // One unit is one pixel with the origin at the lower left. PlaceRoot relies on this when it
    // centres an overlay at half the width and height.
    cmd->SetViewProjectionMatrices(Matrix4x4(), Matrix4x4::Ortho(0, w, 0, h, -100000, 100000));
    for (Canvas* c : draw) {
        CanvasBuilder& b = *c->builder_;
        if (!b.mesh()) continue;
        const Matrix4x4& m = c->Owner()->RawTransform()->localToWorldMatrix();
        Ref<Mesh> mesh(b.mesh());
        // The index selects submesh, material and block alike. Popup batches are left out while
        // the pipeline captures.
        for (int i = 0; i < b.batches(); ++i)
            if (!ForwardRenderer::capturing() || !b.popupBatch(i))
                cmd->DrawMesh(mesh, m, b.materials()[static_cast<std::size_t>(i)], i, 0,
                              b.blocks()[static_cast<std::size_t>(i)]);
    }
    ctx.ExecuteCommandBuffer(cmd);
}

// ---- Canvas ----

Canvas::Canvas() {
    CanvasSystem::Hook();
}
Canvas::~Canvas() = default;

const std::vector<Canvas*>& Canvas::All() noexcept {
    return Canvases();
}

Event<>& Canvas::willRenderCanvases() {
    static Event<> e;
    return e;
}

void Canvas::EnsureFrameHook() {
    CanvasSystem::Hook();
}

void Canvas::ForceUpdateCanvases() {
    CanvasSystem::UpdateAll();
}

// Replaces a plain transform, as the root's size is set through a RectTransform and PlaceRoot does
// nothing without one.
void Canvas::OnAttached() {
    if (SceneObject* o = Owner(); o && !dynamic_cast<RectTransform*>(o->RawTransform()))
        o->AddComponent<RectTransform>();
}

void Canvas::OnCreate() {
    if (SceneObject* o = Owner())
        if (o->layer() == 0) o->layer(5); // "UI"
}

void Canvas::OnEnable() {
    Renderer::OnEnable();
    // Added before Notify, so that the canvas is already listed when the graphics below look for
    // it.
    Canvases().push_back(this);
    Notify();
}

void Canvas::OnDisable() {
    Renderer::OnDisable();
    std::erase(Canvases(), this);
    // The graphics no longer belong to a draw order, so their depths are reset while the
    // references to them are still held.
    for (const Ref<Graphic>& g : order_) g.Get()->depth_ = -1;
    order_.clear();
    builder_.reset();
    Notify();
}

void Canvas::OnDestroy() {
    // Erasing does nothing when OnDisable has already removed the canvas.
    std::erase(Canvases(), this);
    builder_.reset();
}

void Canvas::Notify() {
    // Graphics below look for their canvas again.
    SceneObject* o = Owner();
    if (!o) return;
    o->VisitDown(true, [](const SceneObject& so) {
        for (const Ref<Component>& c : so.Components())
            if (auto* b = dynamic_cast<UIBehaviour*>(c.Get()); b && b->IsAlive() && b->isActiveAndEnabled())
                b->OnCanvasHierarchyChanged();
        return false;
    });
}

// The mesh for the renderer, or null when the canvas is part of another one's mesh or is drawn by
// DrawOverlays.
Mesh* Canvas::DrawnMesh() {
    if (!builder_ || RenderRoot() != this) return nullptr;
    Canvas* root = rootCanvas().Get();
    if (root->renderMode() == RenderMode::ScreenSpaceOverlay || !root->worldCamera()) return nullptr;
    return builder_->mesh();
}

bool Canvas::LeftOutOfCapture(int slot) const {
    return builder_ && builder_->popupBatch(slot);
}

int Canvas::batchCount() const noexcept {
    return builder_ ? builder_->batches() : 0;
}
int Canvas::vertexCount() const noexcept {
    return builder_ ? builder_->vertices() : 0;
}

void Canvas::renderMode(RenderMode m) {
    if (m == mode_) return;
    mode_ = m;
    Notify();
}
void Canvas::worldCamera(const Ref<Camera>& cam) {
    camera_ = cam;
}
void Canvas::planeDistance(float d) {
    // Infinity and NaN would put the canvas at no usable place, so they become 100.
    planeDistance_ = std::isfinite(d) ? d : 100;
}
void Canvas::overrideSorting(bool on) {
    if (on == overrideSorting_) return;
    overrideSorting_ = on;
    Notify();
}
void Canvas::sortingOrder(int order) {
    Renderer::sortingOrder(order);
}
void Canvas::sortingLayerID(int id) {
    Renderer::sortingLayerID(id);
}
void Canvas::sortingLayerName(std::string_view name) {
    Renderer::sortingLayerName(name);
}
void Canvas::scaleFactor(float f) {
    // Written as a negated comparison so that NaN is caught too. The lower limit matters because
    // PlaceRoot divides by the factor.
    if (!(f > 0.0001f) || !std::isfinite(f)) f = 0.0001f;
    scaleFactor_ = f;
}
void Canvas::pixelPerfect(bool on) {
    pixelPerfect_ = on;
}

bool Canvas::isRootCanvas() const {
    SceneObject* o = Owner();
    if (!o) return true;
    for (SceneObject* p = o->ParentObject(); p; p = p->ParentObject())
        for (const Ref<Component>& c : p->Components())
            if (auto* cv = dynamic_cast<Canvas*>(c.Get()); cv && cv->isActiveAndEnabled()) return false;
    return true;
}

// Climbs to the top and keeps the last enabled canvas found; the break leaves only the component
// loop. With none above, the canvas is its own root.
Ref<Canvas> Canvas::rootCanvas() const {
    const Canvas* root = this;
    SceneObject* o = Owner();
    for (SceneObject* p = o ? o->ParentObject() : nullptr; p; p = p->ParentObject())
        for (const Ref<Component>& c : p->Components())
            if (auto* cv = dynamic_cast<Canvas*>(c.Get()); cv && cv->isActiveAndEnabled()) {
                root = cv;
                break;
            }
    return Ref<Canvas>(const_cast<Canvas*>(root));
}

// Finds the canvas whose mesh contains this one. If B overrides sorting below A, and C lies below
// B without overriding, then C and B both give B, although rootCanvas gives A for both.
Canvas* Canvas::RenderRoot() const {
    if (overrideSorting_) return const_cast<Canvas*>(this);
    SceneObject* o = Owner();
    for (SceneObject* p = o ? o->ParentObject() : nullptr; p; p = p->ParentObject())
        for (const Ref<Component>& c : p->Components())
            if (auto* cv = dynamic_cast<Canvas*>(c.Get()); cv && cv->isActiveAndEnabled())
                return cv->RenderRoot();
    return const_cast<Canvas*>(this);
}

// The root's mode and camera decide, also for nested canvases. Null means an overlay, or no living
// camera set.
Camera* Canvas::EventCamera() const {
    Canvas* root = rootCanvas().Get();
    if (root->mode_ == RenderMode::ScreenSpaceOverlay) return nullptr;
    Camera* c = root->camera_ ? root->camera_.Get() : nullptr;
    return c && c->IsAlive() ? c : nullptr;
}

Rect Canvas::pixelRect() const {
    return {0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
}

void Canvas::PlaceRoot() {
    auto* rt = dynamic_cast<RectTransform*>(Owner()->RawTransform());
    if (!rt) return;
    // The scaler goes first because it sets scaleFactor_, which is read just below.
    if (auto scaler = Owner()->GetComponent<CanvasScaler>(); scaler && scaler->isActiveAndEnabled())
        scaler->Apply();
    float w = static_cast<float>(std::max(Screen::width(), 1)),
          h = static_cast<float>(std::max(Screen::height(), 1));
    float sf = scaleFactor_;
    Camera* cam = camera_ && camera_->IsAlive() ? camera_.Get() : nullptr;
    if (mode_ == RenderMode::WorldSpace) return;
    rt->anchorMin({0, 0});
    rt->anchorMax({0, 0});
    rt->pivot({0.5f, 0.5f});
    // The size shrinks as the scale grows, so their product stays the screen: 1920 by 1080 at
    // factor 2 is 960 by 540 units, each two pixels wide.
    rt->sizeDelta({w / sf, h / sf});
    if (mode_ == RenderMode::ScreenSpaceOverlay || !cam) {
        Vector3 p{w / 2, h / 2, 0};
        // Position, rotation and scale are written only when they differ, so a canvas at rest
        // makes no such changes to its transform.
        if (!(rt->localPosition() == p)) rt->localPosition(p);
        if (!(rt->localRotation() == Quaternion())) rt->localRotation({});
        Vector3 s{sf, sf, sf};
        if (!(rt->localScale() == s)) rt->localScale(s);
        return;
    }
    Transform* ct = cam->Owner()->RawTransform();
    float d = planeDistance_;
    // The height of the camera's view at the canvas plane: for perspective it follows from the
    // vertical field of view and the distance, for orthographic it is the same at any distance.
    float worldHeight = cam->orthographic()
                            ? 2 * cam->orthographicSize()
                            : 2 * d * std::tan(cam->fieldOfView() * 0.5f * 3.14159265358979f / 180);
    float ph = static_cast<float>(std::max(cam->pixelHeight(), 1));
    float pw = static_cast<float>(std::max(cam->pixelWidth(), 1));
    rt->sizeDelta({pw / sf, ph / sf});
    // World units per canvas unit. A view 10 high over 1000 pixels at factor 2 gives 0.02; the
    // canvas is 1000 / 2 = 500 units high, and 500 * 0.02 fills the 10.
    float unit = worldHeight / ph * sf;
    Vector3 p = ct->position() + ct->forward() * d;
    Quaternion q = ct->rotation();
    if (!(rt->position() == p)) rt->position(p);
    if (!(rt->rotation() == q)) rt->rotation(q);
    Vector3 s{unit, unit, unit};
    if (!(rt->localScale() == s)) rt->localScale(s);
}

// ---- CanvasScaler ----

void CanvasScaler::referenceResolution(Vector2 r) {
    // At least 1 each way, NaN included, because Apply divides by both.
    reference_ = {r.x > 1 ? r.x : 1, r.y > 1 ? r.y : 1};
}

void CanvasScaler::Apply() {
    auto canvas = GetComponent<Canvas>();
    if (!canvas || !canvas->isRootCanvas()) return;
    if (canvas->renderMode() == RenderMode::WorldSpace) return;
    float w = static_cast<float>(std::max(Screen::width(), 1)),
          h = static_cast<float>(std::max(Screen::height(), 1));
    float f = 1;
    switch (mode_) {
    case ScaleMode::ConstantPixelSize:
        f = scaleFactor_;
        break;
    case ScaleMode::ScaleWithScreenSize: {
        float sw = w / reference_.x, sh = h / reference_.y;
        if (match_ == ScreenMatchMode::MatchWidthOrHeight) {
            float lw = std::log2(sw), lh = std::log2(sh);
            // Blends in logarithms so that doubling and halving cancel: scales 2 and 0.5 at a
            // match of 0.5 give 1, where a plain average would give 1.25.
            f = std::pow(2.0f, lw + (lh - lw) * matchWidthOrHeight_);
        } else if (match_ == ScreenMatchMode::Expand) {
            // The smaller scale keeps the whole reference area on the screen; the larger one below
            // fills the screen and may cut some of it off.
            f = std::min(sw, sh);
        } else {
            f = std::max(sw, sh);
        }
        break;
    }
    case ScaleMode::ConstantPhysicalSize: {
        float dpi = Screen::dpi();
        // An unknown dpi, reported as zero or less, counts as the default and gives a factor of 1.
        f = (dpi > 0 ? dpi : defaultDpi_) / defaultDpi_;
        break;
    }
    }
    canvas->scaleFactor(f);
    canvas->referencePixelsPerUnit(referencePixelsPerUnit_);
}

// ---- CanvasGroup ----

void CanvasGroup::alpha(float a) {
    if (!std::isfinite(a)) a = 0;
    a = a < 0 ? 0 : (a > 1 ? 1 : a);
    // Compared after clamping, so setting 2 on a group already at 1 notifies nobody.
    if (a == alpha_) return;
    alpha_ = a;
    Changed();
}
void CanvasGroup::interactable(bool on) {
    if (on == interactable_) return;
    interactable_ = on;
    Changed();
}
void CanvasGroup::blocksRaycasts(bool on) {
    blocksRaycasts_ = on;
}
void CanvasGroup::ignoreParentGroups(bool on) {
    if (on == ignoreParentGroups_) return;
    ignoreParentGroups_ = on;
    Changed();
}
void CanvasGroup::OnEnable() {
    Changed();
}
void CanvasGroup::OnDisable() {
    Changed();
}

// Tells the active UI components at and below the group that an inherited value may have changed.
// Enabling and disabling call it too, as a disabled group has no effect.
void CanvasGroup::Changed() {
    SceneObject* o = Owner();
    if (!o) return;
    o->VisitDown(false, [](const SceneObject& so) {
        auto comps = so.Components();
        for (const Ref<Component>& c : comps)
            if (auto* b = dynamic_cast<UIBehaviour*>(c.Get()); b && b->IsAlive() && b->isActiveAndEnabled())
                b->OnCanvasGroupChanged();
        return false;
    });
}

// Climbs from the object to the top. A group that forbids interaction wins before its
// ignoreParentGroups is looked at; one that allows it and ignores its parents ends the search.
bool CanvasGroup::AllowsInteraction(const SceneObject* o) {
    for (; o; o = o->ParentObject())
        for (const Ref<Component>& c : o->Components())
            if (auto* g = dynamic_cast<CanvasGroup*>(c.Get()); g && g->isActiveAndEnabled()) {
                if (!g->interactable_) return false;
                if (g->ignoreParentGroups_) return true;
            }
    return true;
}

float CanvasGroup::AlphaFor(const SceneObject* o) {
    float a = 1;
    for (; o; o = o->ParentObject())
        for (const Ref<Component>& c : o->Components())
            if (auto* g = dynamic_cast<CanvasGroup*>(c.Get()); g && g->isActiveAndEnabled()) {
                a *= g->alpha_;
                if (g->ignoreParentGroups_) return a;
            }
    return a;
}

// ---- UI ----

Ref<RectTransform> UI::CreateObject(std::string name, Ref<Transform> parent) {
    // The new object goes into its parent's scene and takes its layer; without a parent it gets no
    // explicit scene and layer 5, the one Canvas::OnCreate uses.
    Ref<SceneObject> o = SceneObject::Create(
        std::move(name), parent && parent->Owner() ? parent->sceneObject()->scene() : nullptr);
    o->layer(parent && parent->Owner() ? parent->Owner()->layer() : 5);
    auto rt = o->AddComponent<RectTransform>();
    if (parent) rt->SetParent(parent, false);
    return rt;
}

} // namespace Engine
