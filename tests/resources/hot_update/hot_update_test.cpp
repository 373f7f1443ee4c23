// The hot update played in-process as a game plays it: Lua sets the callbacks and starts the
// flow against a loopback content server, which is healthy or misbehaves. Every run must end
// with the update folder holding exactly the server's content.
#include "resources/game_fixture.h"

#include "engine/io/download_service.h"
#include "engine/io/http_client.h"
#include "engine/io/zip_archive.h"
#include "publish.h"
#include "resources/files/file_path_operation.h"
#include "resources/hot_update/addresables_manager.h"
#include "resources/hot_update/hot_update_aab_helper.h"
#include "resources/hot_update/hot_update_manager.h"
#include "resources/hot_update/hot_update_process_helper.h"
#include "support/test_http_server.h"
#include "support/test_nginx.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <map>
#include <memory>
#include <random>
#include <thread>

using Engine::Testing::Misbehave;
using Engine::Testing::TestAuthority;
using Engine::Testing::TestHttpReply;
using Engine::Testing::TestHttpRequest;
using Engine::Testing::TestHttpServer;
using Game::HotUpdate::HotUpdateManager;
using Game::HotUpdate::HotUpdatePauseEnum;

namespace {

using Files = std::map<std::string, std::string>;

// Bytes that do not compress, so a zip is about as large as its content.
std::string Noise(std::size_t size, unsigned seed) {
    // The generator is fully specified by the C++ standard, so the same size and seed give the
    // same bytes on every run. The published zip and the expected tree can therefore be compared
    // byte for byte.
    std::mt19937 rng(seed);
    std::string bytes(size, '\0');
    for (auto& b : bytes) b = static_cast<char>(rng());
    return bytes;
}

// The packaged version is 2.1.3; the server publishes small versions 4 to 6, together above
// 1 MiB, so the free-space check has something to weigh.
const std::map<int, Files> kVersions = {
    {4, {{"lua/main.lua", "return 4"}, {"bundles/ui.ab", Noise(3000, 4)}, {"a/b/four.txt", "4"}}},
    {5, {{"lua/main.lua", "return 5"}, {"bundles/map.ab", Noise(1200000, 5)}}},
    {6, {{"lua/main.lua", "return 6"}, {"bundles/ui.ab", "ui six"}}},
};

// Launch puts a line defining CDN in front of this text, since the script reads it as a global.
// The counters start as "" and 0, so a run that has reported nothing is told apart from a script
// that has not loaded. In onProgress, value ~= value is true just for NaN, which the two range
// checks would let through.
const char* kLuaMain = R"(
results = { pauses = "", completes = 0 }
local hot = Native.Game.HotUpdate.HotUpdateManager.Instance
function Start()
    Native.ResourceConst.Cdn = CDN
    hot.onPause = function(reason) results.pauses = results.pauses .. reason .. "," end
    hot.onComplete = function(restart) results.completes = results.completes + 1; results.restart = restart end
    hot.onProgress = function(step, value)
        if value ~= value or value < 0 or value > 1 then results.badProgress = step end
    end
    hot:Start()
end
function Update() end
)";

fs::path UpdateFolder() {
    return ResourceConst::Resource_UpdatePath;
}

// Keys are paths relative to root with forward slashes, the same form as the names in kVersions,
// so two trees compare with ==. A root that does not exist reads as an empty tree, and empty
// directories leave no trace in the result.
Files ReadTree(const fs::path& root) {
    Files files;
    if (!fs::exists(root)) return files;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file())
            files[fs::relative(e.path(), root).generic_string()] = Engine::ReadFile(e.path());
    return files;
}

} // namespace

// Shared fixture: Publish fills the content server, Launch writes the script and starts the game,
// and Run steps frames until a condition on the Lua results holds. A test that needs a special
// server (HTTPS, or content spoiled beforehand) must create it before Publish, which uses server
// without checking it.
class HotUpdateTest : public GameTest {
protected:
    // The settings reset here are static or belong to singletons, so they would leak into the next
    // test. The manager and the download service are released before the server they talk to is
    // stopped, and the base fixture goes last.
    void TearDown() override {
        Game::HotUpdate::HotUpdateManager::freeSpaceSource = nullptr;
        ResourceConst::bCanChangeCdn = true;
        HotUpdateProcessHelper::ResetUnzipTask();
        // s_instance is looked at first so that a test which never used the manager does not go
        // through Instance() during tear-down.
        if (HotUpdateManager::s_instance) HotUpdateManager::Instance()->Release();
        Engine::DownloadService::ReleaseInstance();
        // Default settings drop the extra authority that the HTTPS tests install, so a later test
        // does not go on accepting it.
        Engine::HttpClient::Configure(Engine::HttpSettings{});
        // Tests such as the one on the server account never create a server, so the pointer may be
        // null.
        if (server) server->Stop();
        GameTest::TearDown();
    }

    /// The content server's paths below its base.
    std::string Base() const { return "/cdn/Trunk/Android/2.0.0"; }
    // ZipPath(5) is /cdn/Trunk/Android/2.0.0/AssetBundle/5.zip. The game is given just the /cdn/
    // part as its Cdn, so the rest of the path has to match what the update flow appends.
    std::string ZipPath(int n) const { return Base() + "/AssetBundle/" + std::to_string(n) + ".zip"; }
    std::string InfoPath() const { return Base() + "/AssetBundle/FileInfo.txt"; }
    std::string VersionPath() const { return Base() + "/VersionFile.txt"; }

