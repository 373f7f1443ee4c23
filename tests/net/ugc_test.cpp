// User content: Lua uploads a capture of the render texture, the server gets the same bytes, and
// UGCDownloader brings the picture back; the sweep, the failures and the helpers.
#include "engine/graphics/graphics_fixture.h"
#include "engine/graphics/render_texture.h"
#include "engine/graphics/shader.h"
#include "engine/graphics/texture.h"
#include "engine/io/http_client.h"
#include "engine/lua/lua_env.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "net/ugc/ugc_downloader.h"
#include "net/ugc/ugc_manager.h"
#include "support/test_http_server.h"

#include <filesystem>

namespace {

using namespace Engine;
using Engine::Testing::TestHttpReply;
using Engine::Testing::TestHttpRequest;
using Engine::Testing::TestHttpServer;

// Fixture for the user content tests: lines collects what the log reports between SetUp and
// TearDown, so a test can check the error text as well as the callbacks.
class Ugc : public GraphicsTest::GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        Log::SetTerminal(false);
        Log::Notice().Add(logged_);
    }
    void TearDown() override {
        // The callback writes to this fixture's lines, so it leaves the log before the fixture is
        // destroyed.
        Log::Notice().Remove(logged_);
        // The capture texture is global shader state and would outlast the test;
        // HelpersDigestsHashesFilesAndCaptureSizes starts from having none.
        Shader::SetGlobalTexture("_CaptureTexture", nullptr);
        Log::SetTerminal(true);
        GraphicsTest::TearDown();
    }
    // Tests done before each step, so a condition that already holds costs no frame, and once more
    // after the last step. Running out of steps gives false, which is why callers wrap it in
    // ASSERT_TRUE.
    static bool FramesUntil(const std::function<bool()>& done, int limit = 20000) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            FrameLoop::Step();
            // The upload sweep is driven from here; a loop that only calls FrameLoop::Step does
            // not make this call.
            UGCManager::Update();
            HttpClient::Main().Wait(0.001);
        }
        return done();
    }
    /// A 1280 x 720 render texture with a picture in it, as the capture texture.
    Ref<RenderTexture> Capture(int width = 1280, int height = 720) {
        auto picture = MakeRef<Texture2D>(64, 32, TextureFormat::RGBA32, false);
        // Red grows with x from 0 to 1, green with y, and blue stays 0.5, so the colour expected
        // at a point of the capture follows from its position.
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x) picture->SetPixel(x, y, Color(x / 63.0f, y / 31.0f, 0.5f, 1));
        picture->Apply();
        auto rt = MakeRef<RenderTexture>(width, height, 0);
        Graphics::Blit(picture, rt);
        // CaptureBytes takes no texture argument; it finds its source under this global name.
        Shader::SetGlobalTexture("_CaptureTexture", rt);
        return rt;
    }
    // Counts the collected lines at Error level that contain part; each comparison adds 0 or 1.
    int Errors(std::string_view part) const {
        int n = 0;
        for (const auto& [level, text] : lines)
            n += level == LogLevel::Error && text.find(part) != std::string::npos;
        return n;
    }
    std::vector<std::pair<LogLevel, std::string>> lines;
    // Kept as a member so that SetUp and TearDown hand the log the same callback.
    Callback<void(const std::string&, const std::string&, LogLevel)> logged_ =
        [this](const std::string& text, const std::string&, LogLevel level) {
            lines.emplace_back(level, text);
        };
};

