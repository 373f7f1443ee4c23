// Dialogue timelines played from Lua in the packed game: the tracks' reports reach the dialogue
// globals once each, in order, across a jump made from a report, a scrub back, a loop and a
// reset of the game; time-control sections loop until Lua jumps.
#include "core/audio/audio_manager.h"
#include "engine/media/audio_system.h"
#include "game_fixture.h"
#include "resources/bundle/asset_bundle_handle.h"
#include "story/dialogue/dialogue_manager.h"
#include "story/dialogue/tracks/dialogue_tracks.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace {

// Without the variable the path starts at the working directory, so the tests must then be run
// from the top of the source tree.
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

/// A second of mono 16-bit PCM at one level, as a WAV file.
void WriteLevel(const fs::path& path, float level) {
    // Written at the loopback's own rate, and one sample for each tick of that rate makes exactly
    // one second.
    const int rate = Engine::AudioSystem::LoopbackRate;
    // A constant signal, so that its mean is the level itself: 0.5 becomes 16383 of 32767, the
    // fraction being cut off.
    std::vector<std::int16_t> pcm(static_cast<std::size_t>(rate), static_cast<std::int16_t>(level * 32767));
    // The bytes go out as they lie in memory, which matches the little-endian WAV format only on a
    // little-endian machine.
    auto u32 = [](std::ofstream& o, std::uint32_t v) { o.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [](std::ofstream& o, std::uint16_t v) { o.write(reinterpret_cast<const char*>(&v), 2); };
    fs::create_directories(path.parent_path());
    std::ofstream o(path, std::ios::binary);
    const auto bytes = static_cast<std::uint32_t>(pcm.size() * 2);
    o.write("RIFF", 4);
    // The RIFF size leaves out the first eight bytes of the file: 36 bytes of remaining header
    // plus the samples.
    u32(o, 36 + bytes);
    o.write("WAVEfmt ", 8);
    // The format block is 16 bytes long: plain PCM (1), one channel, the rate, bytes per second,
    // two bytes per sample frame and 16 bits per sample. The two fields of 1 are different things,
    // so keep their order.
    u32(o, 16);
    u16(o, 1);
    u16(o, 1);
    u32(o, static_cast<std::uint32_t>(rate));
    u32(o, static_cast<std::uint32_t>(rate * 2));
    u16(o, 2);
    u16(o, 16);
    o.write("data", 4);
    u32(o, bytes);
    o.write(reinterpret_cast<const char*>(pcm.data()), bytes);
}

/// The count on the bundle that holds the asset.
int BundleCount(const std::string& asset) {
    // Gives 0 when the asset is unknown, when its bundle has no handle, and when the handle's own
    // count is 0. A 0 therefore proves a release only after an earlier check has seen the bundle
    // held.
    auto info = Util::Resource::AssetInfoStorage::Instance()->FindAssetBundleInfo(asset);
    Engine::Ref<Util::Resource::AssetBundleHandle> h;
    if (!info || !Util::Resource::AssetBundleHandleStroage::TryGetHandle(info->Path(), h) || !h) return 0;
    return h->Number();
}

class DialogueTimelineTest : public GameTest {
protected:
    // Puts the script, both timelines and the voice line into the game's sources, and must run
    // before Play. The line is a copy of the click under the name line7_jp; the reports call it
    // line7, without the language ending.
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
    // The script sets done at its end. If 400 steps are not enough, the failure prints the log so
    // far, which shows where playback stopped.
    ASSERT_TRUE(StepUntil([] { return !LuaResult("done").IsNone(); }, 400)) << LuaResult("log").AsString();
    // Kept as copies, because the same two texts are the expected values for the second game after
    // the reset.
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
    // Each entry is the section's name and, after the colon, what happens at its end; only a Goto
    // adds its target. A section without a name leaves the part before the colon empty.
    EXPECT_EQ(LuaResult("displayNames").AsString(),
              "Intro:Goto -> Battle|Battle:Loop|Outro:Do nothing|:Do nothing");

    // The reset releases the manager and its functions; the new game's globals hear the same.
    GameStart::Instance()->OnReset(false, false);
    // The old game's done flag is still set when the reset is asked for, so waiting for it alone
    // could end at once with the old results. The reset count makes sure that the flag belongs to
    // the new game.
    ASSERT_TRUE(StepUntil(
        [] { return GameStart::Instance()->ResetCount() >= 1 && !LuaResult("done").IsNone(); }, 400));
    EXPECT_EQ(LuaResult("log").AsString(), log);
    EXPECT_EQ(LuaResult("sections").AsString(), sections);
}

TEST_F(DialogueTimelineTest, ADirectorBindsACharacterAndItsClipsActOnTime) {
    Write("assets/lua/LuaMain.lua", Engine::ReadFile(Data() / "Binding.lua"));
    Write("assets/story/Fight.asset.json", Engine::ReadFile(Data() / "Fight.asset.json"));
    // One key that holds the leg at 7, 7, 7, a place the walk never reaches, so a leg found there
    // shows that the placeholder is still playing.
    Write("assets/characters/Placeholder.clip.json", R"({"length": 1,
        "bones": [{"path": "Leg", "property": 0, "times": [0], "values": [7, 7, 7]}]})");
    // The leg moves along x from 0 to 1 in one second, so its x is the clip's time: 0.20 means 0.2
    // s into the walk.
    Write("assets/characters/Walk.clip.json", R"({"loop": true, "length": 1,
        "bones": [{"path": "Leg", "property": 0, "times": [0, 1], "values": [0, 0, 0, 1, 0, 0]}]})");
    Write("assets/characters/HeroController.asset.json", R"({"$type": "Engine.AnimatorController",
        "layers": [{"name": "Base", "defaultState": "Walk", "states": [{"name": "Walk", "clip": {"$asset": "Walk"}}]}]})");
    // The hero's controller is reached through an override controller without overrides of its
    // own, so the Walk clip has to be found through the controller underneath.
    Write("assets/characters/HeroBase.asset.json", R"({"$type": "Engine.AnimatorOverrideController",
        "runtimeController": {"$asset": "HeroController"}})");
    // The two dubs have different levels so that the mix tells which one sounds: 0.25 for English,
    // 0.5 for Japanese, 0.75 if both played.
    WriteLevel(work / "src/assets/audio/quarter_en.wav", 0.25f);
    WriteLevel(work / "src/assets/audio/half_jp.wav", 0.5f);
    Engine::AudioSystem::Open(Engine::AudioOutput::Loopback);
    GameStart::_IsApplicationPlaying = true;
    Play();
    std::vector<float> levels;
    // The mean of what was mixed since the last call. The samples are interleaved in pairs, so a
    // step of 2 reads one channel, and the divisor is half the size. An empty mix counts as
    // silence instead of dividing by zero.
    auto mean = [] {
        auto mixed = Engine::AudioSystem::TakeMixed();
        double sum = 0;
        for (std::size_t i = 0; i < mixed.size(); i += 2) sum += mixed[i];
        return mixed.empty() ? 0.0f : static_cast<float>(sum / (mixed.size() / 2));
    };
    ASSERT_TRUE(StepUntil([] { return !LuaResult("started").IsNone(); }));
    // The result is dropped on purpose: this empties the mix collected while the game was
    // starting, so that the first entry of levels begins at the started flag.
    mean();
    // The condition does the recording: whenever it is asked it takes the sound mixed since the
    // last time, then looks for the end of the script.
    ASSERT_TRUE(StepUntil([&] {
        levels.push_back(mean());
        return !LuaResult("done").IsNone();
    }));
    Engine::AudioSystem::Close();

    EXPECT_TRUE(LuaResult("controlAdded").AsBool());
    EXPECT_TRUE(LuaResult("haveBoom").AsBool());
    EXPECT_FALSE(LuaResult("haveNone").AsBool());
    EXPECT_TRUE(LuaResult("haveHero").AsBool());
    EXPECT_NEAR(LuaResult("length").AsFloat(), 3.0, 1e-6);
    // Walk is the hero's own clip (the leg walks); Bow has no match and keeps the placeholder.
    EXPECT_EQ(LuaResult("walkLeg").AsString(), "0.20,0.00,0.00");
    EXPECT_EQ(LuaResult("bowLeg").AsString(), "7.00,7.00,7.00");
    // Only the Japanese dub sounds: half level while the clips play, then silence.
    ASSERT_GE(levels.size(), 12u);
    // Entries 2 and 11 lie inside the sounding part and the silent part, away from the moment of
    // change, where one mix could hold some of both.
    EXPECT_NEAR(levels[2], 0.5f, 0.02f);
    EXPECT_NEAR(levels[11], 0.0f, 0.02f);
    // At 1.0: the move is halfway (linear over m_time 2), the dash ended one past its end
    // facing +z, the dart arrived at the foe's head, the hat sits on the hero's head.
    EXPECT_EQ(LuaResult("fly1").AsString(), "2.00,0.00,0.00");
    EXPECT_EQ(LuaResult("fly2").AsString(), "4.00,0.00,0.00");
    EXPECT_EQ(LuaResult("dash1").AsString(), "0.00,0.00,5.00");
    EXPECT_EQ(LuaResult("dashForward").AsString(), "0.00,0.00,1.00");
    // The dart flies from the hero's hand to the foe's head through a point 0.8 of the way,
    // raised by 0.2 of the distance d and moved sideways by d * 0.4 * (r - 0.2) for r in 0..1.
    const std::string arc = LuaResult("arc").AsString();
    // The first 30 characters are the start (1, 1, 0) and the end (10, 2, 0) with the space
    // between them. The distance d is the root of 9 * 9 + 1 * 1, about 9.06. The middle point
    // starts after one more space, at character 31.
    EXPECT_EQ(arc.substr(0, 30), "1.00,1.00,0.00 10.00,2.00,0.00") << arc;
    const double d = std::sqrt(82.0), x = std::stod(arc.substr(31));
    // The middle point's x has a random part, so only its range can be checked. The base is 1 +
    // 0.8 * 9 = 8.2; r = 0 moves it by -0.08 d and r = 1 by 0.32 d, which gives about 7.47 to
    // 11.11 with the margin of 0.01 for rounding.
    EXPECT_GE(x, 1 + 0.8 * 9 - 0.08 * d - 0.01);
    EXPECT_LE(x, 1 + 0.8 * 9 + 0.32 * d + 0.01);
    // The height has no random part: 1 + 0.8 * 1 + 0.2 * 9.06 is 3.61. The four characters before
    // the last comma are that number.
    EXPECT_EQ(arc.substr(arc.rfind(',') - 4), "3.61,0.00") << arc;
    EXPECT_LT(LuaResult("dartOff").AsFloat(), 1e-4);
    EXPECT_EQ(LuaResult("hatParent").AsString(), "Head");
    EXPECT_EQ(LuaResult("hatLocal").AsString(), "0.00,0.00,0.00");
    EXPECT_EQ(LuaResult("heard").AsString(), "1.0 action,1.5 late");
    EXPECT_NEAR(LuaResult("remain").AsFloat(), 1.0, 1e-4);
    EXPECT_TRUE(LuaResult("cur").AsBool());
    EXPECT_EQ(LuaResult("aPlaying").AsInt(), 0) << "the first director stopped at the end of the frame";
    EXPECT_EQ(LuaResult("bPlaying").AsInt(), 1);
    EXPECT_NEAR(LuaResult("skipped").AsFloat(), 2.9, 1e-4);
    // Each director gave back its own count: the player's load still holds the timeline, until
    // the player goes.
    StepUntil([] { return false; }, 2);
    EXPECT_EQ(BundleCount("Fight"), 1);
    // The script watches this global and lets its player go, which drops the last hold on the
    // bundle.
    Util::Lua::LuaManager::Instance()->DoString("finish = true");
    StepUntil([] { return false; }, 2);
    EXPECT_EQ(BundleCount("Fight"), 0);
}

