/*
 * Forwards the current-reporter calls to a shared service slot and implements the desktop
 * reporter, which logs its calls in a record and collects reports in memory, each under the user
 * id set last.
 */
#include "engine/platform/services/crash_reporter.h"

namespace Engine {

namespace {
using Slot = ServiceSlot<CrashReporter, DesktopCrashReporter>;
}

CrashReporter& CrashReporter::Current() {
    return Slot::Current();
}

void CrashReporter::SetCurrent(std::shared_ptr<CrashReporter> reporter) {
    Slot::SetCurrent(std::move(reporter));
}

void DesktopCrashReporter::SetDebugMode(bool on) {
    calls.Add("SetDebugMode", {on ? "true" : "false"});
}

void DesktopCrashReporter::ConfigCrashReporter(int type, int logLevel) {
    calls.Add("ConfigCrashReporter", {std::to_string(type), std::to_string(logLevel)});
}

void DesktopCrashReporter::SetServerUrl(const std::string& url) {
    calls.Add("SetServerUrl", {url});
}

void DesktopCrashReporter::Init(const std::string& appId) {
    calls.Add("Init", {appId.empty() ? "" : "(set)"});
}

void DesktopCrashReporter::EnableExceptionHandler() {
    calls.Add("EnableExceptionHandler");
}

void DesktopCrashReporter::SetUserId(const std::string& userId) {
    calls.Add("SetUserId", {userId});
    userId_ = userId;
}

void DesktopCrashReporter::ReportException(const std::string& name, const std::string& reason,
                                           const std::string& stack) {
    // The call record leaves out the stack; only the report below holds it.
    calls.Add("ReportException", {name, reason});
    // The user id is copied into the report, so a later SetUserId affects new reports only. Before
    // the first one it is empty.
    reports_.push_back({userId_, name, reason, stack});
}

} // namespace Engine
