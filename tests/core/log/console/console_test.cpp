// The debug console's own rules: memory figures, the read-outs' texts and colours in the last
// GUI pass, the channel window's paging, and the GM window that the debug manager draws.
#include "core/log/console/debug_panel.h"
#include "core/log/console/gm_command.h"
#include "core/log/console/read_outs.h"
#include "core/log/console/safe_area.h"
#include "core/log/debug_manager.h"
#include "engine/base/log.h"
#include "engine/graphics/screen.h"
#include "engine/platform/input/input.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Util::DebugTools;
using Engine::GUI;

namespace {

// Gives each test a fresh scene and clean input. The window table is static and survives the
// shutdown of the frame loop, so it is cleared separately; otherwise windows of one test would be
// drawn in the next.
struct Console : ::testing::Test {
    void SetUp() override {
        Engine::Log::SetTerminal(false);
        Engine::SceneManager::CreateScene("Console");
        Engine::Input::Reset();
    }
    void TearDown() override {
        Engine::FrameLoop::Shutdown();
        Engine::Input::Reset();
        DebugManager::m_windowsDic().clear();
        Engine::Log::SetTerminal(true);
    }
    // Finds the first text of the last GUI pass that matches exactly, or null. The texts are
    // copied into a static list, so the result outlives later passes and even a shutdown, but the
    // next call of Drawn or Has replaces the list and leaves older pointers dangling.
    static const Engine::GUIDrawnText* Drawn(std::string_view text) {
        static std::vector<Engine::GUIDrawnText> keep;
        keep = GUI::drawnTexts();
        for (const auto& t : keep)
            if (t.text == text) return &t;
        return nullptr;
    }
    static bool Has(std::string_view text) { return Drawn(text) != nullptr; }
};

} // namespace

TEST_F(Console, MemoryFigures) {
    struct Case {
        std::int64_t value;
        const char* text;
    };
    // The unit goes up only while the figure is above 1024, so exactly 1024 stays "1024 b" and
    // 2^40 stays "1024 G". The largest value shows that the steps before the last use whole
    // numbers: 2^63 - 1 becomes 2^33 - 1 in G, and dividing that by 1024 gives 8388607.9990234375.
    // Floating point from the start would have rounded it to 8388608.
    const Case cases[] = {
        {0, "0 b"},
        {1024, "1024 b"},
        {1025, "1.0009765625 KB"},
        {1536, "1.5 KB"},
        {1536 * 1024, "1.5 M"},
        {std::int64_t{1} << 40, "1024 G"},
        {(std::int64_t{1} << 40) + (std::int64_t{1} << 39), "1.5 T"},
        // Past 1024 T there is no sixth unit: the figure stays in T.
        {std::int64_t{1} << 52, "4096 T"},
        {std::numeric_limits<std::int64_t>::max(), "8388607.9990234375 T"},
    };
    for (const Case& c : cases) EXPECT_EQ(MemoryText(c.value), c.text) << c.value;
}

TEST_F(Console, StyleClones) {
    auto s = Engine::MakeRef<Engine::GUIStyle>();
    s->name = "label";
    s->fontSize = 31;
    s->textColor = {1, 0, 0, 1};
    auto c = Framework::GUIStyleExtends::Clone(s);
    EXPECT_EQ(c->name, "label_Clone");
    EXPECT_EQ(c->fontSize, 31);
    EXPECT_EQ(c->textColor, (Engine::Color{1, 0, 0, 1}));
    c->fontSize = 5;
    EXPECT_EQ(s->fontSize, 31) << "a clone is a copy";
}

TEST_F(Console, FrameRateReadOutUnderAFixedStep) {
    struct Step {
        float seconds;
        const char* text;
        Engine::Color color;
    };
    // A fixed step of 0.04 s is 25 frames per second and drawn in red; 1/60 s gives 60 and green.
    for (const Step& step : {Step{0.04f, "25.00", {1, 0, 0, 1}}, Step{1.0f / 60, "60.00", {0, 1, 0, 1}}}) {
        Engine::Time::UseSteppedClock(step.seconds);
        auto o = Engine::SceneObject::Create("Panel");
        o->AddComponent<ShowFPS>();
        for (int i = 0; i < 10; ++i) Engine::FrameLoop::Step();
        const auto* label = Drawn(step.text);
        ASSERT_NE(label, nullptr) << step.text;
        EXPECT_EQ(label->color, step.color) << step.text;
        EXPECT_EQ(label->rect, (Engine::Rect{200, 40, 100, 100}));
        Engine::SceneObject::DestroyImmediate(o);
        // The whole loop is restarted, so the second rate is not mixed with frames counted at the
        // first. A new scene is left behind for the next round and for TearDown.
        Engine::FrameLoop::Shutdown();
        Engine::SceneManager::CreateScene("Console");
    }
}

