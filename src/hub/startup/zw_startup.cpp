/*
 * Keeps the state of the hub in one component, opens the hub scene over the host's and closes it
 * again, each as a sequence spread over frames. Parameters enter through InitParams, are merged
 * under Load's own in _settingDic and must pass CheckConfig before LoadSequence starts. The flags
 * isIn, loading_ and unloading_ gate these calls: Load needs all three clear, and an Unload that
 * comes during a load is put off until the load ends. AddWorkOrderEvent needs a build
 * configuration chosen by then, and LoadingImg finds a picture only once versionConfig is set.
 */
#include "hub/startup/zw_startup.h"

#include "core/settings/zw_player_prefs.h"
#include "engine/assets/template.h"
#include "engine/base/error.h"
#include "engine/base/file.h"
#include "engine/base/log.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/screen.h"
#include "engine/media/audio_source.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/event_system.h"
#include "hub/script_host/zw_puerts_manager.h"
#include "hub/script_host/zw_puerts_version.h"
#include "hub/sdk/zw_tasdk.h"
#include "hub/startup/hub_http.h"
#include "hub/startup/hub_scenes.h"
#include "hub/startup/hub_track.h"
#include "hub/startup/hub_values.h"
#include "hub/startup/yarlo_launchers.h"
#include "hub/startup/zw_build_config.h"
#include "hub/startup/zw_start_loading.h"
#include "hub/startup/zw_version.h"
#include "hub/util/zw_util_file.h"

#include <algorithm>
#include <filesystem>

