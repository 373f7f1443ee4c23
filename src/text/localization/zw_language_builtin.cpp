/*
 * Serves fixed interface texts in three languages from a table compiled into the program, so they
 * can be read without loading any language asset. The first use copies the rows into one
 * dictionary per language, held in a single table that lives for the process. SetLang changes only
 * the language code stored there, and Get uses that code to choose the dictionary for each lookup.
 * The code starts at a valid value, so Get may be called before SetLang. This choice is separate
 * from the current language of ZWLocalizationControl: nothing here reads or changes that one.
 */
#include "text/localization/zw_language_builtin.h"

#include "engine/base/error.h"
#include "engine/base/log.h"
#include "engine/platform/device.h"

#include <array>
#include <string_view>
#include <unordered_map>

namespace {

// One table entry; its views point at string literals, which live as long as the program. The
// array's size is written out by hand, so a new row needs a higher count: too many rows do not
// compile, while a count set too high adds rows with an empty key.
struct Row {
    std::string_view key, cn, tw, en;
};

// In table order: key, simplified Chinese, traditional Chinese, English.
constexpr std::array<Row, 119> kRows{{
    {"GAME_TIP",
     "抵制不良游戏 拒绝盗版游戏 注意自我保护 谨防上当受骗 适度游戏益脑 沉迷游戏伤身 合理安排时间 "
     "享受健康生活",
     "", ""},
    {"EXIT_GAME_TIP", "确定要退出游戏吗？", "確定要退出遊戲嗎？", "Are you sure you want to quit the game?"},
    {"CLOSE_REAL_TIME_VOICE", "已关闭实时语音", "已關閉即時語音", "Real-time\u00A0voice\u00A0is\u00A0off"},
    {"VOICE_MSG_NOT_BE_RECOGNIZED_TEXT", "语音未能识别", "語音未能識別",
     "The voice message could not be recognized"},
    {"VOICE_MSG_CLICK_TO_LISTEN", "点击收听语音", "點擊收聽語音", "Click to listen"},
    {"NET_SHUT_FATAL", "网络连接已断开，请重新登录", "網路連線已中斷，請重新登入",
     "Network\u00A0disconnected,\u00A0please\u00A0log\u00A0in\u00A0again"},
    {"NET_SHUT", "网络连接已断开", "網路連線已中斷", "Network\u00A0disconnected"},
    {"STATIC_DOWNLOAD_FILES", "资源更新中({0}个文件,{1})...", "資源更新中({0}個文件,{1})...",
     "Resource update ({0} files, {1}) ..."},
    {"CONNECTING", "连接中...", "連線中...", "Connecting..."},
    {"DISCONNECT_TO_SERVER_AND_CONNECT_AGAIN", "与服务器断开连接，正在重新连接...",
     "與伺服器斷開連線，正在重新連線...",
     "Disconnected\u00A0from\u00A0the\u00A0server,\u00A0reconnecting..."},
    {"INITING_NOT_INIT_AGAIN", "正在初始化，请勿重复操作", "正在初始化，請勿重複操作",
     "Initializing,\u00A0please\u00A0do\u00A0not\u00A0repeat"},
    {"CONNECT_FAIL_OUT_OF_RETRY_TIMES", "连接失败，已超过重试次数", "連線失敗，已超過重試次數",
     "Connection failed, too many retries"},
    {"NO_RIGHT_GATE", "没有可用的登录入口", "沒有可用的登入入口", "No login gate is available"},
    {"LOGIN_FAIL_OR_ELSEWHERE_LOGIN", "登录失败或账号已在别处登录", "登入失敗或帳號已在別處登入",
     "Login\u00A0failed\u00A0or\u00A0the\u00A0account\u00A0logged\u00A0in\u00A0elsewhere"},
    {"SESSION_FAIL_TRY_AGAIN", "会话已失效，请重试", "會話已失效，請重試",
     "Session\u00A0expired,\u00A0please\u00A0try\u00A0again"},
    {"LOADING", "加载中...", "載入中...", "Loading..."},
    {"LOADING_GAME_TIP",
     "抵制不良游戏 拒绝盗版游戏 注意自我保护 谨防上当受骗 适度游戏益脑 沉迷游戏伤身 合理安排时间 "
     "享受健康生活",
     "", ""},
    {"CONNECTING_SERVER", "正在连接服务器...", "正在連線伺服器...", "Connecting to the server..."},
    {"RECONNECTING_SERVER", "正在重新连接服务器...", "正在重新連線伺服器...",
     "Reconnecting to the server..."},
    {"TRYING_TO_RECONNECT_SERVER", "正在尝试重连服务器...", "正在嘗試重連伺服器...",
     "Trying to reconnect to the server..."},
    {"REQUESTING_DONT_TRY_AGAIN", "正在请求，请勿重复操作", "正在請求，請勿重複操作",
     "Requesting,\u00A0please\u00A0do\u00A0not\u00A0repeat"},
    {"GETTING_RESPATH", "正在获取资源地址...", "正在獲取資源位址...", "Getting the resource address..."},
    {"GETTING_RESPATH_AGAIN", "正在重新获取资源地址...", "正在重新獲取資源位址...",
     "Getting the resource address again..."},
    {"CHECKING_VERSION", "正在检查版本...", "正在檢查版本...", "Checking the version..."},
    {"FILE", "文件", "文件", "File"},
    {"LOADFINISH", "加载完成", "載入完成", "Loading finished"},
    {"REQUESTING_DATA", "正在请求数据...", "正在請求資料...", "Requesting data..."},
    {"STATIC_LOAD_FILES", "资源加载中(不消耗流量,{0}个文件,{1})...",
     "資源加載中(不消耗流量,{0}個文件,{1})...", "Loading resources (no traffic, {0} files, {1})..."},
    {"TRY_TO_GET_CONFIG_AGAIN", "正在重新获取配置...", "正在重新獲取配置...",
     "Getting the configuration again..."},
    {"OPERATE_BUSY_LOGOUTING", "操作繁忙，正在登出...", "操作繁忙，正在登出...",
     "Busy,\u00A0logging\u00A0out..."},
    {"GETTING_ANNOUNCE", "正在获取公告...", "正在獲取公告...", "Getting the announcements..."},
    {"ANNOUNCEMENT", "公告", "公告", "Announcement"},
    {"ONEstring_REGISTER", "一键注册", "一鍵註冊", "Quick registration"},
    {"LOGON_ORIGIN", "Dovel通行证登录", "Dovel通行證登入", "Dovel login"},
    {"LANGUAGECHOSSEBTN", "语言", "語言", "Language"},
    {"VERSION", "版本", "版本", "Version"},
    {"LOGON", "登录", "登入", "Log in"},
    {"LOGONACCOUNT", "登录账号", "登入帳號", "Account login"},
    {"SWITCH_ACCOUNT", "切换账号", "切換帳號", "Switch account"},
    {"REGISTER", "注册", "註冊", "Register"},
    {"RETURN", "返回", "返回", "Back"},
    {"INPUT_ACCOUNT_TIP", "请输入账号", "請輸入帳號", "Please\u00A0enter\u00A0your\u00A0account"},
    {"INPUT_PASSWORD_TIP", "请输入密码", "請輸入密碼", "Please\u00A0enter\u00A0your\u00A0password"},
    {"CONFIRM_PASSWORD_TIP", "请再次输入密码", "請再次輸入密碼", "Please enter the password again"},
    {"USERNAME_EMPERTY", "用户名不能为空", "使用者名稱不能為空",
     "The\u00A0user\u00A0name\u00A0cannot\u00A0be\u00A0empty"},
    {"USERNAME_FORMAT_TIP", "用户名为6-20位字母或数字", "使用者名稱為6-20位字母或數字",
     "The\u00A0user\u00A0name\u00A0is\u00A06\u00A0to\u00A020\u00A0letters\u00A0or\u00A0digits"},
    {"USERNAME_ALREADY_USED", "该用户名已被使用", "該使用者名稱已被使用",
     "This\u00A0user\u00A0name\u00A0is\u00A0already\u00A0taken"},
    {"USERNAME_CORRECT", "用户名可以使用", "使用者名稱可以使用", "The user name is available"},
    {"PASSWARD_LENGTH_ERROR_TIP", "密码长度为6-30位", "密碼長度為6-30位",
     "The password is 6 to 30 characters long"},
    {"CONFIRM_PASSWORD_ERROR_TIP", "两次输入的密码不一致", "兩次輸入的密碼不一致",
     "The\u00A0two\u00A0passwords\u00A0do\u00A0not\u00A0match"},
    {"REGISTER_NO_COMPLETE", "注册信息未填写完整", "註冊資訊未填寫完整",
     "The registration form is incomplete"},
    {"PASSWORD_EXCEPTION", "密码异常", "密碼異常", "Password error"},
    {"ENTER_GAME_TIP", "进入游戏", "進入遊戲", "Enter\u00A0the\u00A0game"},
    {"ONEstring_REGISTERING", "一键注册中...", "一鍵註冊中...", "Registering..."},
    {"ONEstring_REGISTER_SUCCESS", "一键注册成功", "一鍵註冊成功", "Registration\u00A0succeeded"},
    {"USER_CANCEL_LOGON", "用户取消登录", "使用者取消登入",
     "The\u00A0user\u00A0cancelled\u00A0the\u00A0login"},
    {"LOGONING", "登录中...", "登入中...", "Logging in..."},
    {"INITING_SDK", "正在初始化SDK...", "正在初始化SDK...", "Initializing the SDK..."},
    {"INIT_SDK_FAIL", "SDK初始化失败，请点击重试！错误详情：", "SDK初始化失敗，請點擊重試！錯誤詳情：",
     "SDK initialization failed, please click retry! Error details:"},
    {"NOT_INHERIT_THIRD_INTERFACE_TIP", "未接入第三方登录接口", "未接入第三方登入介面",
     "The third-party login is not available"},
    {"NOT_INHERIT_INTERFACE_TIP", "未接入该接口", "未接入該介面", "This interface is not available"},
    {"CHECK_FAIL", "校验失败", "校驗失敗", "Verification failed"},
    {"CONFIRM", "确定", "確定", "OK"},
    {"CANCEL", "取消", "取消", "Cancel"},
    {"A_MONTH_AGO", "一个月前", "一個月前", "A month ago"},
    {"A_WEEK_AGO", "一周前", "一週前", "A week ago"},
    {"A_DAY_AGO", "一天前", "一天前", "A day ago"},
    {"DAY", "天", "天", "day"},
    {"HOUR", "小时", "小時", "hour"},
    {"MINUTE", "分钟", "分鐘", "minute"},
    {"SECOND", "秒", "秒", "second"},
    {"EMIAL_EMPTY", "邮箱不能为空", "信箱不能為空", "The email cannot be empty"},
    {"PASSWARD_LENGTH_TOO_LONG_TIP", "密码不大于30位！", "密码不大于30位！",
     "The password must not exceed 30 characters!"},
    {"STEAM_LOGIN", "Steam登录", "Steam登入", "Steam login"},
    {"USERNAME_ALREADY_USED2", "用户名已存在", "使用者名稱已存在",
     "The\u00A0user\u00A0name\u00A0already\u00A0exists"},
    {"USERNAME_EXCEPTION", "用户名异常", "使用者名稱異常", "User name error"},
    {"USERNAME_PASSWORD_WRONG", "用户名或密码错误", "使用者名稱或密碼錯誤", "Wrong user name or password"},
    {"INPUT_EMAIL_TIP", "请输入邮箱", "請輸入信箱", "Please enter your email"},
    {"RETRIEVE_PASS", "找回密码", "找回密碼", "Retrieve password"},
    {"RETRIEVE_PASS_TIP", "请输入注册时绑定的邮箱", "請輸入註冊時綁定的信箱",
     "Enter the email bound to the account"},
    {"RETRIEVE_PASS_EMAIL_TIP", "找回密码的邮件已发送，请查收", "找回密碼的郵件已發送，請查收",
     "The password email has been sent, please check your inbox"},
    {"USERNAME_EMPERTY2", "请输入用户名", "請輸入使用者名稱", "Please enter a user name"},
    {"READY_TO_FIX", "准备修复...", "準備修復...", "Ready to repair..."},
    {"TRY_TO_REPAIR", "尝试修复", "嘗試修復", "Try to repair"},
    {"FIX_FROM_LOCAL", "正在从本地修复...", "正在從本地修復...", "Repairing from local files..."},
    {"FIX_FROM_NETWORK", "从网络修复", "從網路修復", "Repair from the network"},
    {"PERFORM_FIX_FROM_NETWORK", "正在从网络修复...", "正在從網路修復...", "Repairing from the network..."},
    {"NO_NEED_TO_FIX", "无需修复", "無需修復", "No repair is needed"},
    {"TRY_FIX_FAILED", "修复失败", "修復失敗", "The repair failed"},
    {"INIT_AND_RESET_NET", "正在初始化并重置网络...", "正在初始化並重置網路...",
     "Initializing and resetting the network..."},
    {"GET_VERSION_INFO", "正在获取版本信息...", "正在獲取版本資訊...", "Getting the version information..."},
    {"FIX_SUCCESS_START_SCREENING", "修复成功，开始筛选线路...", "修復成功，開始篩選線路...",
     "Repaired, screening the lines..."},
    {"SCREENING_SUCCESSFUL", "筛选成功", "篩選成功", "Screening succeeded"},
    {"WAIT_FOR_CONINFO_RESPONSE", "等待连接信息响应...", "等待連線資訊回應...",
     "Waiting for the connection information..."},
    {"WAIT_CONINFO_SUCCESSFUL", "连接信息获取成功", "連線資訊獲取成功", "Connection information received"},
    {"CONSTRUCT_CONINFO", "正在构建连接信息...", "正在建構連線資訊...",
     "Building the connection information..."},
    {"START_CONNECT_TO_CONNECTOR", "开始连接连接器...", "開始連線連接器...",
     "Connecting to the connector..."},
    {"CONNECT_TO_CONNECTOR_OK", "连接器连接成功", "連接器連線成功", "Connected to the connector"},
    {"MORE_THAN_MAX_NUM_OF_CONNECT", "超过最大连接次数", "超過最大連線次數", "Too many connection attempts"},
    {"TRY_RECONNECT_TO_CONNECTOR", "尝试重新连接连接器...", "嘗試重新連線連接器...",
     "Reconnecting to the connector..."},
    {"START_CHECKING_EACH_LINE", "开始检测每条线路...", "開始檢測每條線路...", "Checking each line..."},
    {"THIS_LINE_CHECKED", "该线路检测完成", "該線路檢測完成", "This line has been checked"},
    {"CHECKING_LINE", "正在检测线路...", "正在檢測線路...", "Checking the line..."},
    {"A_LINE_WITH_SOME_PROBLEM", "有线路存在问题", "有線路存在問題", "A line has a problem"},
    {"START_CHECKING_ALL_LINE", "开始检测所有线路...", "開始檢測所有線路...", "Checking all lines..."},
    {"ALL_LINE_CHECKED", "所有线路检测完成", "所有線路檢測完成", "All lines have been checked"},
    {"START_LINE_SCREENING", "开始筛选线路...", "開始篩選線路...", "Screening the lines..."},
    {"LINE_SCREEN_COMPLETED", "线路筛选完成", "線路篩選完成", "Line screening completed"},
    {"CHECK_RESOURCES", "正在检查资源...", "正在檢查資源...", "Checking resources..."},
    {"DOWNLOAD_RESOURCES", "正在下载资源...", "正在下載資源...", "Downloading resources..."},
    {"VERSION_INFOMATION_REQUEST_FAILED", "版本信息请求失败!", "版本信息請求失敗!",
     "Version information request failed!"},
    {"LOADING_PROGRAM", "正在加载程序...", "正在載入程式...", "Loading the program..."},
    {"INIT_FAIL", "初始化失败", "初始化失敗", "Initialization failed."},
    {"RESOURCES_DOWNLOAD_FAIL", "资源下载失败", "資源下載失敗", "Resources download failed"},
    {"HOT_DOWNLOAD_TIMEOUT", "资源热更超时", "資源熱更超時", "Resources download timeout"},
    {"CLICK_RETRY", "点击重试", "點擊重試", "Click retry"},
    {"QUIT_YARLO", "离开Yarlo", "離開Yarlo", "Leave Yarlo"},
    {"COME_BACK_LATER", "等会再来", "等會再來", "Come back later"},
    {"GET_CONFIG_FAIL", "访问服务器资源失败，请重试\n（错误码：#code）",
     "訪問服務器資源失敗，請重試\n（錯誤碼：#code）",
     "Failed to access server resources, please retry\n (error code: #code）"},
}};

// Every dictionary is built from all rows, so the three share one set of keys, and a key missing
// in one language is missing in the others too.
struct Table {
    // The codes SetLang accepts by hand. A new code also needs its own dictionary and a branch in
    // Get; with only an entry here, SetLang would accept it and the next Get would throw.
    const std::array<std::string, 3> languages{"cn", "en", "tw"};
    // Stays in force until a SetLang call succeeds, and is also what a failed call falls back to.
    std::string _lang = "cn";
    std::unordered_map<std::string, std::string> _cnDic, _twDic, _enDic;
    Table() {
        // emplace keeps the first entry for a key, so a later row with the same key is ignored
        // without a message. It also builds the owned strings directly from the views.
        for (const Row& r : kRows) _cnDic.emplace(r.key, r.cn);
        for (const Row& r : kRows) _twDic.emplace(r.key, r.tw);
        for (const Row& r : kRows) _enDic.emplace(r.key, r.en);
    }
};

// The table is built on the first call, exactly once even if threads race for it, and each later
// call returns the same object. After that SetLang and Get take no lock, so they must not run at
// the same time on different threads.
Table& T() {
    static Table t;
    return t;
}

} // namespace

