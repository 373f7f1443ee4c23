/*
 * Runs one GPU particle effect: a clock, bursts and an emission rate decide which slots are born
 * each frame, and three simulation passes then advance them. Enabling builds the simulation
 * buffers, then the holder objects that draw them, then sends every setting once; disabling tears
 * that down again. While playing, each update moves the clock and progress, turns them into a
 * birth range, uploads the frame's values and steps the buffers. progress, from 0 to 1 over a
 * cycle, is the shared input of the effect-level curves. Setters go either to the draw material or
 * to particleData, and most do nothing while their target is absent, so they can be called before
 * the effect is built.
 */
#include "engine/particles/gpu_particle_system.h"

#include "engine/assets/bundle/packaged_resources.h"
#include "engine/base/error.h"
#include "engine/base/log.h"
#include "engine/graphics/graphics.h"
#include "engine/graphics/render_texture.h"
#include "engine/graphics/shader.h"
#include "engine/math/random.h"
#include "engine/particles/gpu_particle_evaluation.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/scene/transform.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Engine {

namespace {

using H = GPUParticleSystemEvaluationHelper;
using U = GPUParticleSystemMeshUtility;

// Pi / 180; param2 is kept in degrees and std::tan expects radians.
constexpr float kDegToRad = 0.017453292f;

// Packs a vector for a shader; w is 0 unless the caller uses it for something of its own, such as
// the damping of a collision plane.
Vector4 V4(Vector3 v, float w = 0) {
    return {v.x, v.y, v.z, w};
}

/// A size that scripts can set to anything: kept inside what a texture can be.
int Side(int v) {
    // Zero or a negative size becomes 1 and 10000 becomes 4096. Two clamped sides multiply to at
    // most 16777216, which fits an int and is still exact as a float, the type Emission compares
    // slots in.
    return std::clamp(v, 1, 4096);
}

void Hide(const Ref<SceneObject>& o) {
    o->hideFlags(HideFlags::HideAndDontSave);
}

// Walks the whole subtree below the transform, so hidden children of visible objects are revealed
// too.
void ClearHideFlags(const Ref<Transform>& t) {
    t->Owner()->hideFlags(HideFlags::None);
    for (int i = 0; i < t->childCount(); ++i) ClearHideFlags(t->GetChild(i));
}

} // namespace

GPUParticleSystem::GPUParticleSystem() = default;

GPUParticleSystem::~GPUParticleSystem() = default;

// ---- life ----

void GPUParticleSystem::OnCreate() {
    ReSeed();
    if (playOnAwake) Play();
}

// Builds everything the effect runs on. OnDisable undoes nearly all of it, so each enable starts
// from the stored settings with fresh buffers, holders and material; the skinned capture camera
// and its target are the part that survives until OnDestroy.
void GPUParticleSystem::OnEnable() {
    // Shader variants first, so that the first passes find them compiled.
    // A packaged resource is copied as it is: a collection written as data arrives as its text.
    if (!shaderVariantCollection && PackagedResources::Exists("Shaders/ShaderVariants")) {
        Ref<Object> found = PackagedResources::Load("Shaders/ShaderVariants");
        shaderVariantCollection = Cast<ShaderVariantCollection>(found);
        if (auto text = Cast<TextAsset>(found); text && !shaderVariantCollection) {
            try {
                shaderVariantCollection =
                    ShaderVariantCollection::Parse(text->text(), "Shaders/ShaderVariants");
            } catch (const Error& e) {
                Log::Error("[Particles] " + e.Message());
            }
        }
    }
    if (shaderVariantCollection && !shaderVariantCollection->isWarmedUp()) shaderVariantCollection->WarmUp();

    // Every system draws with a material of its own: copies of one template share the stored
    // material, and each binds its own simulation textures on it.
    if (particleMaterial && !ownsMaterial_) {
        // The shared material is remembered so that OnDisable can put it back. Without the
        // ownsMaterial_ test a second pass through here would copy the copy and lose the original.
        givenMaterial_ = particleMaterial;
        particleMaterial = MakeRef<Material>(*givenMaterial_);
        particleMaterial->name(givenMaterial_->name() + " (particles)");
        ownsMaterial_ = true;
    }
    // The order of these three matters. PrepareParticleData clamps the buffer sizes and, through
    // SetLightMode, makes a material when none was given; MakeMeshes needs both for the holders;
    // Initialize binds the new buffers and walks the holders for layer, space and shadows.
    PrepareParticleData();
    MakeMeshes();
    Initialize();
    SetRenderQueue();
    if (playOnAwake) Play();
    Shader::SetGlobalTexture("_GlobalPositions", particleData->positionBuffer_1());
    // The first step is measured from here, not from the last frame before a disable.
    previousFrameTime = Time::realtimeSinceStartup();
}

// Advances the effect by one frame. Time inputs are sent even when paused or stopped, but births
// and simulation steps happen only in the Playing state, so the frame that ends an effect without
// loop returns before them.
void GPUParticleSystem::OnUpdate() {
    // 1. The step, scaled once; the clock moves only while playing.
    float dt;
    if (useFixedDeltaTime) {
        dt = fixedDeltaTime;
    } else {
        float now = Time::realtimeSinceStartup();
        dt = now - previousFrameTime;
        previousFrameTime = now;
    }
    dt *= timeScale;
    // A NaN or infinite step would stay in customTime for good, since it is added up, and a
    // negative time scale would run the clock backwards; both become a step of zero.
    if (!std::isfinite(dt) || dt < 0) dt = 0;
    customDeltaTime = dt;
    if (state == GPUParticleSystemState::Playing) customTime += dt;

    // 2. Progress, and the end of a cycle.
    if (state == GPUParticleSystemState::Playing) {
        // Progress is measured from the start of the cycle, not added up. With a length of 5, a
        // start at 10 and a clock of 12, it is 2 / 5 = 0.4. A length of zero or less counts as
        // finished at once, which also avoids the division.
        progress =
            effectLength > 0 ? std::clamp((customTime - effectStartTime) / effectLength, 0.0f, 1.0f) : 1.0f;
        if (progress >= 1) {
            // Bursts are erased from currentBursts as they fire, so the list is refilled from the
            // stored one for the next cycle.
            currentBursts = bursts;
            if (loop) {
                progress = 0;
                // The new cycle starts at the current clock, so an overshoot is not carried over:
                // with a length of 5 and a clock that lands on 5.02, the second cycle runs from
                // 5.02.
                effectStartTime = customTime;
            } else {
                state = GPUParticleSystemState::Stopped;
            }
        }
    }

    // 3. Time inputs, in every state.
    if (Mat()) Mat()->SetFloat("_CustomTime", customTime);
    if (particleData) particleData->UpdateTime(customTime, customDeltaTime);

    // 4. Bursts, emission and the simulation.
    if (state != GPUParticleSystemState::Playing || !particleData) return;
    // Bursts must come before Emission, which adds the burst count to this frame's range, and both
    // before Step, whose passes read that range.
    Bursts();
    Emission();
    Step();
}

// Stops the effect and releases what the system made for itself. Objects and textures supplied
// from outside stay alive; where a field may hold either kind, it is compared with the system's
// own object before it is cleared.
void GPUParticleSystem::OnDisable() {
    progress = 0;
    state = GPUParticleSystemState::Stopped;
    if (particleData) particleData->Reset();
    startID = endID = 0;
    ClearParticleData();
    ClearMeshes();
    // What this system made for itself goes with it.
    DestroyTexture(colorTexture);
    DestroyTexture(meshEmitterPositionTexture);
    DestroyTexture(meshEmitterNormalTexture);
    DestroyTexture(meshTargetPositionTexture);
    DestroyMade(vectorFieldObject_);
    if (circularCenterObject_) {
        // A centre assigned by the user is left alone. The field is emptied only when it points at
        // the helper object that is about to be destroyed, and would otherwise be left referring
        // to it.
        if (circularForceCenter.Get() == circularCenterObject_->transform().Get())
            circularForceCenter = nullptr;
        DestroyMade(circularCenterObject_);
    }
    if (readField_) {
        // vectorField may have been replaced since the file was read, so it is cleared only while
        // it still names the field destroyed below.
        if (vectorField == readField_) vectorField = nullptr;
        readField_->Destroy();
        readField_ = nullptr;
    }
    // These remember which Bezier arrays the material already has. The next enable makes a new
    // material without them, and a remembered match would keep UploadShaderCurve from sending them
    // again.
    for (auto& v : sentSize_) v.clear();
    for (auto& v : sentRotation_) v.clear();
    if (ownsMaterial_) {
        // When SetLightMode made the material itself there is no given one, so this leaves the
        // field empty and the next enable makes a new material.
        particleMaterial = givenMaterial_;
        givenMaterial_ = nullptr;
        ownsMaterial_ = false;
    }
}

