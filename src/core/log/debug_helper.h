// DebugHelper: the framework's and the Lua scripts' one way to write log lines.
//
// Every line carries a channel and the local time and goes to the engine's log:
//
//     DebugHelper::LogError("bundle missing", DebugTypeEnum::ResourseLog);
//     // error level: "ResourseLog time = 2024-05-01 12:00:00 log :   bundle missing"
//
// Plain and colour lines are written only while DebugWork is on (a run-time switch, on at start);
// information, warning, error and fatal lines always. Empty texts write nothing. While
// ShowWindow is on, every line's raw text is also kept in the debug window's line store
// (DebugManager). Any thread may log.
#pragma once
#include "engine/reflect/annotations.h"

#include <atomic>
#include <string>
#include <string_view>

namespace Util::DebugTools {

/// The channel of a line. Scripts pass the values as numbers.
enum class SCRIPT(Lua) DebugTypeEnum : int {
    Start = 0,
    NetWorkLog = 1,
    Base = 2,
    ResourseLog = 3,
    RunningLog = 4,
    DownLoadLog = 5,
    MsgLog = 6,
    OtherLog = 7,
    End = 8,
};

/// The channel's name as the enumeration spells it; a value outside it gives its number.
std::string DebugTypeName(DebugTypeEnum type);

/// The switches of the debug tools.
struct DebugManagerConfig {
    /// The debug panel shows the frame rate.
    std::atomic<bool> m_bShowFPS{true};
    /// Gate of plain and colour lines, of the debug window and of the measurement hooks.
    std::atomic<bool> m_bDebugWork{true};
    /// Together with m_bDebugWork: the debug window and its line store are on.
    std::atomic<bool> m_bShowDebugWindow{true};
    /// Read by nothing; kept for the settings that carry it.
    std::atomic<bool> m_bSendLog{false};
};

class SCRIPT(Lua) DebugHelper {
public:
    /// Plain level, only while DebugWork is on.
    static void Log(std::string_view str, DebugTypeEnum type = DebugTypeEnum::Base);
    /// Plain level, always.
    static void LogInfo(std::string_view str, DebugTypeEnum type = DebugTypeEnum::Base);
    static void LogWarning(std::string_view str, DebugTypeEnum type = DebugTypeEnum::Base);
    static void LogError(std::string_view str, DebugTypeEnum type = DebugTypeEnum::Base);
    /// Error level, the line starting "[Fatal] ".
    static void LogFatal(std::string_view str, DebugTypeEnum type = DebugTypeEnum::Base);
    /// Plain level while DebugWork is on, the time part in a rich-text colour (a colour name or
    /// "#rrggbb" text); stored on Base.
    static void LogColor(std::string_view str, std::string_view color);
    /// Writes nothing.
    static void LogRes(std::string_view str) {}

    PROPERTY static bool DebugWork() noexcept {
        return s_config.m_bDebugWork.load(std::memory_order_relaxed);
    }
    PROPERTY static void DebugWork(bool on) noexcept {
        s_config.m_bDebugWork.store(on, std::memory_order_relaxed);
    }
    /// DebugWork and the debug-window switch together.
    static bool ShowWindow() noexcept {
        return DebugWork() && s_config.m_bShowDebugWindow.load(std::memory_order_relaxed);
    }
    static bool ShowFPS() noexcept { return s_config.m_bShowFPS.load(std::memory_order_relaxed); }
    static void ShowFPS(bool on) noexcept { s_config.m_bShowFPS.store(on, std::memory_order_relaxed); }
    static bool ShowMemory() noexcept { return _showMemory.load(std::memory_order_relaxed); }
    static void ShowMemory(bool on) noexcept { _showMemory.store(on, std::memory_order_relaxed); }

    /// For scripts that run inside an editor; nothing here reads it.
    static inline bool EditorMode = false;

    /// The local time now, "yyyy-MM-dd HH:mm:ss"; "unknown" when the clock cannot be read.
    static std::string formattedNowTime();

    NOSCRIPT static inline DebugManagerConfig s_config;

private:
    static inline std::atomic<bool> _showMemory{false};
};

} // namespace Util::DebugTools
