#include "net/sdk/sdk_call_back_listener.h"

#include "core/log/debug_helper.h"
#include "engine/base/error.h"
#include "engine/base/json.h"
#include "engine/base/log.h"
#include "engine/platform/java/java_messages.h"
#include "engine/scene/scene_object.h"
#include "net/host/host_links.h"

#include <functional>
#include <map>

using Util::DebugTools::DebugHelper;
using Util::DebugTools::DebugTypeEnum;

namespace {

Engine::Ref<SDKCallBackListener>& NewestSlot() {
    static auto* slot = new Engine::Ref<SDKCallBackListener>();
    return *slot;
}

Engine::Ref<Engine::LuaEnv> LuaState() {
    if (!Util::Network::HostLinks::luaEnv) return nullptr;
    Engine::Ref<Engine::LuaEnv> env = Util::Network::HostLinks::luaEnv();
    return env && !env->IsDisposed() ? env : nullptr;
}

// The member "success" rendered as text must read "true". An empty answer is a success.
bool IsSuccess(const std::string& json) {
    if (json.empty()) return true;
    const Engine::Json answer = Engine::Json::Parse(json);
    if (!answer.IsObject()) throw Engine::FormatError("the SDK's answer is no JSON object");
    const Engine::Json* success = answer.Find("success");
    if (!success) throw Engine::KeyError("the SDK's answer has no member \"success\"");
    return success->IsString() && success->AsString() == "true";
}

void Debug(std::string_view text) {
    DebugHelper::Log(text, DebugTypeEnum::Base);
}

} // namespace

Engine::Ref<SDKCallBackListener> SDKCallBackListener::Newest() {
    return NewestSlot();
}

void SDKCallBackListener::OnCreate() {
    NewestSlot() = Engine::Ref<SDKCallBackListener>(this);
}

void SDKCallBackListener::OnDestroy() {
    if (NewestSlot().Get() == this) NewestSlot() = nullptr;
}

void SDKCallBackListener::OnEnable() {
    listeningAs_ = sceneObject()->name();
    receiver_ = Engine::JavaMessages::Receiver::Bind(Engine::Ref<SDKCallBackListener>(this),
                                                     &SDKCallBackListener::OnJavaMessage);
    Engine::JavaMessages::Listen(listeningAs_, receiver_);
}

void SDKCallBackListener::OnDisable() {
    Engine::JavaMessages::Unlisten(listeningAs_, receiver_);
    receiver_ = {};
    listeningAs_.clear();
}

void SDKCallBackListener::Init() {
    Engine::Ref<Engine::LuaEnv> env = LuaState();
    auto bind = [&](const char* name, auto& field) {
        field = {};
        if (!env) return;
        try {
            field = env->Global<std::decay_t<decltype(field)>>(name);
        } catch (const std::exception& e) {
            DebugHelper::LogWarning(std::string(name) + ": " + Engine::DescribeException(e),
                                    DebugTypeEnum::Base);
        }
    };
    bind("onCallLuaSDKInit", onCallLuaSDKInit);
    bind("onCallLuaSDKLogin", onCallLuaSDKLogin);
    bind("onCallLuaSDKChangeAccount", onCallLuaSDKChangeAccount);
    bind("onCallLuaSDKPay", onCallLuaSDKPay);
    bind("onCallLuaSDKAntiAddiction", onCallLuaSDKAntiAddiction);
    bind("onCallLuaSDKExit", onCallLuaSDKExit);
    bind("onCallLuaRewardedVideoAdRewarded", onCallLuaRewardedVideoAdRewarded);
    bind("onCallLuaSDKShared", onCallLuaSDKShared);
    bind("onNotifySDKPayVerify", onNotifySDKPayVerify);
    bind("onSDKGetSkuDetails", onSDKGetSkuDetails);
    bind("onRewardedVideoDidOpen", onRewardedVideoDidOpen);
    bind("onRewardedVideoDidClose", onRewardedVideoDidClose);
    bind("onRewardedVideoAdFailed", onRewardedVideoAdFailed);
}

void SDKCallBackListener::ReleaseLuaFunc() {
    onCallLuaSDKInit = {};
    onCallLuaSDKLogin = {};
    onCallLuaSDKChangeAccount = {};
    onCallLuaSDKPay = {};
    onCallLuaSDKAntiAddiction = {};
    onCallLuaSDKExit = {};
    onCallLuaRewardedVideoAdRewarded = {};
    onCallLuaSDKShared = {};
    onNotifySDKPayVerify = {};
    onSDKGetSkuDetails = {};
    onRewardedVideoDidOpen = {};
    onRewardedVideoDidClose = {};
    onRewardedVideoAdFailed = {};
}

void SDKCallBackListener::Answer(const char* label, const std::string& text, bool logText,
                                 SuccessCallback& oneShot, const SuccessCallback& script) {
    const bool success = IsSuccess(text);
    Debug(logText ? label + text : std::string(label));
    const SuccessCallback called = oneShot;
    called(success, text);
    // A retry stored from inside the callback stays.
    if (oneShot == called) oneShot = {};
    script(success, text);
}