// Releases the skinned mesh capture, whose camera, target and converted mesh are kept across
// disabling and enabling.
void GPUParticleSystem::OnDestroy() {
    DeactivateSkinnedMeshEmitter();
    skinnedMeshEmitterMaterial_ = nullptr;
}

// Destroys an object this system created and empties the reference, so a second call does nothing.
// The reference is taken by address because the member itself has to be cleared.
void GPUParticleSystem::DestroyMade(Ref<SceneObject>& object) {
    if (object) SceneObject::DestroyImmediate(object);
    object = nullptr;
}

void GPUParticleSystem::DestroyTexture(Ref<Texture2D>& texture) {
    if (texture) texture->Destroy();
    texture = nullptr;
}

// ---- playback ----

void GPUParticleSystem::Play() {
    switch (state) {
    case GPUParticleSystemState::Uninitialized:
    case GPUParticleSystemState::Stopped:
        currentBursts = bursts;
        progress = 0;
        effectStartTime = customTime;
        state = GPUParticleSystemState::Playing;
        break;
    case GPUParticleSystemState::Paused:
        state = GPUParticleSystemState::Playing;
        break;
    case GPUParticleSystemState::Playing:
        break;
    }
}

void GPUParticleSystem::Pause() {
    state = GPUParticleSystemState::Paused;
}

// Ends the cycle and resets the buffers, unlike Pause, which leaves the particles where they are.
// The birth range returns to slot 0 to match the reset buffers.
void GPUParticleSystem::Stop() {
    progress = 0;
    state = GPUParticleSystemState::Stopped;
    if (particleData) particleData->Reset();
    startID = endID = 0;
}

void GPUParticleSystem::Restart() {
    Stop();
    Play();
}

// Queues births rather than making them: the count is added to burstNum and taken up by the next
// Emission that runs with emit on. Several calls in one frame therefore add up, and a count queued
// while stopped waits for the effect to play.
void GPUParticleSystem::Emit(int numParticles) {
    // Wraps explicitly: a script may ask for anything.
    burstNum = static_cast<int>(static_cast<unsigned>(burstNum) + static_cast<unsigned>(numParticles));
}

void GPUParticleSystem::EmitNumParticles(int numParticles) {
    Emit(numParticles);
}

// Adds to the stored list. currentBursts is a copy taken when a cycle starts, so a burst added
// during play first counts in the next cycle or after a restart.
void GPUParticleSystem::AddBurst(int min, int max, float time, float probability, bool playOnce) {
    GPUParticleSystemBurst b;
    b.minBurst = min;
    b.maxBurst = max;
    b.burstTime = time;
    b.burstProbability = probability;
    b.playOnce = playOnce;
    bursts.push_back(b);
}

void GPUParticleSystem::AddBurst() {
    bursts.emplace_back();
}

void GPUParticleSystem::RemoveBurst(int index) {
    // A negative index throws, while an index past the end is silently ignored. The check must
    // come first, as the cast below would turn a negative index into a huge one.
    if (index < 0) throw OutOfRangeError(fmt::format("burst {} does not exist", index));
    if (static_cast<std::size_t>(index) < bursts.size()) bursts.erase(bursts.begin() + index);
}

void GPUParticleSystem::RemoveLastBurst() {
    if (!bursts.empty()) bursts.pop_back();
}

void GPUParticleSystem::AddAttractor() {
    // Holds the list to four: the test passes at sizes 0 to 3, and a fifth request is ignored
    // without an error. The new entry has no transform, which stands for the emitter's own
    // position.
    if (attractors.size() <= 3) attractors.emplace_back(nullptr, 1.0f, 1.0f);
}

void GPUParticleSystem::RemoveAttractor(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= attractors.size())
        throw OutOfRangeError(
            fmt::format("attractor {} does not exist (there are {})", index, attractors.size()));
    attractors.erase(attractors.begin() + index);
}

void GPUParticleSystem::RemoveLastAttractor() {
    if (!attractors.empty()) attractors.pop_back();
}

// Redraws where each of these bundles picks between its two bounds. One seed serves the whole
// system until the next call, so with bounds 2 and 4 the effect keeps one rate instead of
// flickering between them each frame. ResetSeed is separate and concerns the seed given to the
// simulation buffers.
void GPUParticleSystem::ReSeed() {
    for (float* s :
         {&emissionRate.seed, &startSpeed.seed, &startLifetime.seed, &startSize.seed, &startRotation.seed,
          &sizeOverLifetime.seed, &rotationOverLifetime.seed, &colorOverLifetime.seed})
        *s = Random::value();
}

void GPUParticleSystem::ResetSeed() {
    if (particleData) particleData->ResetSeed(seed, particleData->width(), particleData->height());
}

// ---- building ----

void GPUParticleSystem::PrepareParticleData() {
    bufferWidth = Side(bufferWidth);
    bufferHeight = Side(bufferHeight);
    maxParticles = bufferWidth * bufferHeight;
    if (particleData) ClearParticleData();
    particleData = MakeRef<GPUParticleSystemBuffer>(bufferWidth, bufferHeight,
                                                    precision == RenderTexturePrecision::Half
                                                        ? RenderTextureFormat::ARGBHalf
                                                        : RenderTextureFormat::ARGBFloat,
                                                    particleType, seed);
    // Called here, before any mesh exists, because it is what guarantees a draw material for
    // MakeMeshes to hand to the holders.
    SetLightMode();
    SetRenderQueue();
}

void GPUParticleSystem::ClearParticleData() {
    // Unbinds the current render target first, so that none of the buffers is released while it is
    // still the active one.
    RenderTexture::active(nullptr);
    if (particleData) particleData->Release();
    particleData = nullptr;
}

// Rebuilds the holders and sends all settings again, but keeps the simulation buffers. A changed
// buffer size or precision needs PrepareParticleData first.
void GPUParticleSystem::ForceRecreateParticles() {
    ClearMeshes();
    MakeMeshes();
    Initialize();
}

// Replaces the holders with those for the current particle type. The sizes must already be clamped
// by PrepareParticleData, since each texture coordinate in the meshes addresses one texel of the
// buffers.
void GPUParticleSystem::MakeMeshes() {
    ClearMeshes();
    SetRenderQueue();
    const Ref<Material>& m = particleMaterial;
    switch (particleType) {
    case ParticleType::Point:
        particleMeshes = U::CreateParticlesPoint(bufferWidth, bufferHeight, m);
        break;
    case ParticleType::Triangle:
        particleMeshes = U::CreateParticlesTriangle(bufferWidth, bufferHeight, m);
        break;
    case ParticleType::StretchedTail:
        particleMeshes = U::CreateParticlesDoubleQuad(bufferWidth, bufferHeight, m);
        break;
    case ParticleType::Mesh:
        particleMeshes = U::CreateMeshParticles(meshParticle, bufferWidth, bufferHeight, m, false);
        break;
    case ParticleType::Trails:
        particleMeshes = U::CreateTrails(bufferWidth, bufferHeight, m);
        break;
    // Every type without a case of its own is drawn as a quad; the billboard variants differ
    // through the keyword that SetParticleTypeKeyword sets, not through the mesh.
    default:
        particleMeshes = U::CreateParticlesQuad(bufferWidth, bufferHeight, m);
        break;
    }
    particleMeshFilters.clear();
    // Kept index for index with particleMeshes, a pairing SetSimulationSpace relies on. It also
    // spares a component lookup for each holder when the bounds are updated every frame.
    for (auto& o : particleMeshes) particleMeshFilters.push_back(o->GetComponent<MeshFilter>());
}

