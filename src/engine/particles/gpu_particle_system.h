// GPUParticleSystem: a scene component that plays one particle effect whose particles live
// entirely on the graphics device.
//
// Effects carry it in their templates, configured by its stored settings. When it is enabled it
// makes its simulation buffer and its draw meshes (hidden "ParticleHolder_N" objects), and its
// own copy of the draw material; every frame while it plays it advances its clock, fires
// bursts, marks new particles in a ring of slots, uploads this moment of the effect and runs the
// meta, velocity and position passes. Nothing comes back to the processor: a frame costs the
// same at 16 x 16 as at 256 x 256. Disabling frees every texture, material, mesh and object that
// the system made; destroying it frees the rest.
//
//     auto fx = SceneObject::Create("Sparks")->AddComponent<GPUParticleSystem>();
//     fx->particleType = ParticleType::Billboard;  fx->emissionRate = FloatCurveBundle(500, 500);
//     fx->enabled(false);  fx->enabled(true);   // settings are read when it is enabled
//     fx->Pause();  fx->Play();  fx->Emit(100);
// From Lua: local fx = obj:GetComponent(Native.Engine.GPUParticleSystem); fx:Restart()
#pragma once
#include "engine/assets/bundle/asset_types.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/material.h"
#include "engine/graphics/renderer.h"
#include "engine/graphics/skinned_mesh_renderer.h"
#include "engine/particles/gpu_particle_buffer.h"
#include "engine/particles/gpu_particle_meshes.h"
#include "engine/particles/gpu_particle_records.h"

#include <vector>

namespace Engine {

class SCRIPT() GPUParticleSystem final : public Component {
public:
    enum class SCRIPT() GPUParticleSystemState { Uninitialized = 0, Paused = 1, Stopped = 2, Playing = 3 };
    enum class SCRIPT() GPUParticleBlendMode {
        Alpha = 0,
        Additive = 1,
        Screen = 2,
        Premultiplied = 3,
        Subtractive = 4,
        Multiply = 5,
        CutOff = 6,
        Opaque = 7
    };
    enum class SCRIPT() TextureSheetMode {
        Off = 0,
        TextureSheet = 1,
        TextureSheetBlended = 2,
        TextureSheetMotionVectors = 3
    };
    enum class SCRIPT() RenderTexturePrecision { Half = 0, Float = 1 };
    enum class SCRIPT() LightMode { Off = 0, Standard = 1, Refraction = 2 };

    /// Width and height of the colour-over-life texture.
    static constexpr int particleColorPrecision = 256;

    GPUParticleSystem();
    ~GPUParticleSystem() override;

    // ---- simulation size, time and playback ----
    STORED() int bufferWidth = 256;
    STORED() int bufferHeight = 256;
    /// bufferWidth x bufferHeight, set whenever the buffers are made: the slots of emission.
    STORED() int maxParticles = 65536;
    STORED() RenderTexturePrecision precision = RenderTexturePrecision::Float;
    STORED() int seed = 123456789;
    STORED() int renderQueue = 3000;
    /// The draw material. While the system is enabled this is its own copy of the material given
    /// (so that copies of one template draw their own particles); none: made from the light
    /// mode's shader.
    STORED() Ref<Material> particleMaterial;
    STORED() Ref<ShaderVariantCollection> shaderVariantCollection;
    STORED() bool useFixedDeltaTime = false;
    STORED() float fixedDeltaTime = 0.016666666f;
    /// Scales every step, measured or fixed; the clock advances by the scaled step.
    STORED() float timeScale = 1;
    STORED() bool playOnAwake = true;
    STORED() bool loop = true;
    STORED() bool emit = true;
    STORED() float effectLength = 2;
    GPUParticleSystemState state = GPUParticleSystemState::Uninitialized;
    float progress = 0;

