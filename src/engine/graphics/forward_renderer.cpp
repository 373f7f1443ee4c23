// The forward pipeline: cameras, culling, sorted drawing, shadows, sky, post-processing.
#include "engine/base/log.h"
#include "engine/graphics/device_internal.h"
#include "engine/graphics/graphics.h"
#include "engine/graphics/graphics_device.h"
#include "engine/graphics/light.h"
#include "engine/graphics/mesh.h"
#include "engine/graphics/render_internal.h"
#include "engine/graphics/renderer.h"
#include "engine/graphics/screen.h"
#include "engine/graphics/shader_internal.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"

#include <fmt/format.h>

#include <cmath>
#include <cstring>

namespace Engine {

namespace Internal {
// RenderCamera sets this and puts the previous value back when it is done, so a camera drawn from
// within another one's pass does not leave itself behind as the current camera.
extern Camera* g_currentCamera;
}

namespace {

using Internal::BuiltinIds;
using Internal::Program;
using Internal::ShaderData;

// ---- ids and stock objects ----

struct Ids {
    // The names are looked up once, when I() first builds this struct; drawing code then works
    // with the ints.
    int invVP = Shader::PropertyToID("kalvet_MatrixInvVP");
    int texelSize = Shader::PropertyToID("_MainTex_TexelSize");
    int shadowMatrix = Shader::PropertyToID("_MainLightWorldToShadow");
    int shadowMap = Shader::PropertyToID("_MainLightShadowmapTexture");
    int shadowParams = Shader::PropertyToID("_MainLightShadowParams");
    int depthTexture = Shader::PropertyToID("_CameraDepthTexture");
    int depthNormals = Shader::PropertyToID("_CameraDepthNormalsTexture");
    int opaqueTexture = Shader::PropertyToID("_CameraOpaqueTexture");
    int fightMap = Shader::PropertyToID("_FightSceneShadowMap");
    int fightMatrix = Shader::PropertyToID("_FightSceneShadowMatrix");
    int fightParams = Shader::PropertyToID("_FightSceneShadowParams");
    int bloomTex = Shader::PropertyToID("_BloomTex");
    int bloomParams = Shader::PropertyToID("_BloomParams");
    int bloomTint = Shader::PropertyToID("_BloomTint");
    int bloomHigh = Shader::PropertyToID("_BloomHigh");
    int colorAdjust = Shader::PropertyToID("_ColorAdjust");
    int colorFilter = Shader::PropertyToID("_ColorFilter");
    int forward = Shader::PropertyToID("Forward");
    int unlit = Shader::PropertyToID("Unlit");
    // A pass tag rather than a property. Tags go through the same PropertyToID numbering, which
    // lets AddItems compare one with a pass's lightModeId as plain ints.
    int shadowCaster = Shader::PropertyToID("ShadowCaster");
};
// Built on the first call and not during static initialisation, so PropertyToID is not called
// before the program has started running its own code.
const Ids& I() {
    static Ids ids;
    return ids;
}

Ref<Mesh>& FullScreenTriangle() {
    static Ref<Mesh> m = [] {
        auto mesh = MakeRef<Mesh>();
        mesh->name("Full Screen Triangle");
        // One triangle, twice as large as the clip square, covers the whole target without a
        // diagonal seam. The visible part still gets uv from 0 to 1: x = 1 lies halfway between
        // the corners at -1 and 3, and u is halfway between 0 and 2 there.
        mesh->vertices({{-1, -1, 0}, {3, -1, 0}, {-1, 3, 0}});
        mesh->uv({{0, 0}, {2, 0}, {0, 2}});
        // With y up, this order runs clockwise.
        mesh->triangles({0, 2, 1});
        mesh->bounds(Bounds({0, 0, 0}, {1e6f, 1e6f, 1e6f}));
        return mesh;
    }();
    return m;
}

// A shader that is not found gives a material with Shader::Error() in its place, never a null, so
// the accessors below can dereference their result without a test.
Ref<Material> StockMaterial(const char* shader) {
    auto s = Shader::Find(shader);
    auto m = MakeRef<Material>(s ? s : Shader::Error());
    m->name(shader);
    return m;
}

// Made on first use and then shared by all cameras for the life of the program. AddItems falls
// back on it for casters whose own material offers no shadow pass.
Material& ShadowCasterMaterial() {
    static Ref<Material> m = StockMaterial("Kalvet/ShadowCaster");
    return *m;
}
Material& SkyMaterial() {
    static Ref<Material> m = StockMaterial("Hidden/Kalvet/Skybox");
    return *m;
}
// One material serves each post-processing run, so what a run sets on it stays for the next.
// PostProcess therefore writes its values and switches its keywords both ways each time.
Material& PostMaterial() {
    static Ref<Material> m = StockMaterial("Hidden/Kalvet/PostProcess");
    return *m;
}
Material& DepthNormalsMaterial() {
    static Ref<Material> m = StockMaterial("Hidden/Kalvet/DepthNormals");
    return *m;
}

// Null until an asset is installed; RenderCamera then takes DefaultAsset instead.
Ref<RenderPipelineAsset>& InstalledAsset() {
    static Ref<RenderPipelineAsset> a;
    return a;
}
RenderPipelineAsset& DefaultAsset() {
    static Ref<RenderPipelineAsset> a = MakeRef<RenderPipelineAsset>();
    return *a;
}

// Stable, in place and without allocating: the lists it orders are short.
template <class T, class Less>
void InsertionSort(std::vector<T>& v, Less less) {
    // Each element moves left while it is strictly less than its neighbour, so equal ones never
    // swap: events 3a, 1, 3b become 1, 3a, 3b. RenderCamera relies on this to keep the order in
    // which steps of the same number were added. The cost grows with the square of the length.
    for (std::size_t i = 1; i < v.size(); ++i)
        for (std::size_t j = i; j > 0 && less(v[j], v[j - 1]); --j) std::swap(v[j], v[j - 1]);
}

// True while the frame is drawn again for the capture slot (without the popups).
bool g_capturing = false;

// Reset when RenderFrame starts. The second drawing for the capture slot adds to it as well, so
// such a frame reports more draws than the screen alone needed.
int g_drawCalls = 0;
int g_batches = 0; // state set-ups: a new program, material, property block or pass
// The number that Cull stamps on the renderers it sees and that the end of the frame compares
// against. A camera drawn alone through RenderSingleCamera uses the number of the last
// RenderFrame.
std::int64_t g_frame = 0;

// ---- draw items ----

struct DrawItem {
    // An item owns nothing. The list must be built, sorted and drawn in one go, before any
    // callback could destroy a renderer or material it points to.
    Renderer* renderer;
    Material* material;
    ShaderData* shader;
    Program* program;
    const PropertySheet* block;
    int pass;
    int submesh;
    // The first sort keys, in this order; they outrank distance for opaque and transparent items
    // alike.
    int layerValue, order, queue;
    // Measured along the camera's forward axis, so it is negative behind the camera.
    float distance;
};

// The working state of one camera drawing. The objects stay in States() and serve again in later
// frames, so RenderCamera has to reset what it depends on when it enters, while the vectors keep
// their capacity.
struct CameraState {
    Camera* camera = nullptr;
    RenderingData data;
    ForwardRenderer renderer;
    // Null when the camera draws straight into its destination. Code that needs the colour target
    // looks here first, then at dest, then takes the screen.
    Ref<RenderTexture> intermediate;
    RenderTexture* dest = nullptr; // none: the screen
    Rect destRect;                 // pixels of dest
    // With an intermediate texture this starts at 0, 0 and has the scaled size; otherwise it
    // equals destRect. A camera on the right half of a 1920 by 1080 screen at scale 0.5 has
    // destRect (960, 0, 960, 1080) and colorRect (0, 0, 480, 540).
    Rect colorRect;                // pixels of the colour target
    std::vector<Renderer*> visible;
    std::vector<DrawItem> items;
    // Property id and texture. What is listed here is released and its global cleared when the
    // camera finishes, so a step that makes a texture for later steps only has to add it.
    std::vector<std::pair<int, Ref<RenderTexture>>> temporaries;
    VolumeStack volumes;
    Frustum frustum;
    Matrix4x4 view, proj;
    Vector3 position;
    bool onlyUI = false;
    // A step has one of three sources: a custom pass, a command buffer or a built-in stage.
    // builtin is -1 for the first two, and RunStep tests buffer, then custom, then builtin.
    struct Step {
        int event;
        RenderPass* custom; // none: built-in
        int builtin;
        CommandBuffer* buffer = nullptr; // a camera's command buffer
    };
    std::vector<Step> steps;
    std::vector<Ref<CommandBuffer>> buffers; // held while the camera draws
    std::vector<Ref<Component>> imageEffects;
};

// Cameras may draw cameras (a pass that renders a camera into a texture): one state per depth.
std::vector<std::unique_ptr<CameraState>>& States() {
    // Held by pointer because a nested camera may make this vector grow while the outer
    // RenderCamera still uses a reference to its own state. The states themselves stay where they
    // are.
    static std::vector<std::unique_ptr<CameraState>> s;
    return s;
}
int g_depth = 0;
// The state of the innermost camera being drawn: depth 1 uses element 0. Null outside any camera,
// which callers have to handle, because command buffers may also run between cameras.
CameraState* Current() {
    return g_depth > 0 ? States()[static_cast<std::size_t>(g_depth - 1)].get() : nullptr;
}

const Gl::RasterState& RasterFor(const DrawItem& it, bool shadowPass) {
    // The result refers to this one object, so it holds until the next call.
    static Gl::RasterState r;
    r = Internal::ResolveState(it.shader->passes[static_cast<std::size_t>(it.pass)].state,
                               &it.material->values(), *it.shader);
    // A two-sided caster must write both of its faces into the shadow map, whatever culling its
    // material asks for. The visible passes keep the material's own setting.
    if (shadowPass && it.renderer && it.renderer->shadowCastingMode() == ShadowCastingMode::TwoSided)
        r.cull = false;
    return r;
}

// Draws the items in the order given and sets state up again only where it differs from the item
// before. How few set-ups are needed thus depends on SortItems having put like items side by side.
void DrawList(std::vector<DrawItem>& items, bool shadowPass = false) {
    Program* lastProgram = nullptr;
    const Material* lastMaterial = nullptr;
    const PropertySheet* lastBlock = nullptr;
    std::uint64_t lastBlockVersion = 0;
    int lastPass = -1;
    Mesh* lastMesh = nullptr;
    for (const DrawItem& it : items) {
        Program* p = it.program;
        if (!p) continue;
        // The pointer alone is not enough: a block edited in place keeps its address but changes
        // its version.
        bool blockChanged = it.block != lastBlock || (it.block && it.block->version() != lastBlockVersion);
        // Ten neighbouring items with the same program, material, block and pass count as one
        // batch and ten draw calls.
        if (p != lastProgram || it.material != lastMaterial || blockChanged || it.pass != lastPass) {
            ++g_batches;
            Gl::UseProgram(p->id);
            Internal::ApplyProperties(*p, *it.shader, it.material, &it.material->values(), it.block);
            if (p != lastProgram || it.material != lastMaterial || it.pass != lastPass)
                Gl::ApplyRaster(RasterFor(it, shadowPass));
            lastProgram = p, lastMaterial = it.material, lastBlock = it.block, lastPass = it.pass;
            lastBlockVersion = it.block ? it.block->version() : 0;
        }
        Mesh* mesh = it.renderer->DrawnMesh();
        if (!mesh) continue;
        // The object's matrix belongs to the renderer and not to the batch, so it is set for each
        // item, after the item's program is in use.
        Internal::SetObjectToWorld(*p, it.renderer->Owner()->RawTransform()->localToWorldMatrix());
        // A negative skinBlock means that the program takes no bones. Otherwise the matrices are
        // sent for each item, since two renderers with one material have different poses.
        if (p->skinBlock >= 0) {
            int bones = 0;
            const Matrix4x4* skin = it.renderer->SkinMatrices(bones);
            Internal::SetSkin(*p, skin, bones);
        }
        if (mesh != lastMesh) {
            // lastMesh changes only after a successful Bind, so a mesh that failed is skipped and
            // tried again at its next item.
            if (!mesh->Bind()) continue;
            lastMesh = mesh;
        }
        mesh->DrawSubmesh(it.submesh);
        ++g_drawCalls;
    }
}

void SortItems(std::vector<DrawItem>& items, SortingCriteria criteria) {
    // The items then draw in the order in which AddItems appended them.
    if (criteria == SortingCriteria::None) return;
    bool opaque = criteria == SortingCriteria::CommonOpaque;
    std::sort(items.begin(), items.end(), [opaque](const DrawItem& a, const DrawItem& b) {
        if (a.layerValue != b.layerValue) return a.layerValue < b.layerValue;
        if (a.order != b.order) return a.order < b.order;
        if (a.queue != b.queue) return a.queue < b.queue;
        // Opaque items are grouped by program, material and block first, to save state set-ups,
        // and run near to far inside a group so that the depth test can reject hidden pixels.
        // Ordering by the address of a program or block means nothing in itself; it merely brings
        // equal ones together.
        if (opaque) {
            if (a.program != b.program) return a.program < b.program;
            if (a.material != b.material) return a.material->InstanceId() < b.material->InstanceId();
            if (a.block != b.block) return a.block < b.block;
            return a.distance < b.distance;
        }
        // Blending needs the farther surface first: of two items at 10 and 4 in the same layer,
        // order and queue, the one at 10 draws first. A higher queue still draws later, however
        // far away it is.
        if (a.distance != b.distance) return a.distance > b.distance;
        // The slots of one renderer (a canvas's batches) draw in slot order.
        if (a.renderer == b.renderer && a.submesh != b.submesh) return a.submesh < b.submesh;
        // std::sort is not stable, so a last key settles items at equal distance; without it their
        // order could change between frames.
        return a.material->InstanceId() < b.material->InstanceId();
    });
}

// The variant is chosen by the union of three keyword sets: the material's own, the global ones
// and, for a skinned mesh, the shader's skinning keyword. The lookup may give null, and DrawList
// passes over such items.
Program* ProgramFor(ShaderData& sd, const Material& m, int pass, bool skinned = false) {
    return sd.Variant(pass, m.keywordMask() | sd.GlobalMask() | (skinned ? sd.skinnedMask : 0));
}

// Adds the draws of one renderer for the passes tagged tags (ids).
void AddItems(CameraState& cs, Renderer* r, const int* tags, int tagCount, const FilteringSettings& filter,
              const DrawingSettings& drawing, bool shadowPass) {
    Mesh* mesh = r->DrawnMesh();
    // At least one submesh is needed further down, where the slot is clamped to subMeshCount() -
    // 1.
    if (!mesh || mesh->subMeshCount() == 0) return;
    int boneCount = 0;
    const bool skinned = r->SkinMatrices(boneCount) != nullptr;
    const auto& mats = r->sharedMaterials();
    int layerValue = SortingLayer::GetLayerValueFromID(r->sortingLayerID());
    Vector3 center = r->bounds().center;
    // The projection on the forward axis, not the straight distance: a centre 10 ahead and 3 to
    // the side gives 10.
    float distance = Vector3::Dot(
        center - cs.position, cs.camera ? cs.camera->Owner()->RawTransform()->forward() : Vector3::forward());
    for (std::size_t slot = 0; slot < mats.size(); ++slot) {
        Material* m = mats[slot].Get();
        // An empty slot or a destroyed material drops just this slot; the others still draw.
        if (!m || !m->IsAlive()) continue;
        // While the frame is drawn again for the capture slot, single material slots may be left
        // out, not necessarily the whole renderer.
        if (g_capturing && r->LeftOutOfCapture(static_cast<int>(slot))) continue;
        int queue = m->renderQueue();
        if (queue < filter.renderQueueMin || queue > filter.renderQueueMax) continue;
        // Surplus materials draw the last submesh again: three materials on a mesh with two
        // submeshes draw submeshes 0, 1 and 1.
        int submesh = std::min(static_cast<int>(slot), mesh->subMeshCount() - 1);
        ShaderData& sd = m->shader()->Data();
        const PropertySheet* block = r->BlockFor(static_cast<int>(slot));
        bool matched = false;
        // Each matching pass gives an item of its own, so a material with two passes under the
        // wanted tags draws twice.
        for (int t = 0; t < tagCount; ++t)
            for (std::size_t p = 0; p < sd.passes.size(); ++p) {
                if (sd.passes[p].lightModeId != tags[t] || !m->PassEnabled(static_cast<int>(p))) continue;
                matched = true;
                // With an override, a match merely shows that the renderer takes part; the one
                // item for the override follows after the loops. Two matching passes therefore do
                // not draw the override twice.
                if (drawing.overrideMaterial) continue;
                cs.items.push_back({r, m, &sd, ProgramFor(sd, *m, static_cast<int>(p), skinned), block,
                                    static_cast<int>(p), submesh, layerValue, r->sortingOrder(), queue,
                                    distance});
            }
        if (matched && drawing.overrideMaterial) {
            Material* o = drawing.overrideMaterial.Get();
            ShaderData& osd = o->shader()->Data();
            // An index outside the override's passes is brought to the nearest valid one.
            int p = std::clamp(drawing.overrideMaterialPassIndex, 0, static_cast<int>(osd.passes.size()) - 1);
            cs.items.push_back({r, o, &osd, ProgramFor(osd, *o, p, skinned), block, p, submesh, layerValue,
                                r->sortingOrder(), queue, distance});
        }
        // A pass that is switched off on the material counts as no match too, so such a slot also
        // reaches this branch.
        if (shadowPass && !matched && r->shadowCastingMode() != ShadowCastingMode::Off) {
            // Materials without a shadow pass cast with the stock shadow caster.
            Material& sc = ShadowCasterMaterial();
            ShaderData& ssd = sc.shader()->Data();
            // The stock caster's item carries no property block and a sorting order of 0.
            cs.items.push_back(
                {r, &sc, &ssd, ProgramFor(ssd, sc, 0), nullptr, 0, submesh, layerValue, 0, queue, distance});
        }
    }
}

// ---- targets ----

RenderTexture* FindTemporary(int nameId) {
    // The innermost camera is searched first and then the ones around it. A nested camera can thus
    // read a temporary of the outer one, while its own texture under the same id takes precedence.
    for (int d = g_depth; d > 0; --d)
        for (auto& [id, rt] : States()[static_cast<std::size_t>(d - 1)]->temporaries)
            if (id == nameId) return rt.Get();
    return nullptr;
}

// Binds a target of a command; false when it does not exist.
bool BindIdentifier(const RenderTargetIdentifier& t) {
    CameraState* cs = Current();
    switch (t.kind) {
    case RenderTargetIdentifier::Kind::CameraTarget:
        // Outside a camera there is no colour target, and the screen takes its place.
        if (!cs) return Internal::BindDrawTarget(nullptr);
        // The intermediate texture goes before the destination: while it exists, the camera's
        // picture is in there and the destination has not received it yet.
        if (cs->intermediate) {
            if (!cs->intermediate->BindForDrawing()) return false;
        } else if (cs->dest) {
            if (!cs->dest->BindForDrawing()) return false;
        } else {
            Gl::BindFramebuffer(Internal::ScreenFramebuffer());
        }
        Gl::Viewport(static_cast<int>(cs->colorRect.x), static_cast<int>(cs->colorRect.y),
                     static_cast<int>(cs->colorRect.width), static_cast<int>(cs->colorRect.height));
        // The viewport does not limit a clear, but the scissor does. Without it, a camera that
        // covers half the screen would wipe the other half. Code that leaves the camera's area,
        // such as the shadow maps and the blits, turns the scissor off again.
        Gl::Scissor(true, static_cast<int>(cs->colorRect.x), static_cast<int>(cs->colorRect.y),
                    static_cast<int>(cs->colorRect.width), static_cast<int>(cs->colorRect.height));
        return true;
    case RenderTargetIdentifier::Kind::Screen:
        return Internal::BindDrawTarget(nullptr);
    case RenderTargetIdentifier::Kind::Texture: {
        // A plain texture fails the cast and cannot be drawn into; a destroyed render texture is
        // refused as well.
        auto* rt = dynamic_cast<RenderTexture*>(t.texture.Get());
        return rt && rt->IsAlive() && Internal::BindDrawTarget(rt);
    }
    case RenderTargetIdentifier::Kind::Temporary: {
        RenderTexture* rt = FindTemporary(t.nameId);
        return rt && Internal::BindDrawTarget(rt);
    }
    default:
        return false;
    }
}

// The texture a command reads.
Texture* ReadIdentifier(const RenderTargetIdentifier& t) {
    CameraState* cs = Current();
    switch (t.kind) {
    case RenderTargetIdentifier::Kind::CameraTarget:
        if (cs && cs->intermediate) return cs->intermediate.Get();
        if (cs && cs->dest) return cs->dest;
        // A camera that draws straight to the screen has no texture to hand out. This is why
        // RenderCamera gives a camera with features, image effects or command buffers an
        // intermediate texture.
        return nullptr;
    case RenderTargetIdentifier::Kind::Texture:
        return t.texture && t.texture->IsAlive() ? t.texture.Get() : nullptr;
    case RenderTargetIdentifier::Kind::Temporary:
        return FindTemporary(t.nameId);
    default:
        return nullptr;
    }
}

// Puts the camera's view, projection and sizes back into the shader globals. It has to run again
// after anything that may set a view of its own: the shadow maps, command buffers and custom
// passes' configuration. The size is that of the colour target, which differs from the
// destination's when a render scale applies.
void ApplyCameraGlobals(CameraState& cs) {
    Internal::SetViewGlobals(cs.view, cs.proj, cs.position, static_cast<int>(cs.colorRect.width),
                             static_cast<int>(cs.colorRect.height), cs.camera->nearClipPlane(),
                             cs.camera->farClipPlane());
}

// A copy through a temporary when source and dest are one texture (a draw may not read its target).
void BlitIdentifiers(Texture* src, const RenderTargetIdentifier& dst, Material* material, int pass) {
    Ref<RenderTexture> tmp;
    // Blitting a temporary onto itself lands here: the picture is first copied to tmp, and the
    // draw then reads tmp and writes the original.
    if (src && dst.kind != RenderTargetIdentifier::Kind::CameraTarget && ReadIdentifier(dst) == src) {
        // A render texture is copied in its own format, while any other kind of texture goes
        // through ARGBHalf.
        tmp = RenderTexture::GetTemporary(src->width(), src->height(), 0,
                                          dynamic_cast<RenderTexture*>(src)
                                              ? static_cast<RenderTexture*>(src)->format()
                                              : RenderTextureFormat::ARGBHalf);
        if (Internal::BindDrawTarget(tmp.Get())) Internal::DrawFullScreen(src, nullptr, 0);
        src = tmp.Get();
    }
    // The same detour for the camera's target, whose copy takes the intermediate's format.
    if (dst.kind == RenderTargetIdentifier::Kind::CameraTarget && src && ReadIdentifier(dst) == src) {
        CameraState* cs = Current();
        tmp = RenderTexture::GetTemporary(src->width(), src->height(), 0,
                                          cs && cs->intermediate ? cs->intermediate->format()
                                                                 : RenderTextureFormat::Default);
        if (Internal::BindDrawTarget(tmp.Get())) Internal::DrawFullScreen(src, nullptr, 0);
        src = tmp.Get();
    }
    // The destination is bound after the copies above, because each of them binds tmp as its
    // target.
    if (BindIdentifier(dst)) Internal::DrawFullScreen(src, material, pass);
    if (tmp) RenderTexture::ReleaseTemporary(tmp);
}

// ---- shadows ----

Matrix4x4 TextureBias() {
    // Maps clip coordinates from -1..1 to 0..1 on all three axes, so that a position in light
    // space can be used as a texture coordinate and a depth to compare: -1 becomes 0, 0 becomes
    // 0.5 and 1 becomes 1.
    Matrix4x4 b = Matrix4x4::Scale({0.5f, 0.5f, 0.5f});
    b(0, 3) = b(1, 3) = b(2, 3) = 0.5f;
    return b;
}

// Walks all renderers and culls against the light's own frustum instead of using cs.visible, since
// an object outside the camera's view can still throw a shadow into it.
void DrawShadowCasters(CameraState& cs, const Matrix4x4& view, const Matrix4x4& proj, int layerMask) {
    static const int tags[] = {I().shadowCaster};
    static const DrawingSettings drawing = [] {
        DrawingSettings d;
        d.passTags = {"ShadowCaster"};
        return d;
    }();
    Frustum f = Frustum::FromMatrix(proj * view);
    // The camera's item list serves here too, so this must not run while that list is being drawn.
    cs.items.clear();
    FilteringSettings filter = FilteringSettings::All(static_cast<std::uint32_t>(layerMask));
    for (Renderer* r : Internal::AllRenderers()) {
        if (!r->isActiveAndEnabled() || r->forceRenderingOff() ||
            r->shadowCastingMode() == ShadowCastingMode::Off)
            continue;
        SceneObject* o = r->Owner();
        // A mask of -1 has all bits set and lets each layer through.
        if (!o || !(layerMask & (1 << o->layer()))) continue;
        Mesh* mesh = r->DrawnMesh();
        if (!mesh || !f.Intersects(r->bounds())) continue;
        AddItems(cs, r, tags, 1, filter, drawing, true);
    }
    // Casters only write depth, so the opaque order suits them: few state changes, near ones
    // first.
    SortItems(cs.items, SortingCriteria::CommonOpaque);
    DrawList(cs.items, true);
}

void RenderMainLightShadows(CameraState& cs, const RenderPipelineAsset& asset) {
    // The caller runs this only when shadowsEnabled is set, which guarantees a light that has an
    // owner.
    Light* light = cs.data.lightData.mainLight;
    // One map for all cameras, drawn anew for each camera that has shadows. It is replaced only
    // when the clamped resolution changes.
    static Ref<RenderTexture> map;
    int res = std::clamp(asset.mainLightShadowmapResolution, 64, 4096);
    if (!map || map->width() != res) {
        map = MakeRef<RenderTexture>(res, res, 0, RenderTextureFormat::Shadowmap);
        map->name("Main Light Shadow Map");
        map->filterMode(FilterMode::Bilinear);
    }
    // Fit an orthographic box, turned with the light, around the camera's view up to the shadow
    // distance; snap it to whole texels so that shadows do not crawl as the camera moves.
    Camera& cam = *cs.camera;
    Quaternion rot = light->Owner()->RawTransform()->rotation();
    // The rotation alone, without the light's position. The axes then stay fixed in the world as
    // long as the light does not turn, which the snapping to texels below depends on.
    Matrix4x4 lightSpace = Matrix4x4::Rotate(rot).inverse();
    float nearD = std::max(cam.nearClipPlane(), 0.01f);
    // The far limit is the nearer of the camera's far plane and the shadow distance, but always a
    // little beyond the near one, so the range cannot become empty.
    float farD = std::max(nearD + 0.01f, std::min(cam.farClipPlane(), asset.shadowDistance));
    Matrix4x4 invVP = (cam.projectionMatrix() * cs.view).inverse();
    Vector3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    for (int i = 0; i < 8; ++i) {
        // The three bits of i choose the sides of the clip cube, so the eight values give its
        // eight corners: i = 5 has bits 0 and 2 set and gives (1, -1, 1).
        Vector3 ndc{(i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f};
        Vector3 w = invVP.MultiplyPointPerspective(ndc);
        if (cam.orthographic()) {
            // the far corners end at the shadow distance
        }
        Vector3 fromCam = w - cs.position;
        float along = Vector3::Dot(fromCam, cam.Owner()->RawTransform()->forward());
        // A corner beyond the limit is pulled back along its line from the camera. At a depth of
        // 1000 with a limit of 50 the offset shrinks to 0.05 of its length, which keeps the corner
        // on the edge of the view.
        if (along > farD && along > 1e-5f) w = cs.position + fromCam * (farD / along);
        Vector3 l = lightSpace.MultiplyPoint(w);
        lo = {std::min(lo.x, l.x), std::min(lo.y, l.y), std::min(lo.z, l.z)};
        hi = {std::max(hi.x, l.x), std::max(hi.y, l.y), std::max(hi.z, l.z)};
    }
    // The longer side is used for both axes, which makes the box square like the map and its
    // texels equally wide in x and y.
    float extent = std::max(hi.x - lo.x, hi.y - lo.y);
    float texel = extent / static_cast<float>(res);
    // Rounding down moves the low edge by up to one texel, so the high edge gets one texel more;
    // otherwise the far side of the view could fall off the map. With an extent of 20.48 and 2048
    // texels a texel is 0.01: a low edge of 3.217 becomes 3.21 and the high edge 23.70, still
    // beyond the original 23.697. A zero extent skips this and the division by zero with it.
    if (texel > 0) {
        lo.x = std::floor(lo.x / texel) * texel, lo.y = std::floor(lo.y / texel) * texel;
        hi.x = lo.x + extent + texel, hi.y = lo.y + extent + texel;
    }
    float back = asset.shadowDistance; // casters behind the view still cast into it
    // The flip turns the light's forward axis into -z of the view. The near and far values given
    // to Ortho are measured along that forward axis, which is why they come from lo.z and hi.z
    // unchanged in sign.
    Matrix4x4 view = Matrix4x4::Scale({1, 1, -1}) * lightSpace;
    Matrix4x4 proj = Matrix4x4::Ortho(lo.x, hi.x, lo.y, hi.y, lo.z - back, hi.z);

    if (!Internal::BindDrawTarget(map.Get())) return;
    const float none[4] = {0, 0, 0, 0};
    // The camera's clear has left the scissor on its own rectangle; it would cut both this clear
    // and the casters.
    Gl::Scissor(false);
    Gl::Clear(false, true, false, none, 1.0f);
    // This overwrites the camera's view globals for the casters' sake. The shadow step in RunStep
    // restores them with ApplyCameraGlobals.
    Internal::SetViewGlobals(view, proj, light->Owner()->RawTransform()->position(), res, res, lo.z - back,
                             hi.z);
    Shader::SetGlobalVector("_ShadowBias", {light->shadowBias(), 0, 0, 0});
    DrawShadowCasters(cs, view, proj, light->cullingMask());

    // Read from right to left: world to light view, to clip, to texture coordinates.
    Shader::SetGlobalMatrix(I().shadowMatrix, TextureBias() * proj * view);
    Shader::SetGlobalTexture(I().shadowMap, map);
    // x is the strength, y the width of one texel in texture coordinates, z the depth bias for the
    // comparison and w is 1 for soft shadows. At a resolution of 2048 and a light bias of 0.05, y
    // is about 0.00049 and z is 0.0015 + 0.0005 = 0.002.
    Shader::SetGlobalVector(I().shadowParams, {std::clamp(light->shadowStrength(), 0.0f, 1.0f), 1.0f / res,
                                               0.0015f + light->shadowBias() * 0.01f,
                                               light->shadows() == LightShadows::Soft ? 1.0f : 0.0f});
    // The keyword stays on after this camera. Overlays leave it as it is and so share the base
    // camera's setting; a later base camera without shadows turns it off.
    Shader::EnableKeyword("_MAIN_LIGHT_SHADOWS");
    if (light->shadows() == LightShadows::Soft)
        Shader::EnableKeyword("_SHADOWS_SOFT");
    else
        Shader::DisableKeyword("_SHADOWS_SOFT");
    Gl::Check("the main light's shadows");
}

void RenderFightSceneShadow(CameraState& cs) {
    static Ref<RenderTexture> map;
    // The setter stores any number it is given, so the size is brought into range here, where the
    // texture is made.
    int size = std::clamp(FightSceneShadowRenderAdapter::GetRenderTextureSize(), 16, 4096);
    if (!map || map->width() != size) {
        map = MakeRef<RenderTexture>(size, size, 0, RenderTextureFormat::Shadowmap);
        map->name("Fight Scene Shadow Map");
    }
    if (!Internal::BindDrawTarget(map.Get())) return;
    const float none[4] = {0, 0, 0, 0};
    Gl::Scissor(false);
    Gl::Clear(false, true, false, none, 1.0f);
    // No fitting to the camera here: both matrices come ready from the adapter, and RefreshMatrix
    // is what computes them from a direction and a size.
    const Matrix4x4& view = FightSceneShadowRenderAdapter::worldToCameraMatrix;
    const Matrix4x4& proj = FightSceneShadowRenderAdapter::projectionMatrix;
    // Sending the origin through this matrix gives the place of the shadow's camera.
    Internal::SetViewGlobals(view, proj, FightSceneShadowRenderAdapter::worldToLocalMatrix.MultiplyPoint({}),
                             size, size, 0, 1);
    DrawShadowCasters(cs, view, proj, FightSceneShadowRenderAdapter::layerMask);
    Vector3 p = FightSceneShadowRenderAdapter::GetShadowParams();
    Shader::SetGlobalTexture(I().fightMap, map);
    Shader::SetGlobalMatrix(I().fightMatrix, TextureBias() * proj * view);
    Shader::SetGlobalVector(I().fightParams, {p.x, p.y, p.z, 0});
}

// ---- lights and ambient ----

void SetLightGlobals(Light* light) {
    const auto& b = BuiltinIds::Get();
    if (light && light->Owner()) {
        // Shaders get the direction towards the light, the opposite of where it shines. The 0 in w
        // below marks it as a direction and not a position.
        Vector3 toLight = -light->Owner()->RawTransform()->forward();
        Shader::SetGlobalVector(b.lightPosition, {toLight.x, toLight.y, toLight.z, 0});
        Color c = light->color() * light->intensity();
        Shader::SetGlobalVector(b.lightColor, {c.r, c.g, c.b, 1});
    } else {
        // Without a light the direction points up, so it is still a usable unit vector, and the
        // black colour leaves the ambient part alone to light the scene.
        Shader::SetGlobalVector(b.lightPosition, {0, 1, 0, 0});
        Shader::SetGlobalVector(b.lightColor, {0, 0, 0, 0});
    }
    float k = RenderSettings::ambientIntensity();
    Color sky, eq, ground;
    // Flat and custom ambient put one colour into all three slots, so shaders can always blend
    // sky, equator and ground without knowing the mode.
    switch (RenderSettings::ambientMode()) {
    case AmbientMode::Flat:
    case AmbientMode::Custom:
        sky = eq = ground = RenderSettings::ambientLight();
        break;
    default:
        sky = RenderSettings::ambientSkyColor();
        eq = RenderSettings::ambientEquatorColor();
        ground = RenderSettings::ambientGroundColor();
        break;
    }
    Shader::SetGlobalVector(b.ambientSky, (sky * k).ToVector4());
    Shader::SetGlobalVector(b.ambientEquator, (eq * k).ToVector4());
    Shader::SetGlobalVector(b.ambientGround, (ground * k).ToVector4());
}

// ---- camera steps ----

enum Builtin { kShadows, kPrepass, kOpaque, kAfterOpaque, kSkybox, kTransparent, kPost, kImage };

// The image effects run after post-processing and before the passes after it.
constexpr int kImageStep = 575;

// Where each camera event runs, in the numbering of RenderPassEvent. A buffer runs before the
// built-in step of the same number, so "before" events take the number of the step they precede.
int EventOrder(CameraEvent e) {
    switch (e) {
    case CameraEvent::BeforeDepthTexture:
        return static_cast<int>(RenderPassEvent::BeforeRenderingPrePasses);
    case CameraEvent::AfterDepthTexture:
        return static_cast<int>(RenderPassEvent::AfterRenderingPrePasses);
    case CameraEvent::BeforeForwardOpaque:
        return static_cast<int>(RenderPassEvent::BeforeRenderingOpaques);
    case CameraEvent::AfterForwardOpaque:
        return static_cast<int>(RenderPassEvent::AfterRenderingOpaques);
    case CameraEvent::BeforeSkybox:
        return static_cast<int>(RenderPassEvent::BeforeRenderingSkybox);
    case CameraEvent::AfterSkybox:
        return static_cast<int>(RenderPassEvent::AfterRenderingSkybox);
    case CameraEvent::BeforeForwardAlpha:
        return static_cast<int>(RenderPassEvent::BeforeRenderingTransparents);
    case CameraEvent::AfterForwardAlpha:
        return static_cast<int>(RenderPassEvent::AfterRenderingTransparents);
    case CameraEvent::BeforeImageEffects:
        // Buffers are queued ahead of the image step and the sort is stable, so sharing its number
        // puts them before the effects. One number higher, as in the case below, puts them after.
        return kImageStep;
    case CameraEvent::AfterImageEffects:
        return kImageStep + 1;
    case CameraEvent::AfterEverything:
        return static_cast<int>(RenderPassEvent::AfterRendering);
    }
    return static_cast<int>(RenderPassEvent::AfterRendering);
}

// Runs once per camera, after the listeners and before the first step. The opaque, transparent and
// depth-and-normals draws all pick from the resulting list, so queue and tag are left for AddItems
// to test.
void Cull(CameraState& cs) {
    cs.visible.clear();
    Camera& cam = *cs.camera;
    int mask = cam.cullingMask();
    static const int uiLayer = 5;
    for (Renderer* r : Internal::AllRenderers()) {
        if (!r->isActiveAndEnabled() || r->forceRenderingOff()) continue;
        SceneObject* o = r->Owner();
        if (!o) continue;
        int layer = o->layer();
        if (!(mask & (1 << layer))) continue;
        if (cs.onlyUI && layer != uiLayer) continue;
        // These exist for the shadow maps alone, and DrawShadowCasters finds them without this
        // list.
        if (r->shadowCastingMode() == ShadowCastingMode::ShadowsOnly) continue;
        Mesh* mesh = r->DrawnMesh();
        if (!mesh) continue;
        if (!cs.frustum.Intersects(r->bounds())) continue;
        // Leaves the frame's number on the renderer; RenderFrame hands the same number to
        // UpdateVisibility once all cameras are done.
        r->NoteSeen(g_frame);
        cs.visible.push_back(r);
    }
}

// The two variants differ in sorting and in the range of render queues. The settings never depend
// on the camera, so they are built once.
void DrawBuiltin(CameraState& cs, ScriptableRenderContext& ctx, bool transparent) {
    static const DrawingSettings opaque = [] {
        DrawingSettings d;
        d.sorting = SortingCriteria::CommonOpaque;
        return d;
    }();
    static const DrawingSettings trans = [] {
        DrawingSettings d;
        d.sorting = SortingCriteria::CommonTransparent;
        return d;
    }();
    ctx.DrawRenderers(cs.data, transparent ? trans : opaque,
                      transparent ? FilteringSettings::Transparent() : FilteringSettings::Opaque());
}

void CopyDepthTexture(CameraState& cs) {
    // A camera that asks for the depth texture normally has an intermediate. An overlay never
    // does, so for an overlay nothing is copied.
    if (!cs.intermediate) return;
    RenderTextureDescriptor d{cs.intermediate->width(), cs.intermediate->height(), RenderTextureFormat::Depth,
                              0};
    auto depth = RenderTexture::GetTemporary(d);
    GLuint src = cs.intermediate->DrawFramebuffer(), dst = depth->DrawFramebuffer();
    if (src && dst) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, src);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, dst);
        // OpenGL accepts depth and stencil blits only with GL_NEAREST.
        glBlitFramebuffer(0, 0, d.width, d.height, 0, 0, d.width, d.height,
                          GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT, GL_NEAREST);
        // The two raw binds went past Gl's own tracking. Binding the framebuffer that Gl reports
        // as current brings the device and its record together again.
        glBindFramebuffer(GL_FRAMEBUFFER, Gl::CurrentFramebuffer());
    }
    // Being in the list keeps the texture readable for the sky, the transparent objects and later
    // passes, until RenderCamera releases it.
    cs.temporaries.emplace_back(I().depthTexture, depth);
    Shader::SetGlobalTexture(I().depthTexture, depth);
    Gl::Check("copying the depth texture");
}

