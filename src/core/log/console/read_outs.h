// On-screen read-outs of the debug panel: the frame rate (with the number of open bundle handles
// when the assets come from bundles) and the process's memory figures from the Java side.
//
// Both are components that the debug panel adds to its object; they draw in the GUI pass.
// Main thread only.
#pragma once
#include "engine/gui/gui.h"
#include "engine/platform/java/java_object.h"

#include <cstdint>
#include <string>

namespace Util::DebugTools {

/// A memory figure as "{quotient plus fraction} {unit}", dividing by 1024 while the figure is
/// above 1024, up to "T": 1536 is "1.5 KB", 1024 is "1024 b".
std::string MemoryText(std::int64_t value);
/// The same after prefix, into out (reusing its memory).
void MemoryTextInto(std::string& out, std::string_view prefix, std::int64_t value);

class SCRIPT(Lua) ShowFPS final : public Engine::GUIBehaviour {
public:
    float updateInterval = 0.01f;
    float lastInterval = 0;
    int frames = 0;
    float fps = 0;
    Engine::Ref<Engine::GUIStyle> m_style;

protected:
    void OnStart() override;
    void OnUpdate() override;
    void OnGUI() override;
};

class SCRIPT(Lua) ShowMemory final : public Engine::GUIBehaviour {
public:
    Engine::Rect rect{100, 100, 800, 400};
    Engine::Ref<Engine::GUIStyle> m_style;
    std::int64_t totalPss = 0, totalUss = 0, maxSize = 0;
    std::int64_t size10 = 0, size30 = 0, size60 = 0, size120 = 0;
    float timeCount = 0, javaTimeCount = 0;
    NOSCRIPT Engine::Ref<Engine::JavaObject> currentActivity;

protected:
    void OnStart() override;
    void OnUpdate() override;
    void OnGUI() override;

private:
    void AskJava();
    std::string lines_[7]; // the texts of the last pass, their memory kept
};

} // namespace Util::DebugTools
