// ZWCanvasRenderCamera: gives the canvas on its object the hub's camera (ZWStartup's ZWCamera)
// as its world camera when created, so that a hub canvas in camera space draws through it. With
// no hub started, or no canvas beside it, it does nothing. Main thread only.
#pragma once
#include "engine/scene/component.h"
#include "engine/ui/canvas.h"

class SCRIPT() ZWCanvasRenderCamera final : public Engine::Component {
public:
    /// The canvas on the same object, found when created.
    Engine::Ref<Engine::Canvas> canvas;

protected:
    void OnCreate() override;
};
