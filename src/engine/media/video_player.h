// VideoPlayer: a component that plays a VideoClip or an address into a YuvTexture, and its sound
// into an AudioSource.
//
// Decoding runs on a thread of the player's own; the main thread only takes finished pictures
// from a short queue, so a frame costs it a few copies of pointers. The video's clock is the
// game's unscaled clock times playbackSpeed. Under a stepped clock (tests, --step) each frame
// waits for the picture that it must show, so what a frame shows never depends on the machine.
//
//     auto player = screen->AddComponent<VideoPlayer>();
//     player->playOnCreate(false);
//     player->clip(VideoClip::Create("intro", MediaLocation::File(folder / "intro.mp4")));
//     player->audioOutputMode(VideoAudioOutputMode::AudioSource);
//     player->SetTargetAudioSource(0, voiceOver);
//     player->prepareCompleted().Add([](const Ref<VideoPlayer>& p) { p->Play(); });
//     player->loopPointReached().Add([](const Ref<VideoPlayer>& p) { Log::Plain("the end"); });
//     player->Prepare();
//
// Events come on the main thread, from the player's update: prepareCompleted once the first
// picture is in the texture, started when playback begins, frameReady for every new picture
// (only with sendFrameReadyEvents), loopPointReached at the end of each pass, errorReceived
// when the video cannot be opened or read (the player then stops; without a handler it logs).
// A damaged stretch inside a video is passed over with a warning in the log.
//
// The player belongs to its scene object; disabling it stops it and ends its thread. Templates
// store what plays and how (clip or url, source, playOnCreate, isLooping, playbackSpeed,
// sendFrameReadyEvents, audioOutputMode, and track 0's targetAudioSource and directAudioVolume);
// a clone starts unprepared, at the video's start.
#pragma once
#include "engine/base/callback.h"
#include "engine/media/audio_source.h"
#include "engine/media/video_clip.h"
#include "engine/media/yuv_texture.h"
#include "engine/scene/component.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Engine {

namespace MediaDetail {
class VideoDecoder;
class PushPcmStream;
} // namespace MediaDetail

enum class SCRIPT() VideoSource { VideoClip = 0, Url = 1 };
enum class SCRIPT() VideoAudioOutputMode { None = 0, AudioSource = 1 };

class SCRIPT() VideoPlayer final : public Component {
public:
    VideoPlayer();
    ~VideoPlayer() override;
    std::string TypeName() const override { return "VideoPlayer"; }

    // What plays. Changing it stops the player. Stored in this order, so that a copy ends with
    // the source of the original, whatever clip and url set.
    STORED() PROPERTY const Ref<VideoClip>& clip() const noexcept { return clip_; }
    /// Also sets source to VideoClip.
    PROPERTY void clip(Ref<VideoClip> clip);
    STORED() PROPERTY const std::string& url() const noexcept { return url_; }
    /// An http or https address (read through the engine's HTTP reader), "file://" or a path.
    /// Also sets source to Url.
    PROPERTY void url(std::string url);
    STORED() PROPERTY VideoSource source() const noexcept { return source_; }
    PROPERTY void source(VideoSource source);

    // How it plays.
    /// Plays whenever the player is enabled and has something to play (templates set it before
    /// creation).
    STORED() PROPERTY bool playOnCreate() const noexcept { return playOnCreate_; }
    PROPERTY void playOnCreate(bool on) noexcept { playOnCreate_ = on; }
    STORED() PROPERTY bool isLooping() const noexcept { return looping_; }
    PROPERTY void isLooping(bool on) noexcept { looping_ = on; }
    /// 0 to 10; 1 is normal. The sound follows, higher or lower.
    STORED() PROPERTY float playbackSpeed() const noexcept { return speed_; }
    PROPERTY void playbackSpeed(float speed);
    STORED() PROPERTY bool sendFrameReadyEvents() const noexcept { return sendFrameReady_; }
    PROPERTY void sendFrameReadyEvents(bool on) noexcept { sendFrameReady_ = on; }
    STORED() PROPERTY VideoAudioOutputMode audioOutputMode() const noexcept { return audioMode_; }
    PROPERTY void audioOutputMode(VideoAudioOutputMode mode);
    /// The source that plays sound track `track` (only track 0 is played).
    void SetTargetAudioSource(std::uint16_t track, Ref<AudioSource> source);
    Ref<AudioSource> GetTargetAudioSource(std::uint16_t track) const;
    /// Scales the track's sound before it reaches its source; 0 to 1.
    void SetDirectAudioVolume(std::uint16_t track, float volume);
    float GetDirectAudioVolume(std::uint16_t track) const;
    /// Track 0's source and volume, as templates store them.
    STORED() PROPERTY Ref<AudioSource> targetAudioSource() const { return GetTargetAudioSource(0); }
    PROPERTY void targetAudioSource(Ref<AudioSource> source) { SetTargetAudioSource(0, std::move(source)); }
    STORED() PROPERTY float directAudioVolume() const { return GetDirectAudioVolume(0); }
    PROPERTY void directAudioVolume(float volume) { SetDirectAudioVolume(0, volume); }

