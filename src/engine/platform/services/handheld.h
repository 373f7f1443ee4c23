// Handheld: the phone's vibration, the web cookies it stores, and the full-screen mode of the
// app's window, as one service.
//
//     Handheld::Current().Vibrate();
//     Handheld::Current().ClearCookies("https://cdn.example.com/config.txt");
//
// The desktop stand-in (DesktopHandheld) records the calls; its full-screen mode is a flag. Main
// thread only.
#pragma once
#include "engine/platform/services/stand_in.h"

#include <string>

namespace Engine {

class Handheld {
public:
    virtual ~Handheld() = default;
    /// One vibration.
    virtual void Vibrate() = 0;
    /// Forgets the cookies stored for the address (all of them for an empty one).
    virtual void ClearCookies(const std::string& url) = 0;
    virtual bool FullScreen() const = 0;
    virtual void FullScreen(bool on) = 0;

    static Handheld& Current();
    /// none puts a fresh stand-in back.
    static void SetCurrent(std::shared_ptr<Handheld> handheld);
};

class DesktopHandheld final : public Handheld {
public:
    void Vibrate() override { record.Add("Vibrate"); }
    void ClearCookies(const std::string& url) override { record.Add("ClearCookies", {url}); }
    bool FullScreen() const override { return fullScreen_; }
    void FullScreen(bool on) override {
        record.Add("FullScreen", {on ? "true" : "false"});
        fullScreen_ = on;
    }

    CallRecord record;

private:
    bool fullScreen_ = true;
};

} // namespace Engine
