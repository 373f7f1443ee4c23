#include "engine/base/error.h"
#include "engine/media/audio_clip.h"
#include "engine/media/audio_source.h"
#include "media_fixture.h"

#include <cmath>

using namespace Engine;

namespace {
constexpr std::size_t kFrame = 4800; // output frames mixed per game frame (0.1 s at 48 kHz)

Ref<AudioClip> LoadFixture(const std::string& name, AudioLoadType type = AudioLoadType::Automatic) {
    return AudioClip::Load(name, MediaLocation::File(Fixture(name)), type);
}

// The level of a game frame's mix, past the samples in which the mixer eases a change.
float Level(const std::vector<float>& s, std::size_t frame) {
    return Mean(s, frame * kFrame + 3 * kFrame / 4, (frame + 1) * kFrame);
}
} // namespace

class AudioTest : public MediaTest {
protected:
    Ref<AudioSource> Source(const std::string& clip, AudioLoadType type = AudioLoadType::Automatic) {
        auto s = object->AddComponent<AudioSource>();
        s->clip(LoadFixture(clip, type));
        return s;
    }
};

TEST_F(AudioTest, DecodesEveryFormatWholeOrStreamed) {
    struct Case {
        const char* file;
        int channels, rate;
        float seconds;
        AudioLoadType type;
    } cases[] = {
        {"dc.wav", 1, 48000, 2.0f, AudioLoadType::DecompressOnLoad},
        {"stereo.wav", 2, 48000, 1.0f, AudioLoadType::DecompressOnLoad},
        {"tone.ogg", 1, 44100, 1.0f, AudioLoadType::DecompressOnLoad},
        {"tone.mp3", 2, 44100, 1.0f, AudioLoadType::DecompressOnLoad},
        {"long.ogg", 1, 22050, 31.0f, AudioLoadType::Streaming}, // long enough to stream by itself
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto clip = LoadFixture(c.file);
        EXPECT_EQ(clip->channels(), c.channels);
        EXPECT_EQ(clip->frequency(), c.rate);
        EXPECT_NEAR(clip->length(), c.seconds, 0.06f);
        EXPECT_EQ(clip->loadType(), c.type);
    }
    // A decoded tone keeps its level: a sine of amplitude 0.5 has an RMS of about 0.354.
    auto tone = LoadFixture("tone.ogg");
    std::vector<float> data(static_cast<std::size_t>(tone->samples()));
    ASSERT_TRUE(tone->GetData(data, 0));
    EXPECT_NEAR(Rms(data), 0.354f, 0.02f);
    EXPECT_FALSE(LoadFixture("long.ogg")->GetData(data, 0));
}

TEST_F(AudioTest, DamagedOrMissingClipsAreErrorsAndTheGameGoesOn) {
    EXPECT_THROW(LoadFixture("missing.ogg"), IoError);
    EXPECT_THROW(LoadFixture("junk.ogg"), FormatError);
    EXPECT_THROW(LoadFixture("bars.webm.none"), IoError);
    // A range outside the file is refused before anything is decoded.
    EXPECT_THROW(AudioClip::Load("x", MediaLocation::Range(Fixture("dc.wav"), 100, 1 << 30)), IoError);
    // A streamed clip whose file goes away while it plays falls silent with a log line.
    auto copy = std::filesystem::path(::testing::TempDir()) / "vanishing.ogg";
    std::filesystem::copy_file(Fixture("long.ogg"), copy, std::filesystem::copy_options::overwrite_existing);
    auto s = object->AddComponent<AudioSource>();
    s->clip(AudioClip::Load("vanishing", MediaLocation::File(copy)));
    s->Play();
    Frames(2);
    std::filesystem::resize_file(copy, 0);
    s->time(20.0f);
    Frames(5);
    EXPECT_FALSE(s->isPlaying());
    Frames(1); // the loop goes on
}

