/*
 * Opens one OpenAL output and drives the sources through it from an end-of-frame hook. A step
 * calls BeforeMix on the sources, lets the output mix, then calls AfterMix. A sound device mixes
 * on its own clock, so there both calls run back to back; otherwise Mix renders the frames that
 * the unscaled clock owes. All state sits in one shared record, whose generation number changes
 * when an output opens or closes, so that holders of old OpenAL names can tell that they are gone.
 */
#include "engine/media/audio_system.h"

#include "engine/base/log.h"
#include "engine/base/walk_list.h"
#include "engine/media/audio_output.h"
#include "engine/media/audio_source.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/time.h"

#include <cmath>
#include <fmt/format.h>

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

namespace Engine {

namespace {
// Counted in floats, not frames: 60 × 48000 × 2 = 5,760,000.
constexpr std::size_t kKeptMix = 60 * AudioSystem::LoopbackRate * 2; // a minute of stereo
constexpr double kMaxMixPerFrame = 1.0;                              // seconds

struct Output {
    AudioOutput kind = AudioOutput::None;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    int rate = AudioSystem::LoopbackRate;
    int generation = 0;
    double owed = 0; // output frames that the clock has passed but that are not mixed yet
    std::vector<float> mixed;
    std::vector<float> scratch;
    WalkList<AudioSource*> sources;
    bool stepping = false;
    std::vector<std::string> warnings; // raised while stepping
    bool hooked = false;
};
// The record is never deleted, so a source destroyed during program exit can still unregister.
Output& O() {
    static auto* o = new Output();
    return *o;
}

ALCdevice* OpenLoopback() {
    ALCdevice* device = alcLoopbackOpenDeviceSOFT(nullptr);
    if (!device) Log::Error("AudioSystem: cannot open a mixer in memory; nothing will sound");
    return device;
}

void EndOfFrame() {
    auto& o = O();
    if (o.kind == AudioOutput::None) return;
    if (o.kind == AudioOutput::Device) {
        MediaDetail::StepSources(static_cast<std::int64_t>(Time::unscaledDeltaTime() * o.rate), o.rate, true);
        MediaDetail::StepSources(0, o.rate, false);
        return;
    }
    // Whole frames are mixed and the fraction is carried over. At 48 kHz a step of 10.1 ms owes
    // 484.8: 484 are mixed and 0.8 stays, so the next such step owes 485.6 and mixes 485. Time
    // beyond one second is dropped, not owed, which bounds the work after a long stall.
    o.owed += std::min<double>(Time::unscaledDeltaTime(), kMaxMixPerFrame) * o.rate;
    int frames = static_cast<int>(std::floor(o.owed));
    o.owed -= frames;
    AudioSystem::Mix(frames);
}
} // namespace

namespace MediaDetail {
int OutputGeneration() noexcept {
    return O().generation;
}
bool OutputReady() noexcept {
    return O().context != nullptr;
}
void EnsureOutput() {
    if (O().kind == AudioOutput::None) AudioSystem::Open(AudioOutput::Device);
}
void RegisterSource(AudioSource* source) {
    O().sources.Add(source);
}
void UnregisterSource(AudioSource* source) {
    O().sources.Remove(source);
}
void Warn(std::string text) {
    if (O().stepping)
        O().warnings.push_back(std::move(text));
    else
        Log::Warning(text);
}
void StepSources(std::int64_t mixFrames, int mixRate, bool before) {
    auto& o = O();
    o.stepping = true;
    o.sources.ForEach([&](AudioSource* s) {
        // One source that throws must not keep the others from their step, nor leave stepping set.
        try {
            if (before)
                s->BeforeMix(mixFrames, mixRate);
            else
                s->AfterMix();
        } catch (const std::exception& e) {
            o.warnings.push_back(e.what());
        }
    });
    // Cleared before logging, and the list is taken out first: a log listener that causes another
    // warning then logs it at once instead of changing the list being walked.
    o.stepping = false;
    for (auto& w : std::exchange(o.warnings, {})) Log::Warning(w);
}
} // namespace MediaDetail

void AudioSystem::Open(AudioOutput output) {
    Close();
    auto& o = O();
    // The hook is added once and stays; EndOfFrame does nothing while no output is open.
    if (!o.hooked) {
        FrameLoop::EndOfFrame().Add([] { EndOfFrame(); });
        o.hooked = true;
    }
    o.generation++;
    o.owed = 0;
    o.mixed.clear();
    if (output == AudioOutput::None) return;

    if (output == AudioOutput::Device) {
        o.device = alcOpenDevice(nullptr);
        if (o.device) {
            o.context = alcCreateContext(o.device, nullptr);
            ALCint rate = 0;
            alcGetIntegerv(o.device, ALC_FREQUENCY, 1, &rate);
            o.rate = rate > 0 ? rate : 48000;
        } else {
            Log::Warning("AudioSystem: no sound device; sound plays silently");
            output = AudioOutput::Silent;
        }
    }
    // Tested anew because a missing device has just turned Device into Silent.
    if (output != AudioOutput::Device) {
        o.device = OpenLoopback();
        o.rate = LoopbackRate;
        if (o.device) {
            // Plain linear mixing: no limiter, no spatial filters, so levels can be checked.
            const ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT,
                                    ALC_STEREO_SOFT,
                                    ALC_FORMAT_TYPE_SOFT,
                                    ALC_FLOAT_SOFT,
                                    ALC_FREQUENCY,
                                    LoopbackRate,
                                    ALC_OUTPUT_LIMITER_SOFT,
                                    ALC_FALSE,
                                    ALC_HRTF_SOFT,
                                    ALC_FALSE,
                                    0};
            o.context = alcCreateContext(o.device, attrs);
        }
    }
    if (o.device && !o.context) {
        Log::Error("AudioSystem: the mixer cannot start; nothing will sound");
        alcCloseDevice(o.device);
        o.device = nullptr;
    }
    if (o.context) alcMakeContextCurrent(o.context);
    o.kind = output; // also without a context, so that the next Play does not try again
}

