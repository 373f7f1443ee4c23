/*
 * Keeps the list of enabled cameras and does the arithmetic between world, viewport and screen
 * positions. Most conversions rest on three things: the pixel rect cut from the target, the
 * projection matrix and the world-to-camera matrix, where an override wins over the value computed
 * from settings. Matrices are made afresh on each call, so a changed setting or a moved object
 * shows at once. Screen conversions go through viewport space, and drawing itself is handed to
 * RenderSingleCamera.
 */
#include "engine/graphics/camera.h"

#include "engine/base/error.h"
#include "engine/graphics/screen.h"
#include "engine/scene/scene_object.h"

#include <cmath>

namespace Engine {

namespace {
// Holds plain pointers that own nothing, so a camera must leave the list before it dies. Being a
// local static, it is built at first use, whatever the order of static initialisation.
std::vector<Camera*>& EnabledList() {
    static std::vector<Camera*> l;
    return l;
}
} // namespace

namespace Internal {
Camera* g_currentCamera = nullptr;
void RenderSingleCamera(Camera& camera); // forward_renderer.cpp
} // namespace Internal

Camera::Camera() = default;

Camera::~Camera() {
    // Covers a camera destroyed while still enabled, whose pointer would otherwise dangle in the
    // list.
    if (enabledIndex_ >= 0) {
        auto& l = EnabledList();
        std::erase(l, this);
        enabledIndex_ = -1;
    }
    if (Internal::g_currentCamera == this) Internal::g_currentCamera = nullptr;
    if (keptDepthNormals_) keptDepthNormals_->Destroy();
}

void Camera::keepDepthNormals(bool on) {
    keepDepthNormals_ = on;
    // Switching off frees the texture at once; the reference is cleared too, so
    // depthNormalsTexture() does not hand out a destroyed one.
    if (!on && keptDepthNormals_) {
        keptDepthNormals_->Destroy();
        keptDepthNormals_ = nullptr;
    }
}

void Camera::OnEnable() {
    auto& l = EnabledList();
    // The search keeps a camera from being listed twice if it is enabled again without a disable
    // between.
    if (std::find(l.begin(), l.end(), this) == l.end()) l.push_back(this);
    // Serves only as a flag, 0 for listed and -1 for not; it is not the position in the list.
    enabledIndex_ = 0;
}

void Camera::OnDisable() {
    std::erase(EnabledList(), this);
    enabledIndex_ = -1;
}

// This is the live list, not a copy: enabling or disabling a camera during a loop over it
// invalidates the iterators.
const std::vector<Camera*>& Camera::Enabled() noexcept {
    return EnabledList();
}

Vector2 Camera::TargetSize() const {
    if (target_) return {static_cast<float>(target_->width()), static_cast<float>(target_->height())};
    return {static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
}

Rect Camera::pixelRect() const {
    Vector2 t = TargetSize();
    // The edges are clamped, not the size, so a rect partly off the target shrinks: x -0.25 and
    // width 1 on 800 pixels give x 0 and width 600.
    float x0 = std::clamp(rect_.x, 0.0f, 1.0f), y0 = std::clamp(rect_.y, 0.0f, 1.0f);
    float x1 = std::clamp(rect_.x + rect_.width, 0.0f, 1.0f),
          y1 = std::clamp(rect_.y + rect_.height, 0.0f, 1.0f);
    return {std::round(x0 * t.x), std::round(y0 * t.y), std::round((x1 - x0) * t.x),
            std::round((y1 - y0) * t.y)};
}

void Camera::pixelRect(const Rect& r) {
    Vector2 t = TargetSize();
    // A target without size would mean dividing by zero, so the old rect stays.
    if (t.x <= 0 || t.y <= 0) return;
    // Stored unclamped; pixelRect() clamps on reading, so it may return less than was set here.
    rect_ = {r.x / t.x, r.y / t.y, r.width / t.x, r.height / t.y};
}

int Camera::pixelWidth() const {
    return static_cast<int>(pixelRect().width);
}
int Camera::pixelHeight() const {
    return static_cast<int>(pixelRect().height);
}

float Camera::aspect() const {
    if (aspect_) return *aspect_;
    Rect r = pixelRect();
    // The fallback of 1 keeps a rect without height from putting a division by zero into the
    // projection.
    return r.height > 0 ? r.width / r.height : 1.0f;
}

Matrix4x4 Camera::cullingMatrix() const {
    return culling_ ? *culling_ : projectionMatrix() * worldToCameraMatrix();
}

void Camera::AddCommandBuffer(CameraEvent event, const Ref<CommandBuffer>& buffer) {
    if (!buffer) throw ArgumentError("AddCommandBuffer: no buffer");
    buffers_.emplace_back(event, buffer);
}

void Camera::RemoveCommandBuffer(CameraEvent event, const Ref<CommandBuffer>& buffer) {
    std::erase_if(buffers_, [&](const auto& e) { return e.first == event && e.second == buffer; });
}

void Camera::RemoveCommandBuffers(CameraEvent event) {
    std::erase_if(buffers_, [&](const auto& e) { return e.first == event; });
}

std::vector<Ref<CommandBuffer>> Camera::GetCommandBuffers(CameraEvent event) const {
    std::vector<Ref<CommandBuffer>> out;
    for (const auto& [e, b] : buffers_)
        if (e == event) out.push_back(b);
    return out;
}

Matrix4x4 Camera::projectionMatrix() const {
    if (projection_) return *projection_;
    if (ortho_) {
        // Size 5 with aspect 1.6 gives a view 16 wide and 10 high.
        float h = orthoSize_, w = orthoSize_ * aspect();
        return Matrix4x4::Ortho(-w, w, -h, h, near_, far_);
    }
    return Matrix4x4::Perspective(fov_, aspect(), near_, far_);
}

Matrix4x4 Camera::worldToCameraMatrix() const {
    if (view_) return *view_;
    SceneObject* o = Owner();
    // The scale is fixed at one, so scaling the camera's object does not stretch the view.
    Matrix4x4 placement =
        o ? Matrix4x4::TRS(o->RawTransform()->position(), o->RawTransform()->rotation(), Vector3::one())
          : Matrix4x4();
    // The object looks along +z but view space along -z: a point 5 units ahead ends at z -5.
    Matrix4x4 flip = Matrix4x4::Scale({1, 1, -1});
    return flip * placement.inverse();
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    Matrix4x4 view = worldToCameraMatrix();
    Vector3 v = view.MultiplyPoint(world);
    Vector4 clip = projectionMatrix() * Vector4{v.x, v.y, v.z, 1};
    // Keeps the division finite for a point level with the camera, where w is 0 in perspective.
    float w = std::fabs(clip.w) > 1e-12f ? clip.w : 1e-12f;
    // The z is view depth in world units, not clip depth; it is negative behind the camera, where
    // x and y still yield numbers.
    return {(clip.x / w) * 0.5f + 0.5f, (clip.y / w) * 0.5f + 0.5f, -v.z};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 vp) const {
    Matrix4x4 proj = projectionMatrix();
    Matrix4x4 invVP = (proj * worldToCameraMatrix()).inverse();
    // Maps 0 to 1 onto -1 to 1, so 0.75 becomes 0.5.
    float nx = vp.x * 2 - 1, ny = vp.y * 2 - 1;
    // The point on the ray through (nx, ny) whose view depth is vp.z.
    Vector3 nearP = invVP.MultiplyPointPerspective({nx, ny, -1});
    Vector3 farP = invVP.MultiplyPointPerspective({nx, ny, 1});
    Matrix4x4 view = worldToCameraMatrix();
    // Depth changes evenly along the straight line from nearP to farP, so one ratio finds the
    // point, in perspective and orthographic views alike. With depths 1 and 101, z 26 gives t
    // 0.25. A z outside the clip planes extrapolates.
    float dn = -view.MultiplyPoint(nearP).z, df = -view.MultiplyPoint(farP).z;
    if (std::fabs(df - dn) < 1e-12f) return nearP;
    float t = (vp.z - dn) / (df - dn);
    return nearP + (farP - nearP) * t;
}

Vector3 Camera::ScreenToViewportPoint(Vector3 s) const {
    Rect r = pixelRect();
    // With a rect starting at pixel 400 and 400 wide, pixel 600 gives 0.5; an empty rect gives 0.
    return {r.width > 0 ? (s.x - r.x) / r.width : 0, r.height > 0 ? (s.y - r.y) / r.height : 0, s.z};
}

Vector3 Camera::ViewportToScreenPoint(Vector3 v) const {
    Rect r = pixelRect();
    return {r.x + v.x * r.width, r.y + v.y * r.height, v.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    return ViewportToScreenPoint(WorldToViewportPoint(world));
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

Ray Camera::ViewportPointToRay(Vector3 vp) const {
    // The two points of ViewportToWorldPoint at the near plane and one unit beyond, from one
    // set of matrices (rays are cast by the thousand).
    const Matrix4x4 view = worldToCameraMatrix();
    const Matrix4x4 invVP = (projectionMatrix() * view).inverse();
    const float nx = vp.x * 2 - 1, ny = vp.y * 2 - 1;
    const Vector3 nearP = invVP.MultiplyPointPerspective({nx, ny, -1});
    const Vector3 farP = invVP.MultiplyPointPerspective({nx, ny, 1});
    const float dn = -view.MultiplyPoint(nearP).z, df = -view.MultiplyPoint(farP).z;
    // An orthographic camera may have a near plane at or behind itself; the ray then starts just
    // in front of it.
    const float d = near_ > 0 ? near_ : 0.0001f;
    auto at = [&](float depth) {
        if (std::fabs(df - dn) < 1e-12f) return nearP;
        return nearP + (farP - nearP) * ((depth - dn) / (df - dn));
    };
    const Vector3 a = at(d), b = at(d + 1);
    return {a, (b - a).normalized()};
}

Ray Camera::ScreenPointToRay(Vector3 screen) const {
    return ViewportPointToRay(ScreenToViewportPoint(screen));
}

void Camera::Render() {
    Internal::RenderSingleCamera(*this);
}

Ref<Camera> Camera::main() {
    // The list is in enabling order, so among several tagged cameras the one enabled earliest
    // wins.
    for (Camera* c : EnabledList())
        if (c->Owner() && c->Owner()->CompareTag("MainCamera")) return Ref<Camera>(c);
    return nullptr;
}

std::vector<Ref<Camera>> Camera::allCameras() {
    std::vector<Ref<Camera>> out;
    for (Camera* c : EnabledList()) out.emplace_back(c);
    return out;
}

int Camera::allCamerasCount() {
    return static_cast<int>(EnabledList().size());
}

Ref<Camera> Camera::current() {
    return Ref<Camera>(Internal::g_currentCamera);
}

} // namespace Engine
