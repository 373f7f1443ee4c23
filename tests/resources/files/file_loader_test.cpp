// Files and addresses loaded for scripts: missing things give none, failed requests call
// nothing, and a waited-for operation has finished when its action runs.
#include "core/async/async_operation_manager.h"
#include "core/async/coroutine_loader.h"
#include "engine/base/file.h"
#include "engine/base/log.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/time.h"
#include "resources/files/file_loader.h"
#include "resources/files/local_dialog.h"
#include "support/test_http_server.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

namespace fs = std::filesystem;
using Util::FileLoader;

// What must be answered at once is checked before the first frame runs. The other callbacks write
// into locals captured by reference, which the two stepping loops near the end give time to fill;
// their values are checked only after that.
TEST(FileLoader, FilesAddressesAndOperations) {
    Engine::Log::SetTerminal(false);
    Engine::Time::UseSteppedClock(0.1f);
    Engine::SceneManager::CreateScene("Test");
    const fs::path dir = fs::temp_directory_path() / ("kalvet_loader_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    Engine::WriteFileAtomically(dir / "empty", "");
    Engine::WriteFileAtomically(dir / "full", "bytes");

    EXPECT_FALSE(FileLoader::LoadFileByStream((dir / "missing").string()).has_value());
    // An empty file gives a value that holds no bytes, so callers can tell it from a missing file,
    // which gives no value at all.
    EXPECT_EQ(FileLoader::LoadFileByStream((dir / "empty").string()), Engine::Bytes{});
    int nones = 0;
    std::optional<Engine::Bytes> later;
    // Adds 1 only when the callback receives none, so the count of 1 below shows both that it ran
    // and what it was given.
    FileLoader::LoadFileAsyncByStream((dir / "missing").string(), [&](auto b) { nones += !b; });
    EXPECT_EQ(nones, 1) << "at once";
    FileLoader::LoadFileAsyncByStream((dir / "full").string(), [&](auto b) { later = b; });
    // Unlike the missing file, a file that exists is not delivered inside the call; its bytes are
    // expected only after frames have run.
    EXPECT_FALSE(later);

    Engine::Testing::TestHttpServer server;
    server.ServeFile("/b", "bundle");
    EXPECT_EQ(FileLoader::LoadAssetBundleByWebRequest(server.Url("/b")),
              (Engine::Bytes{'b', 'u', 'n', 'd', 'l', 'e'}));
    EXPECT_FALSE(FileLoader::LoadAssetBundleByWebRequest(server.Url("/none")).has_value());
    int actions = 0;
    Engine::Bytes fetched;
    FileLoader::LoadAssetBundleByWebRequestAsync(server.Url("/b"), [&](Engine::Bytes b) { fetched = b; });
    FileLoader::LoadAssetBundleByWebRequestAsync(server.Url("/none"), [&](Engine::Bytes) { ++actions; });

    // An operation that completes after three polls: the action sees it complete.
    int polls = 0;
    // Stays false if the action runs too early: the check answers false on polls 1 and 2 and true
    // on poll 3, and the action records whether polls had reached 3 by then.
    bool sawDone = false;
    auto op = Engine::MakeRef<Util::BaseAsyncOperation>();
    op->m_check = [&] { return ++polls >= 3; };
    Util::CoroutineLoader::Instance()->Do([&] {
        return FileLoader::LoadAsync(op, [&](Engine::Ref<Util::IAsyncOperation>) { sawDone = polls >= 3; });
    });
    auto& http = Engine::HttpClient::Main();
    // Ends as soon as both the bundle and the operation have arrived. The limit of 500 turns makes
    // a lost callback fail the checks below and not hang the test.
    for (int i = 0; i < 500 && (fetched.empty() || !sawDone); ++i) {
        http.Wait(0.01);
        Engine::FrameLoop::Step();
    }
    // The loop above waits neither for the file's bytes nor for the failed request. These extra
    // frames let the bytes arrive, and give an action wrongly called for the failure time to show
    // up in the count.
    for (int i = 0; i < 5; ++i) Engine::FrameLoop::Step();
    EXPECT_EQ(later, (Engine::Bytes{'b', 'y', 't', 'e', 's'}));
    EXPECT_EQ(fetched.size(), 6u);
    EXPECT_EQ(actions, 0) << "a failed request calls nothing";
    EXPECT_TRUE(sawDone);

    Yarlo::OpenFileName ofn;
    EXPECT_FALSE(Yarlo::LocalDialog::GetFile(ofn)) << "no dialogs here: cancelled";
    OpenInFileBrowser::OpenInOSX("/tmp/a b\"; touch /tmp/x", false); // one argument, no shell: harmless

    server.Stop();
    Engine::FrameLoop::Shutdown();
    fs::remove_all(dir);
}
