// A template authored once follows the host's language: Lua instantiates a bundled template in
// simplified Chinese and in English through the resource layer, and each instance shows that
// language's sprite and layout; a language without a layout keeps the authored one.
#include "resources/game_fixture.h"
#include "text/lang_adapter/langu_adapter_tool.h"

#include "engine/base/file.h"

using namespace Util::Resource;

namespace {

const char* kBanner = R"({
  "name": "Banner",
  "roots": [{
    "name": "Banner",
    "components": [
      {"$type": "Engine.RectTransform", "sizeDelta": [600, 200]},
      {"$type": "LanguAdapterTool",
       "_LanInfoList": [{"_Obj": {"$ref": "flag"}, "_Image": {"$ref": "flagImage"}, "_Image_Name": "flag"}],
       "_TransList": [
         {"_RectTrans": {"$ref": "flagRect"}, "_Lang": "ChineseSimplified", "_AnchorMin": [0.5, 0.5],
          "_AnchorMax": [0.5, 0.5], "_pivot": [0.5, 0.5], "_SizeDelta": [200, 50], "_AnchoredPosition": [0, 10],
          "_LocalScale": [1, 1, 1], "_Rotation": [0, 0, 0, 1]},
         {"_RectTrans": {"$ref": "flagRect"}, "_Lang": "English", "_AnchorMin": [0.5, 0.5],
          "_AnchorMax": [0.5, 0.5], "_pivot": [0.5, 0.5], "_SizeDelta": [320, 60], "_AnchoredPosition": [0, -20],
          "_LocalScale": [1, 1, 1], "_Rotation": [0, 0, 0, 1]}]}
    ],
    "children": [{
      "$id": "flag", "name": "Flag",
      "components": [
        {"$type": "Engine.RectTransform", "$id": "flagRect", "sizeDelta": [100, 100]},
        {"$type": "Engine.Image", "$id": "flagImage", "sprite": {"$asset": "flag_cns"}}
      ]
    }]
  }]
})";

// Instantiates the banner in each language that the test lists in `languages`.
const char* kLuaMain = R"(
local RH = Native.Util.Resource.ResourceHelper
local Config = Native.Util.Resource.ConfigManager
results = {}
function Start()
    for _, language in ipairs(languages) do
        Config.InstanceData.m_languageConfig.LangType = language
        local go = RH.LoadGameObject("Banner", nil, false)
        local flag = go.transform:Find("Flag")
        local image = flag:GetComponent(Native.Engine.Image)
        local rect = flag:GetComponent(Native.Engine.RectTransform)
        results["sprite" .. language] = image.sprite.name
        results["width" .. language] = rect.sizeDelta.x
        results["y" .. language] = rect.anchoredPosition.y
    end
    results.started = true
end
function Update() end
)";

} // namespace

TEST_F(GameTest, ATemplateShowsEachLanguagesSpriteAndLayout) {
    const std::string png = Engine::ReadFile(work / "src" / "assets" / "art" / "logo.sprite.png");
    Write("assets/lang_cns/flag_cns.sprite.png", png);
    Write("assets/lang_en/flag_en.sprite.png", png);
    Write("assets/art/flag.sprite.png", png);
    Write("assets/ui/Banner.template.json", kBanner);
    Write("assets/lua/LuaMain.lua", std::string("languages = {1, 3, 11}\n") + kLuaMain);
    Play();
    ASSERT_TRUE(StepUntil([] { return GameStart::Instance() && GameStart::Instance()->LuaStarted(); }));
    ASSERT_TRUE(LuaResult("started").AsBool());
    struct Case {
        int language;
        const char* sprite;
        float width, y;
    } cases[] = {
        {1, "flag_cns", 200, 10}, // the authored variant is kept, the layout is its language's
        {3, "flag_en", 320, -20}, // loaded by the base name in English
        {11, "flag_cns", 100, 0}, // Thai: no layout recorded, no Thai sprite: the default language's
    };
    for (const Case& c : cases) {
        const std::string n = std::to_string(c.language);
        EXPECT_EQ(LuaResult("sprite" + n).AsString(), c.sprite) << c.language;
        EXPECT_EQ(LuaResult("width" + n).AsFloat(), c.width) << c.language;
        EXPECT_EQ(LuaResult("y" + n).AsFloat(), c.y) << c.language;
    }
}

TEST(LanguAdapterToolTest, RecordsRebuildAndWriteBack) {
    Engine::SceneManager::CreateScene("Records");
    Engine::Ref<Engine::SceneObject> root = Engine::SceneObject::Create("Root");
    auto tool = root->AddComponent<LanguAdapterTool>();
    Engine::Ref<Engine::SceneObject> plain = Engine::SceneObject::Create("Plain");
    Engine::Ref<Engine::RectTransform> rect = Engine::UI::CreateObject("Box");
    rect->sizeDelta({40, 30});
    // An object without a rectangle is logged and its record stays empty.
    RectTransInfo none(plain->transform(), LanguageType::English);
    EXPECT_FALSE(none._RectTrans);
    RectTransInfo first(rect, LanguageType::English);
    rect->sizeDelta({50, 30});
    RectTransInfo later(rect, LanguageType::English);
    tool->_TransList = {first, later, RectTransInfo(rect, LanguageType::ChineseSimplified)};
    tool->RebuildDict();
    ASSERT_EQ(tool->_TransDict.size(), 1u);
    ASSERT_EQ(tool->_TransDict[0].second.size(), 2u);
    EXPECT_EQ(tool->_TransDict[0].second[0].second._SizeDelta.x, 50) << "a later entry for the language wins";
    rect->sizeDelta({1, 1});
    tool->_TransDict[0].second[0].second.Init();
    EXPECT_EQ(rect->sizeDelta().x, 50);
    tool->EditorSetSerialized();
    EXPECT_EQ(tool->_TransList.size(), 2u);
    LanBaseInfo blank(plain->transform());
    EXPECT_FALSE(blank.IsValide());
    EXPECT_EQ(tool->ResourceObserver(), root->GetComponent<ResourceObserver>()) << "added when missing";
    Engine::FrameLoop::Shutdown();
}
