// The built-in text table: defaults, manual and automatic language choice, and its failures.
#include "engine/base/error.h"
#include "engine/base/log.h"
#include "engine/platform/device.h"
#include "text/localization/zw_language_builtin.h"

#include <gtest/gtest.h>

using namespace Engine;

namespace {

// The chosen language is static and outlives a test, so the fixture puts it back to "cn" both
// before and after. The log listener is a member because the same callback object is needed again
// to remove it.
struct Builtin : ::testing::Test {
    std::vector<std::string> logged;
    Callback<void(const std::string&, const std::string&, LogLevel)> notice =
        [this](const std::string& t, const std::string&, LogLevel) { logged.push_back(t); };
    void SetUp() override {
        Log::SetTerminal(false);
        // The listener is attached before SetLang, so whatever that call logs also lands in
        // logged. Tests that look at the lines clear the list first.
        Log::Notice().Add(notice);
        ZWLanguageBuiltin::SetLang(false, "cn");
    }
    void TearDown() override {
        Log::Notice().Remove(notice);
        DeviceProfile::SetCurrent(DeviceProfile::Desktop());
        ZWLanguageBuiltin::SetLang(false, "cn");
        Log::SetTerminal(true);
    }
    // Starts from the desktop profile and changes nothing but the language, so no other device
    // setting affects the choice.
    static void Device(const char* language) {
        DeviceProfile p = DeviceProfile::Desktop();
        p.language = language;
        DeviceProfile::SetCurrent(p);
    }
};

} // namespace

TEST_F(Builtin, KeysTextsAndLanguages) {
    // The members hold keys, not texts; Get looks the key up in the current language, which is
    // "cn" from SetUp until the first SetLang below.
    EXPECT_EQ(ZWLanguageBuiltin::confirm, "CONFIRM");
    EXPECT_EQ(ZWLanguageBuiltin::ab_downloading, "STATIC_DOWNLOAD_FILES");
    EXPECT_EQ(ZWLanguageBuiltin::onestringRegister, "ONEstring_REGISTER");
    EXPECT_EQ(ZWLanguageBuiltin::usernameAlreadyUsed2, "USERNAME_ALREADY_USED2");
    EXPECT_EQ(ZWLanguageBuiltin::Get(ZWLanguageBuiltin::confirm), "确定");
    ZWLanguageBuiltin::SetLang(false, "en");
    EXPECT_EQ(ZWLanguageBuiltin::Get(ZWLanguageBuiltin::cancel), "Cancel");
    // An empty text is a valid entry and comes back as "". A key that is not in the table throws
    // KeyError instead.
    EXPECT_EQ(ZWLanguageBuiltin::Get(ZWLanguageBuiltin::gameTip), "");
    // The gap is a non-breaking space, so an ordinary space in the expected text would not match.
    EXPECT_EQ(ZWLanguageBuiltin::Get(ZWLanguageBuiltin::netShut), "Network\u00A0disconnected");
    EXPECT_EQ(ZWLanguageBuiltin::Get(ZWLanguageBuiltin::getConfigFail),
              "Failed to access server resources, please retry\n (error code: #code）");
    ZWLanguageBuiltin::SetLang(false, "tw");
    EXPECT_EQ(ZWLanguageBuiltin::Get(ZWLanguageBuiltin::passwardLengthTooLongTip), "密码不大于30位！");
    EXPECT_EQ(ZWLanguageBuiltin::Get(ZWLanguageBuiltin::gameTip), "");
}

TEST_F(Builtin, ManualChoiceRefusesWhatIsNotInTheList) {
    ZWLanguageBuiltin::SetLang(false, "en");
    // The comparison is case-sensitive, so "EN" is refused although "en" is in use. After a
    // refusal the language chosen before the loop stays.
    for (const char* bad : {"EN", "jp", ""}) {
        logged.clear();
        ZWLanguageBuiltin::SetLang(false, bad);
        EXPECT_EQ(ZWLanguageBuiltin::Get(ZWLanguageBuiltin::cancel), "Cancel") << bad;
        ASSERT_FALSE(logged.empty());
        EXPECT_EQ(logged.back(), std::string("【Yarlo】不支持该语言：") + bad + ",  将使用语言：en");
    }
    EXPECT_THROW(ZWLanguageBuiltin::Get("NO_SUCH_KEY"), KeyError);
}

TEST_F(Builtin, AutomaticChoiceFollowsTheDevice) {
    struct Case {
        const char* system;
        const char* expect; // CLICK_RETRY in the chosen language
    } cases[] = {{"ChineseTraditional", "點擊重試"},
                 {"English", "Click retry"},
                 {"Chinese", "点击重试"},
                 {"ChineseSimplified", "点击重试"}};
    for (const Case& c : cases) {
        Device(c.system);
        ZWLanguageBuiltin::SetLang(true);
        EXPECT_EQ(ZWLanguageBuiltin::Get(ZWLanguageBuiltin::clickRetry), c.expect) << c.system;
    }
    // English is chosen first so that the language to be kept is known, and the log is cleared so
    // that the count below covers the Japanese attempt alone.
    Device("English");
    ZWLanguageBuiltin::SetLang(true);
    Device("Japanese");
    logged.clear();
    ZWLanguageBuiltin::SetLang(true);
    EXPECT_EQ(ZWLanguageBuiltin::Get(ZWLanguageBuiltin::clickRetry), "Click retry")
        << "Japanese keeps the last";
    // The size is asserted because the next two checks index into the list: first the line naming
    // the system language, then the one naming the language kept.
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0], "【Yarlo】根据系统语言自动切换多语言， 系统语言：Japanese");
    EXPECT_EQ(logged[1], "【Yarlo】没有与系统语言对应的多语言, 将使用语言：en");
}
