/*
 * Plays generated videos on the fixture's stepped clock and checks pictures, events and sound
 * against values known exactly. Frames(n) moves time on by n steps of 0.1 s, so three pictures of
 * a 30 fps video pass in each step at normal speed; after Play on a fresh player the first step
 * goes to preparing. The lower half of a picture carries its frame number as a grey, which lets a
 * test compare what is shown with what the player reports. Decoding runs on a thread of its own,
 * so data shared with readers is either locked or read after the player has stopped.
 */
#include "engine/base/error.h"
#include "engine/media/audio_source.h"
#include "engine/media/video_player.h"
#include "media_fixture.h"
#include "media_gen.h"

#include <fstream>
#include <mutex>

using namespace Engine;

namespace {

// Lossy coding and the conversion from YUV shift the colours a little, so each channel may be off
// by the tolerance.
bool Near(Rgba8 c, MediaGen::Rgb want, int tolerance = 14) {
    return std::abs(c.r - want.r) <= tolerance && std::abs(c.g - want.g) <= tolerance &&
           std::abs(c.b - want.b) <= tolerance;
}

std::string Describe(Rgba8 c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

// The picture's frame number, read back from the grey of its lower half.
int FrameShown(const Ref<YuvTexture>& t) {
    // Rows count from the bottom, so a quarter of the height is the middle of the lower half.
    int grey = t->GetPixel(t->width() / 4, t->height() / 4).g;
    // Undoes FrameGrey; the 4 rounds to the nearest level, so a grey from 4 below to 3 above still
    // reads right. Frame 9 is grey 88, and a decoded 86 gives (86 - 16 + 4) / 8 = 9. The greys
    // repeat after 28 frames, so frames 28 and 29 read as 0 and 1.
    return (grey - 16 + 4) / 8;
}

// A file that cannot be opened gives empty bytes, not an error.
Bytes ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Remembers every read that a decoder makes.
struct ReadLog {
    // Guards the counts, which the decoding thread writes while the test may be reading them.
    std::mutex lock;
    // Bytes delivered in total, the largest buffer asked for, and the end of the furthest read,
    // counted from the start of the wrapped reader.
    std::int64_t total = 0, largest = 0, furthest = 0;
};
class CountingReader final : public MediaReader {
public:
    CountingReader(std::unique_ptr<MediaReader> inner, std::shared_ptr<ReadLog> log)
        : inner_(std::move(inner))
        , log_(std::move(log)) {}
    std::int64_t Size() override { return inner_->Size(); }
    std::size_t ReadAt(std::int64_t offset, std::span<std::uint8_t> out) override {
        // The read itself runs outside the lock, and one that throws leaves the log untouched. The
        // largest request is taken from the buffer's size, not from n, because a short read near
        // the end would hide it.
        std::size_t n = inner_->ReadAt(offset, out);
        std::lock_guard l(log_->lock);
        log_->total += static_cast<std::int64_t>(n);
        log_->largest = std::max<std::int64_t>(log_->largest, static_cast<std::int64_t>(out.size()));
        log_->furthest = std::max<std::int64_t>(log_->furthest, offset + static_cast<std::int64_t>(n));
        return n;
    }

private:
    std::unique_ptr<MediaReader> inner_;
    std::shared_ptr<ReadLog> log_;
};

} // namespace

class VideoTest : public MediaTest {
protected:
    // Sets up a player that waits for Play or Prepare. The handlers are attached before it is
    // returned, so no event of a test's own calls is missed.
    Ref<VideoPlayer> Player(const MediaLocation& location) {
        auto p = object->AddComponent<VideoPlayer>();
        p->playOnCreate(false);
        p->clip(VideoClip::Create("clip", location));
        Watch(p);
        return p;
    }
    Ref<VideoPlayer> Player(const std::string& fixture) {
        return Player(MediaLocation::File(Fixture(fixture)));
    }
    // The handlers write into the fixture, and the records add up over its players; a test with
    // several players resets those it checks.
    void Watch(const Ref<VideoPlayer>& p) {
        p->prepareCompleted().Add([this](const Ref<VideoPlayer>&) { prepared++; });
        p->started().Add([this](const Ref<VideoPlayer>&) { started++; });
        p->loopPointReached().Add([this](const Ref<VideoPlayer>&) { loops++; });
        p->frameReady().Add([this](const Ref<VideoPlayer>&, std::int64_t f) { frames.push_back(f); });
        p->errorReceived().Add(
            [this](const Ref<VideoPlayer>&, const std::string& m) { errors.push_back(m); });
    }
    int prepared = 0, started = 0, loops = 0;
    std::vector<std::int64_t> frames;
    std::vector<std::string> errors;
};

TEST_F(VideoTest, PicturesDecodeToTheirColoursAndFrames) {
    for (const char* file : {"bars.mp4", "bars.webm"}) {
        SCOPED_TRACE(file);
        prepared = started = 0;
        frames.clear();
        auto p = Player(file);
        p->sendFrameReadyEvents(true);
        p->Prepare();
        // Prepare only begins the work; the result shows at the next step.
        EXPECT_FALSE(p->isPrepared());
        Frames(1); // the stepped clock waits for the first picture
        ASSERT_TRUE(p->isPrepared()) << (errors.empty() ? "" : errors[0]);
        EXPECT_EQ(prepared, 1);
        EXPECT_EQ(p->width(), 160);
        EXPECT_EQ(p->height(), 96);
        EXPECT_NEAR(p->frameRate(), 30.0, 0.01);
        EXPECT_NEAR(p->length(), 1.0, 0.05);
        EXPECT_EQ(p->frameCount(), 30);
        auto t = p->texture();
        ASSERT_TRUE(t);
        // The bars fill the top half; rows count from the bottom.
        for (int i = 0; i < 4; ++i) {
            // Four bars share 160 pixels, so their centres are at 20, 60, 100 and 140; row 72 is
            // the middle of the upper half, 48 to 95.
            Rgba8 c = t->GetPixel(20 + 40 * i, 72);
            EXPECT_TRUE(Near(c, MediaGen::kBars[i])) << "bar " << i << ": " << Describe(c);
        }
        EXPECT_EQ(FrameShown(t), 0);
        EXPECT_EQ(p->frame(), 0);
        EXPECT_FALSE(p->isPlaying());

        Frames(2); // prepared but not playing: the picture stays
        EXPECT_EQ(p->frame(), 0);
        p->Play();
        EXPECT_EQ(started, 1);
        Frames(3);
        // Three steps make 0.3 s, and 0.3 * 30 = 9.
        EXPECT_NEAR(p->time(), 0.3, 1e-3);
        EXPECT_EQ(p->frame(), 9);
        // t was fetched before playing: the player updates the same texture in place, so a caller
        // may keep it.
        EXPECT_EQ(FrameShown(t), 9);
        EXPECT_EQ(frames, (std::vector<std::int64_t>{0, 3, 6, 9})); // a frame shows the newest due picture
        // Removes the component so that the next file's player is alone on the object.
        SceneObject::DestroyImmediate(p);
    }
}

TEST_F(VideoTest, LoopPointsSpeedAndSeeking) {
    auto p = Player("bars.mp4");
    p->isLooping(true);
    p->Play();
    Frames(1); // prepares and starts
    EXPECT_TRUE(p->isPlaying());
    EXPECT_EQ(prepared, 1);
    EXPECT_EQ(started, 1);
    // 2.5 s of a one-second video: the end is passed twice and 0.5 s remains, which is picture 15.
    Frames(25);
    EXPECT_EQ(loops, 2);
    EXPECT_NEAR(p->time(), 0.5, 1e-3);
    EXPECT_EQ(FrameShown(p->texture()), 15);

    p->playbackSpeed(2);
    // One step at twice the speed adds 0.2 s: 0.5 + 0.2 = 0.7, picture 21.
    Frames(1);
    EXPECT_NEAR(p->time(), 0.7, 1e-3);
    EXPECT_EQ(p->frame(), 21);
    p->playbackSpeed(1);

    p->Pause();
    EXPECT_TRUE(p->isPaused());
    // 0.26 * 30 = 7.8, so picture 7 is the one due. The time stays at 0.26 and doesn't snap to the
    // picture's start.
    p->time(0.26);
    Frames(1); // a seek shows its picture also while paused
    EXPECT_NEAR(p->time(), 0.26, 1e-3);
    EXPECT_EQ(FrameShown(p->texture()), 7);
    Frames(3);
    EXPECT_EQ(p->frame(), 7);
    p->Play();
    // Playing goes on from the sought time: 0.46 * 30 = 13.8, picture 13.
    Frames(2);
    EXPECT_EQ(p->frame(), 13);

    // Without looping the player stops at the end, once, and plays from the start again.
    p->isLooping(false);
    loops = 0;
    // From 0.46 s the end comes in the sixth step; the other four must neither raise the event
    // again nor move off the last picture, 29.
    Frames(10);
    EXPECT_EQ(loops, 1);
    EXPECT_FALSE(p->isPlaying());
    EXPECT_EQ(p->frame(), 29);
    p->Play();
    // Already prepared, so this step counts as playing time: 0.1 s, picture 3.
    Frames(1);
    EXPECT_TRUE(p->isPlaying());
    EXPECT_EQ(p->frame(), 3);
}

TEST_F(VideoTest, SoundGoesToItsAudioSource) {
    auto speaker = SceneObject::Create("Speaker")->AddComponent<AudioSource>();
    speaker->playOnCreate(false);
    auto mixer = AudioMixer::Create("main");
    mixer->ExposeVolume("MasterVol", mixer->master());
    speaker->outputAudioMixerGroup(mixer->master());
    auto p = Player("bars.mp4");
    p->isLooping(true);
    p->SetTargetAudioSource(0, speaker);
    p->Play();
    Frames(6);
    EXPECT_TRUE(speaker->isPlaying());
    auto left = Left();
    // Leaves out the first two steps, in which the player prepares and the sound starts. One
    // silent step among the four that remain would pull the RMS down from 0.354 to 0.306, well
    // outside the tolerance.
    std::vector<float> later(left.begin() + 2 * 4800, left.end());
    EXPECT_NEAR(Rms(later), 0.354f, 0.01f); // the 440 Hz tone at half scale, without a gap

    // The player's sound passes through the source's mixer group: half the gain, half the RMS. The
    // first step after the change is skipped.
    mixer->SetFloat("MasterVol", -6.0206f);
    Frames(2);
    left = Left();
    EXPECT_NEAR(Rms({left.begin() + 4800, left.end()}), 0.177f, 0.02f);

    // The source follows its player: it pauses, resumes and stops with it, with no call on the
    // source itself.
    p->Pause();
    Frames(2);
    EXPECT_FALSE(speaker->isPlaying());
    left = Left();
    EXPECT_LT(Rms({left.begin() + 4800, left.end()}), 1e-4f);
    p->Play();
    Frames(2);
    EXPECT_GT(Rms(Left()), 0.1f);

    p->SetDirectAudioVolume(0, 0);
    // The direct volume also acts on sound sent to a source. Two steps are allowed for the change
    // to reach the output.
    Frames(4);
    left = Left();
    EXPECT_LT(Rms({left.begin() + 2 * 4800, left.end()}), 1e-3f);
    p->Stop();
    EXPECT_FALSE(speaker->isPlaying());
}

TEST_F(VideoTest, DamagedAndMissingVideosAreErrorEvents) {
    // Each case fails while opening. Play doesn't throw; the failure arrives as one event with a
    // message, and a second step doesn't repeat it.
    struct Case {
        const char* what;
        MediaLocation location;
    } cases[] = {
        {"missing", MediaLocation::File(Fixture("missing.mp4"))},
        {"cut index", MediaLocation::File(Fixture("cut_index.mp4"))},
        {"not a video", MediaLocation::File(Fixture("junk.ogg"))},
        {"sound only", MediaLocation::File(Fixture("tone.ogg"))},
        {"address without a reader", MediaLocation::Url("https://cdn.test/bars.mp4")},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        errors.clear();
        auto p = Player(c.location);
        p->Play();
        Frames(2);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_FALSE(errors[0].empty());
        EXPECT_FALSE(p->isPrepared());
        EXPECT_FALSE(p->isPlaying());
        EXPECT_FALSE(p->texture());
        SceneObject::DestroyImmediate(p);
    }
    // Without a handler the error is a log line.
    auto quiet = object->AddComponent<VideoPlayer>();
    quiet->url(Fixture("missing.webm").string());
    quiet->Play();
    Frames(2);
    EXPECT_FALSE(quiet->isPrepared());

    // Damage inside a readable video is passed over: it plays on, loops and stays in range.
    for (const char* file : {"cut_data.mp4", "scribbled.mp4"}) {
        SCOPED_TRACE(file);
        errors.clear();
        loops = 0;
        auto p = Player(file);
        p->isLooping(true);
        p->Play();
        // One step prepares and 24 play 2.4 s, enough to pass the end twice.
        Frames(25);
        EXPECT_TRUE(errors.empty());
        EXPECT_TRUE(p->isPlaying());
        EXPECT_GE(loops, 2);
        EXPECT_LT(p->time(), 1.0);
        SceneObject::DestroyImmediate(p);
    }
}

TEST_F(VideoTest, AClipInABundleIsReadAtItsOffsetAndNeverWhole) {
    // A bundle: the clip between two stretches of bytes that no decoder could make sense of.
    Bytes clip = ReadBytes(Fixture("noise.mp4"));
    // The clip starts at byte 777, so a reader that ignored the offset would meet filler first.
    Bytes bundle(777, 0xA5);
    bundle.insert(bundle.end(), clip.begin(), clip.end());
    bundle.resize(bundle.size() + 5000, 0x5A);
    auto path = std::filesystem::path(::testing::TempDir()) / "videos.bundle";
    {
        // The inner scope closes the stream, so the bundle is written out before it is opened for
        // reading.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bundle.data()), static_cast<std::streamsize>(bundle.size()));
    }
    auto log = std::make_shared<ReadLog>();
    auto range = MediaLocation::Range(path, 777, static_cast<std::int64_t>(clip.size()));
    // The opener runs later, on the player's demand, so it holds its own copies of the range and
    // the shared log.
    auto counted = MediaLocation::Custom("videos.bundle/noise", [range, log](std::stop_token stop) {
        return std::unique_ptr<MediaReader>(std::make_unique<CountingReader>(range.Open(stop), log));
    });
    auto p = Player(counted);
    p->Play();
    Frames(2);
    ASSERT_TRUE(p->isPrepared()) << (errors.empty() ? "" : errors[0]);
    EXPECT_TRUE(Near(p->texture()->GetPixel(20, 200), MediaGen::kBars[0]));
    EXPECT_EQ(FrameShown(p->texture()), 3); // 0.1 s a frame, 30 pictures a second
    // The player is still running and its thread may be reading, hence the lock.
    std::lock_guard l(log->lock);
    // Offsets are relative to the clip, so this shows that the decoder never got bytes from past
    // its end.
    EXPECT_LE(log->furthest, static_cast<std::int64_t>(clip.size()));
    EXPECT_LE(log->largest, 64 * 1024);
    // Two steps of playing must not pull in the file: less than a third has been read, in requests
    // of at most 64 KiB.
    EXPECT_LT(log->total, static_cast<std::int64_t>(clip.size()) / 3);
}

TEST_F(VideoTest, AddressesAreReadThroughTheInstalledReader) {
    auto bytes = std::make_shared<const Bytes>(ReadBytes(Fixture("bars.webm")));
    // Captured by reference, so it must outlive the decoding that the opener serves.
    std::vector<std::string> asked;
    SetUrlReaderOpener(
        [bytes, &asked](const std::string& url, std::stop_token stop) -> std::unique_ptr<MediaReader> {
            asked.push_back(url); // on the decoding thread; the test reads it after the player stopped
            // The exception thrown here on the decoding thread comes back as the player's error
            // event, its text included.
            if (url != "https://cdn.test/bars.webm") throw IoError("404 Not Found: " + url);
            return MediaLocation::Memory(bytes).Open(stop);
        });
    auto p = object->AddComponent<VideoPlayer>();
    Watch(p);
    p->url("https://cdn.test/bars.webm"); // plays on enable
    // Switching the component off and on is what starts the player; Play isn't called for this
    // first video.
    p->enabled(false);
    p->enabled(true);
    Frames(2);
    EXPECT_TRUE(p->isPlaying());
    EXPECT_TRUE(Near(p->texture()->GetPixel(100, 72), MediaGen::kBars[2]));
    p->url("https://cdn.test/missing.webm");
    p->Play();
    Frames(1);
    // Stop comes before the opener is removed and before asked is read.
    p->Stop();
    // The opener is shared by the whole program; left in place, it would reach later tests and
    // keep a reference to a local that is gone.
    SetUrlReaderOpener(nullptr);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("404"), std::string::npos);
    EXPECT_EQ(asked.back(), "https://cdn.test/missing.webm");
}

