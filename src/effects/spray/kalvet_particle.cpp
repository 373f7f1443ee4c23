/*
 * Simulates particles on the GPU, with their state in float textures, and draws them through one
 * combined mesh. OnEnable builds the mesh, seeds the state and registers Draw; OnUpdate steps the
 * state, and Draw shows the newest one to cameras that see the owner's layer. The textures come in
 * pairs that swap roles at each step: set 1 is read, set 2 is written and then drawn. A particle
 * is found by its column, carried in the mesh's uv2, and its row, supplied by each draw call.
 */
#include "effects/spray/kalvet_particle.h"

#include "core/log/debug_helper.h"
#include "engine/base/log.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/graphics.h"
#include "engine/graphics/system_info.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "render/settings/rp_setting_excuter.h"

#include <algorithm>
#include <cmath>

using Engine::Ref;
using Engine::Vector3;
using Engine::Vector4;

namespace {

// Degrees a second into half-angle radians a second.
constexpr float kHalfDegToRad = 0.008726646f;
constexpr int kMaxVertices = 65536;

struct Ids {
    int emitterSize = Engine::Shader::PropertyToID("_EmitterSize");
    int direction = Engine::Shader::PropertyToID("_Direction");
    int noiseOffset = Engine::Shader::PropertyToID("_NoiseOffset");
    int acceleration = Engine::Shader::PropertyToID("_Acceleration");
    int noiseParams = Engine::Shader::PropertyToID("_NoiseParams");
    int spinParams = Engine::Shader::PropertyToID("_SpinParams");
    int config = Engine::Shader::PropertyToID("_Config");
    int lifeParams = Engine::Shader::PropertyToID("_LifeParams");
    int positionBuffer = Engine::Shader::PropertyToID("_PositionBuffer");
    int velocityBuffer = Engine::Shader::PropertyToID("_VelocityBuffer");
    int rotationBuffer = Engine::Shader::PropertyToID("_RotationBuffer");
    int bufferOffset = Engine::Shader::PropertyToID("_BufferOffset");
    static const Ids& Get() {
        static const Ids ids;
        return ids;
    }
};

int VertexCount(const Ref<Engine::Mesh>& m) {
    return m ? m->vertexCount() : 0;
}

// Appends one shape's attribute, or count zeros when the mesh has a different number of them.
// Without the filler, the normals, tangents or uv of later copies would slide onto the wrong
// vertices.
template <class T>
void Append(std::vector<T>& out, const std::vector<T>& in, std::size_t count) {
    if (in.size() == count)
        out.insert(out.end(), in.begin(), in.end());
    else
        out.resize(out.size() + count, T{});
}

} // namespace

// ---- the combined mesh ----

