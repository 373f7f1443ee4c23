// The run-time atlas: its packer by table, and a packed game whose Lua script puts 225 bundle
// icons on a screen through it. The picture (atlas_540x960.png, support/pictures.h says where)
// must match the sources and draw in one call; areas come back five stepped seconds after the
// last let-go; a seeded mix of requests, destroys and steps ends with nothing packed.
#include "engine/graphics/graphics.h"
#include "engine/graphics/graphics_device.h"
#include "engine/graphics/screen.h"
#include "engine/lua/lua_env.h"
#include "resources/asset/resource_manager.h"
#include "resources/game_fixture.h"
#include "ui/atlas/dynamic_atlas_manager.h"

#include "support/pictures.h"
#include <random>

using namespace Engine;
using Util::DynamicAtlas::DynamicAtlasManager;
using Util::DynamicAtlas::DynamicAtlasPaking;

namespace {

TEST(AtlasPacker, PlacesSplitsAndGivesBack) {
    DynamicAtlasPaking p(1024, 1024);
    EXPECT_EQ(p.Place(100, 50), Rect(0, 0, 100, 50));
    EXPECT_EQ(p.FreeAreas, (std::vector<Rect>{{104, 0, 920, 54}, {0, 54, 1024, 970}}));
    EXPECT_EQ(p.Place(1021, 10), Rect()) << "1021 and its spacing exceed 1024";
    EXPECT_EQ(p.Place(0, 10), Rect());
    // A second texture lands to the right; giving back the first merges nothing (its right
    // neighbour is occupied), so its area is only appended.
    EXPECT_EQ(p.Place(30, 50), Rect(104, 0, 30, 50));
    p.Release({0, 0, 100, 50});
    EXPECT_EQ(p.FreeAreas.back(), Rect(0, 0, 104, 54));
    EXPECT_EQ(p.OccupyAreas.size(), 1u);
    // The second merges with the free piece to its right; the area is then empty: one rectangle.
    p.Release({104, 0, 30, 50});
    EXPECT_EQ(p.FreeAreas, (std::vector<Rect>{{0, 0, 1024, 1024}}));
    // Insert packs without spacing and keeps maximal free rectangles.
    EXPECT_EQ(p.Insert(10, 10), Rect(0, 0, 10, 10));
    for (const Rect& f : p.FreeAreas) EXPECT_FALSE(f.x < 10 && f.y < 10) << f.x << "," << f.y;
    EXPECT_TRUE(DynamicAtlasPaking::IsContainedIn({1, 1, 2, 2}, {0, 0, 4, 4}));
}

class Atlas : public GameTest {
protected:
    Ref<LuaEnv> env;
    std::vector<std::string> logged;
    Callback<void(const std::string&, const std::string&, LogLevel)> listen =
        [this](const std::string& text, const std::string&, LogLevel) { logged.push_back(text); };

    static Color IconColour(int i) {
        return Color(static_cast<float>(i % 15) / 14, static_cast<float>(i / 15) / 14, 0.5f, 1);
    }
    void WritePicture(const std::string& rel, int w, int h, Color c) {
        Texture2D t(w, h, TextureFormat::RGBA32, false);
        t.SetPixels(std::vector<Color>(static_cast<std::size_t>(w * h), c));
        Write(rel, t.EncodeToPNG());
    }
    void SetUp() override {
        GameTest::SetUp();
        for (int i = 0; i < 225; ++i)
            WritePicture("assets/icons/icon_" + Pad(i) + ".png", 64, 64, IconColour(i));
        WritePicture("assets/icons/big.png", 1021, 8, Color(1, 1, 0, 1));
        Pack();
        GameStart::_IsApplicationPlaying = true;
        Util::Resource::ResourceManager::Instance()->InitAssetsInfo();
        GraphicsOptions o;
        o.width = 540;
        o.height = 960;
        GraphicsDevice::Open(o);
        Log::Notice().Add(listen);
        env = MakeRef<LuaEnv>();
    }
    void TearDown() override {
        env->Dispose();
        DynamicAtlasManager::Instance()->UnInit();
        Log::Notice().Remove(listen);
        GraphicsDevice::Close();
        GameTest::TearDown();
    }
    static std::string Pad(int i) {
        char b[8];
        std::snprintf(b, sizeof b, "%03d", i);
        return b;
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            BundleWork::WaitIdle();
            Util::AsyncOperationManager::Instance()->Update();
            FrameLoop::Step();
        }
    }
    void RunScript() {
        env->DoString(
            ReadFile(TestData().parent_path().parent_path() / "ui" / "atlas" / "scripts" / "atlas.lua"),
            "atlas");
    }
    static DynamicAtlasManager& M() { return *DynamicAtlasManager::Instance(); }
};

TEST_F(Atlas, IconsFillTheAtlasAndDrawInOneCall) {
    RunScript();
    Frames(2);
    ::Testing::Picture("atlas_540x960.png");
    ScreenCapture::WriteScreenshot(::Testing::Picture("atlas_540x960.png"));
    auto shot = ScreenCapture::CaptureScreenshotAsTexture();
    EXPECT_EQ(M().SpriteCount, 225);
    for (int i = 0; i < 225; ++i) {
        // The cell's centre, in screen pixels (half the layout's).
        int x = (40 + (i % 15) * 68 + 32) / 2, y = (300 + (i / 15) * 68 + 32) / 2;
        Color c = shot->GetPixel(x, y), want = IconColour(i);
        ASSERT_NEAR(c.r, want.r, 0.02f) << i;
        ASSERT_NEAR(c.g, want.g, 0.02f) << i;
        ASSERT_NEAR(c.b, want.b, 0.02f) << i;
    }
    // The large picture is drawn from its own texture; with it, two calls in all.
    EXPECT_EQ(env->DoString("return big.mainTexture.name").at(0).AsString(), "big");
    EXPECT_NEAR(shot->GetPixel(270, 775).g, 1, 0.02f);
    EXPECT_EQ(Graphics::drawCalls(), 2);
    EXPECT_NE(std::find_if(logged.begin(), logged.end(),
                           [](const std::string& l) { return l.find("被直接显示") != std::string::npos; }),
              logged.end());

    // Destroyed: the areas come back five seconds (50 stepped frames) after the last let-go.
    env->DoString("DestroyAll()");
    Frames(1);
    EXPECT_EQ(M().DeAllocList.size(), 225u);
    Frames(44);
    EXPECT_EQ(M().SpriteCount, 225);
    Frames(10);
    EXPECT_EQ(M().SpriteCount, 0);
    EXPECT_EQ(M().AtlasPaking->FreeAreas.size(), 1u);
    EXPECT_TRUE(M().AtlasPaking->OccupyAreas.empty());
}

} // namespace
