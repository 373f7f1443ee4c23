// The audio service played from Lua in a packed game, heard through the loopback output: clips
// hold constant levels, so every mixed frame shows the volume that reached it.
#include "resources/game_fixture.h"

#include "core/audio/audio_manager.h"
#include "engine/media/audio_system.h"
#include "resources/bundle/asset_bundle_handle.h"

#include <cmath>
#include <cstring>

using namespace Util::Audio;

namespace {

/// A mono 16-bit WAV of one constant level.
std::string ConstantWav(float level, double seconds) {
    // Builds the header by hand: 36 bytes of header follow the RIFF size field, then come format 1
    // (PCM), one channel, the rate, bytes per second, 2 bytes per frame and 16 bits. Numbers are
    // copied in the machine's byte order, which matches WAV only on a little-endian machine. A
    // level of 0.5 becomes lround(16383.5) = 16384.
    const int rate = Engine::AudioSystem::LoopbackRate;
    const auto frames = static_cast<std::uint32_t>(rate * seconds);
    std::string out;
    auto put32 = [&](std::uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
    auto put16 = [&](std::uint16_t v) { out.append(reinterpret_cast<const char*>(&v), 2); };
    out += "RIFF";
    put32(36 + frames * 2);
    out += "WAVEfmt ";
    put32(16);
    put16(1);
    put16(1);
    put32(rate);
    put32(rate * 2);
    put16(2);
    put16(16);
    out += "data";
    put32(frames * 2);
    const auto sample = static_cast<std::int16_t>(std::lround(level * 32767));
    for (std::uint32_t i = 0; i < frames; ++i) put16(static_cast<std::uint16_t>(sample));
    return out;
}

// The Lua side that the audio service asks for its settings. A vol is a percentage, so 50 halves
// the clip. The second argument of PlayMusic picks an entry of fades: 1 finds the one here, while
// 0 has none and means a change without fade.
const char* kLuaMain = R"(
local A = Native.Util.Audio.AudioManager
results = {}
local configs = {
    hit = { id = 1, name = "hit", mixer = "Sfx", vol = 50 },
    themeA = { id = 2, name = "themeA", mixer = "Music", vol = 100 },
    themeB = { id = 3, name = "themeB", mixer = "Music", vol = 100 },
}
local fades = { [1] = { id = 1, fadeOut = 2, fadeIn = 1, waitTime = 1.5, fadeOutCurType = 1, fadeInCurType = 1 } }
function GetAudioConfig(key) return configs[key] end
function GetAudioFadeType(id) return fades[id] end
function Start()
    A.Instance:Init()
    results.starts = (results.starts or 0) + 1
end
function Update() end
)";

// Runs a game with three one-second clips at levels 0.5, 0.4 and 0.2. The files must be written
// and the loopback output opened before Play(), and the tests begin only once Lua has started. On
// the way out the audio manager is released while the audio system is still open.
class AudioTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        Write("assets/lua/LuaMain.lua", kLuaMain);
        Write("assets/audio/hit.wav", ConstantWav(0.5f, 1.0));
        Write("assets/audio/themeA.wav", ConstantWav(0.4f, 1.0));
        Write("assets/audio/themeB.wav", ConstantWav(0.2f, 1.0));
        Write("assets/audio/main.mixer.json", R"({
            "groups": { "name": "Master", "children": [ { "name": "Music" }, { "name": "Sfx" }, { "name": "Voice" } ] },
            "exposed": { "MasterVol": "Master", "MusicVol": "Music", "SfxVol": "Sfx", "VoiceVol": "Voice" } })");
        Engine::AudioSystem::Open(Engine::AudioOutput::Loopback);
        Play();
        EXPECT_TRUE(StepUntil([] { return GameStart::Instance() && GameStart::Instance()->LuaStarted(); }));
    }
    void TearDown() override {
        if (AudioManager::s_instance) AudioManager::s_instance->Release();
        Engine::AudioSystem::Close();
        GameTest::TearDown();
    }
    static void Lua(const std::string& code) { Util::Lua::LuaManager::Instance()->DoString(code); }
    /// One frame; the mean level of its left channel.
    static float Frame() {
        // Waiting for the bundle work first makes loading independent of thread timing, so a clip
        // is heard after a fixed number of frames.
        Engine::BundleWork::WaitIdle();
        Engine::FrameLoop::Step();
        auto mixed = Engine::AudioSystem::TakeMixed();
        double sum = 0;
        // Samples are interleaved left and right, so every second one is taken. The clips are
        // constant rather than waves, so the plain mean is the level itself; an empty mix counts
        // as 0.
        for (std::size_t i = 0; i < mixed.size(); i += 2) sum += mixed[i];
        return mixed.empty() ? 0.f : static_cast<float>(sum / static_cast<double>(mixed.size() / 2));
    }
    // Only the last frame's level is returned; the ones before it give loads and volume changes
    // time to take effect.
    static float Frames(int n) {
        float last = 0;
        for (int i = 0; i < n; ++i) last = Frame();
        return last;
    }
};

} // namespace