// With isAuto set, the language argument is ignored and the device decides; otherwise the argument
// must be one of the table's codes. Either way a language that cannot be matched leaves the
// previous one in place. Texts already returned by Get do not change, and nobody is notified, so a
// caller has to fetch them again.
void ZWLanguageBuiltin::SetLang(bool isAuto, std::string language) {
    Table& t = T();
    if (!isAuto) {
        bool known = false;
        // The comparison is exact and case-sensitive: "en" is accepted, "EN" and "English" are
        // not.
        for (const auto& l : t.languages) known |= l == language;
        if (!known) {
            // SetLang(false, "jp") while "tw" is active logs an error that names both and leaves
            // "tw" active.
            Engine::Log::Error("【Yarlo】不支持该语言：" + language + ",  将使用语言：" + t._lang);
            return;
        }
        t._lang = language;
        Engine::Log::Plain("【Yarlo】手动设置语言成功：" + language);
        return;
    }
    // The device reports full names such as "English" rather than the table's codes, so they are
    // mapped below instead of being checked against languages.
    const std::string system = Engine::DeviceProfile::Current().language;
    Engine::Log::Plain("【Yarlo】根据系统语言自动切换多语言， 系统语言：" + system);
    // Plain "Chinese" counts as simplified. Since whole names are compared, "ChineseTraditional"
    // does not match here and reaches its own branch. A name without a branch, such as "Japanese",
    // keeps whatever was active before, which may be an earlier manual choice and not "cn".
    if (system == "Chinese" || system == "ChineseSimplified")
        t._lang = "cn";
    else if (system == "English")
        t._lang = "en";
    else if (system == "ChineseTraditional")
        t._lang = "tw";
    else
        Engine::Log::Plain("【Yarlo】没有与系统语言对应的多语言, 将使用语言：" + t._lang);
}

// Looks the key up in the active language only; there is no fallback to another one.
// Get("CONFIRM") gives "OK" under "en" and "確定" under "tw".
std::string ZWLanguageBuiltin::Get(std::string key) {
    Table& t = T();
    // Each branch below either sets the pointer or throws, so it is never null when it is used.
    const std::unordered_map<std::string, std::string>* dic = nullptr;
    // SetLang stores only "cn", "tw" or "en", so the final throw is reached only if a code is
    // added there without a branch here.
    if (t._lang == "cn")
        dic = &t._cnDic;
    else if (t._lang == "tw")
        dic = &t._twDic;
    else if (t._lang == "en")
        dic = &t._enDic;
    else
        throw Engine::StateError("error lang: " + t._lang);
    // find leaves the dictionary unchanged on a miss, so an unknown key raises an error that names
    // it rather than passing as a blank text.
    auto it = dic->find(key);
    if (it == dic->end())
        throw Engine::KeyError("The given key '" + key + "' was not present in the dictionary.");
    // The caller gets its own copy, so editing it, for instance to fill in {0}, leaves the table
    // as it was.
    return it->second;
}
