/*
 * Plays one sound at a time through an OpenAL source. A clip held in memory is one buffer that the
 * mixer plays and loops by itself; a PcmStream is cut into short buffers, which Refill queues
 * ahead of the mix and Unqueue collects in spare_ for reuse. BeforeMix applies gain and pitch and
 * tops up the queue, and AfterMix notices when the sound is over. The source and the stream
 * buffers belong to one generation of the audio output: once Current() is false, their names are
 * dropped by Forget, not deleted.
 */
#include "engine/media/voice.h"

#include "engine/base/log.h"
#include "engine/media/audio_decoder.h"
#include "engine/media/audio_output.h"

#include <cmath>
#include <fmt/format.h>

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alext.h>

namespace Engine::MediaDetail {

namespace {
// Streams are kept this far ahead of the mix, and at least twice one frame's mix.
constexpr double kStreamAhead = 0.3;
// Sample frames in one queued buffer. At 48000 Hz, 0.3 s is 14400 frames, so four buffers (16384
// frames) are queued.
constexpr std::int64_t kBufferFrames = 4096;

} // namespace

// The mixer would place a mono sound in space, a few decibels down on each side; a sound heard
// as if at the listener plays on both sides at its full level instead.
void UploadAsStereo(unsigned int buffer, const std::int16_t* samples, std::size_t frames, int channels,
                    int rate, std::vector<std::int16_t>& scratch) {
    const std::int16_t* data = samples;
    if (channels == 1) {
        scratch.resize(frames * 2);
        // Each mono sample is written twice: 5, 7 becomes 5, 5, 7, 7.
        for (std::size_t i = 0; i < frames; ++i) scratch[2 * i] = scratch[2 * i + 1] = samples[i];
        data = scratch.data();
    }
    // OpenAL copies the data, so scratch can be used again at once. 4096 frames are 4096 * 2 * 2 =
    // 16384 bytes.
    alBufferData(buffer, AL_FORMAT_STEREO16, data, static_cast<ALsizei>(frames * 2 * sizeof(std::int16_t)),
                 rate);
}

namespace {

// A streamed clip, decoded a little at a time by the voice that plays it.
class ClipStream final : public PcmStream {
public:
    explicit ClipStream(const Ref<AudioClip>& clip)
        : decoder_(clip->Location())
        , name_(clip->name()) {}
    int Rate() const override { return decoder_.SampleRate(); }
    int Channels() const override { return decoder_.Channels(); }
    bool Ended() const override { return ended_; }
    void SetLoop(bool loop) { loop_ = loop; }
    // Clearing ended_ lets a stream that had finished be read again.
    void Seek(std::int64_t frame) override {
        decoder_.Seek(frame);
        ended_ = false;
    }
    std::size_t Read(std::int16_t* out, std::size_t frames, std::int64_t& position) override {
        if (ended_) return 0;
        // Taken before the read moves the decoder on: it is the place of the first frame returned.
        position = decoder_.Position();
        std::size_t n = 0;
        try {
            n = decoder_.Read(out, frames);
        } catch (const std::exception& e) {
            // A decoding error ends the stream instead of reaching the code that feeds the mixer.
            Warn(fmt::format("AudioClip {}: {}", name_, e.what()));
            ended_ = true;
            return 0;
        }
        // Fewer frames than asked mean the end. The test on n and position keeps an empty looped
        // clip from rewinding for ever: 0 frames read at position 0 ends it.
        if (n < frames) {
            // The end: a looped clip goes on from its start in the next run.
            if (loop_ && (n > 0 || position > 0)) {
                decoder_.Seek(0);
            } else {
                ended_ = true;
            }
        }
        return n;
    }

private:
    AudioDecoder decoder_;
    std::string name_;
    bool loop_ = false;
    bool ended_ = false;
};
} // namespace

Voice::~Voice() {
    if (Current()) {
        alSourceStop(source_);
        // Moves the queued buffers to spare_, so that the deletion below covers them too. They
        // must be off the source first, as OpenAL does not delete a buffer in use. A clip's own
        // buffer is only detached.
        Unqueue(true);
        alSourcei(source_, AL_BUFFER, 0);
        alDeleteSources(1, &source_);
        if (!spare_.empty()) alDeleteBuffers(static_cast<ALsizei>(spare_.size()), spare_.data());
    }
}

bool Voice::Current() const {
    return source_ != 0 && generation_ == OutputGeneration() && OutputReady();
}

// Makes no OpenAL calls: it is reached only when Current() is false, and the old names must not be
// used then.
void Voice::Forget() {
    source_ = 0;
    queue_.clear();
    spare_.clear();
    if (state_ != State::Stopped) state_ = State::Stopped;
}

bool Voice::EnsureSource() {
    EnsureOutput();
    if (Current()) return true;
    Forget();
    if (!OutputReady()) return false;
    // Clears any earlier error, so that the check below sees only that of alGenSources.
    alGetError();
    ALuint s = 0;
    alGenSources(1, &s);
    if (alGetError() != AL_NO_ERROR || s == 0) {
        Warn("AudioSource: the mixer has no voice left; the sound is dropped");
        return false;
    }
    source_ = s;
    generation_ = OutputGeneration();
    // Every sound is heard as if at the listener, and stereo keeps its sides.
    alSourcei(source_, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source_, AL_POSITION, 0, 0, 0);
    alSourcef(source_, AL_ROLLOFF_FACTOR, 0);
    alSourcei(source_, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
    return true;
}

int Voice::AlState() const {
    if (!Current()) return AL_STOPPED;
    ALint state = AL_STOPPED;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    return state;
}

void Voice::Unqueue(bool all) {
    if (!Current()) return;
    ALint processed = 0;
    if (all) {
        alSourceStop(source_);
        alSourcei(source_, AL_BUFFER, 0); // unqueues everything of a stopped source
        for (auto& q : queue_) spare_.push_back(q.buffer);
        queue_.clear();
        return;
    }
    alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
    // OpenAL gives buffers back in the order they were queued, so the one returned is the front of
    // queue_.
    while (processed-- > 0 && !queue_.empty()) {
        ALuint b = 0;
        alSourceUnqueueBuffers(source_, 1, &b);
        spare_.push_back(b);
        queue_.pop_front();
    }
}

// Frames still to be heard. The offset counts from the start of the first buffer still queued: two
// buffers of 4096 with 5000 played leave 3192.
std::int64_t Voice::QueuedFrames() const {
    std::int64_t n = 0;
    for (auto& q : queue_) n += q.frames;
    if (Current() && !queue_.empty()) {
        ALint played = 0;
        alGetSourcei(source_, AL_SAMPLE_OFFSET, &played);
        n -= played;
    }
    return n;
}

// Queues whole reads until at least wantFrames are waiting, so it may go over by part of a buffer.
void Voice::Refill(std::int64_t wantFrames) {
    if (!stream_ || !Current()) return;
    const int channels = stream_->Channels();
    while (QueuedFrames() < wantFrames) {
        scratch_.resize(static_cast<std::size_t>(kBufferFrames) * channels);
        std::int64_t position = 0;
        std::size_t n = stream_->Read(scratch_.data(), kBufferFrames, position);
        // No frames need not mean the end: a looped clip whose last read stopped exactly at its
        // end rewinds and returns 0. One more try is enough, and a producer with nothing to give
        // does not hold the loop.
        if (n == 0) {
            if (stream_->Ended() || !stream_) break;
            // A looped clip's end gives one short read; the next read starts again.
            n = stream_->Read(scratch_.data(), kBufferFrames, position);
            if (n == 0) break;
        }
        ALuint b = 0;
        if (!spare_.empty()) {
            b = spare_.back();
            spare_.pop_back();
        } else {
            alGetError();
            alGenBuffers(1, &b);
            if (alGetError() != AL_NO_ERROR) break;
        }
        UploadAsStereo(b, scratch_.data(), n, channels, stream_->Rate(), stereo_);
        alSourceQueueBuffers(source_, 1, &b);
        // queue_ mirrors OpenAL's own queue and adds each buffer's place in the stream, which
        // StreamTime needs.
        queue_.push_back({b, position, static_cast<std::int64_t>(n)});
    }
}

bool Voice::PlayClip(const Ref<AudioClip>& clip) {
    // Stop clears startAt_, so a time set while stopped is saved across it.
    double startAt = startAt_;
    Stop();
    startAt_ = startAt;
    clip_ = clip;
    if (!clip || !EnsureSource()) return false;
    if (clip->loadType() == AudioLoadType::Streaming) {
        std::shared_ptr<ClipStream> stream;
        try {
            stream = std::make_shared<ClipStream>(clip);
        } catch (const std::exception& e) {
            Warn(fmt::format("AudioClip {}: {}", clip->name(), e.what()));
            return false;
        }
        // Set before the first refill, which may already reach the end of a short clip.
        stream->SetLoop(loop_);
        stream_ = stream;
        ownStream_ = true;
        // The queue must not loop in OpenAL: a looping source never reports buffers as processed,
        // and none would come back.
        alSourcei(source_, AL_LOOPING, AL_FALSE);
        StartStreamAt(startAt_);
    } else {
        ALuint buffer = clip->BufferForOutput();
        if (buffer == 0) return false;
        alSourcei(source_, AL_BUFFER, static_cast<ALint>(buffer));
        alSourcei(source_, AL_LOOPING, loop_ ? AL_TRUE : AL_FALSE);
        alSourcePlay(source_);
        // The offset stays inside the clip: 2 s into a clip of 44100 samples at 44100 Hz becomes
        // 44099.
        if (startAt_ > 0)
            alSourcei(
                source_, AL_SAMPLE_OFFSET,
                static_cast<ALint>(std::min<double>(startAt_ * clip->frequency(), clip->samples() - 1)));
    }
    state_ = State::Playing;
    startAt_ = 0;
    return true;
}

bool Voice::PlayStream(std::shared_ptr<PcmStream> stream) {
    Stop();
    if (!stream || !EnsureSource()) return false;
    stream_ = std::move(stream);
    ownStream_ = false;
    // Remembered so that BeforeMix empties the queue only for a jump made after this point.
    if (auto* push = dynamic_cast<PushPcmStream*>(stream_.get())) pushedGeneration_ = push->Generation();
    alSourcei(source_, AL_LOOPING, AL_FALSE);
    // The voice counts as playing even with nothing queued yet; BeforeMix starts the source once
    // there are samples.
    state_ = State::Playing;
    Refill(static_cast<std::int64_t>(kStreamAhead * stream_->Rate()));
    if (!queue_.empty()) alSourcePlay(source_);
    return true;
}

// Empties the queue, moves the stream and fills it again. It leaves the source playing if anything
// was queued, so a paused caller must pause it again.
void Voice::StartStreamAt(double seconds) {
    Unqueue(true);
    std::int64_t frame = static_cast<std::int64_t>(std::llround(seconds * stream_->Rate()));
    try {
        stream_->Seek(frame);
    } catch (const std::exception& e) {
        Warn(fmt::format("AudioClip {}: {}", clip_.IsNull() ? std::string() : clip_.Get()->name(), e.what()));
    }
    Refill(static_cast<std::int64_t>(kStreamAhead * stream_->Rate()));
    if (!queue_.empty()) alSourcePlay(source_);
}

void Voice::Pause() {
    if (state_ != State::Playing) return;
    if (Current()) alSourcePause(source_);
    state_ = State::Paused;
}

void Voice::Resume() {
    if (state_ != State::Paused) return;
    if (!Current()) {
        Forget();
        return;
    }
    state_ = State::Playing;
    // With an empty queue there is nothing to start; BeforeMix does it after refilling.
    if (!stream_ || !queue_.empty()) alSourcePlay(source_);
}

void Voice::Stop() {
    if (Current()) {
        alSourceStop(source_);
        // Keeps a stream's buffers in spare_ for the next one; a clip's buffer is merely detached
        // below.
        if (stream_) Unqueue(true);
        alSourcei(source_, AL_BUFFER, 0);
    }
    stream_.reset();
    ownStream_ = false;
    state_ = State::Stopped;
    startAt_ = 0;
}

void Voice::SetLoop(bool loop) {
    loop_ = loop;
    // The cast holds because ownStream_ is set only in PlayClip, together with a ClipStream. A
    // stream handed to PlayStream is left alone here.
    if (auto* cs = ownStream_ ? static_cast<ClipStream*>(stream_.get()) : nullptr)
        cs->SetLoop(loop);
    else if (Current() && !clip_.IsNull() && !stream_)
        alSourcei(source_, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
}

// Walks the queue to the buffer being heard. With buffers of 4096 frames starting at 43000 and
// 47096 and 5000 played, 904 remain in the second: frame 48000, or 1 s at 48000 Hz. As each buffer
// has its own start, the time falls back by itself when a clip loops.
double Voice::StreamTime() const {
    if (queue_.empty()) return 0;
    ALint played = 0;
    if (Current()) alGetSourcei(source_, AL_SAMPLE_OFFSET, &played);
    std::int64_t left = played;
    for (auto& q : queue_) {
        if (left < q.frames) return static_cast<double>(q.start + left) / stream_->Rate();
        left -= q.frames;
    }
    auto& last = queue_.back();
    return static_cast<double>(last.start + last.frames) / stream_->Rate();
}

double Voice::Time() const {
    // While stopped, this is the place where the next PlayClip will begin.
    if (state_ == State::Stopped) return startAt_;
    if (!Current() || clip_.IsNull()) return 0;
    if (stream_) return StreamTime();
    ALint offset = 0;
    alGetSourcei(source_, AL_SAMPLE_OFFSET, &offset);
    return static_cast<double>(offset) / clip_.Get()->frequency();
}

void Voice::SetTime(double seconds) {
    seconds = std::max(seconds, 0.0);
    if (!clip_.IsNull()) seconds = std::min(seconds, static_cast<double>(clip_.Get()->length()));
    if (state_ == State::Stopped || !Current()) {
        startAt_ = seconds;
        return;
    }
    if (clip_.IsNull()) return;
    if (stream_) {
        bool paused = state_ == State::Paused;
        StartStreamAt(seconds);
        if (paused) alSourcePause(source_);
        return;
    }
    std::int64_t frame =
        std::min<std::int64_t>(std::llround(seconds * clip_.Get()->frequency()), clip_.Get()->samples() - 1);
    // The lower limit covers a clip with no samples, for which the line above gives -1.
    alSourcei(source_, AL_SAMPLE_OFFSET, static_cast<ALint>(std::max<std::int64_t>(frame, 0)));
}

void Voice::BeforeMix(std::int64_t mixFrames, int mixRate) {
    if (state_ == State::Stopped) return;
    if (!Current()) {
        Forget();
        return;
    }
    if (!clip_.IsNull() && !clip_.Get()->IsAlive()) {
        Stop(); // the clip's bundle has unloaded it
        return;
    }
    float speed = stream_ ? stream_->Speed() : 1.0f;
    alSourcef(source_, AL_GAIN, stream_ ? gain_ * stream_->Gain() : gain_);
    // Pitch and the stream's speed multiply, within 0.01 to 4: pitch 2 at speed 3 is played at 4.
    alSourcef(source_, AL_PITCH, std::clamp(pitch_ * speed, 0.01f, 4.0f));
    if (!stream_) return;

    if (auto* push = dynamic_cast<PushPcmStream*>(stream_.get());
        push && push->Generation() != pushedGeneration_) {
        // The producer jumped (a seek): what was queued belongs to the old place.
        pushedGeneration_ = push->Generation();
        Unqueue(true);
    } else {
        Unqueue(false);
    }
    // Long frames and high speeds use up more of the stream per mix. A mix of 4800 frames at 48000
    // Hz and speed 4 needs 2 * 0.1 * 4 = 0.8 s; one of 960 at speed 1 needs 0.04, so 0.3 applies.
    double ahead = std::max(kStreamAhead, 2.0 * mixFrames / mixRate * pitch_ * speed);
    Refill(static_cast<std::int64_t>(ahead * stream_->Rate()) + 1);
    // A source that runs out of buffers stops by itself and stays stopped when more are queued.
    // Testing state_ keeps a paused voice silent.
    if (state_ == State::Playing && !queue_.empty() && AlState() != AL_PLAYING)
        alSourcePlay(source_); // ran dry
}

void Voice::AfterMix() {
    if (state_ != State::Playing || !Current()) return;
    if (stream_) {
        Unqueue(false);
        // Both are needed: an ended stream may still have buffers to play, and an empty queue
        // alone may only mean that the producer is late.
        if (stream_->Ended() && queue_.empty()) {
            stream_.reset();
            ownStream_ = false;
            state_ = State::Stopped;
        }
        return;
    }
    if (AlState() == AL_STOPPED) state_ = State::Stopped;
}

} // namespace Engine::MediaDetail
