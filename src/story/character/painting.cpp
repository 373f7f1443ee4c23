/*
 * Lets a finger paint on meshes and keeps the pictures in the preferences. DragPainter turns the
 * finger into strokes; each stroke point becomes a camera ray, the nearest enabled
 * PaintableTexture takes a dab at the UV it hits, and the touched textures are saved when the
 * stroke ends. PaintableTexture paints into its own render texture, which replaces the one in the
 * material's slot. The brush material, the list of enabled textures and the last painted target
 * are statics shared by all painters and used without locking.
 */
#include "story/character/painting.h"

#include "core/log/debug_helper.h"
#include "engine/base/base64.h"
#include "engine/base/error.h"
#include "engine/graphics/graphics.h"
#include "engine/graphics/graphics_device.h"
#include "engine/graphics/mesh.h"
#include "engine/graphics/shader.h"
#include "engine/graphics/skinned_mesh_renderer.h"
#include "engine/graphics/texture.h"
#include "engine/platform/input/input.h"
#include "engine/platform/preferences.h"
#include "engine/scene/scene_object.h"
#include "scripting/util/util_helper.h"
#include "story/character/dress_paint.h"

#include <algorithm>
#include <cmath>

using namespace Engine;

namespace {

// A dab: the brush's colour laid over the picture inside a circle of UV radius, its edge soft
// from hardness x radius outwards. Drawn as a full-target pass over the texture itself.
constexpr const char* kBrushShader = R"(@shader Kalvet/PaintBrush
@property _MainTex texture white
@property _BrushColor color 1 0 0 1
@property _Brush vector 0 0 0.03 0.5
@pass Paint
@ztest Always
@zwrite off
@cull off
@vertex
out vec2 uv;
void main() {
    uv = in_UV0;
    gl_Position = vec4(in_Position.xy, 0.0, 1.0);
}
@fragment
in vec2 uv;
out vec4 fragColor;
uniform sampler2D _MainTex;
uniform vec4 _BrushColor;
uniform vec4 _Brush;
void main() {
    vec4 base = texture(_MainTex, uv);
    float d = distance(uv, _Brush.xy);
    float inner = _Brush.z * clamp(_Brush.w, 0.0, 0.999);
    float a = (1.0 - smoothstep(inner, _Brush.z, d)) * _BrushColor.a;
    fragColor = vec4(mix(base.rgb, _BrushColor.rgb, a), max(base.a, a));
}
)";

// Made on first use and shared by every dab, so PaintAt has to set both brush properties before
// each pass. A shader already registered under this name is reused.
const Ref<Material>& Brush() {
    static Ref<Material> brush;
    if (!brush) {
        Ref<Shader> s = Shader::Find("Kalvet/PaintBrush");
        if (!s) {
            s = Shader::FromSource(kBrushShader, "paint_brush.shader");
            Shader::Add(s);
        }
        brush = MakeRef<Material>(s);
    }
    return brush;
}

std::vector<Ref<PaintableTexture>>& Enabled() {
    static std::vector<Ref<PaintableTexture>> list;
    return list;
}

// The target that Current() hands out; Prepare and PaintAt set it, and OnDestroy clears it.
Ref<RenderTexture>& LastPainted() {
    static Ref<RenderTexture> current;
    return current;
}