TEST_F(VideoTest, ClipsTellTheirHeaderAndEndWithTheirBundle) {
    auto clip = VideoClip::Create("bars", MediaLocation::File(Fixture("bars.mp4")));
    EXPECT_EQ(clip->width(), 160);
    EXPECT_EQ(clip->height(), 96);
    EXPECT_EQ(clip->frameCount(), 30);
    EXPECT_EQ(clip->audioTrackCount(), 1);
    // A clip asked directly throws, whereas a player reports the same kind of failure as an event.
    EXPECT_THROW(VideoClip::Create("none", MediaLocation::File(Fixture("nothing.mp4")))->width(), IoError);

    auto p = object->AddComponent<VideoPlayer>();
    p->clip(clip);
    p->Play();
    Frames(2);
    EXPECT_TRUE(p->isPlaying());
    // Unloading pulls the clip from under a playing player, which notices at its next step and
    // gives up its prepared state too.
    clip->Unload();
    Frames(1);
    EXPECT_FALSE(p->isPlaying());
    EXPECT_FALSE(p->isPrepared());
}

TEST_F(VideoTest, DestroyingAPlayerWhileItDecodesEndsItsThread) {
    // The remainders by 2 and 3 combine both files and both ways of destroying with 0, 1 or 2
    // steps of playing; with 0 the player goes right after Play, before any step has run.
    for (int i = 0; i < 8; ++i) {
        auto p = Player(i % 2 ? "noise.mp4" : "bars.webm");
        p->isLooping(true);
        p->Play();
        Frames(i % 3);
        if (i % 2)
            SceneObject::DestroyImmediate(p);
        else
            SceneObject::Destroy(p);
        // Destroy is deferred, so a step is needed for it to take effect.
        Frames(1);
    }
    // Callbacks may stop or destroy the player that raises them.
    auto p = Player("bars.mp4");
    p->loopPointReached().Add(
        [](const Ref<VideoPlayer>& self) { SceneObject::Destroy(self->sceneObject()); });
    // The seek is made inside the event, before the first picture is shown. The steps then stand
    // at 0.5, 0.7, 0.9 and past 1.0, where the loop point handler destroys the object that owns
    // the player.
    p->prepareCompleted().Add([](const Ref<VideoPlayer>& self) { self->time(0.5); });
    p->frameReady().Add([](const Ref<VideoPlayer>& self, std::int64_t) { self->playbackSpeed(2); });
    p->sendFrameReadyEvents(true);
    p->Play();
    Frames(4); // prepared at 0.5, then 0.2 s a frame: the end comes in the fourth frame
    EXPECT_FALSE(p);
}