TEST_F(Ugc, LuaUploadsACaptureAndTheDownloaderBringsThePictureBack) {
    Capture();
    TestHttpServer server;
    // Guards stored, which the upload handler writes and both the download handler and the test
    // body read.
    std::mutex lock;
    std::string stored;
    server.Route("/ugc/upload", [&](const TestHttpRequest& r) {
        std::lock_guard l(lock);
        stored = r.body;
        // A wrong content type is answered with 415, so it shows up as a failed upload instead of
        // passing unnoticed.
        const bool binary = r.Header("Content-Type").value_or("") == "application/octet-stream";
        return TestHttpReply{.status = binary ? 200 : 415, .body = "pic-1"};
    });
    // The path is the Lua side's PIC followed by the upload's answer: "/ugc/" and "pic-1".
    server.Route("/ugc/pic-1", [&](const TestHttpRequest&) {
        std::lock_guard l(lock);
        return TestHttpReply{.headers = {{"Content-Type", "image/jpeg"}}, .body = stored};
    });

    auto env = MakeRef<LuaEnv>();
    env->SetGlobal("UP", Value(server.Url("/ugc/upload")));
    env->SetGlobal("PIC", Value(server.Url("/ugc/")));
    // The script's results are Lua globals on purpose: the callbacks fill them frames later and
    // the test reads them with GetGlobal. Fetch calls SetState(true) first because DownloadImg
    // starts nothing while the downloader is not showing.
    env->DoString(R"(
        local UGC = Native.UGCManager
        shot = UGC.CaptureBytes(80)
        digest = UGC.GetBytesMd5(shot)
        UGC.WebRequestUpLoad(UP, shot, function(answer) uploaded = answer end,
            function(why) failed = why end, function() timedOut = true end, 5)
        function Fetch(d)
            d:SetState(true)
            d:DownloadImg(PIC .. uploaded, function(t) picture = t end, function() failedPicture = true end)
        end
    )",
                  "ugc");
    // Waiting for either outcome ends the loop at once on a failure, and the next check then
    // prints its reason.
    ASSERT_TRUE(FramesUntil(
        [&] { return !env->GetGlobal("uploaded").IsNone() || !env->GetGlobal("failed").IsNone(); }));
    ASSERT_EQ(env->GetGlobal("uploaded").AsString(), "pic-1") << env->GetGlobal("failed").Describe();
    {
        std::lock_guard l(lock);
        // The digest was taken in Lua before sending, so equal digests mean the server received
        // the same bytes.
        EXPECT_EQ(UGCManager::GetBytesMd5(Bytes(stored.begin(), stored.end())),
                  env->GetGlobal("digest").AsString());
        EXPECT_EQ(stored.substr(0, 2), "\xFF\xD8") << "a JPEG";
    }
    EXPECT_EQ(UGCManager::PendingUploads(), 0u) << "a finished upload leaves the sweep's list";

    auto downloader = SceneObject::Create("Panel")->AddComponent<UGCDownloader>();
    env->Global<Callback<void(Ref<UGCDownloader>)>>("Fetch")(downloader);
    ASSERT_TRUE(FramesUntil(
        [&] { return !env->GetGlobal("picture").IsNone() || !env->GetGlobal("failedPicture").IsNone(); }));
    ASSERT_TRUE(env->GetGlobal("failedPicture").IsNone());
    auto picture = Cast<Texture2D>(env->GetGlobal("picture").AsObject());
    ASSERT_TRUE(picture);
    // The 1280 x 720 capture comes back as 512 x 256, so pixels are compared by relative position:
    // (256, 128) is the middle, where red is about 0.5.
    EXPECT_EQ(picture->width(), 512);
    EXPECT_EQ(picture->height(), 256);
    // The middle of the capture: the picture's gradient, scaled, through JPEG.
    const Color mid = picture->GetPixel(256, 128);
    EXPECT_NEAR(mid.r, 0.5f, 0.1f);
    EXPECT_NEAR(mid.b, 0.5f, 0.1f);

    // A new download or SetState destroys the texture delivered last.
    downloader->SetState(false);
    // The test still holds its Ref here; it turns false because the object behind it was
    // destroyed.
    EXPECT_FALSE(picture);
    env->Dispose();
}