/// The nearest hit of a local ray on a mesh's triangles, with its UV.
bool HitMesh(const Mesh& mesh, Vector3 origin, Vector3 dir, float& t, Vector2& uv) {
    const auto& v = mesh.vertices();
    const auto& uvs = mesh.uv();
    const std::vector<int> tris = mesh.triangles();
    bool found = false;
    for (std::size_t i = 0; i + 2 < tris.size(); i += 3) {
        const auto a = static_cast<std::size_t>(tris[i]), b = static_cast<std::size_t>(tris[i + 1]),
                   c = static_cast<std::size_t>(tris[i + 2]);
        // Triangles that index past the vertex array are skipped instead of read.
        if (a >= v.size() || b >= v.size() || c >= v.size()) continue;
        const Vector3 e1 = v[b] - v[a], e2 = v[c] - v[a];
        const Vector3 p = Vector3::Cross(dir, e2);
        const float det = Vector3::Dot(e1, p);
        // A determinant near zero means that the ray runs parallel to the triangle or that the
        // triangle has no area, and the division below would blow up. The sign is not tested, so
        // back faces are hit too.
        if (std::fabs(det) < 1e-9f) continue;
        const float inv = 1 / det;
        const Vector3 s = origin - v[a];
        const float u = Vector3::Dot(s, p) * inv;
        if (u < 0 || u > 1) continue;
        const Vector3 q = Vector3::Cross(s, e1);
        const float w = Vector3::Dot(dir, q) * inv;
        if (w < 0 || u + w > 1) continue;
        const float d = Vector3::Dot(e2, q) * inv;
        // Hits behind the origin are dropped, and of two at equal distance the first stays.
        if (d < 0 || (found && d >= t)) continue;
        found = true;
        t = d;
        // The corners are weighted by the hit's barycentric coordinates: u = 0.25 and w = 0.25
        // give half of a's UV and a quarter each of b's and c's. Without one UV per vertex, uv
        // keeps the caller's value.
        if (uvs.size() == v.size()) uv = uvs[a] * (1 - u - w) + uvs[b] * u + uvs[c] * w;
    }
    return found;
}

} // namespace

void PaintableTexture::OnStart() {
    Prepare();
}

// Does its work once, as a set target_ ends it at the door. PaintAt calls it again, so an object
// that started before the graphics device was open gets its target at the first dab.
void PaintableTexture::Prepare() {
    if (target_ || !GraphicsDevice::IsOpen()) return;
    auto renderer = GetComponent<Renderer>();
    if (!renderer) return;
    material_ = renderer->material();
    if (!material_) return;
    Ref<Texture> source = material_->GetTexture(slot);
    // The source's size wins; otherwise the fields are limited, so a width of 0 becomes 1 and 5000
    // becomes 4096.
    const int w = source ? source->width() : std::clamp(width, 1, 4096);
    const int h = source ? source->height() : std::clamp(height, 1, 4096);
    target_ = MakeRef<RenderTexture>(w, h, 0);
    // Painting goes onto a copy, so the source texture keeps its picture.
    Graphics::Blit(source ? source : Texture2D::white(), target_);
    if (!saveName.empty()) {
        // A saved picture goes over the source. One that is not valid Base64 is logged, and the
        // object starts with the source picture.
        try {
            if (auto saved = GetSprite(saveName)) Graphics::Blit(saved->texture(), target_);
        } catch (const Error& e) {
            Util::DebugTools::DebugHelper::LogError("PaintableTexture " + saveName + ": " + e.what());
        }
    }
    material_->SetTexture(slot, target_);
    // Counts as current before any dab, which gives P3dPaintRawImage something to show.
    LastPainted() = target_;
}

void PaintableTexture::OnEnable() {
    registryIndex_ = static_cast<int>(Enabled().size());
    Enabled().emplace_back(this);
}

void PaintableTexture::OnDisable() {
    auto& list = Enabled();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const Ref<PaintableTexture>& p) { return p.Get() == this; }),
               list.end());
    registryIndex_ = -1;
}

void PaintableTexture::OnDestroy() {
    // Compared before target_ is dropped, and cleared only when it is this object's, since another
    // texture may have been painted later.
    if (LastPainted().Get() == target_.Get()) LastPainted() = nullptr;
    target_ = nullptr;
}

