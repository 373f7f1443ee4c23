// The dress-design activity's cloth pieces: DrawClothDragMove follows a finger that presses on
// its collider (seen through the main camera, at the depth it had when pressed) and calls the
// scripts when pressed and released; DrawClothOnTrigger calls them when another collider enters
// or leaves its trigger.
//
//     local piece = skirt:AddComponent(Native.DrawClothDragMove)
//     piece.OnUp = function() if onMannequin then snap() else piece:ReturnHomePositon() end end
//
// Pointer events reach the collider through a PhysicsRaycaster on the camera. Main thread only.
#pragma once
#include "engine/base/callback.h"
#include "engine/math/vector.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/component.h"
#include "engine/ui/event_system.h"

class SCRIPT(Lua) DrawClothDragMove final : public Engine::Component,
                                            public Engine::IPointerDownHandler,
                                            public Engine::IDragHandler,
                                            public Engine::IPointerUpHandler {
public:
    /// The main camera's screen position of the object when pressed; z is the depth kept while
    /// it is dragged.
    Engine::Vector3 depth{};
    /// Where the object stood when the component started.
    Engine::Vector3 startPos{};
    /// The last pointer position, with the press's depth.
    Engine::Vector3 curMousePosition{};
    Engine::Callback<void()> OnUp;
    Engine::Callback<void()> OnDown;

    /// Back where it stood when it started.
    void ReturnHomePositon();

    NOSCRIPT void OnPointerDown(const Engine::Ref<Engine::PointerEventData>& e) override;
    NOSCRIPT void OnDrag(const Engine::Ref<Engine::PointerEventData>& e) override;
    NOSCRIPT void OnPointerUp(const Engine::Ref<Engine::PointerEventData>& e) override;

protected:
    void OnStart() override;
};

class SCRIPT(Lua) DrawClothOnTrigger final : public Engine::Component, public Engine::ContactHandler {
public:
    Engine::Callback<void()> OnTrigger;
    Engine::Callback<void()> OnTriggerOut;

    NOSCRIPT void OnTriggerEnter(const Engine::Ref<Engine::Collider>& other) override;
    NOSCRIPT void OnTriggerExit(const Engine::Ref<Engine::Collider>& other) override;
};
