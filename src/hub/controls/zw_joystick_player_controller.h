// The figure of the hub's 2D map scenes and the relays of 2D contacts to the scripts.
//
// ZWJoystickPlayerController sits on the figure (with its Rigidbody2D and collider). At every
// fixed step it walks the figure where the variable joystick points, or to where the player
// tapped (on the joystick, or a screen point that the scripts hand over), keeps an eight-way
// direction for the walking animation, and hands the figure's 2D contacts to script callbacks.
// The stick's deflection sets only the direction, not the speed. A missing or destroyed joystick
// counts as idle. Walking to a tap ends on the target; the flag stays set, so a figure pushed
// away walks back until a drag clears it.
//
//     const hero = figure.GetComponent(Native.Yarlo.ZWJoystickPlayerController);
//     hero.speed = 2;
//     hero.CanMove = true;
//     hero.onTriggerEnter = other => console.log("entered " + other.name);
//     // each frame: hero.Direction picks the animation
//
// ZWPlayerColliderController and ZWPlayerMonoCtrl are bare relays for other objects;
// ZWModelIdle keeps a model's animation controller. Main thread only.
#pragma once
#include "engine/animation/animator.h"
#include "engine/physics/collider2d.h"
#include "engine/physics/physics2d_world.h"
#include "engine/physics/rigidbody2d.h"
#include "engine/reflect/annotations.h"
#include "engine/scene/component.h"
#include "hub/controls/zw_joystick.h"

