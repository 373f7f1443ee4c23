// Navigation: walkable meshes baked from marked shapes, and agents that walk them in a crowd.
//
// A NavMeshBuilder bakes the colliders below it that carry a NavMeshSource (boxes and meshes;
// tall ones that are not walkable on top become obstacles) into one navigation mesh. Bake()
// does it at once. A NavMeshAgent walks the newest mesh: toward a destination, round the
// obstacles and the other agents, moving its transform each frame after the updates.
// BakeAsync() bakes on a worker and swaps the mesh in on the main thread.
//
//     floor->AddComponent<NavMeshSource>();            // its BoxCollider is walked on
//     auto builder = world->AddComponent<NavMeshBuilder>();
//     builder->Bake();
//     hero->AddComponent<NavMeshAgent>()->SetDestination({4, 0, 4});
//
// Main thread only.
#pragma once
#include "engine/math/vector.h"
#include "engine/reflect/annotations.h"
#include "engine/scene/component.h"

#include <memory>
#include <vector>

namespace Engine {

/// Settings shared by every agent.
class SCRIPT() NavMesh {
public:
    /// How far ahead agents look for one another when they avoid; 2 seconds unless set.
    PROPERTY static float avoidancePredictionTime();
    PROPERTY static void avoidancePredictionTime(float seconds);
    /// Whether a mesh is in place.
    PROPERTY static bool isBaked();
    /// The nearest point of the mesh within maxDistance of a point; false when there is none.
    NOSCRIPT static bool SamplePosition(Vector3 at, Vector3& onMesh, float maxDistance);
};

/// Marks a collider (a box or a mesh) as part of what its builder bakes.
class SCRIPT() NavMeshSource final : public Component {};

class SCRIPT() NavMeshBuilder final : public Component {
public:
    /// The agents' size and reach that the mesh is baked for.
    STORED() PROPERTY float agentRadius() const noexcept { return agentRadius_; }
    PROPERTY void agentRadius(float r) { agentRadius_ = r; }
    STORED() PROPERTY float agentHeight() const noexcept { return agentHeight_; }
    PROPERTY void agentHeight(float h) { agentHeight_ = h; }
    STORED() PROPERTY float agentClimb() const noexcept { return agentClimb_; }
    PROPERTY void agentClimb(float c) { agentClimb_ = c; }
    /// The size of a cell of the bake's grid.
    STORED() PROPERTY float cellSize() const noexcept { return cellSize_; }
    PROPERTY void cellSize(float s) { cellSize_ = s; }

    /// Bakes at once; throws StateError when no marked collider lies below, or when the bake
    /// leaves nothing to walk on.
    void Bake();
    /// Reads the sources now and bakes them on a worker; the mesh replaces the one in place at
    /// the start of a frame's navigation step after it is done (unless a bake begun later is
    /// already in place). What the bake finds wrong is logged then; what is wrong with the
    /// sources or settings throws here, as for Bake.
    void BakeAsync();
    /// Whether a bake begun by BakeAsync is still running.
    PROPERTY bool bakePending() const;
    ~NavMeshBuilder() override;

private:
    float agentRadius_ = 0.5f, agentHeight_ = 2, agentClimb_ = 0.4f, cellSize_ = 0.1f;
};

class SCRIPT() NavMeshAgent final : public Component {
public:
    ~NavMeshAgent() override;

    STORED() PROPERTY float speed() const noexcept { return speed_; }
    PROPERTY void speed(float s);
    STORED() PROPERTY float acceleration() const noexcept { return acceleration_; }
    PROPERTY void acceleration(float a);
    STORED() PROPERTY float radius() const noexcept { return radius_; }
    PROPERTY void radius(float r);
    STORED() PROPERTY float height() const noexcept { return height_; }
    PROPERTY void height(float h);
    STORED() PROPERTY float stoppingDistance() const noexcept { return stoppingDistance_; }
    PROPERTY void stoppingDistance(float d) { stoppingDistance_ = d; }
    /// Turns the transform toward where it walks.
    STORED() PROPERTY bool updateRotation() const noexcept { return updateRotation_; }
    PROPERTY void updateRotation(bool on) { updateRotation_ = on; }

    /// Walks toward the nearest point of the mesh to target; false when the agent is not on a
    /// mesh or the target is far from any.
    bool SetDestination(Vector3 target);
    PROPERTY Vector3 destination() const noexcept { return destination_; }
    PROPERTY void destination(Vector3 target) { SetDestination(target); }
    /// Stops where it is (and keeps the destination for Resume).
    void Stop();
    void Resume();
    PROPERTY bool isStopped() const noexcept { return stopped_; }
    PROPERTY void isStopped(bool on) { on ? Stop() : Resume(); }
    /// Moves by offset at once, along the mesh.
    void Move(Vector3 offset);
    /// Drops the path.
    void ResetPath();
    PROPERTY Vector3 velocity() const;
    /// Moves at this velocity from now on, leaving its path aside (zero: stands).
    PROPERTY void velocity(Vector3 v);
    PROPERTY bool hasPath() const;
    PROPERTY bool pathPending() const;
    /// Along the path to the destination; 0 without one.
    PROPERTY float remainingDistance() const;
    PROPERTY bool isOnNavMesh() const noexcept { return index_ >= 0; }

    // For the crowd.
    NOSCRIPT int Index() const noexcept { return index_; }
    NOSCRIPT void Join();
    NOSCRIPT void Leave();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void Apply();
    float speed_ = 3.5f, acceleration_ = 8, radius_ = 0.5f, height_ = 2, stoppingDistance_ = 0;
    bool updateRotation_ = true, stopped_ = false, hasTarget_ = false;
    Vector3 destination_{};
    int index_ = -1;
};

} // namespace Engine
