// The hub's text gallery (scripts/gallery.mjs), driven from JavaScript in the frame loop on a
// 1080 x 1920 screen over stepped frames: magic texts in their stages, layouts and effects with
// their letters' alpha read back, a notice, emoji whose table arrives frames late, an underlined
// link that takes a tap, spacing, a typewriter, shadow, outlines and gradients. The pictures
// (gallery_*.png, where support/pictures.h says) are checked by pixel. A second test runs the
// looping texts for 10,000 frames and finds memory flat.
#include "engine/assets/bundle/packaged_resources.h"
#include "engine/base/file.h"
#include "engine/platform/folders.h"
#include "hub/script_host/zw_puerts_manager.h"
#include "text/emoji/zw_emoji_text.h"
#include "text/links/zw_hyperlink_text.h"
#include "text/magic/zw_magic_text.h"

#include "engine/ui/ui_fixture.h"
#include "support/allocation_counter.h"

#include <filesystem>
#include <fstream>

using namespace UiTesting;
namespace fs = std::filesystem;

namespace {

fs::path Scripts() {
    const char* root = std::getenv("KALVET_SOURCE_DIR");
    return fs::path(root ? root : ".") / "tests/text/gallery/scripts";
}

// A header line, then name, tag, unused, x, y, size.
const char* kTable = "name\ttag\tunused\tx\ty\tsize\n"
                     "red\t[1]\t-\t0\t0\t0.5\n"
                     "green\t[2]\t-\t0.5\t0\t0.5\n"
                     "blue\t[3]\t-\t0\t0.5\t0.5\n";

class TextGallery : public UiFixture {
protected:
    fs::path dir;
    std::vector<std::string> errors;
    Callback<void(const std::string&, const std::string&, LogLevel)> listen =
        [this](const std::string& text, const std::string&, LogLevel level) {
            if (level == LogLevel::Error || level == LogLevel::Exception) errors.push_back(text);
        };

