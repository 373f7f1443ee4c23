/*
 * Obtains a script bundle, checks it and unpacks it into the script folder. Begin stores the
 * request and either copies the packaged bundle for version 0 or starts Attempt, which reuses the
 * stored bundle or downloads one. Both ways end in Unpack, which records version and path and
 * reports success or failure through the callbacks. A failed download goes to DownloadFailed,
 * whose dialog can start another Attempt, so the request stays in fields that every attempt reads
 * anew.
 */
#include "hub/script_host/zw_puerts_version.h"

#include "core/log/zw_debug.h"
#include "core/settings/zw_player_prefs.h"
#include "engine/base/error.h"
#include "engine/base/log.h"
#include "engine/platform/folders.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/text.h"
#include "hub/download/zw_downloader.h"
#include "hub/download/zw_zip.h"
#include "hub/sdk/zw_tasdk.h"
#include "hub/startup/zw_start_loading.h"
#include "hub/startup/zw_startup.h"
#include "hub/util/zw_util_file.h"
#include "hub/util/zw_utils.h"
#include "text/localization/zw_language_builtin.h"
#include "ui/widgets/zw_alert.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// These two settings describe one bundle and belong together: Unpack writes or deletes both, and
// Attempt trusts the stored file only after reading both.
const std::string kVersionKey = "HOT_CODE_VERSION";
const std::string kPathKey = "HOT_CODE_LOCAL_PATH";

void Event(const std::string& text) {
    ZWTASDK::Instance()->EventString(TA_EVENT::INIT, text);
}
void Report(const std::string& text) {
    ZWDebug::LogColor(text, Engine::Color32(0, 255, 0, 255));
    Event(text);
}

std::string Lower(std::string s) {
    // std::tolower is undefined for negative values, so each char passes through unsigned char
    // first.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The loading screen an attempt belongs to; an attempt whose screen has gone ends quietly.
Engine::Ref<Yarlo::ZWStartLoading> Screen() {
    return Yarlo::ZWStartLoading::Current();
}

} // namespace

std::string ZWPuertsVersion::SpeedText(float kb) {
    char buffer[64];
    // The input is in kilobytes per second: 1536 gives "1.50MB/s", while exactly 1024 is not above
    // the limit and stays in KB.
    if (kb > 1024)
        std::snprintf(buffer, sizeof buffer, "%.2fMB/s", static_cast<double>(kb / 1024));
    else
        std::snprintf(buffer, sizeof buffer, "%.2fKB/s", static_cast<double>(kb));
    return buffer;
}

std::string ZWPuertsVersion::GetLocalCodeVersion() {
    // Empty means nothing was stored, which differs from "0", the value recorded for the packaged
    // bundle.
    return ZWPlayerPrefs::GetString(kVersionKey, "");
}

void ZWPuertsVersion::Begin(int codeVersion, std::string MD5, std::vector<std::string> downloadUrls,
                            Engine::Callback<void()> callbackOk,
                            Engine::Callback<void(std::string)> callbackFail,
                            Engine::Callback<void(float)> callbackProgress) {
    _codeVersion = codeVersion;
    _MD5 = std::move(MD5);
    _downloadUrls = std::move(downloadUrls);
    // No address at all reads as one empty address: the retry path reports it.
    if (_downloadUrls.empty()) _downloadUrls.emplace_back();
    _callbackOk = std::move(callbackOk);
    _callbackFail = std::move(callbackFail);
    _callbackProgress = std::move(callbackProgress);

    if (codeVersion != 0) {
        StartSequence(Attempt(Engine::Ref<ZWPuertsVersion>(this), false, Screen()));
        return;
    }
    Engine::Log::Plain("热更代码版本为0，忽略下载。直接使用streaming目录内置的，复制到下载目录");
    // Unpack needs a regular file on disk, so the packaged bytes are first written to the
    // persistent folder under their own file name.
    std::string packaged = ZWUtilPath::GetStreamAssetsPathIO() + ZWUtilPath::JSBuildPath;
    auto bytes = ZWUtilFile::WWWReadBytes(packaged, true);
    if (!bytes) {
        _callbackFail("没有找到本地资源，服务器需要配置热更代码版本");
        return;
    }
    std::string copy = Engine::Folders::Persistent().string() + "/" + fs::path(packaged).filename().string();
    if (!ZWUtilFile::IOWriteBytes(copy, *bytes)) {
        _callbackFail("WriteFile failed: " + copy);
        return;
    }
    Unpack(0, copy);
}

