// ZWStartup: the hub's persistent component. It holds the host's parameters, the chosen build
// configuration and the server configuration, loads the hub scene "Yarlo" over the host's
// scene and unloads it again, and answers configuration queries from the framework and from
// the hub's JavaScript.
//
// The engine's launch hook calls DoInstance once, after the first scene has loaded; from then
// on ZWStartup::inst lives on the kept object "ZWGameObject" for the whole process, beside the
// version component ZWVersion. ApiV1 forwards to it; the loading screen, the version request
// and work-order polling read it through inst.
//
//     ZWStartup::inst->GetHostGameConfig("zone");    // entry parameters, init ones merged in
//     ZWStartup::inst->GetHttpConfig("codeUrls");     // the server configuration, trimmed
//
// Main thread only. Loading and leaving are sequences on this component, one step a frame.
#pragma once
#include "engine/base/callback.h"
#include "engine/graphics/camera.h"
#include "engine/reflect/annotations.h"
#include "engine/reflect/value.h"
#include "engine/scene/component.h"
#include "engine/scene/sequence.h"
#include "engine/ui/event_system.h"
#include "hub/script_host/zw_puerts_version.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Yarlo {

class ZWBuildConfig;
class ZWVersion;
class ZWVersionConfig;

/// The kind of entry the hub opens with; None while it is not entered. There is no 3.
enum class SCRIPT() EntryType : std::int32_t {
    MainYarlo = 0,
    Service = 1,
    MiniGame = 2,
    Live = 4,
    ActivityRoom = 5,
    SDKMainYarlo = 6,
    FansClub = 7,
    None = 8,
};

/// The argument of the work-order callback.
enum class SCRIPT() WorkOrderTipType : std::int32_t { NoReply = 0, HasReply = 1 };

/// The name of an entry kind ("MainYarlo"); the number for a value without a name.
std::string EntryTypeName(EntryType type);

class SCRIPT(JS) ZWStartup final : public Engine::Component {
public:
    /// The single instance; none before DoInstance.
    NOSCRIPT static inline Engine::Ref<ZWStartup>& inst = *new Engine::Ref<ZWStartup>();
    SCRIPT_NAME("inst") PROPERTY static Engine::Ref<ZWStartup> Inst() { return inst; }

    /// Makes "ZWGameObject" with ZWStartup and ZWVersion, kept across scene loads. Once.
    static void DoInstance();

    /// The accepted init parameters (a map). Setting runs the check and keeps the value only
    /// when it passes.
    PROPERTY Engine::Value InitParams() const { return _initParams; }
    PROPERTY void InitParams(Engine::Value value);

    /// The hub scene is loaded, shown and handed to the player.
    bool isIn = false;
    /// Set by the scripts; while true a Load shows the hidden scene again instead of loading.
    bool isDownloading = false;
    /// The UI event system in use since Load: the host's, or the hub's own.
    Engine::Ref<Engine::EventSystem> ZWEventSystem;
    /// The hub camera, found when the scene has loaded.
    Engine::Ref<Engine::Camera> ZWCamera;
    /// The chosen build configuration's name; "editor" makes no version request.
    std::string configName;
    Engine::Ref<ZWBuildConfig> buildConfig;
    /// The server configuration of the last version reply; none after a failed one.
    Engine::Ref<ZWVersionConfig> versionConfig;
    Engine::Ref<ZWVersion> zwVersion;
    /// The script-code updater, added at the first real load.
    Engine::Ref<ZWPuertsVersion> tsVersion;
    EntryType currEntryType = EntryType::None;
    /// A loading background for this game is on disk, at imgUrl.
    bool isImgDownLoad = false;
    std::string imgUrl;

    static inline const std::string entryId = "entry_id";
    static inline const std::string loadImg = "loading_img";
    static inline const std::vector<std::string> initParamsList = {
        "is_debug",       "game_channel", "account_id",     "zwsdk_game_id", "access_token",
        "is_zwsdk_login", "game_id",      "pay_verify_url", "server_type"};
    static inline const std::vector<std::string> loadParamsList = {"entry_id", "zone", "role_id",
                                                                   "bg_music_open", "effect_music_open"};

    /// Enters the hub: checks the merged parameters and loads "Yarlo" additively. payFunc is
    /// not used. Refused (logged) while entered or loading.
    void Load(std::string settingJson, Engine::Callback<void(std::string)> payFunc,
              Engine::Callback<void()> onLoaded, Engine::Callback<void()> onUnloaded);
    /// Leaves the hub; callBack, when set, replaces the unloaded callback. A second call while
    /// leaving is ignored.
    void Unload(Engine::Callback<void()> callBack = {});
    /// Hides or shows the loaded scene without unloading it.
    void SetLoadScenceActive(bool isActive);
    /// Marks the hub as left (the unloaded callback runs) and changes nothing else.
    void RecoverHostGame();
    /// Takes the first configuration whose "serverType" reads serverType; none keeps the old.
    void LoadConfig(std::string serverType, Engine::Value allConfigs);
    /// The merged entry parameter, or none.
    Engine::Value GetHostGameConfig(std::string key) const;
    /// The init parameter, or none.
    Engine::Value GetInitParams(std::string key) const;
    /// The server configuration's value, trimmed; empty when absent.
    std::string GetHttpConfig(std::string key) const;
    /// The build configuration's value as text, trimmed; empty when absent.
    std::string GetBulidConfig(std::string key) const;
    /// The preference "yarlo_server_selectable" is 1.
    static bool IsServerSelectable();
    static void SetServerSelectable(bool isSelectable);
    /// Fetches the loading background that the server configuration names for this game.
    void LoadingImg();
    /// Registers the work-order callback and starts polling once.
    void AddWorkOrderEvent(Engine::Callback<void(std::int32_t)> callBack, Engine::Value intervalTime);

    // For the framework and tests.
    /// A load or an unload is running.
    NOSCRIPT bool IsBusy() const noexcept { return loading_ || unloading_; }
    NOSCRIPT bool IsRequestingOrder() const noexcept { return isRequestingOrder; }
    /// The check of a parameter map against a key list; logs the first fault.
    NOSCRIPT static bool CheckConfig(const std::vector<std::string>& checkList, const Engine::Value& config);

    std::string TypeName() const override { return "ZWStartup"; }

protected:
    void OnDestroy() override;

private:
    bool IsHttpConfigReady() const;
    void CallWorkOrderEvent(std::int32_t tipType);
    static Engine::Sequence LoadSequence(Engine::Ref<ZWStartup> self, Engine::Callback<void()> onLoaded);
    static Engine::Sequence UnloadSequence(Engine::Ref<ZWStartup> self, Engine::Callback<void()> callBack);
    static Engine::Sequence RequestWorkOrderStatus(Engine::Ref<ZWStartup> self, std::string url,
                                                   std::int32_t intervalTime);
    void WorkOrderAnswer(std::optional<std::string> err, std::optional<std::string> reply);
    static std::int32_t ParsePositiveSeconds(const std::string& text);

    Engine::Value _initParams;
    Engine::Value _settingDic;
    bool isActiveEventSystem = false;
    Engine::Callback<void()> _onUnloaded;
    Engine::Callback<void(std::int32_t)> _workOrderCb;
    std::int32_t orientation = 0;
    bool isRequestingOrder = false;
    bool workOrderConfigPending_ = false;
    bool loading_ = false;
    bool unloading_ = false;
    bool unloadAfterLoad_ = false;
    Engine::Callback<void()> pendingUnloadCallback_;
};

} // namespace Yarlo
