// Timelines as data assets, the director's graph, the order in which clip starts and ends are
// heard across jumps, loops and stops, weights and extrapolation, the stock tracks, and Lua
// hearing the clips on the stepped clock.
#include "engine/animation/animator.h"
#include "engine/assets/template.h"
#include "engine/base/log.h"
#include "engine/lua/lua_env.h"
#include "engine/media/audio_source.h"
#include "engine/media/audio_system.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/scene/transform.h"
#include "engine/timeline/playable_director.h"
#include "timeline_probe.h"

#include <gtest/gtest.h>

using namespace Engine;
using TimelineProbe::Talk;
using TimelineProbe::TalkTrack;

namespace {

// Three talk clips (two of one start time, listed out of start order), a muted child track, and
// a line record shared by two templates.
constexpr const char* kTalk = R"({"$type": "Engine.TimelineAsset", "tracks": [
  {"$type": "TimelineProbe.TalkTrack", "name": "Talk",
   "clips": [
     {"$type": "Engine.TimelineClip", "start": 0, "duration": 0.5, "displayName": "A",
      "asset": {"$type": "Engine.TemplatePlayableAsset",
                "template": {"$type": "TimelineProbe.Talk", "line": 1,
                              "record": {"$type": "TimelineProbe.Line", "text": "hello"}}}},
     {"$type": "Engine.TimelineClip", "start": 0.5, "duration": 0.3, "displayName": "C",
      "asset": {"$type": "Engine.TemplatePlayableAsset", "template": {"$type": "TimelineProbe.Talk", "line": 3}}},
     {"$type": "Engine.TimelineClip", "start": 0.5, "duration": 0.5, "displayName": "B",
      "asset": {"$type": "Engine.TemplatePlayableAsset", "template": {"$type": "TimelineProbe.Talk"}}}],
   "childTracks": [
     {"$type": "Engine.PlayableTrack", "name": "Hidden", "muted": true,
      "clips": [{"$type": "Engine.TimelineClip", "start": 0.2, "duration": 0.2, "displayName": "M"}]}]}]})";

struct TimelineTest : ::testing::Test {
    Ref<TimelineAsset> asset;
    Ref<SceneObject> stage;
    Ref<PlayableDirector> director;
    std::vector<std::string> log;
    Callback<void(Ref<PlayableDirector>, Ref<TimelineClip>)> onStart{
        [this](Ref<PlayableDirector>, Ref<TimelineClip> c) { log.push_back("start " + c->displayName); }};
    Callback<void(Ref<PlayableDirector>, Ref<TimelineClip>)> onEnd{
        [this](Ref<PlayableDirector>, Ref<TimelineClip> c) { log.push_back("end " + c->displayName); }};

    void SetUp() override {
        Log::SetTerminal(false);
        Time::UseSteppedClock(0.1f);
        Time::Reset();
        SceneManager::CreateScene("Timeline");
        Talk::heard.clear();
        Talk::frames = 0;
        TalkTrack::weights.clear();
        asset = Cast<TimelineAsset>(Template::ParseAsset(kTalk, "talk.asset.json", nullptr));
        ASSERT_TRUE(asset);
        asset->name("Talk");
        stage = SceneObject::Create("Stage");
        director = stage->AddComponent<PlayableDirector>();
        director->playOnAwake(false);
        director->clipStarted.Add(onStart);
        director->clipEnded.Add(onEnd);
    }
    void TearDown() override {
        FrameLoop::Shutdown();
        Log::SetTerminal(true);
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) FrameLoop::Step();
    }
    std::vector<std::string> Take() { return std::exchange(log, {}); }
};

using Lines = std::vector<std::string>;

} // namespace

TEST_F(TimelineTest, TheAssetIsWalkableDataAndPlayBuildsTheGraphAtOnce) {
    ASSERT_EQ(asset->tracks.size(), 1u);
    const auto& talk = asset->tracks[0];
    EXPECT_EQ(talk->name, "Talk");
    ASSERT_EQ(talk->clips.size(), 3u);
    EXPECT_EQ(talk->clips[2]->end(), 1.0);
    EXPECT_EQ(asset->duration(), 1.0);
    ASSERT_EQ(asset->GetOutputTracks().size(), 2u);
    EXPECT_EQ(asset->GetOutputTracks()[1]->name, "Hidden");

    director->Play(asset);
    EXPECT_TRUE(director->playableGraphValid());
    // The mixer is made first and set the unset template's line; then the clips, then the notices.
    EXPECT_EQ(Talk::heard, (Lines{"create mixer", "create 1", "create 3", "create 99"}));
    auto a = director->GetClipPlayable(talk->clips[0]);
    auto behaviour = Cast<Talk>(a->behaviour());
    auto tmpl = Cast<Talk>(Cast<TemplatePlayableAsset>(talk->clips[0]->asset)->template_);
    ASSERT_TRUE(behaviour && tmpl);
    EXPECT_NE(behaviour, tmpl) << "each playable has its own copy";
    EXPECT_EQ(behaviour->record, tmpl->record) << "records it refers to stay shared";
    EXPECT_EQ(a->director(), director);
    EXPECT_TRUE(log.empty()) << "nothing is evaluated before the frame's director step";
}

