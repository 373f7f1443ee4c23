// Small parts of the Lua mini-games: a tap names the object under it (MoleClickRay, RayCastHelper),
// a body jumps and reports where it landed (JumpPlayer with CollisionInfo), and a held pointer
// pans an object (AndroidTouch).
//
//     local jumper = player:AddComponent(Native.JumpPlayer)
//     Native.JumpPlayer.OnCollisionEnterAction = function(info)
//         if info.TopOfCell then Score(info.Transform.name) end
//     end
//     jumper:Jump(Native.Engine.Vector3(1, 0, 0), 0.8)
//
// A landing counts as the top of a cell only when the body touches the other object in exactly
// one point, with the normal straight up: landing on an edge gives two contacts and does not
// count. Ray casts and contact reads use buffers kept by the component. Components of their
// objects; main thread only.
#pragma once
#include "engine/base/callback.h"
#include "engine/graphics/camera.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/component.h"
#include "engine/scene/scene.h"

#include <string>
#include <vector>

namespace Game::MoleGame {

/// Names the collider's object that a tap lands on.
class SCRIPT(Lua) MoleClickRay final : public Engine::Component {
public:
    Engine::Callback<void(std::string)> moleClickFunc;

protected:
    void OnUpdate() override;
};

} // namespace Game::MoleGame

/// What a jumping body landed on.
class SCRIPT(Lua) CollisionInfo final : public Engine::Object {
public:
    Engine::Ref<Engine::Transform> Transform;
    /// It landed on the object's top face: one contact, its normal straight up.
    bool TopOfCell = false;
};

class SCRIPT(Lua) JumpPlayer final : public Engine::Component, public Engine::ContactHandler {
public:
    using CollisionAction = Engine::Callback<void(Engine::Ref<CollisionInfo>)>;
    /// The weight of a jump's direction.
    STORED() float Factor = 0;
    /// The jumping body's transform: the own one at start.
    Engine::Ref<Engine::Transform> Body;
    /// The upward part of every jump.
    STORED() Engine::Vector3 UPForce { 0, 4, 0 };

    /// Hears every collision of every jumping body.
    NOSCRIPT static inline CollisionAction& OnCollisionEnterAction_ = *new CollisionAction();
    SCRIPT_NAME("OnCollisionEnterAction") PROPERTY static CollisionAction OnCollisionEnterActionFn() {
        return OnCollisionEnterAction_;
    }
    SCRIPT_NAME("OnCollisionEnterAction") PROPERTY static void OnCollisionEnterActionFn(CollisionAction f) {
        OnCollisionEnterAction_ = std::move(f);
    }

    /// Adds UPForce + normalised dir × interval × Factor to the body's velocity at once,
    /// whatever its mass.
    void Jump(Engine::Vector3 dir, float interval);
    /// Stops the body: no velocity, no angular velocity.
    void ResetVelocity();

    NOSCRIPT void OnCollisionEnter(const Engine::Ref<Engine::Collision>& collision) override;

protected:
    void OnStart() override;

private:
    Engine::Rigidbody* Body_() const;
    Engine::Ref<Engine::Rigidbody> rigidbody_;
    Engine::ContactPoint contacts_[4];
};

/// Names what lies under a screen point, seen from the render setting manager's camera.
class SCRIPT(Lua) RayCastHelper final : public Engine::Component {
public:
    /// The name of the first object hit on layer (0 to 31) within the camera's far clip
    /// distance; "None" when nothing is hit. ArgumentError for another layer.
    std::string GetRayCastObj(float x, float y, int layer);
    /// The names of the objects hit, at most 5, in the order the physics query reports them.
    std::vector<std::string> GetRayCastAll(float x, float y, int layer);
    /// The camera of the casts (none when there was no manager when enabled).
    PROPERTY Engine::Ref<Engine::Camera> castCamera() const { return camera_; }

protected:
    void OnEnable() override;

private:
    bool Ray(float x, float y, int layer, Engine::Ray& ray, float& length) const;
    Engine::Ref<Engine::Camera> camera_;
    Engine::RaycastHit hits_[5];
};

/// Pans its object along the world x axis while the pointer is held.
class SCRIPT(Lua) AndroidTouch final : public Engine::Component {
public:
    /// World units per unit of "Mouse X" per second.
    STORED() float m_Speed = 10;

protected:
    void OnUpdate() override;
};