TEST_F(AudioTest, VolumesMuteGroupsAndListenerScaleTheMix) {
    auto mixer = AudioMixer::Parse("main", R"({
        "groups": { "name": "Master", "children": [ { "name": "Music" }, { "name": "Sfx", "volume": -6.0206 } ] },
        "exposed": { "MasterVol": "Master", "MusicVol": "Music" } })");
    struct Case {
        const char* what;
        std::function<void(AudioSource&)> setup;
        float level; // of the dc clip's 0.5
    } cases[] = {
        {"plain", [](AudioSource&) {}, 0.5f},
        {"volume", [](AudioSource& s) { s.volume(0.5f); }, 0.25f},
        {"volume clamped", [](AudioSource& s) { s.volume(3.0f); }, 0.5f},
        {"mute", [](AudioSource& s) { s.mute(true); }, 0.0f},
        {"stored group volume", [&](AudioSource& s) { s.outputAudioMixerGroup(mixer->FindGroup("Sfx")); },
         0.25f},
        {"exposed group volume",
         [&](AudioSource& s) {
             s.outputAudioMixerGroup(mixer->FindGroup("Music"));
             mixer->SetFloat("MusicVol", -20.0f);
         },
         0.05f},
        {"master above the group",
         [&](AudioSource& s) {
             s.outputAudioMixerGroup(mixer->FindGroup("Sfx"));
             mixer->SetFloat("MasterVol", -20.0f);
         },
         0.025f},
        {"-80 dB is silence",
         [&](AudioSource& s) {
             s.outputAudioMixerGroup(mixer->FindGroup("Music"));
             mixer->SetFloat("MusicVol", -80.0f);
         },
         0.0f},
        {"cleared parameter",
         [&](AudioSource& s) {
             s.outputAudioMixerGroup(mixer->FindGroup("Music"));
             mixer->SetFloat("MusicVol", -80.0f);
             mixer->ClearFloat("MusicVol");
         },
         0.5f},
        {"listener", [](AudioSource&) { AudioListener::volume(0.5f); }, 0.25f},
        {"ended mixer",
         [&](AudioSource& s) { s.outputAudioMixerGroup(AudioMixer::Create("gone")->master()); }, 0.5f},
    };
    auto clip = LoadFixture("dc.wav");
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto s = SceneObject::Create(c.what)->AddComponent<AudioSource>();
        s->clip(clip);
        c.setup(*s);
        s->Play();
        Frames(1);
        auto mixed = AudioSystem::TakeMixed();
        ASSERT_EQ(mixed.size(), 2 * kFrame);
        EXPECT_NEAR(mixed[2 * 1000], c.level, 0.002f);     // left
        EXPECT_NEAR(mixed[2 * 1000 + 1], c.level, 0.002f); // right: a mono clip sounds on both sides
        SceneObject::DestroyImmediate(s->sceneObject());
        mixer->ClearFloat("MusicVol");
        mixer->ClearFloat("MasterVol");
        AudioListener::volume(1.0f);
    }
}

TEST_F(AudioTest, StereoKeepsItsSides) {
    auto s = Source("stereo.wav");
    s->Play();
    Frames(1);
    auto mixed = AudioSystem::TakeMixed();
    EXPECT_NEAR(mixed[2 * 1000], 0.5f, 0.001f);
    EXPECT_NEAR(mixed[2 * 1000 + 1], -0.25f, 0.001f);
}

TEST_F(AudioTest, VolumeRampFollowsItsEnvelope) {
    // A group ramped from -80 dB up to 0 dB in 6 dB steps, and a source volume ramped down.
    auto mixer = AudioMixer::Create("main");
    auto music = mixer->AddGroup(mixer->master(), "Music");
    mixer->ExposeVolume("MusicVol", music);
    auto s = Source("dc.wav");
    s->outputAudioMixerGroup(music);
    s->loop(true);
    s->Play();
    std::vector<float> expected;
    for (int i = 0; i < 10; ++i) {
        float db = i == 0 ? -80.0f : -6.0f * (10 - i);
        mixer->SetFloat("MusicVol", db);
        s->volume(1.0f - i * 0.05f);
        expected.push_back(0.5f * AudioMixer::DecibelsToGain(db) * (1.0f - i * 0.05f));
        Frames(1);
    }
    auto left = Left();
    ASSERT_EQ(left.size(), 10 * kFrame);
    for (int i = 0; i < 10; ++i) EXPECT_NEAR(Level(left, i), expected[i], 0.002f) << "frame " << i;
    // The steps are eased, never jumped: no sample overshoots the two levels around it.
    for (int i = 1; i < 10; ++i)
        for (std::size_t k = i * kFrame; k < (i + 1) * kFrame; ++k)
            EXPECT_LE(left[k], std::max(expected[i], expected[i - 1]) + 0.002f);
}

// The ramp clip's value is its time in seconds, so the mix tells where a source plays.
class AudioTimeTest : public AudioTest, public ::testing::WithParamInterface<AudioLoadType> {};

