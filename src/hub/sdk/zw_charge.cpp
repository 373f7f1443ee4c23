#include "hub/sdk/zw_charge.h"

#include "core/settings/zw_player_prefs.h"
#include "engine/base/error.h"
#include "engine/base/json.h"
#include "engine/base/log.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/screen.h"
#include "engine/platform/services/gallery.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "hub/startup/zw_startup.h"

namespace {
Engine::JavaBridge& Java() {
    return Engine::JavaBridge::Current();
}
} // namespace

std::string ZWCharge::ServerType() {
    if (!Yarlo::ZWStartup::inst) return "";
    Engine::Value v = Yarlo::ZWStartup::inst->GetHostGameConfig("server_type");
    return v.GetKind() == Engine::Value::Kind::String ? v.AsString() : "";
}

Engine::JavaRef ZWCharge::Sdk(bool overseas) {
    auto& java = Java();
    auto cls =
        java.FindClass(overseas ? "com.tovand.zwsdk.abroad.ZWPlatform" : "com.tovand.zwsdk.ZWPlatform");
    return java.CallStatic(cls, "getInstance", {}).AsObject();
}

void ZWCharge::Pay(const std::string& jsonData) {
    ZWPlayerPrefs::SetString("ZW_Purchase", jsonData);
    if (ServerType() == "tw") {
        Engine::Json order = Engine::Json::Parse(jsonData);
        if (!order.IsObject() || !order.Has("productId"))
            throw Engine::KeyError("the order has no \"productId\"");
        std::string product = order["productId"].AsString();
        Java().Call(Sdk(true), "iabPurchase", {product});
    } else {
        Java().Call(Sdk(false), "pay", {jsonData});
    }
}

void ZWCharge::PurchaseUpdate() {
    ZWPlayerPrefs::SetString(
        "ZW_NOTIFY_URL", Yarlo::ZWStartup::inst ? Yarlo::ZWStartup::inst->GetHttpConfig("notify_url") : "");
    if (ServerType() != "tw") return;
    try {
        Java().Call(Sdk(true), "iabPurchaseUpdate", {});
    } catch (const std::exception& e) {
        Engine::Log::Plain(std::string("[Android]海外支付查询未完成订单失败,ErrorMsg:") + e.what());
    }
}

void ZW7FishService::OpenService() {
    if (ZWCharge::ServerType() == "tw") {
        try {
            Engine::JavaRef sdk = ZWCharge::Sdk(true);
            if (sdk) Java().Call(sdk, "openServiceChat", {"aihelp"});
        } catch (const std::exception& e) {
            Engine::Log::Plain(std::string("[Android 海外SDK]七鱼客服报错，msg = ") + e.what());
        }
        return;
    }
    try {
        Java().Call(ZWCharge::Sdk(false), "openServiceChat", {});
    } catch (const std::exception& e) {
        Engine::Log::Plain(std::string("[Android 国内SDK]七鱼客服报错，msg = ") + e.what());
    }
}

void ZWSkipApp::DySkip(const std::string& userId) {
    Java().Call(ZWCharge::Sdk(false), "openLiveRoom", {userId, "douyin"});
}

bool DVWebViewInterface::OpenWebUrl(const std::string& webUrl, bool) {
    Engine::Log::Plain("open web url:" + webUrl);
    return false;
}

bool DVWebViewInterface::OpenApplicationUrl(const std::string& appUrl, bool) {
    Engine::Log::Plain("open app url:" + appUrl);
    auto& java = Java();
    return java.CallStatic(java.FindClass("com.dovel.dvsdkopenapp.DVSDKOpenApp"), "openApp", {appUrl})
        .AsBool();
}