    // ---- emission and shape ----
    STORED() FloatCurveBundle emissionRate { 2500, 2500 };
    STORED() std::vector<GPUParticleSystemBurst> bursts;
    STORED() EmitterShape emitterShape = EmitterShape::Cone;
    STORED() float param1 = 1;
    STORED() float param2 = 25;
    STORED() float param3 = 5;
    /// Overwritten every simulated frame with tan(param2 degrees) x param3.
    STORED() float param4 = 1;
    STORED() float randomness = 0; ///< stored; not read
    STORED() bool emitFromShell = false;
    STORED() bool emitFromBase = true;
    STORED() GPUSimulationSpace simulationSpace = GPUSimulationSpace::World;
    /// Centre and half-size of the holders' draw bounds (local to the system in Local space).
    STORED() Vector3 center { 0, 0, 12 };
    STORED() Vector3 extents { 8, 8, 12 };
    STORED() Ref<Mesh> meshEmitter;
    STORED() Ref<MeshFilter> meshFilterEmitter;
    STORED() int meshEmitterResolution = 16;
    STORED() MeshBakeType meshBakeType = MeshBakeType::Vertex;
    Ref<Texture2D> meshEmitterPositionTexture, meshEmitterNormalTexture;
    STORED() Ref<SkinnedMeshRenderer> skinnedMeshEmitter;
    STORED() int smeLayer = 8;
    STORED() int skinnedMeshEmitterResolution = 128;
    Ref<Transform> skinnedMeshEmitterTransform;
    Ref<Camera> skinnedMeshEmitterCam;
    Ref<Transform> skinnedMeshEmitterCamTransform;
    Ref<Mesh> skinnedMeshEmitterConvertedMesh;

    // ---- start values and values over life ----
    STORED() FloatCurveBundle startLifetime { 5, 5 };
    STORED() FloatCurveBundle startSize { 0.1f, 0.22f };
    STORED() FloatCurveBundle startSpeed { 5, 5 };
    STORED() FloatCurveBundle startRotation { 0, 0 };
    STORED() bool useRotation = false;
    STORED() ShaderCurveBundle sizeOverLifetime;
    STORED() ShaderCurveBundle rotationOverLifetime;
    STORED() ColorGradientBundle colorOverLifetime;
    STORED() SingleFloatCurveBundle colorIntensityOverLifetime { 1 };
    STORED() SingleFloatCurveBundle maxVelocity { 25 };
    STORED() bool useMaxVelocity = false;

    // ---- forces, turbulence, attractors ----
    STORED() SingleFloatCurveBundle gravity { 0 };
    STORED() SingleFloatCurveBundle inheritVelocityMultiplyer { 0 };
    STORED() bool useInheritVelocity = false;
    STORED() SingleFloatCurveBundle airResistance { 0 };
    STORED() Vector3CurveBundle forceOverLifetime;
    STORED() bool useCircularForce = false;
    STORED() Vector3CurveBundle circularForce;
    STORED() Ref<Transform> circularForceCenter;
    STORED() TurbulenceType turbulenceType = TurbulenceType::Off;
    STORED() Ref<Texture2D> vectorNoise;
    STORED() Ref<TextAsset> fgaFile;
    /// Replaced by the field read from fgaFile when one is given.
    STORED() Ref<Texture3D> vectorField;
    STORED() float Tightness = 1;
    STORED() Vector3CurveBundle turbulenceAmplitude;
    STORED() Vector3CurveBundle turbulenceFrequency;
    STORED() Vector3CurveBundle turbulenceOffset;
    STORED() Vector3CurveBundle turbulenceRotation;
    /// At most 4 pull.
    STORED() std::vector<Attractor> attractors;

    // ---- mesh target ----
    STORED() bool useMeshTarget = false;
    STORED() bool useMeshFilter = false;
    STORED() bool targetIsSameMeshAsEmitter = false;
    STORED() SingleFloatCurveBundle meshTargetStrength { 1 };
    STORED() SingleFloatCurveBundle onTarget { 0 };
    STORED() Ref<Mesh> meshTarget;
    STORED() Ref<MeshFilter> meshFilterTarget;
    STORED() int meshTargetResolution = 16;
    STORED() MeshBakeType targetBakeType = MeshBakeType::Vertex;
    Ref<Texture2D> meshTargetPositionTexture;

    // ---- collision ----
    STORED() CollisionType collisionType = CollisionType::Off;
    /// A plane through each transform's position, its up direction the normal; 6 entries.
    STORED() std::vector<Ref<Transform>> planes = std::vector<Ref<Transform>>(6);
    STORED() std::vector<float> collisionDamping = std::vector<float>(6);
    std::vector<Vector4> planePositions = std::vector<Vector4>(6);
    std::vector<Vector4> planeNormals = std::vector<Vector4>(6);
    STORED() Ref<Camera> collisionCamera;
    Ref<Transform> collisionCameraTransform;
    STORED() float depthCollisionDamping = 1;
    STORED() float dampingRandomness = 1;
    STORED() float depthCollisionDistance = 0.1f;

