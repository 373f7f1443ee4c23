// Permissions: the system's runtime permissions ("android.permission.CAMERA", ...), which the
// user grants or refuses.
//
// The desktop stand-in grants what it is told to grant (nothing at first) and answers a request
// as it is told (refused at first); answers to a request come at once.
#pragma once
#include "engine/platform/services/stand_in.h"

#include <set>
#include <string>

namespace Engine {

class Permissions {
public:
    virtual ~Permissions() = default;
    virtual bool IsGranted(const std::string& permission) = 0;
    /// Asks the user; the answer shows in IsGranted afterwards.
    virtual void Request(const std::string& permission) = 0;
    /// Opens the system's settings page of the app.
    virtual void OpenAppSettings() = 0;

    static Permissions& Current();
    static void SetCurrent(std::shared_ptr<Permissions> permissions);
};

class DesktopPermissions final : public Permissions {
public:
    bool IsGranted(const std::string& permission) override;
    void Request(const std::string& permission) override;
    void OpenAppSettings() override;

    void Grant(const std::string& permission, bool granted = true);
    /// Whether the user grants permission when asked.
    void AnswerRequest(const std::string& permission, bool grants);
    CallRecord calls;

private:
    std::set<std::string> granted_, grantsWhenAsked_;
};

} // namespace Engine