namespace Yarlo {

namespace {
Engine::Ref<ZWOverseaManager>& OverseaSlot() {
    static Engine::Ref<ZWOverseaManager>& slot = *new Engine::Ref<ZWOverseaManager>();
    return slot;
}
} // namespace

Engine::Ref<ZWOverseaManager> ZWOverseaManager::inst() {
    if (!OverseaSlot()) Init();
    return OverseaSlot();
}

void ZWOverseaManager::Init() {
    auto object = Engine::SceneObject::Create("ZWOverseaManager");
    OverseaSlot() = object->AddComponent<ZWOverseaManager>();
    object->KeepAcrossLoads();
}

void ZWOverseaManager::DataCallback(const std::string& data) {
    Engine::Json answer = Engine::Json::Parse(data);
    if (!answer.IsObject()) throw Engine::FormatError("the store's answer is no JSON object");
    std::string event = answer["event"].AsString("");
    if (event == "googlePayCallBack")
        chargeCallback(answer["data"].AsString(""));
    else if (event == "QuerySkuDetailsCallBack")
        queryCallback(answer["data"].AsString(""));
}

void ZWOverseaManager::VerifyProduct(const std::string& jsonObject) {
    if (!overseaInst) throw Engine::StateError("ZWOverseaManager.overseaInst is not set");
    overseaInst->Call("VerifyProduct", {jsonObject});
}

std::array<int, 4> ZWWebView::Placement(float x0, float y0, float x1, float y1, float screenHeight) {
    return {static_cast<int>(y1 - y0), static_cast<int>(x1 - x0), static_cast<int>(x0),
            static_cast<int>(screenHeight - y1)};
}

void ZWWebView::Show(const std::string& url) {
    if (isShowing) Close();
    isShowing = true;
    std::array<int, 4> place{0, 0, 0, 0};
    if (fitRect) {
        Engine::Vector3 corners[4];
        fitRect->GetWorldCorners(corners);
        auto camera = ZWStartup::inst ? ZWStartup::inst->ZWCamera : nullptr;
        Engine::Vector3 a = camera ? camera->WorldToScreenPoint(corners[0]) : corners[0];
        Engine::Vector3 b = camera ? camera->WorldToScreenPoint(corners[2]) : corners[2];
        place = Placement(a.x, a.y, b.x, b.y, static_cast<float>(Engine::Screen::height()));
    }
    auto& java = Java();
    if (!javaObj)
        javaObj =
            Engine::JavaObject::Wrap(java.New(java.FindClass("com.tovand.zwuniwebview.WebEntrace"), {}));
    javaObj->Call("onStartService", {url, false, place[0], place[1], place[2], place[3]});
}

void ZWWebView::Close() {
    auto& java = Java();
    if (!javaObj)
        javaObj =
            Engine::JavaObject::Wrap(java.New(java.FindClass("com.tovand.zwuniwebview.WebEntrace"), {}));
    javaObj->Call("shutdownService", {});
    isShowing = false;
}

Engine::Ref<ZWOpenDialogHelper> ZWOpenDialogHelper::Instance() {
    static Engine::Ref<ZWOpenDialogHelper>& slot = *new Engine::Ref<ZWOpenDialogHelper>();
    if (!slot) slot = Engine::SceneObject::Create("ZWOpenDialogHelper")->AddComponent<ZWOpenDialogHelper>();
    return slot;
}

void ZWOpenDialogHelper::CheckPermission() {
    auto& gallery = Engine::Gallery::Current();
    if (gallery.RequestReadPermission() == Engine::GalleryPermission::Denied) {
        Engine::Log::Plain("没有权限，申请权限");
        gallery.OpenAppSettings();
    }
}

void ZWOpenDialogHelper::SelectFile(Engine::Callback<void(std::string)> callBack, const std::string&) {
    currCallback = std::move(callBack);
    auto& gallery = Engine::Gallery::Current();
    gallery.ResetPermissionMemory();
    if (!gallery.CanPickImagesAndVideos()) return;
    auto answer = gallery.PickImageOrVideo("Select an image or video", [](const std::string& path) {
        Engine::Log::Error("PickImageOrVideo filePath = " + path);
        if (path.empty()) return;
        Engine::MediaKind kind = Engine::Gallery::KindOf(path);
        Engine::Log::Plain(kind == Engine::MediaKind::Video   ? "Picked video"
                           : kind == Engine::MediaKind::Image ? "Picked image"
                                                              : "Probably picked something else");
        currCallback(path);
    });
    if (answer == Engine::GalleryPermission::Denied) {
        Engine::Log::Plain("没有权限，申请权限");
        gallery.OpenAppSettings();
    }
}

void ZWOpenDialogHelper::GetFilePath(const std::string& filePath) {
    if (filePath.empty()) return;
    Engine::Log::Error("GetFilePath filePath = " + filePath);
    currCallback("file://" + filePath);
}

} // namespace Yarlo