TEST(AudioMixerControllerTest, LinearVolumesBecomeDecibels) {
    struct Case {
        float linear, decibels;
    } cases[] = {{0.f, -80.f}, {0.01f, -80.f}, {0.011f, -29.67f}, {0.5f, -15.f},
                 {1.f, 0.f},   {2.f, 0.f},     {-1.f, -80.f}};
    for (auto c : cases)
        EXPECT_NEAR(AudioMixerController::ToDecibels(c.linear), c.decibels, 0.01f) << c.linear;
}

TEST_F(AudioTest, SoundsPlayAtTheirGroupsVolumeOncePerNamePerFrame) {
    Lua(R"(
        local A = Native.Util.Audio.AudioManager.Instance
        A:SetMixerVolume("Sfx", 0.5)
        results.first = A:PlaySound("hit", true, 0) ~= nil
        results.second = A:PlaySound("hit", true, 0) ~= nil
        results.empty = A:PlaySound("", false, 0) == nil
    )");
    EXPECT_TRUE(LuaResult("first").AsBool());
    EXPECT_FALSE(LuaResult("second").AsBool()) << "one start per name per frame";
    EXPECT_TRUE(LuaResult("empty").AsBool());
    // 0.5 (the clip) x 0.5 (vol 50) x -15 dB (the group).
    const float expected = 0.5f * 0.5f * std::pow(10.f, -15.f / 20.f);
    // About 0.044: 0.25 from clip and vol, times 0.178 for -15 dB.
    EXPECT_NEAR(Frames(3), expected, 0.005f);
    Lua(R"(results.again = Native.Util.Audio.AudioManager.Instance:PlaySound("hit", false, 0) ~= nil)");
    EXPECT_TRUE(LuaResult("again").AsBool()) << "the next frame takes the name again";
    EXPECT_NEAR(Frames(2), 2 * expected, 0.005f);
    Lua(R"(Native.Util.Audio.AudioManager.Instance:StopLoopSound("", true))");
    EXPECT_NEAR(Frames(2), expected, 0.005f) << "only the looping one stopped";
    // A frame lasts 0.1 s, so twelve of them outlast the one-second clip.
    EXPECT_NEAR(Frames(12), 0.f, 0.001f) << "the one-shot ended and its unit went";
    EXPECT_TRUE(AudioManager::Instance()->Sounds().empty());
}

TEST_F(AudioTest, AFadeTypeCrossFadesWithItsEnvelope) {
    Lua(R"(Native.Util.Audio.AudioManager.Instance:PlayMusic("themeA", 0))");
    EXPECT_NEAR(Frames(4), 0.4f, 0.005f);
    Lua(R"(Native.Util.Audio.AudioManager.Instance:PlayMusic("themeA", 1))");
    EXPECT_NEAR(Frame(), 0.4f, 0.005f) << "the same track again changes nothing";
    Lua(R"(Native.Util.Audio.AudioManager.Instance:PlayMusic("themeB", 1))");
    // The old track falls linearly over 2 s; the new one waits 1.5 s, then rises over 1 s.
    auto expected = [](float t) {
        // Worked at t = 1.8: the old track gives 0.4 * 0.1 = 0.04 and the new one 0.2 * 0.3 =
        // 0.06, together 0.10. The clips last one second, so these levels also need the music to
        // loop.
        float old = t < 2 ? 0.4f * (1 - t / 2) : 0.f;
        float fresh = t < 1.5f ? 0.f : 0.2f * std::min(1.f, (t - 1.5f) / 1.f);
        return old + fresh;
    };
    for (int i = 1; i <= 30; ++i) {
        const float level = Frame();
        const float t = 0.1f * static_cast<float>(i);
        // A frame's mix may show the volume set at its start or at its end.
        EXPECT_NEAR(level, expected(t), 0.025f) << "at " << t << " s";
    }
    EXPECT_NEAR(Frame(), 0.2f, 0.005f);
}

