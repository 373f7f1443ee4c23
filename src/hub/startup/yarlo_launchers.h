// The hub without a host game: YarloAppStart opens the hub at once and opens it again whenever
// it is left; YarloDemoStart offers one button per entry kind. Both play the host's part
// towards ApiV1 with fixed test parameters. Beside them: the build constants the scripts read,
// the maker SDK's constants, the callback types of the script-code updater, and two classes
// whose only work is to keep engine operations in the build for the scripts.
//
// The launchers are components of their scenes ("YarloAppStart", "YarloDemoStart", stock
// templates of the hub) and live with them.
#pragma once
#include "engine/base/callback.h"
#include "engine/reflect/annotations.h"
#include "engine/scene/component.h"
#include "engine/ui/canvas.h"
#include "engine/ui/layout.h"
#include "engine/ui/selectable.h"
#include "hub/startup/zw_startup.h"

#include <cstdint>
#include <string>

namespace Yarlo {

/// The updater's callbacks: progress 0 to 1, a failure text, code ready.
using ZWCallBackFloat = Engine::Callback<void(float)>;
using ZWCallBackString = Engine::Callback<void(std::string)>;
using ZWCallBackVoid = Engine::Callback<void()>;

class SCRIPT(JS) YarloAppStart final : public Engine::Component {
public:
    /// The grid of entry buttons (set by the scene).
    STORED() Engine::Ref<Engine::GridLayoutGroup> list;
    Engine::Ref<Engine::Button> button;
    Engine::Ref<Engine::CanvasGroup> canvasGroup;
    EntryType currEntryType = EntryType::None;

    std::string TypeName() const override { return "YarloAppStart"; }

protected:
    void OnStart() override;

public:
    /// Enters the hub with that kind (what a button does).
    NOSCRIPT void Enter(EntryType entryType);

private:
    void ListenBtnClick(std::string btnName, EntryType entryId);
};

class SCRIPT(JS) YarloDemoStart final : public Engine::Component {
public:
    /// The grid of entry buttons (set by the scene).
    STORED() Engine::Ref<Engine::GridLayoutGroup> list;
    Engine::Ref<Engine::Button> button;
    Engine::Ref<Engine::CanvasGroup> canvasGroup;
    EntryType currEntryType = EntryType::None;

    /// The WeChat open-platform app id and mini-program id that App2WX hands over.
    std::string wxAppId = "wx0000000000000000";
    std::string wxMiniProgramId = "gh_000000000000";
    /// The demo's test role.
    std::string roleId = "10001";
    std::string roleName = "Tester";

    /// Hands the player to a WeChat mini-game through the app's web-view bridge.
    void App2WX();

