// CrashReporter: the crash-report agent, which sends the game's errors to a crash service.
//
//     CrashReporter::Current().SetUserId(playerId);
//     CrashReporter::Current().ReportException("LuaException", reason, stack);
//
// The desktop stand-in keeps the reports and sends nothing anywhere.
#pragma once
#include "engine/platform/services/stand_in.h"

#include <string>
#include <vector>

namespace Engine {

class CrashReporter {
public:
    virtual ~CrashReporter() = default;
    /// Set before Init: the agent's own debug output, the kind of reporter and its log level, and
    /// the crash service's address.
    virtual void SetDebugMode(bool on) = 0;
    virtual void ConfigCrashReporter(int type, int logLevel) = 0;
    virtual void SetServerUrl(const std::string& url) = 0;
    /// Starts the agent for the app's id at the crash service (a setting of the app).
    virtual void Init(const std::string& appId) = 0;
    /// From now on the agent also reports what the process does not catch.
    virtual void EnableExceptionHandler() = 0;
    /// Which player later reports belong to.
    virtual void SetUserId(const std::string& userId) = 0;
    virtual void ReportException(const std::string& name, const std::string& reason,
                                 const std::string& stack) = 0;

    static CrashReporter& Current();
    static void SetCurrent(std::shared_ptr<CrashReporter> reporter);
};

class DesktopCrashReporter final : public CrashReporter {
public:
    struct Report {
        std::string userId, name, reason, stack;
    };
    void SetDebugMode(bool on) override;
    void ConfigCrashReporter(int type, int logLevel) override;
    void SetServerUrl(const std::string& url) override;
    void Init(const std::string& appId) override;
    void EnableExceptionHandler() override;
    void SetUserId(const std::string& userId) override;
    void ReportException(const std::string& name, const std::string& reason,
                         const std::string& stack) override;

    const std::vector<Report>& Reports() const noexcept { return reports_; }
    /// Every call; an app id is recorded as "(set)", never as its value.
    CallRecord calls;

private:
    std::string userId_;
    std::vector<Report> reports_;
};

} // namespace Engine