void CombineMesh::CombineMeshes(const std::vector<Ref<Engine::Mesh>>& shapes) {
    // The old mesh goes first, so bad input leaves mesh_ null and copies_ 0 rather than the
    // earlier shapes.
    Destroy();
    if (shapes.empty()) {
        Engine::Log::Error("must be import mesh");
        return;
    }
    int all = 0;
    for (const auto& s : shapes) all += VertexCount(s);
    if (all == 0) {
        Engine::Log::Error("must be import correct mesh");
        return;
    }
    const std::size_t n = shapes.size();
    int vertices = 0, indices = 0, copies = 0;
    // Cycles through the shapes until One_Line_Count copies are made or the next would bring the
    // total to kMaxVertices. With one shape of 24 vertices, 2730 copies take 65520 and another
    // would make 65544, so the loop ends there at the latest. An empty shape still uses up a copy
    // number.
    while (copies < One_Line_Count) {
        const auto& s = shapes[static_cast<std::size_t>(copies) % n];
        int v = VertexCount(s);
        if (vertices + v >= kMaxVertices) break;
        vertices += v;
        indices += v ? static_cast<int>(s->triangles().size()) : 0;
        ++copies;
    }
    std::vector<Vector3> pos, nor;
    std::vector<Vector4> tan;
    std::vector<Engine::Vector2> uv, uv2;
    std::vector<int> tri;
    pos.reserve(static_cast<std::size_t>(vertices));
    nor.reserve(pos.capacity()), tan.reserve(pos.capacity()), uv.reserve(pos.capacity()),
        uv2.reserve(pos.capacity());
    tri.reserve(static_cast<std::size_t>(indices));
    for (int k = 0; k < copies; ++k) {
        const auto& s = shapes[static_cast<std::size_t>(k) % n];
        const std::size_t v = static_cast<std::size_t>(VertexCount(s));
        if (v == 0) continue;
        const int first = static_cast<int>(pos.size());
        pos.insert(pos.end(), s->vertices().begin(), s->vertices().end());
        Append(nor, s->normals(), v);
        Append(tan, s->tangents(), v);
        Append(uv, s->uv(), v);
        // The vertices of copy k get the centre of column k in the state textures, which are
        // One_Line_Count texels wide; the half texel keeps the lookup off the border between two
        // particles.
        uv2.resize(uv2.size() + v, Engine::Vector2((static_cast<float>(k) + 0.5f) / One_Line_Count, 0));
        for (int i : s->triangles()) tri.push_back(first + i);
    }
    mesh_ = Engine::MakeRef<Engine::Mesh>();
    mesh_->name("KalvetParticleMesh");
    mesh_->vertices(std::move(pos));
    mesh_->normals(std::move(nor));
    mesh_->tangents(std::move(tan));
    mesh_->uv(std::move(uv));
    mesh_->uv2(std::move(uv2));
    mesh_->triangles(tri);
    mesh_->bounds(Engine::Bounds({0, 0, 0}, {1000, 1000, 1000}));
    copies_ = copies;
}

void CombineMesh::Destroy() {
    if (mesh_) mesh_->Destroy();
    mesh_ = nullptr;
    copies_ = 0;
}

// ---- the component ----

KalvetParticle::KalvetParticle() = default;

KalvetParticle::~KalvetParticle() {
    Release();
}

int KalvetParticle::bufferRows() const noexcept {
    // At least one row, and no more than a texture can hold.
    const std::int64_t m = std::max(_maxParticles, 1);
    // Rounds up to whole rows, in 64 bits so that the addition cannot overflow: One_Line_Count
    // particles need 1 row, one more needs 2.
    const std::int64_t rows = (m + CombineMesh::One_Line_Count - 1) / CombineMesh::One_Line_Count;
    return static_cast<int>(std::min<std::int64_t>(rows, std::max(Engine::SystemInfo::maxTextureSize(), 1)));
}

bool KalvetParticle::Running() const {
    // Without _isDebug, leaving quality 3 later pauses stepping and drawing. Reaching it later
    // starts nothing until the component is enabled again, because OnEnable returned before
    // building.
    return _isDebug || RPS::CurrentGameQuality() == 3;
}

bool KalvetParticle::Supported() const {
    if (!_shader || !_shader->isSupported()) return false;
    // One of the two formats is enough. Initialise falls back to ARGBFloat without testing it, so
    // it depends on this check.
    return Engine::SystemInfo::SupportsRenderTextureFormat(Engine::RenderTextureFormat::ARGBHalf) ||
           Engine::SystemInfo::SupportsRenderTextureFormat(Engine::RenderTextureFormat::ARGBFloat);
}

void KalvetParticle::OnEnable() {
    if (!Supported()) {
        Util::DebugTools::DebugHelper::Log("kalvet particle is not supported!",
                                           Util::DebugTools::DebugTypeEnum::Base);
        enabled(false);
        return;
    }
    if (!Running()) return;
    // mesh_, the textures, material_ and commandBuffer_ are made and released together; OnUpdate
    // and Draw test mesh_ and rely on the others being there.
    mesh_ = Engine::MakeRef<CombineMesh>();
    mesh_->CombineMeshes(_shapes);
    Initialise();
    drawing_ =
        Engine::AfterOpaqueForwardPass::OnRendering::Bind(Ref<KalvetParticle>(this), &KalvetParticle::Draw);
    Engine::AfterOpaqueForwardPass::rendering().Add(drawing_);
}

