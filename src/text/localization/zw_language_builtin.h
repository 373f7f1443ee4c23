// ZWLanguageBuiltin: the hub's built-in texts in simplified Chinese ("cn"), traditional Chinese
// ("tw") and English ("en"), available before any script or language asset. Callers name a
// text by a key field, whose value is its key, and read it in the current language:
//
//     std::string ok = ZWLanguageBuiltin::Get(ZWLanguageBuiltin::confirm);   // "确定" by default
//
// The language is "cn" until SetLang chooses another; it lives for the process. Main thread only.
#pragma once
#include "engine/reflect/annotations.h"

#include <string>

// Names the built-in texts by key and serves them all in one language shared by the whole process.
// Each constant holds the exact string that Get looks up, so a caller passes the field confirm and
// Get receives CONFIRM. SetLang changes what later Get calls return; a string already returned is
// the caller's own copy and keeps its old text, so a label on screen has to be fetched again after
// a switch. The constants are inline, so the source files that include the header share one object
// for each key.
class SCRIPT() ZWLanguageBuiltin {
public:
    // Everything here is static, so an instance carries no state of its own and two instances
    // would read the same language.
    ZWLanguageBuiltin() = default;

    /// With isAuto the device's system language decides (Chinese and ChineseSimplified "cn",
    /// ChineseTraditional "tw", English "en"; any other keeps the current one); otherwise
    /// language must be one of "cn", "en", "tw" exactly, or it is logged and ignored.
    static void SetLang(bool isAuto, std::string language = "cn");
    /// The text of key in the current language; KeyNotFoundException for a key not in the table.
    static std::string Get(std::string key);