void RenderDepthNormals(CameraState& cs, ScriptableRenderContext& ctx) {
    int w = static_cast<int>(cs.colorRect.width), h = static_cast<int>(cs.colorRect.height);
    Ref<RenderTexture> rt;
    // A kept texture is not put among the temporaries, as those are given back at the end of this
    // camera; the other branch does exactly that.
    if (cs.camera->keepDepthNormals()) {
        // Kept past the frame: the camera owns it, remade only when the size changes.
        rt = cs.camera->depthNormalsTexture();
        if (!rt || rt->width() != w || rt->height() != h) {
            if (rt) rt->Destroy();
            rt = MakeRef<RenderTexture>(w, h, 16, RenderTextureFormat::ARGB32);
            rt->name("Camera depth and normals");
            rt->filterMode(FilterMode::Point);
            cs.camera->KeepDepthNormals(rt);
        }
    } else {
        rt = RenderTexture::GetTemporary(w, h, 16, RenderTextureFormat::ARGB32);
        cs.temporaries.emplace_back(I().depthNormals, rt);
    }
    if (!Internal::BindDrawTarget(rt.Get())) return;
    const float clear[4] = {0.5f, 0.5f, 1, 1};
    Gl::Scissor(false);
    Gl::Clear(true, true, false, clear);
    static const DrawingSettings d = [] {
        DrawingSettings s;
        // Each renderer with a matching pass is drawn with this one material instead of its own.
        // The queue filter still looks at the renderer's own material, so Opaque() selects the
        // same objects as the opaque step.
        s.overrideMaterial = Ref<Material>(&DepthNormalsMaterial());
        return s;
    }();
    ctx.DrawRenderers(cs.data, d, FilteringSettings::Opaque());
    Shader::SetGlobalTexture(I().depthNormals, rt);
}

