/*
 * Builds the vertex and index arrays for a system's particles and hands them out as one mesh. The
 * system calls Rebuild after it steps, which writes either a quad or a copy of the chosen mesh for
 * each particle, in the object's own space, and gathers the bounds in the same pass. DrawnMesh
 * later copies the arrays into the drawn mesh, and only if a Rebuild came in between. Facing the
 * camera is left to the vertex shader, which gets a centre, a corner offset and a mode.
 */
#include "engine/cpu_particles/particle_system_renderer.h"

#include "engine/cpu_particles/particle_mesh.h"
#include "engine/cpu_particles/particle_system.h"
#include "engine/graphics/shader.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"

#include <algorithm>
#include <cmath>

namespace Engine {

namespace {

constexpr float kDegrees = 3.14159265358979f / 180.0f;

// How the vertex shader places a corner (cpu_particles.glsl): 0 where it stands, 1 facing the
// camera, 2 facing it about the world's y, 3 stretched along the velocity, 4 across a ribbon.
float ModeOf(ParticleSystemRenderMode m) {
    switch (m) {
    case ParticleSystemRenderMode::Billboard:
        return 1;
    case ParticleSystemRenderMode::Stretch:
        return 3;
    case ParticleSystemRenderMode::VerticalBillboard:
        return 2;
    default:
        // Horizontal quads end up here: their corners are already worked out in positions_, so the
        // shader has nothing to turn.
        return 0;
    }
}

// Bottom left, bottom right, top left, top right. The two triangles of kOrder share the diagonal
// from 1 to 2 and wind the same way.
constexpr Vector2 kCorners[4] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}};
constexpr int kOrder[6] = {0, 2, 1, 1, 2, 3};

} // namespace

ParticleSystemRenderer::ParticleSystemRenderer() {
    // Made by the first renderer constructed and shared by the later ones, so that they use one
    // material.
    static Ref<Material> shared = Internal::MakeParticleMaterial("Particles-Default");
    sharedMaterial(shared);
    shadowCastingMode(ShadowCastingMode::Off);
    receiveShadows(false);
}

void ParticleSystemRenderer::Rebuild(const ParticleSystem& system) {
    bounds_ = Bounds();
    // Room for a full pool at once, so that a playing system never grows its arrays.
    const bool meshes = renderMode == ParticleSystemRenderMode::Mesh;
    // A missing or unreadable mesh gives no vertices, so nothing is reserved for it.
    const std::size_t per = meshes ? (mesh && mesh->isReadable() ? mesh->vertices().size() : 0) : 4;
    const std::size_t most = static_cast<std::size_t>(system.capacity()) * per;
    // The capacity of positions_ stands for that of the other arrays. A pool of 1000 quads
    // reserves 4000 vertices and 6000 indices.
    if (positions_.capacity() < most) {
        for (auto* v : {&positions_, &velocities_}) v->reserve(most);
        colors_.reserve(most);
        for (auto* v : {&uv_, &corners_, &modes_}) v->reserve(most);
        indices_.reserve(meshes ? static_cast<std::size_t>(system.capacity()) * meshIndexCount()
                                : most / 4 * 6);
    }
    if (renderMode == ParticleSystemRenderMode::Mesh) {
        positions_.clear(), velocities_.clear(), colors_.clear();
        uv_.clear(), corners_.clear(), modes_.clear(), indices_.clear();
        // The mesh's indices replace the quad pattern, so a later switch back to quads has to
        // write it from the start.
        quadIndices_ = 0;
        PutMeshes(system);
    } else {
        PutQuads(system);
    }
    changed_ = true;
}