void AudioSystem::Close() {
    auto& o = O();
    if (o.kind == AudioOutput::None && !o.context) return;
    // The order matters to OpenAL: a context should not be current when destroyed, and a device
    // does not close while it still has a context.
    if (o.context) {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(o.context);
        o.context = nullptr;
    }
    if (o.device) {
        alcCloseDevice(o.device);
        o.device = nullptr;
    }
    o.kind = AudioOutput::None;
    o.generation++; // every voice and clip buffer of the old output is gone
    o.mixed.clear();
}

AudioOutput AudioSystem::Output() noexcept {
    return O().kind;
}

int AudioSystem::SampleRate() noexcept {
    return O().rate;
}

std::vector<float> AudioSystem::TakeMixed() {
    return std::exchange(O().mixed, {});
}

void AudioSystem::Mix(int frames) {
    auto& o = O();
    // Also returns when no whole frame is due; the sources are then not stepped at all.
    if (frames <= 0 || !o.context || o.kind == AudioOutput::Device) return;
    MediaDetail::StepSources(frames, o.rate, true);
    o.scratch.resize(static_cast<std::size_t>(frames) * 2);
    alcRenderSamplesSOFT(o.device, o.scratch.data(), frames);
    if (o.kind == AudioOutput::Loopback) {
        if (o.mixed.size() + o.scratch.size() > kKeptMix) {
            // The oldest samples go first: with a full store, 800 new frames push out 1600 floats.
            // All sizes are even, so left and right stay paired. The min keeps the erase within
            // the store when the new samples alone exceed the limit.
            std::size_t drop = std::min(o.mixed.size(), o.mixed.size() + o.scratch.size() - kKeptMix);
            o.mixed.erase(o.mixed.begin(), o.mixed.begin() + static_cast<std::ptrdiff_t>(drop));
        }
        o.mixed.insert(o.mixed.end(), o.scratch.begin(), o.scratch.end());
    }
    MediaDetail::StepSources(0, o.rate, false);
}

} // namespace Engine
