// The effect test run over a packed game with two effect bundles: a row a measured effect in the
// result file (header, figures, play length before the 10 s cap, the mesh flag), the read-out
// while one plays, TargetName in upper case, and a run without measuring that writes no rows.
#include "effects/templates/effect_control.h"
#include "engine/base/number.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/graphics_device.h"
#include "engine/ui/canvas.h"
#include "resources/game_fixture.h"
#include "scenes/measure/particle_test.h"

using namespace Engine;

namespace {

class EffectRun : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // Packed with its mip chain: 32 x 32 x 4 bytes and a third more, 5.3 KB.
        Texture2D t(32, 32, TextureFormat::RGBA32, false);
        t.SetPixels(std::vector<Color>(32 * 32, Color(1, 0.5f, 0, 1)));
        Write("assets/fxart/fire.png", t.EncodeToPNG());
        Write("assets/fxart/FireMat.mat.json",
              R"({"shader": "Kalvet/Particles", "properties": {"_MainTex": {"$asset": "fire"}}})");
        // Starts after 0.5 s, lives 2 s: 2.5 s. Twenty particles at once, one draw.
        Write("assets/effects/Fire.template.json", Effect("Fire", R"("startDelay": {"constantMax": 0.5},
            "startLifetime": {"constantMax": 2}, "bursts": [{"time": 0, "minCount": 20, "maxCount": 20}])",
                                                          R"("sharedMaterials": [{"$asset": "FireMat"}])"));
        // Lives 25 s, drawn as meshes: recorded at 25, measured after 10 (its 5 s cycle bursts twice).
        Write(
            "assets/effects_big/Smoke.prefab.json",
            Effect(
                "Smoke",
                R"("startLifetime": {"constantMax": 25}, "bursts": [{"time": 0, "minCount": 5, "maxCount": 5}])",
                R"("renderMode": "Mesh")"));
        Pack();
        Util::Resource::ResourceManager::Instance()->InitAssetsInfo();
        GraphicsOptions o;
        o.width = o.height = 128;
        GraphicsDevice::Open(o);
        auto cam = SceneObject::Create("Camera");
        cam->tag("MainCamera");
        cam->AddComponent<Camera>();
        cam->transform()->position({0, 0, -10});
    }
    void TearDown() override {
        GraphicsDevice::Close();
        GameTest::TearDown();
    }
    static std::string Effect(const char* name, const char* system, const char* renderer) {
        return std::string(R"({"name": ")") + name + R"(", "roots": [{"name": ")" + name +
               R"(", "components": [{"$type": "Engine.ParticleSystemRenderer", )" + renderer +
               R"(}, {"$type": "Engine.ParticleSystem", "rateOverTime": {"constantMax": 0}, "shapeEnabled": false,
               "startSpeed": {"constantMax": 0}, )" +
               system + "}]}]}";
    }
    Ref<ParticleTest> Run(const std::string& target, bool measure, std::vector<Ref<Text>>* labels = nullptr) {
        auto canvas = SceneObject::Create("ReadOut");
        canvas->AddComponent<Canvas>();
        auto root = UI::CreateObject("TextRoot", canvas->transform());
        for (int i = 0; i < 8; ++i) {
            auto t = UI::CreateObject("Label" + std::to_string(i), root)->sceneObject()->AddComponent<Text>();
            if (labels) labels->push_back(t);
        }
        auto test = SceneObject::Create("ParticleTest")->AddComponent<ParticleTest>();
        test->TextRoot = root;
        test->TargetName = target;
        test->IsCalculateEffect = measure;
        FrameLoop::Step();
        return test;
    }
    std::vector<std::string> Rows(const Ref<ParticleTest>& test) {
        std::string text = ReadFile(test->m_SavePath());
        std::vector<std::string> rows;
        for (std::size_t at = 0; at < text.size();) {
            std::size_t end = text.find("\r\n", at);
            if (end == std::string::npos) {
                ADD_FAILURE() << "a line without \\r\\n";
                break;
            }
            rows.push_back(text.substr(at, end - at));
            at = end + 2;
        }
        return rows;
    }
    // Steps until the run pauses itself; the number of frames it took.
    static int Finish(const Ref<ParticleTest>& test) {
        test->StartTest();
        int frames = 0;
        while (!test->m_IsPause() && frames < 1000) {
            FrameLoop::Step();
            ++frames;
        }
        return frames;
    }
    static std::string Without(const std::string& row, int field) {
        // The row with one field (the load time, which varies) left out.
        std::vector<std::string> parts;
        std::size_t at = 0;
        for (std::size_t comma; (comma = row.find(',', at)) != std::string::npos; at = comma + 1)
            parts.push_back(row.substr(at, comma - at));
        parts.push_back(row.substr(at));
        std::string out;
        for (std::size_t i = 0; i < parts.size(); ++i)
            if (static_cast<int>(i) != field) out += (out.empty() ? "" : ",") + parts[i];
        return out;
    }
};