void ParticleSystemRenderer::PutQuads(const ParticleSystem& system) {
    // Without an owner there is no transform to work with, so the arrays are emptied as if no
    // particle lived.
    const int n = Owner() ? system.particleCount() : 0;
    const auto vertices = static_cast<std::size_t>(n) * 4;
    // Same-sized arrays are overwritten in place; the index pattern depends on the count only.
    for (auto* v : {&positions_, &velocities_}) v->resize(vertices);
    colors_.resize(vertices);
    for (auto* v : {&uv_, &corners_, &modes_}) v->resize(vertices);
    if (quadIndices_ != n) {
        indices_.resize(static_cast<std::size_t>(n) * 6);
        // Writes just the quads that were added: going from 10 to 12 particles fills quads 10 and
        // 11, and shrinking writes none.
        for (int i = std::min(quadIndices_, n); i < n; ++i)
            for (int k = 0; k < 6; ++k)
                indices_[static_cast<std::size_t>(i) * 6 + static_cast<std::size_t>(k)] = i * 4 + kOrder[k];
        quadIndices_ = n;
    }
    if (n == 0) return;
    const CpuParticle* ps = system.particles();
    const bool world = system.simulationSpace == ParticleSystemSimulationSpace::World;
    const Transform& t = *Owner()->RawTransform();
    // World particles need the inverse matrix for their centres, horizontal quads for their corner
    // offsets; other cases skip fetching it.
    const Matrix4x4 worldToLocal = world || renderMode == ParticleSystemRenderMode::HorizontalBillboard
                                       ? t.worldToLocalMatrix()
                                       : Matrix4x4::identity();
    const Matrix4x4& localToWorld = t.localToWorldMatrix();
    const bool stretch = renderMode == ParticleSystemRenderMode::Stretch;
    const bool horizontal = renderMode == ParticleSystemRenderMode::HorizontalBillboard;
    const Vector2 mode{ModeOf(renderMode), 0};
    const int tx = std::clamp(system.tilesX, 1, 1024), ty = std::clamp(system.tilesY, 1, 1024);
    const bool sheet = system.textureSheetAnimationEnabled;
    Vector3* pos = positions_.data();
    Vector3* vel = velocities_.data();
    Color* col = colors_.data();
    Vector2 *uv = uv_.data(), *corner = corners_.data(), *modes = modes_.data();
    // Starts inside out, so that the first particle sets both limits.
    Vector3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    for (int i = 0; i < n; ++i) {
        const CpuParticle& p = ps[i];
        const Vector3 centre = world ? worldToLocal.MultiplyPoint(p.position) : p.position;
        const float size = system.SizeOf(p);
        const Color color = system.ColorOf(p);
        const float c = std::cos(p.rotation * kDegrees), s = std::sin(p.rotation * kDegrees);
        float u0 = 0, u1 = 1, v0 = 0, v1 = 1;
        if (sheet) {
            const int f = system.FrameOf(p), column = f % tx, row = f / tx;
            const float w = 1.0f / static_cast<float>(tx), h = 1.0f / static_cast<float>(ty);
            // Texture v runs upwards while rows count from the top. With 4 x 2 tiles, frame 5 is
            // column 1, row 1: u from 0.25 to 0.5, v from 0 to 0.5.
            u0 = static_cast<float>(column) * w, u1 = u0 + w;
            v1 = 1 - static_cast<float>(row) * h, v0 = v1 - h;
        }
        // Pads the bounds by the full size instead of half, because the corners of a rotated quad
        // lie about 0.71 of its size from the centre.
        float reach = std::abs(size), length = 0;
        Vector3 velocity;
        if (stretch) {
            // The stretch follows the velocity in world space, so that of a local particle is
            // converted first.
            velocity = world ? p.velocity : localToWorld.MultiplyVector(p.velocity);
            // With size 0.5, lengthScale 2, speed 10 and velocityScale 0.1, the quad is 1 + 1 = 2
            // long.
            length = size * lengthScale + velocity.magnitude() * velocityScale;
            reach = std::max(reach, std::abs(length));
        }
        const std::size_t base = static_cast<std::size_t>(i) * 4;
        for (int k = 0; k < 4; ++k) {
            const Vector2 q = kCorners[k];
            const std::size_t v = base + static_cast<std::size_t>(k);
            Vector2 at{(q.x * c - q.y * s) * size, (q.x * s + q.y * c) * size};
            pos[v] = centre;
            if (horizontal) {
                // Lays the turned corner flat in the world's x-z plane and brings it into the
                // object's space. The corner offset is then cleared, or it would be passed on a
                // second time.
                pos[v] = centre + worldToLocal.MultiplyVector(Vector3(at.x, 0, at.y));
                at = {};
            } else if (stretch) {
                at = {(q.y - 0.5f) * length, q.x * size}; // along the flight, head at the particle
                vel[v] = velocity;
            }
            col[v] = color;
            uv[v] = {q.x < 0 ? u0 : u1, q.y < 0 ? v0 : v1};
            corner[v] = at;
            modes[v] = mode;
        }
        lo = {std::min(lo.x, centre.x - reach), std::min(lo.y, centre.y - reach),
              std::min(lo.z, centre.z - reach)};
        hi = {std::max(hi.x, centre.x + reach), std::max(hi.y, centre.y + reach),
              std::max(hi.z, centre.z + reach)};
    }
    bounds_ = Bounds::FromMinMax(lo, hi);
}

