// HotUpdate: a game brought from version 3 to 13 (10 small versions, 2,000 files, 200 MB) by the
// hot update, from a loopback content server, one frame after another as the game runs it, every
// version flushed to the disk before it is named. Its baseline fetches the same zips with the
// curl command and extracts them with the unzip command, one after another, and leaves them in
// the system's cache; HotUpdate_Engine does the same with the engine's HTTP client and extraction
// routine. Counters: the most the process grew meanwhile (grow_MiB), and the 99th percentile of
// the main thread's work in a frame, over the frames of every run (frame_p99_ms).
#include "core/async/async_operation_manager.h"
#include "engine/assets/bundle/packaged_resources.h"
#include "engine/base/file.h"
#include "engine/base/json.h"
#include "engine/base/log.h"
#include "engine/io/download_service.h"
#include "engine/io/extract_archive.h"
#include "engine/io/http_client.h"
#include "engine/io/zip_archive.h"
#include "engine/platform/app_manifest.h"
#include "engine/platform/folders.h"
#include "engine/platform/preferences.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/time.h"
#include "pack.h"
#include "resources/asset/resource_const.h"
#include "resources/hot_update/hot_update_manager.h"
#include "resources/hot_update/hot_update_process_helper.h"
#include "support/test_http_server.h"
#include "support/test_nginx.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

constexpr int kVersions = 10, kFilesPerVersion = 200;
constexpr std::size_t kFileSize = 100 * 1024; // 10 x 200 x 100 KiB = 200 MB in all

double RssMiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

// One content server and one packed game for every run of the process.
struct World {
    fs::path root = fs::temp_directory_path() / ("kalvet_bench_hot_" + std::to_string(::getpid()));
    // nginx in a process of its own, so the server's work and memory are not counted; the
    // tests' in-process server without it.
    std::unique_ptr<Engine::Testing::TestNginx> nginx;
    std::unique_ptr<Engine::Testing::TestHttpServer> server;
    std::vector<std::string> zipUrls;
    std::string cdn;

    World() {
        Engine::Log::SetTerminal(false);
        fs::remove_all(root);
        fs::create_directories(root);
        fs::copy(fs::path(KALVET_SOURCE) / "tests/resources/data/game", root / "src",
                 fs::copy_options::recursive);
        Engine::WriteFileAtomically(root / "src/resources/VersionFile.txt", "2.1.3_0_0");
        Pack::PackApp(root / "src", root / "app");
        const fs::path www = root / "www";
        std::mt19937 rng(13);
        Engine::Json info = Engine::Json::Object();
        const std::string base = "/cdn/Trunk/Android/2.0.0";
        for (int n = 4; n < 4 + kVersions; ++n) {
            const std::string path = base + "/AssetBundle/" + std::to_string(n) + ".zip";
            const fs::path zipPath = www / path.substr(1);
            Engine::CreateFolders(zipPath.parent_path());
            {
                Engine::ZipWriter zip(zipPath, 0);
                std::string bytes(kFileSize, '\0');
                for (int f = 0; f < kFilesPerVersion; ++f) {
                    for (auto& b : bytes) b = static_cast<char>(rng());
                    zip.AddBytes("v" + std::to_string(n) + "/f" + std::to_string(f) + ".ab", bytes,
                                 1700000000);
                }
                zip.Close();
            }
            info.Set(std::to_string(n), Engine::Json(static_cast<std::int64_t>(fs::file_size(zipPath))));
            zipUrls.push_back(path);
        }
        Engine::WriteFileAtomically(www / (base.substr(1) + "/AssetBundle/FileInfo.txt"), info.Dump());
        Engine::WriteFileAtomically(www / (base.substr(1) + "/VersionFile.txt"),
                                    "2.1." + std::to_string(3 + kVersions) + "_0_0");
        if (Engine::Testing::TestNginx::Available()) {
            nginx = std::make_unique<Engine::Testing::TestNginx>(root / "nginx", www);
            cdn = nginx->Http();
        } else {
            server = std::make_unique<Engine::Testing::TestHttpServer>();
            for (const auto& e : fs::recursive_directory_iterator(www))
                if (e.is_regular_file())
                    server->ServeFile("/" + fs::relative(e.path(), www).generic_string(),
                                      Engine::ReadFile(e.path()));
            cdn = server->Url("/");
        }
        for (auto& url : zipUrls) url = cdn + url.substr(1);
    }
    ~World() {
        nginx.reset();
        if (server) server->Stop();
        fs::remove_all(root);
    }
    void FreshData() {
        Engine::DownloadService::ReleaseInstance();
        Engine::PreferenceStore::ReleaseInstance();
        fs::remove_all(root / "data");
        Engine::AppManifest manifest = Engine::AppManifest::Load(root / "app");
        Engine::Folders::Setup(root / "app", manifest.Id(), root / "data");
        Engine::AppManifest::SetCurrent(std::move(manifest));
        Engine::PackagedResources::SetFolder(root / "app" / "resources");
        ResourceConst::Reset();
        ResourceConst::ForceInit();
        ResourceConst::bCanChangeCdn = true;
        ResourceConst::Cdn(cdn + "cdn/");
    }
};

