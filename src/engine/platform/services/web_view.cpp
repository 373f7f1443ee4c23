/*
 * Records what a web view is asked and keeps the little state a test reads back: visibility,
 * address and opacity. Scripts are not run; both script methods pass their callback to Answer,
 * which posts the configured result to the main queue, so the callback does not run inside the
 * call itself.
 */
#include "engine/platform/services/web_view.h"

#include "engine/base/thread.h"

#include <fmt/format.h>

namespace Engine {

namespace {
using OpenerSlot = ServiceSlot<UrlOpener, DesktopUrlOpener>;

const char* EdgeName(WebViewEdge e) {
    switch (e) {
    case WebViewEdge::None:
        return "None";
    case WebViewEdge::Top:
        return "Top";
    case WebViewEdge::Left:
        return "Left";
    case WebViewEdge::Bottom:
        return "Bottom";
    case WebViewEdge::Right:
        return "Right";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "None";
}
} // namespace

UrlOpener& UrlOpener::Current() {
    return OpenerSlot::Current();
}

void UrlOpener::SetCurrent(std::shared_ptr<UrlOpener> opener) {
    OpenerSlot::SetCurrent(std::move(opener));
}

void DesktopWebView::Show(bool fade, WebViewEdge edge, float duration) {
    calls.Add("Show", {fade ? "true" : "false", EdgeName(edge), fmt::format("{}", duration)});
    // Visibility changes at once; fade, edge and duration only reach the record.
    showing_ = true;
}

void DesktopWebView::Hide(bool fade, WebViewEdge edge, float duration) {
    calls.Add("Hide", {fade ? "true" : "false", EdgeName(edge), fmt::format("{}", duration)});
    showing_ = false;
}

void DesktopWebView::Load(const std::string& url) {
    calls.Add("Load", {url});
    url_ = url;
}

void DesktopWebView::SetAlpha(float alpha) {
    calls.Add("SetAlpha", {fmt::format("{}", alpha)});
    alpha_ = alpha;
}

void DesktopWebView::SetHorizontalScrollBarEnabled(bool enabled) {
    calls.Add("SetHorizontalScrollBarEnabled", {enabled ? "true" : "false"});
}

void DesktopWebView::SetVerticalScrollBarEnabled(bool enabled) {
    calls.Add("SetVerticalScrollBarEnabled", {enabled ? "true" : "false"});
}

void DesktopWebView::SetBouncesEnabled(bool enabled) {
    calls.Add("SetBouncesEnabled", {enabled ? "true" : "false"});
}

void DesktopWebView::AddUrlScheme(const std::string& scheme) {
    calls.Add("AddUrlScheme", {scheme});
}

void DesktopWebView::Answer(ScriptDone done) {
    // Bound to this view: the answer is dropped when the view is gone by then.
    Ref<DesktopWebView> self(this);
    // The result is copied when the script is called, so a SetScriptResult made before the answer
    // arrives affects later scripts only.
    MainQueue::Post([self, done = std::move(done), result = scriptResult_] {
        if (self) done(result);
    });
}

void DesktopWebView::AddJavaScript(const std::string& script, ScriptDone done) {
    calls.Add("AddJavaScript", {script});
    Answer(std::move(done));
}

void DesktopWebView::EvaluateJavaScript(const std::string& script, ScriptDone done) {
    calls.Add("EvaluateJavaScript", {script});
    Answer(std::move(done));
}

bool DesktopWebView::SimulateCloseRequest() {
    bool mayClose = true;
    // Handlers share one flag by reference. With none attached it stays true and the view closes;
    // a refusal holds unless a later handler sets the flag back to true.
    shouldClose.Invoke(mayClose);
    if (mayClose) showing_ = false;
    return mayClose;
}

} // namespace Engine