    // ---- drawing ----
    STORED() ParticleType particleType = ParticleType::Triangle;
    STORED() Ref<Mesh> meshParticle;
    STORED() float followSpeed = 15;
    STORED() GPUParticleBlendMode blendMode = GPUParticleBlendMode::Additive;
    STORED() bool useZbuffer = false;
    STORED() LightMode lightMode = LightMode::Off;
    STORED() Ref<Texture> mainTexture;
    STORED() TextureSheetMode textureSheetMode = TextureSheetMode::Off;
    STORED() int rows = 6;
    STORED() int columns = 6;
    STORED() bool textureSheetRandomIndex = false;
    STORED() Ref<Texture> motionVectors;
    STORED() float motionVectorStrength = 0.05f;
    STORED() float stretchMultiplier = 0.1f;
    STORED() Vector2 minMaxStretch { 0.1f, 1 };
    STORED() float aspectRatio = 1;
    STORED() Vector3 offset;
    STORED() float metallic = 1;
    STORED() float smoothness = 0;
    STORED() Ref<Texture> metallicSmoothness;
    STORED() Ref<Texture> normalMap;
    STORED() Ref<Texture> emissionMap;
    STORED() Ref<Texture> refractionNormals;
    STORED() float indexOfRefraction = 1;
    STORED() ShadowCastingMode castShadows = ShadowCastingMode::Off;
    STORED() bool receiveShadows = false;
    STORED() Vector3 forwardVector { 1, 0, 0 }; ///< stored; not read
    STORED() int customInstanceID = -1;         ///< stored; not read

    // ---- runtime ----
    Ref<GPUParticleSystemBuffer> particleData;
    std::vector<Ref<SceneObject>> particleMeshes;
    std::vector<Ref<MeshFilter>> particleMeshFilters;
    float customTime = 0;
    float customDeltaTime = 0;
    float previousFrameTime = 0;
    float effectStartTime = 0;
    std::vector<GPUParticleSystemBurst> currentBursts;
    int burstNum = 0;
    float startID = 0, endID = 0;
    Bounds boundsBuffer; ///< the holders' bounds of this frame
    Ref<Texture2D> colorTexture;
    Vector3 previousEmitterPosition, emitterVelocity;
    Matrix4x4 MVP;
    Vector3 safetyVector{0.01f, 0, 0};

    // ---- playback ----
    void Play();
    void Pause();
    /// Clears the particles and rewinds the cycle.
    void Stop();
    void Restart();
    /// Adds numParticles to the next emission.
    void Emit(int numParticles);
    void EmitNumParticles(int numParticles);
    void AddBurst(int min, int max, float time, float probability, bool playOnce);
    void AddBurst();
    /// Removes entry index when it is below the count; a negative one is an OutOfRangeError.
    void RemoveBurst(int index);
    void RemoveLastBurst();
    /// Appends an attractor at the emitter while the list holds fewer than 4.
    void AddAttractor();
    /// OutOfRangeError unless index names an attractor.
    void RemoveAttractor(int index);
    void RemoveLastAttractor();
    /// Redraws the seeds of the start values and of size, rotation and colour over life.
    void ReSeed();
    void ResetSeed();

    // ---- building ----
    void PrepareParticleData();
    void ClearParticleData();
    /// Rebuilds the holders and re-reads every setting.
    void ForceRecreateParticles();
    void SetUpDataTextures();
    void UpdateColorOverLifeTime();
    void UpdateVectorfieldFile();
    void UpdateStartSize();
    void UpdateDistributionMatrices() {}
    /// Shows every hidden scene object in the scene listing.
    void DebugOn();
    /// Hides this system's holders from the scene listing again.
    void DebugOff();

    // ---- draw material ----
    void SetRenderQueue();
    void SetLightMode();
    void SetBlendMode();
    /// Stores the mode; Alpha to Multiply also set the factors.
    void SetBlendMode(GPUParticleBlendMode mode);
    void SetZBuffer();
    void SetZBuffer(bool active);
    void SetMainTexture();
    void UpdateParticleMainTex(const Ref<Texture>& texture);
    void UpdateParticleMainTex();
    void SetMetallicSmoothnessValue();
    void SetMetallicSmoothnessMapTexture();
    void SetNormalMapTexture();
    void SetEmissionMapTexture();
    void SetMainTextureKeyword(bool active);
    void SetMetallicSmoothnessKeyword(bool active);
    void SetNormalKeyword(bool active);
    void SetEmissionKeyword(bool active);
    void SetRefractionMapTexture();
    void UpdateIndexOfRefraction();
    void SetParticleStretch();
    void UpdateStretchMultiplier();
    void SetParticleTypeKeyword(ParticleType type);
    void SetTextureSheetKeyword(TextureSheetMode mode);
    void UpdateTextureSheetDimensions(int rows, int columns);
    void UpdateMotionVectorTexture(const Ref<Texture>& texture);
    void UpdateMotionVectorTexture();
    void UpdateMotionVectorStrength();
    void SetRandomIndexKeyword(bool active);
    void SetRotationKeyword();
    void SetRotationOverLifetimeKeyword(bool active);
    void SetSizeOverLifetimeKeyword(CurveMode mode);
    void SetRotationOverLifetimeKeyword(CurveMode mode);
    void UpdateSizeOverLifetime();
    void UpdateRotationOverLifetime();
    void UpdateColorIntensity();
    void UpdateParticleColorIntensity();
    void UpdateAspectRatio();
    void UpdatePositionOffset();
    void SetShadowSettings();
    void SetLayer();
    void SetEmitterShapeKeyword();

