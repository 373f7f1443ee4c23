// Camera: a view of the scene, drawn every frame into the screen or into a render texture.
//
// Enabled base cameras draw each frame in the order of their depth (lower first), each into its
// targetTexture or, without one, into the screen within its viewport rect. An overlay camera
// draws only as part of a base camera's stack, over that camera's picture. A disabled camera
// draws only when asked (Render()). Which pass features, post-processing and anti-aliasing a
// camera gets is in its pipelineData().
//
// The camera looks along its object's forward axis (+z). Screen positions are pixels from the
// lower left of the camera's target; viewport positions run from 0 to 1 over the camera's rect;
// the z of both is the distance in front of the camera.
#pragma once
#include "engine/graphics/command_buffer.h"
#include "engine/graphics/render_texture.h"
#include "engine/math/bounds.h"
#include "engine/math/rect.h"
#include "engine/reflect/annotations.h"
#include "engine/scene/component.h"

#include <optional>
#include <vector>

namespace Engine {

enum class SCRIPT() CameraClearFlags { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };
/// Flags: which textures a camera makes for shaders after its opaque objects.
namespace DepthTextureMode {
constexpr int None = 0;
constexpr int Depth = 1;         ///< "_CameraDepthTexture"
constexpr int DepthNormals = 2;  ///< "_CameraDepthNormalsTexture": view normal in xy, depth in zw
constexpr int MotionVectors = 4; ///< kept; no motion vectors are made
} // namespace DepthTextureMode
enum class SCRIPT() CameraRenderType { Base = 0, Overlay = 1 };
/// Modes 1 to 4 are all served by one fast approximate pass.
enum class SCRIPT() AntialiasingMode {
    None = 0,
    FastApproximateLow = 1,
    FastApproximate = 2,
    SubpixelMorphological = 3,
    Temporal = 4
};

class Camera;

/// Points in a camera's drawing where command buffers added with Camera::AddCommandBuffer run.
/// Their commands see the camera's colour target ("CameraTarget") with its depth and stencil.
enum class SCRIPT() CameraEvent {
    BeforeDepthTexture = 0,
    AfterDepthTexture = 1,
    BeforeForwardOpaque = 2,
    AfterForwardOpaque = 3,
    BeforeSkybox = 4,
    AfterSkybox = 5,
    BeforeForwardAlpha = 6,
    AfterForwardAlpha = 7,
    BeforeImageEffects = 8,
    AfterImageEffects = 9,
    AfterEverything = 10,
};

/// A component on a camera's object that rewrites the camera's finished picture: after the
/// camera's post-processing, each enabled one (in component order) gets the picture so far as
/// source and writes the next into destination (Graphics::Blit), which the camera then shows.
/// Both textures are the pipeline's and good for the call only.
class NOSCRIPT ImageEffect {
public:
    virtual ~ImageEffect() = default;
    virtual void OnRenderImage(const Ref<RenderTexture>& source, const Ref<RenderTexture>& destination) = 0;
};

/// What the pipeline does for one camera beyond the camera's own settings.
struct SCRIPT() CameraPipelineData {
    CameraRenderType renderType = CameraRenderType::Base;
    /// Overlay cameras drawn over this base camera's picture, in order.
    std::vector<Ref<Camera>> cameraStack;
    /// Index into the pipeline asset's renderers; -1: the default one.
    int rendererIndex = -1;
    bool renderPostProcessing = false;
    AntialiasingMode antialiasing = AntialiasingMode::None;
    int antialiasingQuality = 0;
    bool renderShadows = true;
    /// Draw only objects on the "UI" layer, with no shadows, sky or post-processing.
    bool onlyRenderUI = false;
    // Kept for the render settings; the pipeline does not use them yet.
    bool softVegetation = false;
    bool useGlow = false;
    bool useBloomAndGaussianBlur = false;
    bool requiresSSRPTexture = false;
    float renderObjectsShowCardDistance = 0;
};

class SCRIPT() Camera final : public Component {
public:
    Camera();
    ~Camera() override;

