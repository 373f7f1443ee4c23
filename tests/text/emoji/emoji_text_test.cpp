// The hub's emoji text and default-font text, driven from JavaScript: tags laid out as three
// placeholders with the known ones drawn as one square atlas cell, answers inside the mesh step
// and frames later, damaged tables, a text destroyed while its table loads, and the default font
// from "ZWGameRoot/defaultFont" or a clear error without it.
#include "engine/assets/bundle/packaged_resources.h"
#include "engine/platform/folders.h"
#include "hub/script_host/zw_puerts_manager.h"
#include "hub/startup/hub_scenes.h"
#include "text/emoji/zw_emoji_text.h"

#include "engine/ui/ui_fixture.h"

#include <filesystem>
#include <fstream>

using namespace UiTesting;
using Yarlo::ZWEmojiText;
namespace fs = std::filesystem;

namespace {

// Answers with the table named by globalThis.table after globalThis.delay frames (0: at once).
const char* kFunctionCaller = R"(
globalThis.later = [];
globalThis.delay ??= 0;
globalThis.table ??= "emoji/table";
globalThis.asks ??= 0;
export function jSUpdate() { const a = globalThis.later; globalThis.later = []; for (const f of a) f(); }
export function jSFixedUpdate() {}
export function appDestroy() {}
export function CSharpZWEmoji(builder, text) {
    globalThis.asks++;
    const answer = () => {
        try { text.ZWEmojiTsCallBack(Native.Engine.PackagedResources.LoadText(globalThis.table), builder); }
        catch (e) { globalThis.failure = String(e); }
    };
    if (globalThis.delay === 0) answer();
    else globalThis.later.push(answer);
}
)";

