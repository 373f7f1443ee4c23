// PhysicsRaycaster: gives the 3D world's colliders the UI's pointer events.
//
// Put it on an object with a Camera. The event system then also asks it what lies under each
// finger: it casts the camera's ray through the finger into the 3D world (within the camera's
// clip range, on the layers in both the camera's culling mask and eventMask) and reports every
// collider hit, nearest first. The collider's object then receives pointer down, up, click, drag
// and drop as a UI element would (a JSTrigger3D, an EventTrigger or any other receiver on it or
// above it). UI elements always come before colliders, whatever their distance, and only UI
// elements count for EventSystem::IsPointerOverGameObject: a finger over a collider is not over
// the UI.
//
//     Camera::main()->sceneObject()->AddComponent<PhysicsRaycaster>();
//     door->AddComponent<BoxCollider>();
//     door->AddComponent<EventTrigger>()->AddListener(EventTriggerType::PointerClick, open);
//
// A component of the camera's object; main thread only.
#pragma once
#include "engine/physics/physics_world.h"
#include "engine/ui/event_system.h"

#include <vector>

namespace Engine {

class SCRIPT() PhysicsRaycaster final : public BaseRaycaster {
public:
    /// The layers whose colliders take pointer events; every layer but "Ignore Raycast" unless
    /// set. The camera's culling mask also applies.
    STORED() PROPERTY int eventMask() const noexcept { return mask_; }
    PROPERTY void eventMask(int m) noexcept { mask_ = m; }
    /// The mask that the cast uses: eventMask and the camera's culling mask.
    PROPERTY int finalEventMask() const;
    /// How many hits at most are reported per finger; 0 (the default) reports all of them.
    STORED() PROPERTY int maxRayIntersections() const noexcept { return max_; }
    PROPERTY void maxRayIntersections(int n) noexcept { max_ = n < 0 ? 0 : n; }
    /// The camera's depth: a 3D hit never comes before a UI element.
    PROPERTY int sortOrderPriority() const override;
    PROPERTY int renderOrderPriority() const override;

    NOSCRIPT void Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& results) override;
    NOSCRIPT Camera* eventCamera() const override;
    NOSCRIPT bool HitsScene() const noexcept override { return true; }

private:
    int mask_ = Physics::DefaultRaycastLayers;
    int max_ = 0;
    std::vector<RaycastHit> hits_; // kept between casts, so that a steady scene allocates nothing
};

} // namespace Engine
