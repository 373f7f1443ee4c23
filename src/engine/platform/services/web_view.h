// WebView: an in-app web page laid over the game, as a component of the scene object that
// places it; and UrlOpener, which hands an address to the system (the browser).
//
//     auto view = object->AddComponent<DesktopWebView>();   // the desktop stand-in
//     view->messageReceived.Add([](const std::string& message) { ... });
//     view->Show(true, WebViewEdge::None, 0.4f);
//     view->Load("https://example.com/notice");
//
// Events come on the main thread. Script results answer at the start of the next frame. The
// desktop stand-in loads nothing and shows nothing: it records what it was asked and lets a test
// play the page's part (messages, finished loads, close requests, script results).
#pragma once
#include "engine/base/callback.h"
#include "engine/platform/services/stand_in.h"
#include "engine/scene/component.h"

#include <string>

namespace Engine {

enum class WebViewEdge { None, Top, Left, Bottom, Right };

struct WebViewScriptResult {
    std::string resultCode; ///< "0" on success, else the page's error code
    std::string data;       ///< what the script returned, as text
};

class WebView : public Component {
public:
    using ScriptDone = Callback<void(const WebViewScriptResult&)>;

    /// Shows the view, fading in when fade is set, sliding in from edge unless None.
    virtual void Show(bool fade, WebViewEdge edge, float duration) = 0;
    virtual void Hide(bool fade, WebViewEdge edge, float duration) = 0;
    virtual void Load(const std::string& url) = 0;
    /// 0 (clear) to 1 (opaque).
    virtual void SetAlpha(float alpha) = 0;
    virtual void SetHorizontalScrollBarEnabled(bool enabled) = 0;
    virtual void SetVerticalScrollBarEnabled(bool enabled) = 0;
    virtual void SetBouncesEnabled(bool enabled) = 0;
    /// Navigations to addresses of this scheme become messages to the app.
    virtual void AddUrlScheme(const std::string& scheme) = 0;
    /// Adds the script to the page (it stays for later pages); done gets its result code.
    virtual void AddJavaScript(const std::string& script, ScriptDone done) = 0;
    /// Runs the script in the page now; done gets its result.
    virtual void EvaluateJavaScript(const std::string& script, ScriptDone done) = 0;

    /// A message that the page sent to the app, raw as it came.
    Event<const std::string&> messageReceived;
    /// A page finished loading: HTTP status and address.
    Event<int, const std::string&> pageFinished;
    /// The view asks whether it may close (the system's back button, say); a handler that sets
    /// the flag to false keeps it open.
    Event<bool&> shouldClose;
};

class DesktopWebView final : public WebView {
public:
    void Show(bool fade, WebViewEdge edge, float duration) override;
    void Hide(bool fade, WebViewEdge edge, float duration) override;
    void Load(const std::string& url) override;
    void SetAlpha(float alpha) override;
    void SetHorizontalScrollBarEnabled(bool enabled) override;
    void SetVerticalScrollBarEnabled(bool enabled) override;
    void SetBouncesEnabled(bool enabled) override;
    void AddUrlScheme(const std::string& scheme) override;
    void AddJavaScript(const std::string& script, ScriptDone done) override;
    void EvaluateJavaScript(const std::string& script, ScriptDone done) override;

    bool IsShowing() const noexcept { return showing_; }
    const std::string& Url() const noexcept { return url_; }
    float Alpha() const noexcept { return alpha_; }

    // The page's part.
    void SimulateMessage(const std::string& message) { messageReceived.Invoke(message); }
    void SimulatePageFinished(int status, const std::string& url) { pageFinished.Invoke(status, url); }
    /// Asks shouldClose; hides the view when nobody keeps it open. Returns whether it closed.
    bool SimulateCloseRequest();
    /// What scripts answer from now on ("0" and empty data at first).
    void SetScriptResult(WebViewScriptResult result) { scriptResult_ = std::move(result); }
    CallRecord calls;

private:
    void Answer(ScriptDone done);
    bool showing_ = false;
    std::string url_;
    float alpha_ = 1;
    WebViewScriptResult scriptResult_{"0", ""};
};

/// Opens an absolute address with the system. The address is one argument, never a shell line.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    virtual void Open(const std::string& absoluteUrl) = 0;

    static UrlOpener& Current();
    static void SetCurrent(std::shared_ptr<UrlOpener> opener);
};

/// Opens nothing; keeps the addresses.
class DesktopUrlOpener final : public UrlOpener {
public:
    void Open(const std::string& absoluteUrl) override { calls.Add("Open", {absoluteUrl}); }
    CallRecord calls;
};

} // namespace Engine