// The meshes were built for this system and are destroyed through the filters before the holders
// go, because the filters are the way to reach them. The skinned emitter's copy goes too, so a
// system with that shape needs PrepareSkinnedMesh afterwards, which Initialize calls.
void GPUParticleSystem::ClearMeshes() {
    for (auto& f : particleMeshFilters)
        if (f && f->sharedMesh()) f->sharedMesh()->Destroy();
    for (auto& o : particleMeshes)
        if (o) SceneObject::DestroyImmediate(o);
    particleMeshes.clear();
    particleMeshFilters.clear();
    DestroyMade(sme_);
    skinnedMeshEmitterSME_ = nullptr;
    skinnedMeshEmitterTransform = nullptr;
}

// Sends every setting once after buffers or holders were made. Several steps depend on earlier
// ones, so keep the order when adding to it. Without buffers or a material it does nothing.
void GPUParticleSystem::Initialize() {
    if (!particleData || !Mat()) return;
    SetMainTexture();
    SetMetallicSmoothnessValue();
    SetMetallicSmoothnessMapTexture();
    SetNormalMapTexture();
    SetEmissionMapTexture();
    // Bound once rather than every frame, so the draw material goes on reading these three
    // textures. New buffers therefore need another Initialize before anything draws from them.
    Mat()->SetTexture("_Meta", particleData->metaBuffer_1());
    Mat()->SetTexture("_Velocity", particleData->velocityBuffer_1());
    Mat()->SetTexture("_Position", particleData->positionBuffer_1());
    SetUpDataTextures();
    SetParticleStretch();
    SetBlendMode();
    // Has to follow SetBlendMode, which for the modes with blend factors switches the material to
    // the plain particle shader; this puts back the shader that the light mode asks for.
    SetLightMode();
    SetZBuffer();
    // Reading the file assigns vectorField, so it must come before UpdateVectorField below sends
    // that field to the buffers.
    UpdateVectorfieldFile();
    SetTurbulenceKeyword();
    UpdateTurbulenceTexture();
    SetLimitVelocity();
    SetCircularForce();
    UpdateColorOverLifeTime();
    SetCollisionType();
    UpdateEmitterTexture();
    // Comes after UpdateEmitterTexture because the target may reuse the positions baked there
    // instead of baking its own.
    UpdateMeshTargetTexture();
    UpdateMeshTargetParameters();
    SetLayer();
    if (emitterShape == EmitterShape::SkinnedMeshRenderer) PrepareSkinnedMesh();
    if (turbulenceType == TurbulenceType::VectorField) {
        UpdateVectorField();
        UpdateVectorFieldMatrix();
    }
    SetTextureSheetKeyword(textureSheetMode);
    UpdateMotionVectorTexture(motionVectors);
    SetRandomIndexKeyword(textureSheetRandomIndex);
    SetRotationKeyword();
    SetEmitterShapeKeyword();
    particleData->EmitFromShell(emitFromShell);
    particleData->EmitFromBase(emitFromBase);
    SetAttractorKeyword();
    SetParticleTypeKeyword(particleType);
    SetSimulationSpace();
    SetMeshTargetKeyword();
    SetShadowSettings();
    SetRefractionMapTexture();
    UpdateStretchMultiplier();
    UpdateIndexOfRefraction();
    if (collisionType == CollisionType::Depth) {
        UpdateCollisionCamera();
        UpdateDepthCollisionValues();
    }
}

// Makes the blank square texture that carries the size for the colour bake; any earlier one is
// destroyed first.
void GPUParticleSystem::SetUpDataTextures() {
    DestroyTexture(colorTexture);
    colorTexture =
        MakeRef<Texture2D>(particleColorPrecision, particleColorPrecision, TextureFormat::RGBAHalf, false);
    colorTexture->Apply(false);
}

// Bakes the colour mode into a texture and gives it to the draw material. Run it again after
// changing colorOverLifetime, since Uploads does not bake colours each frame.
void GPUParticleSystem::UpdateColorOverLifeTime() {
    if (!colorTexture) SetUpDataTextures();
    Ref<Texture2D> baked;
    using T = GPUParticleSystemTextureHelper;
    switch (colorOverLifetime.mode) {
    case ColorMode::Color:
        baked = T::BakeColor(colorTexture, colorOverLifetime.color1);
        break;
    case ColorMode::RandomTwoColors:
        baked = T::BakeColor(colorTexture, colorOverLifetime.color1, colorOverLifetime.color2);
        break;
    case ColorMode::Gradient:
        baked = T::BakeColor(colorTexture, colorOverLifetime.gradient1);
        break;
    case ColorMode::RandomTwoGradients:
        baked = T::BakeColor(colorTexture, colorOverLifetime.gradient1, colorOverLifetime.gradient2);
        break;
    }
    // The old texture is destroyed before the baked one takes its place, so the helper has to
    // return a texture of its own, not the one passed in. When it returns nothing the old texture
    // stays in use.
    if (baked) {
        DestroyTexture(colorTexture);
        colorTexture = baked;
    }
    if (Mat()) Mat()->SetTexture("_ColorOverLifetime", colorTexture);
}

void GPUParticleSystem::UpdateVectorfieldFile() {
    if (!fgaFile) return;
    auto field = H::DeserializeVectorField(fgaFile);
    // The file is read before the previous field is destroyed. readField_ marks the field as made
    // by this system, so OnDisable knows to destroy it, while a field assigned directly to
    // vectorField is left alone.
    if (readField_) readField_->Destroy();
    readField_ = field;
    vectorField = field;
}

// Divides a span of twice param1 among the columns and rows of the buffer: param1 of 1 and a width
// of 256 give 2 / 256 = 0.0078125. It overwrites the stored start size values. The clamp keeps a
// width of zero from dividing.
void GPUParticleSystem::UpdateStartSize() {
    startSize.value1 = param1 / static_cast<float>(Side(bufferWidth)) * 2;
    startSize.value2 = param1 / static_cast<float>(Side(bufferHeight)) * 2;
}

// Reveals every object in all open scenes, not just this system's holders. DebugOff hides the
// holders again and leaves the other objects visible.
void GPUParticleSystem::DebugOn() {
    for (auto& scene : SceneManager::OpenScenes())
        for (auto& root : scene->GetRootObjects()) ClearHideFlags(root->transform());
    for (auto& o : particleMeshes)
        if (o) o->hideFlags(HideFlags::None);
}

void GPUParticleSystem::DebugOff() {
    for (auto& o : particleMeshes)
        if (o) Hide(o);
}

// ---- draw material ----

void GPUParticleSystem::Switch(std::string_view keyword, bool on) {
    if (!Mat()) return;
    if (on)
        Mat()->EnableKeyword(keyword);
    else if (Mat()->IsKeywordEnabled(keyword)) // asked every frame: only a change costs anything
        Mat()->DisableKeyword(keyword);
}

void GPUParticleSystem::SetRenderQueue() {
    if (Mat()) Mat()->renderQueue(renderQueue);
}

// Selects the draw shader and makes a material when there is none, marking it as owned so that
// OnDisable drops it. A missing shader is logged, and an existing material then keeps the one it
// has.
void GPUParticleSystem::SetLightMode() {
    const char* name = lightMode == LightMode::Standard     ? "GPUParticles/ParticleStandard"
                       : lightMode == LightMode::Refraction ? "GPUParticles/GPUParticlesRefraction"
                                                            : "GPUParticles/GPUParticles";
    Ref<Shader> s = Shader::Find(name);
    if (!s) Log::Error(fmt::format("[Particles] the draw shader '{}' is missing", name));
    if (Mat()) {
        if (s) Mat()->shader(s);
    } else {
        particleMaterial = MakeRef<Material>(s);
        particleMaterial->name(name);
        ownsMaterial_ = true;
        givenMaterial_ = nullptr;
    }
    Switch("TRAILS", particleType == ParticleType::Trails);
}

namespace {

struct Factors {
    int src, dst;
};

/// The blend factors of the modes that set them (the pipeline's numbers: Zero 0, One 1,
/// DstColor 2, SrcAlpha 5, OneMinusSrcAlpha 10).
bool FactorsOf(GPUParticleSystem::GPUParticleBlendMode mode, Factors& f) {
    using M = GPUParticleSystem::GPUParticleBlendMode;
    switch (mode) {
    case M::Alpha:
    case M::Subtractive:
        // With a source alpha of 0.25 the result is a quarter of the particle's colour plus three
        // quarters of what is behind it.
        f = {5, 10};
        return true;
    case M::Additive:
        f = {1, 1};
        return true;
    case M::Screen:
        f = {2, 1};
        return true;
    case M::Premultiplied:
        // The colour already contains its alpha, so the source is added whole and only the
        // background is scaled by one minus alpha.
        f = {1, 10};
        return true;
    case M::Multiply:
        f = {2, 10};
        return true;
    default:
        return false;
    }
}

} // namespace