void ParticleSystemRenderer::PutMeshes(const ParticleSystem& system) {
    const int n = system.particleCount();
    // Rebuild has already cleared the arrays, so returning here means that nothing is drawn.
    if (n == 0 || !mesh || !Owner() || !mesh->isReadable()) return;
    const std::vector<Vector3>& shape = mesh->vertices();
    const std::vector<Color>& shapeColors = mesh->colors();
    const std::vector<Vector2>& shapeUv = mesh->uv();
    // The triangle list is kept between frames and fetched again when the mesh changes. The
    // pointer is compared as well, since two different meshes may carry the same version.
    if (meshVersion_ != mesh->version() || meshSeen_ != mesh.Get()) {
        meshIndices_ = mesh->triangles();
        meshVersion_ = mesh->version(), meshSeen_ = mesh.Get();
    }
    const CpuParticle* ps = system.particles();
    const Matrix4x4 toLocal = system.SimulationToLocal();
    Vector3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    for (int i = 0; i < n; ++i) {
        const CpuParticle& p = ps[i];
        const Vector3 centre = toLocal.MultiplyPoint(p.position);
        const float size = system.SizeOf(p);
        const Color color = system.ColorOf(p);
        const float c = std::cos(p.rotation * kDegrees), s = std::sin(p.rotation * kDegrees);
        // Taken before this particle's vertices are added. With a mesh of 24 vertices the third
        // particle starts at 48, so its index 5 becomes 53.
        const auto base = static_cast<int>(positions_.size());
        for (std::size_t k = 0; k < shape.size(); ++k) {
            const Vector3 v = shape[k];
            // Turns the vertex about z, scales it, then moves it to the particle.
            const Vector3 at = centre + Vector3(v.x * c - v.y * s, v.x * s + v.y * c, v.z) * size;
            positions_.push_back(at);
            velocities_.push_back(p.velocity);
            // Vertex colours and UVs are optional in the source mesh; vertices without them get
            // the plain particle colour and a zero UV.
            colors_.push_back(k < shapeColors.size() ? color * shapeColors[k] : color);
            uv_.push_back(k < shapeUv.size() ? shapeUv[k] : Vector2());
            // A zero corner and mode 0 tell the shader to leave the vertex where it stands.
            corners_.push_back({});
            modes_.push_back({0, 0});
            lo = {std::min(lo.x, at.x), std::min(lo.y, at.y), std::min(lo.z, at.z)};
            hi = {std::max(hi.x, at.x), std::max(hi.y, at.y), std::max(hi.z, at.z)};
        }
        for (int k : meshIndices_) indices_.push_back(base + k);
    }
    // A mesh without vertices would leave lo and hi inside out, so the empty bounds stay.
    if (!positions_.empty()) bounds_ = Bounds::FromMinMax(lo, hi);
}

// Counts the indices one particle copy takes, over all submeshes, for the reservation in Rebuild.
std::size_t ParticleSystemRenderer::meshIndexCount() const {
    if (!mesh || !mesh->isReadable()) return 0;
    std::size_t n = 0;
    for (int i = 0; i < mesh->subMeshCount(); ++i) n += mesh->GetIndices(i).size();
    return n;
}

Mesh* ParticleSystemRenderer::DrawnMesh() {
    // With nothing to draw, changed_ stays set and the old mesh keeps its contents, unused until
    // the arrays fill again.
    if (positions_.empty() || indices_.empty()) return nullptr;
    if (changed_) {
        changed_ = false;
        Internal::FillParticleMesh(drawn_, "Particles",
                                   {positions_, velocities_, colors_, uv_, corners_, modes_, indices_,
                                    positions_.capacity(), indices_.capacity()});
        // Set after the fill, because a billboard's four positions all sit at its centre and
        // bounds taken from them would ignore its size.
        drawn_->bounds(bounds_);
    }
    return drawn_.Get();
}

} // namespace Engine
