// A screen's UIBaseTool driven from Lua (its named objects, the duplicate that stops the list,
// the life-event relays and their clearing, the resource observer it adds) and the refresh
// helpers: fitter switching, the one shared temporary render texture, the grey-to-colour fade.
#include "engine/ui/ui_fixture.h"

#include "core/time/time_task_manager.h"
#include "engine/lua/lua_env.h"
#include "engine/ui/layout.h"
#include "ui/widgets/ui_base_tool.h"

using namespace UiTesting;

namespace {

class BaseTool : public UiFixture {
protected:
    Ref<LuaEnv> env;
    std::vector<std::string> errors;
    Callback<void(const std::string&, const std::string&, LogLevel)> listen =
        [this](const std::string& text, const std::string&, LogLevel level) {
            if (level == LogLevel::Error || level == LogLevel::Exception) errors.push_back(text);
        };
    void SetUp() override {
        UiFixture::SetUp();
        Log::Notice().Add(listen);
        env = MakeRef<LuaEnv>();
    }
    void TearDown() override {
        UIRefreshHelper::ReleaseTemporaryRT();
        Util::TimeTaskManager::Instance()->Clear();
        env->Dispose();
        Log::Notice().Remove(listen);
        UiFixture::TearDown();
    }
    template <class T>
    T Get(const char* lua) {
        return Reflect::Marshal<T>::From(env->DoString(lua).at(0));
    }
};

TEST_F(BaseTool, ListsNamedObjectsAndRelaysLifeEvents) {
    env->DoString(R"(
        local E = Native.Engine
        local canvas = E.SceneObject.Create("Canvas")
        canvas:AddComponent(E.Canvas)
        screen = E.UI.CreateObject("Screen", canvas.transform).sceneObject
        local function child(name) return E.UI.CreateObject(name, screen.transform).sceneObject end
        title, close, again, last = child("Title"), child("Close"), child("Title"), child("Last")
        -- Listed as a template lists them, with a duplicate name that stops the list.
        tool = screen:AddComponent(Native.UIBaseTool)
        tool.m_gameObjects = { title, close, again, last }
        events = {}
        tool.m_onEnable = function() events[#events + 1] = "enable" end
        -- The update relay holds a table that only a weak list also sees.
        local marker = {}
        held = setmetatable({ marker }, { __mode = "v" })
        tool.m_onUpdate = function() if marker then events[#events + 1] = "update" end end
        tool.m_onDisable = function() events[#events + 1] = "disable" end
        tool.m_onDestroy = function() events[#events + 1] = "destroy" end
    )");
    // The dictionary is built when the component is created: an empty list then.
    EXPECT_EQ(Get<int>("local n = 0 for _ in pairs(tool.m_objects) do n = n + 1 end return n"), 0);
    EXPECT_EQ(Get<int>("return tool:GetSize()"), 4);
    EXPECT_EQ(Get<int>("return tool:GetCompSize()"), 0);
    EXPECT_EQ(Get<int>("return tool:GetAudioSize()"), 0);

    // A copy is created with the list in place, as a template's instance is.
    env->DoString(R"(
        screen2 = Native.Engine.Template.Clone(screen)
        tool2 = screen2:GetComponent(Native.UIBaseTool)
        count = 0 for _ in pairs(tool2.m_objects) do count = count + 1 end
    )");
    EXPECT_EQ(Get<int>("return tool2:GetSize()"), 4);
    EXPECT_EQ(Get<int>("return count"), 2);
    EXPECT_TRUE(
        Get<bool>("local t = screen2.transform return tool2.m_objects['Title'] == "
                  "t:GetChild(0).sceneObject and tool2.m_objects['Close'] == t:GetChild(1).sceneObject"));
    EXPECT_TRUE(Get<bool>("return tool2.m_objects['Last'] == nil"));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Title"), std::string::npos);

    env->DoString("screen:SetActive(false) screen:SetActive(true)");
    Frames(1);
    EXPECT_EQ(Get<std::string>("return table.concat(events, ' ')"), "disable enable update");

    // The observer is added once and then kept.
    EXPECT_TRUE(Get<bool>("local o = tool.ResourceObserver return o ~= nil and o == "
                          "screen:GetComponent(Native.ResourceObserver) and o == tool.ResourceObserver"));

    // Destroyed (at the frame's end): the last relay runs, then the relays are let go.
    env->DoString("Native.Engine.SceneObject.Destroy(screen)");
    Frames(1);
    EXPECT_EQ(Get<std::string>("return table.concat(events, ' ')"),
              "disable enable update update disable destroy");
    EXPECT_FALSE(Get<bool>("collectgarbage('collect') return held[1] ~= nil"));
}

TEST_F(BaseTool, FitterSwitchingSetsOneAxis) {
    auto canvas = MakeCanvas();
    auto rt = UI::CreateObject("Label", canvas->transform());
    rt->sizeDelta({120, 80});
    auto fitter = rt->sceneObject()->AddComponent<ContentSizeFitter>();
    fitter->horizontalFit(ContentSizeFitter::FitMode::PreferredSize);
    fitter->verticalFit(ContentSizeFitter::FitMode::PreferredSize);
    UIRefreshHelper::SetFitterFit(rt, false, false, 300);
    EXPECT_EQ(fitter->verticalFit(), ContentSizeFitter::FitMode::Unconstrained);
    EXPECT_EQ(fitter->horizontalFit(), ContentSizeFitter::FitMode::PreferredSize);
    EXPECT_FLOAT_EQ(rt->rect().height, 300);
    // Nothing for a missing rectangle or one without a fitter.
    UIRefreshHelper::SetFitterFit(nullptr);
    auto bare = UI::CreateObject("Bare", canvas->transform());
    bare->sizeDelta({50, 50});
    UIRefreshHelper::SetFitterFit(bare, true, false, 10);
    EXPECT_FLOAT_EQ(bare->rect().width, 50);
    UIRefreshHelper::ForceRebuildLayoutImmediate(nullptr, true);
}

TEST_F(BaseTool, DistanceFieldTextPreferredSizes) {
    auto canvas = MakeCanvas();
    auto rt = UI::CreateObject("Title", canvas->transform());
    rt->sizeDelta({200, 60});
    auto tmp = rt->sceneObject()->AddComponent<DistanceFieldText>();
    tmp->fontSize(36);
    tmp->text("Hi");
    float shortWidth = UIRefreshHelper::GetTMPUGUIPreferSize(tmp);
    EXPECT_GT(shortWidth, 0);
    float oneLine = UIRefreshHelper::GetTMPUGUIPreferSize(tmp, false);
    // A given text replaces the shown one; a longer one wraps at the rectangle's 200 units.
    float longWidth =
        UIRefreshHelper::GetTMPUGUIPreferSize(tmp, true, std::string("你好 hello world 你好 hello world"));
    EXPECT_EQ(tmp->text(), "你好 hello world 你好 hello world");
    EXPECT_GT(longWidth, shortWidth * 4);
    EXPECT_GT(UIRefreshHelper::GetTMPUGUIPreferSize(tmp, false), oneLine * 1.5f);
    EXPECT_EQ(UIRefreshHelper::GetTMPUGUIPreferSize(tmp, true), tmp->GetPreferredValues().x);
}

TEST_F(BaseTool, OneTemporaryTextureAtATime) {
    auto first = UIRefreshHelper::GetRenderTex(64, 32);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->width(), 64);
    EXPECT_EQ(first->height(), 32);
    EXPECT_EQ(first->depthBufferBits(), 24); // 32 asked: the deepest the device has, with a stencil
    // The first goes back to the pool before the second is taken: the same description reuses it.
    auto second = UIRefreshHelper::GetRenderTex(64, 32);
    EXPECT_EQ(first, second);
    EXPECT_EQ(UIRefreshHelper::rt, second);
    UIRefreshHelper::ReleaseTemporaryRT();
    UIRefreshHelper::ReleaseTemporaryRT();
    EXPECT_FALSE(UIRefreshHelper::rt);
    auto again = RenderTexture::GetTemporary(64, 32, 32, RenderTextureFormat::ARGB32);
    auto other = RenderTexture::GetTemporary(64, 32, 32, RenderTextureFormat::ARGB32);
    EXPECT_NE(again, other) << "released twice into the pool";
    RenderTexture::ReleaseTemporary(again);
    RenderTexture::ReleaseTemporary(other);
}

TEST_F(BaseTool, GreyToColourRisesToOne) {
    auto canvas = MakeCanvas();
    auto img = MakeImage(canvas->transform(), {50, 50}, {20, 20}, Color(1, 1, 1, 1));
    img->material(MakeRef<Material>(*Graphic::defaultGraphicMaterial()));
    UIRefreshHelper::GrayToColor(img, 0.5f);
    auto lerp = [&] { return img->material()->GetFloat("_Lerp"); };
    float last = lerp();
    EXPECT_FLOAT_EQ(last, 0);
    for (int i = 0; i < 20; ++i) {
        Frames(1);
        Util::TimeTaskManager::Instance()->Update();
        EXPECT_GE(lerp(), last);
        last = lerp();
        if (i == 6) EXPECT_NEAR(lerp(), 0.4f, 0.15f);
    }
    EXPECT_FLOAT_EQ(lerp(), 1);
}

} // namespace
