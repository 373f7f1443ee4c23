// The engine's log: one sink for the engine, the framework, Lua's print and JavaScript's console.
//
// Lines may be written from any thread. Every line goes to the terminal at once; the main-thread
// notice (text, stack, level), which the framework's log hooks subscribe to, is raised on the
// main thread: at once for a line written there, and at the start of the next frame for a line
// from another thread. A subscriber may log; its lines are delivered after the current one.
#pragma once
#include "engine/base/callback.h"

#include <exception>
#include <string>
#include <string_view>

namespace Engine {

enum class LogLevel { Error = 0, Assert = 1, Warning = 2, Plain = 3, Exception = 4 };

/// "Error", "Assert", "Warning", "Log" or "Exception".
const char* LogLevelName(LogLevel level) noexcept;

namespace Log {
void Write(LogLevel level, std::string_view text, std::string_view stack = {});
inline void Plain(std::string_view text) {
    Write(LogLevel::Plain, text);
}
inline void Warning(std::string_view text) {
    Write(LogLevel::Warning, text);
}
inline void Error(std::string_view text) {
    Write(LogLevel::Error, text);
}
inline void Assert(std::string_view text) {
    Write(LogLevel::Assert, text);
}
/// An exception line, "Type: message", with the current stack.
void Exception(const std::exception& e);
/// The exception being handled in the current catch block.
void CurrentException();

/// The main-thread notice: (text, stack, level).
Event<const std::string&, const std::string&, LogLevel>& Notice();
/// Raises the notice for lines that other threads wrote; called by the frame loop.
void DeliverQueued();

/// Whether lines also go to the terminal (the player turns it on; tests may turn it off).
void SetTerminal(bool on) noexcept;

/// The call stack of the caller, one frame a line, best effort.
std::string CurrentStack();
} // namespace Log

} // namespace Engine