    TextGallery() {
        width = 1080;
        height = 1920;
    }
    void SetUp() override {
        UiFixture::SetUp();
        Time::UseSteppedClock(1.0f / 30);
        Log::Notice().Add(listen);
        MakeCanvas();
        MakeEventSystem();
        dir = fs::temp_directory_path() /
              ("kalvet_gallery_" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir / "res" / "puerts");
        fs::create_directories(dir / "res" / "zwCode");
        fs::create_directories(dir / "res" / "emoji");
        std::ofstream(dir / "res" / "puerts" / "appInit.mjs") << "Native.ZWPuertsManager.inited = true;\n";
        fs::copy_file(Scripts() / "functionCaller.mjs", dir / "res" / "zwCode" / "functionCaller.mjs");
        fs::copy_file(Scripts() / "gallery.mjs", dir / "res" / "zwCode" / "gallery.mjs");
        std::ofstream(dir / "res" / "emoji" / "table.txt") << kTable;
        Folders::Setup(dir / "app", "hub.gallery", dir / "data");
        PackagedResources::SetFolder(dir / "res");
        Yarlo::ZWEmojiText::ClearEmojiTable();
        ZWPuertsManager::Init(false);
        ZWPuertsManager::inst()->ZWExecuteModule("zwCode/gallery.mjs");
    }
    void TearDown() override {
        if (auto host = ZWPuertsManager::inst()) host->DestroySelf();
        Yarlo::ZWEmojiText::ClearEmojiTable();
        Log::Notice().Remove(listen);
        UiFixture::TearDown();
        PackagedResources::UnloadAll();
        fs::remove_all(dir);
    }
    template <class T = std::string>
    T Js(const std::string& code) {
        return ZWPuertsManager::inst()->ZWEval<T>(code, "");
    }
    static Ref<Text> Named(const char* name) {
        auto o = SceneObject::Find(std::string("Canvas/") + name);
        return o ? o->GetComponent<Text>() : Ref<Text>();
    }
    // Each letter's alpha (its first vertex) as last built.
    static std::vector<int> Alphas(const char* name) {
        std::vector<int> out;
        const auto& m = Named(name)->builtMesh();
        for (std::size_t i = 0; i + 3 < m.colors.size(); i += 4) out.push_back(m.colors[i].a);
        return out;
    }
    // A point of a text's own space on the screen (its rectangle's pivot at x, y).
    static Vector2 Screen(const char* name, Vector3 local) {
        auto rt = Cast<RectTransform>(Named(name)->transform());
        const Vector2 at = rt->anchoredPosition();
        return {at.x + local.x, at.y + local.y};
    }
};

TEST_F(TextGallery, LooksRightOverSteppedFrames) {
    Frames(1);
    // The emoji text asked once for its table and draws nothing until it comes.
    EXPECT_EQ(Js<int>("emojiAsks"), 1);
    EXPECT_EQ(Named("Emoji")->builtMesh().currentVertCount(), 0);

    // Magic fade-in, a few frames in: the first letters show, the last ones not yet.
    Frames(5);
    const auto early = Alphas("MagicFadein");
    ASSERT_FALSE(early.empty());
    EXPECT_GT(early.front(), 0);
    EXPECT_EQ(early.back(), 0);
    for (std::size_t k = 1; k < early.size(); ++k) EXPECT_GE(early[k - 1], early[k]) << "letter " << k;
    Save("gallery_early.png");

    // The table has come: the known tags are pictures, the unknown one stays "XXX", and nothing
    // more is asked.
    const int asks = Js<int>("emojiAsks");
    const auto& emoji = Named("Emoji")->builtMesh();
    ASSERT_GT(emoji.currentVertCount(), 0);
    int pictures = 0;
    Vector3 firstPicture{};
    for (int i = 0; i + 3 < emoji.currentVertCount(); i += 4)
        if (emoji.uv1[static_cast<std::size_t>(i)].x + emoji.uv1[static_cast<std::size_t>(i)].y > 0) {
            if (!pictures++) {
                const Vector3 a = emoji.positions[static_cast<std::size_t>(i)];
                const Vector3 b = emoji.positions[static_cast<std::size_t>(i + 2)];
                firstPicture = (a + b) * 0.5f;
            }
        }
    EXPECT_EQ(pictures, 2);
    // "Emoji [1] and [2], not [9]": 26 units, less two placeholders for each of the two pictures.
    EXPECT_EQ(emoji.currentVertCount(), 4 * (26 - 4));

    Frames(14);
    Save("gallery_mid.png");
    {
        auto shot = Shot();
        const Vector2 p = Screen("Emoji", firstPicture);
        EXPECT_TRUE(
            Near(shot->GetPixel(static_cast<int>(p.x), static_cast<int>(p.y)), {1, 0.2f, 0.2f, 1}, 0.1f))
            << "the first emoji is the red cell";
    }
    // Shadow: twice the letters; outlines: nine times.
    EXPECT_EQ(Named("Shadow")->builtMesh().currentVertCount(), 2 * 6 * 14);
    EXPECT_EQ(Named("Outline")->builtMesh().currentVertCount(), 9 * 6 * 14);

    // A tap on the link reaches its event once.
    Frames(2);
    auto link = Cast<Yarlo::ZWHyperlinkText>(Named("Link"));
    ASSERT_TRUE(link);
    ASSERT_FALSE(link->hrefInfos().empty());
    const Rect box = link->hrefInfos()[0].boxes.at(0);
    const Vector2 tap = Screen("Link", {box.x + box.width / 2, box.y + box.height / 2, 0});
    Input::PressTouch(1, tap);
    Frames(1);
    Input::ReleaseTouch(1, tap);
    Frames(1);
    EXPECT_EQ(Js("linkClicks.join('|')"), "https://example.com/shop");
    Js<bool>("link.CreateLine(), true");

    Frames(60);
    Save("gallery_late.png");
    EXPECT_EQ(Js<int>("emojiAsks"), asks);
    EXPECT_EQ(Alphas("MagicFadein"), std::vector<int>(Alphas("MagicFadein").size(), 255));
    EXPECT_EQ(Js<int>("finished.fadein"), 1);
    EXPECT_TRUE(Js<bool>("typedDone"));
    EXPECT_EQ(Named("Typewriter")->text(), "Typed one letter at a time");
    // The reversed fade-out has ended with no letter left showing.
    EXPECT_EQ(Alphas("MagicStretch"), std::vector<int>(Alphas("MagicStretch").size(), 0));
    EXPECT_TRUE(Js<bool>("link.linkLine.activeSelf")) << "the underline is placed";
    EXPECT_EQ(errors, std::vector<std::string>{});
}

// The same gallery headless, its looping texts, link and emoji running for 10,000 frames: the
// allocations still alive stay where they were after the first thousand.
class TextGalleryMemory : public TextGallery {
protected:
    TextGalleryMemory() { device = false; }
};

TEST_F(TextGalleryMemory, StaysFlatOver10000Frames) {
    if (!Testing::CountsAllocations()) GTEST_SKIP() << "allocations are not counted in this build";
    auto step = [](int n) {
        for (int i = 0; i < n; ++i) {
            FrameLoop::Step();
            Canvas::ForceUpdateCanvases();
        }
    };
    step(1000);
    const long settled = Testing::LiveAllocations();
    const std::int64_t builds = Graphic::meshBuilds();
    step(9000);
    EXPECT_GT(Graphic::meshBuilds() - builds, 9000) << "the looping texts kept rebuilding";
    RecordProperty("liveAfter1000", std::to_string(settled));
    RecordProperty("liveAfter10000", std::to_string(Testing::LiveAllocations()));
    EXPECT_LE(Testing::LiveAllocations(), settled + 64) << "live allocations grew";
    EXPECT_EQ(errors, std::vector<std::string>{});
}

} // namespace