// The picture so far (opaque objects and sky), for the transparent objects that read what lies
// behind them. Drawn by a blit of the colour target, resolved when it has samples.
void CopyOpaqueTexture(CameraState& cs) {
    const int w = static_cast<int>(cs.colorRect.width), h = static_cast<int>(cs.colorRect.height);
    RenderTextureFormat f = cs.intermediate ? cs.intermediate->format() : RenderTextureFormat::Default;
    auto copy = RenderTexture::GetTemporary(w, h, 0, f);
    copy->filterMode(FilterMode::Bilinear);
    GLuint src = cs.intermediate ? cs.intermediate->ReadFramebuffer()
                                 : (cs.dest ? cs.dest->ReadFramebuffer() : Internal::ScreenFramebuffer());
    // The intermediate holds this camera's picture from its corner on, while a shared destination
    // holds it at the camera's rectangle. Leaving out the offset would copy a neighbour's pixels
    // for a camera in the right half.
    int sx = cs.intermediate ? 0 : static_cast<int>(cs.colorRect.x);
    int sy = cs.intermediate ? 0 : static_cast<int>(cs.colorRect.y);
    GLuint dst = copy->DrawFramebuffer();
    if (dst) {
        // The scissor test cuts blits too, and the camera's rectangle need not match the copy,
        // which starts at 0, 0.
        Gl::Scissor(false);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, src);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, dst);
        glBlitFramebuffer(sx, sy, sx + w, sy + h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, Gl::CurrentFramebuffer());
    }
    cs.temporaries.emplace_back(I().opaqueTexture, copy);
    Shader::SetGlobalTexture(I().opaqueTexture, copy);
    Gl::Check("copying the opaque texture");
}

