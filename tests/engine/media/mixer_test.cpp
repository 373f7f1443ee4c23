/*
 * Checks the mixer's group tree and its decibel arithmetic by numbers alone, with no sound played.
 * The tests parse one JSON mixer or build small ones in code, then look groups up by name, move
 * exposed volumes and read the gain that results along the chain from a group to the master. The
 * last two cover lifetime, where a group's handle follows its mixer, and refused input.
 */
#include "engine/base/error.h"
#include "engine/media/audio_mixer.h"

#include <gtest/gtest.h>

using namespace Engine;

namespace {
const char* kMain = R"({
    "groups": { "name": "Master", "volume": 0, "children": [
        { "name": "Music", "children": [ { "name": "Battle", "volume": -3 } ] },
        { "name": "Sfx" }, { "name": "Voice" } ] },
    "exposed": { "MasterVol": "Master", "MusicVol": "Music", "SfxVol": "Sfx", "VoiceVol": "Voice" } })";

// Keeps the order of the search, so the comparisons below also pin that a parent comes before its
// children.
std::vector<std::string> Paths(const std::vector<Ref<AudioMixerGroup>>& groups) {
    std::vector<std::string> paths;
    for (auto& g : groups) paths.push_back(g->path());
    return paths;
}
} // namespace

TEST(AudioMixerTest, GroupsAreFoundByWholeNamesOfTheirPath) {
    auto mixer = AudioMixer::Parse("main", kMain);
    EXPECT_EQ(Paths(mixer->FindMatchingGroups("Master")),
              (std::vector<std::string>{"Master", "Master/Music", "Master/Music/Battle", "Master/Sfx",
                                        "Master/Voice"}));
    // A match brings its descendants along: Battle is listed because it lies under Music.
    EXPECT_EQ(Paths(mixer->FindMatchingGroups("Music")),
              (std::vector<std::string>{"Master/Music", "Master/Music/Battle"}));
    EXPECT_EQ(Paths(mixer->FindMatchingGroups("Music/Battle")),
              (std::vector<std::string>{"Master/Music/Battle"}));
    EXPECT_TRUE(mixer->FindMatchingGroups("Mus").empty());
    EXPECT_EQ(mixer->FindGroup("Battle")->parent()->name(), "Music");
    EXPECT_EQ(mixer->FindGroup("Battle")->audioMixer(), mixer);
    EXPECT_FALSE(mixer->FindGroup("Nothing"));
}

TEST(AudioMixerTest, ExposedParametersInDecibels) {
    auto mixer = AudioMixer::Parse("main", kMain);
    auto battle = mixer->FindGroup("Battle");
    // 10^(-3/20) = 0.7079; Music and Master stand at 0 dB, a factor of 1.
    EXPECT_NEAR(battle->EffectiveGain(), 0.7079f, 1e-4f); // its stored -3 dB
    float db = 1;
    ASSERT_TRUE(mixer->GetFloat("MusicVol", db));
    EXPECT_EQ(db, 0.0f);

    // Volumes are held to -80..20 dB. NaN has to end at the floor, since a stored NaN would spread
    // into each gain multiplied by it.
    struct Case {
        float set, stored;
    } cases[] = {{-15, -15}, {-200, -80}, {35, 20}, {std::nanf(""), -80}};
    for (auto& c : cases) {
        ASSERT_TRUE(mixer->SetFloat("MusicVol", c.set));
        ASSERT_TRUE(mixer->GetFloat("MusicVol", db));
        EXPECT_EQ(db, c.stored);
    }
    // -6.0206 dB is a gain of 0.5 and -20 dB is 0.1, so Battle ends at 0.5 * 0.1 * 0.7079 =
    // 0.0354.
    mixer->SetFloat("MusicVol", -6.0206f);
    mixer->SetFloat("MasterVol", -20);
    EXPECT_NEAR(battle->EffectiveGain(), 0.5f * 0.1f * 0.7079f, 1e-4f); // the chain multiplies
    // Clearing drops the set value and returns to the asset's own 0 dB for Music, while Master
    // keeps its -20.
    EXPECT_TRUE(mixer->ClearFloat("MusicVol"));
    EXPECT_NEAR(battle->EffectiveGain(), 0.1f * 0.7079f, 1e-4f);
    // The floor counts as silence: exactly 0, not the 0.0001 that the formula gives for -80 dB.
    mixer->SetFloat("MasterVol", -80);
    EXPECT_EQ(battle->EffectiveGain(), 0.0f);

    // Battle exists as a group but is not exposed, so its volume is out of reach by parameter
    // name.
    EXPECT_FALSE(mixer->SetFloat("BattleVol", 0));
    EXPECT_FALSE(mixer->GetFloat("BattleVol", db));
    EXPECT_FALSE(mixer->ClearFloat("BattleVol"));
    EXPECT_EQ(mixer->ExposedParameters().size(), 4u);
}

TEST(AudioMixerTest, GroupsEndWithTheirMixer) {
    auto mixer = AudioMixer::Parse("main", kMain);
    auto music = mixer->FindGroup("Music");
    mixer->Unload();
    EXPECT_FALSE(mixer);
    EXPECT_FALSE(music);
    // The handle already tests false, yet the object behind it still answers, with silence.
    EXPECT_EQ(music.Get()->EffectiveGain(), 0.0f);

    Ref<AudioMixerGroup> kept;
    {
        auto temporary = AudioMixer::Create("temporary");
        kept = temporary->AddGroup(temporary->master(), "Ui");
    }
    EXPECT_FALSE(kept); // the mixer is gone, its group's handle says so and reads no freed memory
    EXPECT_FALSE(kept.Get()->audioMixer());
}

TEST(AudioMixerTest, BadAssetsAndBuildsAreRefused) {
    // In order: a list at the top, a list for groups, no name, a volume in words, children that
    // are no list, a repeated name, an unknown exposed group, a number for a group, and a missing
    // closing brace.
    const char* bad[] = {
        "[]",
        R"({"groups": []})",
        R"({"groups": {"volume": 0}})",
        R"({"groups": {"name": "Master", "volume": "loud"}})",
        R"({"groups": {"name": "Master", "children": {"name": "Music"}}})",
        R"({"groups": {"name": "Master", "children": [{"name": "Master"}]}})",
        R"({"groups": {"name": "Master"}, "exposed": {"MusicVol": "Music"}})",
        R"({"groups": {"name": "Master"}, "exposed": {"MasterVol": 3}})",
        R"({"groups": {"name": "Master"})",
    };
    for (const char* text : bad) EXPECT_THROW(AudioMixer::Parse("bad", text), FormatError) << text;

    auto a = AudioMixer::Create("a");
    auto b = AudioMixer::Create("b");
    // A parent or an exposed group must belong to the same mixer, and a name already taken is
    // refused.
    EXPECT_THROW(a->AddGroup(b->master(), "Music"), ArgumentError);
    EXPECT_THROW(a->AddGroup(a->master(), "Master"), ArgumentError);
    EXPECT_THROW(a->AddGroup(nullptr, "Music"), ArgumentError);
    EXPECT_THROW(a->ExposeVolume("MasterVol", b->master()), ArgumentError);
    EXPECT_EQ(AudioMixer::DecibelsToGain(-80), 0.0f);
    EXPECT_NEAR(AudioMixer::DecibelsToGain(-29.67f), 0.0328f, 1e-4f);
    EXPECT_NEAR(AudioMixer::DecibelsToGain(6.0206f), 2.0f, 1e-4f);
}