// Applies the stored blend mode. Modes with factors also force the plain particle shader, so
// SetLightMode has to run afterwards when a lit or refracting shader is wanted, as Initialize
// does.
void GPUParticleSystem::SetBlendMode() {
    if (!Mat()) return;
    Factors f{};
    if (FactorsOf(blendMode, f)) {
        if (auto s = Shader::Find("GPUParticles/GPUParticles")) Mat()->shader(s);
        Mat()->SetInt("_Src", f.src);
        Mat()->SetInt("_Dst", f.dst);
    } else if (blendMode == GPUParticleBlendMode::Opaque) {
        Mat()->SetInt("_Src", 1);
        Mat()->SetInt("_Dst", 0);
    }
}

void GPUParticleSystem::SetBlendMode(GPUParticleBlendMode mode) {
    blendMode = mode;
    Factors f{};
    if (!Mat() || !FactorsOf(mode, f)) return;
    if (auto s = Shader::Find("GPUParticles/GPUParticles")) Mat()->shader(s);
    Mat()->SetInt("_Src", f.src);
    Mat()->SetInt("_Dst", f.dst);
}

void GPUParticleSystem::SetZBuffer() {
    SetZBuffer(useZbuffer);
}

void GPUParticleSystem::SetZBuffer(bool active) {
    if (Mat()) Mat()->SetInt("_ZWrite", active ? 1 : 0);
}

void GPUParticleSystem::SetMainTexture() {
    if (mainTexture && Mat()) Mat()->SetTexture("_MainTex", mainTexture);
    Switch("MAINTEX", static_cast<bool>(mainTexture));
}

void GPUParticleSystem::UpdateParticleMainTex(const Ref<Texture>& texture) {
    mainTexture = texture;
    if (Mat()) Mat()->SetTexture("_MainTex", mainTexture);
    Switch("MAINTEX", true);
}

void GPUParticleSystem::UpdateParticleMainTex() {
    if (mainTexture && Mat()) Mat()->SetTexture("_MainTex", mainTexture);
    Switch("MAINTEX", static_cast<bool>(mainTexture));
}

void GPUParticleSystem::SetMetallicSmoothnessValue() {
    if (!Mat()) return;
    Mat()->SetFloat("_Metallic", metallic);
    Mat()->SetFloat("_Smoothness", smoothness);
}

void GPUParticleSystem::SetMetallicSmoothnessMapTexture() {
    if (metallicSmoothness && Mat()) Mat()->SetTexture("_MetallicSmoothness", metallicSmoothness);
    SetMetallicSmoothnessKeyword(static_cast<bool>(metallicSmoothness));
}

void GPUParticleSystem::SetNormalMapTexture() {
    if (normalMap && Mat()) Mat()->SetTexture("_BumpMap", normalMap);
    SetNormalKeyword(static_cast<bool>(normalMap));
}

void GPUParticleSystem::SetEmissionMapTexture() {
    if (emissionMap && Mat()) Mat()->SetTexture("_Emission", emissionMap);
    SetEmissionKeyword(static_cast<bool>(emissionMap));
}

void GPUParticleSystem::SetMainTextureKeyword(bool active) {
    Switch("MAINTEX", active);
}
void GPUParticleSystem::SetMetallicSmoothnessKeyword(bool active) {
    Switch("METALLIC_SMOOTHNESS", active);
}
void GPUParticleSystem::SetNormalKeyword(bool active) {
    Switch("NORMAL_MAP", active);
}
void GPUParticleSystem::SetEmissionKeyword(bool active) {
    Switch("EMISSION_MAP", active);
}

void GPUParticleSystem::SetRefractionMapTexture() {
    if (refractionNormals && Mat()) Mat()->SetTexture("_RefractionNormals", refractionNormals);
}

void GPUParticleSystem::UpdateIndexOfRefraction() {
    if (Mat()) Mat()->SetFloat("_IndexOfRefraction", indexOfRefraction);
}

void GPUParticleSystem::SetParticleStretch() {
    if (Mat()) Mat()->SetFloat("_VelocityScale", stretchMultiplier);
}

void GPUParticleSystem::UpdateStretchMultiplier() {
    if (!Mat()) return;
    Mat()->SetFloat("_VelocityScale", stretchMultiplier);
    Mat()->SetVector("_MinMaxStretch", Vector4(minMaxStretch.x, minMaxStretch.y, 0, 0));
}

void GPUParticleSystem::SetParticleTypeKeyword(ParticleType type) {
    static const char* const kTypes[] = {"POINT",       "TRIANGLE",    "BILLBOARD",
                                         "H_BILLBORD",  "V_BILLBOARD", "TS_BILLBOARD",
                                         "S_BILLBOARD", "MESH",        "ANIMATED_MESH"};
    // All of them are cleared first because the previous type may have left one on, and the shader
    // variants exclude each other.
    for (const char* k : kTypes) Switch(k, false);
    const int t = static_cast<int>(type);
    // The enum value indexes the table, so the two must stay in the same order. A type numbered
    // past Mesh turns none of these on; trails are marked by the TRAILS keyword in SetLightMode
    // instead.
    if (t >= 0 && t <= static_cast<int>(ParticleType::Mesh)) Switch(kTypes[t], true);
}

void GPUParticleSystem::SetTextureSheetKeyword(TextureSheetMode mode) {
    Switch("TEXTURESHEET", mode == TextureSheetMode::TextureSheet);
    Switch("TEXTURESHEET_BLENDED", mode == TextureSheetMode::TextureSheetBlended);
    Switch("TEXTURESHEET_MOTIONVECTORS", mode == TextureSheetMode::TextureSheetMotionVectors);
}

void GPUParticleSystem::UpdateTextureSheetDimensions(int r, int c) {
    if (!Mat()) return;
    Mat()->SetInt("_Rows", r);
    Mat()->SetInt("_Columns", c);
}

void GPUParticleSystem::UpdateMotionVectorTexture(const Ref<Texture>& texture) {
    // A call without a texture does not clear the current one; it sends the stored texture again.
    if (!texture) return UpdateMotionVectorTexture();
    motionVectors = texture;
    if (Mat()) Mat()->SetTexture("_MotionVectors", motionVectors);
}

void GPUParticleSystem::UpdateMotionVectorTexture() {
    if (motionVectors && Mat()) Mat()->SetTexture("_MotionVectors", motionVectors);
}

void GPUParticleSystem::UpdateMotionVectorStrength() {
    if (Mat()) Mat()->SetFloat("_MotionVectorStrength", motionVectorStrength);
}

void GPUParticleSystem::SetRandomIndexKeyword(bool active) {
    Switch("RANDOMINDEX", active);
}

void GPUParticleSystem::SetRotationKeyword() {
    Switch("ROTATION", useRotation);
}

// Drives the same ROTATION keyword as SetRotationKeyword, so whichever of the two ran last
// decides.
void GPUParticleSystem::SetRotationOverLifetimeKeyword(bool active) {
    Switch("ROTATION", active);
}

namespace {

const char* const kSizeKeywords[] = {"LINEAR_SIZE", "SMOOTH_SIZE", "CURVE_SIZE", "RANDOM2CURVES_SIZE"};
const char* const kRotationKeywords[] = {"LINEAR_ROTATION", "SMOOTH_ROTATION", "CURVE_ROTATION",
                                         "RANDOM2CURVES_ROTATION"};

} // namespace

void GPUParticleSystem::SetSizeOverLifetimeKeyword(CurveMode mode) {
    for (const char* k : kSizeKeywords) Switch(k, false);
    const int m = static_cast<int>(mode);
    // Off is 0 and has no keyword, hence the shift by one: Curve is 3 and selects entry 2,
    // CURVE_SIZE. The table must follow the order of CurveMode.
    if (m >= 1 && m <= 4) Switch(kSizeKeywords[m - 1], true);
}

