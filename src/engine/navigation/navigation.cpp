/*
 * Bakes marked box and mesh colliders into a Detour mesh with Recast and walks agents over it with
 * a Detour crowd. Collect copies the scene's geometry on the main thread, Build turns that copy
 * into tile data, and Install puts the result in place through Navigation::Replace. Bake runs
 * these steps in a row; BakeAsync runs Build on a worker, and the hook after each update collects
 * what is finished before it moves the crowd. The mesh, query, crowd and agent list live in one
 * shared Navigation. An agent's index_ is its place in the crowd, or -1 while it is outside, and
 * its destination is kept across both states.
 */
#include "engine/navigation/navigation.h"

#include "engine/base/error.h"
#include "engine/base/log.h"
#include "engine/physics/collider.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/scene/transform.h"

#include <recastnavigation/DetourCommon.h>
#include <recastnavigation/DetourCrowd.h>
#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/DetourNavMeshQuery.h>
#include <recastnavigation/Recast.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <future>
#include <memory>

namespace Engine {

namespace {

// When the crowd is full, addAgent gives -1, so a further agent simply stays outside it.
constexpr int kMaxAgents = 128;
// Half the size of the search box around a point: 2 units to each side and 4 up and down. Join and
// SetDestination find nothing beyond it.
const float kExtents[3] = {2, 4, 2};

// What a bake reads from the scene, taken on the main thread, and the settings it bakes with.
struct BakeInput {
    std::string name;
    // World positions, three floats to a corner; tris holds three corner indices to a triangle.
    std::vector<float> verts;
    std::vector<int> tris;
    float cellSize = 0, agentRadius = 0, agentHeight = 0, agentClimb = 0;
};

// Detour's tile data, or the reason there is none. Free of scene objects: runs on any thread.
struct BakeOutput {
    // Allocated by Detour and not freed by this struct. Whoever takes the output must give it to a
    // mesh that owns it or call dtFree.
    unsigned char* data = nullptr;
    int size = 0;
    // Empty means success; argumentError then has no meaning. Otherwise that flag chooses which
    // exception Install throws.
    std::string error;
    bool argumentError = false;
};

// Frees a Recast object on every way out of Build, including the early failures. Copying is barred
// because two copies would free it twice.
template <class T, void (*Free)(T*)>
struct Owned {
    T* p = nullptr;
    explicit Owned(T* q)
        : p(q) {}
    ~Owned() { Free(p); }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
};

// The mesh in place, its query and the crowd on it.
struct Navigation {
    // All three are null until the first bake succeeds, and they change together, since the query
    // and the crowd point into the mesh.
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtCrowd* crowd = nullptr;
    dtQueryFilter filter;
    float predictionTime = 2;
    // Every enabled agent, also those that found no place in the crowd, so that Replace can try
    // them again on the next mesh.
    std::vector<NavMeshAgent*> agents;
    // Bakes on workers, in the order they began; a bake begun later than the mesh in place wins.
    struct Pending {
        std::uint64_t order = 0;
        std::string name;
        // Only compared by address, for bakePending. The builder's destructor sets it to null, so
        // a bake may outlive its builder.
        const NavMeshBuilder* builder = nullptr;
        std::future<BakeOutput> result;
    };
    std::vector<Pending> pending;
    // bakes numbers each bake as it is counted; installed is the number of the one in place, 0
    // before the first.
    std::uint64_t bakes = 0, installed = 0;

    // The object is never deleted, so agents and builders destroyed late in the program's exit can
    // still reach it.
    static Navigation& Get() {
        static auto* n = new Navigation();
        return *n;
    }
    // Finished bakes go in first, so the crowd step of the same frame already runs on the new
    // mesh.
    Navigation() {
        FrameLoop::AfterUpdate().Add([] {
            Get().TakeFinishedBakes();
            Get().Update(Time::deltaTime());
        });
    }

    void TakeFinishedBakes();