TEST_F(Ugc, FailuresEndInOnFailAndTheSweepCancelsWhatHangs) {
    TestHttpServer server;
    // 204 is a success status in HTTP, but a download without content ends in the fail callback
    // and one error line.
    server.Route("/empty", [](const TestHttpRequest&) { return TestHttpReply{.status = 204}; });
    server.Route("/hang", [](const TestHttpRequest&) {
        return TestHttpReply{.misbehave = Engine::Testing::Misbehave::StallBeforeAnswer};
    });
    // The unusual reason phrase lets the test tell the two parts of the message apart: the name
    // comes from code 507, the description from the server's own text.
    server.Route("/full",
                 [](const TestHttpRequest&) { return TestHttpReply{.status = 507, .reason = "Full Up"}; });

    int successes = 0, downloadFails = 0;
    UGCManager::WebRequestDownload(
        server.Url("/empty"), [&](std::string) { ++successes; }, [&] { ++downloadFails; });
    std::vector<std::string> uploadFails;
    UGCManager::WebRequestUpLoad(
        server.Url("/full"), {1}, [&](std::string) { ++successes; },
        [&](std::string why) { uploadFails.push_back(why); }, {});
    ASSERT_TRUE(FramesUntil([&] { return downloadFails == 1 && uploadFails.size() == 1; }));
    EXPECT_EQ(uploadFails[0], "StatusCode = InsufficientStorage, StatusDescription = Full Up");
    EXPECT_EQ(Errors("-----NoContent  " + server.Url("/empty")), 1);
    EXPECT_EQ(successes, 0);

    // No answer within 15 s of game time: ontimeOut from the sweep, then onFail.
    std::vector<std::string> order;
    // All three callbacks append to one list, so it records their order as well as their number.
    // The 3 passed last does not end the wait: the time checked below is at least 15.
    UGCManager::WebRequestUpLoad(
        server.Url("/hang"), {1, 2}, [&](std::string) { order.push_back("success"); },
        [&](std::string why) { order.push_back("fail " + why); }, [&] { order.push_back("timeout"); }, 3);
    // The request has to arrive while the sweep's time is still running, since order must be empty
    // right after; hence the smaller step limit.
    ASSERT_TRUE(FramesUntil([&] { return server.RequestCount("/hang") == 1; }, 400));
    EXPECT_TRUE(order.empty());
    ASSERT_TRUE(FramesUntil([&] { return order.size() == 2; }, 1000));
    EXPECT_EQ(order[0], "timeout");
    // Only the prefix is compared; the wording of the reason is left open.
    EXPECT_EQ(order[1].rfind("fail ", 0), 0u);
    EXPECT_GE(Time::time(), 15.0f);
    EXPECT_EQ(UGCManager::PendingUploads(), 0u);
    server.ReleaseStalls();

    // An address that cannot be sent fails at once, once.
    int bad = 0;
    UGCManager::WebRequestDownload("", [&](std::string) {}, [&] { ++bad; });
    // No frame runs between the call and this check, so the callback must have run inside
    // WebRequestDownload.
    EXPECT_EQ(bad, 1);
}

TEST_F(Ugc, DownloaderDeliversOnlyWhileShowing) {
    TestHttpServer server;
    auto picture = MakeRef<Texture2D>(4, 4);
    const std::string png = picture->EncodeToPNG();
    server.Route("/p.png", [&](const TestHttpRequest&) { return TestHttpReply{.body = png}; });
    auto d = SceneObject::Create("Panel")->AddComponent<UGCDownloader>();
    int called = 0;
    // Both callbacks raise the same counter, so a delivery of either kind would be noticed.
    d->DownloadImg(server.Url("/p.png"), [&](Ref<Texture2D>) { ++called; }, [&] { ++called; });
    for (int i = 0; i < 20; ++i) FrameLoop::Step();
    EXPECT_EQ(server.RequestCount("/p.png"), 0u) << "nothing starts while not showing";

    d->SetState(true);
    d->DownloadImg(server.Url("/p.png"), [&](Ref<Texture2D>) { ++called; }, [&] { ++called; });
    d->SetState(false); // the screen went away before the answer
    // Hiding the downloader does not stop a request already started: it still reaches the server,
    // and only its result is dropped.
    ASSERT_TRUE(FramesUntil([&] { return server.RequestCount("/p.png") == 1; }));
    // That nothing is called can only be shown by waiting, so these rounds give the answer time to
    // come in.
    for (int i = 0; i < 50; ++i) {
        FrameLoop::Step();
        HttpClient::Main().Wait(0.001);
    }
    EXPECT_EQ(called, 0);

    d->SetState(true);
    Ref<Texture2D> got;
    d->DownloadImg(server.Url("/p.png"), [&](Ref<Texture2D> t) { got = t; }, [&] { ++called; });
    // Starts before the first download is answered and must not cancel it: got is filled by the
    // first, while called reaches 1 through the failure of this path, which has no route.
    d->DownloadImg(server.Url("/missing"), [&](Ref<Texture2D>) { ++called; }, [&] { ++called; });
    ASSERT_TRUE(FramesUntil([&] { return got && called == 1; }));
    EXPECT_EQ(got->width(), 4);
}