void DrawSky(CameraState& cs, ScriptableRenderContext& ctx) {
    // A camera with another clear mode, or one that draws UI alone, has no sky.
    if (cs.camera->clearFlags() != CameraClearFlags::Skybox || cs.onlyUI) return;
    ctx.DrawSkybox(*cs.camera);
}

// Bloom, colour adjustment and the fast approximate anti-aliasing, from the colour target into dest.
// Post-processing of the camera's colour target into its destination, or into `into`.
void PostProcess(CameraState& cs, RenderTexture* into = nullptr) {
    // The intermediate must exist here; both callers are reached only when it does. Its own
    // resolution, not the destination's, sets the size of the bloom chain.
    Texture* src = cs.intermediate.Get();
    Material& post = PostMaterial();
    Shader& shader = *post.shader();
    const Bloom& bloom = cs.volumes.bloom;
    const ColorAdjustments& ca = cs.volumes.colorAdjustments;
    bool useBloom = cs.data.cameraData.postProcessEnabled && bloom.IsActive();
    bool useColor = cs.data.cameraData.postProcessEnabled && ca.IsActive();
    bool useAA = cs.data.cameraData.antialiasing != AntialiasingMode::None;
    // Kept between calls to avoid building a sheet each time, hence the reset of its texture at
    // the end.
    static PropertySheet extra;
    Ref<RenderTexture> bloomResult;
    Ref<RenderTexture> down[8], up[8];
    int levels = 0;
    RenderTextureFormat fmt =
        cs.data.cameraData.isHdrEnabled ? SystemInfo::DefaultHdrFormat() : RenderTextureFormat::Default;
    if (useBloom) {
        int w = std::max(1, src->width() / 2), h = std::max(1, src->height() / 2);
        post.SetVector(I().bloomParams,
                       {bloom.intensity.value, bloom.threshold.value, bloom.scatter.value, 0});
        // Six levels at most, each half the one before, stopping before a side falls under 2. A
        // source of 1920 by 1080 gives 960x540, 480x270, 240x135, 120x67, 60x33 and 30x16. A very
        // small source gives no level at all, and bloom is then skipped.
        for (; levels < 6 && w >= 2 && h >= 2; ++levels, w /= 2, h /= 2)
            down[levels] = RenderTexture::GetTemporary(w, h, 0, fmt);
        Texture* from = src;
        // The first level also runs the prefilter pass on the full picture; the others only shrink
        // the level above.
        for (int i = 0; i < levels; ++i) {
            Internal::BindDrawTarget(down[i].Get());
            Internal::DrawFullScreen(from, &post, shader.FindPass(i == 0 ? "BloomPrefilter" : "BloomDown"));
            from = down[i].Get();
        }
        // Up the chain: each level mixes its own picture with the blurrier one below it.
        Texture* low = levels > 0 ? down[levels - 1].Get() : nullptr;
        // With six levels this runs from 4 down to 0. It starts with the smallest picture as low
        // and ends with up[0] at half the source's size.
        for (int i = levels - 2; i >= 0; --i) {
            up[i] = RenderTexture::GetTemporary(down[i]->width(), down[i]->height(), 0, fmt);
            extra.SetTexture(I().bloomHigh, down[i]);
            Internal::BindDrawTarget(up[i].Get());
            Internal::DrawFullScreen(low, &post, shader.FindPass("BloomUp"), &extra);
            low = up[i].Get();
        }
        // With a single level there is nothing to mix, and the prefiltered picture itself is the
        // result.
        bloomResult = levels > 1 ? up[0] : (levels == 1 ? down[0] : nullptr);
    }
    // The exposure is given in stops: 0 leaves the picture alone, 1 doubles it and -1 halves it.
    float exposure = std::exp2(useColor ? ca.postExposure.value : 0);
    // Percentages become factors around 1 and degrees become turns: contrast 20 gives 1.2,
    // saturation -100 gives 0 and a hue shift of 180 gives 0.5. When colour adjustment is off, the
    // neutral values 1, 1, 0, 1 are written, since the material would otherwise keep those of the
    // last camera.
    post.SetVector(I().colorAdjust,
                   {exposure, useColor ? ca.contrast.value / 100 + 1 : 1,
                    useColor ? ca.hueShift.value / 360 : 0, useColor ? ca.saturation.value / 100 + 1 : 1});
    post.SetVector(I().colorFilter, useColor ? ca.colorFilter.value.ToVector4() : Vector4{1, 1, 1, 1});
    post.SetVector(I().bloomTint, bloom.tint.value.ToVector4());
    // Black adds nothing, so the sampler has a valid texture even without bloom.
    post.SetTexture(I().bloomTex, bloomResult ? Ref<Texture>(bloomResult) : Texture::black());
    if (useBloom && bloomResult)
        post.EnableKeyword("_BLOOM");
    else
        post.DisableKeyword("_BLOOM");
    if (useColor)
        post.EnableKeyword("_COLOR_ADJUST");
    else
        post.DisableKeyword("_COLOR_ADJUST");

    // Called right before the last draw, because the bloom and anti-aliasing draws bind targets of
    // their own. Writing to into fills that whole texture; writing to the destination is limited
    // to the camera's rectangle by the viewport.
    auto bindDest = [&] {
        if (into) {
            Gl::Scissor(false);
            return Internal::BindDrawTarget(into);
        }
        if (cs.dest) {
            if (!cs.dest->BindForDrawing()) return false;
        } else {
            Gl::BindFramebuffer(Internal::ScreenFramebuffer());
        }
        Gl::Viewport(static_cast<int>(cs.destRect.x), static_cast<int>(cs.destRect.y),
                     static_cast<int>(cs.destRect.width), static_cast<int>(cs.destRect.height));
        Gl::Scissor(false);
        return true;
    };
    Ref<RenderTexture> ldr;
    // The anti-aliasing pass reads neighbouring pixels of the finished picture, so bloom and
    // colour go into a texture first. Without it, the same pass writes the destination directly.
    if (useAA) {
        ldr = RenderTexture::GetTemporary(src->width(), src->height(), 0, RenderTextureFormat::Default);
        Internal::BindDrawTarget(ldr.Get());
        Internal::DrawFullScreen(src, &post, shader.FindPass("Uber"));
        if (bindDest()) Internal::DrawFullScreen(ldr.Get(), &post, shader.FindPass("FXAA"));
    } else if (bindDest()) {
        Internal::DrawFullScreen(src, &post, shader.FindPass("Uber"));
    }
    // The shared material and the static sheet let go of the textures before these are released;
    // otherwise they would still refer to textures that the next user draws into.
    post.SetTexture(I().bloomTex, nullptr);
    extra.SetTexture(I().bloomHigh, nullptr);
    for (auto& t : down)
        if (t) RenderTexture::ReleaseTemporary(t);
    for (auto& t : up)
        if (t) RenderTexture::ReleaseTemporary(t);
    if (ldr) RenderTexture::ReleaseTemporary(ldr);
    Gl::Check("post-processing");
}