TEST_F(DialogueTimelineTest, StepsOfOneStartTakeTheirIdsInTrackOrder) {
    using namespace Engine;
    using namespace DialogueTimeline;
    // Only the packing is needed here; no Lua game is started, and the timelines are built in
    // code.
    Pack();
    // Builds a control track with one clip of 0.5 s for each start time, in the given order, plays
    // it, and returns the track with the ids its clips received. The list is read in track order,
    // not by time.
    auto make = [](const std::vector<double>& starts) {
        auto track = MakeRef<DialogueCtrlTrack>();
        track->DialogueChapterID = 1;
        for (double s : starts) {
            auto c = MakeRef<TimelineClip>();
            c->start = s;
            c->duration = 0.5;
            c->asset = MakeRef<DialogueCtrlClip>();
            track->clips.push_back(c);
        }
        auto timeline = MakeRef<TimelineAsset>();
        timeline->tracks.push_back(track);
        auto d = SceneObject::Create("Stage")->AddComponent<PlayableDirector>();
        // The ids are read from the clips' behaviours, so the director has to play first.
        d->Play(timeline);
        std::vector<int> ids;
        for (const auto& c : track->clips)
            ids.push_back(Cast<DialogueCtrlClip>(c->asset)->clipBehaviour->data->dialogueId);
        // The director goes after each run, so the next call starts without it. The returned
        // reference keeps the track and its clips alive for the checks.
        SceneObject::Destroy(Ref<SceneObject>(d->Owner()));
        return std::make_pair(track, ids);
    };
    // By start time: the clip at 0 s first, then 2 s, then 4 s.
    auto [three, ids] = make({4, 0, 2});
    // Chapter 1 starts at 10000. The clip at 4 s is first in the track but last in time, so it
    // gets 10002, the one at 0 s gets 10000 and the one at 2 s gets 10001.
    EXPECT_EQ(ids, (std::vector<int>{10002, 10000, 10001}));
    EXPECT_EQ(three->name, "Ctrl");
    // The clip's duration is handed on to the data that Lua gets in its reports.
    EXPECT_EQ(Cast<DialogueCtrlClip>(three->clips[0]->asset)->clipBehaviour->data->clipLength, 0.5);
    // Forty steps at two start times, alternating in the track: each time keeps its track order.
    std::vector<double> starts;
    // With few equal starts an unstable sort could keep their order by luck; twenty at each time
    // make that unlikely.
    std::vector<int> want(40);
    for (int i = 0; i < 40; ++i) {
        starts.push_back(i % 2);
        // The even positions start at 0 s and take 10000 to 10019, the odd ones at 1 s and take
        // 10020 to 10039. Position 5, for example, is the third of the odd ones and gets 10000 +
        // 20 + 2 = 10022.
        want[static_cast<std::size_t>(i)] = 10000 + (i % 2) * 20 + i / 2;
    }
    EXPECT_EQ(make(starts).second, want);
}