void GPUParticleSystem::SetRotationOverLifetimeKeyword(CurveMode mode) {
    for (const char* k : kRotationKeywords) Switch(k, false);
    const int m = static_cast<int>(mode);
    if (m >= 1 && m <= 4) Switch(kRotationKeywords[m - 1], true);
}

// Sends a curve that the draw shader evaluates over each particle's own life, for size or for
// rotation; the flag only picks the property names, keywords and cache. It runs every frame, so
// edits made during play show at once.
void GPUParticleSystem::UploadShaderCurve(ShaderCurveBundle& curve, bool size) {
    if (!Mat()) return;
    if (size)
        SetSizeOverLifetimeKeyword(curve.mode);
    else
        SetRotationOverLifetimeKeyword(curve.mode);
    const char* multiplier = size ? "_SizeMultiplier" : "_RotationMultiplier";
    const char* skew = size ? "_SizeOverLifetimeSkew" : "_RotationOverLifetimeSkew";
    const char* c1 = size ? "_SizeOverLifetimeBezierC1" : "_RotationOverLifetimeBezierC1";
    const char* c2 = size ? "_SizeOverLifetimeBezierC2" : "_RotationOverLifetimeBezierC2";
    const char* segments = size ? "_SOLNumSegments" : "_ROLNumSegments";
    switch (curve.mode) {
    case CurveMode::Off:
        return;
    case CurveMode::Linear:
    case CurveMode::Smooth:
        // NaN is tested separately because std::clamp would hand it back unchanged: every
        // comparison with NaN is false. The clamped value is stored in the bundle as well, so a
        // skew of 20 reads back as 15.
        curve.skew = std::isnan(curve.skew) ? 0.1f : std::clamp(curve.skew, 0.1f, 15.0f);
        Mat()->SetFloat(multiplier, curve.multiplier);
        Mat()->SetFloat(skew, curve.skew);
        if (size) Mat()->SetFloat("_Invert", curve.invert ? 1.0f : 0.0f);
        return;
    case CurveMode::Curve:
    case CurveMode::RandomTwoCurves: {
        // Made in place and sent only when they change: a steady frame allocates nothing.
        auto& sent = size ? sentSize_ : sentRotation_;
        U::FillBezier(curve.curve1, curve.bezier1);
        // The comparison is against what this material last received. Anything that replaces the
        // material must also clear the cache, as OnDisable does.
        if (curve.bezier1 != sent[0]) {
            sent[0] = curve.bezier1;
            Mat()->SetVectorArray(c1, curve.bezier1);
        }
        if (curve.mode == CurveMode::RandomTwoCurves) {
            U::FillBezier(curve.curve2, curve.bezier2);
            if (curve.bezier2 != sent[1]) {
                sent[1] = curve.bezier2;
                Mat()->SetVectorArray(c2, curve.bezier2);
            }
        }
        // A curve has one segment fewer than it has keys: the limit of 6 keys gives 5 segments,
        // which fill all 10 vectors of the array. It is read after FillBezier, which may change
        // the curve.
        Mat()->SetInt(segments, curve.curve1.length() - 1);
        return;
    }
    }
    // Reached only when the stored mode holds a number outside the enum, since every named mode
    // returns above.
    Log::Error("Error!");
}

void GPUParticleSystem::UpdateSizeOverLifetime() {
    UploadShaderCurve(sizeOverLifetime, true);
}

void GPUParticleSystem::UpdateRotationOverLifetime() {
    UploadShaderCurve(rotationOverLifetime, false);
}

// Evaluated over the effect's progress and sent each playing frame. It writes the same property as
// UpdateParticleColorIntensity, so while the effect plays this value replaces the one set there.
void GPUParticleSystem::UpdateColorIntensity() {
    if (Mat())
        Mat()->SetFloat("_ColorIntensity",
                        H::EvaluateSingleFloatCurveBundle(colorIntensityOverLifetime, progress));
}

void GPUParticleSystem::UpdateParticleColorIntensity() {
    if (Mat()) Mat()->SetFloat("_ColorIntensity", colorOverLifetime.intensity);
}

void GPUParticleSystem::UpdateAspectRatio() {
    if (Mat()) Mat()->SetFloat("_AspectRatio", aspectRatio);
}

void GPUParticleSystem::UpdatePositionOffset() {
    if (Mat()) Mat()->SetVector("_PositionOffset", V4(offset));
}

// With lighting off the holders neither cast nor receive shadows, whatever the two stored settings
// say; those settings are kept and count again when lighting returns. New holders need this call,
// as MakeMeshes does not make it.
void GPUParticleSystem::SetShadowSettings() {
    const bool lit = lightMode != LightMode::Off;
    for (auto& o : particleMeshes) {
        auto r = o->GetComponent<MeshRenderer>();
        if (!r) continue;
        r->receiveShadows(lit && receiveShadows);
        r->shadowCastingMode(lit ? castShadows : ShadowCastingMode::Off);
    }
}

void GPUParticleSystem::SetLayer() {
    const int layer = Owner() ? sceneObject()->layer() : 0;
    for (auto& o : particleMeshes) o->layer(layer);
}

void GPUParticleSystem::SetEmitterShapeKeyword() {
    const bool texture = emitterShape == EmitterShape::Texture;
    Switch("TEXTUREEMITTER", texture);
    // A texture emitter sizes its particles to the buffer grid, so choosing this shape replaces
    // the start size values that were set before.
    if (texture) UpdateStartSize();
    if (particleData) particleData->SetEmitterShape(emitterShape);
}

// ---- pass settings ----

void GPUParticleSystem::SetTurbulenceKeyword() {
    if (turbulenceType == TurbulenceType::VectorField) {
        if (!vectorFieldObject_) {
            vectorFieldObject_ = SceneObject::Create("Vector field transform");
            Hide(vectorFieldObject_);
        }
    } else {
        DestroyMade(vectorFieldObject_);
    }
    if (particleData) particleData->Turbulence(turbulenceType);
}

void GPUParticleSystem::UpdateTurbulenceTexture() {
    if (particleData) particleData->UpdateTurbulenceTexture(vectorNoise);
}

void GPUParticleSystem::UpdateVectorField() {
    if (particleData) particleData->UpdateVectorField(vectorField);
}

void GPUParticleSystem::SetLimitVelocity() {
    if (particleData) particleData->LimitVelocity(useMaxVelocity);
}

void GPUParticleSystem::SetCircularForce() {
    if (particleData) particleData->CircularForce(useCircularForce);
}

void GPUParticleSystem::SetCollisionType() {
    if (particleData) particleData->SetCollisionType(collisionType);
}

void GPUParticleSystem::SetEmitFromShell(bool active) {
    if (particleData) particleData->EmitFromShell(active);
}

void GPUParticleSystem::SetEmitFromBase(bool active) {
    if (particleData) particleData->EmitFromBase(active);
}

void GPUParticleSystem::SetAttractorKeyword() {
    if (particleData) particleData->Attractors(!attractors.empty());
}

// Sets where simulated positions are measured from. In world space the holders stand unparented at
// the origin, so buffer positions are world positions; otherwise they are children of the emitter
// and the particles move with it.
void GPUParticleSystem::SetSimulationSpace() {
    if (particleData) particleData->SimSpace(simulationSpace);
    for (std::size_t i = 0; i < particleMeshes.size(); ++i) {
        Transform* t = particleMeshes[i]->transform().Get();
        if (simulationSpace == GPUSimulationSpace::World) {
            t->SetParent(nullptr, false);
            t->SetPositionAndRotation(Vector3(), Quaternion::identity());
            t->localScale(Vector3(1, 1, 1));
        } else {
            t->SetParent(transform(), false);
            t->localPosition(Vector3());
            t->localRotation(Quaternion::identity());
            t->localScale(Vector3(1, 1, 1));
            if (auto& f = particleMeshFilters[i]; f && f->sharedMesh())
                f->sharedMesh()->bounds(Bounds(center, extents * 2));
        }
    }
}

void GPUParticleSystem::SetMeshTargetKeyword() {
    if (particleData) particleData->MeshTarget(useMeshTarget);
}

void GPUParticleSystem::UpdateTrailValues() {
    if (particleData) particleData->UpdateTrailValues(followSpeed);
}

void GPUParticleSystem::UpdateParticleTypeKeywords() {
    if (particleData) particleData->UpdateParticleTypeKeywords(particleType, bufferWidth);
}

