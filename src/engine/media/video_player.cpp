/*
 * Carries pictures and sound from a VideoDecoder's thread to a texture and an AudioSource. The
 * control methods mostly set flags and clocks; OnUpdate then finishes preparing, moves clock_ on,
 * lets Advance take the pictures that are due and has FeedSound pass samples to the push stream.
 * decoder_ lives from Prepare to Stop, and prepared_ is true only while it exists. Event handlers
 * run in the middle of these methods and may call Stop, so decoder_ is tested again after an
 * event.
 */
#include "engine/media/video_player.h"

#include "engine/base/log.h"
#include "engine/media/pcm_stream.h"
#include "engine/media/video_decoder.h"
#include "engine/scene/time.h"

#include <cmath>
#include <fmt/format.h>

namespace Engine {

namespace {
// Clock sums of float steps miss a picture's exact time by a hair.
constexpr double kSlack = 1e-4;
} // namespace

// Defined here, where VideoDecoder is a complete type: the unique_ptr member could not destroy one
// that is only declared.
VideoPlayer::VideoPlayer() = default;

VideoPlayer::~VideoPlayer() = default;

void VideoPlayer::source(VideoSource source) {
    // Setting the same source again does not interrupt playback, whereas clip() and url() stop the
    // player even for an equal value.
    if (source == source_) return;
    Stop();
    source_ = source;
}

void VideoPlayer::clip(Ref<VideoClip> clip) {
    Stop();
    source_ = VideoSource::VideoClip;
    clip_ = std::move(clip);
}

void VideoPlayer::url(std::string url) {
    Stop();
    source_ = VideoSource::Url;
    url_ = std::move(url);
}

void VideoPlayer::playbackSpeed(float speed) {
    // NaN is tested first because std::clamp would hand it back unchanged.
    speed_ = std::isnan(speed) ? 1.0f : std::clamp(speed, 0.0f, 10.0f);
    if (sound_) sound_->SetSpeed(speed_);
}

void VideoPlayer::audioOutputMode(VideoAudioOutputMode mode) {
    if (mode == audioMode_) return;
    StopSound();
    audioMode_ = mode;
    if (playing_) StartSound();
}

void VideoPlayer::SetTargetAudioSource(std::uint16_t track, Ref<AudioSource> source) {
    if (track != 0) {
        Log::Warning(fmt::format("VideoPlayer {}: only sound track 0 is played", name()));
        return;
    }
    // The old target must be stopped before it is replaced, since StopSound reaches the source
    // through audioTarget_.
    StopSound();
    audioTarget_ = std::move(source);
    if (playing_) StartSound();
}

Ref<AudioSource> VideoPlayer::GetTargetAudioSource(std::uint16_t track) const {
    return track == 0 ? audioTarget_ : nullptr;
}

void VideoPlayer::SetDirectAudioVolume(std::uint16_t track, float volume) {
    if (track != 0) return;
    directVolume_ = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
    if (sound_) sound_->SetGain(directVolume_);
}

float VideoPlayer::GetDirectAudioVolume(std::uint16_t track) const {
    return track == 0 ? directVolume_ : 0.0f;
}

bool VideoPlayer::HasMedium() const {
    return source_ == VideoSource::VideoClip ? static_cast<bool>(clip_) : !url_.empty();
}

void VideoPlayer::OnEnable() {
    if (playOnCreate_ && HasMedium()) Play();
}

void VideoPlayer::OnDisable() {
    Stop();
}

void VideoPlayer::Prepare() {
    // An existing decoder is either ready or still preparing, so a second call changes nothing.
    if (decoder_) return;
    if (!HasMedium()) {
        Fail(source_ == VideoSource::VideoClip ? "no clip to play" : "no address to play");
        return;
    }
    MediaLocation location = source_ == VideoSource::VideoClip ? clip_->location() : MediaLocation::Url(url_);
    decoder_ = std::make_unique<MediaDetail::VideoDecoder>(std::move(location));
    if (startAt_ > 0) decoder_->Seek(startAt_);
    clock_ = startAt_;
}

void VideoPlayer::Play() {
    if (!isActiveAndEnabled()) {
        Log::Warning(fmt::format("VideoPlayer {}: Play on a disabled player is ignored", name()));
        return;
    }
    if (!decoder_) {
        Prepare();
        // Prepare may have failed and left no decoder; then no start is left pending.
        playWhenPrepared_ = decoder_ != nullptr;
        return;
    }
    if (!prepared_) {
        playWhenPrepared_ = true;
        return;
    }
    if (playing_) return;
    if (ended_) time(0);
    // Resumes in place only while the paused stream is still attached to its source. Otherwise
    // StartPlaying builds a new stream.
    if (paused_ && sound_ && audioTarget_ && audioTarget_->StreamAttached()) {
        paused_ = false;
        playing_ = true;
        audioTarget_->UnPause();
        started_.Invoke(Self());
        return;
    }
    StartPlaying();
}

void VideoPlayer::StartPlaying() {
    playing_ = true;
    paused_ = false;
    playWhenPrepared_ = false;
    StartSound();
    started_.Invoke(Self());
}

void VideoPlayer::Pause() {
    // A pause during preparation cancels the start that Play had left pending.
    playWhenPrepared_ = false;
    if (!playing_) return;
    playing_ = false;
    paused_ = true;
    if (sound_ && audioTarget_ && audioTarget_->StreamAttached()) audioTarget_->Pause();
}

void VideoPlayer::Stop() {
    StopSound();
    decoder_.reset(); // ends and joins the decoding thread
    prepared_ = playing_ = paused_ = ended_ = seeking_ = playWhenPrepared_ = false;
    clock_ = startAt_ = soundClock_ = 0;
    frame_ = -1;
    texture_ = nullptr;
}

void VideoPlayer::time(double seconds) {
    if (std::isnan(seconds)) return;
    seconds = std::max(seconds, 0.0);
    // The length is not known yet, so the time is kept without an upper limit, for a decoder
    // already running or for the one that Prepare will make.
    if (!prepared_) {
        startAt_ = seconds;
        if (decoder_) {
            decoder_->Seek(seconds);
            clock_ = seconds;
            soundClock_ = 0;
        }
        return;
    }
    // The latest target is the start of the last picture, so that a seek still finds one to show:
    // 10 s at 25 pictures a second gives 10 - 0.04 = 9.96. Rates below 1 count as 1, which also
    // avoids dividing by zero.
    double last = std::max(0.0, info_.length - 1.0 / std::max(info_.frameRate, 1.0));
    seconds = std::min(seconds, last);
    decoder_->Seek(seconds);
    clock_ = seconds;
    // Sound is counted from the start of the decoder's generation, and Seek has just begun a new
    // one.
    soundClock_ = 0;
    seeking_ = true;
    ended_ = false;
    if (sound_) sound_->Clear();
}

void VideoPlayer::Fail(const std::string& message) {
    // Stopping comes first, so a handler finds a stopped player and may prepare it again.
    Stop();
    if (errorReceived_.Empty())
        Log::Error(fmt::format("VideoPlayer {}: {}", name(), message));
    else
        errorReceived_.Invoke(Self(), message);
}

void VideoPlayer::OnUpdate() {
    if (!decoder_) return;
    if (source_ == VideoSource::VideoClip && !clip_.IsNull() && !clip_.Get()->IsAlive()) {
        Stop(); // the clip's bundle unloaded it
        return;
    }
    const bool stepped = Time::IsStepped();
    if (!prepared_) {
        auto status = decoder_->GetStatus(stepped);
        // Fail destroys the decoder, but the message is a string of its own and status a local
        // copy, so the next line still works.
        if (status == MediaDetail::VideoDecoder::Status::Failed) Fail(decoder_->TakeMessage());
        if (status != MediaDetail::VideoDecoder::Status::Ready) return;
        FinishPreparing();
        if (decoder_ && playing_) FeedSound(stepped, static_cast<double>(Time::unscaledDeltaTime()) * speed_);
        return;
    }
    if (decoder_->GetStatus(false) == MediaDetail::VideoDecoder::Status::Failed) {
        Fail(decoder_->TakeMessage());
        return;
    }
    if (std::string warning = decoder_->TakeMessage(); !warning.empty())
        Log::Warning(fmt::format("VideoPlayer {}: {}", name(), warning));
    double step = static_cast<double>(Time::unscaledDeltaTime()) * speed_;
    if (playing_) {
        clock_ += step;
        soundClock_ += step;
    }
    Advance(stepped && (playing_ || seeking_));
    if (decoder_ && playing_) FeedSound(stepped, step);
}

void VideoPlayer::FinishPreparing() {
    prepared_ = true;
    info_ = decoder_->Info();
    if (clip_) clip_->RememberInfo(info_);
    texture_ = YuvTexture::Create(info_.width, info_.height);
    // Set before Advance, which would otherwise return at once in a player that is not playing
    // yet.
    seeking_ = true; // the first picture is shown whatever its time
    Advance(true);
    prepareCompleted_.Invoke(Self());
    // Read after the event: if a handler has already called Play, StartPlaying has cleared the
    // flag and started_ is not sent twice.
    if (decoder_ && playWhenPrepared_) StartPlaying();
}

void VideoPlayer::Advance(bool wait) {
    if (!playing_ && !seeking_) return; // a paused or ended player keeps its picture
    bool fresh = false;
    while (decoder_) {
        const MediaDetail::Picture* p = decoder_->Front(wait && (seeking_ || playing_));
        if (!p) break;
        if (p->end) {
            if (!playing_ || clock_ + kSlack < p->time) break;
            // Copied because p points into the queue, and Pop removes that item.
            double end = p->time;
            std::vector<std::uint8_t> none;
            decoder_->Pop(none);
            // Looping keeps the overshoot: a clock of 10.03 at the end of a 10 s pass goes on at
            // 0.03.
            if (looping_)
                clock_ = std::max(0.0, clock_ - end);
            else
                ReachEnd(end);
            loopPointReached_.Invoke(Self());
            if (!looping_) break;
            continue;
        }
        if (!seeking_ && p->time > clock_ + kSlack) break;
        // Index and matrix are read before Pop takes the item away.
        frame_ = p->index;
        texture_->matrix_ = p->matrix;
        decoder_->Pop(texture_->planes_);
        texture_->version_++;
        seeking_ = false;
        fresh = true;
        wait = wait && playing_;
    }
    if (fresh && decoder_ && sendFrameReady_) frameReady_.Invoke(Self(), frame_);
}

void VideoPlayer::ReachEnd(double end) {
    playing_ = false;
    ended_ = true;
    clock_ = end;
    StopSound();
}

void VideoPlayer::StartSound() {
    StopSound();
    if (audioMode_ != VideoAudioOutputMode::AudioSource || !audioTarget_ || !decoder_ ||
        decoder_->SoundRate() <= 0)
        return;
    sound_ = std::make_shared<MediaDetail::PushPcmStream>(decoder_->SoundRate(), decoder_->SoundChannels());
    sound_->SetSpeed(speed_);
    sound_->SetGain(directVolume_);
    audioTarget_->PlayStream(sound_);
}

void VideoPlayer::StopSound() {
    if (sound_ && audioTarget_ && audioTarget_->StreamAttached()) audioTarget_->Stop();
    sound_.reset();
}

void VideoPlayer::FeedSound(bool wait, double step) {
    // The mix at the end of this frame plays the sound up to soundClock_ + step; under a stepped
    // clock the frame waits until it is decoded, so that what is heard does not depend on timing.
    int rate = decoder_->SoundRate();
    // Asks for all the sound due by the end of this frame: soundClock_ 0.5, step 0.015625 and rate
    // 48000 make 24750 sample frames.
    if (rate > 0)
        decoder_->WaitForSound(static_cast<std::int64_t>(std::ceil((soundClock_ + step) * rate)),
                               wait && sound_);
    // Samples are taken even when nothing can play them, so they do not pile up in the decoder.
    soundScratch_.clear();
    decoder_->TakeSound(soundScratch_);
    if (soundScratch_.empty() || !sound_ || !audioTarget_ || !audioTarget_->StreamAttached()) return;
    // Push counts sample frames, not samples: 1920 stereo samples are 960 frames.
    sound_->Push(soundScratch_.data(), soundScratch_.size() / sound_->Channels());
}

} // namespace Engine
