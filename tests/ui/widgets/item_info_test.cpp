// An item cell filled from Lua with bundle sprites: number, name, icon, type and mark, the click;
// a name already shown loads nothing, an empty mark name hides the mark and its return shows it,
// the latest SetInfo wins over a load still on its way, a missing sprite is logged, and
// destroying the cell gives every load back.
#include "engine/graphics/graphics_device.h"
#include "engine/lua/lua_env.h"
#include "resources/asset/resource_manager.h"
#include "resources/game_fixture.h"
#include "scripting/util/util_helper.h"
#include "ui/widgets/small_widgets.h"

using namespace Engine;

namespace {

class ItemCell : public GameTest {
protected:
    Ref<LuaEnv> env;
    std::vector<std::string> logged;
    Callback<void(const std::string&, const std::string&, LogLevel)> listen =
        [this](const std::string& text, const std::string&, LogLevel) { logged.push_back(text); };

    void WritePicture(const std::string& rel, int w, int h, Color c) {
        Texture2D t(w, h, TextureFormat::RGBA32, false);
        t.SetPixels(std::vector<Color>(static_cast<std::size_t>(w * h), c));
        Write(rel, t.EncodeToPNG());
    }
    void SetUp() override {
        GameTest::SetUp();
        WritePicture("assets/cells/icon_a.sprite.png", 64, 48, Color(1, 0, 0, 1));
        // In a bundle of its own, not loaded until asked for.
        WritePicture("assets/far/icon_b.sprite.png", 64, 64, Color(0, 1, 0, 1));
        WritePicture("assets/cells/type_1.sprite.png", 16, 16, Color(0, 0, 1, 1));
        WritePicture("assets/cells/mark_m.sprite.png", 20, 20, Color(1, 1, 0, 1));
        Pack();
        GameStart::_IsApplicationPlaying = true;
        Util::Resource::ResourceManager::Instance()->InitAssetsInfo();
        GraphicsOptions o;
        o.width = 270;
        o.height = 480;
        GraphicsDevice::Open(o);
        Log::Notice().Add(listen);
        env = MakeRef<LuaEnv>();
        env->DoString(R"lua(
            local E = Native.Engine
            local root = E.SceneObject.Create("Screen")
            root:AddComponent(E.Canvas)
            local cell = E.UI.CreateObject("Cell", root.transform)
            local function part(name, kind)
                local rt = E.UI.CreateObject(name, cell)
                return rt.sceneObject:AddComponent(kind)
            end
            node = cell.sceneObject:AddComponent(Native.ItemInfoNode)
            node.m_number = part("Number", E.Text)
            node.m_name = part("Name", E.Text)
            node.m_icon = part("Icon", E.Image)
            node.m_icon.sceneObject:AddComponent(E.Button)
            node.m_type = part("Type", E.Image)
            node.markImg = part("Mark", E.Image)
            clicks = 0
            function Click() clicks = clicks + 1 end
            function Shown()
                local function s(img) return img.sprite and img.sprite.name or "-" end
                return string.format("%s %s %s %s %s %s %s", node.m_number.text,
                    node.m_name.sceneObject.activeSelf and node.m_name.text or "(no name)", s(node.m_icon),
                    s(node.m_type), node.markImg.sceneObject.activeSelf and s(node.markImg) or "(no mark)",
                    tostring(node.m_icon.sceneObject:GetComponent(E.Button).enabled), #node.m_resourceList)
            end
        )lua",
                      "cell");
    }
    void TearDown() override {
        env->Dispose();
        Log::Notice().Remove(listen);
        GraphicsDevice::Close();
        GameTest::TearDown();
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            BundleWork::WaitIdle();
            Util::AsyncOperationManager::Instance()->Update();
            FrameLoop::Step();
        }
    }
    std::string Run(const std::string& lua) {
        env->DoString(lua, "step");
        Frames(3);
        return env->DoString("return Shown()").at(0).AsString();
    }
    static int BundleCount() {
        int n = 0;
        for (auto& [path, h] : Util::Resource::AssetBundleHandleStroage::Storage()) n += h->Number();
        return n;
    }
};

TEST_F(ItemCell, FillsLoadsOnceHidesAndShowsTheMarkAndGivesEverythingBack) {
    EXPECT_EQ(Run(R"(node:SetInfo(12345, "Sword", "icon_a", "type_1", Click, "mark_m"))"),
              Util::UtilHelper::SameNumberStr(12345) + " Sword icon_a type_1 mark_m true 3");
    EXPECT_EQ(Util::UtilHelper::SameNumberStr(12345), "1.23万");
    // The mark's arrival sized the icon to its sprite.
    EXPECT_EQ(env->DoString("return node.m_icon.transform.sizeDelta.y").at(0).AsFloat(), 48);
    env->DoString("node.m_icon.sceneObject:GetComponent(Native.Engine.Button):Press()");
    EXPECT_EQ(env->DoString("return clicks").at(0).AsFloat(), 1);

    // The names already shown load nothing.
    EXPECT_EQ(Run(R"(node:SetInfo(7, "Sword", "icon_a", "type_1", Click, "mark_m"))"),
              "7 Sword icon_a type_1 mark_m true 3");
    // No name, no click, no mark: hidden, the button off; then the mark's name returns and shows
    // it again, loading nothing; a later AddClick turns the button on.
    EXPECT_EQ(Run(R"(node:SetInfo(7, "", "icon_a", "type_1", nil, ""))"),
              "7 (no name) icon_a type_1 (no mark) false 3");
    EXPECT_EQ(Run(R"(node:SetInfo(7, "", "icon_a", "type_1", nil, "mark_m"))"),
              "7 (no name) icon_a type_1 mark_m false 3");
    EXPECT_EQ(Run("node:AddClick(Click)"), "7 (no name) icon_a type_1 mark_m true 3");

    // The latest call wins: icon_b is still on its way when the cell is set back to icon_a.
    EXPECT_EQ(Run(R"(
        node:SetInfo(7, "Sword", "icon_b", "type_1", Click, "mark_m")
        node:SetInfo(7, "Sword", "icon_a", "type_1", Click, "mark_m"))"),
              "7 Sword icon_a type_1 mark_m true 4");
    EXPECT_EQ(Run(R"(node:SetInfo(7, "Sword", "icon_b", "type_1", Click, "mark_m"))"),
              "7 Sword icon_b type_1 mark_m true 5");

    // A sprite that is not there: logged, the image kept, its name kept for the release.
    logged.clear();
    EXPECT_EQ(Run(R"(node:SetInfo(7, "Sword", "icon_b", "nope", Click, "mark_m"))"),
              "7 Sword icon_b type_1 mark_m true 6");
    EXPECT_NE(std::find_if(logged.begin(), logged.end(),
                           [](const std::string& l) {
                               return l.find("sprite load failed , sprite name is = nope") !=
                                      std::string::npos;
                           }),
              logged.end());

    // Destroyed: every load is given back.
    EXPECT_GT(BundleCount(), 0);
    env->DoString("Native.Engine.SceneObject.Destroy(node.sceneObject); node = nil");
    Frames(2);
    EXPECT_EQ(BundleCount(), 0);
}

} // namespace