    // Builds the archive on disk and returns its bytes. The number n does no more than name the
    // file, so a special archive should take a number no version uses, as the escaping-entry case
    // does with 50.
    std::string MakeZip(const Files& files, int n) {
        const fs::path path = work / "publish" / (std::to_string(n) + ".zip");
        Engine::CreateFolders(path.parent_path());
        Engine::ZipWriter zip(path, 6);
        // A fixed time, so a version published again has the same bytes.
        for (const auto& [name, bytes] : files) zip.AddBytes(name, bytes, 1700000000);
        // A zip keeps its directory at the end of the file, so the bytes are complete only after
        // Close; reading earlier would publish a truncated archive.
        zip.Close();
        return Engine::ReadFile(path);
    }

    /// Serves every version healthily (again, after a misbehaving case).
    void Publish(std::string version = "2.1.6_0_0") {
        // The size list maps each version number, as a string key, to the byte length of its zip,
        // taken from the very bytes being served so that list and zip agree. Calling this again
        // replaces whatever a test put at the version, size list or zip paths.
        Engine::Json info = Engine::Json::Object();
        for (const auto& [n, files] : kVersions) {
            zips[n] = MakeZip(files, n);
            server->ServeFile(ZipPath(n), zips[n]);
            info.Set(std::to_string(n), Engine::Json(static_cast<std::int64_t>(zips[n].size())));
        }
        server->ServeFile(InfoPath(), info.Dump());
        server->ServeFile(VersionPath(), version);
    }

    /// Every version's files, later versions over earlier ones.
    static Files Expected() {
        // The map iterates in ascending version order, so plain assignment lets later versions
        // win. lua/main.lua ends as "return 6" and bundles/ui.ab as "ui six", while a/b/four.txt
        // from version 4 and bundles/map.ab from version 5 survive.
        Files all;
        for (const auto& [n, files] : kVersions)
            for (const auto& [name, bytes] : files) all[name] = bytes;
        // No zip contains this file, so its presence in the update folder shows that the flow
        // itself recorded the new version there.
        all["VersionFile.txt"] = "2.1.6_0_0";
        return all;
    }

    // The server has to exist before the script is written, because its URL goes into the script's
    // first line. A server the test has already made is kept.
    void Launch() {
        if (!server) server = std::make_unique<TestHttpServer>();
        Write("assets/lua/LuaMain.lua", "CDN = \"" + server->Url("/cdn/") + "\"\n" + kLuaMain);
        Play();
    }

    /// Steps frames; downloads and the unzip worker are waited for before each frame, so what a
    /// frame sees never depends on timing (unless a case makes the downloads stall).
    bool Run(const std::function<bool()>& done, int limit = 3000) {
        // The condition is checked after the waiting, once per frame, and a false result means the
        // frame limit ran out first. Tests also pass a condition that is always false to step a
        // fixed number of frames and then look at what did not happen.
        return StepUntil(
            [&] {
                // Time-outs count frames here, so the small requests are waited for too.
                auto& http = Engine::HttpClient::Main();
                // The round limit keeps a request that never finishes from hanging the test; after
                // 2000 rounds the frame goes ahead anyway and the flow's own time-out can act.
                for (int i = 0; i < 2000 && http.ActiveCount() > 0; ++i) {
                    http.Wait(0.01);
                    http.Step();
                }
                // A stalled download would hold up each frame here until WaitForEnd gave up, so
                // the stalling case turns this off and lets the flow notice the stall by itself.
                if (waitForTransfers) {
                    auto& downloads = Engine::DownloadService::Instance();
                    for (const auto& d : downloads.List())
                        if (d.status == Engine::DownloadService::Status::Downloading)
                            downloads.WaitForEnd(d.key, 20);
                    // The unzip worker and the removers of installed zips.
                    for (const auto& t : Util::ThreadPool::ThreadPoolManager::Instance()->threadList)
                        t->Join();
                }
                return done();
            },
            limit);
    }

    // Until the script has run there is no results table to read, and None counts as zero
    // completions, so a condition may poll this from the first frame.
    static int Completes() {
        auto v = LuaResult("completes");
        return v.IsNone() ? 0 : v.AsInt();
    }
    static std::string Pauses() {
        auto v = LuaResult("pauses");
        return v.IsNone() ? "" : v.AsString();
    }
    // Matches the text the Lua callback appends: the number and a comma. Comparing Pauses() with
    // one Reason for equality therefore also proves that there was exactly one pause, since a
    // second would make the string longer.
    static std::string Reason(HotUpdatePauseEnum r) { return std::to_string(static_cast<int>(r)) + ","; }

    std::unique_ptr<TestHttpServer> server;
    // The zip bytes of the latest Publish by version number; the spoiling cases cut, lengthen or
    // damage these. FullDiskTest publishes its own content and leaves this map empty.
    std::map<int, std::string> zips;
    bool waitForTransfers = true;
};