// ---- each frame ----

void GPUParticleSystem::Bursts() {
    const float t = progress * effectLength;
    for (auto it = currentBursts.begin(); it != currentBursts.end();) {
        if (t >= it->burstTime) {
            Emit(it->GetBurst());
            it = currentBursts.erase(it);
        } else {
            ++it;
        }
    }
}

// Turns the rate and the queued bursts into a range of slots to be born. Slots are used in rising
// order like a ring, and startID and endID are floats so that parts of a particle carry over
// between frames.
void GPUParticleSystem::Emission() {
    // A trail takes a whole buffer row, so trails have as many slots as the buffer has rows: 64 by
    // 32 gives 32 trails, but 2048 particles of another type.
    const float slots =
        static_cast<float>(particleType == ParticleType::Trails ? bufferHeight : maxParticles);
    // Once the start has passed the last slot the range goes back to 0, and the oldest slots are
    // used again.
    if (startID >= slots) startID = endID = 0;
    if (!emit) {
        // The birth mask still marks the last range: an empty one, or those slots would be born
        // again every frame.
        particleData->Emit(0, 0);
        return;
    }
    // At 2500 a second and a step of 0.016 the end moves by 40. At 30 a second and a step of 0.01
    // it moves by 0.3, so it stands at 0.3, 0.6 and 0.9 without a birth, and at 1.2 the fourth
    // frame emits.
    endID +=
        H::EvaluateFloatCurveBundle(emissionRate, progress) * customDeltaTime + static_cast<float>(burstNum);
    burstNum = 0;
    // An infinite or NaN rate would otherwise stick in endID and stop emission for good; the
    // frame's births are dropped instead.
    if (!std::isfinite(endID)) endID = startID;
    if (endID >= startID + 1) {
        particleData->Emit(startID, endID);
        startID = endID;
    } else {
        // Less than one whole particle is due. The empty range replaces the last one, while endID
        // keeps the fraction for the next frame.
        particleData->Emit(0, 0);
    }
}

// One simulation step. The uploads come first because the three passes run on the values they set.
void GPUParticleSystem::Step() {
    Uploads();
    particleData->StepMeta();
    particleData->StepVelocity();
    particleData->StepPosition();
}

// Sends all values that can change from frame to frame. Optional features are skipped when off,
// and the order counts where a later call refines an earlier one. A new animated setting belongs
// here; one that changes rarely belongs in Initialize.
void GPUParticleSystem::Uploads() {
    UpdateStartSpeedAndLifetime();
    UpdateStartSizeAndRotation();
    UpdateEmitter();
    // Must follow UpdateEmitter: it uses the param4 computed there, and for mesh emitters it
    // replaces the position just sent with that of the mesh.
    UpdateEmitterMatrix();
    UpdateSizeOverLifetime();
    UpdateRotationOverLifetime();
    UpdateOffset();
    UpdateColorIntensity();
    UpdateAmplitude();
    UpdateFrequency();
    UpdateTightness();
    UpdateAirResistance();
    UpdateGravity();
    UpdateCircularForceOverLifetime();
    if (useCircularForce) UpdateCircularForceCenter();
    UpdateMaxVelocityOverLifetime();
    UpdateTextureSheetDimensions(rows, columns);
    UpdateCollisionPlanes();
    UpdateMotionVectorStrength();
    UpdateAspectRatio();
    UpdatePositionOffset();
    // The emitter's own points as target pull too: their values go every frame as well.
    if (meshTarget || (useMeshTarget && targetIsSameMeshAsEmitter)) {
        UpdateMeshTargetParameters();
        UpdateMeshTargetMatrix();
    }
    if (useInheritVelocity) UpdateInheritVelocity();
    if (simulationSpace == GPUSimulationSpace::World) UpdateWorldSpaceBoundingBox();
    if (turbulenceType == TurbulenceType::VectorField) UpdateVectorFieldMatrix();
    if (!attractors.empty()) UpdateAttractors();
    UpdateForceOverLifetime();
    if (emitterShape == EmitterShape::SkinnedMeshRenderer) RenderSkinnedMeshEmitterPositions();
    if (collisionType == CollisionType::Depth) UpdateCollisionMatrices();
    particleData->UpdateTrailValues(followSpeed);
}

void GPUParticleSystem::UpdateStartSpeedAndLifetime() {
    if (particleData) particleData->UpdateStartLifetimeSpeed(startLifetime, startSpeed, progress);
}

void GPUParticleSystem::UpdateStartSizeAndRotation() {
    if (particleData) particleData->UpdateStartSizeRotation(startSize, startRotation, progress);
}

void GPUParticleSystem::UpdateEmitter() {
    // The tangent of param2 times param3 is how far an edge leaning by param2 degrees moves out
    // over a length of param3. With param1 1, param2 45 and param3 2 this gives 2, and the last
    // component sent is 3.
    param4 = std::tan(param2 * kDegToRad) * param3;
    // In local space the holders already sit on the emitter, so its position is sent as zero;
    // sending the world position would count it twice.
    Vector3 p = simulationSpace == GPUSimulationSpace::World ? transform()->position() : Vector3();
    if (particleData)
        particleData->UpdateEmitterParameters(p, Vector4(param1, param2, param3, param1 + param4));
}

void GPUParticleSystem::UpdateEmitterParameters() {
    Vector3 p = transform()->position();
    Vector4 shape = simulationSpace == GPUSimulationSpace::Local
                        ? Vector4(param1, param2, param3, param1 + param4)
                        : Vector4();
    if (particleData) particleData->UpdateEmitterParameters(p, shape);
}

// Sends the matrix that takes the emitter shape into simulation space. The transform is that of
// the skinned copy, the mesh filter or the system itself, depending on the shape; without one, the
// last matrix sent remains.
void GPUParticleSystem::UpdateEmitterMatrix() {
    if (!particleData) return;
    Ref<Transform> t;
    if (emitterShape == EmitterShape::SkinnedMeshRenderer)
        t = skinnedMeshEmitterTransform;
    else if (emitterShape == EmitterShape::MeshFilter)
        t = meshFilterEmitter ? meshFilterEmitter->transform() : nullptr;
    else
        t = transform();
    if (!t) return;
    // Directions and offsets of the shape turn and scale with it (the pass drops the
    // translation); a surface point of a mesh is placed from the mesh's own position.
    Matrix4x4 m = t->localToWorldMatrix();
    // In local space the mesh's world matrix is brought back into the system's frame, so a mesh
    // two units to the right of an unrotated, unscaled system ends up at x = 2 wherever the system
    // stands.
    if (simulationSpace == GPUSimulationSpace::Local) m = transform()->worldToLocalMatrix() * m;
    particleData->UpdateEmitterMatrix(m);
    if (t.Get() != transform().Get())
        particleData->UpdateEmitterParameters(m.MultiplyPoint(Vector3()),
                                              Vector4(param1, param2, param3, param1 + param4));
}

void GPUParticleSystem::UpdateOffset() {
    if (particleData) particleData->UpdateOffset(turbulenceOffset, progress);
}
void GPUParticleSystem::UpdateAmplitude() {
    if (particleData) particleData->UpdateAmplitude(turbulenceAmplitude, progress);
}
void GPUParticleSystem::UpdateFrequency() {
    if (particleData) particleData->UpdateFrequency(turbulenceFrequency, progress);
}
void GPUParticleSystem::UpdateTightness() {
    if (particleData) particleData->UpdateTightness(Tightness);
}
void GPUParticleSystem::UpdateAirResistance() {
    if (particleData)
        particleData->UpdateAirResistance(H::EvaluateSingleFloatCurveBundle(airResistance, progress));
}
// Like the other effect-level values sent from Uploads, this is read at the effect's progress, so
// all living particles share one value in a frame.
void GPUParticleSystem::UpdateGravity() {
    if (particleData)
        particleData->UpdateGravity(gravity.mode == SimpleValueMode::Curve ? gravity.curve.Evaluate(progress)
                                                                           : gravity.value);
}
void GPUParticleSystem::UpdateCircularForceOverLifetime() {
    if (particleData) particleData->UpdateCircularForceOverLifetime(circularForce, progress);
}