TEST_F(DialogueTimelineTest, ASubtitledSoundReachesTheSubtitleGlobal) {
    // Two sounds go out together and differ in the last argument, which asks for a subtitle. The
    // click has false there, so it must leave no trace in the log. The log is joined again in each
    // Update, since the end of the line is reported some frames after Start.
    Write("assets/lua/LuaMain.lua", R"(
results = { heard = "" }
local heard = {}
function CVSubtitle(key, show, length) heard[#heard + 1] = string.format("%s %s %.2f", key, tostring(show), length) end
function Start()
    local A = Native.Util.Audio.AudioManager.Instance
    A:Init()
    A:PlaySoundWithMixer("line7_jp", "Voice", false, 0, true)
    A:PlaySoundWithMixer("click", "Voice", false, 0, false)
    local RH = Native.Util.Resource.ResourceHelper
    RH.UnSafeLoadPlayableAsync("Sections", function(t) results.playable = t.name .. " " .. t.duration end, 0, nil)
end
function Update() results.heard = table.concat(heard, ",") end
)");
    Write("assets/story/Sections.asset.json", Engine::ReadFile(Data() / "Sections.asset.json"));
    // Both sounds are sent to the group "Voice", so the mixer has to contain it.
    Write("assets/audio/main.mixer.json", R"({
        "groups": { "name": "Master", "children": [ { "name": "Voice" } ] }, "exposed": {} })");
    fs::copy_file(work / "src/assets/audio/click.wav", work / "src/assets/audio/line7_jp.wav");
    Engine::AudioSystem::Open(Engine::AudioOutput::Loopback);
    GameStart::_IsApplicationPlaying = true;
    Play();
    // The line (0.05 s) starts at its first step and ends a few frames later.
    EXPECT_TRUE(StepUntil([] {
        const Engine::Value v = LuaResult("heard");
        return !v.IsNone() && v.AsString().find("false") != std::string::npos;
    }));
    // The key is the sound's name without its language ending. The start carries the line's length
    // and the end carries 0.
    EXPECT_EQ(LuaResult("heard").AsString(), "line7 true 0.05,line7 false 0.00");
    EXPECT_EQ(LuaResult("playable").AsString(), "Sections 3.5");
    // The manager is released while the audio system is still open, and only if the script got far
    // enough to create one.
    if (Util::Audio::AudioManager::s_instance) Util::Audio::AudioManager::s_instance->Release();
    Engine::AudioSystem::Close();
}