void PaintableTexture::PaintAt(Vector2 uv, Color color, float radius, float hardness) {
    Prepare();
    if (!target_ || !std::isfinite(uv.x) || !std::isfinite(uv.y)) return;
    const Ref<Material>& brush = Brush();
    brush->SetColor("_BrushColor", color);
    // x and y are the centre, z the radius, w the hardness. A radius of 0.03 with hardness 0.5
    // gives full strength up to 0.015 from the centre, fading to nothing at 0.03.
    brush->SetVector("_Brush", Vector4(uv.x, uv.y, std::max(0.0f, radius), std::clamp(hardness, 0.0f, 1.0f)));
    Graphics::Blit(target_, target_, brush, 0);
    dirty_ = true;
    LastPainted() = target_;
}

void PaintableTexture::Save() {
    if (!target_ || saveName.empty()) return;
    // ReadPixels reads the active render target, so this one is made active for the copy and the
    // former one is put back afterwards.
    const Ref<RenderTexture> before = RenderTexture::active();
    RenderTexture::active(target_);
    Texture2D picture(target_->width(), target_->height(), TextureFormat::RGBA32, false);
    picture.ReadPixels(
        Rect(0, 0, static_cast<float>(target_->width()), static_cast<float>(target_->height())), 0, 0);
    RenderTexture::active(before);
    // Preferences hold text, hence Base64 around the PNG; GetSprite undoes the two steps in
    // reverse.
    Preferences::SetString(saveName, Base64Encode(picture.EncodeToPNG()));
    Preferences::Save();
    dirty_ = false;
}

Ref<RenderTexture> PaintableTexture::Current() {
    return LastPainted();
}

// Gives an empty reference when nothing is stored or the bytes are no image. Text that is not
// Base64 throws instead: Prepare catches that, while P3dPaintHelper passes it on to its caller.
Ref<Sprite> PaintableTexture::GetSprite(const std::string& name) {
    if (!Preferences::HasKey(name)) return {};
    const std::string text = Preferences::GetString(name);
    if (text.empty()) return {};
    const std::string bytes = Base64DecodeToString(text); // FormatError for what is not Base64
    if (bytes.empty()) return {};
    auto texture = MakeRef<Texture2D>(1, 1);
    try {
        texture->LoadImage(bytes);
    } catch (const FormatError&) {
        return {};
    }
    return Sprite::Create(
        texture, Rect(0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())),
        Vector2(0.5f, 0.5f), 100);
}

// Removes only the stored picture; a texture in use keeps its paint, and its next Save stores it
// again.
void PaintableTexture::ClearTexture(const std::string& name, bool save) {
    if (!Preferences::HasKey(name)) return;
    Preferences::DeleteKey(name);
    if (save) Preferences::Save();
}

bool PaintableTexture::Hit(const Ray& ray, Vector2& uv, float& distance) {
    auto renderer = GetComponent<Renderer>();
    if (!renderer || !renderer->enabled()) return false;
    // A skinned renderer does its own ray test and fills in distance and uv itself.
    if (auto* skin = dynamic_cast<SkinnedMeshRenderer*>(renderer.Get())) {
        int triangle = 0;
        return skin->Raycast(ray, distance, uv, triangle);
    }
    auto filter = GetComponent<MeshFilter>();
    if (!filter || !filter->sharedMesh() || !filter->sharedMesh()->isReadable()) return false;
    const Matrix4x4 toLocal = transform()->worldToLocalMatrix();
    const Vector3 origin = toLocal.MultiplyPoint(ray.origin);
    const Vector3 dir = toLocal.MultiplyVector(ray.direction);
    float t = 0;
    if (!HitMesh(*filter->sharedMesh(), origin, dir, t, uv)) return false;
    // The hit point returns to world space, so Raycast can compare distances between objects of
    // different scale.
    distance = (transform()->TransformPoint(origin + dir * t) - ray.origin).magnitude();
    return true;
}

