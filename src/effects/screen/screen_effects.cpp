/*
 * Feeds component fields into global shader state and hangs extra work on cameras, driven by
 * lifecycle calls. The global values are shared, so when two components write the same one, the
 * last write stands. The mask buffer, the culling callbacks and the tween outlast the call that
 * made them, and each is detached or killed when its component is disabled or destroyed. Both play
 * directions of the scene change go through Run, which tweens factor for OnRenderImage to read.
 */
#include "effects/screen/screen_effects.h"

#include "engine/base/log.h"
#include "engine/graphics/graphics.h"
#include "engine/math/quaternion.h"
#include "engine/scene/frame_loop.h"
#include "render/pipeline/render_features.h"

#include <algorithm>
#include <cmath>

using namespace Engine;

namespace {
constexpr const char* kMappingKeyword = "FIGHTSCENE_MAPPINGSHADOW_ENABLE";
const Color kRed{1, 0, 0, 1};
} // namespace

// ---- StencilMaskGenerator ----

Ref<Material> StencilMaskGenerator::mat() {
    _mat = shader ? MakeRef<Material>(shader) : nullptr;
    return _mat;
}

void StencilMaskGenerator::OnEnable() {
    targetCamera = GetComponent<Camera>();
    Setup();
}

void StencilMaskGenerator::OnDisable() {
    if (targetCamera && buffer) targetCamera->RemoveCommandBuffer(CameraEvent::AfterForwardAlpha, buffer);
}

void StencilMaskGenerator::Setup() {
    if (!targetCamera) targetCamera = GetComponent<Camera>();
    // The commands are recorded once, with the stencil value of that moment; a later change to
    // maskData is not picked up while buffer exists.
    if (!buffer) {
        if (cameraRenderingTextureID == 0) cameraRenderingTextureID = Shader::PropertyToID("_tempTex");
        const int mask = Shader::PropertyToID(std::string("_outputTex_") + "_PPSMask");
        const auto copy = RenderTargetIdentifier::Temporary(cameraRenderingTextureID);
        const auto quarter = RenderTargetIdentifier::Temporary(mask);
        const auto target = RenderTargetIdentifier::CameraTarget();
        buffer = MakeRef<CommandBuffer>("EffectMaskBuffer");
        buffer->GetTemporaryRT(cameraRenderingTextureID, -1, -1, 0, FilterMode::Bilinear);
        // The untouched picture is saved first, because the mask pass draws over the camera target
        // and the last Blit needs the original to put back.
        buffer->Blit(target, copy);
        // Read once and kept: another mat() would make a new material without the _Stencil value
        // set here. With no shader m is null, and the mask becomes a plain quarter-size picture.
        Ref<Material> m = mat();
        if (m) m->SetFloat("_Stencil", static_cast<float>(maskData.targetStencil));
        buffer->GetTemporaryRT(mask, -4, -4, 0, FilterMode::Bilinear);
        // Only the pixels that pass the mask's stencil test change.
        if (m) buffer->Blit(copy, target, m);
        // Taken after the masked draw and before the restore; in any other order _PPSMask would
        // hold the plain picture.
        buffer->Blit(target, quarter);
        buffer->SetGlobalTexture("_PPSMask", quarter);
        buffer->Blit(copy, target);
    }
    if (!targetCamera) return;
    // Setup may run again while the buffer is attached, so it is taken off first to keep it from
    // being attached twice.
    targetCamera->RemoveCommandBuffer(CameraEvent::AfterForwardAlpha, buffer);
    targetCamera->AddCommandBuffer(CameraEvent::AfterForwardAlpha, buffer);
}

// ---- BendingWorldManager ----

int BendingWorldManager::BENDING_AMOUNT() {
    static const int id = Shader::PropertyToID("_BendingAmount");
    return id;
}

void BendingWorldManager::UpdateBendingAmount() {
    Shader::SetGlobalFloat(BENDING_AMOUNT(), bendingAmount);
}

void BendingWorldManager::OnCreate() {
    if (Application::isPlaying())
        Shader::EnableKeyword(BENDING_FEATURE);
    else
        Shader::DisableKeyword(BENDING_FEATURE);
    UpdateBendingAmount();
}

void BendingWorldManager::OnEnable() {
    if (!Application::isPlaying()) return;
    Unsubscribe();
    // Objects the bending moves into view must not be culled: look a little wider and further.
    begin_ = decltype(begin_)([](ScriptableRenderContext&, Ref<Camera> cam) {
        if (!cam || !cam->sceneObject()) return;
        // Applied right to left: view space, then the shift by -2, then the pitch of 1 degree,
        // then the projection. A point at z = -10 in view space is at z = -12 before the pitch.
        const Matrix4x4 widen = Matrix4x4::Perspective(cam->fieldOfView(), cam->aspect(),
                                                       cam->nearClipPlane(), cam->farClipPlane()) *
                                Matrix4x4::Rotate(Quaternion::Euler(-1, 0, 0)) *
                                Matrix4x4::Translate({0, 0, -2});
        cam->cullingMatrix(widen * cam->worldToCameraMatrix());
    });
    end_ = decltype(end_)([](ScriptableRenderContext&, Ref<Camera> cam) {
        if (cam) cam->ResetCullingMatrix();
    });
    RenderPipelineManager::beginCameraRendering().Add(begin_);
    RenderPipelineManager::endCameraRendering().Add(end_);
}

