// kalvet-player: plays a packed app folder.
#include "engine/ar/ar.h"
#include "input_script.h"
#include "player_options.h"

#include "core/log/console/debug_console.h"
#include "engine/assets/bundle/packaged_resources.h"
#include "engine/assets/template.h"
#include "engine/base/error.h"
#include "engine/base/log.h"
#include "engine/graphics/graphics_device.h"
#include "engine/graphics/screen.h"
#include "engine/platform/app_manifest.h"
#include "engine/platform/device.h"
#include "engine/platform/folders.h"
#include "engine/platform/java/java_bridge.h"
#include "engine/platform/preferences.h"
#include "engine/platform/secrets.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/time.h"
#include "net/host/net_services.h"
#include "resources/hot_update/hot_update_manager.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) {
    g_stop = 1;
}

[[noreturn]] void Refuse(const std::string& reason) {
    std::fprintf(stderr, "kalvet-player: %s\n", reason.c_str());
    std::exit(2);
}

void CheckApp(const Player::Options& o) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(o.app, ec)) Refuse("no app folder at '" + o.app + "'");
    if (!fs::is_regular_file(fs::path(o.app) / "app.json", ec))
        Refuse("'" + o.app + "' is not an app: it has no app.json");
    if (!o.device.empty() && !fs::is_regular_file(o.device, ec))
        Refuse("no device profile at '" + o.device + "'");
    if (!o.stageShots.empty() && !fs::is_directory(o.stageShots, ec))
        Refuse("no folder for the stage screenshots at '" + o.stageShots + "'");
    if (!o.screenshot.empty()) {
        auto dir = fs::path(o.screenshot).parent_path();
        if (!dir.empty() && !fs::is_directory(dir, ec))
            Refuse("the folder of the screenshot '" + o.screenshot + "' does not exist");
    }
}

// A tour's pictures: for each line "...: stage NAME" logged, DIR/NN-NAME.png in the order of
// the stages, taken three frames later, once the page has drawn what the stage brought (or at
// the end, when the player ends first). Nothing without a folder.
class StageShots {
public:
    explicit StageShots(std::string folder)
        : folder_(std::move(folder)) {
        if (folder_.empty()) return;
        Engine::Log::Notice().Add(onLine_);
        Engine::FrameLoop::EndOfFrame().Add(onFrame_);
    }
    ~StageShots() {
        Engine::Log::Notice().Remove(onLine_);
        Engine::FrameLoop::EndOfFrame().Remove(onFrame_);
    }
    StageShots(const StageShots&) = delete;
    StageShots& operator=(const StageShots&) = delete;
    /// Takes the pictures still waiting.
    void Finish() {
        for (const auto& p : pending_) Shoot(p.file);
        pending_.clear();
    }

private:
    struct Pending {
        std::filesystem::path file;
        int frames;
    };
    void Queue(std::string name) {
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') c = '_';
        char number[16];
        std::snprintf(number, sizeof number, "%02d-", ++count_);
        pending_.push_back({std::filesystem::path(folder_) / (number + name + ".png"), 3});
    }
    static void Shoot(const std::filesystem::path& file) {
        try {
            Engine::ScreenCapture::WriteScreenshot(file);
        } catch (const Engine::Error& e) {
            std::fprintf(stderr, "kalvet-player: the stage screenshot cannot be written: %s\n",
                         e.Message().c_str());
        }
    }
    std::string folder_;
    std::vector<Pending> pending_;
    int count_ = 0;
    // Registered while this lives, and removed with it.
    Engine::Callback<void(const std::string&, const std::string&, Engine::LogLevel)> onLine_ =
        [this](const std::string& text, const std::string&, Engine::LogLevel) {
            const auto at = text.find(": stage ");
            if (at != std::string::npos) Queue(text.substr(at + 8));
        };
    Engine::Callback<void()> onFrame_ = [this] {
        for (auto& p : pending_)
            if (--p.frames == 0) Shoot(p.file);
        std::erase_if(pending_, [](const Pending& p) { return p.frames <= 0; });
    };
};

// How long each frame's work took, from its input to its end (the wait for the next frame left
// out), for the one line that --frame-times prints at the end.
class FrameTimes {
public:
    explicit FrameTimes(bool on) {
        if (!on) return;
        Engine::FrameLoop::Input().Add(onStart_);
        Engine::FrameLoop::EndOfFrame().Add(onEnd_);
    }
    ~FrameTimes() {
        Engine::FrameLoop::Input().Remove(onStart_);
        Engine::FrameLoop::EndOfFrame().Remove(onEnd_);
    }
    FrameTimes(const FrameTimes&) = delete;
    FrameTimes& operator=(const FrameTimes&) = delete;
    void Print() {
        if (times_.empty()) return;
        double sum = 0;
        for (double t : times_) sum += t;
        std::sort(times_.begin(), times_.end());
        auto at = [&](double q) {
            return times_[std::min(times_.size() - 1, static_cast<std::size_t>(q * times_.size()))];
        };
        std::fprintf(
            stderr,
            "kalvet-player: %zu frames, frame time mean %.2f ms, median %.2f ms, p99 %.2f ms, max %.2f ms\n",
            times_.size(), sum / static_cast<double>(times_.size()), at(0.5), at(0.99), times_.back());
    }

private:
    std::vector<double> times_;
    std::chrono::steady_clock::time_point start_;
    Engine::Callback<void()> onStart_ = [this] { start_ = std::chrono::steady_clock::now(); };
    Engine::Callback<void()> onEnd_ = [this] {
        times_.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count());
    };
};

} // namespace