    STORED() PROPERTY float fieldOfView() const noexcept { return fov_; }
    PROPERTY void fieldOfView(float deg) noexcept { fov_ = deg; }
    STORED() PROPERTY bool orthographic() const noexcept { return ortho_; }
    PROPERTY void orthographic(bool on) noexcept { ortho_ = on; }
    /// Half the height of the view, in world units.
    STORED() PROPERTY float orthographicSize() const noexcept { return orthoSize_; }
    PROPERTY void orthographicSize(float s) noexcept { orthoSize_ = s; }
    STORED() PROPERTY float nearClipPlane() const noexcept { return near_; }
    PROPERTY void nearClipPlane(float d) noexcept { near_ = d; }
    STORED() PROPERTY float farClipPlane() const noexcept { return far_; }
    PROPERTY void farClipPlane(float d) noexcept { far_ = d; }
    /// Width over height: of the pixel rect unless set.
    PROPERTY float aspect() const;
    PROPERTY void aspect(float a) noexcept { aspect_ = a; }
    void ResetAspect() noexcept { aspect_.reset(); }
    STORED() PROPERTY float depth() const noexcept { return depth_; }
    PROPERTY void depth(float d) noexcept { depth_ = d; }
    STORED() PROPERTY CameraClearFlags clearFlags() const noexcept { return clear_; }
    PROPERTY void clearFlags(CameraClearFlags f) noexcept { clear_ = f; }
    STORED() PROPERTY Color backgroundColor() const noexcept { return background_; }
    PROPERTY void backgroundColor(Color c) noexcept { background_ = c; }
    /// Bit n: draw objects on layer n.
    STORED() PROPERTY int cullingMask() const noexcept { return mask_; }
    PROPERTY void cullingMask(int m) noexcept { mask_ = m; }
    /// The viewport, 0 to 1 over the target.
    STORED() PROPERTY Rect rect() const noexcept { return rect_; }
    PROPERTY void rect(const Rect& r) noexcept { rect_ = r; }
    /// The viewport in pixels of the target.
    PROPERTY Rect pixelRect() const;
    PROPERTY void pixelRect(const Rect& r);
    PROPERTY int pixelWidth() const;
    PROPERTY int pixelHeight() const;
    STORED() PROPERTY Ref<RenderTexture> targetTexture() const noexcept { return target_; }
    PROPERTY void targetTexture(const Ref<RenderTexture>& rt) noexcept { target_ = rt; }
    STORED() PROPERTY int depthTextureMode() const noexcept { return depthMode_; }
    PROPERTY void depthTextureMode(int flags) noexcept { depthMode_ = flags; }
    STORED() PROPERTY bool allowHDR() const noexcept { return hdr_; }
    PROPERTY void allowHDR(bool on) noexcept { hdr_ = on; }
    STORED() PROPERTY bool allowMSAA() const noexcept { return msaa_; }
    PROPERTY void allowMSAA(bool on) noexcept { msaa_ = on; }
    STORED() PROPERTY bool allowDynamicResolution() const noexcept { return dynamicRes_; }
    PROPERTY void allowDynamicResolution(bool on) noexcept { dynamicRes_ = on; }
    STORED() PROPERTY bool useOcclusionCulling() const noexcept { return occlusion_; }
    PROPERTY void useOcclusionCulling(bool on) noexcept { occlusion_ = on; }
    /// Keep the depth-and-normals picture (depthTextureMode DepthNormals) after the frame, so that
    /// a pass run from an update can read it; depthNormalsTexture() is then the last one drawn.
    STORED() PROPERTY bool keepDepthNormals() const noexcept { return keepDepthNormals_; }
    PROPERTY void keepDepthNormals(bool on);
    /// The kept depth-and-normals picture: view normal in xy, depth in zw; none before the first
    /// frame or without keepDepthNormals.
    PROPERTY Ref<RenderTexture> depthNormalsTexture() const noexcept { return keptDepthNormals_; }
    /// Copy the picture after opaque objects and sky into "_CameraOpaqueTexture", for the
    /// transparent objects that follow (refraction reads it). The copy lives for the frame.
    STORED() PROPERTY bool requiresOpaqueTexture() const noexcept { return opaqueTexture_; }
    PROPERTY void requiresOpaqueTexture(bool on) noexcept { opaqueTexture_ = on; }
    NOSCRIPT void KeepDepthNormals(const Ref<RenderTexture>& rt) { keptDepthNormals_ = rt; }
    /// -1 as the player settings; kept for the render settings (this pipeline is forward only).
    STORED() PROPERTY int renderingPath() const noexcept { return renderingPath_; }
    PROPERTY void renderingPath(int p) noexcept { renderingPath_ = p; }

