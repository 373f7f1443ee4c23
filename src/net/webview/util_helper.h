// UtilHelper (web view part): Lua drives an in-app web view by handing over the scene object that
// carries the web view component: show and load a page, transparency, plain scrolling, and the
// view's close, message and page-finished events and script results bound to Lua functions.
//
//     local U = Native.Util.UtilHelper
//     U.UniWebViewLoadUrl(webObject, "https://example.com/notice", true)
//     U.BindUniWebViewMessageReceived(webObject, function(message) ... end, true)
//
// Every member looks for the component first; without one the two that change the view's looks
// log a warning and the others do nothing. No member raises. The view never closes itself: a
// close request only tells Lua. With bAutoOpen, a page message that is an absolute address is
// opened with the system (as one argument, never through a shell); any other message is logged
// and opens nothing, and Lua gets every message either way. Subscriptions stay for the life of
// the component. Main thread only.
#pragma once
#include "engine/base/callback.h"
#include "engine/reflect/annotations.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"

#include <string>

namespace Util {

struct SCRIPT(Lua) UtilHelper {
    static void UniWebViewLoadUrl(Engine::Ref<Engine::SceneObject> uniWebViewGo, std::string Url,
                                  bool bPlayAnim);
    /// 0 (clear) to 1 (opaque).
    static void UniWebView_SetAlpha(Engine::Ref<Engine::SceneObject> uniWebViewGo, float alpha);
    /// No scroll bars, no bouncing at the page's edges.
    static void UniWebView_SimpleMode(Engine::Ref<Engine::SceneObject> uniWebViewGo);
    /// OnCallbackClose runs when the view asks to close; the view stays open.
    static void BindUniWebViewCloseEvent(Engine::Ref<Engine::SceneObject> uniWebViewGo,
                                         Engine::Callback<void()> OnCallbackClose);
    static void BindUniWebViewMessageReceived(Engine::Ref<Engine::SceneObject> uniWebViewGo,
                                              Engine::Callback<void(std::string)> OnMessageReceive,
                                              bool bAutoOpen);
    static void BindUniWebViewePageFinished(Engine::Ref<Engine::SceneObject> uniWebViewGo,
                                            Engine::Callback<void(std::int32_t, std::string)> OnPageFinished);
    static void AddUniWebView_UrlScheme(Engine::Ref<Engine::SceneObject> uniWebViewGo, std::string urlScheme);
    static void AddUniWebView_JavaScript(Engine::Ref<Engine::SceneObject> uniWebViewGo,
                                         std::string scriptStr);
    /// onResultCode gets the script's result text, only when it succeeded (result code "0").
    static void EvaluateUniWebView_JavaScript(Engine::Ref<Engine::SceneObject> uniWebViewGo,
                                              std::string scriptStr,
                                              Engine::Callback<void(std::string)> onResultCode);

    /// The message as an absolute address ("scheme:rest", no blanks or control characters, the
    /// scheme in lower case); empty when it is none.
    NOSCRIPT static std::string AbsoluteUrl(const std::string& message);
};

} // namespace Util
