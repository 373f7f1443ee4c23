/*
 * Drags a cloth piece in the plane it was pressed in and reports presses and trigger contacts to
 * optional script callbacks. OnStart records the home position, and OnPointerDown must precede
 * OnDrag because it sets the depth.
 */
#include "story/character/dress_drag.h"

#include "engine/graphics/camera.h"
#include "engine/scene/transform.h"

using namespace Engine;

void DrawClothDragMove::OnStart() {
    startPos = transform()->position();
}

void DrawClothDragMove::ReturnHomePositon() {
    transform()->position(startPos);
}

void DrawClothDragMove::OnPointerDown(const Ref<PointerEventData>&) {
    if (auto cam = Camera::main()) depth = cam->WorldToScreenPoint(transform()->position());
    if (OnDown) OnDown();
}

void DrawClothDragMove::OnDrag(const Ref<PointerEventData>& e) {
    auto cam = Camera::main();
    if (!cam || !e) return;
    const Vector2 p = e->position;
    // Screen x and y come from the pointer, z from the press, so the piece keeps its distance from
    // the camera.
    curMousePosition = {p.x, p.y, depth.z};
    transform()->position(cam->ScreenToWorldPoint(curMousePosition));
}

void DrawClothDragMove::OnPointerUp(const Ref<PointerEventData>&) {
    if (OnUp) OnUp();
}

void DrawClothOnTrigger::OnTriggerEnter(const Ref<Collider>&) {
    if (OnTrigger) OnTrigger();
}

void DrawClothOnTrigger::OnTriggerExit(const Ref<Collider>&) {
    if (OnTriggerOut) OnTriggerOut();
}
