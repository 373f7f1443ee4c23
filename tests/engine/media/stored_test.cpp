// The media components as templates store them: a source and a player laid out in a template
// play as their fields say, and their clones play the same on their own.
#include "engine/assets/template.h"
#include "engine/media/audio_source.h"
#include "engine/media/video_player.h"
#include "media_fixture.h"

using namespace Engine;

class StoredMediaTest : public MediaTest {
protected:
    // A member lives until the fixture object is destroyed, which is after TearDown; hence the
    // explicit Clear there, so that the assets are let go before the base class tears down.
    MemoryAssets assets;
    void TearDown() override {
        assets.Clear();
        MediaTest::TearDown();
    }
    // The level of the left channel over the last quarter of the frames just mixed.
    static float Level() {
        // Only the end of the block is averaged, so the first moments of playing don't weigh on
        // the result. A mean suits a constant signal; a tone would average to about 0.
        auto left = Left();
        return Mean(left, left.size() * 3 / 4, left.size());
    }
};

TEST_F(StoredMediaTest, ASourceFromATemplateAndItsClonePlayAsStored) {
    auto mixer = AudioMixer::Parse("main", R"({"groups": {"name": "Master", "children": [{"name": "Sfx"}]},
                                                "exposed": {"SfxVol": "Sfx"}})");
    mixer->SetFloat("SfxVol", -6.0206f); // half
    // The names given here are what "$asset" in the template refers to, looked up in the assets
    // handed to Parse.
    assets.AddAsset("dc", AudioClip::Load("dc", MediaLocation::File(Fixture("dc.wav"))));
    assets.AddAsset("sfx", mixer->FindGroup("Sfx"));
    auto t = Template::Parse(R"({"roots": [{"name": "Speaker", "components": [{
        "$type": "Engine.AudioSource", "clip": {"$asset": "dc"}, "volume": 0.5, "pitch": 1.5, "loop": true,
        "outputAudioMixerGroup": {"$asset": "sfx"}}]}]})",
                             "speaker.json", &assets);
    auto speaker = t->Instantiate()->GetComponent<AudioSource>();
    EXPECT_EQ(speaker->clip()->name(), "dc");
    EXPECT_EQ(speaker->pitch(), 1.5f);
    EXPECT_TRUE(speaker->loop());
    EXPECT_TRUE(speaker->isPlaying()) << "playOnCreate keeps its default";
    Frames(1);
    // 0.5 * 0.5 * 0.5 = 0.125. The pitch of 1.5 leaves the level alone because the clip is
    // constant.
    EXPECT_NEAR(Level(), 0.5f * 0.5f * 0.5f, 0.003f); // the clip's 0.5, the volume and the group

    // The clone plays on its own from its creation; a muted copy is silent.
    auto twin = Template::Clone(speaker->sceneObject())->GetComponent<AudioSource>();
    // The original has to go at once: two sources sounding together would give 0.25 instead of
    // 0.125.
    SceneObject::DestroyImmediate(speaker->sceneObject());
    EXPECT_TRUE(twin->isPlaying());
    // The clone shares the mixer's group and has no copy of it, so SfxVol still governs it.
    EXPECT_EQ(twin->outputAudioMixerGroup(), mixer->FindGroup("Sfx"));
    Frames(1);
    EXPECT_NEAR(Level(), 0.125f, 0.003f);
    // Both fields are changed after creation, so the next clone shows that cloning takes the
    // current state and not the template's.
    twin->mute(true);
    twin->playOnCreate(false);
    auto quiet = Template::Clone(twin->sceneObject())->GetComponent<AudioSource>();
    SceneObject::DestroyImmediate(twin->sceneObject());
    EXPECT_TRUE(quiet->mute());
    EXPECT_FALSE(quiet->isPlaying());
    // Started by hand, so that the silence comes from the mute and not from a source that isn't
    // playing.
    quiet->Play();
    Frames(1);
    EXPECT_LT(std::fabs(Level()), 1e-4f);
}

TEST_F(StoredMediaTest, APlayersCloneShowsItsVideoAndSoundsThroughItsOwnSource) {
    const std::string url = "file://" + Fixture("bars.mp4").string();
    // "voice" is referred to before the child that carries its "$id" appears, so references must
    // be resolved across the whole template. The player leaves out playOnCreate and starts by
    // itself; the voice turns it off and sounds only when the player drives it.
    auto t = Template::Parse(R"({"roots": [{"name": "Screen", "components": [{
        "$type": "Engine.VideoPlayer", "url": ")" +
                                 url + R"(", "isLooping": true, "playbackSpeed": 2,
        "sendFrameReadyEvents": true, "targetAudioSource": {"$ref": "voice"}, "directAudioVolume": 0.5}],
        "children": [{"name": "Voice", "components": [{"$type": "Engine.AudioSource", "$id": "voice",
                                                         "playOnCreate": false}]}]}]})",
                             "screen.json", &assets);
    auto original = t->Instantiate();
    auto player = original->GetComponent<VideoPlayer>();
    EXPECT_EQ(player->source(), VideoSource::Url);
    EXPECT_EQ(player->url(), url);
    EXPECT_EQ(player->playbackSpeed(), 2.0f);
    EXPECT_EQ(player->directAudioVolume(), 0.5f);
    EXPECT_EQ(player->targetAudioSource()->sceneObject()->name(), "Voice");

    auto copy = Template::Clone(original);
    // With the original gone, the picture and sound measured below can come only from the copy.
    SceneObject::DestroyImmediate(original);
    auto clone = copy->GetComponent<VideoPlayer>();
    auto voice = copy->transform()->GetChild(0)->sceneObject()->GetComponent<AudioSource>();
    EXPECT_EQ(clone->targetAudioSource(), voice) << "the reference points into the copy";
    EXPECT_TRUE(clone->isLooping());
    EXPECT_TRUE(clone->sendFrameReadyEvents());
    std::int64_t frames = 0;
    clone->frameReady().Add([&](const Ref<VideoPlayer>&, std::int64_t) { ++frames; });
    Frames(8);
    EXPECT_TRUE(clone->isPlaying());
    // The first step prepares and seven of 0.2 s follow: 1.4 s, which in the looping one-second
    // video is 0.4 s, about frame 12.
    EXPECT_GT(clone->frame(), 8) << "at twice the speed";
    EXPECT_GT(frames, 0);
    EXPECT_TRUE(voice->isPlaying());
    // A sine of amplitude 0.5 has an RMS of 0.5 / sqrt(2) = 0.354, and half of that is 0.177. The
    // first four steps of 4800 samples are skipped.
    auto left = Left();
    // The 440 Hz tone at half scale, halved by the direct volume.
    EXPECT_NEAR(Rms({left.begin() + 4 * 4800, left.end()}), 0.177f, 0.02f);
}