TEST_F(TimelineTest, StartsAndEndsAreHeardOnceInOrderAcrossJumpsLoopsAndStops) {
    director->extrapolationMode(DirectorWrapMode::Loop);
    bool jumped = false;
    Callback<void(Ref<PlayableDirector>, Ref<TimelineClip>)> jumpBack{
        [&](Ref<PlayableDirector> d, Ref<TimelineClip> c) {
            if (c->displayName == "B" && !jumped) {
                jumped = true;
                d->time(0.2); // inside the evaluation: it takes effect after it
                log.push_back("seek");
            }
        }};
    director->clipStarted.Add(jumpBack);
    director->Play(asset);
    Frames(1);
    EXPECT_EQ(Take(), (Lines{"start A"}));
    Frames(3);
    EXPECT_EQ(Take(), Lines{}) << "the muted track reports nothing";
    Frames(1); // 0.5: A ends, then the two of one start time in track order
    EXPECT_EQ(Take(), (Lines{"end A", "start C", "start B", "seek"}));
    EXPECT_EQ(director->time(), 0.2) << "the seek waits for the next evaluation";
    Frames(1); // exactly 0.2
    EXPECT_EQ(Take(), (Lines{"end C", "end B", "start A"}));
    EXPECT_EQ(director->time(), 0.2);
    Frames(3); // 0.5
    EXPECT_EQ(Take(), (Lines{"end A", "start C", "start B"}));
    Frames(3); // 0.8
    EXPECT_EQ(Take(), (Lines{"end C"}));
    Frames(2); // 1.0 loops to 0 and keeps the graph
    EXPECT_EQ(Take(), (Lines{"end B", "start A"}));
    EXPECT_TRUE(director->playableGraphValid());
    EXPECT_EQ(Talk::heard.back(), "play 1");

    // Stop reports no ends and destroys the graph; a new play starts over.
    director->Stop();
    EXPECT_FALSE(director->playableGraphValid());
    EXPECT_EQ(Take(), Lines{});
    director->Play();
    Frames(1);
    EXPECT_EQ(Take(), (Lines{"start A"}));

    // Muting is read at every evaluation: the muted clip falls silent without a report.
    asset->tracks[0]->muted = true;
    Frames(1);
    EXPECT_EQ(Take(), Lines{});
    asset->tracks[0]->muted = false;
    Frames(1);
    EXPECT_EQ(Take(), (Lines{"start A"}));
}

TEST_F(TimelineTest, WeightsAreExactlyZeroOutsideEaseAndHoldAtTheEnd) {
    const auto& clips = asset->tracks[0]->clips;
    clips[0]->easeInDuration = 0.2;
    clips[0]->easeOutDuration = 0.1;
    struct Case {
        double t;
        float w;
    };
    for (const Case& c :
         {Case{-0.1, 0}, {0, 0}, {0.1, 0.5f}, {0.2, 1}, {0.3, 1}, {0.45, 0.5f}, {0.5, 0}, {0.7, 0}})
        EXPECT_NEAR(clips[0]->WeightAt(c.t, clips[0]->start, clips[0]->end()), c.w, 1e-6) << c.t;
    EXPECT_EQ(clips[0]->WeightAt(0.5, 0, 0.5), 0.0f) << "the cover ends before its end";

    // Extrapolation widens the cover to the neighbours and runs the local time as set.
    TimelineClip loop;
    loop.start = 1;
    loop.duration = 2;
    loop.clipIn = 0.5;
    loop.postExtrapolationMode = ClipExtrapolation::Loop;
    EXPECT_DOUBLE_EQ(loop.LocalTime(3.5), 1.0);
    loop.postExtrapolationMode = ClipExtrapolation::PingPong;
    EXPECT_DOUBLE_EQ(loop.LocalTime(3.5), 2.0);
    loop.postExtrapolationMode = ClipExtrapolation::Hold;
    EXPECT_DOUBLE_EQ(loop.LocalTime(9), 2.5);
    loop.preExtrapolationMode = ClipExtrapolation::Continue;
    EXPECT_DOUBLE_EQ(loop.LocalTime(0.5), 0.0);

    // Hold keeps the last clip and its weight at the end: no end is reported.
    director->extrapolationMode(DirectorWrapMode::Hold);
    director->Play(asset);
    Frames(14);
    EXPECT_EQ(Take(), (Lines{"start A", "end A", "start C", "start B", "end C"}));
    EXPECT_EQ(director->time(), 1.0);
    ASSERT_FALSE(TalkTrack::weights.empty());
    EXPECT_EQ(TalkTrack::weights.back(), (std::vector<float>{0, 0, 1}));
    EXPECT_NEAR(TalkTrack::weights[0][0], 0.5f, 1e-5) << "the first frame is half way into the ease";

    // None passes the end (B ends with it), then stops: the graph goes.
    director->Stop();
    director->extrapolationMode(DirectorWrapMode::None);
    director->Play();
    Frames(14);
    EXPECT_FALSE(director->playableGraphValid());
    EXPECT_EQ(Take(), (Lines{"start A", "end A", "start C", "start B", "end C", "end B"}));
}