    // The keys, in table order.
    static inline const std::string gameTip = "GAME_TIP";
    // The usual key is the field name in capitals with an underscore before each inner capital:
    // exitGameTip gives EXIT_GAME_TIP. Get receives the value and never sees the field name, so
    // renaming a field is harmless to the lookup while editing its value is not. A few fields
    // below depart from the pattern.
    static inline const std::string exitGameTip = "EXIT_GAME_TIP";
    static inline const std::string closeRealTimeVoice = "CLOSE_REAL_TIME_VOICE";
    static inline const std::string voiceMsgNotBeRecognizedText = "VOICE_MSG_NOT_BE_RECOGNIZED_TEXT";
    static inline const std::string voiceMsgClickToListen = "VOICE_MSG_CLICK_TO_LISTEN";
    static inline const std::string netShutFatal = "NET_SHUT_FATAL";
    static inline const std::string netShut = "NET_SHUT";
    // Departs from the pattern: the lookup goes by STATIC_DOWNLOAD_FILES, so search for that
    // string when looking for the text.
    static inline const std::string ab_downloading = "STATIC_DOWNLOAD_FILES";
    static inline const std::string connecting = "CONNECTING";
    static inline const std::string disconnectToServerAndConnectAgain =
        "DISCONNECT_TO_SERVER_AND_CONNECT_AGAIN";
    static inline const std::string initingNotInitAgain = "INITING_NOT_INIT_AGAIN";
    static inline const std::string connectFailOutOfRetryTimes = "CONNECT_FAIL_OUT_OF_RETRY_TIMES";
    static inline const std::string noRightGate = "NO_RIGHT_GATE";
    static inline const std::string loginFailOrElsewhereLogin = "LOGIN_FAIL_OR_ELSEWHERE_LOGIN";
    static inline const std::string sessionFailTryAgain = "SESSION_FAIL_TRY_AGAIN";
    // Looked up as plain LOADING, without the prefix of the field name. The next key,
    // LOADING_GAME_TIP, merely begins the same way and is a separate text.
    static inline const std::string ab_loading = "LOADING";
    static inline const std::string loadingGameTip = "LOADING_GAME_TIP";
    static inline const std::string connectingServer = "CONNECTING_SERVER";
    static inline const std::string reconnectingServer = "RECONNECTING_SERVER";
    // Separate from reconnectingServer: a change to one of the two texts does not reach the other.
    static inline const std::string tryingToReconnectServer = "TRYING_TO_RECONNECT_SERVER";
    static inline const std::string requestingDontTryAgain = "REQUESTING_DONT_TRY_AGAIN";
    static inline const std::string gettingRespath = "GETTING_RESPATH";
    static inline const std::string gettingRespathAgain = "GETTING_RESPATH_AGAIN";
    static inline const std::string checkingVersion = "CHECKING_VERSION";
    static inline const std::string file = "FILE";
    static inline const std::string loadfinish = "LOADFINISH";
    static inline const std::string requestingData = "REQUESTING_DATA";
    // One word apart from the value of ab_downloading, STATIC_DOWNLOAD_FILES, although the two
    // field names look nothing alike.
    static inline const std::string staticLoadFiles = "STATIC_LOAD_FILES";
    static inline const std::string tryToGetConfigAgain = "TRY_TO_GET_CONFIG_AGAIN";
    static inline const std::string operateBusyLogouting = "OPERATE_BUSY_LOGOUTING";
    static inline const std::string gettingAnnounce = "GETTING_ANNOUNCE";
    static inline const std::string announcement = "ANNOUNCEMENT";
    // The key mixes cases: "string" stays in lower case between capitals. Keep it so, since the
    // value must match the table's key; the same holds for the two ONEstring keys further down.
    static inline const std::string onestringRegister = "ONEstring_REGISTER";
    static inline const std::string logonOrigin = "LOGON_ORIGIN";
    // The field name has no inner capitals, so the key has no underscores; logonaccount and
    // loadfinish follow the same pattern.
    static inline const std::string languagechossebtn = "LANGUAGECHOSSEBTN";
    static inline const std::string version = "VERSION";
    static inline const std::string logon = "LOGON";
    static inline const std::string logonaccount = "LOGONACCOUNT";
    static inline const std::string switchAccount = "SWITCH_ACCOUNT";
    // The trailing underscore is needed because register is a reserved word in C++. It does not
    // reach the key, which is REGISTER.
    static inline const std::string register_ = "REGISTER"; // scripts: register
    // Here return is the reserved word. The annotation keeps the underscore in the script name as
    // well, whereas register_ above loses it there; the key is RETURN in either case.
    SCRIPT_NAME("return_") static inline const std::string return_ = "RETURN";
    static inline const std::string inputAccountTip = "INPUT_ACCOUNT_TIP";
    static inline const std::string inputPasswordTip = "INPUT_PASSWORD_TIP";
    static inline const std::string confirmPasswordTip = "CONFIRM_PASSWORD_TIP";
    // The spelling is part of the key, as with PASSWARD and EMIAL below. A value can be respelled
    // only together with its entry in the table, otherwise Get throws KeyNotFoundException.
    static inline const std::string usernameEmperty = "USERNAME_EMPERTY";
    static inline const std::string usernameFormatTip = "USERNAME_FORMAT_TIP";
    static inline const std::string usernameAlreadyUsed = "USERNAME_ALREADY_USED";
    static inline const std::string usernameCorrect = "USERNAME_CORRECT";
    static inline const std::string passwardLengthErrorTip = "PASSWARD_LENGTH_ERROR_TIP";
    static inline const std::string confirmPasswordErrorTip = "CONFIRM_PASSWORD_ERROR_TIP";
    static inline const std::string registerNoComplete = "REGISTER_NO_COMPLETE";
    static inline const std::string passwordException = "PASSWORD_EXCEPTION";
    static inline const std::string enterGameTip = "ENTER_GAME_TIP";
    static inline const std::string onestringRegistering = "ONEstring_REGISTERING";
    static inline const std::string onestringRegisterSuccess = "ONEstring_REGISTER_SUCCESS";
    static inline const std::string userCancelLogon = "USER_CANCEL_LOGON";
    static inline const std::string logoning = "LOGONING";
    static inline const std::string initingSdk = "INITING_SDK";
    static inline const std::string initSdkFail = "INIT_SDK_FAIL";
    static inline const std::string notInheritThirdInterfaceTip = "NOT_INHERIT_THIRD_INTERFACE_TIP";
    static inline const std::string notInheritInterfaceTip = "NOT_INHERIT_INTERFACE_TIP";
    static inline const std::string checkFail = "CHECK_FAIL";
    static inline const std::string confirm = "CONFIRM";
    static inline const std::string cancel = "CANCEL";
    static inline const std::string aMonthAgo = "A_MONTH_AGO";
    static inline const std::string aWeekAgo = "A_WEEK_AGO";
    static inline const std::string aDayAgo = "A_DAY_AGO";
    static inline const std::string day = "DAY";
    static inline const std::string hour = "HOUR";
    static inline const std::string minute = "MINUTE";
    static inline const std::string second = "SECOND";
    static inline const std::string emialEmpty = "EMIAL_EMPTY";
    // A different key from passwardLengthErrorTip, so a caller has to choose between the two; Get
    // does not fall back from one to the other.
    static inline const std::string passwardLengthTooLongTip = "PASSWARD_LENGTH_TOO_LONG_TIP";
    static inline const std::string steamLogin = "STEAM_LOGIN";
    // The 2 belongs to the string. This is a key in its own right beside usernameAlreadyUsed, just
    // as usernameEmperty2 is beside usernameEmperty.
    static inline const std::string usernameAlreadyUsed2 = "USERNAME_ALREADY_USED2";
    static inline const std::string usernameException = "USERNAME_EXCEPTION";
    static inline const std::string usernamePasswordWrong = "USERNAME_PASSWORD_WRONG";
    static inline const std::string inputEmailTip = "INPUT_EMAIL_TIP";
    static inline const std::string retrievePass = "RETRIEVE_PASS";
    static inline const std::string retrievePassTip = "RETRIEVE_PASS_TIP";
    static inline const std::string retrievePassEmailTip = "RETRIEVE_PASS_EMAIL_TIP";
    static inline const std::string usernameEmperty2 = "USERNAME_EMPERTY2";
    static inline const std::string readyToFix = "READY_TO_FIX";
    static inline const std::string tryToRepair = "TRY_TO_REPAIR";
    static inline const std::string fixFromLocal = "FIX_FROM_LOCAL";
    static inline const std::string fixFromNetwork = "FIX_FROM_NETWORK";
    static inline const std::string performFixFromNetwork = "PERFORM_FIX_FROM_NETWORK";
    static inline const std::string noNeedToFix = "NO_NEED_TO_FIX";
    static inline const std::string tryFixFailed = "TRY_FIX_FAILED";
    static inline const std::string initAndResetNet = "INIT_AND_RESET_NET";
    static inline const std::string getVersionInfo = "GET_VERSION_INFO";
    static inline const std::string fixSuccessStartScreening = "FIX_SUCCESS_START_SCREENING";
    static inline const std::string screeningSuccessful = "SCREENING_SUCCESSFUL";
    static inline const std::string waitForConinfoResponse = "WAIT_FOR_CONINFO_RESPONSE";
    // Has no FOR in its key, unlike WAIT_FOR_CONINFO_RESPONSE just above.
    static inline const std::string waitConinfoSuccessful = "WAIT_CONINFO_SUCCESSFUL";
    static inline const std::string constructConinfo = "CONSTRUCT_CONINFO";
    static inline const std::string startConnectToConnector = "START_CONNECT_TO_CONNECTOR";
    static inline const std::string connectToConnectorOk = "CONNECT_TO_CONNECTOR_OK";
    static inline const std::string moreThanMaxNumOfConnect = "MORE_THAN_MAX_NUM_OF_CONNECT";
    static inline const std::string tryReconnectToConnector = "TRY_RECONNECT_TO_CONNECTOR";
    static inline const std::string startCheckingEachLine = "START_CHECKING_EACH_LINE";
    static inline const std::string thisLineChecked = "THIS_LINE_CHECKED";
    static inline const std::string checkingLine = "CHECKING_LINE";
    static inline const std::string aLineWithSomeProblem = "A_LINE_WITH_SOME_PROBLEM";
    // Differs from startCheckingEachLine only in ALL for EACH; thisLineChecked and allLineChecked
    // form a similar pair.
    static inline const std::string startCheckingAllLine = "START_CHECKING_ALL_LINE";
    static inline const std::string allLineChecked = "ALL_LINE_CHECKED";
    static inline const std::string startLineScreening = "START_LINE_SCREENING";
    static inline const std::string lineScreenCompleted = "LINE_SCREEN_COMPLETED";
    static inline const std::string checkResources = "CHECK_RESOURCES";
    static inline const std::string downloadResources = "DOWNLOAD_RESOURCES";
    // The field name leaves out a word of the key, which is VERSION_INFOMATION_REQUEST_FAILED,
    // spelled exactly so.
    static inline const std::string versionRequestFailed = "VERSION_INFOMATION_REQUEST_FAILED";
    static inline const std::string loadingProgram = "LOADING_PROGRAM";
    // The key is INIT_FAIL, without the Ts of the field name. INIT_SDK_FAIL is a different key and
    // belongs to initSdkFail.
    static inline const std::string initTsFail = "INIT_FAIL";
    static inline const std::string resourcesDownloadFail = "RESOURCES_DOWNLOAD_FAIL";
    static inline const std::string hotDownloadTimeout = "HOT_DOWNLOAD_TIMEOUT";
    static inline const std::string clickRetry = "CLICK_RETRY";
    static inline const std::string quitYarlo = "QUIT_YARLO";
    static inline const std::string comeBackLater = "COME_BACK_LATER";
    // A key added here also needs its entry in the text table, because Get throws for a key that
    // the table does not hold.
    static inline const std::string getConfigFail = "GET_CONFIG_FAIL";
};