int main(int argc, char** argv) {
    Player::Options options;
    try {
        options = Player::ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const Engine::Error& e) {
        Refuse(e.Message() + " (kalvet-player --help shows the options)");
    }
    if (options.help) {
        std::fputs(Player::Usage(), stdout);
        return 0;
    }
    CheckApp(options);

    // The app, its folders and the phone it pretends to run on.
    try {
        Engine::AppManifest manifest = Engine::AppManifest::Load(options.app);
        Engine::Folders::Setup(options.app, manifest.Id(), options.data);
        Engine::AppManifest::SetCurrent(std::move(manifest));
        if (!options.device.empty())
            Engine::DeviceProfile::SetCurrent(Engine::DeviceProfile::Load(options.device));
        // The phone's AR services, as its profile scripts them (none without a script).
        Engine::ARProvider::UseDeviceProfile();
    } catch (const Engine::Error& e) {
        Refuse(e.Message());
    } catch (const std::exception& e) {
        Refuse(e.what());
    }

    std::optional<Player::InputPlayer> input;
    if (!options.input.empty()) {
        try {
            input.emplace(Player::LoadInputScript(options.input));
        } catch (const Engine::Error& e) {
            Refuse(e.Message());
        }
    }

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    if (options.step > 0) Engine::Time::UseSteppedClock(options.step);

    Engine::FrameLoop::Input().Add([&] {
        if (g_stop) Engine::FrameLoop::Quit();
        if (input) input->Tick();
    });
    StageShots stageShots(options.stageShots);
    FrameTimes frameTimes(options.frameTimes);
    // The window, or with --headless a context that draws to memory only.
    try {
        Engine::GraphicsOptions graphics;
        graphics.headless = options.headless;
        graphics.width = options.width;
        graphics.height = options.height;
        graphics.title = "kalvet-player";
        Engine::GraphicsDevice::Open(graphics);
    } catch (const Engine::Error& e) {
        Refuse(e.Message());
    }

    // The app's Java side, when it ships one, and the game connection and SDK bridge on the root.
    try {
        Engine::JavaBridge::StartForApp(Engine::AppManifest::Current(), options.app);
    } catch (const Engine::Error& e) {
        Refuse("the Java side cannot start: " + e.Message());
    }
    // Under a stepped clock each frame first lets the Java side's UI thread finish the work that
    // it was handed (an SDK answer, say), so that what it sends reaches the game at the same frame
    // in every run, however busy the machine is. What the UI thread posts arrives at the next frame.
    Engine::JavaRef uiActivity;
    if (options.step > 0 && Engine::JavaBridge::Current().HasJava()) {
        uiActivity = Engine::JavaBridge::Current().CurrentActivity();
        if (uiActivity) {
            Engine::FrameLoop::Input().Add([&uiActivity] {
                if (!uiActivity) return;
                try {
                    Engine::JavaBridge::Current().Call(uiActivity, "waitForUiThread", {});
                } catch (const Engine::Error& e) {
                    Engine::Log::Error("the Java side's UI thread cannot be waited for: " + e.Message());
                    uiActivity = {};
                }
            });
        }
    }
    Util::Network::ConnectNetServices();
    Util::DebugTools::ConnectDebugConsole();
    Game::HotUpdate::ConnectHotUpdate();

    Engine::SceneManager::CreateScene("Main");
    // A game's app holds its first scene as the packaged template "FirstScene", whose root
    // carries GameStart; an app without one plays an empty scene.
    if (auto first = Engine::Cast<Engine::Template>(Engine::PackagedResources::Load("FirstScene"))) {
        try {
            first->Instantiate();
        } catch (const std::exception& e) {
            Refuse("the first scene cannot be made: " + Engine::DescribeException(e));
        }
    }
    Engine::FrameLoop::Run(options.frames);
    uiActivity = {};
    stageShots.Finish();
    frameTimes.Print();
    int code = 0;
    if (!options.screenshot.empty()) {
        try {
            Engine::ScreenCapture::WriteScreenshot(options.screenshot);
        } catch (const Engine::Error& e) {
            std::fprintf(stderr, "kalvet-player: the screenshot cannot be written: %s\n",
                         e.Message().c_str());
            code = 2;
        }
    }
    Engine::FrameLoop::Shutdown();
    Engine::GraphicsDevice::Close();
    Engine::PreferenceStore::ReleaseInstance();
    Engine::SecretStore::ReleaseInstance();
    return code;
}