TEST_F(TimelineTest, ADirectorDestroyedInItsOwnCallbackEndsAfterTheEvaluation) {
    // Destroy waits for the frame's end: the evaluation finishes, then nothing more is heard.
    int heard = 0;
    Callback<void(Ref<PlayableDirector>, Ref<TimelineClip>)> destroy{
        [&](Ref<PlayableDirector> d, Ref<TimelineClip> c) {
            ++heard;
            if (c->displayName == "C") SceneObject::Destroy(d->sceneObject());
        }};
    director->clipStarted.Add(destroy);
    director->Play(asset);
    Frames(15);
    EXPECT_FALSE(director);
    EXPECT_EQ(Take(), (Lines{"start A", "end A", "start C", "start B"}));
    EXPECT_EQ(heard, 3);

    // At once, from inside: the graph goes after the evaluation; no listener hears more.
    auto second = SceneObject::Create("Second")->AddComponent<PlayableDirector>();
    second->clipStarted.Add(onStart);
    Callback<void(Ref<PlayableDirector>, Ref<TimelineClip>)> now{
        [&](Ref<PlayableDirector> d, Ref<TimelineClip> c) {
            if (c->displayName == "C") SceneObject::DestroyImmediate(d->sceneObject());
        }};
    second->clipStarted.Add(now);
    second->Play(asset);
    Frames(15);
    EXPECT_FALSE(second);
    EXPECT_EQ(Take(), (Lines{"start A", "start C"}));

    // Wrong data: a clip without a valid duration names the timeline and the track.
    auto bad = Cast<TimelineAsset>(Template::ParseAsset(
        R"({"$type": "Engine.TimelineAsset", "tracks": [{"$type": "Engine.PlayableTrack", "name": "T",
            "clips": [{"$type": "Engine.TimelineClip", "start": 0, "duration": -1, "displayName": "neg"}]}]})",
        "bad.asset.json", nullptr));
    bad->name("Bad");
    auto other = SceneObject::Create("Other")->AddComponent<PlayableDirector>();
    try {
        other->Play(bad);
        ADD_FAILURE() << "a negative duration was played";
    } catch (const FormatError& e) {
        EXPECT_NE(std::string(e.what()).find("Bad"), std::string::npos) << e.what();
    }
    EXPECT_THROW(
        Template::ParseAsset(R"({"$type": "Engine.TimelineAsset", "tracks": [{"$type": "No.Such"}]})",
                             "unknown.asset.json", nullptr),
        Error);
}

TEST_F(TimelineTest, AnAnimationTrackLaysItsClipOverTheBoundPoseByWeight) {
    MemoryAssets assets;
    auto raise = Template::ParseAsset(R"({"$type": "Engine.AnimationClip", "length": 1,
        "bones": [{"path": "Arm", "property": 0, "times": [0, 1], "values": [0, 0, 0, 2, 0, 0]}]})",
                                      "raise.json", nullptr);
    assets.AddAsset("raise", raise);
    auto timeline = Cast<TimelineAsset>(Template::ParseAsset(R"({"$type": "Engine.TimelineAsset", "tracks": [
        {"$type": "Engine.AnimationTrack", "name": "Hero",
         "clips": [{"$type": "Engine.TimelineClip", "start": 0, "duration": 1, "easeOutDuration": 0.5,
                    "asset": {"$type": "Engine.AnimationPlayableAsset", "clip": {"$asset": "raise"}}}]}]})",
                                                             "hero.asset.json", &assets));
    auto hero = SceneObject::Create("Hero");
    auto arm = SceneObject::CreateChild("Arm", hero->transform());
    auto animator = hero->AddComponent<Animator>();
    director->SetBindingByName("Hero", animator); // none yet: no asset
    director->playableAsset(timeline);
    EXPECT_EQ(director->SetBindingByName("Hero", animator), 1);
    director->Play();
    Frames(4); // 0.4, weight 1
    EXPECT_NEAR(arm->transform()->localPosition().x, 0.8f, 1e-4);
    // Easing out, each frame goes its weight's part of the way from the pose (with no controller,
    // what the last frame left) to the clip: 0.5 at 1, 0.6 at 0.8, 0.7 at 0.6.
    Frames(3);
    EXPECT_NEAR(arm->transform()->localPosition().x, 1.16f + 0.6f * (1.4f - 1.16f), 1e-4);

    // A destroyed bound object is passed over with a warning, never a crash.
    SceneObject::Destroy(hero);
    Frames(2);
    EXPECT_TRUE(director->playableGraphValid());
}

