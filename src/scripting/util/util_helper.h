// UtilHelper: the static helpers that the game's Lua calls most, one section per concern: HTTP
// requests and their time-out sweep, values and text, scene objects, frame timing, tweens,
// rendering and capture, files, and web views.
//
//     local U = Native.Util.UtilHelper
//     U.WebRequest_Async(url, function(text) ... end, function(err) ... end, 5)
//     U.DelayInvoke(function() ... end, 0.5)
//     U.InvokeEndOfFrame(function() U.CaptureScreenshotAndSave(0, 0, 540, 960, path) end)
//     U.UniWebViewLoadUrl(webObject, "https://example.com/notice", true)
//
// HTTP: every request made here is entered in a list, and the sweep (Update, once a frame from
// the application root) aborts it 5 seconds of game time after it began, whatever its own
// time-out says; the asynchronous forms call back on the main thread, at most once, a missing
// callback is skipped. A download moves 4096 bytes a frame, so it suits small files; the file
// holds exactly the body once onSuccess runs, and any failure calls onFail once (a reset stops
// it silently). Frame timing and downloads run as sequences on the application root, so a
// reset drops them without calling back.
//
// Web views: every member looks for the web view component on the object first; without one
// the two that change the view's looks log a warning and the others do nothing. No member
// raises. The view never closes itself: a close request only tells Lua. With bAutoOpen, a page
// message that is an absolute address is opened with the system (as one argument, never
// through a shell); any other message is logged and opens nothing, and Lua gets every message
// either way. Subscriptions stay for the life of the component. Main thread only.
#pragma once
#include "engine/base/callback.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/texture.h"
#include "engine/math/color.h"
#include "engine/math/vector.h"
#include "engine/reflect/annotations.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/tween/tween.h"
#include "engine/ui/rect_transform.h"
#include "scenes/ar/ar_helper.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Util {

struct SCRIPT(Lua) UtilHelper {
    using OnText = Engine::Callback<void(std::string)>;
    using OnHeader = Engine::Callback<void(std::optional<std::string>)>;
    using OnDone = Engine::Callback<void()>;

    // --- HTTP ------------------------------------------------------------------------------

    /// The body as text on status 200 (a byte-order mark chooses UTF-16); none otherwise. Blocks.
    static std::optional<std::string> WebRequest(const std::string& url, float timeOut);
    static void WebRequest_Async(const std::string& url, OnText onSuccess, OnText onFail, float timeOut);
    /// onSuccess gets the header's value, none when the response lacks it. Blocks.
    static void WebHeadRequest(const std::string& url, const std::string& headName, OnHeader onSuccess,
                               OnDone onFail, float timeOut);
    static void WebHeadRequest_Async(const std::string& url, const std::string& headName, OnHeader onSuccess,
                                     OnDone onFail, float timeOut);
    /// Creates savePath's folder, then fetches the body into it; onSuccess(savePath).
    static void DownloadRequest_Async(const std::string& url, const std::string& savePath, OnText onSuccess,
                                      OnText onFail, float timeOut);
    /// The sweep: aborts and forgets every request older than 5 seconds of game time.
    static void Update();
    /// Requests of these members not yet swept.
    NOSCRIPT static std::size_t PendingRequests();

    // --- Values and text -------------------------------------------------------------------

    static std::int32_t AndOperation(std::int32_t number, std::int32_t t) { return number & t; }
    static std::int32_t OrOperation(std::int32_t number, std::int32_t t) { return number | t; }
    /// Throws ArgumentError for a month outside 1 to 12 or a year outside 1 to 9999.
    static std::int32_t DaysInMonth(std::int32_t y, std::int32_t m);
    /// An HTML colour ("#RGB", "#RRGGBBAA", a name); transparent black when it is none.
    static Engine::Color GetStringColor(const std::string& color);
    /// Whether the regular expression key matches somewhere in str.
    static bool DoRegex(const std::string& str, const std::string& key);
    static std::string Unescape(std::optional<std::string> str);
    /// "1.23亿", "1.5万", or the number.
    static std::string SameNumberStr(std::int32_t number);
    static std::string GetMac();

    // --- Scene objects ---------------------------------------------------------------------

    /// c under f, at f's origin, unscaled and unrotated.
    static void SetParent(Engine::Ref<Engine::Transform> f, Engine::Ref<Engine::Transform> c);
    /// target and every object below it, depth first, each before its children.
    static std::vector<Engine::Ref<Engine::SceneObject>> GetAllChild(Engine::Ref<Engine::SceneObject> target);
    static bool RectangleContainsScreenPoint(Engine::Ref<Engine::RectTransform> rect,
                                             Engine::Vector2 screenPos, Engine::Ref<Engine::Camera> uiCamera);

    // --- Frame timing: never before the call returns ----------------------------------------

    /// After delayTime seconds of scaled game time.
    static void DelayInvoke(OnDone onCallBack, float delayTime);
    /// At the end of this frame, after it has been drawn.
    static void InvokeEndOfFrame(OnDone onCallBack);
    static void InvokeNextFrame(OnDone onCallBack);

    // --- Tweens, with the tween library's defaults -------------------------------------------

    static Engine::Ref<Engine::Tween> TweenTo(float start, float end, float duration,
                                              Engine::Callback<void(float)> doingCallback,
                                              OnDone complateCallback);
    static Engine::Ref<Engine::Tween> TweenToVector3(Engine::Vector3 start, Engine::Vector3 end,
                                                     float duration,
                                                     Engine::Callback<void(Engine::Vector3)> doingCallback,
                                                     OnDone complateCallback);

    // --- Rendering and capture -------------------------------------------------------------

    /// The sky material's colour property key; nothing without a sky material.
    static void SetRenderColor(const std::string& key, const std::string& colorstr);
    static void SetSkyBoxTexture(const std::string& name, Engine::Ref<Engine::Texture> texture);
    /// The global shader keyword.
    static void SetKeyWord(const std::string& keyword, bool enbale);
    static bool IsSupportASTC();
    /// The next frame's camera picture (before the UI) becomes "_CaptureTexture".
    static void StartCapture3DScene();
    /// The capture scaled down by downSample (1 or more), in one texture that is reused while
    /// its size stays; none without a capture. The caller does not destroy it.
    static Engine::Ref<Engine::Texture2D> SaveCapturedTexture(std::int32_t downSample);
    static void DestroyCapturedTexture();
    static void SetRecordUIVideo(bool state);
    /// A new RGB texture of the screen rectangle (from the lower left); call it from
    /// InvokeEndOfFrame to read a finished frame.
    static Engine::Ref<Engine::Texture2D> CaptureScreenshot(float x, float y, std::int32_t width,
                                                            std::int32_t height);
    /// The same, written to savePath as a JPEG of quality 75 (the file is replaced).
    static void CaptureScreenshotAndSave(float x, float y, std::int32_t width, std::int32_t height,
                                         const std::string& savePath);
    /// The AR controller that ARHelper keeps (loaded on first use).
    static Engine::Ref<ArfoundationController> GetArfoundationController();

    // --- Files -----------------------------------------------------------------------------

    /// name inside the app's temporary folder, which is made when missing.
    static std::string GetTemporaryCachePath(const std::string& name);
    static void DeleteFile(const std::string& path);
    static void ChangeBundleName(const std::string&) {}

    /// The language suffix of dubbed audio.
    static inline std::string DubLangSuffix;

    // --- Web views -------------------------------------------------------------------------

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
