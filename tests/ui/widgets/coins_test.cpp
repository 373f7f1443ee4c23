// Flying reward coins driven from Lua (scripts/coins.lua): seeded bursts that land and reuse
// their coins, seen in the pixels, and the flights that a disable, a smaller pool or a destroyed
// coin end.
#include "engine/ui/ui_fixture.h"

#include "engine/base/file.h"
#include "engine/lua/lua_env.h"
#include "engine/tween/tween.h"
#include "ui/widgets/flying_coin_spawner.h"
#include "ui/widgets/stock_templates.h"

using namespace UiTesting;

namespace {

std::string Source(const std::string& rel) {
    const char* root = std::getenv("KALVET_SOURCE_DIR");
    return std::string(root ? root : ".") + "/" + rel;
}

constexpr const char* kCoin = R"({"name": "Coin", "roots": [{"name": "Coin", "components": [
    {"$type": "Engine.SpriteRenderer", "sprite": {"$asset": "Kalvet/UI/Knob"}, "color": [1, 0.8, 0.1, 1]}]}]})";

} // namespace

class Coins : public UiFixture {};

TEST_F(Coins, BurstsLandReuseTheirCoinsAndSurviveDisablesAndLosses) {
    auto env = MakeRef<LuaEnv>();
    env->SetGlobal("coinTemplate", Reflect::Marshal<Ref<Template>>::To(
                                       Template::Parse(kCoin, "coin", &StockTemplates::Assets())));
    env->DoString(ReadFile(Source("tests/ui/widgets/scripts/coins.lua")), "coins");
    auto get = [&](const char* lua) { return env->DoString(lua).at(0); };
    for (int i = 0; i < 1500; ++i) {
        env->DoString("tick()");
        if (Reflect::Marshal<bool>::From(get("return done == true or failure ~= nil"))) break;
        FrameLoop::Step();
    }
    EXPECT_EQ(Reflect::Marshal<std::string>::From(get("return failure or ''")), "");
    EXPECT_TRUE(Reflect::Marshal<bool>::From(get("return done == true")));
    env->Dispose();
    DOTween::KillAll();
}