void SDKCallBackListener::OnSDKInit(std::string result) {
    Answer("-----------SDKCallBackListener.OnSDKInit:", result, true, onSDKInit, onCallLuaSDKInit);
}
void SDKCallBackListener::OnSDKLogin(std::string result) {
    Answer("-----------SDKCallBackListener.OnSDKLogin:", result, false, onSDKLogin, onCallLuaSDKLogin);
}
void SDKCallBackListener::OnSDKChangeAccount(std::string result) {
    Answer("-----------SDKCallBackListener.OnSDKChangeAccount:", result, false, onSDKChangeAccount,
           onCallLuaSDKChangeAccount);
}
void SDKCallBackListener::OnSDKPay(std::string result) {
    Answer("-----------SDKCallBackListener.OnSDKPay:", result, true, onSDKPay, onCallLuaSDKPay);
}
void SDKCallBackListener::OnSDKAntiAddiction(std::string result) {
    Answer("-----------SDKCallBackListener.OnSDKAntiAddiction:", result, true, onSDKAntiAddiction,
           onCallLuaSDKAntiAddiction);
}
void SDKCallBackListener::OnSDKShared(std::string result) {
    Answer("-----------SDKCallBackListener.OnSDKShared:", result, true, onSDKShared, onCallLuaSDKShared);
}
void SDKCallBackListener::OnSDKExit(std::string result) {
    Debug("-----------SDKCallBackListener.OnSDKExit:" + result);
    const SuccessCallbackVoid called = onSDKExit;
    called();
    if (onSDKExit == called) onSDKExit = {};
    onCallLuaSDKExit();
}
void SDKCallBackListener::OnSDKGetSkuDetails(std::string result) {
    const bool success = IsSuccess(result);
    Debug("-----------SDKCallBackListener.OnSDKGetSkuDetails:" + result);
    onSDKGetSkuDetails(success, result);
}
void SDKCallBackListener::OnNotifySDKPayVerify(std::string jsonStr) {
    Debug("-----------SDKCallBackListener.onNotifySDKPayVerify:" + jsonStr);
    onNotifySDKPayVerify(jsonStr);
}
void SDKCallBackListener::OnRewardedVideoDidOpen(std::string jsonStr) {
    Debug("-----------SDKCallBackListener.OnRewardedVideoDidOpen:" + jsonStr);
    onRewardedVideoDidOpen(jsonStr);
}
void SDKCallBackListener::OnRewardedVideoDidClose(std::string placement) {
    Debug("-----------SDKCallBackListener.OnRewardedVideoDidClose:" + placement);
    onRewardedVideoDidClose(placement);
}
void SDKCallBackListener::OnRewardedVideoAdFailed(std::string placement) {
    Debug("-----------SDKCallBackListener.OnRewardedVideoAdFailed:" + placement);
    onRewardedVideoAdFailed(placement);
}
void SDKCallBackListener::OnRewardedVideoAdRewarded(std::string placement) {
    onCallLuaRewardedVideoAdRewarded(placement);
}
void SDKCallBackListener::OnScreenShotCallBack() {
    Debug("-----------SDKCallBackListener.OnScreenShotCallBack");
    onScreenShot();
}
void SDKCallBackListener::DoString(std::string str) {
    Debug("接收到lua代码:" + str);
    if (auto env = LuaState()) env->DoString(str, "chunk");
}

void SDKCallBackListener::OnJavaMessage(const std::string& method, const std::string& text) {
    using Handler = void (SDKCallBackListener::*)(std::string);
    static const std::map<std::string, Handler, std::less<>> handlers = {
        {"OnSDKInit", &SDKCallBackListener::OnSDKInit},
        {"OnSDKLogin", &SDKCallBackListener::OnSDKLogin},
        {"OnSDKChangeAccount", &SDKCallBackListener::OnSDKChangeAccount},
        {"OnSDKPay", &SDKCallBackListener::OnSDKPay},
        {"OnSDKAntiAddiction", &SDKCallBackListener::OnSDKAntiAddiction},
        {"OnSDKShared", &SDKCallBackListener::OnSDKShared},
        {"OnSDKExit", &SDKCallBackListener::OnSDKExit},
        {"OnSDKGetSkuDetails", &SDKCallBackListener::OnSDKGetSkuDetails},
        {"OnNotifySDKPayVerify", &SDKCallBackListener::OnNotifySDKPayVerify},
        {"OnRewardedVideoDidOpen", &SDKCallBackListener::OnRewardedVideoDidOpen},
        {"OnRewardedVideoDidClose", &SDKCallBackListener::OnRewardedVideoDidClose},
        {"OnRewardedVideoAdFailed", &SDKCallBackListener::OnRewardedVideoAdFailed},
        {"OnRewardedVideoAdRewarded", &SDKCallBackListener::OnRewardedVideoAdRewarded},
        {"DoString", &SDKCallBackListener::DoString},
    };
    Engine::Ref<SDKCallBackListener> keep(this);
    if (method == "OnScreenShotCallBack") {
        OnScreenShotCallBack();
        return;
    }
    auto it = handlers.find(method);
    if (it == handlers.end()) {
        Engine::Log::Warning("SDKCallBackListener has no method " + method);
        return;
    }
    (this->*(it->second))(text);
}
