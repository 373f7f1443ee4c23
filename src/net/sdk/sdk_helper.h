// SDKHelper: the game's one door to the publisher SDK in the app's Java side.
//
// Every operation calls a Java method of that name on the current activity. Typed results come
// back at once; asynchronous ones come later as answer messages to the SDKCallBackListener, which
// runs the callback stored here and the script function bound from Lua.
//
//     local SDK = Native.Game.SDKHelper
//     SDK.SDKLogin(function(ok, json) ... end)    -- answered later, by OnSDKLogin
//     if SDK.IsSDKLogin() then ... end
//
// No member throws because a Java call failed: the failure is logged ("CallAndroid:" and the
// error) and a typed member answers its default (false, 0, 0.0, the empty text). Without a Java
// side every call fails that way, as a missing class does. Log lines name the method and never
// the arguments, which may carry tokens and app ids.
//
// All members are static and run on the main thread; SetAppBrightness and SetScreenShotCallBack
// hand their Java work to the activity's UI thread and return at once. The activity is fetched
// on first use and kept (for the bridge it came from).
#pragma once
#include "core/singleton/mono_single_instance.h"
#include "engine/base/callback.h"
#include "engine/platform/java/java_object.h"
#include "engine/reflect/annotations.h"

#include <cstdint>
#include <string>
#include <vector>

class SDKCallBackListener;

namespace Game {

class SCRIPT(Lua) SDKHelper final : public Util::SingleInstance::MonoSingleInstance<SDKHelper> {
public:
    using SuccessCallback = Engine::Callback<void(bool success, std::string json)>;
    using SuccessCallbackStr = Engine::Callback<void(std::string str)>;
    using SuccessCallbackVoid = Engine::Callback<void()>;

    /// The distribution channel, once a query answered a non-empty text.
    static inline std::string channel;
    /// Permission names for the scripts; nothing here reads them.
    static inline std::vector<std::string> permissionStrs = {
        "android.permission.INTERNET",
        "android.permission.READ_PHONE_STATE",
        "android.permission.READ_EXTERNAL_STORAGE",
        "android.permission.WRITE_EXTERNAL_STORAGE",
        "android.permission.ACCESS_WIFI_STATE",
        "android.permission.ACCESS_NETWORK_STATE",
        "android.permission.GET_TASKS",
        "android.permission.REQUEST_INSTALL_PACKAGES",
        "android.permission.WAKE_LOCK",
        "android.permission.SYSTEM_ALERT_WINDOW",
        "android.permission.CHANGE_WIFI_STATE",
        "android.permission.CHANGE_NETWORK_STATE",
        "android.permission.ACCESS_COARSE_LOCATION",
        "android.permission.ACCESS_FINE_LOCATION",
        "android.permission.ACCESS_BACKGROUND_LOCATION",
        "android.permission.SYSTEM_OVERLAY_WINDOW",
        "android.permission.ACCESS_COARSE_UPDATES",
        "android.permission.WRITE_SETTINGS",
        "android.permission.BATTERY_STATS",
        "android.permission.MOUNT_UNMOUNT_FILESYSTEMS",
    };

    /// The activity, fetched on first use; none without a Java side (logged).
    NOSCRIPT static Engine::Ref<Engine::JavaObject> JavaObj();
    /// The answer listener: the one the application root names, else the newest one alive.
    PROPERTY static Engine::Ref<SDKCallBackListener> CallbackListener();

    static bool CheckPermission();
    static void RequestPermission();
    static void EnterSdkPlatform();
    static std::string GetDistinctId();
    /// Answered by the rewarded-video messages, to the script functions bound from Lua.
    static void ShowRewardedVideoAd(std::string paras);
    static void ContactCustomerService(std::string serviceName);
    static void PostLuaInit(std::string jsonParams);
    /// A crash report of three texts. The engine's error lines reach it through LogHelper once
    /// ConnectCrashReports has run.
    static void PostException(std::string name, std::string reason, std::string stack);
    static bool IsSDKInit();
    /// onResult is answered by OnSDKInit.
    static void SDKInit(std::string jsonParams, SuccessCallback onResult);
    static bool IsSDKLogin();
    static void SDKLogin(SuccessCallback onResult);
    static void SDKAntiAddiction(SuccessCallback onResult);
    static void SendNotificationByTimeMillis(std::string title, std::string body, std::int64_t millis);
    static void ClearLocalNotifications();
    static void SDKSetRoleInfo(std::string args);
    static void SDKChangeAccount(SuccessCallback onResult);
    static void SDKPay(std::string json, SuccessCallback onResult);
    /// Answered by OnSDKGetSkuDetails, to the script function bound from Lua.
    static void SDKGetSkuDetails(std::string sku);
    static void SDKPayVerify(std::string json);
    static void SDKExit(SuccessCallbackVoid onResult);
    static void SDKRoleLevelUpgrade(std::int32_t level);
    static void SDKRoleRename(std::string name);
    static void PingUrls(std::string url1, std::string url2);
    /// Calls the Java method "SDKShare"; answered by OnSDKShared.
    static void SDKShared(std::string type, std::string path, std::string target, SuccessCallback onResult);
    static void SDKLJumpThirdPartApp(std::string flag);
    static void ClientEventLog_ThinkingData(std::string eventName, std::string jsonStr);
    static void ClientEventLog_AppsFlyer(std::string eventName, std::string jsonStr);
    static void OpenBrowser(std::string url);
    static std::string GetSDKVersion();
    /// Asks Java only while no non-empty channel is known; a failed or empty answer gives the
    /// empty text and the next call asks again.
    static std::string GetChannel();
    static std::string GetSDKInfo();
    static std::int64_t GetFreeDiskSpace();
    /// The notch height, from the decimal text Java answers; 0 with "获取刘海失败 " and the reason
    /// on any failure.
    static float GetFringeHeight();
    static float GetAppBrightness();
    /// 0 to 1 passes unchanged; anything else (NaN too) passes -1. Runs on the UI thread.
    static void SetAppBrightness(float Brightness);
    static void Restart(std::int32_t milliseconds);
    static std::string GetPresetProperty(std::string key);
    static std::string GetPresetProperties();
    static void GoToSystemSetting_STORAGE();
    static void GoToSystemSetting_SETTINGS();
    /// POST_NOTIFICATIONS asks Java ("RequestPermission") and answers true at once; any other
    /// permission answers whether it is granted, asking the user when it is not.
    static bool CheckPermission(std::string permission);
    /// Has the activity switch off screenshots on its UI thread. The callback is not kept.
    static void SetScreenShotCallBack(SuccessCallbackVoid cb);

    static bool UseSDKLogin() { return true; }
    static bool IsWhiteList() { return false; }
    static std::string GetOSName() { return "Anidroid"; }
    static std::string GetUniqueID();
    static std::string GetDeviceName();
    static std::string GetSystemVersion();
    static std::string GetDeviceModel();
    /// Which player later crash reports belong to.
    static void SetBuglyUserId(std::string userid);

    /// Makes the engine's crash reports (LogHelper) go to PostException; the application root
    /// calls it once at start.
    NOSCRIPT static void ConnectCrashReports();
    /// The listener the application root names; unset: the newest listener alive.
    NOSCRIPT static inline Engine::Callback<Engine::Ref<SDKCallBackListener>()> listenerSource;
    /// Forgets the activity and the channel (tests that change the bridge).
    NOSCRIPT static void Forget();

    std::string TypeName() const override { return "SDKHelper"; }
};

} // namespace Game