TEST_F(TimelineTest, LuaHearsEachClipsStartAndEndOnceInOrderOnTheSteppedClock) {
    auto env = MakeRef<LuaEnv>();
    env->SetGlobal("Timeline", Value(Ref<Object>(asset)));
    env->SetGlobal("Frames", Value(Ref<Function>(MakeRef<Reflect::NativeFunction<void, int>>(
                                 Callback<void(int)>([](int n) { Frames(n); })))));
    try {
        env->DoString(R"lua(
            local E = Native.Engine
            local heard = {}
            local stage = E.SceneObject.Create("LuaStage")
            local d = stage:AddComponent(E.PlayableDirector)
            d.extrapolationMode = E.DirectorWrapMode.Loop
            d.clipStarted:Add(function(_, clip) heard[#heard + 1] = "start " .. clip.displayName end)
            d.clipEnded:Add(function(_, clip) heard[#heard + 1] = "end " .. clip.displayName end)
            d:Play(Timeline)
            Frames(12)
            d.time = 0.6
            Frames(1)
            d:Stop()
            Frames(1)
            local want = "start A,end A,start C,start B,end C,end B,start A,end A,start C,start B"
            assert(table.concat(heard, ",") == want, table.concat(heard, ","))
            assert(d.time == 0 and not d.playableGraphValid)
        )lua",
                      "timeline");
    } catch (const LuaError& e) {
        ADD_FAILURE() << e.Message();
    }
    env->Dispose();
}

namespace {
Ref<AudioClip> Level(const char* name, float level) {
    AudioClip::Pcm pcm;
    pcm.rate = AudioSystem::LoopbackRate;
    pcm.channels = 1;
    pcm.samples.assign(AudioSystem::LoopbackRate, static_cast<std::int16_t>(level * 32767));
    return AudioClip::Create(name, std::move(pcm));
}
float MeanLeft() {
    auto mixed = AudioSystem::TakeMixed();
    double sum = 0;
    for (std::size_t i = 0; i < mixed.size(); i += 2) sum += mixed[i];
    return mixed.empty() ? 0.0f : static_cast<float>(sum / (mixed.size() / 2));
}
} // namespace

TEST_F(TimelineTest, AudioTracksSoundTheirClipsOnTimeAndAMutedTrackStaysSilent) {
    AudioSystem::Open(AudioOutput::Loopback);
    MemoryAssets assets;
    assets.AddAsset("half", Level("half", 0.5f));
    assets.AddAsset("quarter", Level("quarter", 0.25f));
    auto timeline = Cast<TimelineAsset>(Template::ParseAsset(R"({"$type": "Engine.TimelineAsset", "tracks": [
        {"$type": "Engine.AudioTrack", "name": "Voice", "clips": [{"$type": "Engine.TimelineClip", "start": 0.2,
          "duration": 0.3, "asset": {"$type": "Engine.AudioPlayableAsset", "clip": {"$asset": "half"}}}]},
        {"$type": "Engine.AudioTrack", "name": "Voice$dub", "muted": true, "clips": [{"$type": "Engine.TimelineClip",
          "start": 0, "duration": 1, "asset": {"$type": "Engine.AudioPlayableAsset", "clip": {"$asset": "quarter"}}}]}]})",
                                                             "voice.asset.json", &assets));
    auto own = stage->AddComponent<AudioSource>(); // the director's own source sounds the unbound track
    auto dub = SceneObject::Create("Dub")->AddComponent<AudioSource>();
    director->playableAsset(timeline);
    director->SetBindingByName("Voice$dub", dub);
    director->Play();
    std::vector<float> levels;
    for (int i = 0; i < 7; ++i) {
        Frames(1);
        levels.push_back(MeanLeft());
    }
    // Evaluated at 0.1 .. 0.7: the voice starts at 0.2 and ends at 0.5; the muted dub never sounds.
    const std::vector<float> want{0, 0.5f, 0.5f, 0.5f, 0, 0, 0};
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(levels[i], want[i], 0.02f) << "frame " << i + 1;
    EXPECT_FALSE(dub->isPlaying());
    AudioSystem::Close();
}
