/*
 * Common ground for the scene tests: a fixture that prepares and shuts down the engine around each
 * case, and a component that records its callbacks. Probe sends every callback through Note, which
 * writes to the journal and then runs the hook. The journal is one list for the whole process and
 * SetUp does not empty it, so a case that compares it clears it first.
 */
#pragma once
#include "engine/base/log.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/time.h"

#include <gtest/gtest.h>

// Each case gets a fresh scene, a stepped clock and its own journal of callbacks.
class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Log::SetTerminal(false);
        Engine::Time::UseSteppedClock(0.1f);
        Engine::Time::Reset();
        scene = Engine::SceneManager::CreateScene("Test");
    }
    void TearDown() override {
        Engine::FrameLoop::Shutdown();
        Engine::Log::SetTerminal(true);
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) Engine::FrameLoop::Step();
    }
    Engine::Ref<Engine::Scene> scene;
};

inline std::vector<std::string>& Journal() {
    static std::vector<std::string> j;
    return j;
}

// Writes every callback into the journal as "name:Callback".
class Probe : public Engine::Component {
public:
    std::string id = "p";
    std::function<void(Probe&, const char*)> hook; // runs inside every callback

protected:
    void Note(const char* what) {
        // Written before the hook runs, so the entry is there even if the hook throws or destroys
        // the object.
        Journal().push_back(id + ":" + what);
        if (hook) hook(*this, what);
    }
    void OnCreate() override { Note("Create"); }
    void OnEnable() override { Note("Enable"); }
    void OnStart() override { Note("Start"); }
    void OnUpdate() override { Note("Update"); }
    void OnLateUpdate() override { Note("Late"); }
    void OnDisable() override { Note("Disable"); }
    void OnDestroy() override { Note("Destroy"); }
};
