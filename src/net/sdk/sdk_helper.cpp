#include "net/sdk/sdk_helper.h"

#include "core/log/debug_helper.h"
#include "core/log/log_helper.h"
#include "engine/base/error.h"
#include "engine/base/format.h"
#include "engine/base/number.h"
#include "engine/platform/device.h"
#include "engine/platform/java/java_bridge.h"
#include "engine/platform/services/crash_reporter.h"
#include "engine/platform/services/permissions.h"
#include "net/sdk/sdk_call_back_listener.h"

#include <cmath>
#include <cstdio>
#include <mutex>

namespace Game {
namespace {

using Engine::JavaBridge;
using Engine::JavaRef;
using Engine::JavaValue;
using Util::DebugTools::DebugHelper;
using Util::DebugTools::DebugTypeEnum;

// What a log line shows in place of the arguments: they may hold tokens, ids and orders.
constexpr std::string_view kParams = "[arguments]";

// The activity of the current bridge, fetched once per bridge. Main thread only.
struct ActivityCache {
    const JavaBridge* bridge = nullptr;
    JavaRef activity;
};
ActivityCache& Cache() {
    static ActivityCache cache;
    return cache;
}

JavaRef Activity() {
    JavaBridge& java = JavaBridge::Current();
    ActivityCache& c = Cache();
    if (c.bridge != &java || !c.activity) {
        c.activity = java.CurrentActivity();
        c.bridge = &java;
    }
    return c.activity;
}

void Failed(const std::exception& e) {
    const std::string text = Engine::DescribeException(e);
    std::fputs((text + "\n").c_str(), stdout);
    DebugHelper::LogWarning("CallAndroid:" + text, DebugTypeEnum::Base);
}

std::string CallLine(std::string_view func) {
    return "CallAndroid:" + std::string(func) + " Params:" + std::string(kParams);
}

// The untyped worker: logs, then calls.
void CallAndroid(std::string_view func, std::initializer_list<JavaValue> args) {
    DebugHelper::LogInfo(CallLine(func), DebugTypeEnum::Base);
    try {
        JavaBridge::Current().Call(Activity(), func, args);
    } catch (const std::exception& e) {
        Failed(e);
    }
}

template <class T>
T Convert(const JavaValue& v) {
    if constexpr (std::is_same_v<T, bool>)
        return v.AsBool();
    else if constexpr (std::is_same_v<T, std::int64_t>)
        return v.AsLong();
    else if constexpr (std::is_same_v<T, float>)
        return v.AsFloat();
    else
        return v.IsNull() ? std::string() : v.AsString();
}

// The typed worker: calls, then logs with the result; the default on failure.
template <class T>
T CallAndroidT(std::string_view func, std::initializer_list<JavaValue> args = {}) {
    try {
        T result = Convert<T>(JavaBridge::Current().Call(Activity(), func, args));
        DebugHelper::LogInfo(CallLine(func) + "Return:" + Engine::Format("{0}", result), DebugTypeEnum::Base);
        return result;
    } catch (const std::exception& e) {
        Failed(e);
        return T{};
    }
}

// Runs work on the activity's UI thread, through the bridge that made the activity.
void OnUiThread(std::function<void(JavaBridge&, const JavaRef&)> work) {
    try {
        JavaBridge& java = JavaBridge::Current();
        JavaRef activity = Activity();
        // Weakly: the runnable lives on the bridge's side and must not keep the bridge alive.
        std::weak_ptr<JavaBridge> bridge = JavaBridge::CurrentShared();
        java.Call(activity, "runOnUiThread", {java.MakeRunnable([bridge, activity, work = std::move(work)] {
                      if (auto b = bridge.lock()) work(*b, activity);
                  })});
    } catch (const std::exception& e) {
        Failed(e);
    }
}

template <class F>
void Store(F SDKCallBackListener::* field, F callback) {
    if (auto listener = SDKHelper::CallbackListener()) (*listener).*field = std::move(callback);
}

// The text's UTF-8 bytes, each outside the unreserved set as %XX.
std::string UrlEscape(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

} // namespace

Engine::Ref<Engine::JavaObject> SDKHelper::JavaObj() {
    try {
        return Engine::JavaObject::Wrap(Activity());
    } catch (const std::exception& e) {
        Failed(e);
        return nullptr;
    }
}

Engine::Ref<SDKCallBackListener> SDKHelper::CallbackListener() {
    if (listenerSource) return listenerSource();
    return SDKCallBackListener::Newest();
}

void SDKHelper::Forget() {
    Cache() = {};
    channel.clear();
}

void SDKHelper::ConnectCrashReports() {
    LogHelper::s_postException = [](std::string name, std::string reason, std::string stack) {
        PostException(std::move(name), std::move(reason), std::move(stack));
    };
}

bool SDKHelper::CheckPermission() {
    return CallAndroidT<bool>("CheckPermission");
}
void SDKHelper::RequestPermission() {
    CallAndroid("RequestPermission", {});
}
void SDKHelper::EnterSdkPlatform() {
    CallAndroid("EnterSdkPlatform", {});
}
std::string SDKHelper::GetDistinctId() {
    return CallAndroidT<std::string>("GetDistinctId");
}
void SDKHelper::ShowRewardedVideoAd(std::string paras) {
    CallAndroid("ShowRewardedVideoAd", {paras});
}
void SDKHelper::ContactCustomerService(std::string serviceName) {
    CallAndroid("ContactCustomerService", {serviceName});
}
void SDKHelper::PostLuaInit(std::string jsonParams) {
    CallAndroid("PostLuaInit", {jsonParams});
}
void SDKHelper::PostException(std::string name, std::string reason, std::string stack) {
    CallAndroid("PostException", {name, reason, stack});
}
bool SDKHelper::IsSDKInit() {
    return CallAndroidT<bool>("IsSDKInit");
}
void SDKHelper::SDKInit(std::string jsonParams, SuccessCallback onResult) {
    DebugHelper::LogInfo("SDKInit ", DebugTypeEnum::Base); // the parameters hold app ids: never logged
    Store(&SDKCallBackListener::onSDKInit, std::move(onResult));
    CallAndroid("SDKInit", {jsonParams});
}
bool SDKHelper::IsSDKLogin() {
    return CallAndroidT<bool>("IsSDKLogin");
}
void SDKHelper::SDKLogin(SuccessCallback onResult) {
    Store(&SDKCallBackListener::onSDKLogin, std::move(onResult));
    CallAndroid("SDKLogin", {});
}
void SDKHelper::SDKAntiAddiction(SuccessCallback onResult) {
    Store(&SDKCallBackListener::onSDKAntiAddiction, std::move(onResult));
    CallAndroid("SDKAntiAddiction", {});
}
void SDKHelper::SendNotificationByTimeMillis(std::string title, std::string body, std::int64_t millis) {
    CallAndroid("SendNotificationByTimeMillis", {title, body, millis});
}
void SDKHelper::ClearLocalNotifications() {
    CallAndroid("ClearLocalNotifications", {});
}
void SDKHelper::SDKSetRoleInfo(std::string args) {
    CallAndroid("SDKSetRoleInfo", {args});
}
void SDKHelper::SDKChangeAccount(SuccessCallback onResult) {
    Store(&SDKCallBackListener::onSDKChangeAccount, std::move(onResult));
    CallAndroid("SDKChangeAccount", {});
}
void SDKHelper::SDKPay(std::string json, SuccessCallback onResult) {
    Store(&SDKCallBackListener::onSDKPay, std::move(onResult));
    CallAndroid("SDKPay", {json});
}
void SDKHelper::SDKGetSkuDetails(std::string sku) {
    CallAndroid("SDKGetSkuDetails", {sku});
}
void SDKHelper::SDKPayVerify(std::string json) {
    CallAndroid("SDKPayVerify", {json});
}
void SDKHelper::SDKExit(SuccessCallbackVoid onResult) {
    Store(&SDKCallBackListener::onSDKExit, std::move(onResult));
    CallAndroid("SDKExit", {});
}
void SDKHelper::SDKRoleLevelUpgrade(std::int32_t level) {
    CallAndroid("SDKRoleLevelUpgrade", {level});
}
void SDKHelper::SDKRoleRename(std::string name) {
    CallAndroid("SDKRoleRename", {name});
}
void SDKHelper::PingUrls(std::string url1, std::string url2) {
    CallAndroid("PingUrls", {url1, url2});
}
void SDKHelper::SDKShared(std::string type, std::string path, std::string target, SuccessCallback onResult) {
    Store(&SDKCallBackListener::onSDKShared, std::move(onResult));
    CallAndroid("SDKShare", {type, path, target});
}
void SDKHelper::SDKLJumpThirdPartApp(std::string flag) {
    CallAndroid("SDKLJumpThirdPartApp", {flag});
}
void SDKHelper::ClientEventLog_ThinkingData(std::string eventName, std::string jsonStr) {
    CallAndroid("ClientEventLog_ThinkingData", {eventName, jsonStr});
}
void SDKHelper::ClientEventLog_AppsFlyer(std::string eventName, std::string jsonStr) {
    CallAndroid("ClientEventLog_AppsFlyer", {eventName, jsonStr});
}
void SDKHelper::OpenBrowser(std::string url) {
    CallAndroid("OpenBrowser", {url});
}
std::string SDKHelper::GetSDKVersion() {
    return CallAndroidT<std::string>("GetSDKVersion");
}
std::string SDKHelper::GetChannel() {
    if (channel.empty()) channel = CallAndroidT<std::string>("GetChannel");
    return channel;
}
std::string SDKHelper::GetSDKInfo() {
    return CallAndroidT<std::string>("GetSDKInfo");
}
std::int64_t SDKHelper::GetFreeDiskSpace() {
    return CallAndroidT<std::int64_t>("GetFreeDiskSpace");
}
float SDKHelper::GetFringeHeight() {
    const std::string text = CallAndroidT<std::string>("GetFringeHeight");
    try {
        return Engine::ParseFloat(text);
    } catch (const std::exception& e) {
        DebugHelper::LogError(Engine::Format("获取刘海失败 {0}", Engine::DescribeException(e)),
                              DebugTypeEnum::Base);
        return 0;
    }
}
float SDKHelper::GetAppBrightness() {
    return CallAndroidT<float>("GetAppBrightness");
}
void SDKHelper::SetAppBrightness(float Brightness) {
    const float value = Brightness >= 0.0f && Brightness <= 1.0f ? Brightness : -1.0f;
    OnUiThread([value](JavaBridge& java, const JavaRef& activity) {
        DebugHelper::LogInfo(CallLine("SetAppBrightness"), DebugTypeEnum::Base);
        try {
            java.Call(activity, "SetAppBrightness", {value});
        } catch (const std::exception& e) {
            Failed(e);
        }
    });
}
void SDKHelper::Restart(std::int32_t milliseconds) {
    CallAndroid("Restart", {milliseconds});
}
std::string SDKHelper::GetPresetProperty(std::string key) {
    return CallAndroidT<std::string>("GetPresetProperty", {key});
}
std::string SDKHelper::GetPresetProperties() {
    return CallAndroidT<std::string>("GetPresetProperties");
}
void SDKHelper::GoToSystemSetting_STORAGE() {
    CallAndroid("GoToSystemSetting", {"android.settings.INTERNAL_STORAGE_SETTINGS"});
}
void SDKHelper::GoToSystemSetting_SETTINGS() {
    CallAndroid("GoToSystemSetting", {"android.settings.SETTINGS"});
}
bool SDKHelper::CheckPermission(std::string permission) {
    if (permission == "android.permission.POST_NOTIFICATIONS") {
        CallAndroid("RequestPermission", {permission});
        return true;
    }
    Engine::Permissions& permissions = Engine::Permissions::Current();
    if (permissions.IsGranted(permission)) return true;
    permissions.Request(permission);
    return false;
}
void SDKHelper::SetScreenShotCallBack(SuccessCallbackVoid cb) {
    OnUiThread([](JavaBridge& java, const JavaRef& activity) { java.Call(activity, "DisableShot", {}); });
}

std::string SDKHelper::GetUniqueID() {
    return UrlEscape(Engine::DeviceProfile::Current().uniqueIdentifier);
}
std::string SDKHelper::GetDeviceName() {
    return UrlEscape(Engine::DeviceProfile::Current().model);
}
std::string SDKHelper::GetSystemVersion() {
    return UrlEscape(Engine::DeviceProfile::Current().operatingSystem);
}
std::string SDKHelper::GetDeviceModel() {
    return UrlEscape(Engine::DeviceProfile::Current().model);
}
void SDKHelper::SetBuglyUserId(std::string userid) {
    Engine::CrashReporter::Current().SetUserId(userid);
}

} // namespace Game
