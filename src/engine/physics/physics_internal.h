// What the 3D world's parts share inside this folder.
#pragma once
#include "engine/physics/physics_world.h"

class btCollisionObject;
class btTransform;
class btVector3;
class btDiscreteDynamicsWorld;

namespace Engine {

class Component;
class Collider;

namespace PhysicsInternal {

/// What a world object knows of its owner: the transform it follows and the matrix that it
/// last had there, so that only a transform that moved puts its object anew.
struct Link {
    Component* owner = nullptr;
    float matrix[16] = {};
    Vector3 offset{}; // from the object's origin to the world object's, in its space
};

/// The one world, made on first use (which also joins the frame loop).
btDiscreteDynamicsWorld& World();
/// Whether the world is stepping or delivering (nothing may be added or removed then).
bool Busy() noexcept;
/// Adds an object: bodies (and triggers of bodies) meet everything, loose shapes only bodies.
void Add(btCollisionObject* o, Component& owner, Vector3 offset, bool ofBody);
/// Removes an object and forgets its link.
void Remove(btCollisionObject* o);
Link* LinkOf(const btCollisionObject* o) noexcept;
/// The world transform of a transform (scale taken out), moved by offset in its space.
btTransform Pose(const Transform& t, Vector3 offset);
/// Puts the object where its owner's transform is now, when that changed; true if it moved.
bool Follow(btCollisionObject* o);
/// The collider of a world object's shape (a body's child by index).
Collider* ColliderOf(const btCollisionObject* o, int child) noexcept;
/// Every pair of which c is a side ends; its exit comes after the next step.
void Forget(Collider* c);
/// The frame of one collider within its body's object, centre included.
btTransform LocalFrame(const Transform& body, const Transform& own, Vector3 center);

btVector3 Bt(Vector3 v);
Vector3 Of(const btVector3& v);

} // namespace PhysicsInternal
} // namespace Engine
