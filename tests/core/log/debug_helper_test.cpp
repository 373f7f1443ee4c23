/*
 * Checks what the logging layer writes, by listening on the engine's notice callback and comparing
 * the captured lines. The fixture turns the DebugHelper switch on, records each notice line with
 * its level, and detaches the listener again before the scene is torn down. The tests then go from
 * line format, to the switch, to the in-memory store behind DebugManager, to the tab-separated
 * ZWDebug lines, and last to log files on disk. The switch, the window flag and the log folder are
 * static, so a test that changes one has to put it back.
 */
#include "core/log/debug_helper.h"
#include "core/log/debug_log_save_file.h"
#include "core/log/debug_manager.h"
#include "core/log/zw_debug.h"
#include "core/profiler/profiler.h"
#include "engine/base/error.h"
#include "engine/platform/scratch.h"
#include "engine/scene/scene_fixture.h"
#include "engine/scene/scene_object.h"

#include <gtest/gtest.h>
#include <regex>

using namespace Util::DebugTools;

namespace {

struct Line {
    std::string text;
    Engine::LogLevel level;
};

class DebugHelperTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        // The switch is static and outlives a test, so it is set both here and in TearDown; a test
        // may then leave it off without silencing the next one.
        DebugHelper::DebugWork(true);
        Engine::Log::Notice().Add(sink);
    }
    void TearDown() override {
        // The sink captures this, so it must leave the global callback before the fixture is
        // destroyed.
        Engine::Log::Notice().Remove(sink);
        DebugHelper::DebugWork(true);
        SceneTest::TearDown();
    }
    std::vector<Line> lines;
    Engine::Callback<void(const std::string&, const std::string&, Engine::LogLevel)> sink =
        [this](const std::string& text, const std::string&, Engine::LogLevel level) {
            lines.push_back({text, level});
        };
};

// Regex fragment for the time stamp. It checks the shape only, not the value, so the tests need no
// fixed clock.
const std::string kTime = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)";

} // namespace

TEST_F(DebugHelperTest, LinesCarryChannelTimeAndLevel) {
    // Each row holds a call, the full text it must produce and its level. A fatal line arrives as
    // Error and is told apart only by its [Fatal] prefix. A channel value with no name, here 9, is
    // printed as its number, and LogColor puts the colour tag where the channel name would be.
    struct Case {
        std::function<void()> write;
        std::string pattern;
        Engine::LogLevel level;
    } cases[] = {
        {[] { DebugHelper::Log("plain"); }, "Base time = " + kTime + " log :   plain",
         Engine::LogLevel::Plain},
        {[] { DebugHelper::LogInfo("info", DebugTypeEnum::Start); },
         "Start time = " + kTime + " log :   info", Engine::LogLevel::Plain},
        {[] { DebugHelper::LogWarning("careful", DebugTypeEnum::MsgLog); },
         "MsgLog time = " + kTime + " log :   careful", Engine::LogLevel::Warning},
        {[] { DebugHelper::LogError("broke", DebugTypeEnum::DownLoadLog); },
         "DownLoadLog time = " + kTime + " log :   broke", Engine::LogLevel::Error},
        {[] { DebugHelper::LogFatal("dead"); }, R"(\[Fatal\] Base time = )" + kTime + " log :   dead",
         Engine::LogLevel::Error},
        {[] { DebugHelper::LogError("odd", static_cast<DebugTypeEnum>(9)); },
         "9 time = " + kTime + " log :   odd", Engine::LogLevel::Error},
        {[] { DebugHelper::LogColor("hue", "#ff0000"); },
         "<color=#ff0000> time = " + kTime + "   log :   </color> hue", Engine::LogLevel::Plain},
    };
    for (const auto& c : cases) {
        lines.clear();
        c.write();
        // One call must give exactly one line; the assert also protects the lines[0] reads below.
        ASSERT_EQ(lines.size(), 1u) << c.pattern;
        // regex_match has to consume the whole text, so a stray prefix or trailing newline fails
        // too.
        EXPECT_TRUE(std::regex_match(lines[0].text, std::regex(c.pattern))) << lines[0].text;
        EXPECT_EQ(lines[0].level, c.level) << c.pattern;
    }
}

TEST_F(DebugHelperTest, TheSwitchGatesOnlyPlainAndColourLinesAndEmptyTextsWriteNothing) {
    DebugHelper::DebugWork(false);
    DebugHelper::Log("gated");
    DebugHelper::LogColor("gated", "red");
    EXPECT_TRUE(lines.empty());
    DebugHelper::LogInfo("i");
    DebugHelper::LogWarning("w");
    DebugHelper::LogError("e");
    DebugHelper::LogFatal("f");
    // With the switch off, the Log and LogColor calls above left nothing, while info, warning,
    // error and fatal each still write their line.
    EXPECT_EQ(lines.size(), 4u);
    DebugHelper::DebugWork(true);
    lines.clear();
    // Default arguments don't apply through a function pointer, which is why the channel is passed
    // explicitly in the call.
    for (auto f : {&DebugHelper::Log, &DebugHelper::LogInfo, &DebugHelper::LogWarning, &DebugHelper::LogError,
                   &DebugHelper::LogFatal})
        f("", DebugTypeEnum::Base);
    DebugHelper::LogColor("", "red");
    // LogRes gets a non-empty text with the switch on and still writes nothing.
    DebugHelper::LogRes("never");
    EXPECT_TRUE(lines.empty());
    Util::Profiler::Profiler::BeginSample("sample");
    Util::Profiler::Profiler::EndSample();
    EXPECT_TRUE(lines.empty());
    Util::Profiler::Profiler::ShowMemory();
    // Sampling wrote nothing, so these five lines all come from ShowMemory; the assert keeps the
    // lines[4] read in range.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_NE(lines[0].text.find("Total Reserved memory by Unity: "), std::string::npos);
    EXPECT_TRUE(lines[4].text.ends_with("- Mono Used Size: 0Bytes"));
}