// begin_ and end_ are members because Remove needs the callbacks that were added. Emptying them
// makes a second call do nothing, as when OnDestroy follows OnDisable.
void BendingWorldManager::Unsubscribe() {
    if (begin_) RenderPipelineManager::beginCameraRendering().Remove(begin_);
    if (end_) RenderPipelineManager::endCameraRendering().Remove(end_);
    begin_ = {};
    end_ = {};
}

void BendingWorldManager::OnDisable() {
    Unsubscribe();
    Shader::DisableKeyword(BENDING_FEATURE);
}

void BendingWorldManager::OnDestroy() {
    Unsubscribe();
    Shader::DisableKeyword(BENDING_FEATURE);
}

// ---- TransitionTime ----

void TransitionTime::OnEnable() {
    Shader::EnableKeyword(kMappingKeyword);
}

void TransitionTime::OnDisable() {
    Shader::DisableKeyword(kMappingKeyword);
}

void TransitionTime::OnUpdate() {
    Shader::SetGlobalFloat("_Transition", transition);
    Shader::SetGlobalTexture("_MappingTextureDay", mappingTextureDay);
    Shader::SetGlobalTexture("_MappingTextureNight", mappingTextureNight);
    Shader::SetGlobalVector("_MappingSize", {size.x, size.y, intensity, 0});
}

// ---- SetCharactersRenderLightDir ----

void SetCharactersRenderLightDir::OnEnable() {
    SetPlanarShadow();
    SetDarkAreasColor();
}

void SetCharactersRenderLightDir::SetPlanarShadow() {
    const Vector3 f = Quaternion::AngleAxis(planarShadowAngle, Vector3::up()) * Vector3::forward();
    const float d = planarShadowDistance;
    // The ground part has length d and the height is 1.5 - d, so up to 1.5 a larger distance gives
    // a flatter direction. With the defaults both are 0.75, the length is sqrt(1.125) = 1.061 and
    // each becomes 0.707. planarShadowHight counts in the length too, so a value other than 0 also
    // shrinks x, y and z.
    Vector4 dir{f.x * d, 1.5f - d, f.z * d, planarShadowHight};
    const float len = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z + dir.w * dir.w);
    if (len > 1e-5f)
        dir = {dir.x / len, dir.y / len, dir.z / len, dir.w / len};
    else
        dir = {0, 0, 0, 0};
    planarShadowDir = dir;
    Shader::SetGlobalVector("_PlanarShadowDir", planarShadowDir);
    Shader::SetGlobalColor("_PlanarShadowColor", planarShadowColor);
    Shader::SetGlobalFloat("_planarShadowFalloff", planarShadowFalloff);
}

void SetCharactersRenderLightDir::SetDarkAreasColor() {
    Shader::SetGlobalColor("_DarkAreasColor", darkAreasColor);
}

void SetCharactersRenderLightDir::RestorePlanarShadow() {
    Shader::SetGlobalVector("_PlanarShadowDir", {0, -1, 0, 0});
    Shader::SetGlobalColor("_PlanarShadowColor", kRed);
}

void SetCharactersRenderLightDir::RestoreDarkAreasColor() {
    Shader::SetGlobalColor("_DarkAreasColor", kRed);
}

// ---- PayDrawBoxGlobalShaderClip ----

void PayDrawBoxGlobalShaderClip::OnEnable() {
    Shader::SetGlobalFloat("_PayMaskClip", 0);
}

void PayDrawBoxGlobalShaderClip::OnUpdate() {
    Shader::SetGlobalFloat("_PayMaskClip", m_PayMaskClip);
}

// ---- FullScreenFlickerSystem ----

void FullScreenFlickerSystem::OnStart() {
    const int n = std::clamp(_CreatSceneSize, 1, 1024);
    outRenderTex = MakeRef<Texture2D>(n, n, TextureFormat::RGBA32, false);
}

void FullScreenFlickerSystem::OnUpdate() {
    Ref<RenderTexture> copy = RenderFullScreenFlickerSystem::CustomRenderPass::m_CopyDescriptor();
    // Without a copy or grid the objects of the last spawn stay; they are destroyed only once
    // there is a new reading and a live _Prefab.
    if (!copy || !copy->IsAlive() || !outRenderTex) return;
    RenderTexture::active(copy);
    // Only what fits into the grid: a copy larger than it is read in part.
    const int w = std::min(copy->width(), outRenderTex->width());
    const int h = std::min(copy->height(), outRenderTex->height());
    outRenderTex->ReadPixels({0, 0, static_cast<float>(w), static_cast<float>(h)}, 0, 0);
    outRenderTex->Apply();
    if (!_Prefab || !_Prefab->IsAlive()) return;
    for (auto& o : objs)
        if (o) SceneObject::Destroy(o);
    objs.clear();
    Spawn();
}

