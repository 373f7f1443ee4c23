/*
 * On creation, finds the sibling canvas and assigns the startup object's camera to it.
 */
#include "ui/adapt/hub/zw_canvas_render_camera.h"

#include "hub/startup/zw_startup.h"

void ZWCanvasRenderCamera::OnCreate() {
    canvas = GetComponent<Engine::Canvas>();
    if (!canvas || !Yarlo::ZWStartup::inst) return;
    canvas->worldCamera(Yarlo::ZWStartup::inst->ZWCamera);
}