TEST_F(AudioTest, ATrackWithoutFadeReplacesTheOldAndMissingClipsLeaveSilence) {
    Lua(R"(
        local A = Native.Util.Audio.AudioManager.Instance
        A:PlayMusic("themeA", 0)
    )");
    EXPECT_NEAR(Frames(3), 0.4f, 0.005f);
    Lua(R"(Native.Util.Audio.AudioManager.Instance:PlayMusic("themeB", 0))");
    EXPECT_NEAR(Frames(3), 0.2f, 0.005f) << "the old track stopped";
    Lua(R"(
        local A = Native.Util.Audio.AudioManager.Instance
        A:PlayMusic("nothing", 0)
        results.missing = A:PlaySound("nothing", false, 0) ~= nil
    )");
    // Asking for a track that cannot be loaded still stops themeB; the old music does not play on
    // in its place.
    EXPECT_NEAR(Frames(3), 0.f, 0.001f);
    EXPECT_TRUE(AudioManager::Instance()->Sounds().empty()) << "the missing sound's unit went";
}

TEST_F(AudioTest, AfterAResetTheConfigurationIsReadFromTheNewEnvironment) {
    Lua(R"(Native.GameStart.Instance:OnReset(false, false))");
    ASSERT_TRUE(StepUntil(
        [] { return LuaResult("starts").IsNone() == false && GameStart::Instance()->LuaStarted(); }));
    Frames(3);
    Lua(R"(
        local A = Native.Util.Audio.AudioManager.Instance
        A:SetMixerVolume("Sfx", 1)
        results.played = A:PlaySound("hit", true, 0) ~= nil
    )");
    EXPECT_TRUE(LuaResult("played").AsBool());
    // 0.5 for the clip times 0.5 for vol 50, with the group at 0 dB.
    EXPECT_NEAR(Frames(3), 0.25f, 0.005f) << "vol 50 from the new environment's GetAudioConfig";
}

TEST_F(AudioTest, OvertakenAndStoppedLoadsGiveTheirBundlesBack) {
    // Sums the use counts of every bundle whose path contains "audio". The mixer keeps its own
    // bundle in use, so the resting value is mixerCount and not zero.
    auto audioCounts = [] {
        int n = 0;
        for (auto& [path, h] : Util::Resource::AssetBundleHandleStroage::Storage())
            if (path.find("audio") != std::string::npos) n += h->Number();
        return n;
    };
    const int mixerCount = audioCounts(); // the mixer "main" shares the folder's bundle
    // The calls run in one Lua chunk with no frame between them, so each load is still pending
    // when it is overtaken or stopped. A load that finishes after that has to give its count back
    // although nothing plays it.
    Lua(R"(
        local A = Native.Util.Audio.AudioManager.Instance
        A:PlayMusic("themeA", 0)
        A:PlayMusic("themeB", 1)       -- overtakes the first while it loads
        A:StopMusic()                  -- and stops the second while it loads
        A:PlaySound("hit", false, 0)
        A:ClearSound()
    )");
    Frames(5);
    EXPECT_NEAR(Frame(), 0.f, 0.001f) << "nothing plays";
    EXPECT_EQ(audioCounts(), mixerCount) << "every clip's count went back";
    AudioManager::Instance()->Release();
    EXPECT_EQ(audioCounts(), 0) << "and the mixer's with the release";
}
