// Files, paths, INI text and the small text helpers, in a scratch folder.
#include "engine/base/error.h"
#include "engine/graphics/graphics_device.h"
#include "engine/graphics/render_texture.h"
#include "engine/platform/folders.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "hub/util/zw_util.h"
#include "hub/util/zw_util_file.h"
#include "hub/util/zw_utils.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Each test gets a scratch folder named after itself, so tests in this fixture never see one
// another's files. P turns a relative name into a path inside that folder.
class Files : public ::testing::Test {
protected:
    void SetUp() override {
        dir =
            fs::temp_directory_path() /
            ("kalvet_files_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // A run that stopped before TearDown leaves its folder behind, and old files would upset
        // the checks for missing ones. Removing a folder that is not there is no error.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string P(const std::string& rel) const { return (dir / rel).string(); }
    // One byte per char with no terminator, so "short" gives five bytes.
    static Engine::Bytes B(const std::string& s) { return Engine::Bytes(s.begin(), s.end()); }
    fs::path dir;
};

TEST_F(Files, ReadWriteMoveCopy) {
    // Neither a nor a/b exists yet, so the write has to create the parent folders itself.
    EXPECT_TRUE(ZWUtilFile::IOWriteBytes(P("a/b/c.txt"), B("long content")));
    // The second text is shorter on purpose: a write that did not cut the file first would leave
    // "shortcontent".
    EXPECT_TRUE(ZWUtilFile::IOWriteBytes(P("a/b/c.txt"), B("short")));
    EXPECT_EQ(ZWUtilFile::IOReadUTF8(P("a/b/c.txt")), "short");
    // A missing file reads as nullopt, which keeps it apart from a file that is there but empty.
    EXPECT_EQ(ZWUtilFile::IOReadBytes(P("missing")), std::nullopt);
    // c.txt is a plain file and cannot act as a folder; the write reports this with false and does
    // not throw.
    EXPECT_FALSE(ZWUtilFile::IOWriteBytes(P("a/b/c.txt/under_a_file"), B("x")));
    EXPECT_EQ(ZWUtilFile::WWWReadText("file://" + P("a/b/c.txt")), "short");
    EXPECT_EQ(ZWUtilFile::WWWReadBytes(P("nothing"), false), std::nullopt);

    // A move reads its source before it touches the destination; onto itself it does nothing.
    ZWUtilFile::FileMove(P("a/b/c.txt"), P("a/b/c.txt"));
    EXPECT_EQ(ZWUtilFile::IOReadUTF8(P("a/b/c.txt")), "short");
    // The destination holds text beforehand, so the failed move below can be shown to leave it
    // alone.
    ZWUtilFile::IOWriteUTF8(P("dest.txt"), "old");
    EXPECT_THROW(ZWUtilFile::FileMove(P("missing"), P("dest.txt")), Engine::IoError);
    EXPECT_EQ(ZWUtilFile::IOReadUTF8(P("dest.txt")), "old");
    // An existing destination is replaced, and the source is gone afterwards.
    ZWUtilFile::FileMove(P("a/b/c.txt"), P("dest.txt"));
    EXPECT_EQ(ZWUtilFile::IOReadUTF8(P("dest.txt")), "short");
    EXPECT_FALSE(fs::exists(P("a/b/c.txt")));

    // x.ab lies on both sides with different text, y.txt has another extension, and z.ab sits one
    // folder down: one file for each rule of the copy.
    ZWUtilFile::IOWriteUTF8(P("src/x.ab"), "1");
    ZWUtilFile::IOWriteUTF8(P("src/y.txt"), "2");
    ZWUtilFile::IOWriteUTF8(P("src/sub/z.ab"), "3");
    ZWUtilFile::IOWriteUTF8(P("dst/x.ab"), "kept");
    // With false, a file already at the destination stays as it is. The ".ab" filter leaves y.txt
    // out, and subfolders are walked too.
    ZWUtilFile::CopyDir(P("src"), P("dst"), false, ".ab");
    EXPECT_EQ(ZWUtilFile::IOReadUTF8(P("dst/x.ab")), "kept");
    EXPECT_FALSE(fs::exists(P("dst/y.txt")));
    EXPECT_EQ(ZWUtilFile::IOReadUTF8(P("dst/sub/z.ab")), "3");

    // SkipSame goes by path, not content: dst/x.ab keeps its own text though the source says "1".
    // The whole source tree still goes, the skipped file included.
    ZWUtilFile::MoveDir(P("src"), P("dst"), ZWUtilFile::MoveDirType::SkipSame);
    EXPECT_EQ(ZWUtilFile::IOReadUTF8(P("dst/x.ab")), "kept");
    EXPECT_EQ(ZWUtilFile::IOReadUTF8(P("dst/y.txt")), "2");
    EXPECT_FALSE(fs::exists(P("src")));

    // The size is counted in units of 1024 * 1024 bytes, so this file gives 3. A folder that does
    // not exist counts as 0 and raises nothing.
    ZWUtilFile::IOWriteBytes(P("big/m"), Engine::Bytes(3 * 1024 * 1024));
    EXPECT_FLOAT_EQ(ZWUtilFile::GetDirSize(P("big")), 3.0f);
    EXPECT_EQ(ZWUtilFile::GetDirSize(P("none")), 0.0f);

    // The UTF-8 mark is dropped only when all three bytes match. A near match and an input shorter
    // than the mark come back whole.
    EXPECT_EQ(ZWUtilFile::FilterBOM(Engine::Bytes{0xEF, 0xBB, 0xBF, 0x41}), (Engine::Bytes{0x41}));
    EXPECT_EQ(ZWUtilFile::FilterBOM(Engine::Bytes{0xEF, 0xBB, 0x41, 0x42}),
              (Engine::Bytes{0xEF, 0xBB, 0x41, 0x42}));
    EXPECT_EQ(ZWUtilFile::FilterBOM(Engine::Bytes{0xEF, 0xBB}), (Engine::Bytes{0xEF, 0xBB}));
}

// Names are lower case, with folders joined by underscores. A path outside the YarloV2 folder
// falls into assets.ab. Under Common each file has its own bundle, with the extension in the name,
// and the png and mp3 rows also get the sync_res/ prefix. A ZWAtlas folder shares one bundle.
// Elsewhere the folder decides, at most three levels below Art: a/b/c/d/e gives art_a_b_c.
TEST(Paths, BundleNames) {
    struct Case {
        const char* path;
        const char* name;
    } cases[] = {
        {"Assets/Other/x.asset", "assets.ab"},
        {"Assets/YarloV2/ZWResourcesHot/Common/ui/btn.png", "sync_res/zwresourceshot_common_ui_btn_png.ab"},
        {"Assets/YarloV2/ZWResourcesHot/ZWAtlas/ui/btn.png", "zwresourceshot_zwatlas_ui.ab"},
        {"Assets/YarloV2/ZWResourcesHot/Common/sfx/a.mp3", "sync_res/zwresourceshot_common_sfx_a_mp3.ab"},
        {"Assets/YarloV2/ZWResourcesHot/Common/p/x.asset", "zwresourceshot_common_p_x_asset.ab"},
        {"Assets/YarloV2/Art/a/b/c/d/e/f.fbx", "art_a_b_c.ab"},
        {"Assets/YarloV2/Art/a/f.fbx", "art_a.ab"},
        {"Assets/YarloV2/Art/f.fbx", "art.ab"},
    };
    for (const auto& c : cases) EXPECT_EQ(ZWUtilPath::GetBundleNameByAssetPath(c.path), c.name) << c.path;
    // A picture inside a ZWAtlas folder counts as an atlas sprite; the .spriteatlas file beside it
    // does not.
    EXPECT_TRUE(ZWUtilPath::IsZWAtlasSprite("x/ZWAtlas/a.png"));
    EXPECT_FALSE(ZWUtilPath::IsZWAtlasSprite("x/ZWAtlas/a.spriteatlas"));
    // An empty path is an error and does not fall back to assets.ab.
    EXPECT_THROW(ZWUtilPath::GetBundleNameByAssetPath(""), Engine::Error);
}

TEST(Ini, SectionsCommentsAndEquals) {
    // The header line ends in CRLF and must still be recognised. Around "k" and "v" the spaces go,
    // and the value ends before the # comment.
    auto ini = ZWUtilIni::ReadWholeIni("[s]\r\n k = v # c\nx=1=2\n\n[t] # c\ny=3\n");
    EXPECT_EQ(ini.at("s").at("k"), "v");
    // Only the first equals sign splits the line; later ones belong to the value.
    EXPECT_EQ(ini.at("s").at("x"), "1=2");
    EXPECT_EQ(ini.at("s").at("y"), "3"); // "[t] # c" opens no section
    EXPECT_EQ(ini.count("t"), 0u);
    // A key that comes before any section header has nowhere to go, so the whole text is refused.
    EXPECT_THROW(ZWUtilIni::ReadWholeIni("k=v\n[s]\n"), Engine::FormatError);
    // This reader passes over headers and comment lines, which leaves a and c. The last line
    // counts even without a line break.
    auto flat = ZWUtilIni::ReadWholeIniWithNoSection("[s]\na=1\n#b=2\nc = 3");
    EXPECT_EQ(flat.size(), 2u);
    EXPECT_EQ(flat.at("c"), "3");
}

TEST(Texts, SmallHelpers) {
    // A negative limit means no limit.
    EXPECT_EQ(ZWUtils::Trunc("abc", -1), "abc");
    EXPECT_EQ(ZWUtils::Trunc("abc", 3), "abc");
    // The limit counts characters, not bytes: each of these takes three bytes in UTF-8, so a limit
    // of 2 keeps six bytes.
    EXPECT_EQ(ZWUtils::Trunc("中文字", 2), "中文");
    EXPECT_EQ(ZWUtils::ReplaceJsonSpecialChars(std::string("a/b\\c'd")), "a*b*c*d");
    // Characters and replacements are paired by position, so lists of different lengths are
    // refused.
    EXPECT_THROW(ZWUtils::ReplaceChars(std::string("a"), {U'a'}, {}), Engine::ArgumentError);
    // Two decimals each, and no zero before the point when the whole part is 0.
    EXPECT_EQ(ZWUtils::Vector3ToString({0.5f, 3, 12.345f}), ".50;3.00;12.35");
    auto v = ZWUtils::StringToVector3(std::string(" 1;2;3 "));
    EXPECT_EQ(v.x, 1);
    EXPECT_EQ(v.z, 3);
    // Too few parts give 0 even for x, whose own part "1" could be read.
    EXPECT_EQ(ZWUtils::StringToVector3(std::string("1;2")).x, 0);
    // The number 0 passes, unlike null, the empty string and false in the loop below.
    EXPECT_NO_THROW(ZWUtils::Assert(Engine::Value(0)));
    EXPECT_NO_THROW(ZWUtils::Assert(Engine::Value(std::string("x"))));
    for (Engine::Value bad : {Engine::Value(), Engine::Value(std::string()), Engine::Value(false)}) {
        try {
            ZWUtils::Assert(bad);
            // Reached only when a bad value was let through; it records the failure and the loop
            // goes on.
            ADD_FAILURE();
        } catch (const Engine::Error& e) {
            EXPECT_EQ(e.Message(), "ASSERT ERROR: Assert Error");
        }
    }
    // 32 hex digits and four hyphens.
    EXPECT_EQ(ZWUtils::UUID().size(), 36u);
    // The part after the last underscore, or the whole text when there is none.
    EXPECT_EQ(Yarlo::ZWUtil::Uid("a_b_c"), "c");
    EXPECT_EQ(Yarlo::ZWUtil::Uid("abc"), "abc");
    // Each hex digit becomes four bits and leading zeros stay: 0 gives 0000 and F gives 1111.
    EXPECT_EQ(Yarlo::ZWUtil::StringToBinary("0F"), "00001111");
    EXPECT_EQ(Yarlo::ZWUtil::StringToBinary2("5A"), "01011010");
    // The digits are read as a signed 32-bit number, so all bits set is -1.
    EXPECT_EQ(Yarlo::ZWUtil::HexStringToDecimalString("FFFFFFFF"), "-1");
    EXPECT_EQ(Yarlo::ZWUtil::Float(Engine::Value(1.005)), 1.0f);
    EXPECT_EQ(Yarlo::ZWUtil::Int(Engine::Value(std::string("12"))), 12);
    auto c = ZWUtilColor::GetColorFromHexWithoutAlpha("#FF8000");
    // Hex 80 is 128, and 128 / 255 is about 0.502.
    EXPECT_NEAR(c.g, 0.502f, 0.001f);
    EXPECT_EQ(ZWUtilColor::GetColorFromHexWithoutAlpha("FF8000").a, 0);
    EXPECT_NEAR(ZWUtilColor::HexStringToColorRGBA("#FF800080").a, 0.502f, 0.001f);
    // The text's own blue is 00, so a blue of 1 shows that six digits are not read as a colour
    // here.
    EXPECT_EQ(ZWUtilColor::HexStringToColorRGBA("#FF8000").b, 1);
}

} // namespace

namespace {

TEST(Depth, EverySetDepthApplies) {
    Engine::SceneManager::CreateScene("Depth");
    auto panel = Engine::SceneObject::Create("panel");
    ZWUtilDepth::SetDepth(panel, true, 3);
    // The second call finds the canvas already in place and must still change its order from 3 to
    // 7.
    ZWUtilDepth::SetDepth(panel, true, 7);
    auto canvas = panel->GetComponent<Engine::Canvas>();
    // Stops the test here when there is no canvas, since the next lines go through the pointer.
    ASSERT_TRUE(canvas);
    EXPECT_TRUE(canvas->overrideSorting());
    EXPECT_EQ(canvas->sortingOrder(), 7);
    EXPECT_TRUE(panel->GetComponent<Engine::GraphicRaycaster>());

    auto child = Engine::SceneObject::CreateChild("child", panel->transform());
    // The child has no canvas of its own, so the search climbs to the panel's.
    EXPECT_EQ(Yarlo::ZWUtil::GetCanvasInParent(child), canvas);
    // A canvas that is already there is returned and no second one is added.
    EXPECT_EQ(Yarlo::ZWUtil::AddLackedCanvas(panel), canvas);
    EXPECT_EQ(Yarlo::ZWUtil::Child(panel, "child"), child);
    EXPECT_EQ(Yarlo::ZWUtil::Peer(child, "child"), child);
    Yarlo::ZWUtil::ClearChild(panel->transform());
    // The check for the removed child waits until a frame has run, so nothing here relies on the
    // child vanishing within the ClearChild call.
    Engine::FrameLoop::Step();
    EXPECT_EQ(Yarlo::ZWUtil::Child(panel, "child"), nullptr);
    Engine::FrameLoop::Shutdown();
}

} // namespace

namespace {

TEST(Textures, CopyLeavesTheActiveTargetAsItWas) {
    Engine::GraphicsOptions o;
    o.headless = true, o.width = 64, o.height = 64;
    Engine::GraphicsDevice::Open(o);
    auto source = Engine::MakeRef<Engine::Texture2D>(4, 2, Engine::TextureFormat::RGBA32, false);
    std::vector<Engine::Color32> pixels(8, Engine::Color32{200, 100, 50, 255});
    source->SetPixels32(pixels);
    source->Apply();
    // The caller's own target is active during the copy, so a copy that reset the active target to
    // null would be caught.
    auto mine = Engine::RenderTexture::GetTemporary(8, 8, 0);
    Engine::RenderTexture::active(mine);
    auto copy = ZWUtils::TexToTex2D(source);
    EXPECT_EQ(Engine::RenderTexture::active(), mine);
    EXPECT_EQ(copy->width(), 4);
    // With a width of 4, index 5 is the second pixel of the second row, so more than the first row
    // is tested.
    EXPECT_EQ(copy->GetPixels32()[5].r, 200);
    // The target is made inactive before it is released, and released before the device closes.
    Engine::RenderTexture::active(nullptr);
    Engine::RenderTexture::ReleaseTemporary(mine);
    Engine::GraphicsDevice::Close();
}

} // namespace
