/*
 * Gives media tests a repeatable world: time moves by a fixed step for each frame and the sound
 * goes to memory instead of a device. A test moves the game on with Frames, then takes what was
 * mixed with Left and measures it with Mean or Rms. Taking the mix empties it, so each call sees
 * just the frames since the last one.
 */
#pragma once
#include "engine/base/log.h"
#include "engine/media/audio_system.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <numeric>
#include <string>
#include <vector>

inline std::filesystem::path Fixture(const std::string& name) {
    return std::filesystem::path(KALVET_MEDIA_FIXTURES) / name;
}

/// Mean of samples from..to of a channel.
inline float Mean(const std::vector<float>& s, std::size_t from, std::size_t to) {
    // An end past the data is cut back, and an empty range gives 0 instead of a division by zero.
    to = std::min(to, s.size());
    if (from >= to) return 0;
    return std::accumulate(s.begin() + from, s.begin() + to, 0.0f) / static_cast<float>(to - from);
}
// Sums in double, so that long clips lose little precision; no samples give 0.
inline float Rms(const std::vector<float>& s) {
    double sum = 0;
    for (float v : s) sum += v * v;
    return s.empty() ? 0.0f : static_cast<float>(std::sqrt(sum / s.size()));
}

// A fresh scene on a stepped clock, mixing into memory.
class MediaTest : public ::testing::Test {
protected:
    // Seconds of game time per frame; at 48 kHz one step is 4800 output frames.
    static constexpr float kStep = 0.1f;
    void SetUp() override {
        Engine::Log::SetTerminal(false);
        Engine::Time::UseSteppedClock(kStep);
        Engine::Time::Reset();
        Engine::AudioSystem::Open(Engine::AudioOutput::Loopback);
        scene = Engine::SceneManager::CreateScene("Media");
        object = Engine::SceneObject::Create("Player");
    }
    void TearDown() override {
        Engine::FrameLoop::Shutdown();
        Engine::AudioSystem::Close();
        Engine::Log::SetTerminal(true);
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) Engine::FrameLoop::Step();
    }
    /// The left channel of everything mixed since the last call.
    static std::vector<float> Left() {
        auto mixed = Engine::AudioSystem::TakeMixed();
        std::vector<float> left(mixed.size() / 2);
        // The mix is interleaved stereo, so left samples sit at the even indices.
        for (std::size_t i = 0; i < left.size(); ++i) left[i] = mixed[2 * i];
        return left;
    }
    Engine::Ref<Engine::Scene> scene;
    Engine::Ref<Engine::SceneObject> object;
};