// Post-processing that leaves its result in the colour target, for the passes after it.
void PostProcessInPlace(CameraState& cs) {
    // PostProcess reads the colour target and so cannot write it at the same time. The result goes
    // through a second texture of the same size and format and is then drawn back.
    Ref<RenderTexture> result = RenderTexture::GetTemporary(
        cs.intermediate->width(), cs.intermediate->height(), 0, cs.intermediate->format());
    PostProcess(cs, result.Get());
    Gl::Scissor(false);
    if (Internal::BindDrawTarget(cs.intermediate.Get())) {
        Internal::DrawFullScreen(result.Get(), nullptr, 0);
    }
    RenderTexture::ReleaseTemporary(result);
    Gl::Check("post-processing in place");
}

// Copies the colour target into the destination's viewport (resolving and scaling).
void FinalCopy(CameraState& cs) {
    if (cs.dest && cs.dest->DrawFramebuffer() && cs.dest->DrawnSamples() > 1) {
        // A framebuffer with samples takes no blit: draw the picture into it; it resolves when read.
        if (Internal::BindDrawTarget(cs.dest)) {
            Gl::Viewport(static_cast<int>(cs.destRect.x), static_cast<int>(cs.destRect.y),
                         static_cast<int>(cs.destRect.width), static_cast<int>(cs.destRect.height));
            Gl::Scissor(false);
            Internal::DrawFullScreen(cs.intermediate.Get(), nullptr, 0);
        }
        Gl::Check("copying the camera's picture");
        return;
    }
    // The read framebuffer gives the resolved picture when the intermediate has several samples
    // per pixel.
    GLuint src = cs.intermediate->ReadFramebuffer();
    GLuint dst = cs.dest ? cs.dest->DrawFramebuffer() : Internal::ScreenFramebuffer();
    if (!src || !dst) return;
    if (cs.dest) cs.dest->BindForDrawing();
    Gl::Scissor(false);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, src);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, dst);
    int x = static_cast<int>(cs.destRect.x), y = static_cast<int>(cs.destRect.y);
    int w = static_cast<int>(cs.destRect.width), h = static_cast<int>(cs.destRect.height);
    // At equal size each pixel is copied unchanged; filtering is needed only when a render scale
    // made the sizes differ, such as 960 by 540 going to 1920 by 1080.
    bool same = w == cs.intermediate->width() && h == cs.intermediate->height();
    glBlitFramebuffer(0, 0, cs.intermediate->width(), cs.intermediate->height(), x, y, x + w, y + h,
                      GL_COLOR_BUFFER_BIT, same ? GL_NEAREST : GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, Gl::CurrentFramebuffer());
    Gl::Check("copying the camera's picture");
}

// The camera's image effects, each from the picture so far into the next; the last result goes
// back into the colour target.
void RunImageEffects(CameraState& cs) {
    if (!cs.intermediate) return;
    const int w = cs.intermediate->width(), h = cs.intermediate->height();
    const RenderTextureFormat f = cs.intermediate->format();
    // Two textures take turns: an effect reads src and writes dst, and the swap makes its result
    // the next one's input. src therefore always holds the last complete picture.
    Ref<RenderTexture> src = RenderTexture::GetTemporary(w, h, 0, f);
    Ref<RenderTexture> dst = RenderTexture::GetTemporary(w, h, 0, f);
    src->filterMode(FilterMode::Bilinear);
    dst->filterMode(FilterMode::Bilinear);
    if (Internal::BindDrawTarget(src.Get())) Internal::DrawFullScreen(cs.intermediate.Get(), nullptr, 0);
    auto effects = cs.imageEffects; // an effect may change the camera's components
    for (auto& c : effects) {
        auto* effect = dynamic_cast<ImageEffect*>(c.Get());
        if (!c || !effect || !c->isActiveAndEnabled()) continue;
        // A throwing effect skips the swap, so the next effect, or the copy back, reads the same
        // picture this one was given.
        try {
            effect->OnRenderImage(src, dst);
        } catch (...) {
            Log::CurrentException();
            continue; // its half-written result is not shown
        }
        std::swap(src, dst);
    }
    // The effects work on copies; the passes after them and FinalCopy expect the picture in the
    // intermediate.
    if (Internal::BindDrawTarget(cs.intermediate.Get())) Internal::DrawFullScreen(src.Get(), nullptr, 0);
    RenderTexture::ReleaseTemporary(src);
    RenderTexture::ReleaseTemporary(dst);
    Gl::Check("the camera's image effects");
}

void RunStep(CameraState& cs, ScriptableRenderContext& ctx, const CameraState::Step& step,
             const RenderPipelineAsset& asset) {
    if (step.buffer) {
        // The step before may have left another target bound, and a buffer may draw without naming
        // one.
        BindIdentifier(RenderTargetIdentifier::CameraTarget());
        ctx.ExecuteCommandBuffer(Ref<CommandBuffer>(step.buffer));
        // The buffer may have replaced the view and projection, which the next steps must not
        // inherit.
        ApplyCameraGlobals(cs);
        return;
    }
    if (step.custom) {
        auto cmd = CommandBufferPool::Get("Configure");
        step.custom->Configure(*cmd, cs.data.cameraData.cameraTargetDescriptor);
        ctx.ExecuteCommandBuffer(cmd);
        CommandBufferPool::Release(cmd);
        ApplyCameraGlobals(cs);
        // Execute starts on the camera's target, whatever target Configure's commands bound.
        BindIdentifier(RenderTargetIdentifier::CameraTarget());
        // An exception ends this pass but not the camera: it is logged and the next step runs.
        try {
            step.custom->Execute(ctx, cs.data);
        } catch (...) {
            Log::CurrentException();
        }
        return;
    }
    switch (step.builtin) {
    case kShadows:
        if (cs.data.lightData.shadowsEnabled) RenderMainLightShadows(cs, asset);
        if (FightSceneShadowRenderAdapter::enabled && !cs.onlyUI) RenderFightSceneShadow(cs);
        // Either shadow map may have set the light's view, so the camera's goes back in once after
        // both.
        ApplyCameraGlobals(cs);
        break;
    case kPrepass:
        if (cs.camera->depthTextureMode() & DepthTextureMode::DepthNormals) {
            RenderDepthNormals(cs, ctx);
            ApplyCameraGlobals(cs);
        }
        break;
    case kOpaque:
        BindIdentifier(RenderTargetIdentifier::CameraTarget());
        DrawBuiltin(cs, ctx, false);
        // Copied as soon as the opaque objects are drawn, so what reads it afterwards finds their
        // depth but no transparent object's.
        if (cs.data.cameraData.requiresDepthTexture) CopyDepthTexture(cs);
        break;
    case kAfterOpaque: {
        auto& e = AfterOpaqueForwardPass::rendering();
        if (e.Empty()) break;
        BindIdentifier(RenderTargetIdentifier::CameraTarget());
        try {
            e.Invoke(ctx, cs.data);
        } catch (const std::exception& ex) {
            Log::Error(DescribeException(ex));
        }
        ApplyCameraGlobals(cs);
        break;
    }
    case kSkybox:
        BindIdentifier(RenderTargetIdentifier::CameraTarget());
        DrawSky(cs, ctx);
        if (cs.camera->requiresOpaqueTexture()) {
            CopyOpaqueTexture(cs);
            // The copy turned the scissor off, and this brings the camera's target, viewport and
            // scissor back.
            BindIdentifier(RenderTargetIdentifier::CameraTarget());
        }
        break;
    case kTransparent:
        BindIdentifier(RenderTargetIdentifier::CameraTarget());
        DrawBuiltin(cs, ctx, true);
        break;
    case kPost:
        break; // after the queue: it writes the destination
    case kImage:
        RunImageEffects(cs);
        ApplyCameraGlobals(cs);
        break;
    }
}

void ClearCamera(CameraState& cs, bool overlay) {
    Camera& cam = *cs.camera;
    // Binding also sets the scissor, which keeps the clears below inside the camera's rectangle.
    BindIdentifier(RenderTargetIdentifier::CameraTarget());
    Color bg = cam.backgroundColor();
    // Under a skybox the background is the ambient sky colour, which shows wherever the sky draws
    // nothing.
    if (cam.clearFlags() == CameraClearFlags::Skybox) bg = RenderSettings::ambientSkyColor();
    const float c[4] = {bg.r, bg.g, bg.b, bg.a};
    CameraClearFlags f = cam.clearFlags();
    if (overlay) {
        // Overlays draw over the picture below; they clear depth unless told to keep everything.
        if (f != CameraClearFlags::Nothing) Gl::Clear(false, true, true, c);
        return;
    }
    switch (f) {
    case CameraClearFlags::Skybox:
    case CameraClearFlags::SolidColor:
        Gl::Clear(true, true, true, c);
        break;
    case CameraClearFlags::Depth:
        // The colour stays, so the camera draws over what an earlier camera left in the same
        // target.
        Gl::Clear(false, true, true, c);
        break;
    case CameraClearFlags::Nothing:
        break;
    }
}

