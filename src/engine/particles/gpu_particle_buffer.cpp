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

Ref<Material> PassMaterial(const char* shaderName) {
    Ref<Shader> s = Shader::Find(shaderName);
    if (!s) throw StateError(fmt::format("the particle pass shader '{}' is missing", shaderName));
    auto m = MakeRef<Material>(s);
    m->name(shaderName);
    return m;
}

using H = GPUParticleSystemEvaluationHelper;

const char* const kShapeKeywords[] = {"POINT",  "EDGE", "CIRCLE", "BOX",           "HEMISPHERE",
                                      "SPHERE", "CONE", "MESH",   "TEXTUREEMITTER"};

} // namespace

GPUParticleSystemBuffer::GPUParticleSystemBuffer(int width, int height, RenderTextureFormat precision,
                                                 ParticleType particleType, int seed)
    : width_(width)
    , height_(height) {
    if (width < 1 || height < 1 || width > 4096 || height > 4096)
        throw ArgumentError(fmt::format("a particle buffer of {} x {} texels cannot be made", width, height));
    if (precision != RenderTextureFormat::ARGBHalf && precision != RenderTextureFormat::ARGBFloat)
        precision = RenderTextureFormat::ARGBFloat;
    newParticle_ = MakeState("Random Buffer", RenderTextureFormat::R8);
    meta1_ = MakeState("Meta 1", precision);
    velocity1_ = MakeState("Velocity 1", precision);
    position1_ = MakeState("Position 1", precision);
    meta2_ = MakeState("Meta 2", precision);
    velocity2_ = MakeState("Velocity 2", precision);
    position2_ = MakeState("Position 2", precision);

    spawn_ = PassMaterial("GPUParticles/Internal/Spawner");
    meta_ = PassMaterial("GPUParticles/Internal/Meta");
    velocity_ = PassMaterial("GPUParticles/Internal/Velocity");
    position_ = PassMaterial("GPUParticles/Internal/Position");
    resetMeta_ = PassMaterial("GPUParticles/Internal/ResetMetaBuffer");
    resetPosition_ = PassMaterial("GPUParticles/Internal/ResetPositionBuffer");

    Switch(*resetPosition_, "TRAILS", particleType == ParticleType::Trails);
    BindState();
    ResetSeed(seed, width, height);
    Graphics::Blit(position1_, position2_, resetPosition_, 0);
    Graphics::CopyTexture(position2_, position1_);
    Setup(particleType);
}

GPUParticleSystemBuffer::~GPUParticleSystemBuffer() {
    Release();
}

Ref<RenderTexture> GPUParticleSystemBuffer::MakeState(const char* name, RenderTextureFormat format) {
    auto rt = MakeRef<RenderTexture>(RenderTextureDescriptor{width_, height_, format, 0, 1, false, false});
    rt->name(name);
    rt->filterMode(FilterMode::Point);
    rt->wrapMode(TextureWrapMode::Clamp);
    rt->Create();
    return rt;
}

void GPUParticleSystemBuffer::Release() {
    for (auto* rt : {&newParticle_, &meta1_, &velocity1_, &position1_, &meta2_, &velocity2_, &position2_}) {
        if (*rt) (*rt)->Destroy();
        *rt = nullptr;
    }
    if (random_) random_->Destroy();
    random_ = nullptr;
    // Pass materials live while a handle does: this was the only one.
    for (auto* m : {&spawn_, &meta_, &velocity_, &position_, &resetMeta_, &resetPosition_}) *m = nullptr;
}

void GPUParticleSystemBuffer::Switch(Material& m, std::string_view keyword, bool on) {
    if (on)
        m.EnableKeyword(keyword);
    else if (m.IsKeywordEnabled(keyword))
        m.DisableKeyword(keyword);
}

void GPUParticleSystemBuffer::BindState() {
    meta_->SetTexture("_NewParticle", newParticle_);
    meta_->SetTexture("_Meta", meta1_);
    meta_->SetTexture("_Position", position1_);
    for (Material* m : {velocity_.Get(), position_.Get()}) {
        m->SetTexture("_NewParticle", newParticle_);
        m->SetTexture("_Meta", meta1_);
        m->SetTexture("_Velocity", velocity1_);
        m->SetTexture("_Position", position1_);
    }
}

void GPUParticleSystemBuffer::Setup(ParticleType particleType) {
    const bool trails = particleType == ParticleType::Trails;
    Switch(*spawn_, "TRAILS", trails);
    spawn_->SetInt("_MapWidth", width_);
    spawn_->SetInt("_MapHeight", height_);
    for (Material* m : {velocity_.Get(), position_.Get()}) {
        Switch(*m, "TRAILS", trails);
        if (trails) m->SetFloat("_FollowSegment", 1.0f / static_cast<float>(width_));
    }
    BindState();
    resetPosition_->SetTexture("_Position", position1_);
}

