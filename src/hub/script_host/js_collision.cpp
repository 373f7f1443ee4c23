/*
 * Reuses the collision component an object already has, so a second registration overwrites the
 * first instead of adding another receiver; a null object throws before anything changes.
 */
#include "hub/script_host/js_collision.h"

#include "engine/base/error.h"

Engine::Ref<JSCollision> JSCollision::Create(const Engine::Ref<Engine::SceneObject>& go, OnCollision enter,
                                             OnCollision exit) {
    if (!go) throw Engine::ArgumentError("JSCollision.Create: no scene object");
    auto c = go->GetComponent<JSCollision>();
    if (!c) c = go->AddComponent<JSCollision>();
    c->_onCollisionEnter = std::move(enter);
    c->_onCollisionExit = std::move(exit);
    return c;
}