TEST_F(Console, MemoryReadOutKeepsItsFiguresWithoutJava) {
    Engine::Time::UseSteppedClock(0.5f);
    auto o = Engine::SceneObject::Create("Panel");
    auto m = o->AddComponent<ShowMemory>();
    m->totalPss = 1536;
    m->totalUss = 1024;
    int exceptions = 0;
    Engine::Callback<void(const std::string&, const std::string&, Engine::LogLevel)> count(
        [&](const std::string&, const std::string&, Engine::LogLevel l) {
            // Adds one only for exception entries; other log lines do not count.
            exceptions += l == Engine::LogLevel::Exception;
        });
    Engine::Log::Notice().Add(count);
    for (int i = 0; i < 7; ++i) Engine::FrameLoop::Step();
    Engine::Log::Notice().Remove(count);
    // The cast drops the fraction: at 3.5 s, for example, three failed calls are expected.
    EXPECT_EQ(exceptions, static_cast<int>(Engine::Time::time()))
        << "a failing Java call is logged every second";
    EXPECT_TRUE(Has("- Total Pss: 1.5 KB"));
    EXPECT_TRUE(Has("- Total Uss: 1024 b"));
    // Only totalPss and totalUss were set above, so the maximum was taken over from totalUss even
    // though Java gave no answer.
    EXPECT_TRUE(Has("- Max Used Size: 1024 b"));
    EXPECT_FALSE(Has("- 10minute Used Size: 0 b")) << "the timed figures show only once they are set";
}

TEST_F(Console, TheChannelWindowPagesFromNetWorkLogToOtherLog) {
    Engine::Time::UseSteppedClock(0.1f);
    auto o = Engine::SceneObject::Create("Log");
    auto manager = o->AddComponent<DebugManager>();
    manager->OnAwake();
    DebugManager::AddData(DebugTypeEnum::NetWorkLog, "网络 connected");
    auto window = Engine::MakeRef<DebugWindows>(Engine::Rect{0, 0, 800, 600});
    window->m_isShow = true;
    DebugManager::m_windowsDic()["Log"] = window;
    window->m_e = DebugTypeEnum::NetWorkLog;
    Engine::FrameLoop::Step();
    EXPECT_TRUE(Has("NetWorkLog"));
    bool line = false;
    // Each line is drawn with its date in front, which differs from run to run, so only the ending
    // is compared.
    for (const auto& t : GUI::drawnTexts()) line |= t.text.ends_with("  网络 connected");
    EXPECT_TRUE(line) << "the channel's lines, with their date";
    // Touches the middle of a button found by its text. GUI rectangles count y downwards and
    // touches upwards, so y is flipped: on a screen 1000 high, a button at y 40 with height 100 is
    // touched at 910. Press and release each get their own frame, because a click needs both to be
    // seen. A missing button ends only this lambda, and the test carries on.
    auto press = [&](const char* button) {
        const auto* b = Drawn(button);
        ASSERT_NE(b, nullptr) << button;
        Engine::Vector2 at{b->rect.x + b->rect.width / 2,
                           static_cast<float>(Engine::Screen::height()) - (b->rect.y + b->rect.height / 2)};
        Engine::Input::PressTouch(0, at);
        Engine::FrameLoop::Step();
        Engine::Input::ReleaseTouch(0, at);
        Engine::FrameLoop::Step();
    };
    press("back");
    EXPECT_EQ(window->m_e, DebugTypeEnum::NetWorkLog) << "back stops at NetWorkLog";
    // Presses beyond the last channel must leave the window where it is instead of wrapping round
    // to the first.
    for (int i = 0; i < 8; ++i) press("next");
    EXPECT_EQ(window->m_e, DebugTypeEnum::OtherLog) << "next stops at OtherLog";
    EXPECT_TRUE(Has("OtherLog"));
}

TEST_F(Console, APanelWithoutItsPartsOrLuaStillStartsAndSkipsWhatIsMissing) {
    Engine::Time::UseSteppedClock(0.1f);
    auto o = Engine::SceneObject::Create("DebugPanel");
    auto panel = o->AddComponent<DebugPanel>();
    // The panel starts in this frame, so its references are looked up here; those not found stay
    // null, and the calls below have to cope with that.
    Engine::FrameLoop::Step(); // starts with none of its object keys and no application root
    EXPECT_FALSE(panel->_detail);
    EXPECT_FALSE(panel->_cmdLine);
    // No Lua environment: the functions it would call are missing, and each action is skipped.
    panel->ExcuteCMD();
    panel->ExcuteReturn();
    panel->ClickDialogueSkipBtn();
    // The panel's own flag is set even though the Lua function behind the button is missing.
    EXPECT_TRUE(panel->alwaysShowSkip);
    panel->ShowDetail(true);
    panel->ToggleSafeArea(false);
    EXPECT_TRUE(Util::SafeArea::Disabled);
    EXPECT_EQ(Util::SafeArea::Paddings().top, 0);
    // SafeArea::Disabled is static, so switching it back also keeps the setting from leaking into
    // later tests.
    panel->ToggleSafeArea(true);
    EXPECT_FALSE(Util::SafeArea::Disabled);
    Engine::Callback<void(std::string)> send;
    // The return value says that the text was accepted as a command, not that it was sent: here
    // send is empty and the result is still true.
    EXPECT_TRUE(ApplyGMCommand("gold 100", send)) << "taken, and dropped without SendGMCommon";
    EXPECT_FALSE(ApplyGMCommand("", send)) << "an empty command does nothing";
}
