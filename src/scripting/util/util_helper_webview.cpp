/*
 * Connects scripts to the web view component on a scene object: showing and loading pages, view
 * settings, event handlers and JavaScript. Each member that takes a scene object looks up the
 * component first and does nothing further without one; the two appearance setters also log a
 * warning. Event members wrap the script's callback in a handler that logs and then forwards.
 * Messages from a page can also be opened as addresses, after AbsoluteUrl has checked their form.
 */
#include "scripting/util/util_helper.h"

#include "core/log/debug_helper.h"
#include "core/log/log_helper.h"
#include "engine/base/format.h"
#include "engine/platform/services/web_view.h"

#include <cctype>

namespace Util {

using DebugTools::DebugHelper;
using DebugTools::DebugTypeEnum;
using Engine::WebView;

namespace {

// Gives null both for a null object and for one without the component, so callers need a single
// test.
Engine::Ref<WebView> ViewOf(const Engine::Ref<Engine::SceneObject>& go) {
    return go ? go->GetComponent<WebView>() : nullptr;
}

// Reached with a null object too, hence the "null" in place of its name.
void NotFound(const Engine::Ref<Engine::SceneObject>& go) {
    LogHelper::LogWarning("not found UniWebView " + (go ? go->name() : std::string("null")) + "---",
                          DebugTypeEnum::Base);
}

} // namespace

// Checks for the form scheme:rest and lowers the case of the scheme alone: "MyApp:Open" becomes
// "myapp:Open". An empty result means the message is no address. Which schemes are acceptable is
// not decided here.
std::string UtilHelper::AbsoluteUrl(const std::string& message) {
    const std::size_t colon = message.find(':');
    // Rejects text with no colon, with nothing before it, or with nothing after it.
    if (colon == std::string::npos || colon == 0 || colon + 1 == message.size()) return {};
    // A scheme must begin with a letter, so "1a:b" is refused although digits may follow later.
    if (!std::isalpha(static_cast<unsigned char>(message[0]))) return {};
    std::string url = message;
    for (std::size_t i = 0; i < colon; ++i) {
        // The character functions are undefined for negative values, so bytes above 0x7F must be
        // made unsigned first.
        const auto c = static_cast<unsigned char>(message[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return {};
        url[i] = static_cast<char>(std::tolower(c));
    }
    // Covers the whole message: spaces, control characters and DEL are refused anywhere, while
    // bytes above 0x7F pass.
    for (unsigned char c : message)
        if (c <= 0x20 || c == 0x7F) return {};
    return url;
}

void UtilHelper::UniWebViewLoadUrl(Engine::Ref<Engine::SceneObject> uniWebViewGo, std::string Url,
                                   bool bPlayAnim) {
    auto view = ViewOf(uniWebViewGo);
    if (!view) return;
    view->Show(bPlayAnim, Engine::WebViewEdge::None, 0.4f);
    view->Load(Url);
}

void UtilHelper::UniWebView_SetAlpha(Engine::Ref<Engine::SceneObject> uniWebViewGo, float alpha) {
    auto view = ViewOf(uniWebViewGo);
    // Unlike the load and bind members, which return silently, this one leaves a warning in the
    // log.
    if (!view) return NotFound(uniWebViewGo);
    view->SetAlpha(alpha);
}

void UtilHelper::UniWebView_SimpleMode(Engine::Ref<Engine::SceneObject> uniWebViewGo) {
    auto view = ViewOf(uniWebViewGo);
    if (!view) return NotFound(uniWebViewGo);
    view->SetHorizontalScrollBarEnabled(false);
    view->SetVerticalScrollBarEnabled(false);
    view->SetBouncesEnabled(false);
}

void UtilHelper::BindUniWebViewCloseEvent(Engine::Ref<Engine::SceneObject> uniWebViewGo,
                                          Engine::Callback<void()> OnCallbackClose) {
    auto view = ViewOf(uniWebViewGo);
    if (!view) return;
    // Copied now so that the handler needs no reference to the scene object, which would otherwise
    // be kept alive by its own component.
    const std::string name = uniWebViewGo->name();
    view->shouldClose.Add([name, OnCallbackClose](bool& mayClose) {
        LogHelper::Log("uniWebView.OnShouldClose " + name + "---", DebugTypeEnum::Base);
        OnCallbackClose();
        // Refuses the view's own closing, which leaves it to the script's callback to close or
        // hide the view. Set after the callback, so it holds whatever the script did.
        mayClose = false;
    });
}

void UtilHelper::BindUniWebViewMessageReceived(Engine::Ref<Engine::SceneObject> uniWebViewGo,
                                               Engine::Callback<void(std::string)> OnMessageReceive,
                                               bool bAutoOpen) {
    auto view = ViewOf(uniWebViewGo);
    if (!view) return;
    view->messageReceived.Add([OnMessageReceive, bAutoOpen](const std::string& message) {
        LogHelper::Log("--------uniWebView.OnMessageReceived " + message + "---", DebugTypeEnum::Base);
        // Opening is an extra step: a message that is no address gives a warning and still reaches
        // the callback below.
        if (bAutoOpen) {
            const std::string url = AbsoluteUrl(message);
            if (url.empty())
                LogHelper::LogWarning("uniWebView message is no address; nothing opened",
                                      DebugTypeEnum::Base);
            else
                Engine::UrlOpener::Current().Open(url);
        }
        // The script gets the message as it came, not the form with the lowered scheme.
        OnMessageReceive(message);
    });
}

void UtilHelper::BindUniWebViewePageFinished(
    Engine::Ref<Engine::SceneObject> uniWebViewGo,
    Engine::Callback<void(std::int32_t, std::string)> OnPageFinished) {
    auto view = ViewOf(uniWebViewGo);
    if (!view) return;
    view->pageFinished.Add([OnPageFinished](int status, const std::string& url) {
        LogHelper::Log(Engine::Format("--------uniWebView.OnPageFinished statusCode {0} {1}---", status, url),
                       DebugTypeEnum::Base);
        // Forwarded for whatever status arrives, so the script must tell an error page from a good
        // one itself.
        OnPageFinished(status, url);
    });
}

void UtilHelper::AddUniWebView_UrlScheme(Engine::Ref<Engine::SceneObject> uniWebViewGo,
                                         std::string urlScheme) {
    if (auto view = ViewOf(uniWebViewGo)) view->AddUrlScheme(urlScheme);
}

void UtilHelper::AddUniWebView_JavaScript(Engine::Ref<Engine::SceneObject> uniWebViewGo,
                                          std::string scriptStr) {
    auto view = ViewOf(uniWebViewGo);
    if (!view) return;
    DebugHelper::Log("AddUniWebView_JavaScript " + scriptStr, DebugTypeEnum::Base);
    // The script text is captured so that a later error can name the script that caused it.
    // Success is silent.
    view->AddJavaScript(scriptStr, [scriptStr](const Engine::WebViewScriptResult& result) {
        if (result.resultCode != "0")
            DebugHelper::LogError("AddUniWebView_JavaScript " + scriptStr +
                                      " error payLoad.resultCode = " + result.resultCode,
                                  DebugTypeEnum::Base);
    });
}

void UtilHelper::EvaluateUniWebView_JavaScript(Engine::Ref<Engine::SceneObject> uniWebViewGo,
                                               std::string scriptStr,
                                               Engine::Callback<void(std::string)> onResultCode) {
    auto view = ViewOf(uniWebViewGo);
    if (!view) return;
    view->EvaluateJavaScript(scriptStr, [onResultCode](const Engine::WebViewScriptResult& result) {
        // The result code is text, and anything but "0" counts as failure. onResultCode is then
        // not called, so a script must not wait on it for an answer.
        if (result.resultCode != "0") {
            DebugHelper::LogError("EvaluateJavaScript error payLoad.resultCode = " + result.resultCode,
                                  DebugTypeEnum::Base);
            return;
        }
        onResultCode(result.data);
    });
}

} // namespace Util
