// AudioSystem: the sound output that every AudioSource plays into.
//
// One output is open at a time. Device plays through the system's sound device; without one it
// falls back to Silent, which mixes and throws the result away, so that sources still play, end
// and report their time. Loopback mixes into memory for tests, which read the result with
// TakeMixed. Silent and Loopback mix at the end of every frame exactly the frame's unscaled time
// (under a stepped clock, the step), so playback follows the game's unscaled clock.
//
//     AudioSystem::Open(AudioOutput::Loopback);
//     source->Play();
//     FrameLoop::Step();
//     std::vector<float> mixed = AudioSystem::TakeMixed();   // stereo, interleaved, 48 kHz
//
// The first AudioSource that plays opens Device when nothing is open. Closing the output stops
// every source. Main thread only.
#pragma once
#include <vector>

namespace Engine {

enum class AudioOutput { None, Device, Loopback, Silent };

class AudioSystem {
public:
    /// Mixing rate of Loopback and Silent.
    static constexpr int LoopbackRate = 48000;

    /// Opens output (after closing the open one). Device falls back to Silent.
    static void Open(AudioOutput output = AudioOutput::Device);
    static void Close();
    /// What is open now; None before Open.
    static AudioOutput Output() noexcept;
    /// Output frames a second.
    static int SampleRate() noexcept;
    /// Loopback: everything mixed since the last call, as stereo interleaved floats. At most a
    /// minute is kept; older samples are dropped.
    static std::vector<float> TakeMixed();
    /// Mixes frames of output now (Silent and Loopback), outside the frame loop. Tests use it to
    /// look between frames; the frame loop mixes on its own.
    static void Mix(int frames);
};

} // namespace Engine