    std::string TypeName() const override { return "YarloDemoStart"; }

protected:
    void OnStart() override;

public:
    /// Enters the hub with that kind (what a button does).
    NOSCRIPT void Enter(EntryType entryType);

private:
    void ListenBtnClick(std::string btnName, EntryType entryId);
};

/// Text constants of build choices, for the scripts.
class SCRIPT(JS) ZWBuildConst {
public:
    static inline const std::string PACKAGEMOD_RELEASE = "0";
    static inline const std::string PACKAGEMOD_DEBUG = "1";
    static inline const std::string FRAMEWORK_MONO = "0";
    static inline const std::string FRAMEWORK_LI2CPP = "1";
    static inline const std::string FORMAT_APK = "0";
    static inline const std::string FORMAT_AAB = "1";
    static inline const std::string ABMOD_ALLAB = "0";
    static inline const std::string ABMOD_PARTAB = "1";
    static inline const std::string ABMOD_NONEAB = "2";
    static inline const std::string ABMOD_ALLABADDITIONBUILD = "3";
    static inline const std::string ABMOD_PARTABADDITIONBUILD = "4";
    static inline const std::string ABMOD_CONFIG = "5";
    static inline const std::string DEBUGMOD_RELEASE = "0";
    static inline const std::string DEBUGMOD_DEBUG = "1";
    static inline const std::string SYMBOLS_NO = "0";
    static inline const std::string SYMBOLS_YES = "1";
};

/// Constants of the maker SDK's interface; no framework code reads them.
struct ZWAPIConst {
    static constexpr int FuncInit = 1, FuncLogin = 2, FuncLogout = 3, FuncPurchase = 4, FuncExit = 5,
                         FuncQueryProducts = 6, FuncVerifyPurchases = 7, FuncTraversePurchases = 8,
                         FuncRealName = 10, FuncBindAccount = 11, FuncBindPhone = 12, FuncCheckUpdate = 13,
                         FuncPrivacyPolicy = 14, FuncRealNameState = 15, FuncUserCenter = 20,
                         FuncAddiction = 21, FuncCustomerService = 22, FuncJoinQQGroup = 23,
                         FuncGetUserInfo = 24, FuncNotifyServer = 25, FuncNotifyRole = 26,
                         FuncPreOrderUser = 27, FuncConsumeOwnedPurchase = 29,
                         FuncReportUserGameInfoData = 30, FuncOpenBBS = 31;
    static constexpr int CategoryMsgCntChg = 1, CategoryOpen = 2, CategoryClose = 3;
    static constexpr const char *kPayGameId = "gameId", *kPaySku = "sku", *kPayPrice = "price",
                                *kpayCNYPrice = "cny_price", *kPayMicroPrice = "microPrice",
                                *kPayDisplayPrice = "displayPrice", *kPayItemName = "itemName",
                                *kPayItemDesc = "itemDesc", *kPayCpOrderId = "cpOrderId",
                                *kPayNotifyUrl = "notifyUrl", *kPayContext = "context",
                                *kPayUserId = "userId", *kPayUserNickName = "userNickName",
                                *kPayRoleId = "roleId", *kPayRoleName = "roleName",
                                *kPayRoleLevel = "roleLevel", *kPayServerId = "serverId",
                                *kPayServerName = "serverName", *kPayCurrencyCode = "currencyCode",
                                *kPayChannel = "payChannel", *kPaySign = "sign",
                                *kPaySignAlgorithm = "signAlg", *kPayStatus = "payStatus",
                                *kPaySubCode = "paySubCode", *kPayChannelOrderId = "payChanOrderId",
                                *kPayGameMoney = "payGameMoney", *kPayExtra = "payExtra",
                                *kPayConsumeParams = "payConsumeParam", *kPayData = "payData";
    static constexpr int kAgeUnknown = 0, kAgeAdult = 1, kAgeChildren = 2;
    static constexpr const char *kAccount = "account", *kRequest = "request", *kResult = "result",
                                *kUserId = "userId", *kChannel = "channel", *kSessionId = "session_id",
                                *kStatusCode = "statusCode", *kMessage = "message", *kCategory = "category",
                                *kCount = "count", *kAge = "age", *kAppId = "appId", *kAppKey = "appKey",
                                *kCpName = "cpName", *kCpId = "cpId", *kPlayerData = "playerData",
                                *kRoleId = "roleId", *kRoleName = "roleName", *kRoleLevel = "roleLevel",
                                *kServerId = "serverId", *kServerName = "serverName", *kChapter = "chapter",
                                *kExt = "ext", *kCombatValue = "combatValue", *kPointValue = "pointValue";
    static constexpr int RC_RealName = 1018, RC_Login = 1019, RC_IapQuery = 1020, RC_IapPurchase = 1021,
                         RC_ReqPermissions = 1022;
    static constexpr int ResultSuccess = 0, ResultCancelled = -1, ResultFailed = -2, LoginFail = 32,
                         LoginCancel = 33;
    static constexpr int Iab_Unspecified = 1999, Iab_OK = 2000, Iab_Purchased = 2001, Iab_Pending = 2002,
                         Iab_Cancelled = 2003, Iab_VerificationFailed = 2004, Iab_ServiceBroken = 2005,
                         Iab_ServiceUnavailable = 2006, Iab_NeedConsumption = 2007, Iab_CannotConsume = 2008,
                         Iab_NotOwned = 2009, Iab_QuerySkuDetailsSuccess = 2010;
};

/// Keeps engine operations in the build for the scripts; the running app does nothing here.
class SCRIPT(JS) ZWBridge {
public:
    static void EditorSelectObject(Engine::Ref<Engine::SceneObject> go) { (void)go; }
    static void EditorRefreshProjectDir() {}
    static void AntiCuttingCode();
};

class SCRIPT(JS) ZWAntiCliping {
public:
    /// Returns at once: the class starts out initialised.
    static void Init();

private:
    static inline bool _isInited = true;
};

} // namespace Yarlo
