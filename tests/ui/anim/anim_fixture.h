// A scene on a stepped clock of 0.01 s, without a device; tweens cleared between cases.
#pragma once
#include "engine/base/log.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/tween/tween.h"

#include <gtest/gtest.h>

struct AnimTest : ::testing::Test {
    void SetUp() override {
        Engine::Log::SetTerminal(false);
        Engine::Time::UseSteppedClock(0.01f);
        Engine::SceneManager::CreateScene("Anim");
    }
    void TearDown() override {
        Engine::DOTween::KillAll();
        Engine::DOTween::Update(Engine::UpdateType::Normal, 0, 0);
        Engine::FrameLoop::Shutdown();
        Engine::Log::SetTerminal(true);
    }
    /// Steps until `seconds` of game time have passed.
    static void Wait(float seconds) {
        int n = static_cast<int>(seconds / 0.01f + 0.5f);
        for (int i = 0; i < n; ++i) Engine::FrameLoop::Step();
    }
    static Engine::Ref<Engine::Transform> Obj(const char* name = "O") {
        return Engine::SceneObject::Create(name)->transform();
    }
};
