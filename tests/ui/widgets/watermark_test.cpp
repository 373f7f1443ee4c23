// The watermark from Lua: every copy shows the text the script set, and it renders (light pixels
// over the dark screen where the copies are, none after SetEnable(false)). Picture:
// watermark_540x960.png (support/pictures.h says where).
#include "engine/ui/ui_fixture.h"

#include "engine/base/file.h"
#include "engine/lua/lua_env.h"
#include "ui/widgets/water_mask_panel.h"

using namespace UiTesting;

namespace {

std::string Source(const std::string& rel) {
    const char* root = std::getenv("KALVET_SOURCE_DIR");
    return std::string(root ? root : ".") + "/" + rel;
}

int LightPixels(const Ref<Texture2D>& shot) {
    int n = 0;
    for (const Color& c : shot->GetPixels())
        if (c.r > 0.4f) ++n;
    return n;
}

TEST_F(UiFixture, TheWatermarkShowsTheScriptsTextInEveryCopy) {
    auto env = MakeRef<LuaEnv>();
    env->DoString(ReadFile(Source("tests/ui/widgets/scripts/watermark.lua")), "watermark");
    Frames(2);
    Save("watermark_540x960.png");
    auto panel = WaterMaskPanel::s_panel;
    ASSERT_TRUE(panel);
    int copies = 0;
    for (const auto& child : panel->transform()->Children())
        if (auto t = child->Owner()->GetComponent<Text>()) {
            EXPECT_EQ(t->text(), "ID 10086");
            ++copies;
        }
    EXPECT_EQ(copies, 6);
    EXPECT_GT(LightPixels(Shot()), 500);
    panel->SetEnable(false);
    Frames(1);
    EXPECT_EQ(LightPixels(Shot()), 0);
    // Without a live panel Set does nothing.
    SceneObject::Destroy(panel->sceneObject());
    Frames(1);
    WaterMaskPanel::Set("gone");
    WaterMaskPanel::s_panel = nullptr;
    env->Dispose();
}

} // namespace
