// The hub's JavaScript on 3D objects: taps and drags over colliders reach JSTrigger3D through the
// camera's physics raycaster (UI in front still takes them first, and counts as the UI), and a
// body's landing reaches JSCollision's callbacks.
#include "engine/assets/bundle/packaged_resources.h"
#include "engine/base/file.h"
#include "engine/base/log.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/graphics_device.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_raycaster.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform/folders.h"
#include "engine/platform/input/input.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "hub/script_host/js_collision.h"
#include "hub/script_host/js_ref.h"
#include "hub/script_host/zw_puerts_manager.h"
#include "hub/startup/zw_build_config.h"
#include "hub/startup/zw_startup.h"
#include "hub/startup/zw_version.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using namespace Engine;

const char* kAppInit = R"(
globalThis.events = [];
Native.ZWPuertsManager.inited = true;
)";
const char* kFunctionCaller = R"(
export function jSUpdate() {}
export function jSFixedUpdate() {}
export function appDestroy() {}
export function appInitJsBehaviour(name, ref) {
    ref.SetJSObject({ name });
    ref.JsOnTriggerFunc = (func, e) => { globalThis.events.push(name + " " + func + " " + e.pointerId); return true; };
}
export function returnReceiveEvent(e) {}
export function returnFire(event, reason) {}
export function returnReceiveMessage(body) {}
)";

// What the hub's scripts do: a lever whose taps and drags open the door, a ball that reports
// where it lands.
const char* kScene = R"(
const E = Native.Engine;
const door = E.SceneObject.Create("Door");
Native.JSRef.AddJSBehaviour(door, "Door");
const lever = E.SceneObject.Find("Lever");
const trigger = lever.AddComponent(Native.JSTrigger3D);
trigger.triggerTarget = door;
trigger.clickFunc = "Open";
trigger.dragFunc = "Pull";
const ball = E.SceneObject.Find("Ball");
const hits = Native.JSCollision.Create(ball,
    c => globalThis.events.push("enter " + c.gameObject.name + " " + c.contactCount),
    c => globalThis.events.push("exit " + c.gameObject.name));
globalThis.same = Native.JSCollision.Create(ball, hits._onCollisionEnter, hits._onCollisionExit) === hits;
)";

class Hub3D : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetTerminal(false);
        GraphicsDevice::Open(GraphicsOptions{});
        Input::Reset();
        dir = fs::temp_directory_path() / ("kalvet_hub3d_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "app" / "resources" / "puerts");
        fs::create_directories(dir / "app" / "resources" / "zwCode");
        Folders::Setup(dir / "app", "hub.threed", dir / "data");
        PackagedResources::SetFolder(dir / "app" / "resources");
        WriteFileAtomically(dir / "app" / "resources" / "puerts" / "appInit.mjs", kAppInit);
        WriteFileAtomically(dir / "app" / "resources" / "zwCode" / "functionCaller.mjs", kFunctionCaller);
        Time::UseSteppedClock(1.0f / 32);
        Time::fixedDeltaTime(1.0f / 64);
        SceneManager::CreateScene("Yarlo");
        Physics::gravity({0, -10, 0});
        auto hub = SceneObject::Create("ZWGameObject");
        Yarlo::ZWStartup::inst = hub->AddComponent<Yarlo::ZWStartup>();
        auto camObject = SceneObject::Create("Camera");
        camObject->transform()->position({0, 0, -10});
        camObject->AddComponent<Camera>();
        camObject->AddComponent<PhysicsRaycaster>();
        SceneObject::Create("EventSystem")->AddComponent<EventSystem>();
        // A panel over the left half of the screen's top quarter, in front of the lever's left end.
        auto ui = SceneObject::Create("UI");
        ui->AddComponent<Canvas>()->renderMode(RenderMode::ScreenSpaceOverlay);
        ui->AddComponent<GraphicRaycaster>();
        auto panel = UI::CreateObject("Panel", ui->transform());
        panel->anchorMin({0, 0.75f});
        panel->anchorMax({0.5f, 1});
        panel->sizeDelta({0, 0});
        panel->sceneObject()->AddComponent<Image>();
        // The lever: a wide bar across the upper screen; the ball above a floor.
        auto lever = SceneObject::Create("Lever");
        lever->transform()->position({0, 4, 0});
        lever->AddComponent<BoxCollider>()->size({8, 1, 1});
        auto floor = SceneObject::Create("Floor");
        floor->transform()->position({0, -4, 0});
        floor->AddComponent<BoxCollider>()->size({4, 1, 4});
        auto ball = SceneObject::Create("Ball");
        ball->transform()->position({0, -2, 0});
        ball->AddComponent<SphereCollider>()->radius(0.25f);
        ball->AddComponent<Rigidbody>();
        ZWPuertsManager::Init(true);
        Frames(1);
    }
    void TearDown() override {
        if (auto host = ZWPuertsManager::inst()) host->DestroySelf();
        FrameLoop::Shutdown();
        Input::Reset();
        GraphicsDevice::Close();
        Physics::gravity({0, -9.81f, 0});
        fs::remove_all(dir);
        Log::SetTerminal(true);
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) FrameLoop::Step();
    }
    std::string Js(const std::string& expression) {
        return ZWPuertsManager::inst()->ZWEval<std::string>("String(" + expression + ")", "");
    }
    fs::path dir;
};

} // namespace

TEST_F(Hub3D, TapsOnCollidersAndLandingsReachTheScripts) {
    ZWPuertsManager::inst()->ZWEval(std::string("{") + kScene + "}");
    EXPECT_EQ(Js("globalThis.same"), "true");
    auto cam = SceneObject::Find("Camera")->GetComponent<Camera>();
    const Vector3 right = cam->WorldToScreenPoint({3, 4, 0}), left = cam->WorldToScreenPoint({-3, 4, 0});
    const Vector2 onLever{right.x, right.y}, underPanel{left.x, left.y};
    // A tap on the lever's right end: over a collider, which is not the UI.
    Input::PressTouch(0, onLever);
    Frames(1);
    auto es = EventSystem::current();
    EXPECT_FALSE(es->IsPointerOverGameObject(0));
    EXPECT_EQ(es->GetPointerEventData(0)->pointerCurrentRaycast.gameObject->name(), "Lever");
    Input::ReleaseTouch(0, onLever);
    Frames(2);
    // A tap where the panel covers the lever goes to the panel, which is the UI.
    Input::PressTouch(0, underPanel);
    Frames(1);
    EXPECT_TRUE(es->IsPointerOverGameObject(0));
    Input::ReleaseTouch(0, underPanel);
    Frames(2);
    // A drag along the lever; it ends over the lever, so the release is a click as well.
    Input::PressTouch(0, onLever);
    Frames(1);
    Input::MoveTouch(0, {onLever.x - 40, onLever.y});
    Frames(1);
    Input::ReleaseTouch(0, {onLever.x - 40, onLever.y});
    Frames(2);
    // The ball falls 1.25 units onto the floor; then it is lifted away.
    Frames(40);
    SceneObject::Find("Ball")->transform()->position({0, 5, 0});
    Frames(4);
    EXPECT_EQ(Js("globalThis.events.join()"), "Door Open 0,Door Pull 0,Door Open 0,enter Floor 1,exit Floor");
}
