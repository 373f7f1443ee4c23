// A portrait screen, the hub's start-up object with an orthographic hub camera far out (where
// the hub's scenes lie), and a canvas with a joystick made of background, handle and cursor.
#pragma once
#include "engine/graphics/camera.h"
#include "engine/graphics/screen.h"
#include "engine/platform/scratch.h"
#include "engine/scene/scene_fixture.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "hub/controls/zw_joystick.h"
#include "hub/startup/zw_build_config.h"
#include "hub/startup/zw_startup.h"
#include "hub/startup/zw_version.h"

namespace ControlsTest {

using namespace Engine;
using namespace Yarlo;
using Engine::Testing::LogCapture;

class Controls : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        Time::fixedDeltaTime(0.1f); // one fixed step a frame
        Screen::SetResolution(720, 1600);
        auto hub = SceneObject::Create("ZWGameObject");
        ZWStartup::inst = hub->AddComponent<ZWStartup>();
        auto camObject = SceneObject::Create("ZWCamera");
        camObject->transform()->position({10000, 10000, -10});
        hubCamera = camObject->AddComponent<Camera>();
        hubCamera->orthographic(true);
        hubCamera->orthographicSize(5); // 10 units high, 4.5 wide
        ZWStartup::inst->ZWCamera = hubCamera;
    }
    void TearDown() override {
        ZWVariableJoystick::onPointDownUp_ = nullptr;
        ZWVariableJoystick::checkHideRule_ = nullptr;
        ZWVariableJoystick::_instance_ = nullptr;
        ZWJoystick::onDrag_ = nullptr;
        SceneTest::TearDown();
    }

    static Ref<RectTransform> Part(const char* name, const Ref<Transform>& parent, Vector2 size) {
        auto o = SceneObject::Create(name);
        o->transform()->SetParent(parent, false);
        auto image = o->AddComponent<Image>();
        auto rect = Cast<RectTransform>(o->transform());
        rect->sizeDelta(size);
        return rect;
    }
    /// A joystick filling an overlay canvas, its background (radius 100) in the middle.
    template <class J>
    Ref<J> Joystick(bool inCanvas = true) {
        auto root = SceneObject::Create("UI");
        if (inCanvas) { // as the hub's canvases: drawn by the hub's camera
            auto canvas = root->AddComponent<Canvas>();
            canvas->renderMode(RenderMode::ScreenSpaceCamera);
            canvas->worldCamera(hubCamera);
            canvas->planeDistance(5);
        } else {
            root->AddComponent<RectTransform>();
        }
        auto area = SceneObject::Create("Stick");
        area->transform()->SetParent(root->transform(), false);
        auto stick = area->AddComponent<J>();
        auto areaRect = Cast<RectTransform>(area->transform());
        areaRect->sizeDelta({720, 1600});
        stick->background = Part("Background", area->transform(), {200, 200});
        stick->handle = Part("Handle", stick->background, {80, 80});
        stick->cursor = Part("Cursor", stick->background, {240, 40});
        Frames(1); // starts
        return stick;
    }
    /// The background's centre on the screen.
    Vector2 Centre(const ZWJoystick& j) const {
        return RectTransformUtility::WorldToScreenPoint(hubCamera.Get(), j.background->position());
    }
    static Ref<PointerEventData> At(Vector2 p) {
        auto e = MakeRef<PointerEventData>();
        e->position = p;
        return e;
    }
    /// Begins a drag at from and moves it to to.
    static void Drag(ZWJoystick& j, Vector2 from, Vector2 to) {
        j.OnPointerDown(At(from));
        j.OnBeginDrag(At(from));
        j.OnDrag(At(to));
    }
    static void Release(ZWJoystick& j, Vector2 at) {
        j.OnPointerUp(At(at));
        j.OnEndDrag(At(at));
    }
    static bool Shown(const Ref<RectTransform>& part) { return part->sceneObject()->activeSelf(); }

    Ref<Camera> hubCamera;
};

} // namespace ControlsTest