bool PaintableTexture::Raycast(const Ray& ray, Ref<PaintableTexture>& hit, Vector2& uv, float& distance) {
    bool found = false;
    for (const auto& p : Enabled()) {
        if (!p) continue;
        Vector2 u;
        float d = 0;
        // Results go to locals first, so a farther hit cannot overwrite the nearest one found so
        // far.
        if (p->Hit(ray, u, d) && (!found || d < distance)) {
            found = true;
            hit = p;
            uv = u;
            distance = d;
        }
    }
    return found;
}

// ---------------------------------------------------------------------------------------------

void DragPainter::OnUpdate() {
    const Touch* finger = nullptr;
    for (const Touch& t : Input::Touches())
        if (t.fingerId == Input::kMouseFinger) finger = &t;
    const bool pressing =
        finger && finger->phase != TouchPhase::Ended && finger->phase != TouchPhase::Canceled;
    if (pressing) {
        // The start is taken from down_, not from the touch phase, so a stroke also begins when
        // the Began phase was not seen here.
        const bool began = !down_;
        down_ = true;
        // A finger that rests adds no dabs after the first.
        if (began || finger->phase == TouchPhase::Moved) OnStroke(finger->position, began);
    } else if (down_) {
        // Reached also when the finger has vanished from the touch list, not just when it is
        // lifted.
        down_ = false;
        OnStrokeEnd();
    }
}

// Ends a running stroke, which would otherwise stay unsaved while the painter is disabled.
void DragPainter::OnDisable() {
    if (!down_) return;
    down_ = false;
    OnStrokeEnd();
}

bool DragPainter::PaintAtScreen(Vector2 point) {
    Ref<Camera> cam = camera ? camera : Camera::main();
    if (!cam) return false;
    Ref<PaintableTexture> hit;
    Vector2 uv;
    float distance = 0;
    if (!PaintableTexture::Raycast(cam->ScreenPointToRay(Vector3(point.x, point.y, 0)), hit, uv, distance))
        return false;
    hit->PaintAt(uv, color, radius, hardness);
    // Each texture is listed once, however many dabs it takes, so the costly PNG encoding waits
    // for the end of the stroke.
    if (std::find(touched_.begin(), touched_.end(), hit) == touched_.end()) touched_.push_back(hit);
    if (P3dPaintHelper::onPainting) P3dPaintHelper::onPainting();
    return true;
}

void DragPainter::OnStroke(Vector2 point, bool) {
    PaintAtScreen(point);
}

void DragPainter::OnStrokeEnd() {
    SaveStroke();
}

void DragPainter::SaveStroke() {
    for (const auto& t : touched_)
        if (t && t->dirty()) t->Save();
    touched_.clear();
}

void SmoothDragPainter::OnStroke(Vector2 point, bool began) {
    if (began) {
        // Whether this first dab met a texture decides if onPaintOver is raised at the end.
        firstHit_ = PaintAtScreen(point);
        last_ = point;
        return;
    }
    // The floor of 0.5 keeps a zero or negative spacing from dividing by zero or flooding the
    // stroke with dabs.
    const float step = std::max(0.5f, std::isfinite(spacing) ? spacing : 4.0f);
    const float length = (point - last_).magnitude();
    // Clamped as a float first: a far jump (or a point off every scale) stays a whole number.
    const float wanted = std::ceil(length / step);
    const int dabs = std::isfinite(wanted) ? static_cast<int>(std::clamp(wanted, 1.0f, 256.0f)) : 1;
    // Starts at 1 because last_ has had its dab. A move of 10 with a step of 4 makes 3 dabs, at
    // one third, two thirds and the new point.
    for (int i = 1; i <= dabs; ++i)
        PaintAtScreen(Vector2::LerpUnclamped(last_, point, static_cast<float>(i) / dabs));
    last_ = point;
}

void SmoothDragPainter::OnStrokeEnd() {
    SaveStroke();
    if (firstHit_)
        Util::UtilHelper::InvokeNextFrame(Callback<void()>([] {
            if (P3dPaintHelper::onPaintOver) P3dPaintHelper::onPaintOver();
        }));
    firstHit_ = false;
}