void KalvetParticle::OnDisable() {
    // Draw must be off the pass before Release, as it uses what Release frees.
    if (drawing_ != nullptr) Engine::AfterOpaqueForwardPass::rendering().Remove(drawing_);
    drawing_ = nullptr;
    Release();
}

Ref<Engine::RenderTexture> KalvetParticle::MakeState(const char* name) const {
    auto rt = Engine::MakeRef<Engine::RenderTexture>(Engine::RenderTextureDescriptor{
        CombineMesh::One_Line_Count, bufferRows(), format_, 0, 1, false, false});
    rt->name(name);
    // Neighbouring texels belong to different particles, so filtering must not blend them.
    rt->filterMode(Engine::FilterMode::Point);
    rt->wrapMode(Engine::TextureWrapMode::Repeat);
    rt->Create();
    return rt;
}

void KalvetParticle::Initialise() {
    format_ = Engine::SystemInfo::SupportsRenderTextureFormat(Engine::RenderTextureFormat::ARGBHalf)
                  ? Engine::RenderTextureFormat::ARGBHalf
                  : Engine::RenderTextureFormat::ARGBFloat;
    position1_ = MakeState("KalvetParticle Position 1");
    position2_ = MakeState("KalvetParticle Position 2");
    velocity1_ = MakeState("KalvetParticle Velocity 1");
    velocity2_ = MakeState("KalvetParticle Velocity 2");
    rotation1_ = MakeState("KalvetParticle Rotation 1");
    rotation2_ = MakeState("KalvetParticle Rotation 2");
    material_ = Engine::MakeRef<Engine::Material>(_shader);
    props_.clear();
    for (int i = 0, rows = bufferRows(); i < rows; ++i)
        props_.push_back(Engine::MakeRef<Engine::MaterialPropertyBlock>());
    commandBuffer_ = Engine::MakeRef<Engine::CommandBuffer>("KalvetParticle");
    launched_ = 0;
    noiseOffset_ = {0, 0, 0};
    // A step of 0 seconds loads the settings for the seed passes without moving the noise;
    // launched_ and noiseOffset_ must be reset before it.
    SetShaderValues(0);
    // Passes 0 to 2 write the starting state into set 2, because Advance swaps first and then
    // reads it as set 1.
    Engine::Graphics::Blit(nullptr, position2_, material_, 0);
    Engine::Graphics::Blit(nullptr, velocity2_, material_, 1);
    Engine::Graphics::Blit(nullptr, rotation2_, material_, 2);
}

void KalvetParticle::SetShaderValues(float dt) {
    const Ids& id = Ids::Get();
    Engine::Material& m = *material_;
    m.SetVector(id.emitterSize, Vector4(_emitterSize.x, _emitterSize.y, _emitterSize.z, 0));
    m.SetVector(id.direction, Vector4(_initialVelocity.x, _initialVelocity.y, _initialVelocity.z, 0));
    // The noise drifts along the acceleration, or upwards when there is none, since a zero vector
    // has no direction.
    Vector3 drift = _acceleration.sqrMagnitude() > 0 ? _acceleration.normalized() : Vector3(0, 1, 0);
    noiseOffset_ = noiseOffset_ + drift * (_noiseMotion * dt);
    m.SetVector(id.noiseOffset, Vector4(noiseOffset_.x, noiseOffset_.y, noiseOffset_.z, 0));
    // The fourth value is the drag factor of this step. With _drag 2, a step of 0.1 s gives 0.819,
    // and two of them multiply to 0.670, the same as one step of 0.2 s.
    m.SetVector(id.acceleration,
                Vector4(_acceleration.x, _acceleration.y, _acceleration.z, std::exp(-_drag * dt)));
    m.SetVector(id.noiseParams, Vector4(_noiseFrequency, _noiseAmplitude, 0, 0));
    m.SetVector(id.spinParams,
                Vector4(_spin * kHalfDegToRad, _speedToSpin * kHalfDegToRad, _spinRandomness, 0));
    m.SetVector(id.config, Vector4(static_cast<float>(CombineMesh::One_Line_Count),
                                   static_cast<float>(bufferRows()), dt, Engine::Time::time()));
    // With 1000 particles, a life of 5 s and steps of 0.02 s, each step launches 4, so 250 steps
    // launch them all. One long step adds at most max, and a life of 0 or less launches everything
    // at once.
    const float max = static_cast<float>(_maxParticles);
    // All particles are launched over one life; the count may pass the capacity on the last step.
    if (launched_ < max && _aliveLife > 0)
        launched_ += std::min(max, dt / _aliveLife * max);
    else if (launched_ < max)
        launched_ = max;
    m.SetVector(id.lifeParams, Vector4(_aliveLife, launched_, _stopPlane, 0));
}

