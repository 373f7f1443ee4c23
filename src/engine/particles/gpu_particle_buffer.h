// GPUParticleSystemBuffer: the whole state of one GPU particle system on the graphics device, and
// the passes that advance it.
//
// Three float textures (meta, velocity, position; one particle a texel, each with a twin that a
// pass writes into), an 8-bit birth mask and a texture of random values. The processor never
// reads them back: it sets pass inputs and draws full-screen passes. What each channel holds is
// fixed by content/shaders/particles.glsl. The component GPUParticleSystem owns one, made when it
// is enabled; Release() (or dropping the last handle) frees every texture and pass material.
//
//     auto buffer = MakeRef<GPUParticleSystemBuffer>(256, 256, RenderTextureFormat::ARGBFloat,
//                                                    ParticleType::Triangle, 123456789);
//     buffer->Emit(0, 41);  buffer->UpdateTime(t, dt);
//     buffer->StepMeta();  buffer->StepVelocity();  buffer->StepPosition();
#pragma once
#include "engine/graphics/material.h"
#include "engine/graphics/render_texture.h"
#include "engine/graphics/texture.h"
#include "engine/particles/gpu_particle_records.h"

#include <string>
#include <vector>

namespace Engine {

enum class SCRIPT() EmitterShape {
    Point = 0,
    Edge = 1,
    Circle = 2,
    Box = 3,
    HemiSphere = 4,
    Sphere = 5,
    Cone = 6,
    Texture = 7,
    Mesh = 8,
    MeshFilter = 9,
    SkinnedMeshRenderer = 10
};
enum class SCRIPT() ParticleType {
    Point = 0,
    Triangle = 1,
    Billboard = 2,
    HorizontalBillboard = 3,
    VerticalBillboard = 4,
    StretchedTail = 5,
    StretchedBillboard = 6,
    Mesh = 7,
    Trails = 8
};
enum class SCRIPT() TurbulenceType { Off = 0, Texture = 1, VectorField = 2 };
enum class SCRIPT() GPUSimulationSpace { Local = 0, World = 1 };
enum class SCRIPT() CollisionType { Off = 0, Planes = 1, Depth = 2 };

class SCRIPT() GPUParticleSystemBuffer final : public Object {
public:
    /// precision: ARGBHalf or ARGBFloat, the channels of the state textures.
    GPUParticleSystemBuffer(int width, int height, RenderTextureFormat precision, ParticleType particleType,
                            int seed);
    ~GPUParticleSystemBuffer() override;

    PROPERTY int width() const noexcept { return width_; }
    PROPERTY int height() const noexcept { return height_; }
    PROPERTY Ref<RenderTexture> newParticleBuffer() const noexcept { return newParticle_; }
    PROPERTY Ref<RenderTexture> metaBuffer_1() const noexcept { return meta1_; }
    PROPERTY Ref<RenderTexture> velocityBuffer_1() const noexcept { return velocity1_; }
    PROPERTY Ref<RenderTexture> positionBuffer_1() const noexcept { return position1_; }
    PROPERTY Ref<RenderTexture> metaBuffer_2() const noexcept { return meta2_; }
    PROPERTY Ref<RenderTexture> velocityBuffer_2() const noexcept { return velocity2_; }
    PROPERTY Ref<RenderTexture> positionBuffer_2() const noexcept { return position2_; }
    PROPERTY Ref<Texture2D> randomBuffer() const noexcept { return random_; }

    // ---- passes ----
    /// Marks slots floor(startID) <= s < floor(endID) as born this frame.
    void Emit(float startID, float endID);
    void StepMeta();
    void StepVelocity();
    void StepPosition();
    /// Every slot dead and still, positions scattered anew.
    void Reset();
    /// Seeds the shared generator with seed and draws the random-value texture from it.
    void ResetSeed(int seed, int width, int height);
    /// Frees the textures and pass materials; the buffer is unusable afterwards.
    void Release();