void FullScreenFlickerSystem::Spawn() {
    Ref<Camera> cam = Camera::main();
    if (!cam) return;
    const float grid = static_cast<float>(std::max(1, _CreatSceneSize));
    const int w = outRenderTex->width(), h = outRenderTex->height();
    for (int i = 0; i < w; ++i)
        for (int j = 0; j < h; ++j) {
            if (!(outRenderTex->GetPixel(i, j).r > _CreatThreshold)) continue;
            // Cell i stands at (i + 1) / grid of the view: with a grid of 32, cell 15 is at 0.5
            // and cell 31 at the edge, 1.
            const Vector3 screen = cam->ViewportToScreenPoint({(i + 1) / grid, (j + 1) / grid, 0});
            const Vector3 world = cam->ScreenToWorldPoint({screen.x, screen.y, 10});
            Ref<SceneObject> o = _Prefab->Instantiate();
            if (!o) continue;
            o->transform()->position(world);
            o->transform()->rotation(Quaternion());
            if (_Parent) o->transform()->SetParent(_Parent->transform(), true);
            objs.push_back(o);
        }
}

void FullScreenFlickerSystem::OnDestroy() {
    objs.clear();
}

// ---- ShowDrawCardSetMaterial ----

void ShowDrawCardSetMaterial::OnCreate() {
    // Looked up once, so a later change of main camera is not followed. The message below says
    // that no camera tagged MainCamera was found.
    camera_ = Camera::main();
    if (!camera_) Log::Error("没有找到Tag为MainCamera的相机");
}

void ShowDrawCardSetMaterial::OnUpdate() {
    if (camera_) camera_->pipelineData().renderObjectsShowCardDistance = m_dis;
}

CameraPipelineData ShowDrawCardSetMaterial::m_CameraData() const {
    return camera_ ? camera_->pipelineData() : CameraPipelineData{};
}

// ---- ZWPostProcessSceneChange ----

namespace Yarlo {

void ZWPostProcessSceneChange::OnStart() {
    _mat = shader ? MakeRef<Material>(shader) : nullptr;
}

void ZWPostProcessSceneChange::OnDestroy() {
    // The tween's callbacks hold a Ref to this component, so it is killed here rather than left to
    // go on writing factor.
    if (tween_) tween_->Kill();
    tween_ = nullptr;
}

void ZWPostProcessSceneChange::OnRenderImage(const Ref<RenderTexture>& source,
                                             const Ref<RenderTexture>& destination) {
    if (!_mat) {
        Graphics::Blit(source, destination);
        return;
    }
    // The curve shapes the progress before it is scaled: with the default linear curve and
    // strength 10, a factor of 0.25 gives 2.5.
    _mat->SetFloat("_Factor", curve.Evaluate(factor) * strength);
    _mat->SetFloat("_Strength", strength);
    _mat->SetVector("_Center", {center.x, center.y, 0, 0});
    _mat->SetColor("_bgColor", color);
    const TextureWrapMode wrap = source->wrapMode();
    source->wrapMode(TextureWrapMode::Mirror);
    Graphics::Blit(source, destination, _mat);
    source->wrapMode(wrap); // the texture is the pipeline's and goes back to its pool
}

void ZWPostProcessSceneChange::Run(float from, float to, float time, Callback<void()> done) {
    // One tween at a time drives factor: a new run ends the old one, wherever it had got to.
    if (tween_) tween_->Kill();
    // Set before the tween is made, because the tween takes its start value from the getter, which
    // reads factor.
    factor = from;
    Ref<ZWPostProcessSceneChange> self = GetComponent<ZWPostProcessSceneChange>();
    tween_ = DOTween::To(Callback<float()>([self] { return self ? self->factor : 0.0f; }),
                         Callback<void(float)>([self](float v) {
                             if (self) self->factor = v;
                         }),
                         to, time);
    tween_->OnComplete(Callback<void()>([self, done] {
        if (self) done();
    }));
}

void ZWPostProcessSceneChange::PlayForward(float time, Finished finishPlayEvent, Finished finishPlayEvent2,
                                           bool needRevert, float backTime) {
    Ref<ZWPostProcessSceneChange> self = GetComponent<ZWPostProcessSceneChange>();
    // With needRevert, PlayBack replaces any run that finishPlayEvent itself started.
    // PlayForward(0.5, done, back, true, 0.5) calls done after about 0.5 s and back after about 1
    // s; without needRevert finishPlayEvent2 is not called.
    Run(0, 1, time, Callback<void()>([self, finishPlayEvent, finishPlayEvent2, needRevert, backTime] {
            if (finishPlayEvent) finishPlayEvent(self);
            if (needRevert && self) self->PlayBack(backTime, finishPlayEvent2);
        }));
}

void ZWPostProcessSceneChange::PlayBack(float time, Finished finishPlayEvent) {
    Ref<ZWPostProcessSceneChange> self = GetComponent<ZWPostProcessSceneChange>();
    Run(1, 0, time, Callback<void()>([self, finishPlayEvent] {
            // Disabled before the event, so that a handler can enable the component again for
            // another run.
            if (self) self->enabled(false);
            if (finishPlayEvent) finishPlayEvent(self);
        }));
}

} // namespace Yarlo