    /// The projection in use: the override when set, else made from the settings above.
    PROPERTY Matrix4x4 projectionMatrix() const;
    PROPERTY void projectionMatrix(const Matrix4x4& m) noexcept { projection_ = m; }
    void ResetProjectionMatrix() noexcept { projection_.reset(); }
    /// World to view space (the view looks along its negative z).
    PROPERTY Matrix4x4 worldToCameraMatrix() const;
    PROPERTY void worldToCameraMatrix(const Matrix4x4& m) noexcept { view_ = m; }
    void ResetWorldToCameraMatrix() noexcept { view_.reset(); }
    PROPERTY Matrix4x4 cameraToWorldMatrix() const { return worldToCameraMatrix().inverse(); }
    /// What decides which renderers are drawn: the override when set (a shader that moves
    /// vertices into view needs a wider one), else projection times world-to-camera.
    PROPERTY Matrix4x4 cullingMatrix() const;
    PROPERTY void cullingMatrix(const Matrix4x4& m) noexcept { culling_ = m; }
    void ResetCullingMatrix() noexcept { culling_.reset(); }

    /// Runs buffer at event each time the camera draws, until removed; a buffer added twice runs
    /// twice. The camera holds the buffer, not a copy: changes show at the next drawing.
    void AddCommandBuffer(CameraEvent event, const Ref<CommandBuffer>& buffer);
    /// Removes every entry of buffer at event.
    void RemoveCommandBuffer(CameraEvent event, const Ref<CommandBuffer>& buffer);
    void RemoveCommandBuffers(CameraEvent event);
    void RemoveAllCommandBuffers() noexcept { buffers_.clear(); }
    std::vector<Ref<CommandBuffer>> GetCommandBuffers(CameraEvent event) const;
    PROPERTY int commandBufferCount() const noexcept { return static_cast<int>(buffers_.size()); }

    Vector3 WorldToScreenPoint(Vector3 world) const;
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    Vector3 WorldToViewportPoint(Vector3 world) const;
    Vector3 ViewportToWorldPoint(Vector3 viewport) const;
    Vector3 ScreenToViewportPoint(Vector3 screen) const;
    Vector3 ViewportToScreenPoint(Vector3 viewport) const;
    Ray ScreenPointToRay(Vector3 screen) const;
    Ray ViewportPointToRay(Vector3 viewport) const;

    NOSCRIPT CameraPipelineData& pipelineData() noexcept { return data_; }
    NOSCRIPT const CameraPipelineData& pipelineData() const noexcept { return data_; }
    /// The same for scripts, as a copy: read it, change it and set it back.
    STORED() PROPERTY SCRIPT_NAME("pipelineData") CameraPipelineData additionalData() const { return data_; }
    PROPERTY SCRIPT_NAME("pipelineData") void additionalData(const CameraPipelineData& d) { data_ = d; }

    /// Draws this camera now (as a base camera, with its stack) into its target or the screen.
    void Render();

    /// The first enabled camera tagged "MainCamera"; none when there is none.
    PROPERTY static Ref<Camera> main();
    /// Enabled cameras, in the order they were enabled.
    PROPERTY static std::vector<Ref<Camera>> allCameras();
    PROPERTY static int allCamerasCount();
    /// The camera being drawn, during its drawing.
    PROPERTY static Ref<Camera> current();

    // For the renderer.
    /// The size of what the camera draws into: its target texture or the screen.
    NOSCRIPT Vector2 TargetSize() const;
    NOSCRIPT static const std::vector<Camera*>& Enabled() noexcept;
    NOSCRIPT const std::vector<std::pair<CameraEvent, Ref<CommandBuffer>>>& CommandBuffers() const noexcept {
        return buffers_;
    }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    float fov_ = 60, orthoSize_ = 5, near_ = 0.3f, far_ = 1000, depth_ = 0;
    std::optional<float> aspect_;
    bool ortho_ = false;
    CameraClearFlags clear_ = CameraClearFlags::Skybox;
    Color background_{0.19f, 0.3f, 0.47f, 0};
    int mask_ = -1;
    Rect rect_{0, 0, 1, 1};
    Ref<RenderTexture> target_;
    int depthMode_ = 0;
    bool hdr_ = true, msaa_ = true, dynamicRes_ = false, occlusion_ = true;
    int renderingPath_ = -1;
    bool keepDepthNormals_ = false, opaqueTexture_ = false;
    Ref<RenderTexture> keptDepthNormals_;
    std::optional<Matrix4x4> projection_, view_, culling_;
    std::vector<std::pair<CameraEvent, Ref<CommandBuffer>>> buffers_;
    CameraPipelineData data_;
    int enabledIndex_ = -1;
};

} // namespace Engine
