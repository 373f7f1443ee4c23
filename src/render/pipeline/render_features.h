// The framework's own renderer features: each builds its pass when the pipeline first uses it and
// enqueues it for every camera each frame. Add them to a pipeline asset's renderer:
//
//     auto glow = MakeRef<RenderCharacterGlow>();
//     glow->settings.shader = Shader::Find("Game/CharacterMask");
//     asset->renderers()[0]->features().push_back(glow);
//
// The shaders they draw with are the game's: the character mask and distortion shaders, the
// cloud override material, the full-screen and screen-scan materials and the flicker material.
#pragma once
#include "engine/graphics/render_pipeline.h"
#include "engine/graphics/shader.h"
#include "engine/reflect/annotations.h"

#include <string>
#include <vector>

/// Which renderers a pass draws: the opaque or the transparent queues.
enum class SCRIPT() RenderQueueType { Opaque = 0, Transparent = 1 };

/// Draws a full-screen mask of the characters into "_CharacterMask_Texture" (one 16-bit red
/// channel, cleared to black) with the camera's depth.
class SCRIPT() CharacterGlowPass final : public Engine::RenderPass {
public:
    CharacterGlowPass(std::string passTag, Engine::RenderPassEvent event,
                      Engine::Ref<Engine::Material> maskMaterial);
    std::string passTag;
    Engine::Ref<Engine::Material> maskMaterial;
    NOSCRIPT Engine::RenderTargetIdentifier source, destination;

    NOSCRIPT void Configure(Engine::CommandBuffer& cmd, const Engine::RenderTextureDescriptor& desc) override;
    NOSCRIPT void Execute(Engine::ScriptableRenderContext& context, Engine::RenderingData& data) override;
    NOSCRIPT void FrameCleanup(Engine::CommandBuffer& cmd) override;
    static const int CharacterMask;
};

class SCRIPT() RenderCharacterGlow final : public Engine::RendererFeature {
public:
    struct SCRIPT() RenderCharacterGlowSettings {
        std::string passTag = "Render Characher Glow Mask";
        Engine::RenderPassEvent Event = Engine::RenderPassEvent::AfterRenderingTransparents;
        Engine::Ref<Engine::Shader> shader;
    };
    STORED() RenderCharacterGlowSettings settings;
    PROPERTY Engine::Ref<CharacterGlowPass> m_ScriptablePass() const { return pass_; }

    NOSCRIPT void Create() override;
    NOSCRIPT void AddRenderPasses(Engine::ForwardRenderer& renderer, Engine::RenderingData& data) override;

private:
    Engine::Ref<CharacterGlowPass> pass_;
};

/// Draws the distortion pass of the filtered renderers into "_Distortion_Texture" (half the
/// camera's size, cleared to grey), for cameras tagged "MainCamera".
class SCRIPT() EffectDistortionPass final : public Engine::RenderPass {
public:
    EffectDistortionPass(std::string tag, Engine::RenderPassEvent event, std::vector<std::string> passNames,
                         RenderQueueType queue, int layerMask);
    std::string RenderDistortionTag;
    Engine::Ref<Engine::Material> overrideMaterial;
    int overrideMaterialPassIndex = 0;
    RenderQueueType renderQueueType = RenderQueueType::Transparent;
    std::vector<std::string> shaderTags;
    int layerMask = 0;

    NOSCRIPT void Configure(Engine::CommandBuffer& cmd, const Engine::RenderTextureDescriptor& desc) override;
    NOSCRIPT void Execute(Engine::ScriptableRenderContext& context, Engine::RenderingData& data) override;
    NOSCRIPT void FrameCleanup(Engine::CommandBuffer& cmd) override;
    static const int distortionMap;
};

class SCRIPT() RenderEffectDistortion final : public Engine::RendererFeature {
public:
    struct SCRIPT() FilterSettings {
        ::RenderQueueType RenderQueueType_ = ::RenderQueueType::Transparent;
        int LayerMask = 0;
        std::vector<std::string> PassNames;
    };
    struct SCRIPT() EffectDistortionSettings {
        std::string passTag = "Render Effect Distortion Feature";
        Engine::RenderPassEvent Event = Engine::RenderPassEvent::AfterRenderingTransparents;
        FilterSettings filterSettings;
        // Kept as stored; the pass does not read them.
        Engine::Ref<Engine::Material> overrideMaterial;
        int overrideMaterialPassIndex = 0;
        bool overrideDepthState = false;
        Engine::CompareFunction depthCompareFunction = Engine::CompareFunction::LessEqual;
        bool enableWrite = true;
        // The stencil state record of the stored feature is not kept: nothing reads it.
    };
    /// Kept as stored; no pass reads it.
    STORED() int distortionMapResolution = 512;
    STORED() EffectDistortionSettings distortionSettings;
    PROPERTY Engine::Ref<EffectDistortionPass> m_ScriptablePass() const { return pass_; }

    NOSCRIPT void Create() override;
    NOSCRIPT void AddRenderPasses(Engine::ForwardRenderer& renderer, Engine::RenderingData& data) override;

private:
    Engine::Ref<EffectDistortionPass> pass_;
};

