// The gallery built from Lua looks right at two phone sizes: checked at chosen points, and left
// as gallery_WxH.png for a person to look at (support/pictures.h says where).
#include "engine/base/file.h"
#include "engine/lua/lua_env.h"
#include "ui_fixture.h"

using namespace UiTesting;

namespace {

std::string Source(const std::string& rel) {
    const char* root = std::getenv("KALVET_SOURCE_DIR");
    return std::string(root ? root : ".") + "/" + rel;
}

struct Gallery : UiFixture, ::testing::WithParamInterface<std::pair<int, int>> {
    void SetUp() override {
        width = GetParam().first;
        height = GetParam().second;
        UiFixture::SetUp();
    }
};

} // namespace

TEST_P(Gallery, LooksRight) {
    auto env = MakeRef<LuaEnv>();
    try {
        env->DoString(ReadFile(Source("tests/engine/ui/scripts/gallery.lua")), "gallery");
    } catch (const Error& e) {
        FAIL() << e.Message();
    }
    Frames(3);
    std::string name = "gallery_" + std::to_string(width) + "x" + std::to_string(height) + ".png";
    Save(name);
    auto shot = Shot();
    float s = static_cast<float>(width) / 1080;
    auto at = [&](float x, float yFromTop) {
        return shot->GetPixel(static_cast<int>(width / 2.0f + x * s),
                              static_cast<int>(height - yFromTop * s));
    };
    // The OK button is the accent blue; the background is the pale wash.
    Color accent(0.24f, 0.48f, 0.97f);
    EXPECT_TRUE(Near(at(-440, 290), accent)) << "ok button";
    EXPECT_TRUE(Near(at(-520, 30), Color(0.93f, 0.95f, 0.99f))) << "background";
    // The stencil mask keeps the grid inside its panel: a tile shows inside, nothing outside it.
    EXPECT_FALSE(Near(at(-250, 1140), Color(0.93f, 0.95f, 0.99f))) << "a tile inside the mask";
    EXPECT_TRUE(Near(at(-500, 1390), Color(0.93f, 0.95f, 0.99f))) << "no tile below the mask";
    env->Dispose();
}

INSTANTIATE_TEST_SUITE_P(Sizes, Gallery, ::testing::Values(std::pair{1080, 1920}, std::pair{720, 1600}),
                         [](const auto& info) {
                             return std::to_string(info.param.first) + "x" +
                                    std::to_string(info.param.second);
                         });