// Starts from packaged version 3 with 4, 5 and 6 to fetch. One request per zip shows that nothing
// was downloaded twice, and the empty download folder shows that the clean-up ran as well as the
// installation.
TEST_F(HotUpdateTest, LuaUpdatesAcrossThreeVersionsAndARunWithNothingNewPreloadsAndEnds) {
    server = std::make_unique<TestHttpServer>();
    Publish();
    Launch();
    ASSERT_TRUE(Run([] { return Completes() == 1; })) << "pauses: " << Pauses();
    EXPECT_EQ(Pauses(), "");
    EXPECT_TRUE(LuaResult("restart").AsBool()) << "something was installed";
    EXPECT_TRUE(LuaResult("badProgress").IsNone());
    EXPECT_EQ(ReadTree(UpdateFolder()), Expected());
    EXPECT_TRUE(ReadTree(ResourceConst::Resource_DownloadPath).empty()) << "installed zips are deleted";
    EXPECT_FALSE(HotUpdateProcessHelper::IsUnZiping());
    for (const auto& [n, bytes] : zips) EXPECT_EQ(server->RequestCount(ZipPath(n)), 1u) << n;

    // Up to date: the next run fetches only the version file and ends without a restart.
    HotUpdateManager::Instance()->Start();
    ASSERT_TRUE(Run([] { return Completes() == 2; }));
    EXPECT_FALSE(LuaResult("restart").AsBool());
    // The count covers both runs. It was already 1 after the first, so the second run did not ask
    // for the size list.
    EXPECT_EQ(server->RequestCount(InfoPath()), 1u);
}

TEST_F(HotUpdateTest, OverHttpsWithTheAppsAuthority) {
    TestAuthority authority(work / "certs");
    // The client must know the authority before Launch, because the version request goes out as
    // soon as the script calls Start.
    Engine::HttpClient::Configure({.extraAuthority = authority.AuthorityPem()});
    server = std::make_unique<TestHttpServer>(authority.ServerCertificate(), authority.ServerKey());
    Publish();
    Launch();
    ASSERT_TRUE(Run([] { return Completes() == 1; })) << "pauses: " << Pauses();
    EXPECT_EQ(ReadTree(UpdateFolder()), Expected());
}

TEST_F(HotUpdateTest, AStartDuringARunReplacesItAndCompletesOnce) {
    server = std::make_unique<TestHttpServer>();
    Publish();
    Launch();
    // A non-null state manager shows that the first run is under way, so the Start below really
    // interrupts something.
    ASSERT_TRUE(Run([] { return HotUpdateManager::Instance()->_hotUpdateStateManager != nullptr; }));
    HotUpdateManager::Instance()->Start();
    // Waiting for at least one completion, and not exactly one, lets a double completion reach the
    // check below, where it fails with the count in the message instead of as a time-out.
    ASSERT_TRUE(Run([] { return Completes() >= 1; }));
    // Thirty further frames give a completion from the replaced run the chance to show up. The
    // return value is false by design and is ignored.
    Run([] { return false; }, 30);
    EXPECT_EQ(Completes(), 1);
    EXPECT_EQ(ReadTree(UpdateFolder()), Expected());
}