/// Draws the filtered renderers with the cloud override material (its pass 0).
class SCRIPT() RenderCloudPass final : public Engine::RenderPass {
public:
    RenderCloudPass(std::string profilerTag, Engine::RenderPassEvent event, RenderQueueType queue,
                    int layerMask);
    std::string m_ProfilerTag;
    Engine::Ref<Engine::Material> overrideMaterial;
    int overrideMaterialPassIndex = 0;
    RenderQueueType renderQueueType = RenderQueueType::Opaque;
    int layerMask = -1;
    std::vector<std::string> shaderTags;

    NOSCRIPT void Execute(Engine::ScriptableRenderContext& context, Engine::RenderingData& data) override;
};

class SCRIPT() SocietyCloudFeature final : public Engine::RendererFeature {
public:
    STORED() Engine::Ref<Engine::Material> overrideMaterial;
    STORED()::RenderQueueType RenderQueueType_ = ::RenderQueueType::Opaque;
    STORED() int LayerMask = -1;
    STORED() Engine::RenderPassEvent Event = Engine::RenderPassEvent::AfterRenderingOpaques;
    PROPERTY Engine::Ref<RenderCloudPass> renderCloudPass() const { return pass_; }

    NOSCRIPT void Create() override;
    NOSCRIPT void AddRenderPasses(Engine::ForwardRenderer& renderer, Engine::RenderingData& data) override;

private:
    Engine::Ref<RenderCloudPass> pass_;
};

/// Copies the camera's picture into a temporary texture and back through a material (pass 0).
class SCRIPT() FullScreenPassRendererFeature final : public Engine::RendererFeature {
public:
    class SCRIPT() CustomRenderPass final : public Engine::RenderPass {
    public:
        Engine::Ref<Engine::Material> m_PassMat;
        NOSCRIPT Engine::RenderTargetIdentifier currentTarget;
        NOSCRIPT void Execute(Engine::ScriptableRenderContext& context, Engine::RenderingData& data) override;
        static const int TempTargetId;
    };
    STORED() Engine::Ref<Engine::Material> m_FeatureMat;
    STORED() Engine::RenderPassEvent injectionPoint = Engine::RenderPassEvent::AfterRenderingPostProcessing;
    PROPERTY Engine::Ref<CustomRenderPass> m_ScriptablePass() const { return pass_; }

    NOSCRIPT void Create() override;
    NOSCRIPT void AddRenderPasses(Engine::ForwardRenderer& renderer, Engine::RenderingData& data) override;

private:
    Engine::Ref<CustomRenderPass> pass_;
};

/// Gives its material the camera's inverse matrices and a scan box, then copies the camera's
/// picture through it (pass 0).
class SCRIPT() ScreenScanRenderFeature final : public Engine::RendererFeature {
public:
    class SCRIPT() ScreenScanPass final : public Engine::RenderPass {
    public:
        Engine::Ref<Engine::Material> screen_scan_material;
        float texture_Rotation = 0, texture_Scale = 1, texture_Transform_X = 0;
        NOSCRIPT Engine::RenderTargetIdentifier source, destination;
        NOSCRIPT void Execute(Engine::ScriptableRenderContext& context, Engine::RenderingData& data) override;
    };
    STORED() Engine::Ref<Engine::Material> screen_scan_material;
    STORED() float m_texture_Rotation = 0;
    STORED() float m_texture_Scale = 1;
    STORED() float m_texture_Transform = 0;
    STORED() std::string textureId = "_ScreenScan";
    PROPERTY Engine::Ref<ScreenScanPass> m_ScriptablePass() const { return pass_; }

    NOSCRIPT void Create() override;
    NOSCRIPT void AddRenderPasses(Engine::ForwardRenderer& renderer, Engine::RenderingData& data) override;

private:
    Engine::Ref<ScreenScanPass> pass_;
};

/// Copies the camera's picture through a material into one small texture that lives for the
/// process ("FullScreenFlicker_Texture"), for the screen flicker effect to read.
class SCRIPT() RenderFullScreenFlickerSystem final : public Engine::RendererFeature {
public:
    struct SCRIPT() CustomRenderPasSettings {
        std::string passTag = "RenderFullScreenFlickerSystemFeature";
        Engine::RenderPassEvent Event = Engine::RenderPassEvent::AfterRenderingTransparents;
        Engine::Ref<Engine::Material> overrideMaterial;
        int sceneSize = 32;
    };
    class SCRIPT() CustomRenderPass final : public Engine::RenderPass {
    public:
        Engine::Ref<Engine::Material> m_Material;
        int m_sceneSize = 32;
        NOSCRIPT Engine::RenderTextureDescriptor m_Descriptor;
        NOSCRIPT void Configure(Engine::CommandBuffer& cmd,
                                const Engine::RenderTextureDescriptor& desc) override;
        NOSCRIPT void Execute(Engine::ScriptableRenderContext& context, Engine::RenderingData& data) override;
        /// The copy texture: made at the first configured frame, then kept.
        PROPERTY static Engine::Ref<Engine::RenderTexture> m_CopyDescriptor();
    };
    STORED() CustomRenderPasSettings settings;
    PROPERTY Engine::Ref<CustomRenderPass> m_ScriptablePass() const { return pass_; }

    NOSCRIPT void Create() override;
    NOSCRIPT void AddRenderPasses(Engine::ForwardRenderer& renderer, Engine::RenderingData& data) override;

private:
    Engine::Ref<CustomRenderPass> pass_;
};
