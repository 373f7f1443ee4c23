// The hub's JavaScript (scripts/hub_anim.mjs) drives the animation components in the frame loop
// on a phone-sized screen: all 23 ZWUIAnimation kinds, a ZWTransitionAnim wipe closing on one
// button and opening on another, five circles following moving dots until they go, and the
// looping effects, and its flow layout and relations. The pictures (hub_*.png, where support/pictures.h says)
// are checked by pixel.
#include "engine/base/file.h"
#include "engine/js/environment.h"
#include "engine/js/loader.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui_fixture.h"

#include <cmath>

using namespace UiTesting;

namespace {

class ScriptFolder final : public Js::Loader {
public:
    bool FileExists(const std::string& specifier) override {
        return std::filesystem::exists(Path(specifier));
    }
    std::string ReadFile(const std::string& specifier, std::string& debugPath) override {
        debugPath = Path(specifier).string();
        return Engine::ReadFile(Path(specifier));
    }

private:
    static std::filesystem::path Path(const std::string& specifier) {
        const char* root = std::getenv("KALVET_SOURCE_DIR");
        return std::filesystem::path(root ? root : ".") / "tests/ui/anim/scripts" / specifier;
    }
};

class HubAnim : public UiFixture {
protected:
    std::unique_ptr<Js::Environment> env;
    std::vector<std::string> errors;
    Callback<void(const std::string&, const std::string&, LogLevel)> listen =
        [this](const std::string& text, const std::string&, LogLevel level) {
            if (level == LogLevel::Error || level == LogLevel::Exception) errors.push_back(text);
        };

    void SetUp() override {
        UiFixture::SetUp();
        Log::Notice().Add(listen);
        env = std::make_unique<Js::Environment>(MakeRef<ScriptFolder>());
        env->ExecuteModule("hub_anim.mjs");
    }
    void TearDown() override {
        env.reset();
        DOTween::KillAll();
        Log::Notice().Remove(listen);
        UiFixture::TearDown();
    }
    void Step(int n) {
        for (int i = 0; i < n; ++i) {
            FrameLoop::Step();
            env->Tick();
        }
    }
    std::string Js(const std::string& code) { return env->Eval<std::string>(code); }
    static float Bright(const Ref<Texture2D>& shot, Vector2 at) {
        Color c = shot->GetPixel(static_cast<int>(at.x), static_cast<int>(at.y));
        return (c.r + c.g + c.b) / 3;
    }
    Vector2 DotAt(int i) {
        std::string s = Js("dotAt(" + std::to_string(i) + ")");
        auto comma = s.find(',');
        return {std::stof(s.substr(0, comma)), std::stof(s.substr(comma + 1))};
    }
};

} // namespace

TEST_F(HubAnim, ScriptsPlayAllKindsWipeBetweenButtonsFollowFiveDotsAndRunTheEffects) {
    // Every kind plays, one-shot kinds call back once, and disabling puts everything back.
    Step(1); // the canvas takes the screen's size
    env->Eval("playAll()");
    Step(8);
    EXPECT_EQ(Js("unchanged()"), "");
    Save("hub_kinds_540x960.png");
    Step(22);
    EXPECT_EQ(Js("finished()"), "PopIn:1,FadeIn:1,LeftIn:1,RightIn:1,TopIn:1,DownIn:1,PopOut:1,FadeOut:1,"
                                "LeftOut:1,RightOut:1,TopOut:1,DownOut:1,Move:1,Rotate:1");
    EXPECT_EQ(Js("disableAll()"), "|0") << "every element back in place, no tween left";

    // The wipe: closing on "From" (lower left), covered, opening on "To" (upper right).
    const Vector2 from{135, 200}, to{405, 760}, middle{270, 480};
    env->Eval("startWipe()");
    Step(12);
    auto closing = Shot();
    Save("hub_wipe_closing_540x960.png");
    EXPECT_GT(Bright(closing, from), 0.3f) << "the hole is on the first button";
    EXPECT_LT(Bright(closing, from + Vector2{110, 0}), 0.02f) << "the rest is covered";
    EXPECT_LT(Bright(closing, to), 0.02f);
    Step(4);
    EXPECT_EQ(Js("wipeLog.join()"), "closed");
    Step(10);
    auto covered = Shot();
    Save("hub_wipe_covered_540x960.png");
    for (Vector2 p : {from, to, middle}) EXPECT_LT(Bright(covered, p), 0.02f) << "all covered while it waits";
    Step(8);
    auto opening = Shot();
    Save("hub_wipe_opening_540x960.png");
    EXPECT_GT(Bright(opening, to), 0.3f) << "the hole opens on the second button";
    EXPECT_LT(Bright(opening, from), 0.02f) << "still covered far from it";
    Step(60);
    EXPECT_EQ(Js("wipeLog.join()"), "closed,open");
    EXPECT_EQ(Js("String(wipe.IsAlive())"), "false");
    EXPECT_GT(Bright(Shot(), from), 0.3f) << "the screen is uncovered at the end";

    // Five circles on five moving dots, each closing when its dot goes.
    env->Eval("startCircles()");
    Step(14);
    EXPECT_EQ(Js("circleLog.closed.join()"), "Dot0,Dot1,Dot2,Dot3,Dot4");
    for (int round = 0; round < 2; ++round) {
        auto shot = Shot();
        Save(round ? "hub_five_later_540x960.png" : "hub_five_540x960.png");
        for (int i = 0; i < 5; ++i) {
            const Vector2 at = DotAt(i);
            EXPECT_GT(Bright(shot, at + Vector2{0, 25}), 0.15f)
                << "a hole over dot " << i << " round " << round;
            EXPECT_LT(Bright(shot, at + Vector2{0, 60}), 0.12f) << "dark beside dot " << i;
        }
        Step(12);
    }
    for (int i = 0; i < 5; ++i) {
        env->Eval("dropDot(" + std::to_string(i) + ")");
        Step(2);
        if (i < 4) EXPECT_EQ(Js("String(wipe.IsAlive())"), "true") << "covered while dots remain";
    }
    EXPECT_EQ(Js("circleLog.gone.join()"), "0,1,2,3,4");
    EXPECT_EQ(Js("String(wipe.IsAlive())"), "false");
    Step(1);
    EXPECT_GT(Bright(Shot(), middle), 0.3f) << "uncovered";

    // The effects bob, pulse, swing and spin.
    env->Eval("startEffects()");
    EXPECT_EQ(Js("fx.start"), "480 1.00 -30 0");
    Step(15);
    Save("hub_effects_540x960.png");
    EXPECT_EQ(Js("effectState()"), "500 1.05 30 90");

    // The hub's flow layout and a badge that grows with its label.
    EXPECT_EQ(Js("layouts()"), "0,0 110,0 220,0 0,-80 110,-80 | 110,60");
    EXPECT_TRUE(errors.empty()) << errors.front();
}