struct EmojiText : UiFixture {
    fs::path dir;
    EmojiText() { device = false; }
    void SetUp() override {
        UiFixture::SetUp();
        MakeCanvas();
        dir =
            fs::temp_directory_path() /
            ("kalvet_emoji_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        for (const char* d : {"puerts", "zwCode", "emoji"}) fs::create_directories(dir / "res" / d);
        std::ofstream(dir / "res" / "puerts" / "appInit.mjs") << "Native.ZWPuertsManager.inited = true;\n";
        std::ofstream(dir / "res" / "zwCode" / "functionCaller.mjs") << kFunctionCaller;
        // The header has the shape of an entry and is never read as one.
        std::ofstream(dir / "res" / "emoji" / "table.txt")
            << "h\t[1]\t-\t0\t0\t1\n\nsmile\t[12]\t-\t0.25\t0.5\t0.25\n";
        std::ofstream(dir / "res" / "emoji" / "short.txt") << "header\nsmile\t[12]\t-\t0.25\n";
        std::ofstream(dir / "res" / "emoji" / "word.txt") << "header\nsmile\t[12]\t-\tleft\t0\t1\n";
        std::ofstream(dir / "res" / "emoji" / "twice.txt")
            << "header\na\t[3]\t-\t0\t0\t1\nb\t[3]\t-\t0\t0\t1\n";
        Folders::Setup(dir / "app", "hub.emoji", dir / "data");
        PackagedResources::SetFolder(dir / "res");
        ZWEmojiText::ClearEmojiTable();
        ZWPuertsManager::Init(false);
    }
    void TearDown() override {
        if (auto host = ZWPuertsManager::inst()) host->DestroySelf();
        ZWEmojiText::ClearEmojiTable();
        UiFixture::TearDown();
        PackagedResources::UnloadAll();
        fs::remove_all(dir);
    }
    template <class T = std::string>
    T Js(const std::string& code) {
        return ZWPuertsManager::inst()->ZWEval<T>(code, "");
    }
    Ref<ZWEmojiText> Make(const std::string& name, const std::string& text) {
        Js<bool>("(() => { const E = Native.Engine; const rt = E.UI.CreateObject('" + name +
                 "', E.SceneObject.Find('Canvas').transform); rt.sizeDelta = new E.Vector2(900, 200);"
                 "globalThis['" +
                 name +
                 "'] = rt.sceneObject.AddComponent(Native.Yarlo.ZWEmojiText); "
                 "globalThis['" +
                 name + "'].fontSize = 40; globalThis['" + name + "'].text = '" + text +
                 "'; return true; })()");
        return SceneObject::Find("Canvas/" + name)->GetComponent<ZWEmojiText>();
    }
    static const VertexHelper& Built(const Ref<ZWEmojiText>& t) {
        Canvas::ForceUpdateCanvases();
        return t->builtMesh();
    }
};

TEST_F(EmojiText, TagsBecomeThreePlaceholdersAndKnownOnesOneSquareCell) {
    auto t = Make("A", "a[12]b");
    EXPECT_EQ(t->emojiText(), "aXXXb");
    const auto& m = Built(t);
    EXPECT_EQ(Js<int>("asks"), 1);
    ASSERT_EQ(m.currentVertCount(), 12) << "a, the picture, b";
    // The picture: a square of side 3 x 0.7 placeholder widths, its cell inset by 1/64 of the side.
    const float side = m.positions[5].x - m.positions[4].x;
    EXPECT_NEAR(m.positions[6].y - m.positions[5].y, side, 1e-3f);
    const float e = 0.25f * 0.03125f * 0.5f;
    EXPECT_NEAR(m.uv1[4].x, 0.25f + e, 1e-6f);
    EXPECT_NEAR(m.uv1[4].y, 0.5f + e, 1e-6f);
    EXPECT_NEAR(m.uv1[6].x, 0.5f - e, 1e-6f);
    EXPECT_NEAR(m.uv1[6].y, 0.75f - e, 1e-6f);
    EXPECT_EQ(m.uv1[0], (Vector2{0, 0})) << "letters leave the channel alone";
    EXPECT_THROW(ZWEmojiText::GetEmojiInfo("[1]"), KeyError) << "the header is no entry";
    // Measured as the placeholders lay out.
    auto plain = UI::CreateObject("Plain", t->transform())->sceneObject()->AddComponent<Text>();
    plain->fontSize(40);
    plain->text("aXXXb");
    EXPECT_FLOAT_EQ(t->preferredWidth(), plain->preferredWidth());

    // An unknown tag still takes three placeholders, so the known one lands where its own are.
    t->text("[77][12]");
    const auto& two = Built(t);
    ASSERT_EQ(two.currentVertCount(), 16);
    EXPECT_NE(two.uv1[12], (Vector2{0, 0}));
    // Without rich text the placeholders show as letters; an empty text leaves no mesh.
    t->supportRichText(false);
    EXPECT_EQ(Built(t).currentVertCount(), 4 * 6);
    t->text("");
    EXPECT_EQ(Built(t).currentVertCount(), 0);
    EXPECT_EQ(Js<int>("asks"), 1) << "the table is one for the process";
}

TEST_F(EmojiText, ALateTableDrawsEveryWaitingTextAndADestroyedOneIsLeftOut) {
    Js<int>("delay = 1");
    auto a = Make("A", "x[12]");
    auto b = Make("B", "[12]y");
    auto gone = Make("C", "[12]");
    Canvas::ForceUpdateCanvases();
    EXPECT_EQ(a->builtMesh().currentVertCount(), 0) << "nothing until the table comes";
    SceneObject::DestroyImmediate(gone->sceneObject());
    Frames(1); // the scripts answer, for each text
    Frames(1);
    EXPECT_EQ(Built(a).currentVertCount(), 8);
    EXPECT_EQ(Built(b).currentVertCount(), 8);
    EXPECT_NE(a->builtMesh().uv1[4], (Vector2{0, 0}));
    EXPECT_FALSE(gone);
    EXPECT_NE(Js("String(globalThis.failure)").find("has been destroyed"), std::string::npos)
        << "an answer to a destroyed text is a clear script error";
}

TEST_F(EmojiText, DamagedTablesAreClearErrors) {
    struct Case {
        const char* table;
        const char* error;
    };
    for (const Case c : {Case{"emoji/short", "FormatException"}, Case{"emoji/word", "FormatException"},
                         Case{"emoji/twice", "ArgumentException"}}) {
        ZWEmojiText::ClearEmojiTable();
        Js<bool>(std::string("globalThis.failure = ''; table = '") + c.table + "', true");
        auto t = Make("T", "[3][12]");
        Canvas::ForceUpdateCanvases();
        EXPECT_NE(Js("failure").find(c.error), std::string::npos) << c.table << ": " << Js("failure");
        SceneObject::DestroyImmediate(t->sceneObject());
    }
    // The twice-listed table stands as far as it was read.
    EXPECT_NO_THROW(ZWEmojiText::GetEmojiInfo("[3]"));
}

TEST_F(EmojiText, DefaultFontFromTheHubRootOrAClearError) {
    EXPECT_THROW(Yarlo::ZWText::GetDefaultFont(), NullError);
    // A text made without the hub root: a clear error, and the text keeps the engine's font.
    std::vector<std::string> errors;
    Callback<void(const std::string&, const std::string&, LogLevel)> listen =
        [&](const std::string& text, const std::string&, LogLevel level) {
            if (level != LogLevel::Plain) errors.push_back(text);
        };
    Log::Notice().Add(listen);
    auto early = UI::CreateObject("Early", nullptr)->sceneObject()->AddComponent<Yarlo::ZWText>();
    Log::Notice().Remove(listen);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("ZWGameRoot/defaultFont"), std::string::npos) << errors[0];
    EXPECT_EQ(early->font(), Font::Default());
    auto root = SceneObject::Create("ZWGameRoot");
    auto holder = UI::CreateObject("defaultFont", root->transform());
    auto font = Font::Default();
    holder->sceneObject()->AddComponent<Text>()->font(font);
    auto t = UI::CreateObject("Plain", root->transform())->sceneObject()->AddComponent<Yarlo::ZWText>();
    EXPECT_EQ(t->font(), font);
    EXPECT_EQ(Yarlo::ZWText::GetDefaultFont(), font);
}

TEST_F(EmojiText, TheHubSceneHoldsTheDefaultFont) {
    auto scene = SceneManager::CreateScene("Yarlo");
    ASSERT_TRUE(Yarlo::BuildHubScene("Yarlo", scene));
    EXPECT_EQ(Yarlo::ZWText::GetDefaultFont(), Font::Default());
}

} // namespace