void GPUParticleSystemBuffer::ResetSeed(int seed, int width, int height) {
    Random::InitState(seed);
    auto tex = MakeRef<Texture2D>(width, height, TextureFormat::RFloat, false);
    tex->filterMode(FilterMode::Point);
    std::vector<Color> values(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (auto& v : values) v = Color(Random::value(), 0, 0, 0);
    tex->SetPixels(values);
    tex->Apply(false);
    if (random_) random_->Destroy();
    random_ = tex;
    resetPosition_->SetTexture("_RandomValues", random_);
}

void GPUParticleSystemBuffer::Emit(float startID, float endID) {
    spawn_->SetFloat("_StartID", std::floor(startID));
    spawn_->SetFloat("_EndID", std::floor(endID));
    Graphics::Blit(nullptr, newParticle_, spawn_, 0);
}

void GPUParticleSystemBuffer::Step(Material& pass, const Ref<RenderTexture>& first,
                                   const Ref<RenderTexture>& second) {
    Graphics::Blit(first, second, Ref<Material>(&pass), 0);
    Graphics::CopyTexture(second, first);
}

void GPUParticleSystemBuffer::StepMeta() {
    Step(*meta_, meta1_, meta2_);
}
void GPUParticleSystemBuffer::StepVelocity() {
    Step(*velocity_, velocity1_, velocity2_);
}
void GPUParticleSystemBuffer::StepPosition() {
    Step(*position_, position1_, position2_);
}

void GPUParticleSystemBuffer::Reset() {
    Graphics::Blit(meta1_, meta1_, resetMeta_, 0);
    Graphics::Blit(velocity1_, velocity1_, resetMeta_, 0);
    if (position1_ && position2_) {
        Graphics::Blit(position1_, position2_, resetPosition_, 0);
        Graphics::CopyTexture(position2_, position1_);
    }
}

void GPUParticleSystemBuffer::UpdateTime(float customTime, float customDeltaTime) {
    for (Material* m : {meta_.Get(), velocity_.Get(), position_.Get()})
        m->SetFloat("_CustomTime", customTime);
    velocity_->SetFloat("_CustomDeltaTime", customDeltaTime);
    position_->SetFloat("_CustomDeltaTime", customDeltaTime);
}

void GPUParticleSystemBuffer::UpdateEmitterParameters(Vector3 p, Vector4 params) {
    position_->SetVector("_EmitterPosition", Vector4(p.x, p.y, p.z, 1));
    velocity_->SetVector("_EmitterPosition", Vector4(p.x, p.y, p.z, 1));
    position_->SetVector("_EmitterParam", params);
    velocity_->SetVector("_EmitterParam", params);
}

void GPUParticleSystemBuffer::UpdateEmitterMatrix(const Matrix4x4& m) {
    position_->SetMatrix("_EmitterMatrix", m);
    velocity_->SetMatrix("_EmitterMatrix", m);
}

void GPUParticleSystemBuffer::UpdateStartLifetimeSpeed(const FloatCurveBundle& life,
                                                       const FloatCurveBundle& speed, float progress) {
    Vector4 v = H::EvaluateLifeTimeStartSpeed(life, speed, progress);
    meta_->SetVector("_StartLifeTimeSpeed", v);
    velocity_->SetVector("_StartLifeTimeSpeed", v);
}

void GPUParticleSystemBuffer::UpdateStartSizeRotation(const FloatCurveBundle& size,
                                                      const FloatCurveBundle& rot, float progress) {
    meta_->SetVector("_StartSizeRot", H::EvaluateStartSizeRotation(size, rot, progress));
}

void GPUParticleSystemBuffer::UpdateTrailValues(float followSpeed) {
    velocity_->SetFloat("_FollowSpeed", followSpeed);
    position_->SetFloat("_FollowSpeed", followSpeed);
}

void GPUParticleSystemBuffer::UpdateGravity(float gravity) {
    velocity_->SetFloat("_Gravity", gravity);
}
void GPUParticleSystemBuffer::UpdateAirResistance(float resistance) {
    velocity_->SetFloat("_AirResistance", resistance);
}
void GPUParticleSystemBuffer::UpdateMaxVelocityOverLifetime(const SingleFloatCurveBundle& b, float progress) {
    velocity_->SetFloat("_MaxVelocity", H::EvaluateSingleFloatCurveBundle(b, progress));
}
void GPUParticleSystemBuffer::UpdateCircularForceOverLifetime(const Vector3CurveBundle& b, float progress) {
    Vector3 v = H::EvaluateVector3Bundle(b, progress);
    velocity_->SetVector("_CircularForceOverLifetime", Vector4(v.x, v.y, v.z, 0));
}
void GPUParticleSystemBuffer::UpdateCircularForceCenterPosition(Vector3 p) {
    velocity_->SetVector("_CircularForceCenter", Vector4(p.x, p.y, p.z, 0));
}
void GPUParticleSystemBuffer::UpdateInheritVelocity(Vector3 v) {
    velocity_->SetVector("_EmitterVelocity", Vector4(v.x, v.y, v.z, 0));
}
void GPUParticleSystemBuffer::UpdateForceOverLifetime(const Vector3CurveBundle& b, float progress) {
    Vector3 v = H::EvaluateVector3Bundle(b, progress);
    velocity_->SetVector("_ForceOverLifetime", Vector4(v.x, v.y, v.z, 0));
}
void GPUParticleSystemBuffer::UpdateTurbulenceTexture(const Ref<Texture>& t) {
    velocity_->SetTexture("_Turbulence", t);
}
void GPUParticleSystemBuffer::UpdateVectorField(const Ref<Texture>& t) {
    velocity_->SetTexture("_TurbulenceDDD", t);
}
void GPUParticleSystemBuffer::UpdateAmplitude(const Vector3CurveBundle& b, float progress) {
    Vector3 v = H::EvaluateVector3Bundle(b, progress);
    velocity_->SetVector("_Amplitude", Vector4(v.x, v.y, v.z, 0));
}
void GPUParticleSystemBuffer::UpdateFrequency(const Vector3CurveBundle& b, float progress) {
    Vector3 v = H::EvaluateVector3Bundle(b, progress);
    velocity_->SetVector("_Frequency", Vector4(v.x, v.y, v.z, 0));
}
void GPUParticleSystemBuffer::UpdateTightness(float tightness) {
    velocity_->SetFloat("_Tightness", tightness);
}
void GPUParticleSystemBuffer::UpdateOffset(const Vector3CurveBundle& b, float progress) {
    Vector3 v = H::EvaluateVector3Bundle(b, progress);
    velocity_->SetVector("_Offset", Vector4(v.x, v.y, v.z, 0));
}

void GPUParticleSystemBuffer::UpdateVectorFieldMatrix(const Ref<Transform>& t,
                                                      const Vector3CurveBundle& rotation,
                                                      const Vector3CurveBundle& frequency, float progress,
                                                      float customDeltaTime) {
    if (!t) return;
    t->localScale(H::EvaluateVector3Bundle(frequency, progress));
    t->Rotate(H::EvaluateVector3Bundle(rotation, progress) * customDeltaTime);
    velocity_->SetMatrix("_TurbulenceMatrix", t->worldToLocalMatrix());
}

void GPUParticleSystemBuffer::UpdateAttractors(const std::vector<Attractor>& attractors, Vector3 center) {
    for (std::size_t i = 0; i < 4; ++i) {
        if (i < attractors.size()) {
            const Attractor& a = attractors[i];
            Vector3 p = a.attractor ? a.attractor->position() : center;
            vec_[i] = Vector4(p.x, p.y, p.z, a.attenuation);
            stren_[i] = a.strength;
            vector_ = vec_[i];
        } else {
            vec_[i] = Vector4(1, 1, 1, 0);
            stren_[i] = 0;
        }
    }
    // Arrays reach the material as copies: sent only when they change, a steady frame allocates
    // nothing.
    if (vec_ != sentVec_ || stren_ != sentStren_) {
        sentVec_ = vec_;
        sentStren_ = stren_;
        velocity_->SetVectorArray("_Attractor", vec_);
        velocity_->SetFloatArray("_Strength", stren_);
    }
}

void GPUParticleSystemBuffer::UpdateCollisionPlanes(const std::vector<Vector4>& planes,
                                                    const std::vector<Vector4>& normals) {
    if (planes == sentPlanes_ && normals == sentNormals_) return;
    sentPlanes_ = planes;
    sentNormals_ = normals;
    velocity_->SetVectorArray("_PlanePosition", planes);
    velocity_->SetVectorArray("_PlaneNormal", normals);
}

void GPUParticleSystemBuffer::UpdateDepthCollisionParameters(float colDist, float damping, float randomness) {
    velocity_->SetFloat("_CollisionDistance", colDist);
    velocity_->SetFloat("_PositionDamping", damping);
    velocity_->SetFloat("_DampingRandomness", randomness);
}

void GPUParticleSystemBuffer::UpdateCollisionCamera(const Matrix4x4& MVP, const Matrix4x4& W2L,
                                                    const Matrix4x4& camToWorld, Vector3 camPosition,
                                                    Vector4 farPlane) {
    velocity_->SetMatrix("_MVP", MVP);
    velocity_->SetMatrix("_WorldToLocalMatrix", W2L);
    velocity_->SetVector("_CameraPosition", Vector4(camPosition.x, camPosition.y, camPosition.z, 0));
    velocity_->SetMatrix("_CameraToWorldMatrix", camToWorld);
    velocity_->SetVector("_FarClippingPlane", farPlane);
}

void GPUParticleSystemBuffer::UpdateCollisionDepthTexture(const Ref<Texture>& depthNormals) {
    velocity_->SetTexture("_CameraDepthNormalsTexture", depthNormals);
}

void GPUParticleSystemBuffer::UpdateMeshEmitterTexture(const Ref<Texture>& positions,
                                                       const Ref<Texture>& normals) {
    velocity_->SetTexture("_MeshEmitterNormals", normals);
    velocity_->SetTexture("_MeshEmitterPositions", positions);
    position_->SetTexture("_MeshEmitterPositions", positions);
}
void GPUParticleSystemBuffer::UpdateSkinnedMeshEmitterTexture(const Ref<Texture>& rt) {
    velocity_->SetTexture("_MeshEmitterPositions", rt);
    position_->SetTexture("_MeshEmitterPositions", rt);
}
void GPUParticleSystemBuffer::UpdateMeshTargetTexture(const Ref<Texture>& t) {
    velocity_->SetTexture("_MeshTarget", t);
}
void GPUParticleSystemBuffer::UpdateMeshTargetMatrix(const Matrix4x4& m) {
    velocity_->SetMatrix("_TargetMatrix", m);
}
void GPUParticleSystemBuffer::UpdateMeshTargetValues(const SingleFloatCurveBundle& strength,
                                                     const SingleFloatCurveBundle& attenuation,
                                                     float progress) {
    velocity_->SetFloat("_MeshTargetStrength", H::EvaluateSingleFloatCurveBundle(strength, progress));
    velocity_->SetFloat("_OnTarget", H::EvaluateSingleFloatCurveBundle(attenuation, progress));
}

void GPUParticleSystemBuffer::SetEmitterShape(EmitterShape shape) {
    for (Material* m : {velocity_.Get(), position_.Get()}) {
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

void GPUParticleSystemBuffer::SimSpace(GPUSimulationSpace simSpace) {
    Switch(*velocity_, "LOCALSIM", simSpace == GPUSimulationSpace::Local);
    Switch(*position_, "LOCALSIM", simSpace == GPUSimulationSpace::Local);
}

void GPUParticleSystemBuffer::Turbulence(TurbulenceType t) {
    Switch(*velocity_, "TEXTURE", t == TurbulenceType::Texture);
    Switch(*velocity_, "VECTORFIELDS", t == TurbulenceType::VectorField);
}

void GPUParticleSystemBuffer::SetCollisionType(CollisionType t) {
    Switch(*velocity_, "PLANES", t == CollisionType::Planes);
    Switch(*velocity_, "DEPTH", t == CollisionType::Depth);
}

void GPUParticleSystemBuffer::Attractors(bool on) {
    Switch(*velocity_, "ATTRACTORS", on);
}
void GPUParticleSystemBuffer::MeshTarget(bool on) {
    Switch(*velocity_, "MESHTARGET", on);
}
void GPUParticleSystemBuffer::LimitVelocity(bool on) {
    Switch(*velocity_, "LIMITVELOCITY", on);
}
void GPUParticleSystemBuffer::CircularForce(bool on) {
    Switch(*velocity_, "CIRCULAR_FORCE", on);
}
void GPUParticleSystemBuffer::EmitFromShell(bool on) {
    Switch(*position_, "EMITFROMSHELL", on);
    Switch(*velocity_, "EMITFROMSHELL", on);
}
void GPUParticleSystemBuffer::EmitFromBase(bool on) {
    Switch(*position_, "EMITFROMBASE", on);
    Switch(*velocity_, "EMITFROMBASE", on);
}

void GPUParticleSystemBuffer::UpdateParticleTypeKeywords(ParticleType particleType, int width) {
    const bool trails = particleType == ParticleType::Trails;
    for (Material* m : {position_.Get(), velocity_.Get(), resetPosition_.Get()}) Switch(*m, "TRAILS", trails);
    if (trails) velocity_->SetFloat("_FollowSegment", 0.5f / static_cast<float>(width));
}

std::vector<std::string> GPUParticleSystemBuffer::GetVelocityKeywords() const {
    return velocity_->shaderKeywords();
}
std::vector<std::string> GPUParticleSystemBuffer::GetPositionKeywords() const {
    return position_->shaderKeywords();
}

} // namespace Engine
