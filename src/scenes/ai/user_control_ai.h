// Steering a third-person character. UserControlThirdPerson owns the control record (state) that
// a CharacterMotor on the same object reads every frame: the motor moves the character by
// state.move (its length is the speed, in units of the motor's speed) and turns it toward
// state.lookPos. UserControlAI fills the record from targets instead of a player: go to a point
// (then face a point or an object), follow an object, look, turn, stop.
//
//     local ai = hero:AddComponent(Native.UserControlAI)
//     hero:AddComponent(Native.CharacterMotor)
//     ai:GoToPos(Native.Engine.Vector3(4, 0, 0), function()
//         ai:GoToPos(Native.Engine.Vector3(4, 0, 4), function() ai:Stop() end)
//     end)
//
// The arrival callback fires once per destination; one set inside it (a new GoToPos) is kept for
// the next destination. Stop also makes the current position the destination. Components of
// their objects; main thread only.
#pragma once
#include "engine/base/callback.h"
#include "engine/math/vector.h"
#include "engine/scene/component.h"
#include "engine/scene/transform.h"

class SCRIPT(Lua) UserControlThirdPerson : public Engine::Component {
public:
    /// What the motor does this frame.
    struct SCRIPT(Lua) State {
        /// Desired world-space movement; its length is the speed.
        Engine::Vector3 move;
        /// The world point to face.
        Engine::Vector3 lookPos;
        bool crouch = false;
        bool jump = false;
        std::int32_t actionIndex = 0;
    };
    STORED() bool walkByDefault = false;
    STORED() bool canCrouch = false;
    STORED() bool canJump = false;
    State state;

protected:
    void OnCreate() override;
    void OnStart() override;
    /// The player's input: this build reads none, so a player character stands.
    void OnUpdate() override {}

    /// The view: the main camera's transform at start, else the own one.
    Engine::Ref<Engine::Transform> cam;
    Engine::Ref<Engine::Transform> transform_;
};

class CharacterMotor;

class SCRIPT(Lua) UserControlAI final : public UserControlThirdPerson {
public:
    enum class SCRIPT(Lua) PilotMode { FollowTransform = 0, GoToPos = 1 };

    bool ForceLookAt = false;
    PilotMode mode = PilotMode::GoToPos;
    Engine::Ref<Engine::Transform> moveTarget;
    Engine::Vector3 DestinationPos;
    Engine::Vector3 LookAtPos;
    STORED() float stoppingDistance = 0.5f;
    STORED() float stoppingThreshold = 1.5f;
    /// The motor's movement in its last step.
    Engine::Vector3 Velocity;
    /// The motor whose steps give Velocity.
    Engine::Ref<CharacterMotor> characterAnimation;

    /// pos in the parent's space when the character has a parent.
    void GoToPos(Engine::Vector3 pos, Engine::Callback<void()> callback);
    void GoToPos(Engine::Vector3 pos, Engine::Vector3 lookat, Engine::Callback<void()> callback);
    void GoToPos(Engine::Vector3 pos, Engine::Ref<Engine::Transform> lookat,
                 Engine::Callback<void()> callback);
    /// Nothing for an unset target.
    void FollowTransform(Engine::Ref<Engine::Transform> target, Engine::Callback<void()> callback);
    /// world false: pos in the parent's space when the character has a parent.
    void LookAt(Engine::Vector3 pos, bool world);
    void LookAt(Engine::Ref<Engine::Transform> lookAtTarget);
    /// Turns the facing by angle degrees about the character's up axis.
    void Rotate(float angle);
    /// Stands still where it is: no callback, no move, the current position as the destination.
    void Stop();

protected:
    void OnStart() override;
    void OnUpdate() override;

private:
    Engine::Vector3 FromParent(Engine::Vector3 pos);
    Engine::Callback<void()> goalRechedCallback;
    Engine::Ref<Engine::Transform> parent;
    float moveSpeed = 1;
};

/// Moves its character by the control record on its object, after the record is filled.
class SCRIPT(Lua) CharacterMotor final : public Engine::Component {
public:
    /// Units per second at a move of length 1.
    STORED() float speed = 2;
    /// Degrees per second toward the look position.
    STORED() float turnSpeed = 720;
    /// The movement of the last step.
    PROPERTY Engine::Vector3 deltaPosition() const noexcept { return delta_; }
    int ExecutionOrder() const override { return 10; }

protected:
    void OnUpdate() override;

private:
    Engine::Vector3 delta_;
};
