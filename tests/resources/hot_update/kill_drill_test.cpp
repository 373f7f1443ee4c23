// The kill drill: the player runs a hot update and is killed with SIGKILL at seeded moments
// across download and unzip. Each next launch must start, finish the update with the server's
// bytes, and not fetch again what was already whole on disk. KALVET_KILL_DRILL sets the number
// of moments (a few by default; 1,000 for the full drill). Each moment has a server of its own,
// so what a moment leaves (the server's log and connections) ends with it and the drill's
// memory stays the same however many moments it runs.
#include "engine/base/file.h"
#include "engine/base/json.h"
#include "engine/io/zip_archive.h"
#include "pack.h"
#include "support/test_http_server.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <thread>

namespace fs = std::filesystem;
using Engine::Testing::TestHttpServer;

namespace {

using Files = std::map<std::string, std::string>;

std::string Noise(std::size_t size, std::mt19937& rng) {
    std::string bytes(size, '\0');
    for (auto& b : bytes) b = static_cast<char>(rng());
    return bytes;
}

Files ReadTree(const fs::path& root) {
    Files files;
    std::error_code ec;
    if (!fs::exists(root, ec)) return files;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file())
            files[fs::relative(e.path(), root).generic_string()] = Engine::ReadFile(e.path());
    return files;
}

// Sizes of the files in a folder without reading them; the drill's clock.
std::int64_t Bytes(const fs::path& folder) {
    std::int64_t sum = 0;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code size;
        if (it->is_regular_file(size)) sum += static_cast<std::int64_t>(it->file_size(size));
    }
    return sum;
}

std::int64_t Count(const fs::path& folder) {
    std::int64_t n = 0;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        ++n;
    return n;
}

// The content server's address comes from the launch: every moment has a server of its own.
// The drill's own resident memory in KiB, from the kernel's account of this process.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

const char* kLuaMain = R"(
local hot = Native.Game.HotUpdate.HotUpdateManager.Instance
function Start()
    Native.ResourceConst.Cdn = os.getenv("KALVET_DRILL_CDN")
    hot.onPause = function(reason) print("HOTUPDATE PAUSE " .. reason); hot:Restart(true) end
    hot.onComplete = function(restart) print("HOTUPDATE COMPLETE"); hot:Restart(false) end
    hot:Start()
end
function Update() end
)";

class Drill : public ::testing::Test {
protected:
    void SetUp() override {
        work = fs::temp_directory_path() / ("kalvet_drill_" + std::to_string(::getpid()));
        fs::remove_all(work);
        fs::create_directories(work);
        const char* root = std::getenv("KALVET_SOURCE_DIR");
        fs::copy(fs::path(root ? root : ".") / "tests/resources/data/game", work / "src",
                 fs::copy_options::recursive);
        Engine::WriteFileAtomically(work / "src/assets/lua/LuaMain.lua", kLuaMain);
        Pack::PackApp(work / "src", work / "app");
        Publish();
    }
    void TearDown() override { fs::remove_all(work); }

    // Three small versions, each a large file and many small ones; made once, served by the
    // server of each moment.
    void Publish() {
        std::mt19937 rng(7);
        Engine::Json info = Engine::Json::Object();
        for (int n = 4; n <= 6; ++n) {
            Files files;
            files["bundles/big" + std::to_string(n % 2) + ".ab"] = Noise(6 << 20, rng);
            for (int i = 0; i < 300; ++i)
                files["lua/m" + std::to_string(i) + ".lua"] = "return " + std::to_string(n * 1000 + i);
            const fs::path zipPath = work / "publish" / (std::to_string(n) + ".zip");
            Engine::CreateFolders(zipPath.parent_path());
            Engine::ZipWriter zip(zipPath, 1);
            for (const auto& [name, bytes] : files) zip.AddBytes(name, bytes);
            zip.Close();
            const std::string bytes = Engine::ReadFile(zipPath);
            published[Base() + "/AssetBundle/" + std::to_string(n) + ".zip"] = bytes;
            info.Set(std::to_string(n), Engine::Json(static_cast<std::int64_t>(bytes.size())));
            totalBytes += static_cast<std::int64_t>(bytes.size());
            for (auto& [name, b] : files) expected[name] = b;
        }
        expected["VersionFile.txt"] = "2.1.6_0_0";
        published[Base() + "/AssetBundle/FileInfo.txt"] = info.Dump();
        published[Base() + "/VersionFile.txt"] = "2.1.6_0_0";
    }
    void Serve(TestHttpServer& server) const {
        for (const auto& [path, bytes] : published) server.ServeFile(path, bytes);
    }

    std::string Base() const { return "/cdn/Trunk/Android/2.0.0"; }
    fs::path Data() const { return work / "data"; }
    fs::path Cache() const {
        // The app's persistent folder below the data folder; found once the first run made it.
        // The player changes the tree while it is walked, so a vanished entry is no failure.
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(Data(), ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            std::error_code kind;
            if (it->is_directory(kind) && it->path().filename() == "HotfixCache") return it->path();
        }
        return {};
    }

