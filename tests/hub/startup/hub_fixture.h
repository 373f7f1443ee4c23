// What the hub start's tests share: folders of their own, a landscape host scene with its camera,
// the persistent start-up object, the build configurations as the packer writes them, and
// frames on the real clock (HTTP time-outs count game time).
#pragma once
#include "engine/assets/bundle/packaged_resources.h"
#include "engine/base/file.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/screen.h"
#include "engine/platform/folders.h"
#include "engine/platform/scratch.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "hub/startup/api_v1.h"
#include "hub/startup/zw_startup.h"
#include "hub/util/zw_util_encrypt.h"
#include "support/slowdown.h"
#include "support/test_http_server.h"
#include "ui/widgets/zw_alert.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace HubTest {

using namespace Engine;
using namespace Engine::Testing;
using Yarlo::ZWStartup;

class HubStart : public ::testing::Test {
protected:
    void SetUp() override {
        // Live sockets: their time-outs count game time, so the clock is the real one.
        Time::UseSteppedClock(0);
        Folders::Setup(dir / "app", "com.kalvet.hubtest", dir / "data");
        std::filesystem::create_directories(dir / "res");
        PackagedResources::SetFolder(dir / "res");
        SceneManager::CreateScene("Host");
        Screen::SetResolution(1920, 1080);
        hostCamera = SceneObject::Create("HostCamera")->AddComponent<Camera>();
        hostCamera->depth(3);
        ZWStartup::DoInstance();
        startup = ZWStartup::inst;
    }
    void TearDown() override {
        FrameLoop::Shutdown();
        PackagedResources::UnloadAll();
        Log::SetTerminal(true);
    }

    void Configs(const std::string& json) {
        WriteFileAtomically(dir / "res" / "zw_build_config.txt", ::ZWUtilEncrypt::ZWEncrypt(json).value());
        PackagedResources::UnloadAll();
    }
    static std::string InitJson(bool debug = true, const std::string& account = "") {
        return std::string(R"({"is_debug": )") + (debug ? "true" : "false") +
               R"(, "game_channel": "c", "account_id": ")" + account +
               R"(", "zwsdk_game_id": "68", "access_token": "", "is_zwsdk_login": false, "game_id": "yarlo",
                 "pay_verify_url": "", "server_type": "test"})";
    }
    static std::string EntryJson(int entry = 0) {
        return R"({"entry_id": )" + std::to_string(entry) +
               R"(, "zone": "z", "role_id": "r", "bg_music_open": true, "effect_music_open": true})";
    }
    /// Frames until done() holds; fails after a minute (a guard, not a measure of time).
    bool FramesUntil(const std::function<bool()>& done) {
        const auto giveUp = std::chrono::steady_clock::now() + ::Testing::RealSeconds(20);
        while (std::chrono::steady_clock::now() < giveUp) {
            if (done()) return true;
            FrameLoop::Step();
            std::this_thread::yield();
        }
        return done();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) FrameLoop::Step();
    }
    /// The shared box's text, or empty when it is hidden.
    static std::string BoxText() {
        auto box = ::ZWAlertBox::GetInstance();
        if (!box || !box->sceneObject()->activeInHierarchy()) return {};
        return box->LabelContent ? box->LabelContent->text() : "?";
    }

    /// Lets go of the captured lines (they count as memory), keeping the terminal quiet.
    void StopCapture() {
        capture_.reset();
        Log::SetTerminal(false);
    }

    ScratchFolder dir;
    std::unique_ptr<LogCapture> capture_ = std::make_unique<LogCapture>();
    LogCapture& log = *capture_;
    Ref<Camera> hostCamera;
    Ref<ZWStartup> startup;
};

} // namespace HubTest
