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
            WritePicture("assets/icons/icon_" + Pad(i) + ".sprite.png", 64, 64, IconColour(i));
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

namespace {

class AtlasRequests : public Atlas {
protected:
    void SetUp() override {
        Atlas::SetUp();
        env->DoString(R"(
            local E = Native.Engine
            atlas = Native.Util.DynamicAtlas.DynamicAtlasManager.Instance
            atlas:Init()
            root = E.SceneObject.Create("Icons")
            root:AddComponent(E.Canvas)
            function NewImage(name)
              return E.UI.CreateObject(name or "Image", root.transform).sceneObject:AddComponent(E.Image)
            end
            function Gone(image) E.SceneObject.Destroy(image.sceneObject) end
        )");
    }
    void Lua(const std::string& code) { env->DoString(code, "test"); }
    int LuaInt(const std::string& code) {
        return static_cast<int>(env->DoString(code, "test").at(0).AsInt());
    }
    static int Loads() {
        int n = 0;
        for (auto& [path, h] : Util::Resource::AssetBundleHandleStroage::Storage()) n += h->Number();
        return n;
    }
};

TEST_F(AtlasRequests, OnlyTheLatestLetGoFreesAnEntry) {
    Lua("a = NewImage('A') atlas:SetSpriteAsync('icon_001', a, false)");
    Frames(3);
    ASSERT_EQ(M().SpriteCount, 1);
    Lua("Gone(a)"); // the first let-go: its timer ends in 5 s
    Frames(10);
    Lua("b = NewImage('B') atlas:SetSprite('icon_001', b, false)");
    Frames(10);
    Lua("Gone(b)"); // the second, 2 s later
    Frames(35);     // past the first timer
    EXPECT_EQ(M().SpriteCount, 1) << "the earlier timer freed an entry let go only 3 s ago";
    Lua("c = NewImage('C') atlas:SetSpriteAsync('icon_001', c, false)");
    Frames(30); // past the second timer: the entry is in use again
    EXPECT_EQ(M().SpriteCount, 1);
    EXPECT_EQ(LuaInt("return c.sprite and 1 or 0"), 1);
    EXPECT_EQ(env->DoString("return c.mainTexture.name").at(0).AsString(), "DynamicAtlas");
    Lua("Gone(c)");
    Frames(55);
    EXPECT_EQ(M().SpriteCount, 0);
    EXPECT_EQ(Loads(), 0);
}

TEST_F(AtlasRequests, RequestsDuringALoadShareItAndDestroyedImagesTakeNoUse) {
    Lua(R"(
        answers = 0
        atlas:CreateSpriteAsync('icon_002', function(s) if s then answers = answers + 1 end end)
        atlas:CreateSpriteAsync('icon_002', function(s) if s then answers = answers + 1 end end)
        gone = NewImage('Gone')
        atlas:SetSpriteAsync('icon_002', gone, false)
        Gone(gone)
        kept = NewImage('Kept')
        atlas:SetSpriteAsync('icon_002', kept, false)
        atlas:SetSpriteAsync('icon_003', kept, false)   -- replaced before the first arrives
    )");
    Frames(5);
    EXPECT_EQ(LuaInt("return answers"), 2);
    EXPECT_EQ(M().SpriteCount, 2);
    // Two callers, one kept image on icon_003 (the last request wins), the one that went: none.
    EXPECT_EQ(M().SpriteMap.at("icon_002")->RefrenceCount, 2);
    EXPECT_EQ(M().SpriteMap.at("icon_003")->RefrenceCount, 1);
    EXPECT_EQ(env->DoString("return kept.sprite.name").at(0).AsString(), "icon_003");
    // An asynchronous load that ends after the name was packed draws that entry.
    Lua("late = NewImage('Late') atlas:SetSpriteAsync('icon_004', late, false) "
        "now = NewImage('Now') atlas:SetSprite('icon_004', now, false)");
    Frames(5);
    EXPECT_EQ(M().SpriteCount, 3);
    EXPECT_EQ(M().SpriteMap.at("icon_004")->RefrenceCount, 2);
    EXPECT_EQ(M().AtlasPaking->OccupyAreas.size(), 3u);
    Lua("Gone(kept) Gone(late) Gone(now)");
    Lua("atlas:DestorySprite(atlas.Map['icon_002'].Sprite) "
        "atlas:DestorySprite(atlas.Map['icon_002'].Sprite)");
    Frames(55);
    EXPECT_EQ(M().SpriteCount, 0);
    EXPECT_EQ(M().AtlasPaking->FreeAreas.size(), 1u);
    EXPECT_EQ(Loads(), 0);
}

TEST_F(AtlasRequests, ASeededMixEndsWithNothingPacked) {
    std::mt19937 random(20261229);
    std::vector<bool> alive(8, false);
    for (int step = 0; step < 400; ++step) {
        int slot = static_cast<int>(random() % 8);
        std::string image = "img" + std::to_string(slot);
        std::string name = "icon_" + Pad(static_cast<int>(random() % 12));
        switch (random() % 5) {
        case 0:
        case 1:
            if (!alive[slot]) Lua(image + " = NewImage('" + image + "')");
            alive[slot] = true;
            Lua("atlas:" + std::string(random() % 2 ? "SetSprite" : "SetSpriteAsync") + "('" + name + "', " +
                image + ", false)");
            break;
        case 2:
            if (alive[slot]) Lua("Gone(" + image + ")");
            alive[slot] = false;
            break;
        case 3:
            Lua("atlas:CreateSpriteAsync('" + name +
                "', function(s) if s then atlas:DestorySprite(s) end end)");
            break;
        default:
            Frames(static_cast<int>(random() % 30));
        }
    }
    for (int slot = 0; slot < 8; ++slot)
        if (alive[slot]) Lua("Gone(img" + std::to_string(slot) + ")");
    Frames(60);
    EXPECT_EQ(M().SpriteCount, 0);
    EXPECT_TRUE(M().SpriteMap.empty());
    EXPECT_EQ(M().AtlasPaking->FreeAreas, (std::vector<Rect>{{0, 0, 1024, 1024}}));
    EXPECT_EQ(Loads(), 0);
}

TEST_F(AtlasRequests, WorkEndingAfterUnInitOnlyGivesItsLoadBack) {
    Lua("a = NewImage('A') atlas:SetSprite('icon_005', a, false) Gone(a) "
        "b = NewImage('B') atlas:SetSpriteAsync('icon_006', b, false) atlas:UnInit()");
    Frames(60);
    EXPECT_EQ(M().SpriteCount, 0);
    EXPECT_FALSE(M().AtlasPaking);
    EXPECT_EQ(Loads(), 0);
    // Zero sizes and missing names: nothing, or a log line.
    Lua("atlas:Init() atlas:SetSprite('', NewImage(), false) atlas:SetSprite('nothing', NewImage(), true) "
        "atlas:CreateSpriteAsync('', nil) atlas:DestorySprite(nil)");
    EXPECT_EQ(M().SpriteCount, 0);
}

} // namespace