TEST_F(DialogueTimelineTest, DrawTenEventsPostProcessClipsAndTimelinesInTurn) {
    Write("assets/lua/LuaMain.lua", Engine::ReadFile(Data() / "Effects.lua"));
    // The three Len timelines last 1, 2 and 3 s; their different lengths let the start times below
    // show that each one waits for the one before it.
    for (const char* name : {"Draw", "Len1", "Len2", "Len3"})
        Write(std::string("assets/story/") + name + ".asset.json",
              Engine::ReadFile(Data() / (std::string(name) + ".asset.json")));
    Play();
    // An eighth of a second is exact in binary, so sums of it carry no rounding error and the
    // times below can be compared for equality.
    Engine::Time::UseSteppedClock(0.125f); // frames that add up to whole seconds exactly
    ASSERT_TRUE(StepUntil([] { return !LuaResult("done").IsNone(); }, 300));
    EXPECT_TRUE(LuaResult("managerFirst").AsBool());
    // Both changes at 0.750 happen in one frame, and the exit of the old event is reported before
    // the enter of the new one.
    EXPECT_EQ(LuaResult("events").AsString(),
              "0.250 enter open,0.750 exit open,0.750 enter reveal,1.250 exit reveal");
    EXPECT_EQ(LuaResult("wrap").AsInt(), 1) << "the draw-ten track loops its director";
    // The default curve: the volume's weight is the clip's normalized time.
    EXPECT_EQ(LuaResult("drawTime").AsFloat(), 1.0);
    // A weight of 0.5 at 1 s means that the clip is halfway through at that moment.
    EXPECT_NEAR(LuaResult("weightAt1").AsFloat(), 0.5, 1e-6);
    EXPECT_EQ(LuaResult("volumeLayer").AsInt(), 3);
    EXPECT_TRUE(LuaResult("volumeGlobal").AsBool());
    EXPECT_EQ(LuaResult("volumePriority").AsFloat(), 1.0);
    EXPECT_TRUE(LuaResult("volumeAfter").AsBool()) << "the volume went with the clip's end";
    // Directors of 1, 2 and 3 s, 2 s apart: they start at 2, 5 and 9 s after Begin; the
    // sequence ends at 14 s. With no interval the first starts at once.
    EXPECT_EQ(LuaResult("starts").AsString(), "2.000,5.000,9.000");
    EXPECT_EQ(LuaResult("seqEnd").AsString(), "14.000");
    // One step of the clock, the first frame in which a start can be seen.
    EXPECT_EQ(LuaResult("quickStart").AsString(), "0.125");
}