    // Control.
    /// Opens the video and decodes its first picture; prepareCompleted follows.
    void Prepare();
    /// Plays, preparing first when needed; from the start again after a non-looping end.
    void Play();
    void Pause();
    /// Ends playback and the decoding thread; the next Play prepares again.
    void Stop();
    PROPERTY bool isPrepared() const noexcept { return prepared_; }
    PROPERTY bool isPlaying() const noexcept { return playing_; }
    PROPERTY bool isPaused() const noexcept { return paused_; }

    /// Seconds into the video.
    PROPERTY double time() const noexcept { return clock_; }
    /// Moves to a time (clamped to the video); before preparing, where it will start.
    PROPERTY void time(double seconds);
    /// The number of the picture shown, -1 before the first.
    PROPERTY std::int64_t frame() const noexcept { return frame_; }

    // From the video's header, once prepared (0 before).
    PROPERTY std::int64_t frameCount() const noexcept { return info_.frameCount; }
    PROPERTY double frameRate() const noexcept { return info_.frameRate; }
    PROPERTY double length() const noexcept { return info_.length; }
    PROPERTY int width() const noexcept { return info_.width; }
    PROPERTY int height() const noexcept { return info_.height; }

    /// The picture shown; none before preparing.
    PROPERTY const Ref<YuvTexture>& texture() const noexcept { return texture_; }

    NOSCRIPT Event<const Ref<VideoPlayer>&>& prepareCompleted() noexcept { return prepareCompleted_; }
    NOSCRIPT Event<const Ref<VideoPlayer>&>& started() noexcept { return started_; }
    NOSCRIPT Event<const Ref<VideoPlayer>&, std::int64_t>& frameReady() noexcept { return frameReady_; }
    NOSCRIPT Event<const Ref<VideoPlayer>&>& loopPointReached() noexcept { return loopPointReached_; }
    NOSCRIPT Event<const Ref<VideoPlayer>&, const std::string&>& errorReceived() noexcept {
        return errorReceived_;
    }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;

private:
    bool HasMedium() const;
    void Fail(const std::string& message);
    void FinishPreparing();
    void StartPlaying();
    void Advance(bool wait);
    void ReachEnd(double end);
    void FeedSound(bool wait, double step);
    void StartSound();
    void StopSound();
    Ref<VideoPlayer> Self() { return Ref<VideoPlayer>(this); }

    VideoSource source_ = VideoSource::VideoClip;
    Ref<VideoClip> clip_;
    std::string url_;
    bool playOnCreate_ = true;
    bool looping_ = false;
    bool sendFrameReady_ = false;
    float speed_ = 1.0f;
    VideoAudioOutputMode audioMode_ = VideoAudioOutputMode::AudioSource;
    Ref<AudioSource> audioTarget_;
    float directVolume_ = 1.0f;

    std::unique_ptr<MediaDetail::VideoDecoder> decoder_;
    VideoInfo info_;
    bool prepared_ = false;
    bool playing_ = false;
    bool paused_ = false;
    bool playWhenPrepared_ = false;
    bool ended_ = false;
    bool seeking_ = false; // a seek's picture has not come yet
    double clock_ = 0;
    double soundClock_ = 0; // seconds played since the decoder's generation began
    double startAt_ = 0;
    std::int64_t frame_ = -1;
    Ref<YuvTexture> texture_;
    std::shared_ptr<MediaDetail::PushPcmStream> sound_;
    std::vector<std::int16_t> soundScratch_;

    Event<const Ref<VideoPlayer>&> prepareCompleted_, started_, loopPointReached_;
    Event<const Ref<VideoPlayer>&, std::int64_t> frameReady_;
    Event<const Ref<VideoPlayer>&, const std::string&> errorReceived_;
};

} // namespace Engine