// One misbehaviour of the server, the pause that Lua must see, and how the server is healed.
struct BadServer {
    const char* name;
    HotUpdatePauseEnum pause;
    // Called after Publish and before Launch, so it changes a server that is already healthy and
    // can use the published zips. It takes the base fixture because the derived one is declared
    // further down; the helpers cast it back.
    std::function<void(HotUpdateTest&)> spoil;
    bool stalls = false;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in failures;
// without it the parameter would appear as a dump of raw bytes.
void PrintTo(const BadServer& c, std::ostream* os) {
    *os << c.name;
}

// The using-declarations turn protected members public, because the lambdas in kBadServers and the
// free helper functions are not members of the fixture and could not reach them otherwise.
class HotUpdatePauseTest : public HotUpdateTest, public ::testing::WithParamInterface<BadServer> {
public:
    using HotUpdateTest::InfoPath;
    using HotUpdateTest::MakeZip;
    using HotUpdateTest::server;
    using HotUpdateTest::VersionPath;
    using HotUpdateTest::work;
    using HotUpdateTest::ZipPath;
    using HotUpdateTest::zips;
};

namespace {

void Answer(HotUpdateTest& t, const std::string& path, TestHttpReply reply);

} // namespace

// Each case runs twice over the same game: first against the spoiled server until one pause
// arrives, then, with the server healthy again, to a full update. Whatever the failed run left
// behind must not end up in the final tree or the download folder.
TEST_P(HotUpdatePauseTest, LuaMeetsThePauseAndARestartWithAHealthyServerEndsWithItsContent) {
    const BadServer& c = GetParam();
    server = std::make_unique<TestHttpServer>();
    Publish();
    // Must follow Publish, which would otherwise overwrite the spoiled path, and which fills the
    // zips that several cases start from.
    c.spoil(*this);
    waitForTransfers = !c.stalls;
    Launch();
    ASSERT_TRUE(Run([] { return !Pauses().empty(); }, 2000)) << c.name;
    EXPECT_EQ(Pauses(), Reason(c.pause)) << c.name;

    server->ReleaseStalls();
    HotUpdateManager::freeSpaceSource = nullptr;
    // The version file, the size list and the zips are the only paths that the cases spoil, and
    // all are set again here. With the fixed entry time the zips come out byte-identical to those
    // of the first run.
    Publish();
    waitForTransfers = true;
    // After this pause Restart(true) alone must not complete: twenty frames pass with no
    // completion, and the flow goes on once Start is called. For the other pauses Restart(true) is
    // enough.
    if (c.pause == HotUpdatePauseEnum::NeedManuelDown) {
        HotUpdateManager::Instance()->Restart(true);
        Run([] { return false; }, 20);
        EXPECT_EQ(Completes(), 0) << "the manual download waits for the scripts";
        HotUpdateManager::Instance()->Start();
    } else {
        HotUpdateManager::Instance()->Restart(true);
    }
    ASSERT_TRUE(Run([] { return Completes() == 1; })) << c.name << " pauses: " << Pauses();
    EXPECT_EQ(ReadTree(UpdateFolder()), Expected()) << c.name;
    EXPECT_TRUE(ReadTree(ResourceConst::Resource_DownloadPath).empty()) << c.name;
}

namespace {

// The reply is captured by value because the handler stays registered on the server long after
// this call has returned.
void Answer(HotUpdateTest& t, const std::string& path, TestHttpReply reply) {
    static_cast<HotUpdatePauseTest&>(t).server->Route(path,
                                                      [reply](const TestHttpRequest&) { return reply; });
}

// The cast is unchecked. It holds because spoil is called from the body of HotUpdatePauseTest
// alone, so the object really has that type.
HotUpdatePauseTest& P(HotUpdateTest& t) {
    return static_cast<HotUpdatePauseTest&>(t);
}

// XOR with a non-zero value changes each of the 40 bytes, while the length stays as listed. The
// download therefore passes its size check and the fault shows up only when unzipping. The
// argument is a copy, so the published zip stays intact.
std::string Damaged(std::string zip) {
    for (std::size_t i = 40; i < 80 && i < zip.size(); ++i) zip[i] = static_cast<char>(zip[i] ^ 0x5A);
    return zip;
}

// Rows follow the order of the flow: version, size list, free space, download, unzip. The healthy
// version text is 2.1.6_0_0; a fifth field of 1 means maintenance, and 2.2.6 differs from the
// packaged 2.1.3 in its middle number, so it asks for a manual download. Names become part of the
// test names, so they must be unique and alphanumeric.
const BadServer kBadServers[] = {
    {"VersionMissing", HotUpdatePauseEnum::GetVersionFailed,
     [](HotUpdateTest& t) { Answer(t, P(t).VersionPath(), {.status = 404}); }},
    {"VersionServerError", HotUpdatePauseEnum::GetVersionFailed,
     [](HotUpdateTest& t) { Answer(t, P(t).VersionPath(), {.status = 500}); }},
    {"Maintained", HotUpdatePauseEnum::Maintained,
     [](HotUpdateTest& t) { P(t).server->ServeFile(P(t).VersionPath(), "2.1.6_0_0_1"); }},
    {"NewMiddleVersion", HotUpdatePauseEnum::NeedManuelDown,
     [](HotUpdateTest& t) { P(t).server->ServeFile(P(t).VersionPath(), "2.2.6_0_0"); }},
    {"SizeListMissing", HotUpdatePauseEnum::GetDownloadSizeFailed,
     [](HotUpdateTest& t) { Answer(t, P(t).InfoPath(), {.status = 404}); }},
    {"SizeListLacksAVersion", HotUpdatePauseEnum::GetDownloadSizeFailed,
     [](HotUpdateTest& t) { P(t).server->ServeFile(P(t).InfoPath(), R"({"4": 10, "6": 10})"); }},
    {"SizeListNoJson", HotUpdatePauseEnum::GetDownloadSizeFailed,
     [](HotUpdateTest& t) { P(t).server->ServeFile(P(t).InfoPath(), "<html>"); }},
    {"NoFreeSpace", HotUpdatePauseEnum::DisSpaceError,
     [](HotUpdateTest&) { HotUpdateManager::freeSpaceSource = [] { return std::int64_t{0}; }; }},
    {"ZipMissing", HotUpdatePauseEnum::DownloadFailed,
     [](HotUpdateTest& t) { Answer(t, P(t).ZipPath(5), {.status = 404}); }},
    {"ZipCut", HotUpdatePauseEnum::DownloadFailed,
     [](HotUpdateTest& t) {
         // The body breaks off after 1000 bytes of a zip of about 1.2 million, whereas the next
         // case ends normally but with fewer bytes than the size list gives.
         Answer(t, P(t).ZipPath(5),
                {.body = P(t).zips[5], .misbehave = Misbehave::CutBody, .bodyBytes = 1000});
     }},
    {"ZipShorterThanListed", HotUpdatePauseEnum::DownloadFailed,
     [](HotUpdateTest& t) {
         P(t).server->ServeFile(P(t).ZipPath(5), P(t).zips[5].substr(0, P(t).zips[5].size() / 2));
     }},
    {"ZipLongerThanListed", HotUpdatePauseEnum::DownloadFailed,
     [](HotUpdateTest& t) { P(t).server->ServeFile(P(t).ZipPath(5), P(t).zips[5] + "tail"); }},
    {"ZipStalls", HotUpdatePauseEnum::DownloadFailed,
     [](HotUpdateTest& t) {
         // After 100 bytes nothing more comes until ReleaseStalls, so this case also sets the
         // stalls flag to keep Run from waiting on the transfer.
         Answer(t, P(t).ZipPath(5),
                {.body = P(t).zips[5], .misbehave = Misbehave::StallInBody, .bodyBytes = 100});
     },
     true},
    {"ZipDamaged", HotUpdatePauseEnum::UnCompressFailed,
     [](HotUpdateTest& t) { P(t).server->ServeFile(P(t).ZipPath(5), Damaged(P(t).zips[5])); }},
    {"ZipNoZip", HotUpdatePauseEnum::UnCompressFailed,
     [](HotUpdateTest& t) {
         // Exactly as long as the real zip, so the size check cannot reject it and the failure has
         // to come from opening the archive.
         P(t).server->ServeFile(P(t).ZipPath(5), std::string(P(t).zips[5].size(), 'x'));
     }},
    {"ZipEntryEscapes", HotUpdatePauseEnum::UnCompressFailed,
     [](HotUpdateTest& t) {
         // Written by hand: the writer refuses such names.
         std::string zip = P(t).MakeZip({{"xx/evil.txt", "evil"}}, 50);
         // A zip stores an entry's name twice, in its local header and in the directory, and the
         // loop changes both. Swapping "xx" for ".." keeps the length, so all offsets still fit,
         // and the entry checksum covers the content and not the name. The entry now reads
         // ../evil.txt.
         for (std::size_t at = 0; (at = zip.find("xx/evil.txt", at)) != std::string::npos;)
             zip.replace(at, 2, "..");
         P(t).server->ServeFile(P(t).ZipPath(5), zip);
         // Version 5 must be listed with this zip's own size, or the run would pause earlier with
         // DownloadFailed. Versions 4 and 6 keep their real sizes.
         std::string info = R"({"4": )" + std::to_string(P(t).zips[4].size()) + R"(, "5": )" +
                            std::to_string(zip.size()) + R"(, "6": )" + std::to_string(P(t).zips[6].size()) +
                            "}";
         P(t).server->ServeFile(P(t).InfoPath(), info);
     }},
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Server, HotUpdatePauseTest, ::testing::ValuesIn(kBadServers),
                         [](const auto& info) { return std::string(info.param.name); });

// A real failing write: the process may write no file larger than the limit (and is not
// killed for trying), which a write meets as a full disk does.
class FileSizeLimit {
public:
    // SIGXFSZ is ignored before the limit is lowered, since its default action ends the process;
    // ignored, an oversized write fails with an error instead.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        oldSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        // Just the soft limit is lowered. The hard limit stays, so the process may raise the soft
        // one again without privileges.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Covers the early return of a failed ASSERT, which would otherwise leave the rest of the test
    // program under the limit.
    ~FileSizeLimit() { Lift(); }
    void Lift() {
        // Lift is usually called by hand and then again by the destructor; the flag makes the
        // second call do nothing, so later changes to the limit or signal handler are not undone.
        if (lifted_) return;
        lifted_ = true;
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldSignal_);
    }

private:
    rlimit old_{};
    void (*oldSignal_)(int) = SIG_DFL;
    bool lifted_ = false;
};

// Version 5's one large file is big; the process may write no file over 600,000 bytes until
// the limit is lifted. The run must pause as for a full disk, keep an older version, and once
// space returns end with the server's content, having fetched version 5 that many times.
class FullDiskTest : public HotUpdateTest {
protected:
    // Hides the fixture's Run, which is why the frame-stepping one is called with its class name
    // below. It publishes by itself because version 5 carries other content than kVersions. The
    // parameter fetches counts the requests for version 5's zip over the failed and the resumed
    // run together.
    void Run(const std::string& big, std::size_t fetches) {
        server = std::make_unique<TestHttpServer>();
        std::map<int, Files> versions = kVersions;
        versions[5]["bundles/map.ab"] = big;
        Engine::Json info = Engine::Json::Object();
        Files expected;
        for (const auto& [n, files] : versions) {
            const std::string zip = MakeZip(files, n);
            server->ServeFile(ZipPath(n), zip);
            info.Set(std::to_string(n), Engine::Json(static_cast<std::int64_t>(zip.size())));
            for (const auto& [name, bytes] : files) expected[name] = bytes;
        }
        expected["VersionFile.txt"] = "2.1.6_0_0";
        server->ServeFile(InfoPath(), info.Dump());
        server->ServeFile(VersionPath(), "2.1.6_0_0");

        // The limit applies to the whole process, so it may start only after MakeZip has written
        // the archives: with incompressible content, 5.zip alone is about 1.2 million bytes.
        FileSizeLimit full(600000);
        Launch();
        ASSERT_TRUE(HotUpdateTest::Run([] { return !Pauses().empty(); }, 2000));
        EXPECT_EQ(Pauses(), Reason(HotUpdatePauseEnum::DisSpaceError));
        // Version 5 is not installed: the folder keeps an older version, and a mixed one is marked.
        const int installed = VersionFile::GetCurrentVersion()->SmallVersion;
        EXPECT_LT(installed, 5);
        // The packaged version is 3, so 4 means that version 4 was installed before the disk
        // filled up. Version 5's files may then lie partly over it, and the unzip mark has to be
        // set to tell.
        if (installed == 4) EXPECT_TRUE(HotUpdateProcessHelper::IsUnZiping());

        full.Lift();
        HotUpdateManager::Instance()->Restart(true);
        ASSERT_TRUE(HotUpdateTest::Run([] { return Completes() == 1; })) << "pauses: " << Pauses();
        EXPECT_EQ(ReadTree(UpdateFolder()), expected);
        EXPECT_FALSE(HotUpdateProcessHelper::IsUnZiping());
        EXPECT_EQ(server->RequestCount(ZipPath(5)), fetches);
    }
};

TEST_F(FullDiskTest, WhileDownloadingTheRunPausesAndTheDownloadResumesOnceSpaceReturns) {
    // Noise keeps the zip itself above the limit, so the write fails during the download. Version
    // 5's zip is requested once before the pause and once after the restart, which makes 2.
    Run(Noise(1200000, 5), 2);
}

// A repeated letter shrinks to a zip far below the limit, so the download succeeds and the failure
// comes when the 1,200,000-byte file is unpacked. The restart uses the zip already on disk, so the
// count stays at 1.
TEST_F(FullDiskTest, WhileUnzippingTheRunPausesAndTheZipIsKeptForWhenSpaceReturns) {
    Run(std::string(1200000, 'k'), 1); // a small zip, a large file
}

// Calls Play directly, since Launch would create a server and replace the script. The settings
// file has to be written before the game starts.
TEST_F(HotUpdateTest, TheUpdateServersAccountComesFromTheAppsSettings) {
    Write("app.json", R"({ "name": "Game", "id": "com.example.resources-test", "version": "2.1.0",
        "bundles": { "bitCount": 64 },
        "hotUpdate": { "serverAccount": "publisher", "serverPassword": "s3cret" } })");
    Write("assets/lua/LuaMain.lua", R"(
results = {}
function Start()
    local define = Native.Game.HotUpdate.HotUpdateDefine
    results.account = define.ServerAccount
    results.password = define.ServerPassword
end
function Update() end
)");
    Play();
    // The script sets the password last, so once it is there the account has been set too.
    ASSERT_TRUE(StepUntil([] { return !LuaResult("password").IsNone(); }));
    EXPECT_EQ(LuaResult("account").AsString(), "publisher");
    EXPECT_EQ(LuaResult("password").AsString(), "s3cret");
}

