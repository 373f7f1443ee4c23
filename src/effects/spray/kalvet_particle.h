// KalvetParticle: a spray of up to hundreds of thousands of particles that never leave the
// graphics device. Positions, velocities and rotations live in float render textures 2048 texels
// wide, one texel a particle, and every frame three full-screen passes of the simulation shader
// advance them from one texture into its twin. The particles are copies of small meshes combined
// into one mesh (copy k is shape k mod n), drawn once a texture row from the after-opaque step of
// every camera whose culling mask holds the component's layer.
//
// It runs only at the highest game quality (or with _isDebug), and only on devices that render
// into half- or full-float textures; elsewhere it holds nothing and draws nothing. The spray
// starts empty and fills over one _aliveLife: all particles are launched over one life.
//
// The stock shaders serve it: "Kalvet/SpraySimulation" (passes 0-2 start the three states, 3-5
// advance them) and "Kalvet/SprayParticle" for _particleMaterial. The component is set up in a
// scene or template:
//
//     {"$type": "KalvetParticle", "_maxParticles": 20000, "_aliveLife": 3,
//      "_particleMaterial": {"$asset": "materials/Snow"}, "_shapes": [{"$asset": "meshes/Flake"}]}
//
// with _shader set to Shader::Find("Kalvet/SpraySimulation") where the material does not name it.
#pragma once
#include "engine/graphics/command_buffer.h"
#include "engine/graphics/material.h"
#include "engine/graphics/mesh.h"
#include "engine/graphics/render_pipeline.h"
#include "engine/graphics/render_texture.h"
#include "engine/reflect/annotations.h"
#include "engine/scene/component.h"

#include <vector>

/// The combined mesh of the spray's shapes: as many copies as fit under 65536 vertices, at most
/// one texture row of 2048. The second UV set of copy k is ((k + 0.5) / 2048, 0): the column of
/// its particle's texel.
class SCRIPT() CombineMesh final : public Engine::Object {
public:
    static constexpr int One_Line_Count = 2048;
    /// Builds _mesh from the shapes, used in turn; logs an error and leaves _mesh none when there
    /// are no shapes or they hold no vertex at all (an empty slot has none).
    void CombineMeshes(const std::vector<Engine::Ref<Engine::Mesh>>& shapes);
    PROPERTY Engine::Ref<Engine::Mesh> _mesh() const noexcept { return mesh_; }
    /// How many copies the mesh holds.
    PROPERTY int copyCount() const noexcept { return copies_; }
    void Destroy();

private:
    Engine::Ref<Engine::Mesh> mesh_;
    int copies_ = 0;
};

class SCRIPT() KalvetParticle final : public Engine::Component {
public:
    KalvetParticle();
    ~KalvetParticle() override;

    /// Simulation shader: passes 0-2 start the states, 3-5 advance them.
    STORED() Engine::Ref<Engine::Shader> _shader;
    /// Draws the particle meshes (pass 0).
    STORED() Engine::Ref<Engine::Material> _particleMaterial;
    /// Particle shapes, used in turn. One empty slot by default.
    STORED() std::vector<Engine::Ref<Engine::Mesh>> _shapes { Engine::Ref<Engine::Mesh>() };
    /// Capacity; the state textures have ceil(_maxParticles / 2048) rows.
    STORED() int _maxParticles = 100000;
    /// A particle's life in seconds.
    STORED() float _aliveLife = 4;
    STORED() Engine::Vector3 _initialVelocity { 0, -1, 0 };
    /// Also the direction the noise field drifts in (up when zero).
    STORED() Engine::Vector3 _acceleration { 0, 0, 0 };
    STORED() Engine::Vector3 _emitterSize { 1, 1, 1 };
    /// The height, in the object's space, where particles come to rest.
    STORED() float _stopPlane = 0;
    STORED() float _noiseAmplitude = 1;
    STORED() float _noiseFrequency = 0.2f;
    /// Units a second the noise field drifts.
    STORED() float _noiseMotion = 1;
    /// Share of the speed lost per second, as exp(-_drag x dt).
    STORED() float _drag = 0.1f;
    /// Degrees a second.
    STORED() float _spin = 20;
    /// Degrees a second per unit of speed.
    STORED() float _speedToSpin = 60;
    STORED() float _spinRandomness = 0.3f;
    /// Runs at every quality.
    STORED() bool _isDebug = false;

    /// The state textures: "1" holds the last state, "2" receives the next. None while nothing
    /// is built.
    PROPERTY Engine::Ref<Engine::RenderTexture> _positionBuffer1() const { return position1_; }
    PROPERTY Engine::Ref<Engine::RenderTexture> _positionBuffer2() const { return position2_; }
    PROPERTY Engine::Ref<Engine::RenderTexture> _velocityBuffer1() const { return velocity1_; }
    PROPERTY Engine::Ref<Engine::RenderTexture> _velocityBuffer2() const { return velocity2_; }
    PROPERTY Engine::Ref<Engine::RenderTexture> _rotationBuffer1() const { return rotation1_; }
    PROPERTY Engine::Ref<Engine::RenderTexture> _rotationBuffer2() const { return rotation2_; }
    /// The simulation material, made from _shader.
    PROPERTY Engine::Ref<Engine::Material> _material() const { return material_; }
    /// The per-draw values (the state textures and "_BufferOffset") of the first row; each row
    /// has its own, as a recorded draw reads its values when the buffer runs.
    PROPERTY Engine::Ref<Engine::MaterialPropertyBlock> _props() const {
        return props_.empty() ? nullptr : props_.front();
    }
    PROPERTY Engine::Ref<Engine::CommandBuffer> _commandBuffer() const { return commandBuffer_; }
    PROPERTY Engine::Ref<CombineMesh> _mesh() const { return mesh_; }
    /// Particles launched so far (reaches _maxParticles after one life).
    PROPERTY float _launchParticle() const noexcept { return launched_; }
    PROPERTY Engine::Vector3 _noiseOffset() const noexcept { return noiseOffset_; }
    /// The state textures' rows.
    PROPERTY int bufferRows() const noexcept;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;

private:
    bool Running() const;
    bool Supported() const;
    void Initialise();
    void SetShaderValues(float dt);
    void Advance();
    void Draw(Engine::ScriptableRenderContext& context, Engine::RenderingData& data);
    void Release();
    Engine::Ref<Engine::RenderTexture> MakeState(const char* name) const;

    Engine::Ref<Engine::RenderTexture> position1_, position2_, velocity1_, velocity2_, rotation1_, rotation2_;
    Engine::Ref<Engine::Material> material_;
    /// The per-draw values; one a row, since a recorded draw reads its block when it runs.
    std::vector<Engine::Ref<Engine::MaterialPropertyBlock>> props_;
    Engine::Ref<Engine::CommandBuffer> commandBuffer_;
    Engine::Ref<CombineMesh> mesh_;
    Engine::AfterOpaqueForwardPass::OnRendering drawing_;
    float launched_ = 0;
    Engine::Vector3 noiseOffset_{0, 0, 0};
    Engine::RenderTextureFormat format_ = Engine::RenderTextureFormat::ARGBHalf;
};
