// The hub's purchases and platform bridges, each a thin call by name into the Android side:
// ZWCharge (purchases through the maker's SDK), Yarlo::ZWOverseaManager (the overseas store's
// answers), ZW7FishService (customer service), ZWSkipApp (a live room), Yarlo::ZWWebView (a
// native web view over a UI rectangle), Yarlo::ZWOpenDialogHelper (the gallery picker) and
// DVWebViewInterface (the partner SDK that opens other apps).
//
// The server type (the host's setting "server_type") picks the SDK: "tw" the overseas class
// "com.tovand.zwsdk.abroad.ZWPlatform", anything else the mainland "com.tovand.zwsdk.ZWPlatform",
// each through its static getInstance(). Java errors reach the caller unless a member says it
// logs them. Main thread only.
#pragma once
#include "engine/base/callback.h"
#include "engine/platform/java/java_object.h"
#include "engine/reflect/annotations.h"
#include "engine/scene/component.h"
#include "engine/ui/rect_transform.h"

#include <array>
#include <string>

class SCRIPT(JS) ZWCharge {
public:
    /// Stores the order under "ZW_Purchase"; "tw" buys the order's "productId" in the store,
    /// others hand the whole order to "pay". A "tw" order without "productId" throws.
    static void Pay(const std::string& jsonData);
    /// Stores the server's "notify_url" under "ZW_NOTIFY_URL"; "tw" asks the store for unfinished
    /// orders (a failure is logged).
    static void PurchaseUpdate();
    /// The host's "server_type" as text; empty when absent.
    NOSCRIPT static std::string ServerType();
    /// The SDK object of the server type.
    NOSCRIPT static Engine::JavaRef Sdk(bool overseas);
};

class SCRIPT(JS) ZW7FishService final : public Engine::Component {
public:
    /// Opens the customer-service chat; Java errors are logged.
    static void OpenService();
};

class SCRIPT(JS) ZWSkipApp {
public:
    static void DySkip(const std::string& userId);
};

class SCRIPT(JS) DVWebViewInterface final : public Engine::Component {
public:
    /// Logs the address and answers false; nothing opens.
    static bool OpenWebUrl(const std::string& webUrl, bool useInvisibleWebView);
    /// What the partner's "openApp" answers.
    static bool OpenApplicationUrl(const std::string& appUrl, bool useInvisibleWebView);
};

namespace Yarlo {

class SCRIPT(JS) ZWOverseaManager final : public Engine::Component {
public:
    using ChargeCallback = Engine::Callback<void(std::string)>;
    using QueryCallback = Engine::Callback<void(std::string)>;

    PROPERTY static Engine::Ref<ZWOverseaManager> inst();
    /// Makes the kept object "ZWOverseaManager" with the component.
    static void Init();
    /// {"event": ..., "data": ...}: "googlePayCallBack" goes to chargeCallback,
    /// "QuerySkuDetailsCallBack" to queryCallback; others are ignored.
    void DataCallback(const std::string& data);
    /// "VerifyProduct" on overseaInst (StateError while it is unset).
    void VerifyProduct(const std::string& jsonObject);

    ChargeCallback chargeCallback;
    QueryCallback queryCallback;
    /// Set by the framework; Java objects do not cross to scripts yet.
    NOSCRIPT static inline Engine::Ref<Engine::JavaObject>& overseaInst =
        *new Engine::Ref<Engine::JavaObject>();
};

class SCRIPT(JS) ZWWebView final : public Engine::Component {
public:
    /// The rectangle the view covers; none: the view gets 0, 0, 0, 0.
    Engine::Ref<Engine::RectTransform> fitRect;
    NOSCRIPT Engine::Ref<Engine::JavaObject> javaObj;
    static inline bool isShowing = false;

    /// Closes a showing view first.
    void Show(const std::string& url);
    void Close();

    /// (height, width, left, top) of a rectangle between two screen points, for a screen of
    /// screenHeight pixels.
    NOSCRIPT static std::array<int, 4> Placement(float x0, float y0, float x1, float y1, float screenHeight);
};

class SCRIPT(JS) ZWOpenDialogHelper final : public Engine::Component {
public:
    PROPERTY static Engine::Ref<ZWOpenDialogHelper> Instance();
    static inline Engine::Callback<void(std::string)> currCallback;
    void CheckPermission();
    /// The filter is not used. A cancelled pick calls nothing.
    void SelectFile(Engine::Callback<void(std::string)> callBack, const std::string& fileter);
    /// Calls currCallback with "file://" + filePath; nothing for an empty path.
    void GetFilePath(const std::string& filePath);
    static void SelectFolder(Engine::Callback<void(std::string)> callback, const std::string& title) {}
    static void SaveFile(Engine::Callback<void(std::string)> callback, const std::string& fileter) {}
    static void OpenFolder(const std::string& path) {}
};

} // namespace Yarlo
