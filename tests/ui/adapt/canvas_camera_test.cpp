// ZWCanvasRenderCamera gives its canvas the hub's camera, and does nothing without a hub.
#include "engine/graphics/camera.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "hub/startup/zw_build_config.h"
#include "hub/startup/zw_startup.h"
#include "hub/startup/zw_version.h"
#include "ui/adapt/hub/zw_canvas_render_camera.h"

#include <gtest/gtest.h>

using namespace Engine;

// Checks that the camera component finds the canvas beside it with or without a hub, but sets the
// world camera only when ZWStartup::inst exists. No frame is stepped between adding a component
// and checking it, so the work must be done inside AddComponent. That is why the hub instance and
// its ZWCamera are filled in before the second component is added.
TEST(CanvasCamera, AHubCanvasTakesTheHubCamera) {
    SceneManager::CreateScene("Hub");
    auto lone = SceneObject::Create("NoHub");
    auto loneCanvas = lone->AddComponent<Canvas>();
    EXPECT_TRUE(lone->AddComponent<ZWCanvasRenderCamera>()->canvas);
    EXPECT_FALSE(loneCanvas->worldCamera()) << "no hub started: nothing to take";

    auto root = SceneObject::Create("ZWGameObject");
    Yarlo::ZWStartup::inst = root->AddComponent<Yarlo::ZWStartup>();
    Yarlo::ZWStartup::inst->ZWCamera = SceneObject::Create("ZWCamera")->AddComponent<Camera>();
    auto o = SceneObject::Create("HubCanvas");
    auto canvas = o->AddComponent<Canvas>();
    auto c = o->AddComponent<ZWCanvasRenderCamera>();
    EXPECT_EQ(c->canvas, canvas);
    EXPECT_EQ(canvas->worldCamera(), Yarlo::ZWStartup::inst->ZWCamera);
    // Without a canvas beside it, nothing happens.
    EXPECT_FALSE(SceneObject::Create("Bare")->AddComponent<ZWCanvasRenderCamera>()->canvas);
    // The instance is static and would outlive this test, so it is cleared before the scene is
    // shut down.
    Yarlo::ZWStartup::inst = nullptr;
    FrameLoop::Shutdown();
}