World& TheWorld() {
    static World world;
    return world;
}

void HotUpdate(benchmark::State& state) {
    World& world = TheWorld();
    Engine::Time::UseSteppedClock(1.f / 60);
    Engine::SceneManager::CreateScene("Bench");
    double grow = 0;
    std::vector<double> frames; // of every run: one run at 60 frames a second has too few for a p99
    frames.reserve(4096);
    for (auto _ : state) {
        state.PauseTiming();
        world.FreshData();
        auto manager = Game::HotUpdate::HotUpdateManager::Instance();
        bool done = false;
        int pause = -1;
        manager->onComplete = [&done](bool) { done = true; };
        manager->onPause = [&done, &pause, manager](std::int32_t reason) {
            // The player agrees to the download's size; anything else ends the run.
            if (reason == static_cast<int>(Game::HotUpdate::HotUpdatePauseEnum::NoticeUserSize))
                manager->Restart(true);
            else
                done = true, pause = reason;
        };
        const double before = RssMiB();
        state.ResumeTiming();
        manager->Start();
        while (!done) {
            const auto t0 = std::chrono::steady_clock::now();
            Engine::FrameLoop::Step();
            Util::AsyncOperationManager::Instance()->Update();
            frames.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
            grow = std::max(grow, RssMiB() - before);
            // The display paces the frames at 60 a second, as fast as the stepped clock counts
            // them; the downloads and the worker run meanwhile.
            std::this_thread::sleep_until(t0 + std::chrono::microseconds(16667));
        }
        state.PauseTiming();
        if (VersionFile::GetCurrentVersion()->SmallVersion != 3 + kVersions) {
            state.SkipWithError(("the update paused: " + std::to_string(pause)).c_str());
            break;
        }
        manager->Release();
        state.ResumeTiming();
    }
    state.counters["grow_MiB"] = grow;
    std::sort(frames.begin(), frames.end());
    state.counters["frame_p99_ms"] = frames.empty() ? 0 : frames[frames.size() * 99 / 100];
    Engine::FrameLoop::Shutdown();
}

// Every zip fetched and then extracted, one after another, into a fresh data folder.
template <typename FetchThenExtract>
void RunBaseline(benchmark::State& state, FetchThenExtract&& step) {
    World& world = TheWorld();
    double grow = 0;
    for (auto _ : state) {
        state.PauseTiming();
        world.FreshData();
        const fs::path folder = world.root / "data" / "baseline";
        fs::create_directories(folder / "zips");
        const double before = RssMiB();
        state.ResumeTiming();
        for (const auto& url : world.zipUrls) {
            if (auto error = step(url, folder / "zips" / fs::path(url).filename(), folder / "update")) {
                state.SkipWithError(error->c_str());
                return;
            }
            grow = std::max(grow, RssMiB() - before);
        }
    }
    state.counters["grow_MiB"] = grow;
}

// The curl and unzip commands.
void HotUpdate_Baseline(benchmark::State& state) {
    RunBaseline(state,
                [](const std::string& url, const fs::path& zip,
                   const fs::path& update) -> std::optional<std::string> {
                    const std::string fetch = "curl -sSf -o '" + zip.string() + "' '" + url + "'";
                    const std::string extract =
                        "unzip -q -o '" + zip.string() + "' -d '" + update.string() + "'";
                    if (std::system(fetch.c_str()) != 0) return "curl failed: " + fetch;
                    if (std::system(extract.c_str()) != 0) return "unzip failed: " + extract;
                    return std::nullopt;
                });
}

// The engine's own HTTP client and extraction routine, without the flow and its flushes.
void HotUpdate_Engine(benchmark::State& state) {
    RunBaseline(state,
                [](const std::string& url, const fs::path& zip,
                   const fs::path& update) -> std::optional<std::string> {
                    Engine::HttpRequest get{.url = url, .sink = std::make_shared<Engine::HttpFileSink>(zip)};
                    if (auto r = Engine::HttpClient::Fetch(get); !r.IsSuccess())
                        return "a fetch failed: " + r.Describe();
                    Engine::ExtractArchive(zip, update);
                    return std::nullopt;
                });
}

BENCHMARK(HotUpdate)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(HotUpdate_Baseline)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(HotUpdate_Engine)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