TEST_P(AudioTimeTest, LoopTimePauseAndEnd) {
    auto s = Source("ramp.wav", GetParam());
    EXPECT_EQ(s->clip()->loadType(), GetParam());
    s->time(0.25f);
    EXPECT_FLOAT_EQ(s->time(), 0.25f); // a stopped source remembers where it starts
    s->Play();
    Frames(3);
    EXPECT_NEAR(s->time(), 0.55f, 0.002f);
    auto left = Left();
    EXPECT_NEAR(left[0], 0.25f, 0.001f);
    EXPECT_NEAR(left[2 * kFrame + 2400], 0.50f, 0.001f);

    s->time(0.8f); // moving a playing source
    Frames(1);
    EXPECT_NEAR(Left()[0], 0.8f, 0.001f);
    EXPECT_NEAR(s->time(), 0.9f, 0.002f);

    s->Pause();
    EXPECT_FALSE(s->isPlaying());
    Frames(2);
    EXPECT_NEAR(Rms(Left()), 0.0f, 1e-6f);
    EXPECT_NEAR(s->time(), 0.9f, 0.002f);
    s->UnPause();
    Frames(2); // 0.9 → 1.0 is the end of an unlooped clip
    EXPECT_FALSE(s->isPlaying());
    EXPECT_FLOAT_EQ(s->time(), 0.0f);
    Left();

    s->loop(true);
    s->Play();
    Frames(12);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->time(), 0.2f, 0.002f);
    left = Left();
    EXPECT_NEAR(left[10 * kFrame + 100], 100.0f / 48000.0f, 0.001f); // the loop's second pass begins at 0
    s->Stop();
    EXPECT_FLOAT_EQ(s->time(), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(DecodedAndStreamed, AudioTimeTest,
                         ::testing::Values(AudioLoadType::DecompressOnLoad, AudioLoadType::Streaming));

TEST_F(AudioTest, OneShotsMixOverTheClipAndEndOnTheirOwn) {
    auto s = Source("dc.wav");
    s->Play();
    s->PlayOneShot(LoadFixture("stereo.wav"), 0.5f);
    Frames(1);
    auto mixed = AudioSystem::TakeMixed();
    EXPECT_NEAR(mixed[2 * 1000], 0.5f + 0.25f, 0.002f);
    EXPECT_NEAR(mixed[2 * 1000 + 1], 0.5f - 0.125f, 0.002f);
    EXPECT_NEAR(s->time(), 0.1f, 0.002f); // the source's own clip is untouched
    Frames(10);                           // the one-shot lasts a second
    mixed = AudioSystem::TakeMixed();
    EXPECT_NEAR(mixed.back(), 0.5f, 0.002f);
}

TEST_F(AudioTest, DisabledSourcesAndUnloadedClipsFallSilent) {
    auto s = Source("dc.wav");
    s->loop(true);
    s->Play();
    Frames(1);
    s->enabled(false);
    EXPECT_FALSE(s->isPlaying());
    s->Play(); // refused with a warning
    s->PlayOneShot(s->clip());
    Frames(1);
    EXPECT_FALSE(s->isPlaying());
    s->enabled(true); // plays on enable
    EXPECT_TRUE(s->isPlaying());
    Frames(1);
    s->clip()->Unload(); // its bundle went away
    Frames(1);
    EXPECT_FALSE(s->isPlaying());
    auto left = Left();
    EXPECT_NEAR(Level(left, 0), 0.5f, 0.002f);
    EXPECT_NEAR(Level(left, 1), 0.0f, 0.002f);
    EXPECT_NEAR(Level(left, 2), 0.5f, 0.002f);
    EXPECT_NEAR(Level(left, 3), 0.0f, 0.002f);
}

TEST_F(AudioTest, WithoutADeviceSoundFollowsTheUnscaledClock) {
    AudioSystem::Open(AudioOutput::Silent);
    Time::timeScale(0); // the game is paused; its sound is not
    auto s = Source("ramp.wav");
    s->Play();
    Frames(4);
    EXPECT_NEAR(s->time(), 0.4f, 0.002f);
    EXPECT_TRUE(AudioSystem::TakeMixed().empty()); // nothing is kept
    AudioSystem::Close();                          // sources stop with their output
    EXPECT_FALSE(s->isPlaying());
    Time::timeScale(1);
}