// The client accepts the test authority, but the server presents the rogue certificate. The
// version file is the first request of a run, so the failure appears as GetVersionFailed and
// nothing gets downloaded.
TEST_F(HotUpdateTest, ABadCertificateIsAFailedVersionRequest) {
    TestAuthority authority(work / "certs");
    Engine::HttpClient::Configure({.extraAuthority = authority.AuthorityPem()});
    server = std::make_unique<TestHttpServer>(authority.RogueCertificate(), authority.RogueKey());
    Publish();
    Launch();
    ASSERT_TRUE(Run([] { return !Pauses().empty(); }));
    EXPECT_EQ(Pauses(), Reason(HotUpdatePauseEnum::GetVersionFailed));
    EXPECT_TRUE(ReadTree(ResourceConst::Resource_DownloadPath).empty());
}

namespace {

// Unlike kLuaMain, this script resets the game when something was installed, so the updated
// LuaMain takes its place and fills a results table of its own.
const char* kUpdater = R"(
results = { pauses = "", completes = 0 }
local hot = Native.Game.HotUpdate.HotUpdateManager.Instance
function Start()
    Native.ResourceConst.Cdn = CDN
    hot.onPause = function(reason) results.pauses = results.pauses .. reason .. "," end
    hot.onComplete = function(restart)
        results.completes = results.completes + 1
        if restart then Native.GameStart.Instance:OnReset(false, false) end
    end
    hot:Start()
end
function Update() end
)";

} // namespace