    pid_t Launch(const fs::path& log, const TestHttpServer& server) {
        const std::string player = KALVET_PLAYER;
        const std::string app = (work / "app").string(), data = Data().string(), out = log.string();
        const std::string cdn = server.Url("/cdn/");
        std::fflush(nullptr); // the child must not write the drill's own buffered lines again
        pid_t pid = ::fork();
        if (pid == 0) {
            ::setenv("KALVET_DRILL_CDN", cdn.c_str(), 1);
            FILE* f = std::freopen(out.c_str(), "w", stdout);
            (void)f;
            ::dup2(::fileno(stdout), 2);
            // Under the address sanitizer the graphics driver's own allocations would read as
            // leaks at exit; the drill is about the update.
            const char* asan = std::getenv("ASAN_OPTIONS");
            ::setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":detect_leaks=0").c_str(), 1);
            ::execl(player.c_str(), player.c_str(), app.c_str(), "--headless", "--data", data.c_str(),
                    "--frames", "6000", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        return pid;
    }

    static int Wait(pid_t pid) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        return status;
    }

    fs::path work;
    Files published; // server path -> bytes
    Files expected;
    std::int64_t totalBytes = 0;
};

TEST_F(Drill, EveryKillIsFollowedByALaunchThatFinishesTheUpdateWithTheServersBytes) {
    const char* env = std::getenv("KALVET_KILL_DRILL");
    const int moments = env ? std::atoi(env) : 4;
    std::mt19937 rng(2024);
    const std::int64_t entries = 3 * 301;
    int killedInDownload = 0, killedInUnzip = 0;
    long residentAfterFirst = 0;
    for (int m = 0; m < moments; ++m) {
        fs::remove_all(Data());
        TestHttpServer server;
        Serve(server);
        const bool inDownload = rng() % 2 == 0;
        const std::int64_t threshold = inDownload ? static_cast<std::int64_t>(rng() % totalBytes)
                                                  : static_cast<std::int64_t>(rng() % entries);
        pid_t pid = Launch(work / "killed.log", server);
        bool killed = false;
        Files wholeZips;
        std::map<std::string, std::int64_t> parts;
        for (;;) {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid) break; // finished before its moment
            std::error_code missing;
            const fs::path cache = fs::exists(Data(), missing) ? Cache() : fs::path();
            if (!cache.empty()) {
                const bool hit = inDownload ? Bytes(cache / "downloadFile") >= threshold
                                            : Count(cache / "updateFiles") >= threshold;
                if (hit) {
                    ::kill(pid, SIGKILL);
                    Wait(pid);
                    killed = true;
                    // What is whole on disk now must not be fetched again.
                    std::error_code ec;
                    for (const auto& e : fs::directory_iterator(cache / "downloadFile", ec)) {
                        const std::string name = e.path().filename().string();
                        if (name.ends_with(".zip")) wholeZips[name] = "";
                        if (name.ends_with(".part")) parts[name.substr(0, name.size() - 5)] = e.file_size();
                    }
                    break;
                }
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200)); // the poll's pace only
        }
        (inDownload ? killedInDownload : killedInUnzip) += killed;
        const auto requestsAtKill = server.Requests().size();

        const pid_t again = Launch(work / "again.log", server);
        const int status = Wait(again);
        const std::string log = Engine::ReadFile(work / "again.log");
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "moment " << m << "\n" << log;
        ASSERT_NE(log.find("HOTUPDATE COMPLETE"), std::string::npos) << "moment " << m << "\n" << log;
        ASSERT_EQ(ReadTree(Cache() / "updateFiles"), expected) << "moment " << m;

        const auto requests = server.Requests();
        for (std::size_t i = requestsAtKill; i < requests.size(); ++i) {
            const auto name = fs::path(requests[i].path).filename().string();
            EXPECT_FALSE(wholeZips.contains(name)) << "moment " << m << ": " << name << " was whole";
            if (auto part = parts.find(name); part != parts.end() && part->second > 0) {
                auto range = requests[i].Header("Range");
                ASSERT_TRUE(range) << "moment " << m << ": " << name << " fetched again from its start";
                EXPECT_GE(std::stoll(range->substr(range->find('=') + 1)), part->second) << "moment " << m;
            }
        }
        if (m == 0) residentAfterFirst = ResidentKiB();
    }
    // Whatever the number of moments, the drill keeps nothing of the earlier ones. (The address
    // sanitizer holds freed memory in quarantine, so there resident memory tells nothing.)
    if (moments > 1 && !kSanitized)
        EXPECT_LE(ResidentKiB(), residentAfterFirst + 64 * 1024) << "KiB after " << moments << " moments";
    std::printf("kill drill: %d moments, %d killed while downloading, %d while unzipping\n", moments,
                killedInDownload, killedInUnzip);
}

} // namespace
