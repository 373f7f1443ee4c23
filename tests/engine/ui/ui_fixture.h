// Tests of the UI: a headless device at a phone's size, a fresh scene with an overlay canvas,
// stepped frames, and helpers to read pixels back.
#pragma once
#include "engine/base/log.h"
#include "engine/graphics/graphics.h"
#include "engine/graphics/graphics_device.h"
#include "engine/graphics/screen.h"
#include "engine/graphics/texture.h"
#include "engine/platform/input/input.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

#include <gtest/gtest.h>

#include "support/pictures.h"
#include <filesystem>

namespace UiTesting {

using namespace Engine;

class UiFixture : public ::testing::Test {
protected:
    int width = 540, height = 960;
    bool device = true;

    void SetUp() override {
        Log::SetTerminal(false);
        Time::UseSteppedClock(1.0f / 30);
        if (device) {
            GraphicsOptions o;
            o.width = width;
            o.height = height;
            o.checkEveryDraw = true;
            GraphicsDevice::Open(o);
        }
        SceneManager::CreateScene("UI");
        Input::Reset();
    }

    void TearDown() override {
        FrameLoop::Shutdown();
        Input::Reset();
        if (device) {
            EXPECT_EQ(GraphicsDevice::TakeErrors(), std::vector<std::string>{})
                << "the device reported errors";
            GraphicsDevice::Close();
        }
        Log::SetTerminal(true);
    }

    /// An overlay canvas (with a raycaster) whose units are screen pixels.
    Ref<Canvas> MakeCanvas(const char* name = "Canvas") {
        auto o = SceneObject::Create(name);
        auto c = o->AddComponent<Canvas>();
        o->AddComponent<GraphicRaycaster>();
        return c;
    }
    Ref<EventSystem> MakeEventSystem() {
        return SceneObject::Create("EventSystem")->AddComponent<EventSystem>();
    }

    /// An image of size at pos (centre, in pixels from the lower left of its parent's rectangle).
    Ref<Image> MakeImage(const Ref<Transform>& parent, Vector2 pos, Vector2 size, Color color,
                         const char* name = "Image") {
        auto rt = UI::CreateObject(name, parent);
        rt->anchorMin({0, 0});
        rt->anchorMax({0, 0});
        rt->sizeDelta(size);
        rt->anchoredPosition(pos);
        auto img = rt->sceneObject()->AddComponent<Image>();
        img->color(color);
        return img;
    }

    static void Frames(int n = 1) {
        for (int i = 0; i < n; ++i) FrameLoop::Step();
    }

    static Ref<Texture2D> Shot() { return ScreenCapture::CaptureScreenshotAsTexture(); }
    /// Into the test program's own temporary folder, never the folder it runs from.
    static void Save(const std::string& file) { ScreenCapture::WriteScreenshot(::Testing::Picture(file)); }

    static bool Near(Color a, Color b, float tol = 0.06f) {
        return std::fabs(a.r - b.r) < tol && std::fabs(a.g - b.g) < tol && std::fabs(a.b - b.b) < tol;
    }
};

} // namespace UiTesting