    // Takes ownership of m. Agents must leave before the old crowd is freed, because Leave calls
    // into it, and can join only once the new one exists. An agent with no polygon of the new mesh
    // near it stays outside but keeps its destination.
    void Replace(dtNavMesh* m) {
        std::vector<NavMeshAgent*> walking = agents;
        for (auto* a : walking) a->Leave();
        dtFreeCrowd(crowd);
        dtFreeNavMeshQuery(query);
        dtFreeNavMesh(mesh);
        mesh = m;
        query = dtAllocNavMeshQuery();
        query->init(mesh, 2048);
        crowd = dtAllocCrowd();
        crowd->init(kMaxAgents, 2.0f, mesh);
        for (auto* a : walking) a->Join();
    }

    // Does nothing before the first bake or while time stands still. Otherwise the crowd is the
    // authority: its position overwrites the transform of each agent in it, so a lasting change of
    // place has to go through Move.
    void Update(float dt) {
        if (!crowd || dt <= 0) return;
        crowd->update(dt, nullptr);
        for (auto* a : agents) {
            if (a->Index() < 0 || !a->Owner()) continue;
            const dtCrowdAgent* ca = crowd->getAgent(a->Index());
            Transform& t = *a->Owner()->RawTransform();
            t.position(Vector3(ca->npos[0], ca->npos[1], ca->npos[2]));
            // The vertical part is dropped so that agents stay upright on slopes. The speed test
            // keeps a standing agent's facing and avoids normalising a vector near zero.
            const Vector3 v(ca->vel[0], 0, ca->vel[2]);
            if (a->updateRotation() && v.magnitude() > 0.01f)
                t.rotation(Quaternion::LookRotation(v.normalized()));
        }
    }
};

void AddBox(const Transform& t, const BoxCollider& box, std::vector<float>& v, std::vector<int>& tris) {
    const Vector3 h = box.size() * 0.5f, c = box.center();
    const int base = static_cast<int>(v.size() / 3);
    // The bits of i choose the corner: 1 for +x, 2 for +y, 4 for +z. So i = 5 is the corner at +x,
    // -y, +z, and the face table relies on this numbering.
    for (int i = 0; i < 8; ++i) {
        const Vector3 local(c.x + (i & 1 ? h.x : -h.x), c.y + (i & 2 ? h.y : -h.y),
                            c.z + (i & 4 ? h.z : -h.z));
        const Vector3 w = t.TransformPoint(local);
        v.insert(v.end(), {w.x, w.y, w.z});
    }
    // Faces wound so that their fronts face out (counter-clockwise seen from outside, y up).
    static const int faces[12][3] = {{2, 6, 7}, {2, 7, 3}, {0, 1, 5}, {0, 5, 4}, {0, 4, 6}, {0, 6, 2},
                                     {1, 3, 7}, {1, 7, 5}, {0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}};
    // Indices are shifted past the corners already gathered: for a second box base is 8, and its
    // first triangle is 10, 14, 15.
    for (auto& f : faces) tris.insert(tris.end(), {base + f[0], base + f[1], base + f[2]});
}

// Appends to the same lists as AddBox. With base 8 the triangle 0, 1, 2 is stored as 8, 10, 9; one
// or two indices left over at the end are ignored.
void AddMesh(const Transform& t, const MeshCollider& mesh, std::vector<float>& v, std::vector<int>& tris) {
    const int base = static_cast<int>(v.size() / 3);
    for (const Vector3& p : mesh.vertices()) {
        const Vector3 w = t.TransformPoint(p);
        v.insert(v.end(), {w.x, w.y, w.z});
    }
    const auto idx = mesh.triangles();
    // Our meshes wind clockwise seen from the front; the baker wants them the other way.
    for (std::size_t i = 0; i + 2 < idx.size(); i += 3)
        tris.insert(tris.end(), {base + idx[i], base + idx[i + 2], base + idx[i + 1]});
}

} // namespace

float NavMesh::avoidancePredictionTime() {
    return Navigation::Get().predictionTime;
}
void NavMesh::avoidancePredictionTime(float seconds) {
    Navigation::Get().predictionTime = std::max(seconds, 0.01f);
}
bool NavMesh::isBaked() {
    return Navigation::Get().mesh != nullptr;
}
// The search covers a box, the last test a sphere: with maxDistance 1, a point off by 0.9 in both
// x and y is about 1.27 away and gives false. onMesh is written before that test, so use it only
// when the result is true.
bool NavMesh::SamplePosition(Vector3 at, Vector3& onMesh, float maxDistance) {
    auto& n = Navigation::Get();
    if (!n.query) return false;
    const float p[3] = {at.x, at.y, at.z}, ext[3] = {maxDistance, maxDistance, maxDistance};
    dtPolyRef ref = 0;
    float out[3];
    // A search that finds nothing still succeeds and leaves ref at 0, so both have to be tested.
    if (dtStatusFailed(n.query->findNearestPoly(p, ext, &n.filter, &ref, out)) || !ref) return false;
    onMesh = Vector3(out[0], out[1], out[2]);
    return (onMesh - at).magnitude() <= maxDistance;
}

namespace {

// Reports failures in the output instead of throwing, so that Install can raise them on the main
// thread. It reads nothing but its input, which lets a worker run it.
BakeOutput Build(const BakeInput& in) {
    BakeOutput out;
    auto fail = [&](std::string why, bool argument = false) {
        out.error = std::move(why);
        out.argumentError = argument;
        return out;
    };
    const std::string who = "NavMeshBuilder on \"" + in.name + "\"";
    rcConfig cfg{};
    cfg.cs = in.cellSize;
    // Heights are measured in steps half as large as the cells are wide.
    cfg.ch = in.cellSize * 0.5f;
    cfg.walkableSlopeAngle = 45;
    // Height and radius round up and climb rounds down, so the agent in cells is never smaller or
    // more able than the real one. With a cell size of 0.3 the height step is 0.15: height 2
    // becomes 14 steps, climb 0.4 becomes 2, and radius 0.5 becomes 2 cells.
    cfg.walkableHeight = static_cast<int>(std::ceil(in.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(in.agentClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(in.agentRadius / cfg.cs));
    // Long border edges are split at about 12 world units, whatever the cell size.
    cfg.maxEdgeLen = static_cast<int>(12 / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    cfg.minRegionArea = 8;
    cfg.mergeRegionArea = 20 * 20;
    // Six is the most corners that a Detour polygon can have.
    cfg.maxVertsPerPoly = 6;
    cfg.detailSampleDist = cfg.cs * 6;
    cfg.detailSampleMaxError = cfg.ch;
    const int nv = static_cast<int>(in.verts.size() / 3), nt = static_cast<int>(in.tris.size() / 3);
    rcCalcBounds(in.verts.data(), nv, cfg.bmin, cfg.bmax);
    for (float f : cfg.bmin)
        if (!std::isfinite(f)) return fail(who + ": a source has a position that is not a number", true);
    for (float f : cfg.bmax)
        if (!std::isfinite(f)) return fail(who + ": a source has a position that is not a number", true);
    // Counted in doubles because the product could overflow an int. A 2000 x 2000 area with 0.3
    // cells needs about 44 million and is refused; with 0.5 cells it needs 16 million and passes.
    // This comes before the heightfield is allocated.
    const double cellsX = std::ceil((cfg.bmax[0] - cfg.bmin[0]) / cfg.cs),
                 cellsZ = std::ceil((cfg.bmax[2] - cfg.bmin[2]) / cfg.cs);
    if (cellsX * cellsZ > 4e7)
        return fail("NavMeshBuilder: the sources are too large for a cell size of " +
                        std::to_string(in.cellSize),
                    true);
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);

    // False turns off Recast's own logging and timers.
    rcContext ctx(false);
    Owned<rcHeightfield, rcFreeHeightField> solid(rcAllocHeightfield());
    if (!rcCreateHeightfield(&ctx, *solid.p, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return fail("NavMeshBuilder: out of memory");
    // Area 0 means not walkable. The next call raises only triangles that face up and slope less
    // than 45 degrees, which is why the winding in AddBox and AddMesh matters. The others are
    // still rasterised and stand as obstacles.
    std::vector<unsigned char> areas(static_cast<std::size_t>(nt), 0);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, in.verts.data(), nv, in.tris.data(), nt,
                            areas.data());
    rcRasterizeTriangles(&ctx, in.verts.data(), nv, in.tris.data(), areas.data(), nt, *solid.p,
                         cfg.walkableClimb);
    // The order counts: this filter can make spans walkable again, so the ledge filter has to run
    // after it.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid.p);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid.p);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid.p);
    Owned<rcCompactHeightfield, rcFreeCompactHeightfield> chf(rcAllocCompactHeightfield());
    Owned<rcContourSet, rcFreeContourSet> contours(rcAllocContourSet());
    Owned<rcPolyMesh, rcFreePolyMesh> poly(rcAllocPolyMesh());
    Owned<rcPolyMeshDetail, rcFreePolyMeshDetail> detail(rcAllocPolyMeshDetail());
    // Each step reads what the one before it built, and the first failure ends the chain. Eroding
    // by the radius comes before the regions, so an agent's centre can go anywhere on the mesh
    // without its body entering a wall. The regions need the distance field.
    if (!rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid.p, *chf.p) ||
        !rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf.p) || !rcBuildDistanceField(&ctx, *chf.p) ||
        !rcBuildRegions(&ctx, *chf.p, 0, cfg.minRegionArea, cfg.mergeRegionArea) ||
        !rcBuildContours(&ctx, *chf.p, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours.p) ||
        !rcBuildPolyMesh(&ctx, *contours.p, cfg.maxVertsPerPoly, *poly.p) ||
        !rcBuildPolyMeshDetail(&ctx, *poly.p, *chf.p, cfg.detailSampleDist, cfg.detailSampleMaxError,
                               *detail.p))
        return fail(who + ": the bake failed");
    // Happens when every surface is too steep, too low overhead or too narrow for the agent's
    // radius.
    if (poly.p->npolys == 0) return fail(who + ": the sources leave nothing to walk on");
    // The query filter accepts only polygons with at least one flag set. Left at 0, they would be
    // invisible to every search.
    for (int i = 0; i < poly.p->npolys; ++i)
        if (poly.p->areas[i] == RC_WALKABLE_AREA) poly.p->flags[i] = 1;

    // Only points into poly and detail. dtCreateNavMeshData copies what it needs into out.data, so
    // both may be freed on return.
    dtNavMeshCreateParams params{};
    params.verts = poly.p->verts;
    params.vertCount = poly.p->nverts;
    params.polys = poly.p->polys;
    params.polyAreas = poly.p->areas;
    params.polyFlags = poly.p->flags;
    params.polyCount = poly.p->npolys;
    params.nvp = poly.p->nvp;
    params.detailMeshes = detail.p->meshes;
    params.detailVerts = detail.p->verts;
    params.detailVertsCount = detail.p->nverts;
    params.detailTris = detail.p->tris;
    params.detailTriCount = detail.p->ntris;
    // These three are in world units, unlike the cell counts of the same names in cfg.
    params.walkableHeight = in.agentHeight;
    params.walkableRadius = in.agentRadius;
    params.walkableClimb = in.agentClimb;
    rcVcopy(params.bmin, poly.p->bmin);
    rcVcopy(params.bmax, poly.p->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    if (!dtCreateNavMeshData(&params, &out.data, &out.size))
        return fail(who + ": the mesh has too many corners");
    return out;
}

// Puts a finished bake in place on the main thread; throws what the bake found.
void Install(BakeOutput& out, const std::string& name) {
    if (!out.error.empty()) {
        // Thrown before Replace is reached, so a failed bake leaves the present mesh and its
        // agents alone.
        if (out.argumentError) throw ArgumentError(out.error);
        throw StateError(out.error);
    }
    dtNavMesh* mesh = dtAllocNavMesh();
    // With DT_TILE_FREE_DATA the mesh owns the data once init succeeds and frees it with itself.
    // After a failure it is still ours, so the branch frees it.
    if (dtStatusFailed(mesh->init(out.data, out.size, DT_TILE_FREE_DATA))) {
        dtFree(out.data);
        dtFreeNavMesh(mesh);
        throw StateError("NavMeshBuilder on \"" + name + "\": the mesh could not be read");
    }
    out.data = nullptr;
    Navigation::Get().Replace(mesh);
}

} // namespace

namespace {
// Reads the marked colliders below the builder and checks the settings (main thread).
BakeInput Collect(const NavMeshBuilder& b) {
    SceneObject* owner = b.Owner();
    if (!owner) throw StateError("NavMeshBuilder: the component is not on an object");
    BakeInput in;
    in.name = owner->name();
    // A collider counts only when it sits on the same object as the NavMeshSource. Kinds other
    // than box and mesh are passed over silently.
    for (auto& src : owner->GetComponentsInChildren<NavMeshSource>()) {
        const Transform& t = *src->Owner()->RawTransform();
        for (auto& c : src->Owner()->GetComponents<Collider>()) {
            if (auto* box = dynamic_cast<BoxCollider*>(c.Get()))
                AddBox(t, *box, in.verts, in.tris);
            else if (auto* mesh = dynamic_cast<MeshCollider*>(c.Get()))
                AddMesh(t, *mesh, in.verts, in.tris);
        }
    }
    if (in.tris.empty())
        throw StateError("NavMeshBuilder on \"" + in.name +
                         "\": no box or mesh collider with a NavMeshSource lies below it");
    in.cellSize = b.cellSize();
    in.agentRadius = b.agentRadius();
    in.agentHeight = b.agentHeight();
    in.agentClimb = b.agentClimb();
    // Written as negated comparisons so that NaN fails too: NaN > 0 is false, so its negation is
    // true. Infinity is caught by the isfinite tests.
    if (!(in.cellSize > 0) || !(in.agentRadius >= 0) || !(in.agentHeight > 0) ||
        !std::isfinite(in.cellSize) || !std::isfinite(in.agentRadius) || !std::isfinite(in.agentHeight) ||
        !std::isfinite(in.agentClimb))
        throw ArgumentError("NavMeshBuilder: the cell size and agent height must be above 0");
    return in;
}
} // namespace

// Goes through the bakes in the order they began. The index advances only past unfinished ones,
// because erasing moves the next entry into the same place.
void Navigation::TakeFinishedBakes() {
    for (std::size_t i = 0; i < pending.size();) {
        auto& p = pending[i];
        // A wait of zero only asks for the state, so the frame never stalls on a worker.
        if (p.result.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            ++i;
            continue;
        }
        BakeOutput out = p.result.get();
        // Copied out because p refers into the vector and is invalid after the erase.
        const std::uint64_t order = p.order;
        const std::string name = p.name;
        pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
        // If bake 2 finishes before bake 1, installed is 2 and the result of bake 1 is freed here
        // when it arrives.
        if (order < installed) {
            dtFree(out.data); // a later bake is already in place
            continue;
        }
        // There is no caller to throw to, so the error is logged. installed stays as it was, so an
        // older bake that finishes later can still go in.
        try {
            Install(out, name);
            installed = order;
        } catch (const std::exception& e) {
            Log::Error(e.what());
        }
    }
}

// Blocks until the mesh is in place. The number is taken after Build and is thus higher than that
// of any bake still on a worker, so those results are dropped when they arrive.
void NavMeshBuilder::Bake() {
    BakeInput in = Collect(*this);
    BakeOutput out = Build(in);
    auto& n = Navigation::Get();
    const std::uint64_t order = ++n.bakes;
    Install(out, in.name);
    n.installed = order;
}

// Bad settings or missing colliders throw here at once, before anything is queued. Errors of the
// bake itself reach only the log.
void NavMeshBuilder::BakeAsync() {
    auto in = std::make_shared<BakeInput>(Collect(*this));
    auto& n = Navigation::Get();
    Navigation::Pending p;
    p.order = ++n.bakes;
    p.name = in->name;
    p.builder = this;
    // The worker shares the copied input and touches neither the scene nor the builder. The async
    // policy is needed: a deferred task would never report ready to the zero wait in
    // TakeFinishedBakes.
    p.result = std::async(std::launch::async, [in] { return Build(*in); });
    n.pending.push_back(std::move(p));
}

// Stays true after the worker is done, until the next frame's hook has taken the result.
bool NavMeshBuilder::bakePending() const {
    for (auto& p : Navigation::Get().pending)
        if (p.builder == this) return true;
    return false;
}

// The bakes themselves go on and are still installed; only the link back is cut.
NavMeshBuilder::~NavMeshBuilder() {
    for (auto& p : Navigation::Get().pending)
        if (p.builder == this) p.builder = nullptr;
}

// Repeats the work of OnDisable so that no pointer to this agent stays in the list. Both steps do
// nothing if it has already left.
NavMeshAgent::~NavMeshAgent() {
    Leave();
    auto& a = Navigation::Get().agents;
    a.erase(std::remove(a.begin(), a.end(), this), a.end());
}

void NavMeshAgent::OnEnable() {
    Navigation::Get().agents.push_back(this);
    Join();
}
void NavMeshAgent::OnDisable() {
    Leave();
    auto& a = Navigation::Get().agents;
    a.erase(std::remove(a.begin(), a.end(), this), a.end());
}

// Returns quietly when the agent is already in, there is no mesh yet, or no polygon lies within
// kExtents. index_ then stays -1, and the next Replace tries again.
void NavMeshAgent::Join() {
    auto& n = Navigation::Get();
    if (index_ >= 0 || !n.crowd || !Owner()) return;
    const Vector3 at = Owner()->RawTransform()->position();
    const float p[3] = {at.x, at.y, at.z};
    dtPolyRef ref = 0;
    float onMesh[3];
    if (dtStatusFailed(n.query->findNearestPoly(p, kExtents, &n.filter, &ref, onMesh)) || !ref) return;
    dtCrowdAgentParams ap{};
    ap.radius = radius_;
    ap.height = height_;
    ap.maxAcceleration = acceleration_;
    ap.maxSpeed = speed_;
    // Both ranges grow with the agent: a radius of 0.5 looks 6 units ahead for neighbours and 15
    // for path shortcuts.
    ap.collisionQueryRange = radius_ * 12;
    ap.pathOptimizationRange = radius_ * 30;
    ap.separationWeight = 2;
    ap.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION |
                     DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
    ap.obstacleAvoidanceType = 3;
    // The agent starts at the nearest point on the mesh, not at its exact position, so the next
    // Update may shift the object slightly.
    index_ = n.crowd->addAgent(onMesh, &ap);
    // Targets are lost with the old crowd entry, so the remembered one is requested anew. A
    // stopped agent waits for Resume.
    if (index_ >= 0 && hasTarget_ && !stopped_) SetDestination(destination_);
}

// Leaves hasTarget_ and destination_ untouched; Join relies on them to carry on the walk.
void NavMeshAgent::Leave() {
    auto& n = Navigation::Get();
    if (index_ >= 0 && n.crowd) n.crowd->removeAgent(index_);
    index_ = -1;
}

// Starts from the agent's current parameters, so the flags and weights set in Join survive.
// Outside the crowd nothing needs doing, since Join reads the fields.
void NavMeshAgent::Apply() {
    auto& n = Navigation::Get();
    if (index_ < 0) return;
    dtCrowdAgentParams ap = n.crowd->getAgent(index_)->params;
    ap.radius = radius_;
    ap.height = height_;
    ap.maxAcceleration = acceleration_;
    ap.maxSpeed = speed_;
    n.crowd->updateAgentParameters(index_, &ap);
}
void NavMeshAgent::speed(float s) {
    speed_ = std::max(s, 0.0f);
    Apply();
}
void NavMeshAgent::acceleration(float a) {
    acceleration_ = std::max(a, 0.0f);
    Apply();
}
void NavMeshAgent::radius(float r) {
    radius_ = std::max(r, 0.01f);
    Apply();
}
void NavMeshAgent::height(float h) {
    height_ = std::max(h, 0.01f);
    Apply();
}

// The target is stored before any test, so an agent outside the crowd returns false yet sets off
// once it joins. On success destination_ becomes the nearest point on the mesh. A stopped agent
// returns true without a request, and Resume sends it.
bool NavMeshAgent::SetDestination(Vector3 target) {
    auto& n = Navigation::Get();
    destination_ = target;
    hasTarget_ = true;
    if (index_ < 0) return false;
    const float p[3] = {target.x, target.y, target.z};
    dtPolyRef ref = 0;
    float onMesh[3];
    if (dtStatusFailed(n.query->findNearestPoly(p, kExtents, &n.filter, &ref, onMesh)) || !ref) return false;
    destination_ = Vector3(onMesh[0], onMesh[1], onMesh[2]);
    if (stopped_) return true;
    return n.crowd->requestMoveTarget(index_, ref, onMesh);
}
// Keeps the destination, so that Resume can request it again; ResetPath is the one that forgets
// it.
void NavMeshAgent::Stop() {
    stopped_ = true;
    if (index_ >= 0) Navigation::Get().crowd->resetMoveTarget(index_);
}
void NavMeshAgent::Resume() {
    stopped_ = false;
    if (hasTarget_) SetDestination(destination_);
}
void NavMeshAgent::ResetPath() {
    hasTarget_ = false;
    if (index_ >= 0) Navigation::Get().crowd->resetMoveTarget(index_);
}
// Outside the crowd the offset is applied freely. Inside, the agent slides along the mesh and
// stops at its borders.
void NavMeshAgent::Move(Vector3 offset) {
    auto& n = Navigation::Get();
    Transform& t = *transform();
    if (index_ < 0) {
        t.position(t.position() + offset);
        return;
    }
    const dtCrowdAgent* ca = n.crowd->getAgent(index_);
    const float* from = ca->npos;
    const float to[3] = {from[0] + offset.x, from[1] + offset.y, from[2] + offset.z};
    // The surface walk must start from the polygon that the agent stands on, which is the first in
    // its corridor.
    dtPolyRef ref = ca->corridor.getFirstPoly();
    float result[3];
    dtPolyRef visited[16];
    int nvisited = 0;
    n.query->moveAlongSurface(ref, from, to, &n.filter, result, visited, &nvisited, 16);
    // The crowd takes the agent anew at the new place; its walk goes on from there.
    Leave();
    // Has to come before Join, which reads its starting point from the transform.
    t.position(Vector3(result[0], result[1], result[2]));
    Join();
}
Vector3 NavMeshAgent::velocity() const {
    if (index_ < 0) return {};
    const float* v = Navigation::Get().crowd->getAgent(index_)->vel;
    return Vector3(v[0], v[1], v[2]);
}
// Puts the agent under velocity control instead of a target, so hasPath is false until a
// destination is requested again. Values that are not finite become zero, as they would otherwise
// spread into the position.
void NavMeshAgent::velocity(Vector3 v) {
    if (index_ < 0) return;
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) v = {};
    auto& n = Navigation::Get();
    const float vel[3] = {v.x, v.y, v.z};
    n.crowd->requestMoveVelocity(index_, vel);
    dtCrowdAgent* ca = n.crowd->getEditableAgent(index_);
    // Current, desired and adjusted velocity are all set, so the change shows at once instead of
    // building up with the acceleration.
    dtVcopy(ca->vel, vel);
    dtVcopy(ca->dvel, vel);
    dtVcopy(ca->nvel, vel);
}
bool NavMeshAgent::hasPath() const {
    if (index_ < 0 || stopped_) return false;
    const dtCrowdAgent* ca = Navigation::Get().crowd->getAgent(index_);
    return ca->targetState == DT_CROWDAGENT_TARGET_VALID && ca->ncorners > 0;
}
bool NavMeshAgent::pathPending() const {
    if (index_ < 0) return false;
    const auto s = Navigation::Get().crowd->getAgent(index_)->targetState;
    return s == DT_CROWDAGENT_TARGET_REQUESTING || s == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
           s == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}
// Also 0 while a path is still being found, so check pathPending before taking 0 as arrival.
float NavMeshAgent::remainingDistance() const {
    if (index_ < 0 || !hasTarget_) return 0;
    auto& n = Navigation::Get();
    const dtCrowdAgent* ca = n.crowd->getAgent(index_);
    if (ca->targetState != DT_CROWDAGENT_TARGET_VALID) return 0;
    // The crowd keeps only the next corners: the whole way is drawn along the corridor.
    float corners[256 * 3];
    int count = 0;
    n.query->findStraightPath(ca->npos, ca->corridor.getTarget(), ca->corridor.getPath(),
                              ca->corridor.getPathCount(), corners, nullptr, nullptr, &count, 256);
    // Adds up the legs from the agent's position: from 0, 0, 0 over 3, 0, 0 to 3, 0, 4 gives 3 + 4
    // = 7.
    float d = 0;
    const float* prev = ca->npos;
    for (int i = 0; i < count; ++i) {
        d += dtVdist(prev, &corners[i * 3]);
        prev = &corners[i * 3];
    }
    return d;
}

} // namespace Engine