// Makes a hidden centre object when none is assigned, so the force has a point to act around. Any
// earlier helper is destroyed first; otherwise clearing the field from a script would leave one
// more object behind each time.
void GPUParticleSystem::UpdateCircularForceCenter() {
    if (!circularForceCenter) {
        DestroyMade(circularCenterObject_);
        circularCenterObject_ = SceneObject::Create("Center of circular force");
        Hide(circularCenterObject_);
        circularForceCenter = circularCenterObject_->transform();
    }
    if (particleData)
        particleData->UpdateCircularForceCenterPosition(circularForceCenter->position() + safetyVector);
}

void GPUParticleSystem::UpdateMaxVelocityOverLifetime() {
    if (particleData) particleData->UpdateMaxVelocityOverLifetime(maxVelocity, progress);
}

void GPUParticleSystem::UpdateCollisionPlanes() {
    const std::size_t n = std::min<std::size_t>(planes.size(), 6);
    // All six entries are filled each time, so planes removed since the last frame do not linger.
    // An unused entry faces up from minus infinity, which puts it below every particle. Planes
    // past the sixth are ignored.
    planePositions.assign(6, Vector4(0, -std::numeric_limits<float>::infinity(), 0, 1));
    planeNormals.assign(6, Vector4(0, 1, 0, 0));
    for (std::size_t i = 0; i < n; ++i) {
        if (!planes[i]) continue;
        float damping = i < collisionDamping.size() ? collisionDamping[i] : 0;
        // The w of the position carries the damping of that plane; a plane without an entry in
        // collisionDamping gets 0.
        planePositions[i] = V4(planes[i]->position(), damping);
        planeNormals[i] = V4(planes[i]->up(), 1);
    }
    if (particleData) particleData->UpdateCollisionPlanes(planePositions, planeNormals);
}

void GPUParticleSystem::UpdateInheritVelocity() {
    const Vector3 p = transform()->position();
    Vector3 d = p - previousEmitterPosition;
    // A displacement this small has no usable direction, and an emitter at rest has none at all,
    // so zero is sent rather than a normalized zero vector.
    Vector3 v = d.magnitude() > 1e-12f ? d.normalized() : Vector3();
    v = v * (H::EvaluateSingleFloatCurveBundle(inheritVelocityMultiplyer, progress) * customDeltaTime);
    emitterVelocity = v;
    previousEmitterPosition = p;
    if (particleData) particleData->UpdateInheritVelocity(v);
}

// The holders stay at the origin in world space while the emitter moves, so their bounds have to
// follow it; with stale bounds the renderer could cull particles that are in view.
void GPUParticleSystem::UpdateWorldSpaceBoundingBox() {
    boundsBuffer = Bounds(center + transform()->position(), extents * 2);
    for (auto& f : particleMeshFilters)
        if (f && f->sharedMesh()) f->sharedMesh()->bounds(boundsBuffer);
}

void GPUParticleSystem::UpdateVectorFieldMatrix() {
    if (!vectorFieldObject_) {
        vectorFieldObject_ = SceneObject::Create("Vector field transform");
        Hide(vectorFieldObject_);
    }
    Ref<Transform> t = vectorFieldObject_->transform();
    // In world space the field stays at the world origin; in local space its helper stands at the
    // emitter.
    t->position(simulationSpace == GPUSimulationSpace::World ? Vector3() : transform()->position());
    if (particleData)
        particleData->UpdateVectorFieldMatrix(t, turbulenceRotation, turbulenceFrequency, progress,
                                              customDeltaTime);
}

void GPUParticleSystem::UpdateAttractors() {
    if (particleData) particleData->UpdateAttractors(attractors, transform()->position());
}

void GPUParticleSystem::UpdateForceOverLifetime() {
    if (particleData) particleData->UpdateForceOverLifetime(forceOverLifetime, progress);
}

// Asks the camera for the depth and normals that the particles collide with, and stores its
// transform. UpdateCollisionMatrices returns early until that transform is set, so a newly
// assigned camera needs this call first.
void GPUParticleSystem::UpdateCollisionCamera() {
    if (!collisionCamera) return;
    if (collisionType == CollisionType::Depth) {
        collisionCamera->depthTextureMode(collisionCamera->depthTextureMode() |
                                          DepthTextureMode::DepthNormals);
        collisionCamera->keepDepthNormals(true);
        collisionCameraTransform = collisionCamera->transform();
    } else {
        collisionCamera->depthTextureMode(DepthTextureMode::None);
    }
}

void GPUParticleSystem::UpdateDepthCollisionValues() {
    if (particleData)
        particleData->UpdateDepthCollisionParameters(depthCollisionDistance, depthCollisionDamping,
                                                     dampingRandomness);
}

void GPUParticleSystem::UpdateCollisionMatrices() {
    if (!collisionCamera || !collisionCameraTransform || !particleData) return;
    MVP = H::CameraMVPMatrix(collisionCameraTransform, collisionCamera);
    // The inverse of projection times view leads from clip space back to world space. It is set
    // globally, so systems that collide with different cameras overwrite each other's value.
    Shader::SetGlobalMatrix(
        "_ViewProjInv",
        (collisionCamera->projectionMatrix() * collisionCamera->worldToCameraMatrix()).inverse());
    particleData->UpdateCollisionCamera(
        MVP, collisionCameraTransform->worldToLocalMatrix(), collisionCamera->cameraToWorldMatrix(),
        collisionCameraTransform->position(),
        Vector4(collisionCamera->nearClipPlane(), collisionCamera->farClipPlane(), 0, 0));
    particleData->UpdateCollisionDepthTexture(collisionCamera->depthNormalsTexture());
}

// ---- mesh emitters and targets ----

void GPUParticleSystem::UpdateEmitterTexture() {
    if (!particleData) return;
    switch (emitterShape) {
    case EmitterShape::SkinnedMeshRenderer:
        UpdateskinnedMeshEmitterPositionTexture();
        particleData->UpdateSkinnedMeshEmitterTexture(smePositions_);
        return;
    case EmitterShape::MeshFilter:
        if (!meshFilterEmitter) {
            Log::Plain("Please assign a mesh filter.");
            return;
        }
        // Copied into meshEmitter so that both static shapes share the bake below; this replaces a
        // mesh assigned there earlier.
        meshEmitter = meshFilterEmitter->sharedMesh();
        if (!meshEmitter) {
            Log::Plain("Mesh filter does not have a mesh.");
            return;
        }
        break;
    case EmitterShape::Mesh:
        if (!meshEmitter) {
            Log::Plain("Please assign a mesh.");
            return;
        }
        break;
    default:
        return;
    }
    DestroyTexture(meshEmitterPositionTexture);
    DestroyTexture(meshEmitterNormalTexture);
    try {
        // Baking throws when the mesh lacks what the bake type reads, such as triangles for an
        // edge bake. The error is logged and the frame goes on, with the old textures already
        // gone.
        U::MeshToPositionNormals(meshEmitterPositionTexture, meshEmitterNormalTexture, meshEmitter,
                                 meshBakeType, meshEmitterResolution);
    } catch (const Error& e) {
        Log::Error("[Particles] no emitter surface: " + e.Message());
        return;
    }
    particleData->UpdateMeshEmitterTexture(meshEmitterPositionTexture, meshEmitterNormalTexture);
}

void GPUParticleSystem::UpdateMeshTargetTexture() {
    if (!particleData) return;
    if ((emitterShape == EmitterShape::Mesh || emitterShape == EmitterShape::MeshFilter) &&
        targetIsSameMeshAsEmitter) {
        // The system's own target texture is dropped and the emitter's is bound without being
        // stored here, so each texture keeps one owner and is destroyed once.
        DestroyTexture(meshTargetPositionTexture);
        particleData->UpdateMeshTargetTexture(meshEmitterPositionTexture);
        return;
    }
    if (useMeshFilter) {
        if (!meshFilterTarget) {
            Log::Warning("Please assign a mesh filter.");
            return;
        }
        meshTarget = meshFilterTarget->sharedMesh();
        if (!meshTarget) {
            Log::Warning("Mesh filter does not have a mesh.");
            return;
        }
    } else if (!meshTarget) {
        return;
    }
    DestroyTexture(meshTargetPositionTexture);
    try {
        meshTargetPositionTexture = U::MeshToPosition(meshTarget, targetBakeType, meshTargetResolution);
    } catch (const Error& e) {
        Log::Error("[Particles] no target surface: " + e.Message());
        return;
    }
    particleData->UpdateMeshTargetTexture(meshTargetPositionTexture);
}