// Draws one camera from start to finish: it works out the target and settings, collects passes,
// buffers and built-in stages into one sorted list of steps, runs them and releases what they
// made. Base cameras and overlays share this path; an overlay gets no intermediate,
// post-processing or shadows and draws straight over the base's picture.
void RenderCamera(Camera& cam, RenderTexture* dest, ScriptableRenderContext& ctx, bool overlay,
                  Rect* outDestRect) {
    if (!cam.Owner() || !cam.Owner()->activeInHierarchy()) return;
    // Stops two cameras that draw each other from recursing without end.
    if (g_depth >= 8) {
        Log::Error("cameras draw cameras more than 8 deep; the innermost is skipped");
        return;
    }
    auto& states = States();
    if (static_cast<int>(states.size()) <= g_depth) states.push_back(std::make_unique<CameraState>());
    CameraState& cs = *states[static_cast<std::size_t>(g_depth)];
    // From here on Current() means this camera, so each way out has to lower the depth and restore
    // g_currentCamera.
    ++g_depth;
    Camera* previous = Internal::g_currentCamera;
    Internal::g_currentCamera = &cam;

    const RenderPipelineAsset& asset = InstalledAsset() ? *InstalledAsset() : DefaultAsset();
    auto& pd = cam.pipelineData();
    cs.camera = &cam;
    cs.dest = dest;
    cs.onlyUI = pd.onlyRenderUI;
    cs.intermediate = nullptr;
    cs.temporaries.clear();
    cs.renderer.queue_.clear();
    Vector2 destSize =
        dest ? Vector2(static_cast<float>(dest->width()), static_cast<float>(dest->height()))
             : Vector2(static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
    {
        // The rectangle is in fractions of the target. Both edges are clamped before the width is
        // taken, so an overhanging part is cut off and not shifted: x = 0.5 with a width of 0.75
        // ends at 1 and covers 960 of 1920 pixels.
        Rect r = cam.rect();
        float x0 = std::clamp(r.x, 0.0f, 1.0f), y0 = std::clamp(r.y, 0.0f, 1.0f);
        float x1 = std::clamp(r.x + r.width, 0.0f, 1.0f), y1 = std::clamp(r.y + r.height, 0.0f, 1.0f);
        cs.destRect = {std::round(x0 * destSize.x), std::round(y0 * destSize.y),
                       std::round((x1 - x0) * destSize.x), std::round((y1 - y0) * destSize.y)};
    }
    // Written before the early exit below, so the caller receives a rectangle even when it is
    // empty.
    if (outDestRect) *outDestRect = cs.destRect;
    if (cs.destRect.width < 1 || cs.destRect.height < 1) {
        --g_depth;
        Internal::g_currentCamera = previous;
        return;
    }

    CameraData& cd = cs.data.cameraData;
    cd = CameraData{};
    cd.camera = &cam;
    cd.isOverlay = overlay;
    // Only a base camera on the screen is scaled; a texture target keeps its full size.
    cd.renderScale = (!dest && !overlay) ? std::clamp(asset.renderScale, 0.1f, 2.0f) : 1.0f;
    cd.msaaSamples = (cam.allowMSAA() && !overlay) ? std::clamp(asset.msaaSampleCount, 1, 8) : 1;
    cd.isHdrEnabled = !overlay && cam.allowHDR() && asset.supportsHDR &&
                      SystemInfo::DefaultHdrFormat() != RenderTextureFormat::ARGB32;
    cd.antialiasing = overlay ? AntialiasingMode::None : pd.antialiasing;
    cd.postProcessEnabled = !overlay && pd.renderPostProcessing && !cs.onlyUI;
    cd.requiresDepthTexture = (cam.depthTextureMode() & DepthTextureMode::Depth) != 0;
    if (cd.postProcessEnabled) VolumeManager::Evaluate(cam.Owner()->RawTransform()->position(), cs.volumes);
    // The switch alone is not enough: unless bloom or a colour adjustment has an effect here,
    // post-processing counts as off and does not force an intermediate texture. The volumes are
    // read only after the switch is known to be on, since they are left over from an earlier
    // camera otherwise.
    bool postActive =
        cd.postProcessEnabled && (cs.volumes.bloom.IsActive() || cs.volumes.colorAdjustments.IsActive());
    cd.postProcessEnabled = postActive;

    RendererData* rdata = nullptr;
    if (!asset.renderers().empty()) {
        // A negative index means the first renderer, and one past the end means the last.
        int index = pd.rendererIndex < 0
                        ? 0
                        : std::min(pd.rendererIndex, static_cast<int>(asset.renderers().size()) - 1);
        rdata = asset.renderers()[static_cast<std::size_t>(index)].Get();
    }
    bool hasFeatures = rdata && !rdata->features().empty();
    // Image effects and command buffers read the camera's picture: it must be a texture.
    cs.imageEffects.clear();
    if (!overlay)
        for (const Ref<Component>& c : cam.Owner()->Components())
            if (dynamic_cast<ImageEffect*>(c.Get()) && c->isActiveAndEnabled()) cs.imageEffects.push_back(c);
    hasFeatures |= !cs.imageEffects.empty() || !cam.CommandBuffers().empty();
    // Anything that must read the picture, scale it or resolve it needs a texture of its own. An
    // overlay never gets one, because it has to land on top of the base camera's finished picture.
    bool needIntermediate =
        !overlay && (cd.renderScale != 1 || cd.msaaSamples > 1 || cd.isHdrEnabled || postActive ||
                     cd.antialiasing != AntialiasingMode::None || cd.requiresDepthTexture || hasFeatures);
    // A tiny rectangle with a small scale could round to 0, so each side keeps at least one pixel.
    int w = std::max(1, static_cast<int>(cs.destRect.width * cd.renderScale));
    int h = std::max(1, static_cast<int>(cs.destRect.height * cd.renderScale));
    if (needIntermediate) {
        RenderTextureDescriptor desc{
            w, h, cd.isHdrEnabled ? RenderTextureFormat::DefaultHDR : RenderTextureFormat::Default, 24,
            cd.msaaSamples};
        cs.intermediate = RenderTexture::GetTemporary(desc);
        cs.intermediate->filterMode(FilterMode::Bilinear);
        cs.colorRect = {0, 0, static_cast<float>(w), static_cast<float>(h)};
        cd.cameraTargetDescriptor = desc;
    } else {
        cs.colorRect = cs.destRect;
        cd.cameraTargetDescriptor = {static_cast<int>(cs.destRect.width),
                                     static_cast<int>(cs.destRect.height), RenderTextureFormat::Default, 24,
                                     1};
    }
    cd.pixelWidth = static_cast<int>(cs.colorRect.width);
    cd.pixelHeight = static_cast<int>(cs.colorRect.height);

    // Read before beginCameraRendering is raised, so a listener that moves the camera does not
    // change the view stored for this drawing. The culling matrix alone is read again afterwards.
    cs.view = cam.worldToCameraMatrix();
    cs.proj = cam.projectionMatrix();
    cs.position = cam.Owner()->RawTransform()->position();
    cd.viewMatrix = cs.view;
    cd.projectionMatrix = cs.proj;
    cd.worldSpaceCameraPos = cs.position;
    cs.frustum = Frustum::FromMatrix(cs.proj * cs.view);
    cs.data.renderer = &cs.renderer;
    cs.data.volumes = &cs.volumes;

    Light* light = Light::MainLight().Get();
    cs.data.lightData.mainLight = light;
    // RenderMainLightShadows uses the light and its owner without further tests, so both are
    // checked here. A strength of 0 would give an invisible shadow and saves the whole map.
    cs.data.lightData.shadowsEnabled =
        light && !overlay && !cs.onlyUI && pd.renderShadows && asset.mainLightShadowsSupported &&
        light->shadows() != LightShadows::None && light->shadowStrength() > 0 && light->Owner();
    // Keywords are global and outlive a camera, so a base camera without shadows has to turn off
    // what an earlier one left on.
    if (!cs.data.lightData.shadowsEnabled && !overlay) {
        Shader::DisableKeyword("_MAIN_LIGHT_SHADOWS");
        Shader::DisableKeyword("_SHADOWS_SOFT");
    }

    try {
        RenderPipelineManager::beginCameraRendering().Invoke(ctx, Ref<Camera>(&cam));
    } catch (...) {
        Log::CurrentException();
    }
    // A listener may have set the culling matrix for this drawing.
    cs.frustum = Frustum::FromMatrix(cam.cullingMatrix());
    SetLightGlobals(light);

    // Features enqueue their passes for this camera.
    if (rdata)
        for (auto& f : rdata->features()) {
            if (!f || !f->isActive()) continue;
            try {
                // created_ is set after Create returns, so a feature whose Create throws is tried
                // again with the next camera.
                if (!f->created_) {
                    f->Create();
                    f->created_ = true;
                }
                f->AddRenderPasses(cs.renderer, cs.data);
            } catch (...) {
                Log::CurrentException();
            }
        }
    cs.steps.clear();
    // The order of adding decides between steps of the same number, as the sort is stable: custom
    // passes first, then command buffers, image effects and built-ins. A custom pass at
    // BeforeRenderingOpaques therefore runs just before the opaque objects.
    for (auto& p : cs.renderer.queue_)
        if (p) cs.steps.push_back({static_cast<int>(p->renderPassEvent()), p.Get(), -1});
    cs.buffers.clear();
    for (const auto& [e, b] : cam.CommandBuffers())
        if (b) {
            // The steps hold plain pointers; this reference keeps a buffer alive if a callback
            // takes it off the camera.
            cs.buffers.push_back(b);
            cs.steps.push_back({EventOrder(e), nullptr, -1, b.Get()});
        }
    if (!cs.imageEffects.empty()) cs.steps.push_back({kImageStep, nullptr, kImage});
    const std::pair<RenderPassEvent, int> builtins[] = {
        {RenderPassEvent::BeforeRenderingShadows, kShadows},
        {RenderPassEvent::BeforeRenderingPrePasses, kPrepass},
        {RenderPassEvent::BeforeRenderingOpaques, kOpaque},
        {RenderPassEvent::AfterRenderingOpaques, kAfterOpaque},
        {RenderPassEvent::BeforeRenderingSkybox, kSkybox},
        {RenderPassEvent::BeforeRenderingTransparents, kTransparent},
        {RenderPassEvent::BeforeRenderingPostProcessing, kPost}};
    for (auto& [e, b] : builtins) cs.steps.push_back({static_cast<int>(e), nullptr, b});
    InsertionSort(cs.steps,
                  [](const CameraState::Step& a, const CameraState::Step& b) { return a.event < b.event; });

    ApplyCameraGlobals(cs);
    Cull(cs);
    // Cleared once, before the first step. The shadow and depth steps bind other targets
    // afterwards, but the picture cleared here stays for the opaque step.
    ClearCamera(cs, overlay);
    // Passes after post-processing draw over its result: the picture then reaches the
    // destination only once they are done.
    bool passesAfterPost = false;
    for (const auto& step : cs.steps)
        if ((step.custom || step.buffer || step.builtin == kImage) &&
            step.event > static_cast<int>(RenderPassEvent::BeforeRenderingPostProcessing))
            passesAfterPost = true;
    const bool post = postActive || cd.antialiasing != AntialiasingMode::None;
    for (const auto& step : cs.steps) {
        // With steps still to come, the effects are applied inside the intermediate and the copy
        // waits until after the loop. Otherwise the picture goes to the destination now, through
        // the effects if there are any. Without an intermediate it is already there.
        if (!step.custom && step.builtin == kPost) {
            if (cs.intermediate && passesAfterPost) {
                if (post) PostProcessInPlace(cs);
            } else if (cs.intermediate) {
                if (post)
                    PostProcess(cs);
                else
                    FinalCopy(cs);
            }
            continue;
        }
        RunStep(cs, ctx, step, asset);
    }
    if (cs.intermediate && passesAfterPost) FinalCopy(cs);

    // The passes tidy up while the camera's temporaries still exist, so a ReleaseTemporaryRT
    // recorded here finds its texture. What they leave behind is released right after.
    auto cmd = CommandBufferPool::Get("FrameCleanup");
    for (auto& p : cs.renderer.queue_)
        if (p) try {
                p->FrameCleanup(*cmd);
            } catch (...) {
                Log::CurrentException();
            }
    ctx.ExecuteCommandBuffer(cmd);
    CommandBufferPool::Release(cmd);
    for (auto& [id, rt] : cs.temporaries) {
        // The global goes first, so no later draw can sample a texture that has been given back.
        Shader::SetGlobalTexture(id, nullptr);
        RenderTexture::ReleaseTemporary(rt);
    }
    cs.temporaries.clear();
    // A kept depth-and-normals picture outlives the frame, its global does not.
    if (cam.keepDepthNormals()) Shader::SetGlobalTexture(I().depthNormals, nullptr);
    if (cs.intermediate) RenderTexture::ReleaseTemporary(cs.intermediate);
    cs.intermediate = nullptr;
    // Passes are queued anew for each camera; emptying the queue also lets go of them between
    // frames.
    cs.renderer.queue_.clear();
    cs.buffers.clear();
    cs.imageEffects.clear();
    Gl::Scissor(false);

    try {
        // The depth is lowered only after the listeners, so a command buffer they run still finds
        // this camera. Its intermediate is gone by now, and the camera's target means the
        // destination.
        RenderPipelineManager::endCameraRendering().Invoke(ctx, Ref<Camera>(&cam));
    } catch (...) {
        Log::CurrentException();
    }
    Gl::Check("drawing a camera");
    Internal::g_currentCamera = previous;
    --g_depth;
}

// Copies a whole framebuffer of the screen's size into the capture texture, scaled.
void CopyIntoCapture(GLuint source) {
    Ref<RenderTexture> cap = ForwardRenderer::captureTexture();
    if (!cap || !cap->IsAlive()) return;
    GLuint dst = cap->DrawFramebuffer();
    if (!dst || !source) return;
    cap->BindForDrawing();
    Gl::Scissor(false);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, dst);
    // The capture texture may have any size, hence the scaling and the linear filter.
    glBlitFramebuffer(0, 0, Screen::width(), Screen::height(), 0, 0, cap->width(), cap->height(),
                      GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, Gl::CurrentFramebuffer());
    Gl::Check("filling the capture slot");
}