TEST_F(DebugHelperTest, TheStoreKeepsTheNewest200LinesOfAChannelOnceItIsOn) {
    DebugHelper::LogInfo("before the store");
    // Without an awake DebugManager the line is not kept, and GetData gives a null handle instead
    // of an empty list.
    EXPECT_TRUE(DebugManager::GetData(DebugTypeEnum::Base).IsNull());

    auto manager = Engine::SceneObject::Create("DebugLogCanvas")->AddComponent<DebugManager>();
    manager->OnAwake();
    EXPECT_EQ(DebugManager::GetInstance(), manager);
    for (int i = 1; i <= 201; ++i)
        DebugHelper::LogInfo("line " + std::to_string(i), DebugTypeEnum::NetWorkLog);
    // No channel is given, so this goes to Base and must not become the last NetWorkLog line.
    DebugHelper::LogColor("coloured", "red");
    auto net = DebugManager::GetData(DebugTypeEnum::NetWorkLog);
    ASSERT_EQ(net->Count(), 200);
    EXPECT_EQ(net->Lines().front().m_data, "line 2");
    EXPECT_EQ(net->Lines().back().m_data, "line 201");
    // A stored line prints as weekday, month, day and year with English names, then two spaces and
    // the text. It carries no time of day.
    EXPECT_TRUE(std::regex_match(net->Lines().back().ToString(),
                                 std::regex(R"([A-Z][a-z]+day, [A-Z][a-z]+ \d\d?, \d{4}  line 201)")))
        << net->Lines().back().ToString();
    EXPECT_EQ(DebugManager::GetData(DebugTypeEnum::Base)->Lines().back().m_data, "coloured");

    // This flag gates storing. It is static, so it is set back right after the one line it should
    // keep out.
    DebugHelper::s_config.m_bShowDebugWindow = false;
    DebugHelper::LogInfo("not stored", DebugTypeEnum::NetWorkLog);
    DebugHelper::s_config.m_bShowDebugWindow = true;
    EXPECT_EQ(net->Lines().back().m_data, "line 201");
    // Asking for a channel that has no lines doesn't create it; the first AddData does.
    EXPECT_TRUE(DebugManager::GetData(DebugTypeEnum::End).IsNull());
    DebugManager::AddData(DebugTypeEnum::End, "late channel");
    EXPECT_EQ(DebugManager::GetData(DebugTypeEnum::End)->Count(), 1);
}

TEST_F(DebugHelperTest, HubLines) {
    // Every argument is followed by a tab, the last one included, and true is written as "True".
    EXPECT_EQ(ZWDebug::Log("a", 1), "a\t1\t");
    EXPECT_EQ(ZWDebug::Log(true, 2.5, std::string("s")), "True\t2.5\ts\t");
    ZWDebug::LogColor("【Yarlo】hello", Engine::Color32(255, 10, 0, 128));
    // The two Log calls inside the expectations above also wrote a line each, so the coloured one
    // is at index 2.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, "a\t1\t");
    // The colour becomes RRGGBBAA in upper-case hex: 255, 10, 0, 128 gives FF, 0A, 00, 80.
    EXPECT_EQ(lines[2].text, "<color=#FF0A0080>【Yarlo】hello</color>");
}

TEST_F(DebugHelperTest, LogFileReplacesAnEarlierOneAndReportsItsSize) {
    Engine::Testing::ScratchFolder scratch;
    DebugLogSaveFile::s_foldPath = (scratch.Path() / "log").string();
    {
        // The scope ends the first file's life before a second one opens the same path. Its text
        // is longer than the new one, so leftovers would show if the file were not replaced.
        DebugLogSaveFile old(3, "net");
        old.Write("old content that is longer");
        old.Save();
    }
    DebugLogSaveFile file(3, "net");
    EXPECT_EQ(file.Path(), (scratch.Path() / "log" / "net" / "Debug_log3.txt").string());
    file.Write("first");
    file.Write("二");
    // The size is in bytes, with a newline per Write: "first" gives 5 + 1, and the Chinese
    // character takes 3 in UTF-8, plus 1, which makes 10.
    EXPECT_EQ(file.GetSize(), 10);
    file.Save();
    // Save ends the writing; a later Write throws instead of being dropped silently.
    EXPECT_THROW(file.Write("late"), Engine::StateError);
    std::ifstream in(file.Path(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "first\n二\n");

    // Without a subfolder name the file lies directly in the log folder.
    DebugLogSaveFile top(0);
    EXPECT_EQ(top.Path(), (scratch.Path() / "log" / "Debug_log0.txt").string());
    // A folder can't be created below a regular file, so the constructor has to fail. The path is
    // read when the object is built, so the blocking file may be written after this line.
    DebugLogSaveFile::s_foldPath = (scratch.Path() / "Debug_log0.txt" / "x").string(); // under a file
    std::ofstream(scratch.Path() / "Debug_log0.txt") << "a file";
    EXPECT_THROW(DebugLogSaveFile(1), Engine::IoError);
    // The static path would otherwise go on pointing into this test's scratch folder.
    DebugLogSaveFile::s_foldPath.clear();
}
