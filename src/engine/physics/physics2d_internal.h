// What the 2D world's parts share inside this folder; no library header here.
#pragma once
#include "engine/physics/physics2d_world.h"

class b2Body;
class b2Fixture;
class b2World;

namespace Engine {

class Component;
class Collider2D;

namespace Physics2DInternal {

/// The one world, made on first use (which also joins the frame loop).
b2World& World();
/// A body of the world at the transform's place, linked back to its owner.
b2Body* CreateBody(Component& owner, int b2Type);
void DestroyBody(b2Body* body);
/// The collider of a fixture.
Collider2D* ColliderOf(const b2Fixture* f) noexcept;
/// Forgets what the world knows of a fixture before it goes.
void ForgetFixture(b2Fixture* f);
/// The 2D place of a transform: x, y and the direction of its x axis.
void Pose(const Transform& t, float& x, float& y, float& angle);

} // namespace Physics2DInternal
} // namespace Engine