Ref<RenderTexture>& SceneCapture() {
    // Allocated and never freed, so the reference stays valid while other static objects are
    // destroyed at exit.
    static Ref<RenderTexture>& c = *new Ref<RenderTexture>();
    return c;
}

// The 3D picture of a screen camera, before its overlays draw the UI over it.
void CaptureScene(const Rect& region) {
    // Setting the flag asks for one picture. It is lowered before anything can fail, so a failed
    // capture is not repeated by itself.
    PostProcessPass::CaptureTexture = false;
    int w = static_cast<int>(region.width), h = static_cast<int>(region.height);
    if (w < 1 || h < 1) return;
    Ref<RenderTexture>& cap = SceneCapture();
    if (!cap || !cap->IsAlive() || cap->width() != w || cap->height() != h) {
        cap = MakeRef<RenderTexture>(w, h, 0);
        cap->name("_CaptureTexture");
    }
    GLuint dst = cap->DrawFramebuffer();
    if (!dst) return;
    cap->BindForDrawing();
    Gl::Scissor(false);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, Internal::ScreenFramebuffer());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, dst);
    // The source starts at the camera's place on the screen, the copy at 0, 0, both in the same
    // size.
    int x = static_cast<int>(region.x), y = static_cast<int>(region.y);
    glBlitFramebuffer(x, y, x + w, y + h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, Gl::CurrentFramebuffer());
    Gl::Check("capturing the scene");
    Shader::SetGlobalTexture("_CaptureTexture", cap);
}

void RenderStack(Camera& base, ScriptableRenderContext& ctx) {
    RenderTexture* dest = base.targetTexture().Get();
    // A camera whose target was destroyed draws nothing; it does not fall back to the screen.
    if (dest && !dest->IsAlive()) return;
    Rect region;
    RenderCamera(base, dest, ctx, false, &region);
    // Taken between the base camera and its overlays, the one moment when the screen holds the
    // scene without them.
    if (!dest && PostProcessPass::CaptureTexture) CaptureScene(region);
    // Stacked overlays draw over the base camera's finished picture, in its target.
    auto stack = base.pipelineData().cameraStack; // a callback may change the stack
    for (auto& o : stack)
        if (o && o->isActiveAndEnabled() && o->pipelineData().renderType == CameraRenderType::Overlay &&
            o.Get() != &base)
            RenderCamera(*o, dest, ctx, true, nullptr);
}

std::vector<Camera*>& FrameCameras() {
    // Shared by the two drawings of a frame, which run one after the other; each refills the list
    // before it loops.
    static std::vector<Camera*> v;
    return v;
}

void DrawScreenCameras(ScriptableRenderContext& ctx, bool& screen) {
    auto& cams = FrameCameras();
    cams.clear();
    for (Camera* c : Camera::Enabled())
        if (c->pipelineData().renderType == CameraRenderType::Base && c->isActiveAndEnabled())
            cams.push_back(c);
    // A lower depth draws first and ends up underneath; cameras of equal depth keep their order in
    // Camera::Enabled().
    InsertionSort(cams, [](Camera* a, Camera* b) { return a->depth() < b->depth(); });
    for (std::size_t i = 0; i < cams.size(); ++i) {
        Ref<Camera> keep(cams[i]); // a callback may destroy it
        // Asked again because a camera drawn earlier in this loop may have switched this one off.
        if (!keep->isActiveAndEnabled()) continue;
        // No target texture means the screen. One such camera is enough to prevent the black clear
        // below.
        screen |= keep->targetTexture().IsNull();
        RenderStack(*keep, ctx);
    }
    if (!screen) {
        // Nothing draws into the screen: show black rather than an old frame.
        Gl::BindFramebuffer(Internal::ScreenFramebuffer());
        Gl::Viewport(0, 0, Screen::width(), Screen::height());
        Gl::Scissor(false);
        const float black[4] = {0, 0, 0, 1};
        Gl::Clear(true, true, true, black);
    }
}

// The capture slot gets the finished frame, UI overlays included, but without the UI that sits
// under an object on the layer "UIPopUp": the frame is drawn a second time into a picture of the
// screen's size with those left out, while the screen keeps them. Only frames that fill the slot
// pay for it.
void FillCaptureSlot(ScriptableRenderContext& ctx) {
    Ref<RenderTexture> cap = ForwardRenderer::captureTexture();
    if (!cap) return;
    // A destroyed texture empties the slot, so the next frames do not stop here again.
    if (!cap->IsAlive()) {
        ForwardRenderer::captureTexture(nullptr);
        return;
    }
    Ref<RenderTexture> frame = RenderTexture::GetTemporary(Screen::width(), Screen::height(), 24);
    GLuint fbo = frame->DrawFramebuffer();
    if (!fbo) {
        RenderTexture::ReleaseTemporary(frame);
        return;
    }
    // From here ScreenFramebuffer gives fbo, so the ordinary camera code draws into the temporary
    // picture without knowing it.
    Internal::RedirectScreen(fbo);
    g_capturing = true;
    Gl::BindFramebuffer(fbo);
    Gl::Viewport(0, 0, Screen::width(), Screen::height());
    Gl::Scissor(false);
    const float black[4] = {0, 0, 0, 1};
    Gl::Clear(true, true, true, black);
    bool screen = false;
    try {
        DrawScreenCameras(ctx, screen);
        // With the slot filled this event is raised twice in one frame, once for the screen and
        // once here, while beginFrameRendering is raised once. Listeners must draw the same thing
        // both times.
        RenderPipelineManager::endFrameRendering().Invoke(ctx); // the overlays
    } catch (...) {
        Log::CurrentException();
    }
    // Both switches are reset after the try block, so a throwing listener cannot leave later
    // frames redirected.
    g_capturing = false;
    Internal::RedirectScreen(0);
    CopyIntoCapture(fbo);
    RenderTexture::ReleaseTemporary(frame);
}

} // namespace

// ---- the context ----

void ScriptableRenderContext::DrawRenderers(const RenderingData& data, const DrawingSettings& drawing,
                                            const FilteringSettings& filtering) {
    // Works inside a camera alone, because the list of visible renderers belongs to its state.
    CameraState* cs = Current();
    if (!cs || !Internal::DeviceReady()) return;
    // Up to eight pass tags count; further ones are ignored.
    int tags[8];
    int n = 0;
    for (const auto& t : drawing.passTags)
        if (n < 8) tags[n++] = Shader::PropertyToID(t);
    cs->items.clear();
    for (Renderer* r : cs->visible) {
        SceneObject* o = r->Owner();
        if (!o || !(filtering.layerMask & (1u << o->layer())) ||
            !(filtering.renderingLayerMask & r->renderingLayerMask()))
            continue;
        AddItems(*cs, r, tags, n, filtering, drawing, false);
    }
    // The items are drawn at once into whatever target is bound, so a pass must bind its target
    // before it calls this.
    SortItems(cs->items, drawing.sorting);
    DrawList(cs->items);
    (void)data;
}

void ScriptableRenderContext::DrawSkybox(const Camera& camera) {
    if (!Internal::DeviceReady()) return;
    // The scene's own skybox goes before the stock one.
    Material* sky = RenderSettings::skybox() ? RenderSettings::skybox().Get() : &SkyMaterial();
    CameraState* cs = Current();
    Matrix4x4 view = cs ? cs->view : camera.worldToCameraMatrix();
    Matrix4x4 proj = cs ? cs->proj : camera.projectionMatrix();
    // The sky needs only the view's turn, not its place.
    Matrix4x4 turn = view;
    // Clearing the translation keeps the sky equally far away wherever the camera stands. The
    // inverse below then turns a point on the screen into a direction.
    turn(0, 3) = turn(1, 3) = turn(2, 3) = 0;
    Shader::SetGlobalMatrix(I().invVP, (proj * turn).inverse());
    Internal::DrawMeshWith(*FullScreenTriangle(), Matrix4x4(), *sky, 0, 0, nullptr);
}

void ScriptableRenderContext::ExecuteCommandBuffer(const Ref<CommandBuffer>& buffer) {
    if (!buffer || !Internal::DeviceReady()) return;
    using Op = CommandBuffer::Command::Op;
    CameraState* cs = Current();
    // Running a buffer does not empty it, so it can run again; without a Clear, new recordings
    // follow the old ones.
    for (const auto& c : buffer->commands()) {
        switch (c.op) {
        case Op::SetTarget:
            // A missing target does not end the buffer: the commands after it go on with the
            // target bound before.
            if (!BindIdentifier(c.a))
                Log::Warning(fmt::format("command buffer '{}': the target does not exist", buffer->name()));
            break;
        case Op::Clear: {
            const float col[4] = {c.v.x, c.v.y, c.v.z, c.v.w};
            // The colour switch comes first here and is held in flag2; flag1 drives the two after
            // it.
            Gl::Clear(c.flag2, c.flag1, c.flag1, col, c.m1.m[0]);
            break;
        }
        case Op::Viewport:
            Gl::Viewport(static_cast<int>(c.rect.x), static_cast<int>(c.rect.y),
                         static_cast<int>(c.rect.width), static_cast<int>(c.rect.height));
            break;
        case Op::GetTemp: {
            RenderTextureDescriptor d = c.desc;
            // 0 and -1 ask for the full size and -n for the size divided by n: -4 of 1920 gives
            // 480. The result never falls below 1. Negating in long long avoids the overflow that
            // the smallest int would cause.
            auto side = [](int asked, int full) {
                return asked < -1
                           ? std::max(1, static_cast<int>(
                                             full / std::min(-static_cast<long long>(asked), 1LL << 20)))
                           : full;
            };
            if (d.width <= 0)
                d.width = side(d.width, cs ? static_cast<int>(cs->colorRect.width) : Screen::width());
            if (d.height <= 0)
                d.height = side(d.height, cs ? static_cast<int>(cs->colorRect.height) : Screen::height());
            auto rt = RenderTexture::GetTemporary(d);
            rt->filterMode(c.filter);
            if (cs) {
                // Asking again for an id releases the texture it had, so a camera never holds two
                // under one id.
                for (auto it = cs->temporaries.begin(); it != cs->temporaries.end(); ++it)
                    if (it->first == c.id) {
                        RenderTexture::ReleaseTemporary(it->second);
                        cs->temporaries.erase(it);
                        break;
                    }
                cs->temporaries.emplace_back(c.id, rt);
            }
            Shader::SetGlobalTexture(c.id, rt);
            break;
        }
        case Op::ReleaseTemp:
            // Only the innermost camera's list is searched, so a nested camera cannot release a
            // texture of the outer one. The global is cleared in any case.
            if (cs)
                for (auto it = cs->temporaries.begin(); it != cs->temporaries.end(); ++it)
                    if (it->first == c.id) {
                        RenderTexture::ReleaseTemporary(it->second);
                        cs->temporaries.erase(it);
                        break;
                    }
            Shader::SetGlobalTexture(c.id, nullptr);
            break;
        case Op::Blit:
            // A plain copy has no passes to choose from, so pass 0 stands in for the default of
            // -1.
            BlitIdentifiers(ReadIdentifier(c.a), c.b, c.material.Get(), c.material ? c.pass : 0);
            break;
        case Op::Copy: {
            Texture* s = ReadIdentifier(c.a);
            Texture* d = ReadIdentifier(c.b);
            if (s && d) Graphics::CopyTexture(Ref<Texture>(s), Ref<Texture>(d));
            break;
        }
        case Op::DrawMesh: {
            auto* mesh = dynamic_cast<Mesh*>(c.object.Get());
            if (!mesh || !c.material) break;
            int passes = c.material->passCount();
            // Of three passes, -1 draws 0, 1 and 2 in order, 1 draws just that one, and 5 draws
            // nothing.
            for (int p = 0; p < passes; ++p)
                if (c.pass < 0 || c.pass == p)
                    Internal::DrawMeshWith(*mesh, c.m1, *c.material, p, c.submesh,
                                           c.block ? &c.block->values() : nullptr);
            break;
        }
        case Op::DrawRenderer: {
            auto* r = dynamic_cast<Renderer*>(c.object.Get());
            if (!r || !r->IsAlive() || !c.material || !r->Owner()) break;
            // Mesh, matrix and property block are read now and not when the command was recorded,
            // so the renderer appears as it is at this moment. DrawMesh uses its recorded matrix
            // and block instead.
            Mesh* mesh = r->DrawnMesh();
            if (!mesh) break;
            int passes = c.material->passCount();
            for (int p = 0; p < passes; ++p)
                if (c.pass < 0 || c.pass == p)
                    Internal::DrawMeshWith(*mesh, r->Owner()->RawTransform()->localToWorldMatrix(),
                                           *c.material, p, c.submesh, r->BlockFor(c.submesh));
            break;
        }
        case Op::GlobalFloat:
            Shader::SetGlobalFloat(c.id, c.v.x);
            break;
        case Op::GlobalInt:
            Shader::SetGlobalInt(c.id, c.submesh);
            break;
        case Op::GlobalVector:
            Shader::SetGlobalVector(c.id, c.v);
            break;
        case Op::GlobalMatrix:
            Shader::SetGlobalMatrix(c.id, c.m1);
            break;
        case Op::GlobalTexture: {
            Texture* t = ReadIdentifier(c.a);
            Shader::SetGlobalTexture(c.id, Ref<Texture>(t));
            break;
        }
        case Op::Keyword:
            if (c.flag1)
                Shader::EnableKeyword(c.text);
            else
                Shader::DisableKeyword(c.text);
            break;
        case Op::ViewProjection: {
            int w = cs ? static_cast<int>(cs->colorRect.width) : Screen::width();
            int h = cs ? static_cast<int>(cs->colorRect.height) : Screen::height();
            // The inverse view sends the origin to the camera's position. cs keeps its own
            // matrices, so ApplyCameraGlobals can restore the camera's view after the buffer.
            Internal::SetViewGlobals(c.m1, c.m2, c.m1.inverse().MultiplyPoint({}), w, h, 0, 1);
            break;
        }
        }
    }
    Gl::Check("running a command buffer");
}