    // ---- pass settings ----
    void SetTurbulenceKeyword();
    void UpdateTurbulenceTexture();
    void UpdateVectorField();
    void SetLimitVelocity();
    void SetCircularForce();
    void SetCollisionType();
    void SetEmitFromShell(bool active);
    void SetEmitFromBase(bool active);
    void SetAttractorKeyword();
    void SetSimulationSpace();
    void SetMeshTargetKeyword();
    void UpdateTrailValues();
    void UpdateParticleTypeKeywords();

    // ---- per-frame uploads ----
    void UpdateStartSpeedAndLifetime();
    void UpdateStartSizeAndRotation();
    void UpdateEmitter();
    /// Sends the position and shape parameters as written for stored effects: the world position
    /// with the shape in Local space, zero shape parameters in World space.
    void UpdateEmitterParameters();
    void UpdateEmitterMatrix();
    void UpdateOffset();
    void UpdateAmplitude();
    void UpdateFrequency();
    void UpdateTightness();
    void UpdateAirResistance();
    void UpdateGravity();
    void UpdateCircularForceOverLifetime();
    void UpdateCircularForceCenter();
    void UpdateMaxVelocityOverLifetime();
    void UpdateCollisionPlanes();
    void UpdateInheritVelocity();
    void UpdateWorldSpaceBoundingBox();
    void UpdateVectorFieldMatrix();
    void UpdateAttractors();
    void UpdateForceOverLifetime();
    void UpdateCollisionCamera();
    void UpdateDepthCollisionValues();
    void UpdateCollisionMatrices();

    // ---- mesh emitters and targets ----
    void UpdateEmitterTexture();
    void UpdateMeshTargetTexture();
    void UpdateMeshTargetParameters();
    void UpdateMeshTargetMatrix();
    void PrepareSkinnedMesh();
    void SetupSkinnedMeshEmitterCamera();
    void UpdateskinnedMeshEmitterPositionTexture();
    void UpdateSkinnedMeshEmitterCameraLayer();
    void RenderSkinnedMeshEmitterPositions();
    void DeactivateSkinnedMeshEmitter();

    /// The skinned emitter's capture of the current pose (none without one).
    PROPERTY Ref<RenderTexture> skinnedMeshEmitterPositionTexture() const noexcept { return smePositions_; }

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnUpdate() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void MakeMeshes();
    void ClearMeshes();
    void Initialize();
    void Step();
    void Bursts();
    void Emission();
    void Uploads();
    void UploadShaderCurve(ShaderCurveBundle& curve, bool size);
    Material* Mat() const noexcept { return particleMaterial.Get(); }
    void Switch(std::string_view keyword, bool on);
    void DestroyMade(Ref<SceneObject>& object);
    void DestroyTexture(Ref<Texture2D>& texture);

    Ref<Material> givenMaterial_; ///< the stored material while the system draws with its copy
    bool ownsMaterial_ = false;
    Ref<SceneObject> vectorFieldObject_;    ///< "Vector field transform"
    Ref<SceneObject> circularCenterObject_; ///< "Center of circular force", when made here
    Ref<SceneObject> sme_;                  ///< the skinned emitter's copy
    Ref<SkinnedMeshRenderer> skinnedMeshEmitterSME_;
    Ref<Material> skinnedMeshEmitterMaterial_;
    Ref<RenderTexture> smePositions_;
    Ref<Texture3D> readField_;                           ///< the field read from fgaFile, released on disable
    std::vector<Vector4> sentSize_[2], sentRotation_[2]; ///< Bezier arrays the material holds
};

} // namespace Engine