namespace Yarlo {

class SCRIPT(JS) ZWJoystickPlayerController final : public Engine::Component,
                                                    public Engine::Contact2DHandler {
public:
    enum class SCRIPT(JS) PlayerDirection {
        None = 0,
        UpRight = 1,
        Up = 2,
        UpLeft = 3,
        Left = 4,
        DownLeft = 5,
        Down = 6,
        DownRight = 7,
        Right = 8
    };
    using OnCollisionDelegate = Engine::Callback<void(Engine::Ref<Engine::SceneObject>)>;
    using OnTriggerDelegate = Engine::Callback<void(Engine::Ref<Engine::SceneObject>)>;
    using OnClickDelegate = Engine::Callback<void(Engine::Ref<Engine::Transform>, Engine::Vector3)>;

    /// Called with the other object of a 2D collision or trigger contact of the figure.
    OnCollisionDelegate onCollisionEnter, onCollisionStay, onCollisionExit;
    OnTriggerDelegate onTriggerEnter, onTriggerStay, onTriggerExit;
    /// Called when a tap sets a walking target.
    OnClickDelegate onClick;
    /// World units per second.
    STORED() float speed = 0.1f;
    /// The joystick read at each step: the last variable joystick created, when this is.
    Engine::Ref<ZWVariableJoystick> variableJoystick;
    /// The figure's own body, for the scripts.
    Engine::Ref<Engine::Rigidbody2D> rb;
    /// The last movement.
    Engine::Vector3 moveVector;
    STORED() bool canFllowX = true;
    STORED() bool canFllowY = true;
    /// A tap target is being walked to.
    bool canClickMove = false;
    /// Squared distance to the target below which walking stops.
    STORED() float stopDistance = 0.01f;
    /// Passed back to onClick.
    Engine::Ref<Engine::Transform> clickTransform;
    /// Set by the scripts: walk to curMousePos at the next step.
    bool isClickMap = false;
    Engine::Vector3 curMousePos;

    /// Writing sets Direction to None first.
    PROPERTY bool CanMove() const noexcept { return canMove_; }
    PROPERTY void CanMove(bool v) {
        playerDirection_ = PlayerDirection::None;
        canMove_ = v;
    }
    PROPERTY PlayerDirection Direction() const noexcept { return playerDirection_; }
    /// The walking target.
    NOSCRIPT Engine::Vector3 targetPos() const noexcept { return targetPos_; }

    /// One movement step (each fixed step runs one).
    void Move();
    void FixedUpdate() { Move(); }
    /// Sets a walking target from a screen point, through the hub's camera.
    void SetClick(Engine::Vector3 screenPoint);

    NOSCRIPT static PlayerDirection GetDirection(Engine::Vector3 dir);
    /// The sector of an angle in degrees (0 right, counter-clockwise).
    NOSCRIPT static PlayerDirection DirectionOfAngle(float deg);
    NOSCRIPT static float GetDirDeg(Engine::Vector3 dir);

    NOSCRIPT void OnCollisionEnter2D(const Engine::Ref<Engine::Collision2D>& c) override;
    NOSCRIPT void OnCollisionStay2D(const Engine::Ref<Engine::Collision2D>& c) override;
    NOSCRIPT void OnCollisionExit2D(const Engine::Ref<Engine::Collision2D>& c) override;
    NOSCRIPT void OnTriggerEnter2D(const Engine::Ref<Engine::Collider2D>& other) override;
    NOSCRIPT void OnTriggerStay2D(const Engine::Ref<Engine::Collider2D>& other) override;
    NOSCRIPT void OnTriggerExit2D(const Engine::Ref<Engine::Collider2D>& other) override;

protected:
    void OnCreate() override;
    void OnFixedUpdate() override { Move(); }

private:
    PlayerDirection playerDirection_ = PlayerDirection::None;
    Engine::Vector3 targetPos_;
    bool canMove_ = false;
};

/// Hands the 2D contacts of its object to the scripts.
class SCRIPT(JS) ZWPlayerColliderController final : public Engine::Component,
                                                    public Engine::Contact2DHandler {
public:
    using OnCollisionDelegate = Engine::Callback<void(Engine::Ref<Engine::SceneObject>)>;
    using OnTriggerDelegate = Engine::Callback<void(Engine::Ref<Engine::SceneObject>)>;
    OnCollisionDelegate onCollisionEnter, onCollisionStay, onCollisionExit;
    OnTriggerDelegate onTriggerEnter, onTriggerStay, onTriggerExit;

    NOSCRIPT void OnCollisionEnter2D(const Engine::Ref<Engine::Collision2D>& c) override;
    NOSCRIPT void OnCollisionStay2D(const Engine::Ref<Engine::Collision2D>& c) override;
    NOSCRIPT void OnCollisionExit2D(const Engine::Ref<Engine::Collision2D>& c) override;
    NOSCRIPT void OnTriggerEnter2D(const Engine::Ref<Engine::Collider2D>& other) override;
    NOSCRIPT void OnTriggerStay2D(const Engine::Ref<Engine::Collider2D>& other) override;
    NOSCRIPT void OnTriggerExit2D(const Engine::Ref<Engine::Collider2D>& other) override;
};

/// Hands the 2D trigger contacts of its object to the scripts.
class SCRIPT(JS) ZWPlayerMonoCtrl final : public Engine::Component, public Engine::Contact2DHandler {
public:
    using OnTriggerDelegate2D = Engine::Callback<void(Engine::Ref<Engine::SceneObject>)>;
    OnTriggerDelegate2D onTriggerEnter2D, onTriggerStay2D, onTriggerExit2D;

    NOSCRIPT void OnTriggerEnter2D(const Engine::Ref<Engine::Collider2D>& other) override;
    NOSCRIPT void OnTriggerStay2D(const Engine::Ref<Engine::Collider2D>& other) override;
    NOSCRIPT void OnTriggerExit2D(const Engine::Ref<Engine::Collider2D>& other) override;
};

/// Keeps the animation controller of a model for its idle play.
class SCRIPT(JS) ZWModelIdle final : public Engine::Component {
public:
    /// The model's animation controller: the one on this object when the component is made.
    Engine::Ref<Engine::Animator> animator;

    void OnCreate() override;
    /// Draws a number from -1 to 1 for the idle play to choose by; nothing plays yet.
    void RandomPlay();
};

} // namespace Yarlo