namespace Yarlo {

std::string EntryTypeName(EntryType type) {
    switch (type) {
    case EntryType::MainYarlo:
        return "MainYarlo";
    case EntryType::Service:
        return "Service";
    case EntryType::MiniGame:
        return "MiniGame";
    case EntryType::Live:
        return "Live";
    case EntryType::ActivityRoom:
        return "ActivityRoom";
    case EntryType::SDKMainYarlo:
        return "SDKMainYarlo";
    case EntryType::FansClub:
        return "FansClub";
    case EntryType::None:
        return "None";
    }
    // Reached for a number without an enumerator, since Load casts entry_id unchecked: 3 gives
    // "3".
    return std::to_string(static_cast<std::int32_t>(type));
}

namespace {

// Lookup, opening and building of the scene all use this one name, so they must keep sharing it.
const char* kSceneName = "Yarlo";

Engine::Ref<Engine::Scene> HubScene() {
    return Engine::SceneManager::GetSceneByName(kSceneName);
}

// The hub's scene objects by path from a root of the hub scene.
Engine::Ref<Engine::SceneObject> FindInHub(std::string_view path) {
    // For "ZWGameRoot/ZWCamera" the slash is at 10: the root's name is "ZWGameRoot" and Find gets
    // "ZWCamera". A path without a slash names the root itself. The first root of that name
    // decides; if it lacks the child, the result is none and no further root is tried.
    auto scene = HubScene();
    if (!scene) return nullptr;
    const auto slash = path.find('/');
    const std::string_view rootName = path.substr(0, slash);
    for (const auto& root : scene->GetRootObjects()) {
        if (root->name() != rootName) continue;
        if (slash == std::string_view::npos) return root;
        auto t = root->transform()->Find(path.substr(slash + 1));
        return t ? t->sceneObject() : nullptr;
    }
    return nullptr;
}

// Upside-down counts as portrait too, so LoadSequence leaves a screen held that way as it is.
bool IsPortrait(Engine::ScreenOrientation o) {
    return o == Engine::ScreenOrientation::Portrait || o == Engine::ScreenOrientation::PortraitUpsideDown;
}

// Catches the SDK's exceptions, because UnloadSequence still has to clear its flags and run the
// unloaded callback after this call.
void Logout() {
    try {
        ZWTASDK::Instance()->Logout();
    } catch (const std::exception& e) {
        Engine::Log::Error(std::string("【Yarlo】") + e.what());
    }
}

// The persistent hub object is made by the engine's launch hook, once the first scene is open.
const bool kLaunchHook = (Engine::SceneManager::AddLaunchHook([] { ZWStartup::DoInstance(); }), true);

} // namespace

// A second call does nothing while inst is set. ZWVersion is looked up before it is added, so the
// object carries just one.
void ZWStartup::DoInstance() {
    if (inst) return;
    auto object = Engine::SceneObject::Create("ZWGameObject");
    object->KeepAcrossLoads();
    inst = object->AddComponent<ZWStartup>();
    ZWAntiCliping::Init();
    inst->zwVersion = object->GetComponent<ZWVersion>();
    if (!inst->zwVersion) inst->zwVersion = object->AddComponent<ZWVersion>();
}

void ZWStartup::OnDestroy() {
    // Clears inst only when it refers to this very component, so destroying another instance
    // leaves the live one reachable.
    if (inst.Get() == this) inst = nullptr;
}

void ZWStartup::InitParams(Engine::Value value) {
    // A rejected map leaves the earlier parameters in force; CheckConfig has already logged the
    // reason.
    if (CheckConfig(initParamsList, value)) _initParams = std::move(value);
}

// Checks in three passes: presence of the listed keys, the kind of the typed ones, then the
// account rule. checkList must name "is_debug", because the last pass reads it without testing for
// absence. A config that is not a map fails at the first listed key.
bool ZWStartup::CheckConfig(const std::vector<std::string>& checkList, const Engine::Value& config) {
    const bool isMap = config.GetKind() == Engine::Value::Kind::Map;
    for (const auto& key : checkList) {
        if (!isMap || !config.Find(key)) {
            Engine::Log::Error("【Yarlo】参数" + key + "不应为空");
            return false;
        }
    }
    // The values the framework itself reads must have their kind; the rest are the scripts'.
    using K = Engine::Value::Kind;
    const std::pair<const char*, K> typed[] = {{"is_debug", K::Bool},
                                               {"account_id", K::String},
                                               {"server_type", K::String},
                                               {"ip_port", K::String},
                                               {"entry_id", K::Int}};
    // A typed key that is absent passes here, as only the list makes a key compulsory. "ip_port"
    // is in neither list, so it may be missing, but when given it must be a string.
    for (const auto& [key, kind] : typed) {
        const Engine::Value* v = config.Find(key);
        if (v && v->GetKind() != kind) {
            Engine::Log::Error(std::string("【Yarlo】参数") + key + "类型错误：" + v->Describe());
            return false;
        }
    }
    // The passes above have proved that is_debug exists and is a Bool. With false, an account_id
    // of "" is refused; with true it is accepted.
    const bool isDebug = config.Find("is_debug")->AsBool();
    const Engine::Value* account = config.Find("account_id");
    if (!isDebug && (!account || account->AsString().empty())) {
        Engine::Log::Error("【Yarlo】非debug模式下，参数account_id不应为空");
        return false;
    }
    return true;
}

void ZWStartup::Load(std::string settingJson, Engine::Callback<void(std::string)>,
                     Engine::Callback<void()> onLoaded, Engine::Callback<void()> onUnloaded) {
    // A load still under way counts as entered: a second one would load the scene twice.
    if (isIn || loading_ || unloading_) {
        Engine::Log::Error("Yarlo场景已加载，不能重复加载");
        TrackInit("Yarlo场景已加载，不能重复加载");
        return;
    }
    // Load's own settings win: an init parameter is copied in only when its key is still free.
    // When the text yields no object, the merge starts from an empty map, and the check below
    // decides whether the init parameters are enough.
    _settingDic = ParseJsonObject(settingJson);
    if (_settingDic.IsNone()) _settingDic = Engine::Value::EmptyMap();
    if (_initParams.GetKind() == Engine::Value::Kind::Map)
        for (const auto& [key, value] : _initParams.AsMap())
            if (!_settingDic.Find(ValueText(key))) _settingDic.Set(key, value);
    TrackInit("开始加载Yarlo");
    _onUnloaded = std::move(onUnloaded);
    ZWEventSystem = Engine::EventSystem::current();
    // Remembers that the host had no event system at this moment; LoadSequence then switches on
    // the hub's own. With a host system present the hub's stays untouched.
    isActiveEventSystem = !ZWEventSystem;

    // Works on a copy, so the shared list keeps its 9 keys while this check asks for 14. It runs
    // after the merge, so init parameters count as given.
    std::vector<std::string> keys = initParamsList;
    keys.insert(keys.end(), loadParamsList.begin(), loadParamsList.end());
    if (!CheckConfig(keys, _settingDic)) return;

    // The scene is still loaded but hidden here: SetLoadScenceActive(false) cleared isIn, which is
    // why the guard at the top let this call through. No sequence runs, and isIn is set before
    // onLoaded so that the callback sees the hub as entered.
    if (isDownloading) {
        TrackInit("正在下载资源");
        isIn = true;
        onLoaded();
        SetLoadScenceActive(true);
        return;
    }
    tsVersion = GetComponent<ZWPuertsVersion>();
    if (!tsVersion) tsVersion = sceneObject()->AddComponent<ZWPuertsVersion>();
    // CheckConfig has made sure that entry_id is present and an Int, so the unguarded read holds.
    // The number itself is not compared with the enumerators.
    currEntryType = static_cast<EntryType>(_settingDic.Find(entryId)->AsInt());
    TrackInit("当前进入的场景类型： " + EntryTypeName(currEntryType));
    // Set before the sequence starts, so that from here on a second Load is refused and an Unload
    // is deferred.
    loading_ = true;
    StartSequence(LoadSequence(Engine::Ref<ZWStartup>(this), std::move(onLoaded)));
}

// Runs the load over several frames and clears loading_ only near its end. Each wait lets other
// code run, so objects found before a wait must be looked up again after it.
Engine::Sequence ZWStartup::LoadSequence(Engine::Ref<ZWStartup> self, Engine::Callback<void()> onLoaded) {
    // A hidden scene left from an earlier entry goes first.
    if (auto old = HubScene()) {
        Engine::SceneManager::CloseScene(old);
        self->ZWCamera = nullptr;
        co_await Engine::NextFrame();
    }
    TrackInit("开始加载Yarlo场景");
    auto scene = Engine::SceneManager::OpenScene(kSceneName, true);
    // Puts the objects into the opened scene. The lookups further down, of the loading screen, the
    // camera and the event system, depend on it.
    BuildHubScene(kSceneName, scene);
    Engine::SceneManager::SetActiveScene(scene);
    co_await Engine::NextFrame();
    TrackInit("Yarlo场景加载完成");

    // The host's orientation must be saved before the switch to portrait, since UnloadSequence
    // restores it from this field.
    self->orientation = static_cast<std::int32_t>(Engine::Screen::orientation());
    if (!IsPortrait(Engine::Screen::orientation()))
        Engine::Screen::orientation(Engine::ScreenOrientation::Portrait);

    if (auto loading = ZWStartLoading::Current()) loading->SetLoadingCom();
    if (ValueText(self->GetHostGameConfig("game_id")) == "zodivozevur") {
        auto loading = ZWStartLoading::Current();
        if (loading && loading->HealthAdvice) loading->HealthAdvice->SetActive(true);
        // loading_ stays true during these five seconds, so an Unload arriving now waits until the
        // load is done.
        co_await Engine::Seconds(5);
        // Looked up afresh, because the loading screen may have gone during the wait.
        loading = ZWStartLoading::Current();
        if (loading && loading->HealthAdvice) loading->HealthAdvice->SetActive(false);
    }

    auto cameraObject = FindInHub("ZWGameRoot/ZWCamera");
    self->ZWCamera = cameraObject ? cameraObject->GetComponent<Engine::Camera>() : nullptr;
    if (self->ZWCamera) {
        self->ZWCamera->enabled(true);
        cameraObject->transform()->position({10000, 10000, 0});
    }
    if (self->isActiveEventSystem) {
        Engine::Log::Plain("【Yarlo】开启Yarlo自带EventSystem");
        if (auto es = FindInHub("ZWGameRoot/ZWEventSystem")) {
            es->SetActive(true);
            self->ZWEventSystem = es->GetComponent<Engine::EventSystem>();
        }
    }
    if (self->ZWCamera) {
        // Puts the hub camera above the others: a highest listed depth of 5 gives 6. Starting from
        // 0 means the result is at least 1, even when all listed depths are negative.
        float depth = 0;
        for (const auto& c : Engine::Camera::allCameras()) depth = std::max(depth, c->depth());
        self->ZWCamera->depth(depth + 1);
        if (auto ears = cameraObject->GetComponent<Engine::AudioListener>()) ears->enabled(true);
    }
    // Both flags change before onLoaded, so the callback finds the hub entered and idle, and an
    // Unload called from inside it starts at once.
    self->loading_ = false;
    self->isIn = true;
    onLoaded();
    // Carries out the Unload that was put off. The flag and the callback are emptied as they are
    // used, so neither carries over to the next load.
    if (self->unloadAfterLoad_) {
        self->unloadAfterLoad_ = false;
        self->Unload(std::exchange(self->pendingUnloadCallback_, {}));
    }
}

void ZWStartup::Unload(Engine::Callback<void()> callBack) {
    // A failure to send the tracking event must not keep the hub from being left.
    try {
        ZWTASDK::Instance()->EventString(TA_EVENT::UNLOAD, std::string("执行Unload"));
    } catch (const std::exception&) {
    }
    if (unloading_) return; // already leaving
    if (loading_) {
        // Leaving while the scene loads waits for it, then leaves as usual.
        unloadAfterLoad_ = true;
        // Among several deferred calls the last one with a callback wins; a call without one keeps
        // the callback already waiting.
        if (callBack) pendingUnloadCallback_ = std::move(callBack);
        return;
    }
    unloading_ = true;
    StartSequence(UnloadSequence(Engine::Ref<ZWStartup>(this), std::move(callBack)));
}

// Works without an open scene too: the script host, the logout and the flags are still dealt with.
// Scripts are told first, while the scene's objects still exist.
Engine::Sequence ZWStartup::UnloadSequence(Engine::Ref<ZWStartup> self, Engine::Callback<void()> callBack) {
    self->currEntryType = EntryType::None;
    if (auto host = ZWPuertsManager::inst()) {
        try {
            host->ZWExecuteModule<Engine::Callback<void()>>("appActiveFalse")();
        } catch (const std::exception& e) {
            Engine::Log::Error(std::string("【Yarlo】ts执行失败：") + e.what());
        }
    }
    if (auto scene = HubScene()) {
        const auto saved = static_cast<Engine::ScreenOrientation>(self->orientation);
        // The field starts at 0, which here means that no orientation is there to restore.
        if (self->orientation != 0 && Engine::Screen::orientation() != saved)
            Engine::Screen::orientation(saved);
        if (self->ZWCamera) {
            self->ZWCamera->enabled(false);
            if (auto ears = self->ZWCamera->GetComponent<Engine::AudioListener>()) ears->enabled(false);
        }
        Engine::SceneManager::CloseScene(scene);
        self->ZWCamera = nullptr;
        co_await Engine::NextFrame();
    }
    if (callBack) self->_onUnloaded = std::move(callBack);
    // Without isDestroyWhenExit the script host outlives the scene.
    if (auto host = ZWPuertsManager::inst(); host && host->isDestroyWhenExit) host->DestroySelf();
    Logout();
    // unloading_ and isIn are both cleared before the callback, so it may call Load again straight
    // away. The callback runs only if isIn was still set: hiding the scene or RecoverHostGame has
    // already run it, and it is not run twice.
    self->unloading_ = false;
    if (self->isIn) {
        self->isIn = false;
        self->_onUnloaded();
    }
}

// Hides by switching off the camera's object and scaling its parent to zero, while the scene stays
// loaded. Hiding also counts as leaving: isIn is cleared and the unloaded callback runs once.
// Showing does not set isIn; Load does that itself.
void ZWStartup::SetLoadScenceActive(bool isActive) {
    if (ZWCamera) {
        auto object = ZWCamera->sceneObject();
        object->SetActive(isActive);
        if (auto parent = object->transform()->parent())
            parent->localScale(isActive ? Engine::Vector3{1, 1, 1} : Engine::Vector3{0, 0, 0});
    }
    if (!isActive && isIn) {
        isIn = false;
        _onUnloaded();
    }
}

void ZWStartup::RecoverHostGame() {
    if (!isIn) return;
    // Cleared before the callback, so a repeated call returns early and the callback can enter the
    // hub again if no load or unload is running.
    isIn = false;
    _onUnloaded();
}

void ZWStartup::LoadConfig(std::string serverType, Engine::Value allConfigs) {
    if (allConfigs.GetKind() != Engine::Value::Kind::Map) return;
    // Entries that are not maps or have no "serverType" are passed over. Name and configuration
    // are set together, so configName always belongs to buildConfig after a match.
    for (const auto& [name, cfg] : allConfigs.AsMap()) {
        if (cfg.GetKind() != Engine::Value::Kind::Map) continue;
        const Engine::Value* type = cfg.Find("serverType");
        if (!type || ValueText(*type) != serverType) continue;
        configName = ValueText(name);
        buildConfig = Engine::MakeRef<ZWBuildConfig>(cfg);
        return;
    }
}

Engine::Value ZWStartup::GetHostGameConfig(std::string key) const {
    if (_settingDic.GetKind() != Engine::Value::Kind::Map) return {};
    const Engine::Value* v = _settingDic.Find(key);
    return v ? *v : Engine::Value();
}

Engine::Value ZWStartup::GetInitParams(std::string key) const {
    if (_initParams.GetKind() != Engine::Value::Kind::Map) return {};
    const Engine::Value* v = _initParams.Find(key);
    return v ? *v : Engine::Value();
}

bool ZWStartup::IsHttpConfigReady() const {
    return static_cast<bool>(versionConfig);
}

std::string ZWStartup::GetHttpConfig(std::string key) const {
    // No server configuration and a missing key both read as empty text, so callers cannot tell
    // them apart here.
    if (!IsHttpConfigReady()) return {};
    return Trim(versionConfig->Get(key));
}

std::string ZWStartup::GetBulidConfig(std::string key) const {
    if (!buildConfig || buildConfig->dicConfig.GetKind() != Engine::Value::Kind::Map) return {};
    const Engine::Value* v = buildConfig->dicConfig.Find(key);
    return v ? Trim(ValueText(*v)) : std::string();
}

bool ZWStartup::IsServerSelectable() {
    // An unset preference reads as 0, so the choice is off until it is switched on.
    return ZWPlayerPrefs::GetInt("yarlo_server_selectable", 0) == 1;
}

void ZWStartup::SetServerSelectable(bool isSelectable) {
    ZWPlayerPrefs::SetInt("yarlo_server_selectable", isSelectable ? 1 : 0);
}

// Picks the address for this game, or the "default" one, and ends in one of two ways: the file is
// already on disk and is remembered at once, or it is downloaded and remembered on success. After
// a failure the previous picture stays remembered.
void ZWStartup::LoadingImg() {
    const std::string text = GetHttpConfig(loadImg);
    if (text.empty()) return;
    const Engine::Value images = ParseJsonObject(text);
    if (images.IsNone()) return;
    const std::string gameId = ValueText(GetInitParams("game_id"));
    const Engine::Value* entry = images.Find(gameId);
    if (!entry) {
        Engine::Log::Plain("【Yarlo】" + gameId + "无预加载Loading背景图片");
        entry = images.Find("default");
        if (!entry) {
            Engine::Log::Plain("【Yarlo】无default预加载Loading背景图片");
            return;
        }
    }
    const std::string address = ValueText(*entry);
    const auto lastSlash = address.rfind('/');
    if (lastSlash == std::string::npos || lastSlash == 0) {
        Engine::Log::Error("【Yarlo】Loading背景图片地址格式错误：" + address);
        return;
    }
    // The last segment is a tag, not part of the download address. "x/y/bg.png/v3" gives the tag
    // "v3", the url "x/y/bg.png" and the file name "v3bg.png". A new tag therefore means a new
    // file name and a new download.
    const std::string tag = address.substr(lastSlash + 1);
    const std::string url = address.substr(0, lastSlash);
    const auto nameSlash = url.rfind('/');
    // Both parts follow the last slash of their string, so the name cannot contain "/"; the test
    // below covers the remaining cases.
    const std::string fileName = tag + url.substr(nameSlash == std::string::npos ? 0 : nameSlash + 1);
    // The server names the file: it must stay a plain name inside the folder.
    if (fileName.empty() || fileName == "." || fileName == ".." || fileName.find('\\') != std::string::npos ||
        fileName.find('\0') != std::string::npos) {
        Engine::Log::Error("【Yarlo】Loading背景图片名称不合法：" + fileName);
        return;
    }
    const std::filesystem::path folder = ZWUtilPath::GetDownloadDir() + "/download_imgs";
    const std::filesystem::path local = folder / fileName;
    // Captures nothing and goes through the static inst, because a download may finish after the
    // component is gone. The path is then still written to the preferences.
    auto remember = [](const std::string& path) {
        ZWPlayerPrefs::SetString("zw_loading_img", path);
        if (inst) {
            inst->isImgDownLoad = true;
            inst->imgUrl = path;
        }
    };
    std::error_code ec;
    // With the error code this does not throw; a failed test counts as "not there" and leads to
    // the download.
    if (std::filesystem::exists(local, ec)) {
        remember(local.string());
        return;
    }
    std::filesystem::create_directories(folder, ec);
    const std::string folderText = folder.string();
    HubHttp::Download(url, local.string(),
                      [remember, url, folderText, path = local.string()](std::optional<std::string> err,
                                                                         std::optional<std::string>) {
                          if (err) {
                              Engine::Log::Error("【Yarlo】下载路径：" + url + " 存储路径：" + folderText +
                                                 " 下载错误，错误信息：" + *err);
                              return;
                          }
                          remember(path);
                      });
}

// Asks for the configuration first, then starts the endless poll with the address found there. The
// new callback is stored before any test, so it takes effect even when the call returns early; an
// intervalTime given while a poll runs is ignored.
void ZWStartup::AddWorkOrderEvent(Engine::Callback<void(std::int32_t)> callBack, Engine::Value intervalTime) {
    _workOrderCb = std::move(callBack);
    if (!buildConfig) {
        Engine::Log::Error("【Yarlo】未获取到配置表");
        return;
    }
    // Registering again while the configuration is asked for, or while polling, only
    // replaces the callback: one poll for the process.
    if (isRequestingOrder || workOrderConfigPending_) return;
    workOrderConfigPending_ = true;
    Engine::Ref<ZWStartup> self(this);
    StartSequence(zwVersion->RequestVersionInfo(
        [self, intervalTime](Engine::Value err, Engine::Ref<ZWVersionConfig> cfg) {
            // Cleared first, whatever the outcome, so that a later registration can try again
            // after a failure.
            self->workOrderConfigPending_ = false;
            if (!cfg) {
                Engine::Log::Error("【Yarlo】获取工单配置失败 " + ValueText(err));
                return;
            }
            const std::string url = Trim(cfg->Get("query_work_order_status"));
            if (!cfg->Has("query_work_order_status")) {
                Engine::Log::Error("【Yarlo】配置表中没有配置 工单状态查询地址(query_work_order_status)");
                return;
            }
            // The caller's interval counts from 5 upwards, otherwise the server's value is used,
            // and 0 becomes 10 later on. With "30" on the server, a caller's 4 gives 30 and a
            // caller's 5 gives 5; with 4 and no server value it is 10.
            std::int32_t interval = 0;
            if (intervalTime.GetKind() == Engine::Value::Kind::Int && intervalTime.AsInt() > 4)
                interval = static_cast<std::int32_t>(intervalTime.AsInt());
            else if (cfg->Has("query_work_order_time"))
                interval = ParsePositiveSeconds(cfg->Get("query_work_order_time"));
            self->StartSequence(RequestWorkOrderStatus(self, url, interval));
        },
        true, false));
}

std::int32_t ZWStartup::ParsePositiveSeconds(const std::string& text) {
    const std::string t = Trim(text);
    // Nine digits are the limit because 999999999 still fits 32 bits, so stoi cannot overflow.
    // Signs and decimal points are refused as well. A plain "0" passes without a log entry and,
    // like a refused text, ends up as the default interval.
    if (t.empty() || t.size() > 9 ||
        !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        Engine::Log::Error("【Yarlo】工单查询间隔不是正整数：" + t);
        return 0;
    }
    return std::stoi(t);
}

void ZWStartup::CallWorkOrderEvent(std::int32_t tipType) {
    _workOrderCb(tipType);
}

Engine::Sequence ZWStartup::RequestWorkOrderStatus(Engine::Ref<ZWStartup> self, std::string url,
                                                   std::int32_t intervalTime) {
    // Returns before isRequestingOrder is set, so a later registration may still start the poll.
    if (url.empty()) {
        Engine::Log::Error("【Yarlo】未获取到Yarlo工单地址");
        co_return;
    }
    if (intervalTime <= 0) intervalTime = 10;
    self->isRequestingOrder = true;
    // The body is built once, so every request of this poll carries the account known at its
    // start.
    Engine::Json body = Engine::Json::Object();
    body.Set("account", ValueText(self->GetInitParams("account_id")));
    const std::string text = body.Dump();
    // Has no exit of its own and ends only with the sequence. The first request goes out at once,
    // and the interval runs from sending, not from the reply, so a slow answer can overlap the
    // next request.
    for (;;) {
        HubHttp::PostJson(url, text,
                          [self](std::optional<std::string> err, std::optional<std::string> reply) {
                              // A reply may arrive after the component has gone, hence the test.
                              if (self) self->WorkOrderAnswer(std::move(err), std::move(reply));
                          });
        co_await Engine::Seconds(static_cast<float>(intervalTime));
    }
}

// Every rejected answer is logged and dropped without calling the callback; the next poll asks
// again. Each valid answer calls it, even when the status has not changed.
void ZWStartup::WorkOrderAnswer(std::optional<std::string> err, std::optional<std::string> reply) {
    if (err) {
        Engine::Log::Plain("【Yarlo】查询工单失败，此次错误信息：" + *err);
        return;
    }
    Engine::Json answer;
    try {
        answer = Engine::Json::Parse(reply.value_or(""));
    } catch (const std::exception& e) {
        Engine::Log::Error(std::string("【Yarlo】工单状态解析失败：") + e.what());
        return;
    }
    if (!answer.IsObject() || !answer["code"].IsInteger()) {
        Engine::Log::Error("【Yarlo】工单状态格式错误：" + reply.value_or(""));
        return;
    }
    // Only -1 counts as a refusal; any other integer code goes on to the data.
    if (answer["code"].AsInt64() == -1) {
        const Engine::Json& msg = answer["msg"];
        Engine::Log::Plain("【Yarlo】查询工单失败:" + (msg.IsString() ? msg.AsString() : ToText(msg)));
        return;
    }
    const Engine::Json& data = answer["data"];
    bool has = false;
    // The status may come as a boolean or as text in any case: true, "true" and "True" all mean a
    // reply is there. Other text or another kind is an error, not a "no".
    if (data.IsBool()) {
        has = data.AsBool();
    } else if (data.IsString()) {
        std::string lower = data.AsString();
        // The cast is needed because tolower is undefined for negative char values, which bytes
        // outside ASCII can have.
        for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower != "true" && lower != "false") {
            Engine::Log::Error("【Yarlo】工单状态格式错误：" + reply.value_or(""));
            return;
        }
        has = lower == "true";
    } else {
        Engine::Log::Error("【Yarlo】工单状态格式错误：" + reply.value_or(""));
        return;
    }
    CallWorkOrderEvent(
        static_cast<std::int32_t>(has ? WorkOrderTipType::HasReply : WorkOrderTipType::NoReply));
}

} // namespace Yarlo
