// Named sample markers around the framework's hot paths, and a memory report for the log.
//
// The markers cost one flag read (the debug switch) and nothing else, so they may stay in the
// hottest code:
//
//     Profiler::BeginSample("ResourceManager.LoadAsset");
//     ...
//     Profiler::EndSample();
#pragma once
#include "core/log/debug_helper.h"
#include "engine/base/object.h"

#include <string_view>

namespace Util::Profiler {

class Profiler {
public:
    static void BeginSample(std::string_view name) { (void)DebugTools::DebugHelper::DebugWork(); }
    /// target: the object the work is done for.
    static void BeginSample(std::string_view name, const Engine::Ref<Engine::Object>& target) {
        (void)DebugTools::DebugHelper::DebugWork();
    }
    static void EndSample() { (void)DebugTools::DebugHelper::DebugWork(); }

    /// While the debug switch is on, logs the native heap: reserved, allocated and reserved but
    /// free, in bytes; the script heap figures read 0 (the script hosts keep their own).
    static void ShowMemory();
};

} // namespace Util::Profiler
