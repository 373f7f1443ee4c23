// Scene components that switch objects and camera features by game quality or by their own
// settings, and one that scrolls emission textures.
#pragma once
#include "engine/graphics/camera.h"
#include "engine/graphics/renderer.h"
#include "engine/graphics/texture.h"
#include "engine/reflect/annotations.h"
#include "engine/scene/component.h"

#include <vector>

/// Keeps its object active only at HIGH game quality (and while the application plays).
class SCRIPT() NotShowForGameQualityLow final : public Engine::Component {
protected:
    void OnEnable() override;
};

/// Deactivates its object at LOW game quality.
class SCRIPT() PerformanceNode final : public Engine::Component {
protected:
    void OnEnable() override;
};

/// Turns the main camera's glow and bloom-with-blur flags on.
class SCRIPT() EditorRending final : public Engine::Component {
public:
    PROPERTY Engine::Ref<Engine::Camera> m_camera() const { return camera_; }

protected:
    void OnStart() override { Apply(); }
    void OnEnable() override { Apply(); }

private:
    void Apply();
    Engine::Ref<Engine::Camera> camera_;
};

/// Gives depthCamera the depth texture mode renderMode when enabled.
class SCRIPT() SetCameraDepthNormalRenderMode final : public Engine::Component {
public:
    /// Flags of Engine::DepthTextureMode: depth 1, depth and normals 2, motion vectors 4.
    STORED() int renderMode = 1;
    STORED() Engine::Ref<Engine::Camera> depthCamera;

protected:
    void OnEnable() override;
};

/// Makes its texture the global "_CameraCPU_OpaqueTexture" while enabled; clears it when disabled.
class SCRIPT() CPUOpaqueTexture final : public Engine::Component {
public:
    STORED() Engine::Ref<Engine::Texture> m_CPUOpaqueTexture;

protected:
    void OnEnable() override;
    void OnDisable() override;
};

/// Scrolls the "_EmissionTex" offset of each material of its renderer by m_speed a second.
class SCRIPT() UVMove final : public Engine::Component {
public:
    STORED() Engine::Vector2 m_speed {};
    PROPERTY std::vector<Engine::Vector2> m_offset() const { return offset_; }

protected:
    void OnCreate() override;
    void OnUpdate() override;

private:
    Engine::Ref<Engine::Renderer> m_render;
    std::vector<Engine::Vector2> offset_;
};