TEST_F(DialogueTimelineTest, BadTimelinesBindingsAndDestroyedObjectsGiveClearErrors) {
    // The helper err turns a call into text, "ok" or the error message, so one bad call does not
    // stop the others. The second half plays a good timeline whose first start report destroys the
    // director that is sending it. Five frames then pass before the result is read, which shows
    // that updates continued afterwards.
    Write("assets/lua/LuaMain.lua", R"(
results = {}
local TP = Native.Util.TimelinePlayer.TimeLinePlayer
local E = Native.Engine
local player, d, ball
local frames = 0
local function err(f) local ok, e = pcall(f) return ok and "ok" or tostring(e) end
function PlayTimeline(data, isStart)
    -- the director's own object goes from inside its report
    if isStart then E.SceneObject.Destroy(d.sceneObject); results.destroyedInCallback = true end
end
function Start()
    player = TP.CreatePlayer(2)
    local bad = player:GetNextDirector()
    bad:ChangeTimeLineData(player:LoadResource("Bad"))
    results.wrongClip = err(function() bad:Play(0) end)
    results.badIndex = err(function() bad:SetBinding(9, nil) end)
    results.badMode = err(function() bad:SetMode(7) end)
    results.unknownName = err(function() bad:SetBinding("Nope", bad.sceneObject) end)
    results.noCtrl = err(function() bad:GoTo("Intro") end)
    results.missing = player:LoadResource("NoSuchTimeline") == nil
    d = player:GetNextDirector()
    d:ChangeTimeLineData(player:LoadResource("Seq01_0001"))
    d:Play(0)
end
function Update()
    frames = frames + 1
    if frames == 5 then
        results.alive = not pcall(function() return d.sceneObject end)
        results.done = true
    end
end
)");
    Write("assets/story/Seq01_0001.asset.json", Engine::ReadFile(Data() / "Seq01_0001.asset.json"));
    fs::copy_file(work / "src/assets/audio/click.wav", work / "src/assets/audio/line7_jp.wav");
    // The file itself can be read, as both classes exist; only the pairing is wrong, a CG clip on
    // a control track. The error is therefore expected from Play and not from the load.
    Write("assets/story/Bad.asset.json", R"({"$type": "Engine.TimelineAsset", "tracks": [
        {"$type": "DialogueTimeline.DialogueCtrlTrack", "name": "Ctrl", "clips": [
          {"$type": "Engine.TimelineClip", "start": 0, "duration": 1, "displayName": "Oops",
           "asset": {"$type": "DialogueTimeline.DialogueCGClip"}}]}]})");
    GameStart::_IsApplicationPlaying = true;
    Play();
    ASSERT_TRUE(StepUntil([] { return !LuaResult("done").IsNone(); }));
    // The message has to name the track, its class, the clip and the class found, so that the
    // place can be found in a long timeline.
    EXPECT_NE(LuaResult("wrongClip")
                  .AsString()
                  .find("track \"Ctrl\" (DialogueCtrlTrack) takes only DialogueCtrlClip clips; clip \"Oops\" "
                        "has DialogueCGClip"),
              std::string::npos)
        << LuaResult("wrongClip").AsString();
    // The index is out of range for a timeline with one track, and the message gives both numbers.
    EXPECT_NE(LuaResult("badIndex").AsString().find("track index 9 of 1"), std::string::npos);
    EXPECT_NE(LuaResult("badMode").AsString().find("wrap mode 7"), std::string::npos);
    // A binding for a name that no track has is passed over without an error, unlike a bad index.
    EXPECT_EQ(LuaResult("unknownName").AsString(), "ok");
    EXPECT_EQ(LuaResult("noCtrl").AsString(), "ok") << "logged, not thrown";
    // Loading a timeline that does not exist gives nil to Lua, not an error.
    EXPECT_TRUE(LuaResult("missing").AsBool());
    EXPECT_TRUE(LuaResult("destroyedInCallback").AsBool());
    // The flag is true when reading the director's object fails, so true here means that the
    // director is gone.
    EXPECT_TRUE(LuaResult("alive").AsBool())
        << "the director is gone, its handle throws, and the game went on";
}

