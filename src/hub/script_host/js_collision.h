// JSCollision: hands the 3D collisions of its object to the hub's JavaScript.
//
//     JSCollision.Create(door, c => console.log("hit by", c.gameObject.name), null);
//
// Both callbacks get the collision (the other collider, its object, the contact points); an
// unset one is skipped. Collisions arrive after the physics step, so a handler may destroy
// either object. A component of its object; main thread only.
#pragma once
#include "engine/base/callback.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/component.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"

class SCRIPT(JS) JSCollision final : public Engine::Component, public Engine::ContactHandler {
public:
    using OnCollision = Engine::Callback<void(Engine::Ref<Engine::Collision>)>;
    OnCollision _onCollisionEnter;
    OnCollision _onCollisionExit;

    /// Finds or adds the component on go and replaces both callbacks.
    static Engine::Ref<JSCollision> Create(const Engine::Ref<Engine::SceneObject>& go, OnCollision enter,
                                           OnCollision exit);

    NOSCRIPT void OnCollisionEnter(const Engine::Ref<Engine::Collision>& collision) override {
        if (_onCollisionEnter) _onCollisionEnter(collision);
    }
    NOSCRIPT void OnCollisionExit(const Engine::Ref<Engine::Collision>& collision) override {
        if (_onCollisionExit) _onCollisionExit(collision);
    }
};