TEST_F(EffectRun, WritesARowPerEffectAndShowsTheOneThatPlays) {
    std::vector<Ref<Text>> labels;
    auto test = Run("", true, &labels);
    EXPECT_TRUE(test->m_IsPause()) << "the run waits for StartTest";
    EXPECT_EQ(test->queued(), 2);
    test->StartTest();
    for (int i = 0; i < 8; ++i) FrameLoop::Step(); // past the start delay
    ASSERT_TRUE(test->m_CurEffect());
    EXPECT_EQ(labels[0]->text(), "Fire");
    EXPECT_EQ(labels[1]->text(), "贴图内存：5.3 KB（1张）");
    EXPECT_EQ(labels[4]->text(), "最大粒子数量：20");
    EXPECT_GT(test->m_CurEffect()->pixelRate(), 0) << "the particles cover part of the view";
    EXPECT_GE(test->m_CurEffect()->actualAveragePixelDraw(), 1);
    EXPECT_NEAR(test->m_CurEffect()->averagePixelDraw(),
                test->m_CurEffect()->actualAveragePixelDraw() * test->m_CurEffect()->pixelRate(), 1e-3);
    const int frames = Finish(test);
    // 2.5 s and 10 s of play at 0.1 s a frame, a frame to load and one to write each, one to end.
    EXPECT_NEAR(frames + 8, 130, 4);
    auto rows = Rows(test);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0],
              "名字,加载时长,贴图内存,贴图数量,粒子系统数量,最高DrawCall,最大粒子数量,持续时长,Mesh");
    EXPECT_EQ(Without(rows[1], 1), "Fire,5.3 KB,1,1,1,20,2.5,0");
    EXPECT_EQ(Without(rows[2], 1), "Smoke,0 B,0,1,1,10,25,1");
    float loadMs = -1;
    EXPECT_TRUE(TryParseFloat(rows[1].substr(5, rows[1].find(',', 5) - 5), loadMs) && loadMs >= 0) << rows[1];
    EXPECT_FALSE(SceneObject::Find("Fire(Clone)") || SceneObject::Find("Fire"))
        << "measured effects are destroyed";
}

TEST_F(EffectRun, TargetNameInAnyCaseAndARunWithoutMeasuring) {
    auto test = Run("EFFECTS_BIG", true);
    EXPECT_EQ(test->queued(), 1) << "only the bundle of that name";
    SceneObject::DestroyImmediate(test->sceneObject());
    auto quiet = Run("", false);
    Finish(quiet);
    EXPECT_EQ(Rows(quiet).size(), 1u) << "only the header";
    EXPECT_EQ(quiet->m_CurIndex(), 2) << "yet every effect was loaded and played";
    Ref<SceneObject> fire = SceneObject::Find("Fire(Clone)");
    if (!fire) fire = SceneObject::Find("Fire");
    ASSERT_TRUE(fire) << "and left as it was";
    EXPECT_TRUE(fire->GetComponent<EffectControl>()) << "with an effect control given at its load";
    EXPECT_FALSE(quiet->TextRoot->sceneObject()->activeSelf()) << "no read-out";
}

} // namespace