TEST_F(DialogueTimelineTest, AnUnknownTrackClassIsNamedWithItsPlace) {
    // Four ways to be unreadable: an unknown track class, an unknown clip class inside a known
    // track, a number where the list of clips belongs, and text that breaks off.
    for (const char* bad :
         {R"({"$type": "Engine.TimelineAsset", "tracks": [{"$type": "DialogueTimeline.NoSuchTrack"}]})",
          R"({"$type": "Engine.TimelineAsset", "tracks": [{"$type": "DialogueTimeline.DialogueCGTrack",
                                "clips": [{"$type": "Engine.TimelineClip", "asset": {"$type": "NoSuchClip"}}]}]})",
          R"({"$type": "Engine.TimelineAsset", "tracks": [{"$type": "TimeCtrlTrack", "clips": 3}]})",
          R"({"$type": "Engine.TimelineAsset", "tracks": [)"}) {
        try {
            Engine::Template::ParseAsset(bad, "Bad.asset.json", nullptr);
            // Reached only when the parser accepted the text, which is the failure here.
            ADD_FAILURE() << "read: " << bad;
        } catch (const Engine::Error& e) {
            // Whatever the cause, the message must name the asset's file.
            EXPECT_NE(std::string(e.what()).find("Bad.asset.json"), std::string::npos) << e.what();
        }
    }
}