TEST_F(Ugc, HelpersDigestsHashesFilesAndCaptureSizes) {
    // 31 * 97 + 98 = 3105: each step multiplies by 31 and adds the next unit.
    EXPECT_EQ(UGCManager::HashCode("ab"), 3105);
    EXPECT_EQ(UGCManager::HashCode(""), 0);
    // One character of four UTF-8 bytes, hashed as its two surrogates: 31 * 55357 + 56832 =
    // 1772899.
    EXPECT_EQ(UGCManager::HashCode("\xF0\x9F\x98\x80"), 31 * 0xD83D + 0xDE00) << "UTF-16 units";
    // Twenty letters overflow 32 bits. The expected value is computed unsigned, where wrapping is
    // defined, and turned into a signed number at the end.
    EXPECT_EQ(UGCManager::HashCode(std::string(20, 'z')), [] {
        std::uint32_t h = 0;
        for (int i = 0; i < 20; ++i) h = 31u * h + 'z';
        return static_cast<std::int32_t>(h);
    }());
    EXPECT_EQ(UGCManager::GetBytesMd5({}), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(UGCManager::GetStringBytes("h\xC3\xA9"), (Bytes{'h', 0xC3, 0xA9}));

    auto picture = MakeRef<Texture2D>(3, 2, TextureFormat::RGBA32, false);
    // An off-centre mark: a flip of rows or columns on the way through the file would move it away
    // from (2, 1).
    picture->SetPixel(2, 1, Color(1, 0, 0, 1));
    // The process id keeps test runs at the same time out of each other's directory.
    const auto dir = std::filesystem::temp_directory_path() / ("ugc-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "p.png").string();
    EXPECT_EQ(UGCManager::Savebytes(UGCManager::GetTexture2DBytes(picture), path), path);
    auto back = UGCManager::LoadTextureStream(path);
    EXPECT_EQ(back->GetPixel(2, 1), Color(1, 0, 0, 1));
    EXPECT_THROW(UGCManager::LoadTextureStream((dir / "none.png").string()), Engine::IoError);
    EXPECT_THROW(UGCManager::GetTexture2DBytes(nullptr), Engine::NullError);
    std::filesystem::remove_all(dir);

    // The crop: a 200 x 100 texture shown over 400 x 200 units, a 100 x 50 frame at (40, 20).
    auto shown = MakeRef<Texture2D>(200, 100, TextureFormat::RGBA32, false);
    // The scale is 200 / 400 = 0.5 pixels per unit, so the frame covers 50 x 25 pixels starting at
    // (20, 10). The two marks are its first pixel and its last, (20 + 49, 10 + 24) = (69, 34), and
    // catch a crop that is off by one.
    shown->SetPixel(20, 10, Color(0, 1, 0, 1));
    shown->SetPixel(69, 34, Color(0, 0, 1, 1));
    auto image = SceneObject::Create("Photo")->AddComponent<RawImage>();
    image->texture(shown);
    image->rectTransform()->sizeDelta({400, 200});
    auto frame = SceneObject::Create("Frame")->AddComponent<RectTransform>();
    frame->anchorMin({0.5f, 0.5f});
    frame->anchorMax({0.5f, 0.5f});
    frame->sizeDelta({100, 50});
    frame->anchoredPosition({40, 20});
    auto crop = UGCManager::CullPicture(frame, image);
    EXPECT_EQ(crop->width(), 50);
    EXPECT_EQ(crop->height(), 25);
    EXPECT_EQ(crop->GetPixel(0, 0), Color(0, 1, 0, 1));
    EXPECT_EQ(crop->GetPixel(49, 24), Color(0, 0, 1, 1));
    // The crop works on the caller's own frame, whose pivot is at (0, 0) afterwards.
    EXPECT_EQ(frame->pivot(), Vector2(0, 0));

    EXPECT_FALSE(UGCManager::CaptureBytes()) << "no capture texture";
    Shader::SetGlobalTexture("_CaptureTexture", picture);
    EXPECT_FALSE(UGCManager::CaptureBytes()) << "not a render texture";
    Capture(800, 400);
    EXPECT_FALSE(UGCManager::CaptureBytes()) << "smaller than the block it reads";
    // 1024 x 512 is enough and 800 x 400 is not; sizes in between are not pinned down here.
    Capture(1024, 512);
    EXPECT_TRUE(UGCManager::CaptureBytes(1));
}

} // namespace
