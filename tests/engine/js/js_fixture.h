/*
 * Provides the fixture and the in-memory loader that the script tests build on. SetUp resets the
 * clock, attaches a log listener and creates the environment over the loader; tests then add
 * files, call in, advance time with Frames and search the captured lines with Logged. The loader
 * stays shared with the environment, so files can be added or replaced while it runs.
 */
#pragma once
#include "engine/base/log.h"
#include "engine/js/environment.h"
#include "engine/js/script_error.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/time.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

// Files by specifier; error traces show them as "scripts/<specifier>".
class MemoryLoader final : public Engine::Js::Loader {
public:
    std::map<std::string, std::string> files;
    std::vector<std::string> reads;

    bool FileExists(const std::string& specifier) override { return files.contains(specifier); }
    std::string ReadFile(const std::string& specifier, std::string& debugPath) override {
        // Recorded before the lookup and with duplicates, so tests can count how often a file was
        // really read.
        reads.push_back(specifier);
        debugPath = "scripts/" + specifier;
        return files.at(specifier);
    }
};

struct LogLine {
    Engine::LogLevel level;
    std::string text;
};

// Each case gets a stepped clock, a loader, an environment and the log lines written meanwhile.
class JsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Log::SetTerminal(false);
        Engine::Time::Reset();
        Engine::Time::UseSteppedClock(0.1f);
        loader = Engine::MakeRef<MemoryLoader>();
        // Kept as a member because TearDown must hand the same callback to Remove. It is attached
        // before the environment exists, so messages from its creation are captured too.
        listener = [this](const std::string& text, const std::string&, Engine::LogLevel level) {
            lines.push_back({level, text});
        };
        Engine::Log::Notice().Add(listener);
        env = std::make_unique<Engine::Js::Environment>(loader);
    }
    void TearDown() override {
        // The environment goes first, while the listener can still record what it logs. The
        // listener must then be removed before the fixture dies, because it captures this.
        env.reset();
        Engine::Log::Notice().Remove(listener);
        Engine::FrameLoop::Shutdown();
        Engine::Log::SetTerminal(true);
    }
    // Steps the frame loop and the environment together, as the host does.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            Engine::FrameLoop::Step();
            env->Tick();
        }
    }
    bool Logged(Engine::LogLevel level, const std::string& part) const {
        for (auto& l : lines)
            if (l.level == level && l.text.find(part) != std::string::npos) return true;
        return false;
    }

    Engine::Ref<MemoryLoader> loader;
    std::unique_ptr<Engine::Js::Environment> env;
    std::vector<LogLine> lines;
    Engine::Callback<void(const std::string&, const std::string&, Engine::LogLevel)> listener;
};