// ---- the pipeline's public pieces ----

RenderPipelineAsset::RenderPipelineAsset() {
    // A new asset starts with one renderer, so index 0 is valid without any set-up.
    renderers_.push_back(MakeRef<RendererData>());
}

void RenderPipelineAsset::colorGradingLutSize(int size) noexcept {
    lutSize_ = std::clamp(size, 16, 65);
}

Ref<RenderPipelineAsset> RenderPipelineAsset::Clone() const {
    // Copied field by field, so a field added to the class must be added here too.
    auto c = MakeRef<RenderPipelineAsset>();
    c->name_ = name_;
    c->supportsHDR = supportsHDR;
    c->msaaSampleCount = msaaSampleCount;
    c->renderScale = renderScale;
    c->mainLightShadowsSupported = mainLightShadowsSupported;
    c->mainLightShadowmapResolution = mainLightShadowmapResolution;
    c->shadowDistance = shadowDistance;
    c->lutSize_ = lutSize_;
    c->additionalLightsRenderingMode = additionalLightsRenderingMode;
    c->requireSSAOTexture = requireSSAOTexture;
    c->requiresVolumetricLightScattering = requiresVolumetricLightScattering;
    c->softLightFuzzyPost = softLightFuzzyPost;
    // Replaces the renderer that the constructor made. The list is copied but its entries are
    // shared, so a change to a renderer's features shows in both assets.
    c->renderers_ = renderers_;
    return c;
}

void RenderPipelineAsset::DestroyRenderers() {
    // The renderers stay in the list; their features are merely marked as changed.
    for (auto& r : renderers_)
        if (r)
            for (auto& f : r->features())
                if (f) f->SetDirty();
}

Ref<RenderPipelineAsset> GraphicsSettings::renderPipelineAsset() {
    return InstalledAsset();
}

void GraphicsSettings::renderPipelineAsset(const Ref<RenderPipelineAsset>& asset) {
    // Takes effect with the next camera, as RenderCamera looks the asset up when it starts. Null
    // brings the default asset back.
    InstalledAsset() = asset;
}

// The events are statics inside functions: they exist from the first call, whichever code
// subscribes first, and stay until the program ends.
Event<ScriptableRenderContext&, Ref<Camera>>& RenderPipelineManager::beginCameraRendering() {
    static Event<ScriptableRenderContext&, Ref<Camera>> e;
    return e;
}
Event<ScriptableRenderContext&, Ref<Camera>>& RenderPipelineManager::endCameraRendering() {
    static Event<ScriptableRenderContext&, Ref<Camera>> e;
    return e;
}
Event<ScriptableRenderContext&>& RenderPipelineManager::beginFrameRendering() {
    static Event<ScriptableRenderContext&> e;
    return e;
}
Event<ScriptableRenderContext&>& RenderPipelineManager::endFrameRendering() {
    static Event<ScriptableRenderContext&> e;
    return e;
}

void ForwardRenderer::EnqueuePass(const Ref<RenderPass>& pass) {
    // The queue belongs to the camera being drawn and is emptied at its end, so a pass has to be
    // added again for each camera.
    if (pass) queue_.push_back(pass);
}

namespace {
Ref<RenderTexture>& Capture() {
    static Ref<RenderTexture> c;
    return c;
}
} // namespace

bool ForwardRenderer::recordUIVideo = false;
bool PostProcessPass::CaptureTexture = false;

Ref<RenderTexture> PostProcessPass::capturedTexture() {
    // Null until the first capture and afterwards the latest one; the texture is drawn over by a
    // later capture of the same size.
    return SceneCapture();
}

Ref<RenderTexture> ForwardRenderer::captureTexture() {
    return Capture();
}
void ForwardRenderer::captureTexture(const Ref<RenderTexture>& rt) {
    // While the slot holds a live texture, each RenderFrame draws the frame a second time to fill
    // it; null ends that.
    Capture() = rt;
}
bool ForwardRenderer::capturing() noexcept {
    return g_capturing;
}

Event<ScriptableRenderContext&, RenderingData&>& AfterOpaqueForwardPass::rendering() {
    static Event<ScriptableRenderContext&, RenderingData&> e;
    return e;
}

Matrix4x4 FightSceneShadowRenderAdapter::projectionMatrix;
Matrix4x4 FightSceneShadowRenderAdapter::worldToCameraMatrix;
Matrix4x4 FightSceneShadowRenderAdapter::worldToLocalMatrix;
bool FightSceneShadowRenderAdapter::enabled = false;
// All layers cast until a mask is set.
int FightSceneShadowRenderAdapter::layerMask = -1;
namespace {
int g_fightSize = 512;
Vector3 g_fightParams{5, 0.5f, 5};
} // namespace
int FightSceneShadowRenderAdapter::GetRenderTextureSize() noexcept {
    return g_fightSize;
}
void FightSceneShadowRenderAdapter::SetRenderTextureSize(int size) noexcept {
    g_fightSize = size;
    // Setting a size also switches the shadow on, as RefreshMatrix does; SetShadowParams leaves
    // the switch alone.
    enabled = true;
}
Vector3 FightSceneShadowRenderAdapter::GetShadowParams() noexcept {
    return g_fightParams;
}
void FightSceneShadowRenderAdapter::SetShadowParams(Vector3 p) noexcept {
    g_fightParams = p;
}
void FightSceneShadowRenderAdapter::RefreshMatrix(Vector2 direction, float size) {
    Quaternion q = Quaternion::Euler(direction.x, direction.y, 0);
    Vector3 p = q * Vector3{0, -1, 0};
    Matrix4x4 look = Matrix4x4::LookAt(p, {0, 0, 0}, {0, 1, 0});
    // Holds the placement of the shadow's camera and not its inverse: RenderFightSceneShadow sends
    // the origin through it to get the camera's position.
    worldToLocalMatrix = look;
    Matrix4x4 inv = look.inverse();
    // Negating the third row flips z, the same turn to a view along -z that the main light gets
    // from its scale of (1, 1, -1).
    inv.SetRow(2, inv.GetRow(2) * -1.0f);
    worldToCameraMatrix = inv;
    // size is half the width: 10 covers 20 units across and a depth from -20 to 20. The negative
    // near value takes in casters behind the camera's position, which lies only one unit from the
    // centre.
    projectionMatrix = Matrix4x4::Ortho(-size, size, -size, size, -2 * size, 2 * size);
    enabled = true;
}

// ---- the frame ----

namespace Internal {

void CountDraw() noexcept {
    ++g_drawCalls;
    ++g_batches; // a draw outside the lists sets its own state up
}

void SetViewGlobals(const Matrix4x4& view, const Matrix4x4& projection, Vector3 cameraPos, int width,
                    int height, float nearPlane, float farPlane) {
    const auto& b = BuiltinIds::Get();
    // The projection goes on the left, since the view applies first to a point.
    Matrix4x4 vp = projection * view;
    Shader::SetGlobalMatrix(b.matrixV, view);
    Shader::SetGlobalMatrix(b.matrixP, projection);
    Shader::SetGlobalMatrix(b.matrixVP, vp);
    Shader::SetGlobalVector(b.cameraPos, {cameraPos.x, cameraPos.y, cameraPos.z, 1});
    // At least 1, as both are divided by below.
    float w = static_cast<float>(std::max(width, 1)), h = static_cast<float>(std::max(height, 1));
    // z and w are one plus the size of a pixel: a width of 100 gives 1.01.
    Shader::SetGlobalVector(b.screenParams, {w, h, 1 + 1 / w, 1 + 1 / h});
    float t = Time::time();
    // The same clock at four speeds: after 20 seconds the vector is (1, 20, 40, 60).
    Shader::SetGlobalVector(b.time, {t / 20, t, t * 2, t * 3});
    // The last part is the inverse of the far plane, 0.001 for 1000, or 0 where the far plane is
    // 0.
    Shader::SetGlobalVector(b.projectionParams, {1, nearPlane, farPlane, farPlane != 0 ? 1 / farPlane : 0});
}

// Draws a camera and its overlays outside the frame's own loop, without the frame events or the
// capture slot. The counters are not reset, so its draws add to the current totals.
void RenderSingleCamera(Camera& camera) {
    if (!DeviceReady()) return;
    ScriptableRenderContext ctx;
    RenderStack(camera, ctx);
    // The camera may have drawn into a texture; the code that follows finds the screen bound
    // again.
    Gl::BindFramebuffer(ScreenFramebuffer());
}

} // namespace Internal

void Graphics::RenderFrame() {
    if (!Internal::DeviceReady()) return;
    g_drawCalls = 0;
    g_batches = 0;
    g_frame = Time::frameCount();
    ScriptableRenderContext ctx;
    try {
        RenderPipelineManager::beginFrameRendering().Invoke(ctx);
    } catch (...) {
        Log::CurrentException();
    }
    bool screen = false;
    DrawScreenCameras(ctx, screen);
    // Raised after all cameras, so what listeners draw here lies over their pictures.
    try {
        RenderPipelineManager::endFrameRendering().Invoke(ctx);
    } catch (...) {
        Log::CurrentException();
    }
    // Comes after the screen is complete, as it draws all of it once more, and before
    // UpdateVisibility, so both drawings have left their marks on the renderers.
    FillCaptureSlot(ctx);
    // The list is fetched again and indexed at each turn, because UpdateVisibility may run code
    // that adds or removes renderers, which would break an iterator.
    for (std::size_t i = 0; i < Internal::AllRenderers().size(); ++i)
        Internal::AllRenderers()[i]->UpdateVisibility(g_frame);
    Gl::Check("drawing the frame");
    Internal::FrameEnded();
}

int Graphics::drawCalls() noexcept {
    return g_drawCalls;
}

int Graphics::batches() noexcept {
    return g_batches;
}

} // namespace Engine
