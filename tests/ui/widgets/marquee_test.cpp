// The marquee banner driven from Lua (scripts/marquee.lua) on a scripted server clock: order,
// passes, clipping read back in pixels, a repeated id, a future notice and Delete.
#include "engine/ui/ui_fixture.h"

#include "core/time/time_counters.h"
#include "engine/base/file.h"
#include "engine/lua/lua_env.h"
#include "engine/tween/tween.h"
#include "ui/widgets/marquee_panel.h"

using namespace UiTesting;

namespace {

std::string Source(const std::string& rel) {
    const char* root = std::getenv("KALVET_SOURCE_DIR");
    return std::string(root ? root : ".") + "/" + rel;
}

class Marquees : public UiFixture {
protected:
    Marquees() { width = 1080, height = 1920; }
};

} // namespace

TEST_F(Marquees, NoticesScrollInOrderClippedAndAsOftenAsTheyAsk) {
    MakeCanvas();
    auto env = MakeRef<LuaEnv>();
    env->DoString(ReadFile(Source("tests/ui/widgets/scripts/marquee.lua")), "marquee");
    auto get = [&](const char* lua) { return env->DoString(lua).at(0); };
    for (int i = 0; i < 3000; ++i) {
        env->DoString("tick()");
        if (Reflect::Marshal<bool>::From(get("return done == true or failure ~= nil"))) break;
        FrameLoop::Step();
        if (i == 40) Save("marquee_1080x1920.png");
    }
    EXPECT_EQ(Reflect::Marshal<std::string>::From(get("return failure or ''")), "");
    EXPECT_TRUE(Reflect::Marshal<bool>::From(get("return done == true")));
    Game::HeartbeatTime::getMill = nullptr;
    env->Dispose();
    DOTween::KillAll();
}
