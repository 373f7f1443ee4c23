// Dialogue timelines played from Lua in the packed game: the tracks' reports reach the dialogue
// globals once each, in order, across a jump made from a report, a scrub back, a loop and a
// reset of the game; time-control sections loop until Lua jumps.
#include "game_fixture.h"
#include "story/dialogue/dialogue_manager.h"

namespace {

fs::path Data() {
    const char* root = std::getenv("KALVET_SOURCE_DIR");
    return fs::path(root ? root : ".") / "tests" / "story" / "dialogue" / "data";
}

// What Lua hears: the jump made from the start of step 120002 keeps the control track from
// reporting the ends of 120001 (left by the jump's frame) and 120002 (left at the sought time);
// the other tracks report as usual. The scrub back ends 120002 and starts the sound effect
// again; the loop ends what reached the end and starts what is at 0.1.
const char* kHeard = "0.0 ctrl 120000 true\n"
                     "0.0 audio 0 true bgm 2.0 false\n"
                     "0.0 talk Talk01 5 true\n"
                     "0.2 sub click true 0.05\n"
                     "0.5 cg true cg1 0.3\n"
                     "0.7 sub click false 0.00\n"
                     "1.0 ctrl 120000 false\n"
                     "1.0 talk Talk01 5 false\n"
                     "1.2 audio 0 false bgm 2.0 false\n"
                     "1.2 audio 0 true calm 2.0 false\n"
                     "1.5 cg false cg1 0.3\n"
                     "1.5 audio 1 true boom 0.0 true\n"
                     "2.0 ctrl 120002 true\n"
                     "0.0 audio 1 false boom 0.0 true\n"
                     "0.0 ctrl 120000 true\n"
                     "0.0 audio 0 true bgm 2.0 false\n"
                     "0.0 talk Talk01 5 true\n"
                     "0.2 sub click true 0.05\n"
                     "0.5 cg true cg1 0.3\n"
                     "0.7 sub click false 0.00\n"
                     "1.0 ctrl 120000 false\n"
                     "1.0 talk Talk01 5 false\n"
                     "1.2 audio 0 false bgm 2.0 false\n"
                     "1.2 audio 0 true calm 2.0 false\n"
                     "1.5 cg false cg1 0.3\n"
                     "1.5 audio 1 true boom 0.0 true\n"
                     "2.0 ctrl 120002 true\n"
                     "2.0 ctrl 120001 false\n"
                     "2.0 audio 1 false boom 0.0 true\n"
                     "2.2 sub line7 true 0.05\n"
                     "2.5 sub line7 false 0.00\n"
                     "3.0 scrub\n"
                     "1.6 ctrl 120002 false\n"
                     "1.6 audio 1 true boom 0.0 true\n"
                     "2.0 ctrl 120002 true\n"
                     "2.0 ctrl 120001 false\n"
                     "2.0 audio 1 false boom 0.0 true\n"
                     "2.2 sub line7 true 0.05\n"
                     "2.5 sub line7 false 0.00\n"
                     "3.0 loop\n"
                     "0.1 ctrl 120002 false\n"
                     "0.1 ctrl 120000 true\n"
                     "0.1 audio 0 true bgm 2.0 false\n"
                     "0.1 talk Talk01 5 true\n"
                     "0.2 sub click true 0.05\n"
                     "0.5 cg true cg1 0.3";

class DialogueTimelineTest : public GameTest {
protected:
    void Stage() {
        Write("assets/lua/LuaMain.lua", Engine::ReadFile(Data() / "DialogueTimeline.lua"));
        Write("assets/story/Seq01_0001.asset.json", Engine::ReadFile(Data() / "Seq01_0001.asset.json"));
        Write("assets/story/Sections.asset.json", Engine::ReadFile(Data() / "Sections.asset.json"));
        fs::copy_file(work / "src/assets/audio/click.wav", work / "src/assets/audio/line7_jp.wav");
    }
};

} // namespace

TEST_F(DialogueTimelineTest, LuaHearsEachClipOnceInOrder) {
    Stage();
    GameStart::_IsApplicationPlaying = true;
    Play();
    ASSERT_TRUE(StepUntil([] { return !LuaResult("done").IsNone(); }, 400)) << LuaResult("log").AsString();
    const std::string log = LuaResult("log").AsString(), sections = LuaResult("sections").AsString();
    EXPECT_EQ(log, kHeard);
    // Ids by start time, listed in track order.
    EXPECT_EQ(LuaResult("ids").AsString(), "120002:1.0,120000:1.0,120001:1.0");
    EXPECT_EQ(LuaResult("asset").AsString(), "Seq01_0001");
    EXPECT_TRUE(LuaResult("same").AsBool());
    // Intro goes on to Battle, which loops until Lua jumps to Outro (frame 25); Outro plays to
    // its end, and the director loops the whole timeline.
    EXPECT_EQ(sections, "0.0 Intro,0.1 Intro,0.2 Intro,0.3 Intro,0.4 Intro,0.5 Intro,0.6 Intro,0.7 Intro,"
                        "0.8 Intro,0.9 Intro,1.0 Battle,1.0 Battle,1.1 Battle,1.2 Battle,1.3 Battle,"
                        "1.4 Battle,1.5 Battle,1.6 Battle,1.7 Battle,1.8 Battle,1.9 Battle,1.0 Outro,"
                        "1.0 Battle,1.1 Battle,1.2 Battle,2.0 Outro,2.1 Outro,2.2 Outro,2.3 Outro,"
                        "2.4 Outro,2.5 Outro,2.6 Outro,2.7 Outro,2.8 Outro,2.9 Outro,3.0 ,3.1 ,3.2 ,"
                        "3.3 ,3.4 ,0.0 Intro,0.1 Intro,0.2 Intro,0.3 Intro,0.4 Intro");
    EXPECT_EQ(LuaResult("sectionNames").AsString(), "Intro,Outro");
    EXPECT_EQ(LuaResult("noDialogue").AsInt(), 0);
    EXPECT_EQ(LuaResult("displayNames").AsString(),
              "Intro:Goto -> Battle|Battle:Loop|Outro:Do nothing|:Do nothing");

    // The reset releases the manager and its functions; the new game's globals hear the same.
    GameStart::Instance()->OnReset(false, false);
    ASSERT_TRUE(StepUntil(
        [] { return GameStart::Instance()->ResetCount() >= 1 && !LuaResult("done").IsNone(); }, 400));
    EXPECT_EQ(LuaResult("log").AsString(), log);
    EXPECT_EQ(LuaResult("sections").AsString(), sections);
}