void KalvetParticle::OnUpdate() {
    if (Running() && mesh_ && mesh_->_mesh()) Advance();
}

void KalvetParticle::Advance() {
    const float dt = Engine::Time::frameCount() <= 1 ? 0.1f : Engine::Time::deltaTime();
    SetShaderValues(dt);
    // After the swap, set 1 holds the last finished state and set 2 can be overwritten; a pass
    // must not read the texture it writes.
    std::swap(position1_, position2_);
    std::swap(velocity1_, velocity2_);
    std::swap(rotation1_, rotation2_);
    const Ids& id = Ids::Get();
    // The velocity and rotation passes read position1_ too, so they work from the positions before
    // this step, not those pass 3 has just written.
    material_->SetTexture(id.positionBuffer, position1_);
    material_->SetTexture(id.velocityBuffer, velocity1_);
    material_->SetTexture(id.rotationBuffer, rotation1_);
    Engine::Graphics::Blit(position1_, position2_, material_, 3);
    Engine::Graphics::Blit(velocity1_, velocity2_, material_, 4);
    Engine::Graphics::Blit(rotation1_, rotation2_, material_, 5);
}

void KalvetParticle::Draw(Engine::ScriptableRenderContext& context, Engine::RenderingData& data) {
    Engine::Camera* camera = data.cameraData.camera;
    if (!camera || !Owner()) return;
    if ((camera->cullingMask() & (1 << Owner()->layer())) == 0) return;
    if (!Running() || !mesh_ || !mesh_->_mesh() || !_particleMaterial) return;
    const Ids& id = Ids::Get();
    commandBuffer_->Clear();
    const int rows = bufferRows();
    commandBuffer_->SetViewProjectionMatrices(data.cameraData.viewMatrix, data.cameraData.projectionMatrix);
    const auto& world = Owner()->RawTransform()->localToWorldMatrix();
    // props_ was sized in Initialise, so its size also limits the loop if _maxParticles has been
    // raised since.
    for (int i = 0; i < rows && i < static_cast<int>(props_.size()); ++i) {
        auto& block = props_[static_cast<std::size_t>(i)];
        block->SetTexture(id.positionBuffer, position2_);
        block->SetTexture(id.rotationBuffer, rotation2_);
        // The centre of row i: with 4 rows the offsets are 0.125, 0.375, 0.625 and 0.875.
        block->SetVector(id.bufferOffset,
                         Vector4(0, (static_cast<float>(i) + 0.5f) / static_cast<float>(rows), 0, 0));
        commandBuffer_->DrawMesh(mesh_->_mesh(), world, _particleMaterial, 0, 0, block);
    }
    commandBuffer_->SetViewProjectionMatrices(data.cameraData.viewMatrix, data.cameraData.projectionMatrix);
    context.ExecuteCommandBuffer(commandBuffer_);
}

// Can run more than once, as from OnDisable and then the destructor: emptied handles leave the
// second run nothing to free.
void KalvetParticle::Release() {
    for (auto* rt : {&position1_, &position2_, &velocity1_, &velocity2_, &rotation1_, &rotation2_}) {
        if (*rt) (*rt)->Destroy();
        *rt = nullptr;
    }
    material_ = nullptr;
    if (mesh_) mesh_->Destroy();
    mesh_ = nullptr;
    if (commandBuffer_) commandBuffer_->Clear();
    commandBuffer_ = nullptr;
    props_.clear();
}