// The parameter chooses http or https and is read by FromNginx alone. FromTheLoopbackServer is a
// TEST_F on the same class and must not call GetParam.
class PublishedGameTest : public HotUpdateTest, public ::testing::WithParamInterface<const char*> {
protected:
    // Packs versions 3 to 6 of the game, publishes 4 to 6 below work/cdn, and leaves the source
    // at version 3, whose script updates from cdn and resets the game once it has.
    void PublishGame(const std::string& cdn) {
        // Overwrites the single source tree with version n and packs it to work/app<n>, so each
        // pack is a snapshot of the tree at that moment.
        auto version = [&](int n, const std::string& lua, const std::string& alpha) {
            Write("resources/VersionFile.txt", "2.1." + std::to_string(n) + "_0_0");
            Write("assets/lua/LuaMain.lua", lua);
            Write("assets/common/alpha.txt", alpha);
            Pack::PackApp(work / "src", work / ("app" + std::to_string(n)));
        };
        const std::string updated =
            "results = {}\nfunction Start()\n"
            "  local h = Native.Util.Resource.ResourceHelper.UnSafeLoadString(\"alpha\")\n"
            "  results.alpha = h.obj.text\n  h:Release()\n  results.version = VERSION\nend\n"
            "function Update() end\n";
        // Version 3 is packed first because the update to 4 is made from the packs of 3 and 4. Its
        // script may be empty, as this pack is never played.
        version(3, "", "alpha");
        for (int n = 4; n <= 6; ++n) {
            std::string lua = updated;
            // The search is case-sensitive, so results.version is passed over and the capital
            // placeholder is found; 7 is its length. For n = 6 the line becomes results.version =
            // 6.
            lua.replace(lua.find("VERSION"), 7, std::to_string(n));
            version(n, lua, "alpha " + std::to_string(n));
            Pack::PublishUpdate(work / ("app" + std::to_string(n - 1)), work / ("app" + std::to_string(n)),
                                work / "cdn");
        }
        // The loop leaves the source at version 6. Without these three writes the game would start
        // up to date and there would be nothing to update.
        Write("resources/VersionFile.txt", "2.1.3_0_0");
        Write("assets/lua/LuaMain.lua", "CDN = \"" + cdn + "\"\n" + kUpdater);
        Write("assets/common/alpha.txt", "alpha");
    }
    // The note is a function because the streamed message is evaluated only when the assertion
    // fails, so a log is fetched just when it is of use.
    void PlayUntilTheNewVersionRuns(const std::function<std::string()>& note = [] { return std::string(); }) {
        Play();
        ASSERT_TRUE(Run([] {
            auto v = LuaResult("version");
            return !v.IsNone() && v.AsInt() == 6;
        })) << "pauses: "
            << Pauses() << note();
        // The new script sets alpha before version, so alpha can be read as soon as version is 6.
        EXPECT_EQ(LuaResult("alpha").AsString(), "alpha 6");
    }
};

