/*
 * Holds one particle system's state in textures and advances it by drawing shader passes over
 * them, one texel per particle. The Update methods and keyword switches draw nothing: they store
 * values on the pass materials, which the next draw uses. A frame therefore sets its inputs first,
 * then runs Emit, StepMeta, StepVelocity and StepPosition in that order, because the later passes
 * read the birth mask and the results of the earlier ones. Passes take their input from the first
 * texture of a pair, write the twin and copy it back, so the first texture is current between
 * steps.
 */
#include "engine/particles/gpu_particle_buffer.h"

#include "engine/base/error.h"
#include "engine/base/log.h"
#include "engine/graphics/graphics.h"
#include "engine/graphics/shader.h"
#include "engine/math/random.h"
#include "engine/particles/gpu_particle_evaluation.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>

namespace Engine {

namespace {

// Makes a new material on each call, so inputs and keywords set for one buffer do not reach
// another buffer that uses the same shader. A missing shader throws here, while the buffer is
// being constructed, and not at the first draw.
Ref<Material> PassMaterial(const char* shaderName) {
    Ref<Shader> s = Shader::Find(shaderName);
    if (!s) throw StateError(fmt::format("the particle pass shader '{}' is missing", shaderName));
    auto m = MakeRef<Material>(s);
    m->name(shaderName);
    return m;
}

using H = GPUParticleSystemEvaluationHelper;

// Indexed directly by EmitterShape for values 0 to 6 only. After CONE the order differs from the
// enum: index 7 is MESH here, while EmitterShape::Texture is 7. SetEmitterShape picks those last
// two by name. Keep the first seven in enum order when adding a shape.
const char* const kShapeKeywords[] = {"POINT",  "EDGE", "CIRCLE", "BOX",           "HEMISPHERE",
                                      "SPHERE", "CONE", "MESH",   "TEXTUREEMITTER"};

} // namespace

// The order of the steps matters. Textures and materials must exist before BindState joins them,
// and ResetSeed must run before the first resetPosition draw, since it binds the random values
// which that pass scatters positions from.
GPUParticleSystemBuffer::GPUParticleSystemBuffer(int width, int height, RenderTextureFormat precision,
                                                 ParticleType particleType, int seed)
    : width_(width)
    , height_(height) {
    // Checked before anything is allocated. Both sides may be 1 to 4096, so the largest buffer
    // holds 4096 x 4096 = 16,777,216 slots.
    if (width < 1 || height < 1 || width > 4096 || height > 4096)
        throw ArgumentError(fmt::format("a particle buffer of {} x {} texels cannot be made", width, height));
    // A format other than the two allowed ones is not an error: it silently becomes ARGBFloat.
    if (precision != RenderTextureFormat::ARGBHalf && precision != RenderTextureFormat::ARGBFloat)
        precision = RenderTextureFormat::ARGBFloat;
    // Despite its label this is the birth mask that Emit draws; the random values live in random_.
    // It needs no twin, because Emit redraws it without reading its old content.
    newParticle_ = MakeState("Random Buffer", RenderTextureFormat::R8);
    meta1_ = MakeState("Meta 1", precision);
    velocity1_ = MakeState("Velocity 1", precision);
    position1_ = MakeState("Position 1", precision);
    meta2_ = MakeState("Meta 2", precision);
    velocity2_ = MakeState("Velocity 2", precision);
    position2_ = MakeState("Position 2", precision);

    calculateSpawn = PassMaterial("GPUParticles/Internal/Spawner");
    calculateMeta = PassMaterial("GPUParticles/Internal/Meta");
    calculateVelocity = PassMaterial("GPUParticles/Internal/Velocity");
    calculatePosition = PassMaterial("GPUParticles/Internal/Position");
    resetMeta = PassMaterial("GPUParticles/Internal/ResetMetaBuffer");
    resetPosition = PassMaterial("GPUParticles/Internal/ResetPositionBuffer");

    // Set here because Setup switches TRAILS on the spawn, velocity and position passes but not on
    // this one, and the draw below already depends on it.
    Switch(*resetPosition, "TRAILS", particleType == ParticleType::Trails);
    BindState();
    ResetSeed(seed, width, height);
    Graphics::Blit(position1_, position2_, resetPosition, 0);
    // Both position textures start out equal, so the first StepPosition reads the scattered
    // positions from position1_.
    Graphics::CopyTexture(position2_, position1_);
    Setup(particleType);
}

// Release() may already have been called by hand; the second run then finds null handles and has
// nothing left to destroy.
GPUParticleSystemBuffer::~GPUParticleSystemBuffer() {
    Release();
}

// Point filtering and clamping matter because texels are separate particles: blending neighbours
// would mix the state of unrelated slots. Both textures of a pair come from here with the same
// size and format, which the copy in Step relies on.
Ref<RenderTexture> GPUParticleSystemBuffer::MakeState(const char* name, RenderTextureFormat format) {
    auto rt = MakeRef<RenderTexture>(RenderTextureDescriptor{width_, height_, format, 0, 1, false, false});
    rt->name(name);
    rt->filterMode(FilterMode::Point);
    rt->wrapMode(TextureWrapMode::Clamp);
    rt->Create();
    return rt;
}

// Destroys the textures explicitly, so their memory goes even if someone still holds a handle from
// one of the getters. Afterwards the materials are null, and the step, input and keyword methods
// dereference them without a check.
void GPUParticleSystemBuffer::Release() {
    for (auto* rt : {&newParticle_, &meta1_, &velocity1_, &position1_, &meta2_, &velocity2_, &position2_}) {
        if (*rt) (*rt)->Destroy();
        *rt = nullptr;
    }
    if (random_) random_->Destroy();
    random_ = nullptr;
    // Pass materials live while a handle does: this was the only one.
    for (auto* m : {&calculateSpawn, &calculateMeta, &calculateVelocity, &calculatePosition, &resetMeta,
                    &resetPosition})
        *m = nullptr;
}

// Turning a keyword off touches the material only if the keyword is on, so repeating the same
// setting each frame costs no more than a lookup.
void GPUParticleSystemBuffer::Switch(Material& m, std::string_view keyword, bool on) {
    if (on)
        m.EnableKeyword(keyword);
    else if (m.IsKeywordEnabled(keyword))
        m.DisableKeyword(keyword);
}

// Binds only the first texture of each pair. Step copies its result back there, so these bindings
// stay valid from frame to frame and need no swapping. It also means that StepVelocity sees the
// meta written by StepMeta in the same frame, and StepPosition sees the new velocity.
void GPUParticleSystemBuffer::BindState() {
    calculateMeta->SetTexture("_NewParticle", newParticle_);
    calculateMeta->SetTexture("_Meta", meta1_);
    calculateMeta->SetTexture("_Position", position1_);
    for (Material* m : {calculateVelocity.Get(), calculatePosition.Get()}) {
        m->SetTexture("_NewParticle", newParticle_);
        m->SetTexture("_Meta", meta1_);
        m->SetTexture("_Velocity", velocity1_);
        m->SetTexture("_Position", position1_);
    }
}

void GPUParticleSystemBuffer::Setup(ParticleType particleType) {
    const bool trails = particleType == ParticleType::Trails;
    Switch(*calculateSpawn, "TRAILS", trails);
    calculateSpawn->SetInt("_MapWidth", width_);
    calculateSpawn->SetInt("_MapHeight", height_);
    for (Material* m : {calculateVelocity.Get(), calculatePosition.Get()}) {
        Switch(*m, "TRAILS", trails);
        if (trails) m->SetFloat("_FollowSegment", 1.0f / static_cast<float>(width_));
    }
    BindState();
    resetPosition->SetTexture("_Position", position1_);
}

// Reseeds the generator that other users of Random share, so their later draws change too. Only
// resetPosition is given the new texture, and nothing is drawn here: a new seed moves no particle
// until Reset() runs. The size comes from the arguments and not from width_ and height_; the
// constructor passes the same values.
void GPUParticleSystemBuffer::ResetSeed(int seed, int width, int height) {
    Random::InitState(seed);
    auto tex = MakeRef<Texture2D>(width, height, TextureFormat::RFloat, false);
    tex->filterMode(FilterMode::Point);
    std::vector<Color> values(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    // Only red is filled, as the texture has that single channel.
    for (auto& v : values) v = Color(Random::value(), 0, 0, 0);
    tex->SetPixels(values);
    tex->Apply(false);
    // The old texture is dropped only once its replacement is filled and uploaded.
    if (random_) random_->Destroy();
    random_ = tex;
    resetPosition->SetTexture("_RandomValues", random_);
}

// Flooring lets a caller pass a running fractional count. Emit(0, 0.6) becomes 0 to 0 and marks
// nothing; Emit(0.6, 1.2) becomes 0 to 1 and marks slot 0. If each start equals the previous end,
// no slot is skipped or born twice. The mask keeps its content until the next call, so call this
// every frame, with an empty range such as (41, 41) when nothing spawns; otherwise the steps see
// the last births again.
void GPUParticleSystemBuffer::Emit(float startID, float endID) {
    calculateSpawn->SetFloat("_StartID", std::floor(startID));
    calculateSpawn->SetFloat("_EndID", std::floor(endID));
    Graphics::Blit(nullptr, newParticle_, calculateSpawn, 0);
}

// A pass cannot dependably read the texture it is drawing into, so it writes the twin. The copy
// back is what makes the result visible to the other passes, which have the first texture bound.
void GPUParticleSystemBuffer::Step(Material& pass, const Ref<RenderTexture>& first,
                                   const Ref<RenderTexture>& second) {
    Graphics::Blit(first, second, Ref<Material>(&pass), 0);
    Graphics::CopyTexture(second, first);
}

void GPUParticleSystemBuffer::StepMeta() {
    Step(*calculateMeta, meta1_, meta2_);
}
void GPUParticleSystemBuffer::StepVelocity() {
    Step(*calculateVelocity, velocity1_, velocity2_);
}
void GPUParticleSystemBuffer::StepPosition() {
    Step(*calculatePosition, position1_, position2_);
}

void GPUParticleSystemBuffer::Reset() {
    Graphics::Blit(meta1_, meta1_, resetMeta, 0);
    Graphics::Blit(velocity1_, velocity1_, resetMeta, 0);
    if (position1_ && position2_) {
        // This pass has position1_ bound as an input, so it draws into position2_ and the result
        // is copied back, as in Step.
        Graphics::Blit(position1_, position2_, resetPosition, 0);
        Graphics::CopyTexture(position2_, position1_);
    }
}

// The meta pass gets the time but no delta; the velocity and position passes get both.
void GPUParticleSystemBuffer::UpdateTime(float customTime, float customDeltaTime) {
    for (Material* m : {calculateMeta.Get(), calculateVelocity.Get(), calculatePosition.Get()})
        m->SetFloat("_CustomTime", customTime);
    calculateVelocity->SetFloat("_CustomDeltaTime", customDeltaTime);
    calculatePosition->SetFloat("_CustomDeltaTime", customDeltaTime);
}

void GPUParticleSystemBuffer::UpdateEmitterParameters(Vector3 p, Vector4 params) {
    calculatePosition->SetVector("_EmitterPosition", Vector4(p.x, p.y, p.z, 1));
    calculateVelocity->SetVector("_EmitterPosition", Vector4(p.x, p.y, p.z, 1));
    calculatePosition->SetVector("_EmitterParam", params);
    calculateVelocity->SetVector("_EmitterParam", params);
}

void GPUParticleSystemBuffer::UpdateEmitterMatrix(const Matrix4x4& m) {
    calculatePosition->SetMatrix("_EmitterMatrix", m);
    calculateVelocity->SetMatrix("_EmitterMatrix", m);
}

void GPUParticleSystemBuffer::UpdateStartLifetimeSpeed(const FloatCurveBundle& life,
                                                       const FloatCurveBundle& speed, float progress) {
    // Evaluated once and sent to both passes, so they work from the same lifetime and speed.
    Vector4 v = H::EvaluateLifeTimeStartSpeed(life, speed, progress);
    calculateMeta->SetVector("_StartLifeTimeSpeed", v);
    calculateVelocity->SetVector("_StartLifeTimeSpeed", v);
}

void GPUParticleSystemBuffer::UpdateStartSizeRotation(const FloatCurveBundle& size,
                                                      const FloatCurveBundle& rot, float progress) {
    calculateMeta->SetVector("_StartSizeRot", H::EvaluateStartSizeRotation(size, rot, progress));
}

void GPUParticleSystemBuffer::UpdateTrailValues(float followSpeed) {
    calculateVelocity->SetFloat("_FollowSpeed", followSpeed);
    calculatePosition->SetFloat("_FollowSpeed", followSpeed);
}

void GPUParticleSystemBuffer::UpdateGravity(float gravity) {
    calculateVelocity->SetFloat("_Gravity", gravity);
}
void GPUParticleSystemBuffer::UpdateAirResistance(float resistance) {
    calculateVelocity->SetFloat("_AirResistance", resistance);
}
// Sends the limit but does not switch it on; LimitVelocity() sets the keyword for that.
void GPUParticleSystemBuffer::UpdateMaxVelocityOverLifetime(const SingleFloatCurveBundle& b, float progress) {
    calculateVelocity->SetFloat("_MaxVelocity", H::EvaluateSingleFloatCurveBundle(b, progress));
}
void GPUParticleSystemBuffer::UpdateCircularForceOverLifetime(const Vector3CurveBundle& b, float progress) {
    Vector3 v = H::EvaluateVector3Bundle(b, progress);
    calculateVelocity->SetVector("_CircularForceOverLifetime", Vector4(v.x, v.y, v.z, 0));
}
void GPUParticleSystemBuffer::UpdateCircularForceCenterPosition(Vector3 p) {
    calculateVelocity->SetVector("_CircularForceCenter", Vector4(p.x, p.y, p.z, 0));
}
void GPUParticleSystemBuffer::UpdateInheritVelocity(Vector3 v) {
    calculateVelocity->SetVector("_EmitterVelocity", Vector4(v.x, v.y, v.z, 0));
}
void GPUParticleSystemBuffer::UpdateForceOverLifetime(const Vector3CurveBundle& b, float progress) {
    Vector3 v = H::EvaluateVector3Bundle(b, progress);
    calculateVelocity->SetVector("_ForceOverLifetime", Vector4(v.x, v.y, v.z, 0));
}
// This texture and the vector field have separate inputs, so both can be set at once. Turbulence()
// chooses the keyword, and setting a texture does not change that choice.
void GPUParticleSystemBuffer::UpdateTurbulenceTexture(const Ref<Texture>& t) {
    calculateVelocity->SetTexture("_Turbulence", t);
}
void GPUParticleSystemBuffer::UpdateVectorField(const Ref<Texture>& t) {
    calculateVelocity->SetTexture("_TurbulenceDDD", t);
}
void GPUParticleSystemBuffer::UpdateAmplitude(const Vector3CurveBundle& b, float progress) {
    Vector3 v = H::EvaluateVector3Bundle(b, progress);
    calculateVelocity->SetVector("_Amplitude", Vector4(v.x, v.y, v.z, 0));
}
void GPUParticleSystemBuffer::UpdateFrequency(const Vector3CurveBundle& b, float progress) {
    Vector3 v = H::EvaluateVector3Bundle(b, progress);
    calculateVelocity->SetVector("_Frequency", Vector4(v.x, v.y, v.z, 0));
}
void GPUParticleSystemBuffer::UpdateTightness(float tightness) {
    calculateVelocity->SetFloat("_Tightness", tightness);
}
void GPUParticleSystemBuffer::UpdateOffset(const Vector3CurveBundle& b, float progress) {
    Vector3 v = H::EvaluateVector3Bundle(b, progress);
    calculateVelocity->SetVector("_Offset", Vector4(v.x, v.y, v.z, 0));
}

// Changes the caller's transform. The scale is replaced on each call, while the rotation adds up:
// 90 degrees at a delta of 0.02 turns it by 1.8 more each time. As the matrix goes from world to
// local, a larger scale shrinks the coordinates: at scale 2, a point 1 unit away lands at 0.5.
// Without a transform the matrix sent last stays in use.
void GPUParticleSystemBuffer::UpdateVectorFieldMatrix(const Ref<Transform>& t,
                                                      const Vector3CurveBundle& rotation,
                                                      const Vector3CurveBundle& frequency, float progress,
                                                      float customDeltaTime) {
    if (!t) return;
    t->localScale(H::EvaluateVector3Bundle(frequency, progress));
    t->Rotate(H::EvaluateVector3Bundle(rotation, progress) * customDeltaTime);
    calculateVelocity->SetMatrix("_TurbulenceMatrix", t->worldToLocalMatrix());
}

// Always fills four entries, so the arrays keep a fixed length; attractors past the fourth are
// ignored.
void GPUParticleSystemBuffer::UpdateAttractors(const std::vector<Attractor>& attractors, Vector3 center) {
    for (std::size_t i = 0; i < 4; ++i) {
        if (i < attractors.size()) {
            const Attractor& a = attractors[i];
            Vector3 p = a.attractor ? a.attractor->position() : center;
            vec_[i] = Vector4(p.x, p.y, p.z, a.attenuation);
            stren_[i] = a.strength;
            vector_ = vec_[i];
        } else {
            // An unused slot must be overwritten, or an attractor removed from the list would go
            // on pulling. Its strength of 0 marks it as idle: with two attractors, slots 2 and 3
            // get this.
            vec_[i] = Vector4(1, 1, 1, 0);
            stren_[i] = 0;
        }
    }
    // Arrays reach the material as copies: sent only when they change, a steady frame allocates
    // nothing.
    if (vec_ != sentVec_ || stren_ != sentStren_) {
        // The sent copies start empty while vec_ has four entries, so the first call always sends.
        // Arrays written straight to VelocityPass() bypass this record and would not be noticed
        // here.
        sentVec_ = vec_;
        sentStren_ = stren_;
        calculateVelocity->SetVectorArray("_Attractor", vec_);
        calculateVelocity->SetFloatArray("_Strength", stren_);
    }
}

void GPUParticleSystemBuffer::UpdateCollisionPlanes(const std::vector<Vector4>& planes,
                                                    const std::vector<Vector4>& normals) {
    // A change in either list sends both again. On a new buffer two empty lists equal the empty
    // record, so nothing is sent until there is a plane.
    if (planes == sentPlanes_ && normals == sentNormals_) return;
    sentPlanes_ = planes;
    sentNormals_ = normals;
    calculateVelocity->SetVectorArray("_PlanePosition", planes);
    calculateVelocity->SetVectorArray("_PlaneNormal", normals);
}

void GPUParticleSystemBuffer::UpdateDepthCollisionParameters(float colDist, float damping, float randomness) {
    calculateVelocity->SetFloat("_CollisionDistance", colDist);
    calculateVelocity->SetFloat("_PositionDamping", damping);
    calculateVelocity->SetFloat("_DampingRandomness", randomness);
}

void GPUParticleSystemBuffer::UpdateCollisionCamera(const Matrix4x4& MVP, const Matrix4x4& W2L,
                                                    const Matrix4x4& camToWorld, Vector3 camPosition,
                                                    Vector4 farPlane) {
    calculateVelocity->SetMatrix("_MVP", MVP);
    calculateVelocity->SetMatrix("_WorldToLocalMatrix", W2L);
    calculateVelocity->SetVector("_CameraPosition", Vector4(camPosition.x, camPosition.y, camPosition.z, 0));
    calculateVelocity->SetMatrix("_CameraToWorldMatrix", camToWorld);
    calculateVelocity->SetVector("_FarClippingPlane", farPlane);
}

void GPUParticleSystemBuffer::UpdateCollisionDepthTexture(const Ref<Texture>& depthNormals) {
    calculateVelocity->SetTexture("_CameraDepthNormalsTexture", depthNormals);
}

// Normals go to the velocity pass alone, while both passes need the positions.
void GPUParticleSystemBuffer::UpdateMeshEmitterTexture(const Ref<Texture>& positions,
                                                       const Ref<Texture>& normals) {
    calculateVelocity->SetTexture("_MeshEmitterNormals", normals);
    calculateVelocity->SetTexture("_MeshEmitterPositions", positions);
    calculatePosition->SetTexture("_MeshEmitterPositions", positions);
}
// Uses the same input as the positions of UpdateMeshEmitterTexture, so whichever is called last
// wins. The normals set there stay bound.
void GPUParticleSystemBuffer::UpdateSkinnedMeshEmitterTexture(const Ref<Texture>& rt) {
    calculateVelocity->SetTexture("_MeshEmitterPositions", rt);
    calculatePosition->SetTexture("_MeshEmitterPositions", rt);
}
void GPUParticleSystemBuffer::UpdateMeshTargetTexture(const Ref<Texture>& t) {
    calculateVelocity->SetTexture("_MeshTarget", t);
}
void GPUParticleSystemBuffer::UpdateMeshTargetMatrix(const Matrix4x4& m) {
    calculateVelocity->SetMatrix("_TargetMatrix", m);
}
void GPUParticleSystemBuffer::UpdateMeshTargetValues(const SingleFloatCurveBundle& strength,
                                                     const SingleFloatCurveBundle& attenuation,
                                                     float progress) {
    calculateVelocity->SetFloat("_MeshTargetStrength", H::EvaluateSingleFloatCurveBundle(strength, progress));
    calculateVelocity->SetFloat("_OnTarget", H::EvaluateSingleFloatCurveBundle(attenuation, progress));
}

// Clears all the shape keywords first, so at most one is on. Sphere is 5 and takes SPHERE from the
// table, the three mesh shapes share MESH, and a value outside the enum leaves none set.
void GPUParticleSystemBuffer::SetEmitterShape(EmitterShape shape) {
    for (Material* m : {calculateVelocity.Get(), calculatePosition.Get()}) {
        for (const char* k : kShapeKeywords) m->DisableKeyword(k);
        int s = static_cast<int>(shape);
        if (s >= 0 && s <= 6)
            m->EnableKeyword(kShapeKeywords[s]);
        else if (shape == EmitterShape::Texture)
            m->EnableKeyword("TEXTUREEMITTER");
        else if (shape == EmitterShape::Mesh || shape == EmitterShape::MeshFilter ||
                 shape == EmitterShape::SkinnedMeshRenderer)
            m->EnableKeyword("MESH");
    }
}

// World space has no keyword of its own: it is the absence of LOCALSIM. Both passes must agree, so
// they are switched together.
void GPUParticleSystemBuffer::SimSpace(GPUSimulationSpace simSpace) {
    Switch(*calculateVelocity, "LOCALSIM", simSpace == GPUSimulationSpace::Local);
    Switch(*calculatePosition, "LOCALSIM", simSpace == GPUSimulationSpace::Local);
}

// At most one of the two keywords is on, and Off clears both. SetCollisionType works the same way.
void GPUParticleSystemBuffer::Turbulence(TurbulenceType t) {
    Switch(*calculateVelocity, "TEXTURE", t == TurbulenceType::Texture);
    Switch(*calculateVelocity, "VECTORFIELDS", t == TurbulenceType::VectorField);
}

void GPUParticleSystemBuffer::SetCollisionType(CollisionType t) {
    Switch(*calculateVelocity, "PLANES", t == CollisionType::Planes);
    Switch(*calculateVelocity, "DEPTH", t == CollisionType::Depth);
}

void GPUParticleSystemBuffer::Attractors(bool on) {
    Switch(*calculateVelocity, "ATTRACTORS", on);
}
void GPUParticleSystemBuffer::MeshTarget(bool on) {
    Switch(*calculateVelocity, "MESHTARGET", on);
}
void GPUParticleSystemBuffer::LimitVelocity(bool on) {
    Switch(*calculateVelocity, "LIMITVELOCITY", on);
}
void GPUParticleSystemBuffer::CircularForce(bool on) {
    Switch(*calculateVelocity, "CIRCULAR_FORCE", on);
}
void GPUParticleSystemBuffer::EmitFromShell(bool on) {
    Switch(*calculatePosition, "EMITFROMSHELL", on);
    Switch(*calculateVelocity, "EMITFROMSHELL", on);
}
void GPUParticleSystemBuffer::EmitFromBase(bool on) {
    Switch(*calculatePosition, "EMITFROMBASE", on);
    Switch(*calculateVelocity, "EMITFROMBASE", on);
}

void GPUParticleSystemBuffer::UpdateParticleTypeKeywords(ParticleType particleType, int width) {
    const bool trails = particleType == ParticleType::Trails;
    for (Material* m : {calculatePosition.Get(), calculateVelocity.Get(), resetPosition.Get()})
        Switch(*m, "TRAILS", trails);
    if (trails) calculateVelocity->SetFloat("_FollowSegment", 0.5f / static_cast<float>(width));
}

std::vector<std::string> GPUParticleSystemBuffer::GetVelocityKeywords() const {
    return calculateVelocity->shaderKeywords();
}
std::vector<std::string> GPUParticleSystemBuffer::GetPositionKeywords() const {
    return calculatePosition->shaderKeywords();
}

} // namespace Engine
