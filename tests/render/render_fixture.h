// Tests of the render settings: a headless device on the software driver, a fresh scene, a
// settings record in a folder of the test's own, and a check that no device error happened.
#pragma once
#include "core/settings/config.h"
#include "engine/base/log.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/graphics_device.h"
#include "engine/graphics/light.h"
#include "engine/graphics/render_pipeline.h"
#include "engine/graphics/renderer.h"
#include "engine/graphics/screen.h"
#include "engine/platform/device.h"
#include "engine/platform/folders.h"
#include "engine/platform/preferences.h"
#include "engine/platform/secrets.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "render/settings/render_host.h"
#include "render/settings/render_pipeline_setting_manager.h"
#include "support/scene_builders.h"

#include <gtest/gtest.h>

#include "support/pictures.h"
#include <cmath>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace RenderTest {

using namespace Engine;

class RenderTest : public ::testing::Test, public TestScene::Builders {
protected:
    static constexpr int kWidth = 96, kHeight = 64;

    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("kalvet-render-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "app");
        Folders::Setup(dir_ / "app", "com.example.render", dir_ / "data");
        DeviceProfile::SetCurrent(DeviceProfile::Desktop());
        Util::Resource::ConfigManager::Forget();
        Log::Notice().Add(logger_);
        Time::UseSteppedClock(1.0f / 30);
        GraphicsOptions o;
        o.width = kWidth;
        o.height = kHeight;
        o.checkEveryDraw = true;
        GraphicsDevice::Open(o);
        SceneManager::CreateScene("Test");
    }

    void TearDown() override {
        FrameLoop::Shutdown();
        RPS::RenderHost::Reset();
        GraphicsSettings::renderPipelineAsset(nullptr);
        RenderSettings::Reset();
        FightSceneShadowRenderAdapter::enabled = false;
        Shader::SetGlobalTexture("_CaptureTexture", nullptr);
        EXPECT_EQ(GraphicsDevice::TakeErrors(), std::vector<std::string>{}) << "the device reported errors";
        GraphicsDevice::Close();
        Log::Notice().Remove(logger_);
        Util::Resource::ConfigManager::Forget();
        PreferenceStore::ReleaseInstance();
        SecretStore::ReleaseInstance();
        std::filesystem::remove_all(dir_);
    }

    static void SetQuality(int q) {
        Util::Resource::ConfigManager::InstanceData()->m_gameConfig->GameQuality(q);
    }

    /// A camera at (0, 0, -5) looking along +z, clearing to a colour.
    static Ref<Camera> MakeCamera(Color background = Color(0, 0, 0, 1)) {
        auto o = SceneObject::Create("Camera");
        o->tag("MainCamera");
        o->transform()->position({0, 0, -5});
        auto cam = o->AddComponent<Camera>();
        cam->clearFlags(CameraClearFlags::SolidColor);
        cam->backgroundColor(background);
        return cam;
    }

    /// A manager on an object of its own, with its fields set before it is created.
    static Ref<RPS::RenderPipelineSettingManager>
    MakeManager(const Ref<RPS::RenderPipelineSettingProfile>& base, const Ref<Camera>& camera,
                const Ref<Light>& light = nullptr) {
        auto o = SceneObject::Create("RPSettingManager");
        o->SetActive(false);
        auto m = o->AddComponent<RPS::RenderPipelineSettingManager>();
        m->sharedProfile = base;
        m->_managedCamera = camera;
        m->_managedLight = light;
        o->SetActive(true);
        return m;
    }

    /// Draws one frame and reads the screen.
    static Ref<Texture2D> Frame() {
        FrameLoop::Step();
        return ScreenCapture::CaptureScreenshotAsTexture();
    }

    static bool Near(Color a, Color b, float eps = 0.03f) {
        return std::fabs(a.r - b.r) <= eps && std::fabs(a.g - b.g) <= eps && std::fabs(a.b - b.b) <= eps;
    }

    /// Where tests leave pictures: the test program's own temporary folder.
    static std::filesystem::path Picture(const std::string& name) { return ::Testing::Picture(name); }

    /// The log lines of the test, each "Level: text".
    std::vector<std::string> logged;

private:
    std::filesystem::path dir_;
    Callback<void(const std::string&, const std::string&, LogLevel)> logger_ =
        [this](const std::string& text, const std::string&, LogLevel level) {
            logged.push_back(std::string(LogLevelName(level)) + ": " + text);
        };
};

} // namespace RenderTest

namespace Engine {
inline std::ostream& operator<<(std::ostream& o, const Color& c) {
    return o << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}
} // namespace Engine