// The packer publishes three versions of the game; Lua updates across them, resets, and the
// restarted game runs the new script with the new asset.
TEST_F(PublishedGameTest, FromTheLoopbackServer) {
    // The server comes first, as its URL is written into the packed game's script, and the files
    // can be served only after they have been published.
    server = std::make_unique<TestHttpServer>();
    PublishGame(server->Url("/cdn/"));
    for (const auto& e : fs::recursive_directory_iterator(work / "cdn"))
        if (e.is_regular_file())
            server->ServeFile("/cdn/" + fs::relative(e.path(), work / "cdn").generic_string(),
                              Engine::ReadFile(e.path()));
    EXPECT_EQ(Engine::ReadFile(work / "cdn" / "Trunk/Android/2.0.0/VersionFile.txt"), "2.1.6_0_0");
    PlayUntilTheNewVersionRuns();
    for (int n = 4; n <= 6; ++n) EXPECT_EQ(server->RequestCount(ZipPath(n)), 1u) << n;
}

TEST_P(PublishedGameTest, FromNginx) {
    if (!Engine::Testing::TestNginx::Available())
        GTEST_SKIP() << "nginx is not installed (scripts/setup installs it)";
    TestAuthority authority(work / "certs");
    Engine::HttpClient::Configure({.extraAuthority = authority.AuthorityPem()});
    fs::create_directories(work / "www");
    Engine::Testing::TestNginx nginx(work / "nginx", work / "www", &authority);
    const bool https = std::string(GetParam()) == "https";
    PublishGame((https ? nginx.Https() : nginx.Http()) + "cdn/");
    // Publishing needs nginx's URL, so nginx is already running on an empty www folder when the
    // content is made. The move puts the whole tree in place before Play sends the first request.
    fs::rename(work / "cdn", work / "www" / "cdn");
    PlayUntilTheNewVersionRuns([&] { return nginx.Log(); });
}

INSTANTIATE_TEST_SUITE_P(Over, PublishedGameTest, ::testing::Values("http", "https"),
                         [](const auto& info) { return std::string(info.param); });

// Drives the manager from C++ without a Lua flow, so it calls Pack and sets the Cdn itself.
TEST_F(HotUpdateTest, CataloguesUpdateAndKeysDownloadOnlyWholeCheckedBundles) {
    server = std::make_unique<TestHttpServer>();
    Pack();
    ResourceConst::Cdn(server->Url("/cdn/"));
    const std::string base = Base() + "/Addressables/0/";
    const std::string hero = std::string(40000, 'h'), map = "map bytes";
    server->ServeFile(base + "hero.ab", hero);
    server->ServeFile(base + "map.ab", map);
    // These are 8 bytes, the size the catalogue lists, so a size check alone would accept the
    // bundle and the digest has to decide.
    server->ServeFile(base + "bad.ab", "tampered");
    // The local copies exist because getMD5 takes a file path, not bytes.
    Engine::WriteFileAtomically(work / "h", hero);
    Engine::WriteFileAtomically(work / "m", map);
    const std::string catalogue =
        R"({"keys": {"hero": [{"name": "hero.ab", "size": 40000, "md5": ")" +
        FilePathOperation::getMD5((work / "h").string()) + R"("}, {"name": "map.ab", "size": 9, "md5": ")" +
        FilePathOperation::getMD5((work / "m").string()) +
        R"("}], "bad": [{"name": "bad.ab", "size": 8, "md5": "00000000000000000000000000000000"}]}})";
    auto aa = Game::HotUpdate::AddresablesManager::Instance();

    // An optional tells "no answer yet" from "answered with an empty list", and two of the three
    // updates below expect exactly that empty list. It is cleared before every call so an old
    // answer cannot end the wait.
    std::optional<std::vector<std::string>> names;
    auto update = [&] {
        names.reset();
        aa->UpdateCatalogs([&](std::vector<std::string> n) { names = n; });
        return Run([&] { return names.has_value(); });
    };
    ASSERT_TRUE(update());
    EXPECT_TRUE(names->empty()) << "no catalogue on the server: logged, empty";
    server->ServeFile(base + "catalog.json", catalogue);
    ASSERT_TRUE(update());
    EXPECT_EQ(*names, std::vector<std::string>{"catalog.json"});
    ASSERT_TRUE(update());
    EXPECT_TRUE(names->empty()) << "up to date";

    // Order matters. The first hero prepares 40000 + 9 = 40009 bytes for its two bundles; the
    // second finds both cached and prepares 0. For the unknown key the prepared callback is not
    // called with a size, so the -1 set below remains.
    struct Case {
        const char* key;
        std::int64_t prepared;
        bool ok;
    } cases[] = {{"hero", 40009, true}, {"hero", 0, true}, {"bad", 8, false}, {"nothing", -1, false}};
    for (const auto& c : cases) {
        std::int64_t prepared = -1;
        float last = -1;
        std::optional<bool> ok;
        aa->PreDownloadAA(
            c.key, [&](std::int64_t n) { prepared = n; }, [&](float p) { last = p; },
            [&](bool r) { ok = r; });
        // On success the wait also asks for progress 1, so it does not matter which of the two
        // callbacks comes last. The callbacks refer to locals of this loop round, so the round
        // must not end before the result is in.
        ASSERT_TRUE(Run([&] { return ok.has_value() && (!c.ok || last == 1.f); })) << c.key;
        EXPECT_EQ(prepared, c.prepared) << c.key;
        EXPECT_EQ(*ok, c.ok) << c.key;
    }
    const fs::path cache = ResourceConst::Resource_AddressablePath;
    EXPECT_EQ(Engine::ReadFile(cache / "hero.ab"), hero);
    EXPECT_FALSE(fs::exists(cache / "bad.ab")) << "a bundle that fails its digest never lands";
    HotUpdateManager::Instance()->DeleteCache(true);
    EXPECT_FALSE(fs::exists(cache / "hero.ab"));
}

