/*
 * Small components that act when their object is enabled or created, and one that also works every
 * frame. The two quality components read the current quality in OnEnable only, so a later change
 * has no effect until they are enabled again. The others set camera flags, a camera depth mode or
 * a global shader texture, while UVMove picks random start offsets and then advances them by frame
 * time.
 */
#include "render/pipeline/quality_switches.h"

#include "engine/base/log.h"
#include "engine/graphics/shader.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "render/settings/rp_setting_excuter.h"

#include <random>

void NotShowForGameQualityLow::OnEnable() {
    // Outside play the object is hidden too. In play only quality 3 keeps it, so 1 and 2 both hide
    // it.
    if (!(Engine::Application::isPlaying() && RPS::CurrentGameQuality() == 3))
        sceneObject()->SetActive(false);
}

void PerformanceNode::OnEnable() {
    // Here the object stays visible outside play, and in play only quality 1 hides it.
    if (Engine::Application::isPlaying() && RPS::CurrentGameQuality() == 1) sceneObject()->SetActive(false);
}

void EditorRending::Apply() {
    camera_ = Engine::Camera::main();
    if (!camera_) {
        Engine::Log::Plain("没有获取主相机");
        return;
    }
    // Must be a reference: flags set on a copy would not reach the camera.
    auto& data = camera_->pipelineData();
    data.useBloomAndGaussianBlur = true;
    data.useGlow = true;
}

void SetCameraDepthNormalRenderMode::OnEnable() {
    if (depthCamera) depthCamera->depthTextureMode(renderMode);
}

namespace {
int CpuOpaqueId() {
    // The name is looked up once, on the first call, and the id is reused by both OnEnable and
    // OnDisable.
    static const int id = Engine::Shader::PropertyToID("_CameraCPU_OpaqueTexture");
    return id;
}
} // namespace

void CPUOpaqueTexture::OnEnable() {
    if (m_CPUOpaqueTexture) Engine::Shader::SetGlobalTexture(CpuOpaqueId(), m_CPUOpaqueTexture);
}

void CPUOpaqueTexture::OnDisable() {
    Engine::Shader::SetGlobalTexture(CpuOpaqueId(), nullptr);
}

void UVMove::OnCreate() {
    m_render = GetComponent<Engine::Renderer>();
    if (!m_render) return;
    // One generator serves all instances, so objects created together still start at different
    // offsets.
    static std::mt19937 random{std::random_device{}()};
    std::uniform_real_distribution<float> start(-5, 5);
    // The renderer's own copies, so that the scroll is this object's alone.
    const auto& materials = m_render->materials();
    // One offset per material, matched by index. Materials without a main texture keep the zero
    // start.
    offset_.assign(materials.size(), Engine::Vector2());
    for (std::size_t i = 0; i < materials.size(); ++i)
        if (materials[i] && materials[i]->mainTexture())
            offset_[i] = Engine::Vector2(start(random), start(random));
}

void UVMove::OnUpdate() {
    if (!m_render) return;
    const auto& materials = m_render->sharedMaterials();
    if (materials.empty()) return;
    static const int emission = Engine::Shader::PropertyToID("_EmissionTex");
    float dt = Engine::Time::deltaTime();
    for (std::size_t i = 0; i < offset_.size(); ++i) {
        // Scaling by frame time keeps the speed independent of the frame rate: a speed of 0.5 and
        // a frame of 0.02 s add 0.01.
        offset_[i] = offset_[i] + m_speed * dt;
        // The offsets were sized at creation, so the index is checked against the list as it is
        // now.
        if (i < materials.size() && materials[i] && materials[i]->mainTexture())
            materials[i]->SetTextureOffset(Engine::Shader::IDToProperty(emission), offset_[i]);
    }
}