TEST_F(DialogueTimelineTest, ARoleFadesThroughItsAlphaAndABlushComesAndGoesOnTime) {
    // The script counts its own frames and acts at fixed ones; a frame is 0.1 s, so the 0.5 s fade
    // takes five. The fade-out begins at frame 8, and the fade-in at frame 10 interrupts it when
    // it is two frames old. Alpha is read back from the renderer's property block, which shows
    // what drawing will use. The blush is logged in each frame as type, visibility and alpha.
    Write("assets/lua/LuaMain.lua", R"(
results = {}
local E = Native.Engine
local role, body, fade, face, shy
local frames, log, fades = 0, {}, {}
local function alpha()
    local b = E.MaterialPropertyBlock()
    body:GetPropertyBlock(b)
    return b:GetFloat("GlobalAlpha")
end
function Start()
    role = E.SceneObject.Create("Role")
    local mesh = E.SceneObject.Create("Body")
    mesh.transform:SetParent(role.transform, false)
    body = mesh:AddComponent(E.SkinnedMeshRenderer)
    fade = role:AddComponent(Native.DialogueRoleMatCtrl)
    results.first = alpha()
    fade:SetAlphaDuration(0.5)
    fade:PlayFadeIn(function() fades[#fades + 1] = "in" end)
    local f = E.SceneObject.Create("Face")
    f.transform:SetParent(role.transform, false)
    face = f:AddComponent(Native.DialogueFaceControl)
    local list = {}
    for i = 1, 2 do
        local o = E.SceneObject.Create("Shy" .. i)
        o.transform:SetParent(f.transform, false)
        local r = o:AddComponent(E.MeshRenderer)
        r.sharedMaterial = E.Material()
        list[i] = r
    end
    face.LookShy = list
    shy = list[2]
    face:PlayShyAnim(1, 0.5, 0.3, 2, 0.4)
    -- the small-model pictures
    local nor = E.SceneObject.Create("NorFace")
    nor.transform:SetParent(f.transform, false)
    face.norFace = nor
    for _, n in ipairs({"Q_Face", "Q_Head"}) do
        local o = E.SceneObject.Create(n)
        o.transform:SetParent(f.transform, false)
        o:SetActive(false)
        local r = o:AddComponent(E.MeshRenderer)
        r.sharedMaterial = E.Material()
        face[n] = r
    end
    face:PlayQModel("wall", "wall")
    results.qBefore = tostring(face.Q_Face.sceneObject.activeSelf) .. " " .. tostring(nor.activeSelf)
end
function Update()
    frames = frames + 1
    if frames == 3 then results.mid = alpha() end
    if frames == 4 then
        local q = face.Q_Face
        results.qAfter = string.format("%s %s %s %s", tostring(q.sceneObject.activeSelf),
            tostring(face.norFace.activeSelf), q.material.mainTexture.name, face.Q_Head.material.mainTexture.name)
        face:ResetQModel()
        results.qReset = tostring(q.sceneObject.activeSelf) .. " " .. tostring(face.norFace.activeSelf)
        face:PlayQModel("wall", "nothing")  -- the face at once (already shown); the head is missing
    end
    if frames == 6 then
        results.qAgain = tostring(face.Q_Face.sceneObject.activeSelf) .. " " .. face.Q_Head.material.mainTexture.name
    end
    if frames == 8 then
        results.full = alpha()
        fade:PlayFadeOut(function() fades[#fades + 1] = "out" end)
    end
    if frames == 10 then fade:PlayFadeIn(function() fades[#fades + 1] = "never" end) end
    if frames == 11 then results.after = alpha() end
    log[#log + 1] = string.format("%d %s %.2f", face.LookShyType, tostring(shy.sceneObject.activeSelf), shy.sharedMaterial.color.a)
    if frames == 36 then
        results.fades = table.concat(fades, ",")
        results.blush = table.concat(log, ",")
        results.done = true
    end
end
)");
    Play();
    ASSERT_TRUE(StepUntil([] { return !LuaResult("done").IsNone(); }));
    EXPECT_FLOAT_EQ(static_cast<float>(LuaResult("first").AsFloat()), 1.0f) << "applied when enabled";
    EXPECT_GT(LuaResult("mid").AsFloat(), 0.0);
    EXPECT_LT(LuaResult("mid").AsFloat(), 1.0) << "on its way, a frame behind the tween";
    EXPECT_FLOAT_EQ(static_cast<float>(LuaResult("full").AsFloat()), 1.0f);
    // The fade-in asked for during the fade-out completes that fade (transparent) instead.
    EXPECT_FLOAT_EQ(static_cast<float>(LuaResult("after").AsFloat()), 0.0f);
    // The interrupted fade-out still calls its callback, while the callback of the fade-in that
    // interrupted it is not called, so "never" is missing.
    EXPECT_EQ(LuaResult("fades").AsString(), "in,out");
    // The small-model pictures arrive, then the normal face comes back; a missing picture keeps
    // the one before.
    EXPECT_EQ(LuaResult("qBefore").AsString(), "false true") << "the pictures load first";
    // Once the pictures are there, the small face is shown, the normal face is hidden, and both
    // renderers carry the loaded picture.
    EXPECT_EQ(LuaResult("qAfter").AsString(), "true false wall wall");
    EXPECT_EQ(LuaResult("qReset").AsString(), "false true");
    // The second request finds the face picture but none for the head, so the head keeps "wall".
    EXPECT_EQ(LuaResult("qAgain").AsString(), "true wall");
    // Blush 1: 0.5 s of delay, in over 0.3 s, 2 s of stay, out over 0.4 s, then hidden.
    std::vector<std::string> blush;
    std::stringstream in(LuaResult("blush").AsString());
    // The entries contain spaces but no commas, so splitting at commas gives one entry for each
    // frame.
    for (std::string f; std::getline(in, f, ',');) blush.push_back(f);
    // Entry i belongs to frame i + 1, at (i + 1) * 0.1 s, and the indices below rely on that.
    ASSERT_EQ(blush.size(), 36u);
    EXPECT_EQ(blush[4], "1 true 0.00") << "still waiting at 0.5 s";
    EXPECT_NE(blush[5], "1 true 0.00") << "fading in";
    // The fade-in ends at 0.5 + 0.3 = 0.8 s, which is frame 8 or entry 7. The stay lasts until 2.8
    // s, frame 28, and the check stops one frame short of it.
    for (std::size_t i = 7; i <= 26; ++i) EXPECT_EQ(blush[i], "1 true 1.00") << "staying, frame " << i + 1;
    // Entry 28 is 2.9 s, a quarter of the way through the fade-out.
    EXPECT_NE(blush[28], "1 true 1.00") << "fading out";
    // The fade-out ends at 2.8 + 0.4 = 3.2 s, frame 32 or entry 31. From there on the type is back
    // to -1 and the object is hidden.
    for (std::size_t i = 31; i < 36; ++i) EXPECT_EQ(blush[i], "-1 false 0.00") << "gone, frame " << i + 1;
}