Engine::Sequence ZWPuertsVersion::Attempt(Engine::Ref<ZWPuertsVersion> self, bool delay,
                                          Engine::Ref<Yarlo::ZWStartLoading> screen) {
    // A retry waits two seconds. The screen may change meanwhile, so it is compared only after the
    // wait. The parameters are taken by value because a coroutine must own what it uses after a
    // suspension.
    if (delay) co_await Engine::Seconds(2);
    if (screen != Screen()) co_return;
    const auto& urls = self->_downloadUrls;
    // With two addresses, countTry 0, 1, 2, 3 picks the first, second, first, second. The counter
    // rises right after the choice, so a retry moves on even when this address was empty.
    std::string url =
        urls.empty() ? std::string() : urls[static_cast<std::size_t>(self->countTry) % urls.size()];
    ++self->countTry;
    if (url.empty()) {
        Engine::Log::Error("服务器暂未配置热更版本号或下载地址，2秒后重试");
        self->StartSequence(Attempt(self, true, screen));
        co_return;
    }
    int codeVersion = self->_codeVersion;
    int stored = 0;
    try {
        // std::stoi throws on text that is no number or is out of range. Such a value counts as 0,
        // which does not equal the nonzero version Begin sends here, so a download follows.
        stored = std::stoi(ZWPlayerPrefs::GetString(kVersionKey, "0"));
    } catch (const std::exception&) {
        stored = 0;
    }
    std::string storedPath = ZWPlayerPrefs::GetString(kPathKey, "");
    Report("此次热更代码版本：" + std::to_string(codeVersion) + "下载地址：" + url +
           "。上次已下载的热更代码版本：" + std::to_string(stored) + "，路径：" + storedPath);
    std::error_code ec;
    // The digest is computed only after version and file have passed: with 12 stored and 13
    // requested, the old file is not even hashed.
    if (stored == codeVersion && !storedPath.empty() && fs::is_regular_file(storedPath, ec)) {
        auto digest = ZWUtilFile::GetMD5HashFromFileIO(storedPath);
        if (self->_MD5.empty() || digest == self->_MD5) {
            Report("本地版本和服务器一致，直接开始加载热更代码");
            self->Unpack(codeVersion, storedPath);
            co_return;
        }
        Engine::Log::Error("本地热更代码的md5和服务器不一致，重新下载热更代码");
        Event("本地热更代码的md5和服务器不一致，重新下载热更代码");
    }

    if (screen && screen->NetSpeed) screen->NetSpeed->sceneObject()->SetActive(true);
    std::string path = ZWUtilPath::JSDownloadPath();
    std::string md5 = self->_MD5;
    // Version, path and digest are captured by value, so the finished file is judged by what this
    // attempt asked for, even if Begin has replaced the fields since. The callback ignores the
    // data argument and checks the file at path.
    ZWDownloader::inst()->WWWDownloadFile(
        url, 7, path, false,
        [self, screen, codeVersion, path, md5](std::optional<Engine::Bytes> data, std::string error) {
            if (!self || screen != Screen()) return;
            if (error.empty()) {
                // A fresh bundle runs only when it is the one the server named.
                auto digest = ZWUtilFile::GetMD5HashFromFileIO(path);
                if (md5.empty() || (digest && Lower(*digest) == Lower(md5))) {
                    Event("code下载完毕");
                    self->Unpack(codeVersion, path);
                    return;
                }
                std::error_code ec;
                // Removing the rejected file keeps it from being taken for a good bundle. The
                // mismatch then becomes an ordinary error and takes the same route as a network
                // failure.
                fs::remove(path, ec);
                error = "md5 mismatch, expected " + md5 + ", got " + digest.value_or("");
            }
            self->DownloadFailed(error, screen);
        },
        [self](float progress, float speed) {
            if (!self) return;
            Yarlo::ZWStartLoading::SetNetSpeed(SpeedText(speed));
            self->_callbackProgress(progress);
        });
}

void ZWPuertsVersion::DownloadFailed(const std::string& error, Engine::Ref<Yarlo::ZWStartLoading> screen) {
    // The error text doubles as a language key for timeouts. Other errors show a general message
    // to the player, and their detail goes to the log and the event.
    bool timeout = error == ZWLanguageBuiltin::hotDownloadTimeout;
    std::string log = timeout ? "下载热更代码超时" : "下载热更代码失败，此次错误信息：" + error;
    std::string alert = ZWLanguageBuiltin::Get(timeout ? ZWLanguageBuiltin::hotDownloadTimeout
                                                       : ZWLanguageBuiltin::resourcesDownloadFail);
    Engine::Log::Error(log);
    Event(log);
    Engine::Ref<ZWPuertsVersion> self(this);
    ZWAlert::ShowModal(
        alert,
        [self, screen]() {
            if (!self || screen != Screen()) return;
            Event("点击重试");
            // The new attempt waits two seconds and takes the next address, since countTry has
            // already moved on.
            self->StartSequence(Attempt(self, true, screen));
        },
        [self, screen]() {
            if (screen != Screen()) return;
            if (Yarlo::ZWStartup::inst) Yarlo::ZWStartup::inst->Unload();
        },
        ZWLanguageBuiltin::Get(ZWLanguageBuiltin::clickRetry),
        ZWLanguageBuiltin::Get(ZWLanguageBuiltin::quitYarlo));
}

void ZWPuertsVersion::Unpack(int codeVersion, const std::string& path) {
    Yarlo::ZWStartLoading::SetNetSpeed("");
    std::error_code ec;
    ZWUtils::Assert(Engine::Value(fs::is_regular_file(path, ec)), "not find file: " + path);
    _callbackProgress(0.99f);
    Report("加载热更代码：" + path + "，版本：" + std::to_string(codeVersion));
    // Emptied before unpacking, so scripts that the new bundle no longer contains do not linger
    // from an earlier one.
    ZWUtilFile::ResetDir(ZWUtilPath::JSDownloadDir());
    ZWZip zip;
    if (!zip.UnZip(path, ZWUtilPath::JSDownloadDir())) {
        // A half-unpacked folder is no success: forget the stored bundle so the next start
        // fetches it again, and tell the start sequence.
        ZWPlayerPrefs::DeleteKey(kVersionKey);
        ZWPlayerPrefs::Save();
        ZWPlayerPrefs::DeleteKey(kPathKey);
        ZWPlayerPrefs::Save();
        Event("解压脚本失败");
        _callbackFail("解压脚本失败：" + path);
        return;
    }
    Event("解压所有脚本完毕");
    // Recorded only after a complete unpacking. The settings describe the bundle file, not the
    // folder: a reused bundle is unpacked again on every start.
    ZWPlayerPrefs::SetString(kVersionKey, std::to_string(codeVersion));
    ZWPlayerPrefs::Save();
    ZWPlayerPrefs::SetString(kPathKey, path);
    ZWPlayerPrefs::Save();
    _callbackProgress(1);
    // Runs last, when folder and settings are complete, because the receiver may start the scripts
    // at once.
    _callbackOk();
}
