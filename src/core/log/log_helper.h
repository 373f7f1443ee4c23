// LogHelper: turns the engine's error and exception lines, and uncaught exceptions of the base
// error type, into crash reports of three texts (name, reason, stack).
//
// The application root calls Init once at the end of its first start; the hooks then stay for
// the process. Reports go to s_postException, which the SDK bridge fills; until it does, a report
// goes nowhere. The report path itself writes only plain or warning lines, so it never feeds the
// error hook again.
#pragma once
#include "core/log/debug_helper.h"
#include "engine/base/callback.h"
#include "engine/base/log.h"

#include <cstdint>
#include <exception>
#include <string>

class LogHelper {
public:
    /// Receives every crash report: (name, reason, stack).
    static inline Engine::Callback<void(std::string name, std::string reason, std::string stack)>
        s_postException;

    /// Hooks the engine log's main-thread notice and the process's handler of uncaught
    /// exceptions; a second call does nothing.
    static void Init();

    static void Log(std::string_view str,
                    Util::DebugTools::DebugTypeEnum type = Util::DebugTools::DebugTypeEnum::Base);
    static void LogInfo(std::string_view str,
                        Util::DebugTools::DebugTypeEnum type = Util::DebugTools::DebugTypeEnum::Base);
    static void LogWarning(std::string_view str,
                           Util::DebugTools::DebugTypeEnum type = Util::DebugTools::DebugTypeEnum::Base);
    static void LogError(std::string_view str,
                         Util::DebugTools::DebugTypeEnum type = Util::DebugTools::DebugTypeEnum::Base);

    /// Reports an error or exception line of the engine log; other levels and the crash-report
    /// agent's own lines are passed over. The name and reason come from the line's text where it
    /// reads "Type: message" (exception level) or "Unhandled Exception: Type: detail at frames"
    /// (error level); else the name is "Unity" and the level's name and the reason the whole text.
    static void OnLogMessageReceived(const std::string& message, const std::string& stackTrace,
                                     Engine::LogLevel level);

    /// Reports an exception that nothing caught, when its type is exactly Engine::Error; any
    /// other type reaches the report through the engine's exception line. Runs on the thread
    /// whose exception went unhandled.
    static void _OnUncaughtExceptionHandler(std::exception_ptr exception);

private:
    static inline bool _isInit = false;
};

/// A plain record of one log entry; the framework itself does not fill it.
struct LogStruct {
    std::int32_t type = 0;
    std::string content;
    std::int64_t time = 0;
    std::string info;

    LogStruct() = default;
    LogStruct(std::int32_t type, std::int64_t time, std::string content, std::string info)
        : type(type)
        , content(std::move(content))
        , time(time)
        , info(std::move(info)) {}
};