    // ---- inputs ----
    void UpdateTime(float customTime, float customDeltaTime);
    void UpdateEmitterParameters(Vector3 emitterPosition, Vector4 emitterParameters);
    void UpdateEmitterMatrix(const Matrix4x4& emitterMatrix);
    void UpdateStartLifetimeSpeed(const FloatCurveBundle& startLifetime, const FloatCurveBundle& startSpeed,
                                  float progress);
    void UpdateStartSizeRotation(const FloatCurveBundle& startSize, const FloatCurveBundle& startRotation,
                                 float progress);
    void UpdateTrailValues(float followSpeed);
    void UpdateGravity(float gravity);
    void UpdateAirResistance(float resistance);
    void UpdateMaxVelocityOverLifetime(const SingleFloatCurveBundle& maxVelocity, float progress);
    void UpdateCircularForceOverLifetime(const Vector3CurveBundle& circularForce, float progress);
    void UpdateCircularForceCenterPosition(Vector3 position);
    void UpdateInheritVelocity(Vector3 velocity);
    void UpdateForceOverLifetime(const Vector3CurveBundle& force, float progress);
    void UpdateTurbulenceTexture(const Ref<Texture>& turbulenceNoise);
    void UpdateVectorField(const Ref<Texture>& vectorField);
    void UpdateAmplitude(const Vector3CurveBundle& amplitude, float progress);
    void UpdateFrequency(const Vector3CurveBundle& frequency, float progress);
    void UpdateTightness(float tightness);
    void UpdateOffset(const Vector3CurveBundle& offset, float progress);
    /// Scales the placement transform by frequency, spins it by rotation × customDeltaTime
    /// (degrees, accumulating) and sends its world-to-local matrix.
    void UpdateVectorFieldMatrix(const Ref<Transform>& vectorFieldTransform,
                                 const Vector3CurveBundle& rotation, const Vector3CurveBundle& frequency,
                                 float progress, float customDeltaTime);
    /// The first four attractors; one without a transform sits at center.
    void UpdateAttractors(const std::vector<Attractor>& attractors, Vector3 center);
    void UpdateCollisionPlanes(const std::vector<Vector4>& planes, const std::vector<Vector4>& normals);
    void UpdateDepthCollisionParameters(float colDist, float damping, float randomness);
    void UpdateCollisionCamera(const Matrix4x4& MVP, const Matrix4x4& W2L, const Matrix4x4& camToWorld,
                               Vector3 camPosition, Vector4 customFarCLippingPlane);
    /// The camera's depth-and-normals picture that depth collision reads.
    void UpdateCollisionDepthTexture(const Ref<Texture>& depthNormals);
    void UpdateMeshEmitterTexture(const Ref<Texture>& positions, const Ref<Texture>& normals);
    void UpdateSkinnedMeshEmitterTexture(const Ref<Texture>& renderTexture);
    void UpdateMeshTargetTexture(const Ref<Texture>& targetTexture);
    void UpdateMeshTargetMatrix(const Matrix4x4& targetMatrix);
    void UpdateMeshTargetValues(const SingleFloatCurveBundle& strength,
                                const SingleFloatCurveBundle& attenuation, float progress);

    // ---- keyword switches ----
    void SetEmitterShape(EmitterShape shape);
    void SimSpace(GPUSimulationSpace simSpace);
    void Turbulence(TurbulenceType turbulenceType);
    void SetCollisionType(CollisionType collisionType);
    void Attractors(bool active);
    void MeshTarget(bool active);
    void LimitVelocity(bool active);
    void CircularForce(bool active);
    /// The shape's shell and base also steer the direction, so the velocity pass gets them too.
    void EmitFromShell(bool active);
    void EmitFromBase(bool active);
    void UpdateParticleTypeKeywords(ParticleType particleType, int width);
    std::vector<std::string> GetVelocityKeywords() const;
    std::vector<std::string> GetPositionKeywords() const;

    /// The pass materials, for tests and tools: spawn, meta, velocity, position, reset-meta,
    /// reset-position.
    NOSCRIPT Material& SpawnPass() { return *calculateSpawn; }
    NOSCRIPT Material& MetaPass() { return *calculateMeta; }
    NOSCRIPT Material& VelocityPass() { return *calculateVelocity; }
    NOSCRIPT Material& PositionPass() { return *calculatePosition; }
    NOSCRIPT Material& ResetPositionPass() { return *resetPosition; }

private:
    Ref<RenderTexture> MakeState(const char* name, RenderTextureFormat format);
    void Setup(ParticleType particleType);
    void BindState();
    void Step(Material& pass, const Ref<RenderTexture>& first, const Ref<RenderTexture>& second);
    static void Switch(Material& m, std::string_view keyword, bool on);

    int width_, height_;
    Ref<RenderTexture> newParticle_, meta1_, velocity1_, position1_, meta2_, velocity2_, position2_;
    Ref<Texture2D> random_;
    Ref<Material> calculateSpawn, calculateMeta, calculateVelocity, calculatePosition, resetMeta,
        resetPosition;
    std::vector<Vector4> vec_ = std::vector<Vector4>(4);
    std::vector<float> stren_ = std::vector<float>(4);
    Vector4 vector_;
    // What the velocity pass last got, so that unchanged arrays are not sent again.
    std::vector<Vector4> sentVec_, sentPlanes_, sentNormals_;
    std::vector<float> sentStren_;
};

} // namespace Engine