// Store asset packs, with a folder standing in for the store: fetched before the content server,
// or, when a pack fails, the flow falls back to the content server and skips the packs until the
// app version changes.
TEST_F(HotUpdateTest, LuaAsksThePacksSizeAndFetchesThemAllWithAReportPerStatus) {
    using Type = HotUpdateAABHelper::EAssetPackType;
    // The table is static and shared by the whole test program, so the shipped one is kept and put
    // back at the end.
    const auto shipped = HotUpdateAABHelper::_assetPackDict;
    HotUpdateAABHelper::_assetPackDict = {{"install_time", {Type::EInstallTime, 8}},
                                          {"levels", {Type::EFastFollow, 0}},
                                          {"voices", {Type::EOnDemand, 0}}};
    Write("../store/levels/level1.ab", "level one"); // the store has no "voices"
    HotUpdateAABHelper::store =
        std::make_shared<FolderAssetPackStore>((work / "store").string(), (work / "delivered").string());
    Write("assets/lua/LuaMain.lua", R"(
results = { reports = "" }
local aab = Native.HotUpdateAABHelper
function Start()
    aab.GetAssetPackSizeAsync(function(size, needDownload)
        results.size = size
        results.needDownload = needDownload
        aab.DownloadAllAssetPack(function(info)
            results.reports = results.reports .. info.name .. "=" .. info.status .. ","
        end)
    end)
end
function Update() end
)");
    Play();
    // The missing pack ends with status 5 and the delivered one with 4. Waiting for voices also
    // lets the report for levels arrive, which is checked further down.
    ASSERT_TRUE(StepUntil([] {
        const auto reports = LuaResult("reports");
        return !reports.IsNone() && reports.AsString().find("voices=5") != std::string::npos;
    }));
    // Just the 9 bytes of "level one" count: voices is not in the store, and the 8 in the
    // install_time row is not a size.
    EXPECT_EQ(LuaResult("size").AsInt(), 9);
    EXPECT_TRUE(LuaResult("needDownload").AsBool());
    const std::string reports = LuaResult("reports").AsString();
    EXPECT_NE(reports.find("levels=4,"), std::string::npos) << reports;
    // The first and last places where the text occurs are equal exactly when it occurs once.
    EXPECT_EQ(reports.find("levels=4,"), reports.rfind("levels=4,")) << "one report per status: " << reports;
    std::string path;
    ASSERT_TRUE(HotUpdateAABHelper::TryGetPath("level1.ab", path));
    EXPECT_EQ(Engine::ReadFile(path), "level one");
    HotUpdateAABHelper::CancelDownloadAllAssetPack(); // nothing left running: no effect
    HotUpdateAABHelper::_assetPackDict = shipped;
    HotUpdateAABHelper::store = nullptr;
    HotUpdateAABHelper::AssetPackPathsList.clear();
}

TEST_F(HotUpdateTest, StoreAssetPacksComeFirstAndAFailureFallsBackToTheContentServer) {
    using Type = HotUpdateAABHelper::EAssetPackType;
    const auto shipped = HotUpdateAABHelper::_assetPackDict;
    EXPECT_TRUE(HotUpdateAABHelper::DownloadAssetPackNamesArray().empty()) << "the shipped table";
    HotUpdateAABHelper::_assetPackDict = {{"install_time", {Type::EInstallTime, 8}},
                                          {"levels", {Type::EFastFollow, 0}}};
    struct Case {
        const char* name;
        bool packThere;
        bool restart;
    } cases[] = {{"delivered", true, true}, {"fails", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server = std::make_unique<TestHttpServer>();
        Publish();
        // Data and store are emptied so that a row sees neither an earlier update nor the pack of
        // the row before; the pack is then written just for the row that needs it.
        fs::remove_all(work / "data");
        fs::remove_all(work / "store");
        if (c.packThere) Write("../store/levels/level1.ab", "level one");
        Write("resources/PublishChannelInfo.json",
              R"({ "Channel": "Trunk", "Area": 2, "language": 1, "NoGM": true })");
        HotUpdateAABHelper::store =
            std::make_shared<FolderAssetPackStore>((work / "store").string(), (work / "delivered").string());
        Launch();
        ASSERT_TRUE(Run([] { return Completes() == 1; })) << "pauses: " << Pauses();
        EXPECT_EQ(LuaResult("restart").AsBool(), c.restart);
        std::string path;
        EXPECT_EQ(HotUpdateAABHelper::TryGetPath("level1.ab", path), c.packThere);
        EXPECT_EQ(HotUpdateAABHelper::IsAABError(), !c.packThere);
        if (c.packThere) {
            EXPECT_EQ(Engine::ReadFile(path), "level one");
            EXPECT_EQ(ReadTree(UpdateFolder()), Expected());
        } else {
            // With the pack missing, the flow still completes, without a restart. The current
            // version then reads 8, which is above the published 6, and version 4's zip is not
            // requested.
            EXPECT_EQ(VersionFile::GetCurrentVersion()->SmallVersion, 8) << "the install-time row's version";
            EXPECT_EQ(server->RequestCount(ZipPath(4)), 0u);
        }
        // Tearing down and setting up by hand gives each row a fresh game. The SetUp after the
        // last row is needed too, because GoogleTest calls TearDown once more when the body ends.
        TearDown();
        SetUp();
    }
    HotUpdateAABHelper::_assetPackDict = shipped;
    HotUpdateAABHelper::store = nullptr;
}