void GPUParticleSystem::UpdateMeshTargetParameters() {
    if (particleData) particleData->UpdateMeshTargetValues(meshTargetStrength, onTarget, progress);
}

void GPUParticleSystem::UpdateMeshTargetMatrix() {
    if (!particleData) return;
    // With a mesh filter the target stands where the filter's object is; a mesh assigned directly
    // is placed by the system's own transform.
    Ref<Transform> t =
        useMeshFilter ? (meshFilterTarget ? meshFilterTarget->transform() : nullptr) : transform();
    if (!t) return;
    Matrix4x4 m = t->localToWorldMatrix();
    if (simulationSpace == GPUSimulationSpace::Local) m = transform()->worldToLocalMatrix() * m;
    particleData->UpdateMeshTargetMatrix(m);
}

// Builds a hidden twin of the skinned emitter that shares its bones, so the animation moves both.
// The twin wears the converted mesh and the capture material, and the capture camera draws it into
// smePositions_, where the particles read their birth points.
void GPUParticleSystem::PrepareSkinnedMesh() {
    if (!skinnedMeshEmitter || !particleData) return;
    // First, because it creates smePositions_, which is handed to the buffers below.
    SetupSkinnedMeshEmitterCamera();
    if (skinnedMeshEmitterConvertedMesh) skinnedMeshEmitterConvertedMesh->Destroy();
    skinnedMeshEmitterConvertedMesh = nullptr;
    try {
        skinnedMeshEmitterConvertedMesh = U::ProcessSkinnedMesh(skinnedMeshEmitter->sharedMesh());
    } catch (const Error& e) {
        Log::Error("[Particles] no skinned emitter: " + e.Message());
        return;
    }
    particleData->UpdateSkinnedMeshEmitterTexture(smePositions_);

    DestroyMade(sme_);
    // The copy follows the emitter's skeleton: same bones, the converted mesh.
    Ref<SceneObject> source = skinnedMeshEmitter->sceneObject();
    sme_ = SceneObject::Create("SME");
    Hide(sme_);
    sme_->layer(std::clamp(smeLayer, 0, 31));
    Ref<Transform> t = sme_->transform();
    // The twin gets the same parent and the same local placement as the original, so their world
    // transforms agree. UpdateEmitterMatrix uses the twin's transform for this shape.
    t->SetParent(source->transform()->parent(), false);
    t->localPosition(source->transform()->localPosition());
    t->localRotation(source->transform()->localRotation());
    t->localScale(source->transform()->localScale());
    skinnedMeshEmitterTransform = t;
    skinnedMeshEmitterSME_ = sme_->AddComponent<SkinnedMeshRenderer>();
    skinnedMeshEmitterSME_->sharedMesh(skinnedMeshEmitterConvertedMesh);
    skinnedMeshEmitterSME_->bones(skinnedMeshEmitter->bones());
    skinnedMeshEmitterSME_->rootBone(skinnedMeshEmitter->rootBone());
    skinnedMeshEmitterSME_->shadowCastingMode(ShadowCastingMode::Off);

    if (!skinnedMeshEmitterMaterial_) {
        Ref<Shader> s = Shader::Find("Hidden/SkinnedMeshPosition");
        if (!s) {
            Log::Error("[Particles] the capture shader 'Hidden/SkinnedMeshPosition' is missing");
            return;
        }
        skinnedMeshEmitterMaterial_ = MakeRef<Material>(s);
    }
    // One entry for each submesh, since a submesh without a material of its own would be left out
    // of the capture.
    skinnedMeshEmitterSME_->sharedMaterials(std::vector<Ref<Material>>(
        static_cast<std::size_t>(std::max(1, skinnedMeshEmitterConvertedMesh->subMeshCount())),
        skinnedMeshEmitterMaterial_));
    // Kept off between captures so that ordinary cameras do not draw it;
    // RenderSkinnedMeshEmitterPositions turns it on for a single render.
    skinnedMeshEmitterSME_->enabled(false);
}

void GPUParticleSystem::SetupSkinnedMeshEmitterCamera() {
    if (!skinnedMeshEmitterCam) {
        auto o = SceneObject::Create("SkinnedMeshEmitterCamera");
        Hide(o);
        Ref<Transform> t = o->transform();
        const Vector3 at = transform()->position();
        t->position(at + Vector3(0, 0, 10));
        // Parented with its world position kept, so the camera follows the emitter and its twin is
        // less likely to be culled. The rotation is set afterwards, in world space, to look back
        // at the system.
        if (skinnedMeshEmitter) t->SetParent(skinnedMeshEmitter->transform(), true);
        t->rotation(Quaternion::LookRotation(at - t->position()));
        skinnedMeshEmitterCamTransform = t;
        skinnedMeshEmitterCam = o->AddComponent<Camera>();
        // A disabled camera does not render by itself; the capture calls Render when it needs a
        // picture. The clear colour is all zeros, so texels that no triangle covers hold zero.
        skinnedMeshEmitterCam->enabled(false);
        skinnedMeshEmitterCam->clearFlags(CameraClearFlags::SolidColor);
        skinnedMeshEmitterCam->backgroundColor(Color(0, 0, 0, 0));
        skinnedMeshEmitterCam->allowMSAA(false);
        skinnedMeshEmitterCam->allowHDR(false);
        UpdateSkinnedMeshEmitterCameraLayer();
    }
    UpdateskinnedMeshEmitterPositionTexture();
}

void GPUParticleSystem::UpdateskinnedMeshEmitterPositionTexture() {
    const int r = Side(skinnedMeshEmitterResolution);
    // The target is kept until the resolution changes, because it is asked for from several
    // places. A changed precision alone does not rebuild it.
    if (!smePositions_ || smePositions_->width() != r || smePositions_->height() != r) {
        if (smePositions_) smePositions_->Destroy();
        RenderTextureDescriptor d{r,
                                  r,
                                  precision == RenderTexturePrecision::Float ? RenderTextureFormat::ARGBFloat
                                                                             : RenderTextureFormat::ARGBHalf,
                                  16,
                                  1,
                                  false,
                                  false};
        smePositions_ = MakeRef<RenderTexture>(d);
        smePositions_->name("SME Positions");
        // Each texel is a position. Blending neighbours would give points between two unrelated
        // triangles, off the surface.
        smePositions_->filterMode(FilterMode::Point);
        smePositions_->wrapMode(TextureWrapMode::Clamp);
        smePositions_->Create();
    }
    if (skinnedMeshEmitterCam) skinnedMeshEmitterCam->targetTexture(smePositions_);
}

void GPUParticleSystem::UpdateSkinnedMeshEmitterCameraLayer() {
    if (skinnedMeshEmitterCam)
        skinnedMeshEmitterCam->cullingMask(static_cast<int>(1u << (static_cast<unsigned>(smeLayer) % 32u)));
}

// Draws the twin's current pose into smePositions_. It must run before the passes of the same
// step, or particles would be born on the previous pose.
void GPUParticleSystem::RenderSkinnedMeshEmitterPositions() {
    if (!skinnedMeshEmitterSME_) return;
    if (!skinnedMeshEmitterCam) SetupSkinnedMeshEmitterCamera();
    skinnedMeshEmitterSME_->enabled(true);
    skinnedMeshEmitterCam->Render();
    skinnedMeshEmitterSME_->enabled(false);
}

void GPUParticleSystem::DeactivateSkinnedMeshEmitter() {
    if (skinnedMeshEmitterCam) {
        Ref<SceneObject> o = skinnedMeshEmitterCam->sceneObject();
        // The camera is a child of the emitter's object and may have gone with it, so its object
        // is tested before it is destroyed.
        if (o) SceneObject::DestroyImmediate(o);
    }
    skinnedMeshEmitterCam = nullptr;
    skinnedMeshEmitterCamTransform = nullptr;
    if (smePositions_) smePositions_->Destroy();
    smePositions_ = nullptr;
    if (skinnedMeshEmitterConvertedMesh) skinnedMeshEmitterConvertedMesh->Destroy();
    skinnedMeshEmitterConvertedMesh = nullptr;
}

} // namespace Engine
