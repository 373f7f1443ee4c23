/*
 * Turns frame counts and polled memory figures into text drawn in the GUI pass. ShowFPS counts
 * frames over an interval and divides by the time that really passed. ShowMemory asks the Java
 * activity for new figures at intervals, keeps the largest one and the ones at four time marks,
 * and formats its rows through MemoryTextInto. Either component makes its style while drawing if
 * its start step has not done so yet.
 */
#include "core/log/console/read_outs.h"

#include "engine/base/log.h"
#include "engine/scene/time.h"
#include "net/sdk/sdk_helper.h"
#include "resources/asset/resource_manager.h"
#include "resources/bundle/asset_bundle_handle.h"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>

namespace Util::DebugTools {

namespace {
constexpr const char* kUnits[] = {"b", "KB", "M", "G", "T"};
// Index of the last entry of kUnits; it bounds the division loop, so it has to change together
// with the array.
constexpr int kLastUnit = 4;

Engine::Ref<Engine::GUIStyle> ReadOutStyle(int fontSize) {
    auto s = Engine::MakeRef<Engine::GUIStyle>();
    s->name = "read-out";
    s->drawBackground = false;
    s->textColor = {1, 0, 0, 1};
    s->fontSize = fontSize;
    s->padding = 0;
    return s;
}
} // namespace

std::string MemoryText(std::int64_t value) {
    std::string out;
    MemoryTextInto(out, {}, value);
    return out;
}

void MemoryTextInto(std::string& out, std::string_view prefix, std::int64_t value) {
    int unit = 0;
    std::int64_t remainder = 0;
    // The figure stays in "T" however large it is: there is no sixth unit name.
    while (value > 1024 && unit < kLastUnit) {
        remainder = value % 1024;
        value /= 1024;
        ++unit;
    }
    double shown = static_cast<double>(value) + static_cast<double>(remainder) / 1024.0;
    out.assign(prefix);
    fmt::format_to(std::back_inserter(out), "{} {}", shown, kUnits[unit]);
}

// ---- ShowFPS ----

void ShowFPS::OnStart() {
    Engine::Time::targetFrameRate(60);
    lastInterval = Engine::Time::realtimeSinceStartup();
    frames = 0;
    m_style = ReadOutStyle(40);
}

void ShowFPS::OnUpdate() {
    ++frames;
    float now = Engine::Time::realtimeSinceStartup();
    // With the default 0.01 s interval and frames of about 0.0167 s, this holds on nearly every
    // frame, so the rate shown is close to that of a single frame. A positive interval also keeps
    // the divisor above zero.
    if (now >= lastInterval + updateInterval) {
        fps = static_cast<float>(frames) / (now - lastInterval);
        frames = 0;
        lastInterval = now;
    }
}

void ShowFPS::OnGUI() {
    if (!m_style) m_style = ReadOutStyle(40);
    // Exactly 30 counts as green. Both labels share this style object, so the colour is set again
    // before the second one.
    m_style->textColor = fps < 30 ? Engine::Color{1, 0, 0, 1} : Engine::Color{0, 1, 0, 1};
    Engine::GUI::Label({200, 40, 100, 100}, fmt::format("{:.2f}", fps), m_style);
    if (Util::Resource::ResourceHelper::IsLoadFromBundle()) {
        std::size_t n = Util::Resource::AssetBundleHandleStroage::Storage().size();
        // Green up to 499 handles, yellow from 500 to 999, red from 1000.
        m_style->textColor = n < 500    ? Engine::Color{0, 1, 0, 1}
                             : n < 1000 ? Engine::Color{1, 0.92f, 0.016f, 1}
                                        : Engine::Color{1, 0, 0, 1};
        Engine::GUI::Label({0, 40, 100, 100}, fmt::format("AB : {0}", n), m_style);
    }
}

// ---- ShowMemory ----

void ShowMemory::OnStart() {
    m_style = ReadOutStyle(30);
    currentActivity = Game::SDKHelper::JavaObj();
}

void ShowMemory::AskJava() {
    try {
        // Thrown inside the try so that a missing activity ends like a failing Java call: logged,
        // and tried again at the next poll.
        if (!currentActivity) throw Engine::StateError("the memory read-out has no Android activity");
        totalPss = currentActivity->Call("getTotalPss", {}).AsLong();
        totalUss = currentActivity->Call("getTotalPrivateDirty", {}).AsLong();
    } catch (const std::exception& e) {
        // The read-out keeps its last figures.
        Engine::Log::Exception(e);
    }
}

void ShowMemory::OnUpdate() {
    float dt = Engine::Time::deltaTime();
    timeCount += dt;
    javaTimeCount += dt;
    if (javaTimeCount >= 1) {
        // Restarts from zero instead of subtracting one, so polls are at least a second of
        // accumulated frame time apart.
        javaTimeCount = 0;
        AskJava();
    }
    // Zero means that the mark is not taken yet. Each mark copies the last polled figure once; if
    // that is still 0 at 600 s, the test repeats every frame until a poll has brought a figure.
    if (timeCount >= 600 && size10 == 0) size10 = totalUss;
    if (timeCount >= 1800 && size30 == 0) size30 = totalUss;
    if (timeCount >= 3600 && size60 == 0) size60 = totalUss;
    if (timeCount >= 7200 && size120 == 0) size120 = totalUss;
    maxSize = std::max(maxSize, totalUss);
}

void ShowMemory::OnGUI() {
    using Engine::GUILayout;
    if (!m_style) m_style = ReadOutStyle(30);
    auto& label = *Engine::GUI::skin()->label;
    // The rows are drawn without a style argument, so the skin's shared label style is overwritten
    // for this pass. The copy kept here has to be put back at the end, or other labels would take
    // on this look.
    static Engine::GUIStyle keep;
    keep.CopyFrom(label);
    label.CopyFrom(*m_style);
    GUILayout::BeginArea(rect);
    // Each row has its own fixed slot in lines_, so a row that appears later does not disturb the
    // others' buffers; i must stay within 0 to 6.
    auto line = [this](int i, std::string_view prefix, std::int64_t value) {
        MemoryTextInto(lines_[i], prefix, value);
        GUILayout::Label(lines_[i]);
    };
    line(0, "- Total Pss: ", totalPss);
    line(1, "- Total Uss: ", totalUss);
    line(2, "- Max Used Size: ", maxSize);
    if (size10 > 0) line(3, "- 10minute Used Size: ", size10);
    if (size30 > 0) line(4, "- 30minute Used Size: ", size30);
    if (size60 > 0) line(5, "- 60minute Used Size: ", size60);
    if (size120 > 0) line(6, "- 120minute Used Size: ", size120);
    GUILayout::EndArea();
    label.CopyFrom(keep);
}

} // namespace Util::DebugTools
