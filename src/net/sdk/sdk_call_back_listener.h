// SDKCallBackListener: where the publisher SDK's answers arrive.
//
// The Java side answers a call of SDKHelper later with a named message and one text to the scene
// object that carries this component; the message name is the name of one of its methods. The
// listener turns the answer into a success flag where it has one and passes it on twice: to the
// one-shot callback that SDKHelper stored when the operation started (emptied after it ran,
// unless the callback stored a new one), then to the Lua function bound by Init.
//
//     Java:  Messages.sendMessage("SDKCallBackListener", "OnSDKLogin", "{\"success\":\"true\"}")
//     Lua:   function onCallLuaSDKLogin(ok, json) ... end
//
// A success flag is true for an empty answer, and for a JSON object whose member "success" is
// the text "true" (a JSON true is not). Any other answer that holds no such member ends its
// handling with an error, which the message queue logs; nothing is called and the stored
// callback stays. The login and account-change answers are logged without their text, which
// carries tokens.
//
// The component listens under its scene object's name while it is enabled. Messages arrive on
// the main thread between frames. The Lua functions are bound by Init (at the end of the Lua
// host's start) and dropped by ReleaseLuaFunc (when it shuts down).
#pragma once
#include "engine/platform/java/java_messages.h"
#include "engine/reflect/annotations.h"
#include "engine/scene/component.h"
#include "net/sdk/sdk_helper.h"

#include <string>

class SCRIPT(Lua) SDKCallBackListener final : public Engine::Component {
public:
    using SuccessCallback = Game::SDKHelper::SuccessCallback;
    using SuccessCallbackStr = Game::SDKHelper::SuccessCallbackStr;
    using SuccessCallbackVoid = Game::SDKHelper::SuccessCallbackVoid;

    // One-shot callbacks, stored by SDKHelper.
    SuccessCallback onSDKInit;
    SuccessCallback onSDKLogin;
    SuccessCallback onSDKPay;
    SuccessCallback onSDKChangeAccount;
    SuccessCallback onSDKAntiAddiction;
    SuccessCallbackVoid onSDKExit;
    SuccessCallback onSDKShared;

    // The Lua functions of the same names, bound by Init.
    SuccessCallback onCallLuaSDKInit;
    SuccessCallback onCallLuaSDKLogin;
    SuccessCallback onCallLuaSDKPay;
    SuccessCallback onCallLuaSDKChangeAccount;
    SuccessCallback onCallLuaSDKAntiAddiction;
    SuccessCallbackVoid onCallLuaSDKExit;
    SuccessCallbackStr onCallLuaRewardedVideoAdRewarded;
    SuccessCallback onCallLuaSDKShared;
    SuccessCallbackStr onNotifySDKPayVerify;
    SuccessCallback onSDKGetSkuDetails;
    SuccessCallbackStr onRewardedVideoDidOpen;
    SuccessCallbackStr onRewardedVideoDidClose;
    SuccessCallbackStr onRewardedVideoAdFailed;

    /// Called by an OnScreenShotCallBack message; nothing in the framework sets it, and it stays.
    SuccessCallbackVoid onScreenShot;

    /// Binds the thirteen Lua functions from the Lua host's state; a missing global, or no
    /// state, leaves its field empty.
    void Init();
    /// Empties the thirteen Lua fields (not the one-shot ones, not onScreenShot).
    void ReleaseLuaFunc();

    void OnSDKInit(std::string result);
    void OnSDKLogin(std::string result);
    void OnSDKChangeAccount(std::string result);
    void OnSDKPay(std::string result);
    void OnSDKAntiAddiction(std::string result);
    void OnSDKShared(std::string result);
    void OnSDKExit(std::string result);
    void OnSDKGetSkuDetails(std::string result);
    void OnNotifySDKPayVerify(std::string jsonStr);
    void OnRewardedVideoDidOpen(std::string jsonStr);
    void OnRewardedVideoDidClose(std::string placement);
    void OnRewardedVideoAdFailed(std::string placement);
    void OnRewardedVideoAdRewarded(std::string placement);
    void OnScreenShotCallBack();
    /// Runs Lua text from the Java side in the Lua host's state, as the chunk "chunk"; nothing
    /// without a state.
    void DoString(std::string str);

    /// The newest listener alive (SDKHelper's fallback).
    NOSCRIPT static Engine::Ref<SDKCallBackListener> Newest();
    /// One message from the Java side, by method name.
    NOSCRIPT void OnJavaMessage(const std::string& method, const std::string& text);

    std::string TypeName() const override { return "SDKCallBackListener"; }

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void Answer(const char* label, const std::string& text, bool logText, SuccessCallback& oneShot,
                const SuccessCallback& script);
    std::string listeningAs_;
    Engine::JavaMessages::Receiver receiver_;
};
