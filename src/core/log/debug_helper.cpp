/*
 * Formats log lines and sends them two ways: the raw text to the debug window's store while that
 * is on, and the text with channel and time to the engine's log. The entry points drop empty texts
 * and apply the DebugWork gate where they have one, then hand over to Write; LogColor has a layout
 * of its own and does both steps itself.
 */
#include "core/log/debug_helper.h"

#include "core/log/debug_manager.h"
#include "engine/base/date_time.h"
#include "engine/base/log.h"

#include <fmt/format.h>

namespace Util::DebugTools {

// A new enumerator needs a case here, or its lines show a bare number, as the value 42 gives "42".
std::string DebugTypeName(DebugTypeEnum type) {
    switch (type) {
    case DebugTypeEnum::Start:
        return "Start";
    case DebugTypeEnum::NetWorkLog:
        return "NetWorkLog";
    case DebugTypeEnum::Base:
        return "Base";
    case DebugTypeEnum::ResourseLog:
        return "ResourseLog";
    case DebugTypeEnum::RunningLog:
        return "RunningLog";
    case DebugTypeEnum::DownLoadLog:
        return "DownLoadLog";
    case DebugTypeEnum::MsgLog:
        return "MsgLog";
    case DebugTypeEnum::OtherLog:
        return "OtherLog";
    case DebugTypeEnum::End:
        return "End";
    }
    return std::to_string(static_cast<int>(type));
}

std::string DebugHelper::formattedNowTime() {
    try {
        return Engine::DateTime::Now().ToString("yyyy-MM-dd HH:mm:ss");
    } catch (const std::exception& e) {
        // Goes straight to the engine's log: LogError would ask for the time again and come back
        // here.
        Engine::Log::Error(e.what());
        return "unknown";
    }
}

namespace {
// The prefix goes to the engine's log alone, so a fatal line is stored without its "[Fatal] "
// mark.
void Write(Engine::LogLevel level, std::string_view prefix, std::string_view str, DebugTypeEnum type) {
    // Tested first so that no copy of the text is made while the window is off.
    if (DebugHelper::ShowWindow()) DebugManager::AddData(type, std::string(str));
    Engine::Log::Write(level, fmt::format("{}{} time = {} log :   {}", prefix, DebugTypeName(type),
                                          DebugHelper::formattedNowTime(), str));
}
} // namespace

void DebugHelper::Log(std::string_view str, DebugTypeEnum type) {
    if (!DebugWork() || str.empty()) return;
    Write(Engine::LogLevel::Plain, "", str, type);
}

void DebugHelper::LogInfo(std::string_view str, DebugTypeEnum type) {
    if (str.empty()) return;
    Write(Engine::LogLevel::Plain, "", str, type);
}

void DebugHelper::LogWarning(std::string_view str, DebugTypeEnum type) {
    if (str.empty()) return;
    Write(Engine::LogLevel::Warning, "", str, type);
}

void DebugHelper::LogError(std::string_view str, DebugTypeEnum type) {
    if (str.empty()) return;
    Write(Engine::LogLevel::Error, "", str, type);
}

void DebugHelper::LogFatal(std::string_view str, DebugTypeEnum type) {
    if (str.empty()) return;
    Write(Engine::LogLevel::Error, "[Fatal] ", str, type);
}

void DebugHelper::LogColor(std::string_view str, std::string_view color) {
    if (!DebugWork() || str.empty()) return;
    if (ShowWindow()) DebugManager::AddData(DebugTypeEnum::Base, std::string(str));
    // The colour tag closes after "log :", so the text itself keeps the default colour. The
    // channel name is not part of this line.
    Engine::Log::Plain(
        fmt::format("<color={}> time = {}   log :   </color> {}", color, formattedNowTime(), str));
}

} // namespace Util::DebugTools
