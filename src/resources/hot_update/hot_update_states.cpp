/*
 * Runs a hot update as a set of states that compare the local version with the server's, fetch the
 * missing zips and have them unpacked in version order. The states share one HotUpdateData: the
 * version check fills its URL list and byte totals, the download state works that list off and
 * fills the unzip queue, and the move state drives the queue until the local small version equals
 * the server's. Control passes on through Request, or through Pause, which names a reason and the
 * state to go on with. Answers arrive in callbacks in later frames, so these test that their visit
 * or the run is still current before they touch anything. A version counts as installed only when
 * its predecessor is, which is why the zips are sorted, queued and accepted strictly by number.
 */
#include "resources/hot_update/hot_update_states.h"

#include "core/app/game_start.h"
#include "core/log/debug_helper.h"
#include "engine/base/error.h"
#include "engine/base/format.h"
#include "engine/base/log.h"
#include "engine/io/download_service.h"
#include "engine/scene/time.h"
#include "render/material/mat_helper.h"
#include "resources/asset/asset_info.h"
#include "resources/asset/resource_const.h"
#include "resources/bundle/asset_bundle_handle.h"
#include "resources/files/file_path_operation.h"
#include "resources/hot_update/hot_update_aab_helper.h"
#include "resources/hot_update/hot_update_process_helper.h"
#include "resources/web_client/web_client_task_manager.h"
#include "scripting/lua/lua_manager.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <utility>

namespace fs = std::filesystem;
using Util::DebugTools::DebugHelper;
using Util::DebugTools::DebugTypeEnum;

namespace Game::HotUpdate {

namespace {

Engine::Ref<HotUpdateManager> Manager() {
    return HotUpdateManager::Instance();
}

// Goes to the manager's singleton, whereas Request uses the manager held by the run's data; the
// enum travels as a plain integer.
void Progress(HotUpdateProEnum step, float value) {
    Manager()->ExcuteProgress(static_cast<std::int32_t>(step), value);
}

// Does not change the state itself: the manager gets the reason together with the state to enter
// afterwards. Callers that have more steps to come also set their own step or done flag, so that
// they stay idle during the pause.
void Pause(HotUpdatePauseEnum reason, HotUpdateStateEnum next) {
    Manager()->ExcutePause(static_cast<std::int32_t>(reason), static_cast<std::int32_t>(next));
}

// Without a manager in the data the request is dropped silently.
void Request(const Engine::Ref<HotUpdateData>& data, HotUpdateStateEnum state, Util::StateArgs args = {}) {
    if (data->m_manager) data->m_manager->ChangeState(state, std::move(args));
}

// Callbacks that may outlive a single state use this test alone; those that belong to one visit of
// a state use Live, which adds the visit number.
bool MachineLive(const Engine::Ref<HotUpdateData>& data) {
    return data->m_manager && data->m_manager->IsCurrent();
}

// The integer of a text; 0 when it is none.
std::int64_t ReadInt(std::string_view text) {
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text has to be consumed: "12" gives 12, while "12a", an empty text and a number
    // too large for 64 bits give 0.
    return ec == std::errc() && end == text.data() + text.size() ? value : 0;
}

// The small version of a zip URL ("<base>/12.zip" gives 12).
std::int64_t UrlVersion(const std::string& url) {
    // The file name alone counts, so this works on URLs and local paths alike, and "3-12.zip"
    // gives 12 as well.
    return ReadInt(HotUpdateProcessHelper::ZipVersion(url));
}

// -1 stands for a file that is missing or cannot be examined, which keeps it apart from an empty
// file of length 0.
std::int64_t FileLength(const std::string& path) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    return ec ? -1 : static_cast<std::int64_t>(size);
}

// A fraction that is whole when there is nothing to count.
float Fraction(std::int64_t done, std::int64_t total) {
    // The division is done in double because byte counts can exceed what a float holds exactly. 25
    // of 100 gives 0.25 and 0 of 0 gives 1. The result is not clamped, so done above total gives
    // more than 1.
    return total <= 0 ? 1.f : static_cast<float>(static_cast<double>(done) / static_cast<double>(total));
}

} // namespace

// Gives the version text that belongs to the next small version, or none when version is not the
// direct successor. With 11 installed and 14 on the server, "12" gives the current text raised to
// 12 and "13" gives none; with 13 installed, "14" gives the server's own text. It is asked once
// for the worker that saves the text and again in OnUnzipSuccess, so the version in memory follows
// the one on disk.
std::optional<std::string> NextVersionText(const Engine::Ref<HotUpdateData>& data,
                                           const std::string& version) {
    const auto& current = data->m_curVersionFile;
    const auto& server = data->m_downloadFile;
    if (!current || current->SmallVersion + 1 != ReadInt(version)) return std::nullopt;
    // The last version takes the server's whole text, code state included.
    if (server && server->SmallVersion == current->SmallVersion + 1) return server->_VersionStr();
    // Built as a separate object: m_curVersionFile must keep the old number until the zip has
    // really been extracted.
    auto next = Engine::MakeRef<VersionFile>(current->_VersionStr());
    next->SmallVersion = current->SmallVersion + 1;
    next->Refresh(); // as UpdateSmallVersion writes it: five fields, the code state goes
    return next->_VersionStr();
}

// Maps a zip URL to its place in the download folder. Below the bundle address the rest of the
// path is kept with its leading slash, so "<base>/12.zip" ends as "<download folder>/12.zip"; from
// any other address only the file name is taken.
std::string LocalZipPath(const std::string& url) {
    const std::string base = ResourceConst::CDNUrl_AssetBundle();
    const std::string rest =
        url.starts_with(base) ? url.substr(base.size()) : "/" + fs::path(url).filename().string();
    return ResourceConst::Resource_DownloadPath + rest;
}

// The key under which the download service registers the file: its local path relative to the
// service's root, with forward slashes on each platform. Starting, looking up and disposing must
// all use this form, or a running download would not be found again.
std::string DownloadKey(const std::string& url) {
    return fs::path(LocalZipPath(url))
        .lexically_relative(Engine::DownloadService::Instance().Root())
        .generic_string();
}

// A callback carries the visit number it was created with. If Enter made it 3 and Release raised
// it to 4, an answer with 3 is refused, even when the same state has been entered again meanwhile.
bool HotUpdateStateBase::Live(const Engine::Ref<HotUpdateData>& data, std::uint64_t visit) const {
    return visit == m_visit && MachineLive(data);
}

// ---------------------------------------------------------------------------------------------

void HotUpdateInitState::Enter(const Engine::Ref<HotUpdateData>& data, const Util::StateArgs&) {
    ++m_visit;
    m_step = 1;
    Progress(HotUpdateProEnum::Init, 1);
    // Reset comes before the version is read, so that the freshly read version file is what the
    // following states find.
    data->Reset();
    data->m_curVersionFile = VersionFile::GetCurrentVersion();
}

void HotUpdateInitState::Update(const Engine::Ref<HotUpdateData>& data) {
    // Enter arms the step and the first Update disarms it before requesting, so one visit asks for
    // one change of state.
    if (m_step != 1) return;
    m_step = 0;
    // The asset pack route needs all three conditions: a package whose own small version is at
    // least 1, a pack that is present, and no earlier pack error. Otherwise the content server is
    // asked.
    if (VersionFile::GetRootVersion()->SmallVersion >= 1 && HotUpdateAABHelper::HasGoogleAssetPack() &&
        !HotUpdateAABHelper::IsAABError())
        Request(data, HotUpdateStateEnum::GoogleAssetPack);
    else
        Request(data, HotUpdateStateEnum::GetUpdateFile);
}

// ---------------------------------------------------------------------------------------------

void HotUpdateGetNetUpdateFileState::Enter(const Engine::Ref<HotUpdateData>& data, const Util::StateArgs&) {
    const auto visit = ++m_visit;
    Progress(HotUpdateProEnum::GetVersionInfo, 1);
    // The captured reference keeps this state object alive until the answer comes; the visit
    // number decides whether the answer still counts.
    Engine::Ref<HotUpdateGetNetUpdateFileState> self(this);
    HotUpdateProcessHelper::RequestCdnVersionFile([self, data, visit](Engine::Ref<VersionFile> server) {
        if (self->Live(data, visit)) self->OnVersion(data, server);
    });
}

void HotUpdateGetNetUpdateFileState::Release(const Engine::Ref<HotUpdateData>&, const Util::StateArgs&) {
    ++m_visit; // answers still on their way are dropped
    Util::WebClientSystem::WebClientTaskManager::Instance()->Release();
}

// The order of the checks matters: no answer, then maintenance, then a different main or mid
// version, and only then the small version. A server in maintenance therefore pauses even a client
// that is up to date.
void HotUpdateGetNetUpdateFileState::OnVersion(const Engine::Ref<HotUpdateData>& data,
                                               const Engine::Ref<VersionFile>& server) {
    if (!server) {
        Pause(HotUpdatePauseEnum::GetVersionFailed, HotUpdateStateEnum::Init);
        return;
    }
    data->m_downloadFile = server;
    const auto& current = data->m_curVersionFile;
    DebugHelper::LogWarning("m_downloadFile =  " + server->_VersionStr() +
                                "  m_curVersionFile = " + current->_VersionStr(),
                            DebugTypeEnum::DownLoadLog);
    if (server->CodeStateInt == 1) {
        Pause(HotUpdatePauseEnum::Maintained, HotUpdateStateEnum::Init);
        return;
    }
    // Any difference counts, also a client ahead of the server: zips lead only from one small
    // version to the next within the same main and mid version.
    if (server->MainVersion != current->MainVersion || server->MidVersion != current->MidVersion) {
        Pause(HotUpdatePauseEnum::NeedManuelDown, HotUpdateStateEnum::ManuelDownloadAssets);
        return;
    }
    try {
        current->UpdateAAVersion(ResourceConst::Resource_UpdatePath, std::to_string(server->AAVersion));
    } catch (const std::exception& e) {
        // Only the addressable version is lost; the bundles are still brought up to date.
        DebugHelper::LogError(Engine::DescribeException(e), DebugTypeEnum::DownLoadLog);
    }
    ResourceConst::bCanChangeCdn = false;
    // A client at or beyond the server's small version is finished. No argument is passed, which
    // HotUpdateOverState takes as no restart.
    if (current->SmallVersion >= server->SmallVersion) {
        Request(data, HotUpdateStateEnum::UpdateOver);
        return;
    }
    // Covers only what is thrown while the request is being set up; failures in the later answer
    // are handled by its callback.
    try {
        StartSizeCheck(data);
    } catch (const std::exception& e) {
        DebugHelper::LogError(Engine::DescribeException(e), DebugTypeEnum::DownLoadLog);
        Pause(HotUpdatePauseEnum::GetDownloadSizeFailed, HotUpdateStateEnum::Init);
    }
}

void HotUpdateGetNetUpdateFileState::StartSizeCheck(const Engine::Ref<HotUpdateData>& data) {
    Progress(HotUpdateProEnum::GetDownloadFileSize, 1);
    data->m_DownloadUrlDict.clear();
    // The number is taken over without raising it, since the size check belongs to the same visit
    // as the version request.
    const auto visit = m_visit;
    Engine::Ref<HotUpdateGetNetUpdateFileState> self(this);
    HotUpdateProcessHelper::RequestZipFilesInfo([self, data, visit](std::optional<Engine::Json> list) {
        if (!self->Live(data, visit)) return;
        // None also arrives as a second call after OnSizeList has thrown, so an exception there
        // ends in this pause too.
        if (!list) {
            Pause(HotUpdatePauseEnum::GetDownloadSizeFailed, HotUpdateStateEnum::Init);
            return;
        }
        self->OnSizeList(data, *list);
    });
}

void HotUpdateGetNetUpdateFileState::OnSizeList(const Engine::Ref<HotUpdateData>& data,
                                                const Engine::Json& list) {
    // The state can be entered again after a pause, so the sums start from zero rather than adding
    // to those of the previous attempt.
    _ABbyteCount_Remain = 0;
    data->m_ABbyteCount_Total = 0;
    data->m_GooglebyteCount_Total = 0;
    data->m_GooglebyteCount_Download = 0;
    // Covers the versions after the installed one up to and including the server's: with 11
    // installed and 14 on the server these are 12, 13 and 14.
    for (int n = data->m_curVersionFile->SmallVersion + 1; n <= data->m_downloadFile->SmallVersion; ++n) {
        const std::string key = std::to_string(n);
        const Engine::Json* entry = list.Find(key);
        // One missing, non-integer or negative size stops the whole update, because a gap in the
        // chain could not be installed across. The URLs collected so far are dropped with it.
        if (!entry || !entry->IsInteger() || entry->AsInt64() < 0) {
            Engine::Log::Error("热更大小检测失败 版本缺失 version = " + key);
            data->m_DownloadUrlDict.clear();
            Pause(HotUpdatePauseEnum::GetDownloadSizeFailed, HotUpdateStateEnum::Init);
            return;
        }
        const std::int64_t size = entry->AsInt64();
        const std::string url = ResourceConst::CDNUrl_AssetBundle() + "/" + key + ".zip";
        const std::string local = LocalZipPath(url);
        // A missing file reports -1 and has to count as 0 bytes, or the remaining size would come
        // out one too large.
        std::int64_t length = std::max<std::int64_t>(FileLength(local), 0);
        // A local file longer than the listed size cannot be the start of that zip. It is removed
        // and its full size counted as missing.
        if (size < length) {
            DebugHelper::LogWarning(Engine::Format("{0}({1})大于{2}({3})", local, length, url, size),
                                    DebugTypeEnum::DownLoadLog);
            std::error_code ec;
            fs::remove(local, ec);
            length = 0;
        }
        DebugHelper::Log(Engine::Format("GetDownloadFileCount urlPath = {0} bytes = {1} fileLength = {2}",
                                        url, size, length),
                         DebugTypeEnum::DownLoadLog);
        data->m_DownloadUrlDict[url] = size;
        data->m_ABbyteCount_Total += size;
        // The total takes the full size and the remainder only what is not on disk: a listed size
        // of 52311 with 20000 bytes present adds 52311 and 32311.
        _ABbyteCount_Remain += size - length;
    }
    Decide(data);
}

void HotUpdateGetNetUpdateFileState::Decide(const Engine::Ref<HotUpdateData>& data) {
    const std::int64_t total = data->m_ABbyteCount_Total;
    const std::int64_t free = FreeSpaceMiB();
    DebugHelper::Log(Engine::Format("缓存盘的剩余空间：： {0}", free), DebugTypeEnum::DownLoadLog);
    Util::WebClientSystem::WebClientTaskManager::Instance()->ResetDownloadByte();
    // True when part of the needed bytes is on disk (a total of 100 with 60 remaining) or when
    // downloads are still registered; such an update is continued without the size notice.
    const bool partial = total > _ABbyteCount_Remain || BackgroundDownloadHelper::IsWork();
    // Wants one and a half times the total, counted in whole MiB: 300 MiB need 450 free, and
    // exactly 450 is enough. A total below 1 MiB rounds down to 0 and passes. The test comes
    // before the choice below, so lack of space pauses small and resumed downloads too.
    if (static_cast<double>(total / 1048576) * 1.5 > static_cast<double>(free)) {
        Pause(HotUpdatePauseEnum::DisSpaceError, HotUpdateStateEnum::Init);
        return;
    }
    if (OnCarrierData() || total < HotUpdateData::WIFIDownload || total < 1 || partial)
        Request(data, HotUpdateStateEnum::DownloadAssets);
    else
        Pause(HotUpdatePauseEnum::NoticeUserSize, HotUpdateStateEnum::DownloadAssets);
}

// ---------------------------------------------------------------------------------------------

void HotUpdateManuelDownloadAsset::Enter(const Engine::Ref<HotUpdateData>&, const Util::StateArgs&) {}

void HotUpdateManuelDownloadAsset::Release(const Engine::Ref<HotUpdateData>& data, const Util::StateArgs&) {
    Util::WebClientSystem::WebClientTaskManager::Instance()->Release();
    m_step = 0;
    data->m_EXEbyteCount_Total = -1;
    data->m_EXEbyteCount_Download = 0;
}

// ---------------------------------------------------------------------------------------------

void HotUpdateOverState::Enter(const Engine::Ref<HotUpdateData>&, const Util::StateArgs& args) {
    // The object may carry values from an earlier visit, so the flags and the shader list are
    // cleared before the argument is read.
    m_needRestart = false;
    m_done = false;
    _shaderTotalCount = 0;
    _shaderVCList.clear();
    // HotUpdateMoveAssets passes true when it had entries to extract. The pointer form of any_cast
    // gives null for another type, so an unexpected argument leaves the flag false instead of
    // throwing.
    if (!args.empty())
        if (auto flag = std::any_cast<bool>(&args.front())) m_needRestart = *flag;
    // Nothing is preloaded when a restart follows; Update still runs and hands the flag to
    // WorkOver.
    if (m_needRestart) {
        Progress(HotUpdateProEnum::UpdateOver, 0);
        return;
    }
    Preload();
    Progress(HotUpdateProEnum::UpdateOver, 0);
}

void HotUpdateOverState::Preload() {
    using namespace Util::Resource;
    auto storage = AssetInfoStorage::Instance();
    // Each entry has its own try, so one bundle that fails to load is logged and the others are
    // still loaded.
    for (const auto& info : storage->FindPreLoad()) {
        try {
            AssetStroage::GetOrCreate(info->Path())->UnSafeLoadBundle(info, true);
        } catch (const std::exception& e) {
            DebugHelper::LogError("LoadPreLoad 没有找到资源 " + info->Name() + " " +
                                      Engine::DescribeException(e),
                                  DebugTypeEnum::ResourseLog);
        }
    }
    // The default UI material and the shader bundle are not part of this platform's content:
    // their absence is noted and the run goes on.
    if (!storage->FindAssetBundleInfo("UI_Default"))
        DebugHelper::LogWarning("LoadPreLoad 没有找到资源 UI_Default", DebugTypeEnum::ResourseLog);
    if (auto shaders = storage->FindAssetBundleInfo("shaders_kalvet")) {
        try {
            for (const auto& asset :
                 AssetBundleHandleStroage::GetHandle(shaders->Path())->UnSafeLoadAllAsset(shaders, true)) {
                // Variant collections are kept for the warm-up in Update, except those already
                // warm; single shaders go straight to the container; assets of other types are
                // passed over.
                if (auto collection = Engine::Cast<Engine::ShaderVariantCollection>(asset)) {
                    if (!collection->isWarmedUp()) _shaderVCList.push_back(collection);
                } else if (auto shader = Engine::Cast<Engine::Shader>(asset)) {
                    ShaderContainer::AddShader(shader);
                }
            }
        } catch (const std::exception& e) {
            DebugHelper::LogError("LoadPreLoad shaders_kalvet " + Engine::DescribeException(e),
                                  DebugTypeEnum::ResourseLog);
        }
        // Counts the collections still to be warmed, not those found. When it is 0, Update does
        // not report the final progress of 1.
        _shaderTotalCount = static_cast<std::int32_t>(_shaderVCList.size());
    } else {
        DebugHelper::LogWarning("LoadPreLoad 没有找到资源 shaders_kalvet", DebugTypeEnum::ResourseLog);
    }
    if (auto root = ::GameStart::Instance()) root->StartSequence(Util::Lua::LuaManager::WarnUp());
}

void HotUpdateOverState::Update(const Engine::Ref<HotUpdateData>& data) {
    if (m_done) return;
    // Set before the work, so WorkOver is called once per visit however many frames follow.
    m_done = true;
    // All in this one step: the game shows its loading screen meanwhile.
    const auto collections = std::exchange(_shaderVCList, {});
    for (const auto& collection : collections) {
        try {
            collection->WarmUp();
        } catch (const std::exception& e) {
            // A collection that fails to warm up is logged and skipped; the run still reaches
            // WorkOver.
            DebugHelper::LogError(Engine::DescribeException(e), DebugTypeEnum::ResourseLog);
        }
    }
    if (_shaderTotalCount > 0) Progress(HotUpdateProEnum::UpdateOver, 1);
    if (data->m_manager) data->m_manager->WorkOver(m_needRestart);
}

// ---------------------------------------------------------------------------------------------

bool HotUpdateDownloadAsset::isSupportBD2() {
    // Chooses between two ways of downloading. Where this is true, many downloads may run at once
    // and the service is told their sizes; on the one excluded channel a step starts at most one
    // download and passes 0 as its size.
    return ResourceConst::Channel() != "_std_sub";
}

void HotUpdateDownloadAsset::Enter(const Engine::Ref<HotUpdateData>& data, const Util::StateArgs&) {
    ++m_visit;
    // High enough to be no practical limit on the number of zips in one run.
    if (isSupportBD2()) MaxDownloadTask = 9999;
    m_data = data;
    BuildWorkLists(data);
    Progress(HotUpdateProEnum::PreDownloadFile, 1);
    m_step = DownloadStep::None;
    _preDownloadTime = 0;
    _updateCutDown = 0;
}

// Every entry starts from the versions not yet installed, so the work lists and the unzip
// queue cannot drift apart after a pause (a queued zip would otherwise be in neither place).
void HotUpdateDownloadAsset::BuildWorkLists(const Engine::Ref<HotUpdateData>& data) {
    // Emptying the queue loses nothing: zips already on disk at their full length are recognised
    // by CreateDownloadTasks and queued again.
    HotUpdateProcessHelper::ResetUnzipTask();
    _needDownloadFileInfoDict.clear();
    _needUpdateFileProgressList.clear();
    _needUpdateFileProgressDict.clear();
    _completeDict.clear();
    const std::int64_t installed = data->m_curVersionFile ? data->m_curVersionFile->SmallVersion : 0;
    for (const auto& [url, size] : data->m_DownloadUrlDict) {
        // After a pause part of the list may be installed: with 12, 13 and 14 listed and 12
        // installed, 13 and 14 remain. The byte total in the data still includes 12.
        if (UrlVersion(url) <= installed) continue;
        _needDownloadFileInfoDict[url] = size;
        auto info = Engine::MakeRef<DownloadInfo>(url, size);
        // The list and the dictionary hold the same object, so progress written through one is
        // seen through the other.
        _needUpdateFileProgressList.push_back(info);
        _needUpdateFileProgressDict[url] = info;
    }
}

void HotUpdateDownloadAsset::Update(const Engine::Ref<HotUpdateData>& data) {
    _updateCutDown += Engine::Time::deltaTime();
    // Limits the work to about ten steps a second; frames in between only add up their time.
    if (_updateCutDown < 0.1f) return;
    _updateCutDown = 0;
    // Runs onComplete and onFailed, which can pause, change m_step or end the run. That is why the
    // run is tested afterwards and m_step is read only then.
    BackgroundDownloadHelper::Update();
    if (!MachineLive(data)) return; // a callback of the step ended the run
    switch (m_step) {
    case DownloadStep::None:
        StartDownload(data);
        m_step = DownloadStep::Downloading;
        break;
    case DownloadStep::Retry:
        m_step = DownloadStep::None;
        return;
    case DownloadStep::Downloading:
        CreateDownloadTasks(data);
        Check(data);
        break;
    // Check returns at once in this step, so the state rests here until the pause is resolved or
    // the next state takes over.
    case DownloadStep::PreDownload:
        Check(data);
        break;
    }
}

void HotUpdateDownloadAsset::StartDownload(const Engine::Ref<HotUpdateData>& data) {
    _preDownloadTime = Engine::Time::time();
    _curCalIndex = 0;
    DebugHelper::Log("---------StartDownload", DebugTypeEnum::DownLoadLog);
    std::error_code ec;
    // With the error code given, a folder that does not exist yields no entries instead of an
    // exception.
    for (const auto& entry : fs::directory_iterator(ResourceConst::Resource_DownloadPath, ec))
        if (entry.is_regular_file(ec))
            DebugHelper::Log(Engine::Format("---------LocalFile {0}, length = {1}", entry.path().string(),
                                            FileLength(entry.path().string())),
                             DebugTypeEnum::DownLoadLog);
    // Called for the list of registered downloads it logs; the result is not needed here.
    BackgroundDownloadHelper::IsWork();
    _completeDict.clear();
    _softNeedDownloadUrlList.clear();
    for (const auto& [url, size] : _needDownloadFileInfoDict) _softNeedDownloadUrlList.push_back(url);
    // Sorted by number, since as text "10.zip" would come before "9.zip" and the versions would
    // reach the unzip queue in the wrong order.
    std::sort(_softNeedDownloadUrlList.begin(), _softNeedDownloadUrlList.end(),
              [](const std::string& a, const std::string& b) { return UrlVersion(a) < UrlVersion(b); });

    Engine::Ref<HotUpdateDownloadAsset> self(this);
    const auto visit = m_visit;
    BackgroundDownloadHelper::onComplete = [self, data, visit](std::string path, std::string url) {
        if (self->Live(data, visit)) self->OnDownloadSuccess(data, path, url);
    };
    BackgroundDownloadHelper::onFailed = [self, data, visit](std::string key) {
        if (!self->Live(data, visit)) return;
        // A write that found the disk full: the bytes so far stay, and the run waits for space.
        if (auto d = Engine::DownloadService::Instance().Find(key);
            d && HotUpdateProcessHelper::IsDiskFull(d->error)) {
            DebugHelper::LogError(d->error, DebugTypeEnum::DownLoadLog);
            // Keeps the following steps from starting further downloads while the disk is full.
            self->m_step = DownloadStep::PreDownload;
            Pause(HotUpdatePauseEnum::DisSpaceError, HotUpdateStateEnum::Init);
            return;
        }
        HotUpdateProcessHelper::EventReport("Hotfix_DownloadFailed", "downloadFailed");
        self->Failure(data);
    };
    // What is on disk from versions installed already counts as downloaded.
    std::int64_t missing = 0;
    for (const auto& info : _needUpdateFileProgressList) missing += info->_TotalSize - info->_DownloadSize;
    // With three zips of 100 bytes, one of them installed and nothing fetched of the others, 200
    // are missing and the count starts at 100 of 300.
    data->m_ABbyteCount_Download = data->m_ABbyteCount_Total - missing;
    _downloadBytes = data->m_ABbyteCount_Download;
    ReportProgress();
}

void HotUpdateDownloadAsset::ReportProgress() {
    auto manager = Manager();
    Progress(HotUpdateProEnum::DownloadAssets, Fraction(_downloadBytes, manager->GetTotalBytes()));
}

void HotUpdateDownloadAsset::CreateDownloadTasks(const Engine::Ref<HotUpdateData>& data) {
    int budget = MaxDownloadTask;
    // A copy, because OnDownloadSuccess removes entries from the member list while this loop runs.
    const auto urls = _softNeedDownloadUrlList;
    for (const auto& url : urls) {
        // Tested again for each zip: OnDownloadSuccess can hit an unreadable zip and pause in the
        // middle of the loop.
        if (!MachineLive(data) || m_step != DownloadStep::Downloading) return;
        const std::string local = LocalZipPath(url);
        const std::string key = DownloadKey(url);
        // Downloaded, but still waiting for an earlier version before it may be queued.
        if (_completeDict.contains(url)) continue;
        if (--budget <= 0) break;
        FilePathOperation::CreatePath(fs::path(local).parent_path().string());
        const auto expected = _needDownloadFileInfoDict.find(url);
        const std::int64_t size = expected == _needDownloadFileInfoDict.end() ? -1 : expected->second;
        const std::int64_t length = FileLength(local);
        // A file of exactly the listed length is taken as finished without a request, which is how
        // zips from an earlier visit or run are picked up. A shorter one goes on to the download
        // below.
        if (length >= 0 && (size < 0 || length == size)) {
            if (BackgroundDownloadHelper::IsDownloading(key)) {
                DebugHelper::LogWarning("-------file have download complete !", DebugTypeEnum::Base);
                // The registration goes first, so that BackgroundDownloadHelper::Update does not
                // report the same zip a second time.
                BackgroundDownloadHelper::Dispose(key);
            }
            DebugHelper::Log("file have download complete ! outPath = " + local, DebugTypeEnum::Base);
            OnDownloadSuccess(data, local, url);
            continue;
        }
        if (BackgroundDownloadHelper::IsDownloading(key)) continue;
        BackgroundDownloadHelper::StartDownload(url, key, isSupportBD2() && size > 0 ? size : 0);
        // One start per step; the next step passes over the zip now registered.
        if (!isSupportBD2()) break;
    }
}

void HotUpdateDownloadAsset::Check(const Engine::Ref<HotUpdateData>& data) {
    if (!MachineLive(data) || m_step != DownloadStep::Downloading) return;
    // OnDownloadSuccess removes a zip from this dictionary as it moves it to the unzip queue, so
    // empty means that the zips are queued in order and extraction can begin.
    if (!_needDownloadFileInfoDict.empty()) {
        ScanProgress(data);
        return;
    }
    Request(data, HotUpdateStateEnum::MoveAssets);
    // Prevents a second request should another step come before the change of state.
    m_step = DownloadStep::PreDownload;
}

void HotUpdateDownloadAsset::ScanProgress(const Engine::Ref<HotUpdateData>& data) {
    auto manager = Manager();
    // Progress is reported at the earliest on the eleventh step, roughly every 1.1 seconds, and
    // only when the byte count has changed. The counter runs on during a stall, so the first
    // change afterwards is reported at once.
    if (++_logProCutDown > 10 && manager->GetDownLoadBytes() != _downloadBytes) {
        _downloadBytes = manager->GetDownLoadBytes();
        ReportProgress();
        _logProCutDown = 0;
        // The time-out is measured from the last reported change, not from the start, so a slow
        // download that keeps moving does not run into it.
        _preDownloadTime = Engine::Time::time();
    }
    try {
        const int count = static_cast<int>(_needUpdateFileProgressList.size());
        int running = 0;
        for (int i = 0; i < count; ++i) {
            // Goes round the list from where the last scan stopped: with 3 entries, index 2 is
            // followed by 0. An empty list never enters the loop, so there is no division by zero.
            _curCalIndex = (_curCalIndex + 1) % count;
            const int r = Refresh(data, _needUpdateFileProgressList[_curCalIndex]);
            if (r != 0) ++running;
            if ((r == 1 && !isSupportBD2()) || running >= MaxDownloadTask) break;
        }
    } catch (const std::exception& e) {
        DebugHelper::LogError(
            Engine::Format("+++++++BackgroundDownloadHelper.GetProgress {0}", Engine::DescribeException(e)),
            DebugTypeEnum::DownLoadLog);
        HotUpdateProcessHelper::EventReport("Hotfix_DownloadFailed", "GetProgress Error");
        Failure(data);
        return;
    }
    const float now = Engine::Time::time();
    if (now - _preDownloadTime > TimeOutMax) {
        DebugHelper::LogWarning(Engine::Format("Timeout Time.time {0}", now), DebugTypeEnum::DownLoadLog);
        HotUpdateProcessHelper::EventReport("Hotfix_DownloadFailed", "Timeout");
        Failure(data);
    }
}

// Brings one zip's byte count up to date and adds the change to the overall count. Gives 0 for a
// finished zip without change, 1 for one that is registered or has just changed, and 2 for one
// that is still waiting.
int HotUpdateDownloadAsset::Refresh(const Engine::Ref<HotUpdateData>& data,
                                    const Engine::Ref<DownloadInfo>& info) {
    std::int64_t size = info->_DownloadSize;
    int result = 2;
    if (_completeDict.contains(info->_ZipUrl)) {
        size = info->_TotalSize;
        result = 0;
    } else if (auto d = Engine::DownloadService::Instance().Find(DownloadKey(info->_ZipUrl))) {
        // Bytes are derived from the service's fraction and cut to a whole number: half of 52311
        // gives 26155. A finished zip takes its full size above instead, so no rounding is left
        // over.
        size = static_cast<std::int64_t>(d->progress * static_cast<float>(info->_TotalSize));
        result = 1;
    }
    if (size == info->_DownloadSize) return result;
    // Only the difference is added: going from 26155 to 52311 adds 26156. If a download starts
    // over, the difference is negative and the overall count falls accordingly.
    data->m_ABbyteCount_Download += size - info->_DownloadSize;
    info->_DownloadSize = size;
    DebugHelper::Log(Engine::Format("+++++++{0} progress = {1}/{2}",
                                    fs::path(info->_ZipUrl).filename().string(), info->_DownloadSize,
                                    info->_TotalSize),
                     DebugTypeEnum::DownLoadLog);
    return 1;
}

// Takes finished zips in any order but releases them to the unzip queue by version. Both the
// download callback and CreateDownloadTasks, for files already on disk, come through here.
void HotUpdateDownloadAsset::OnDownloadSuccess(const Engine::Ref<HotUpdateData>& data,
                                               const std::string& path, const std::string& url) {
    auto info = _needUpdateFileProgressDict.find(url);
    if (info == _needUpdateFileProgressDict.end()) return; // a download this run did not ask for
    _completeDict[url] = path;
    Refresh(data, info->second);
    // If 13 finishes before 12, it waits in _completeDict; once 12 is there, this loop queues 12
    // and then 13.
    while (!_softNeedDownloadUrlList.empty() && _completeDict.contains(_softNeedDownloadUrlList.front())) {
        // Copied, since the element is erased on the next line while its text is still needed.
        const std::string first = _softNeedDownloadUrlList.front();
        _softNeedDownloadUrlList.erase(_softNeedDownloadUrlList.begin());
        _needDownloadFileInfoDict.erase(first);
        const std::string local = _completeDict[first];
        try {
            HotUpdateProcessHelper::UnZip_Enqueue(local);
        } catch (const std::exception& e) {
            // Of the right length but no zip: fetched again after the pause.
            DebugHelper::LogError(Engine::DescribeException(e), DebugTypeEnum::DownLoadLog);
            std::error_code ec;
            // Without the removal its matching length would make CreateDownloadTasks accept the
            // same file again.
            fs::remove(local, ec);
            // Drops the zips queued so far as well; the next entry into this state rebuilds the
            // queue from the files on disk.
            HotUpdateProcessHelper::ResetUnzipTask();
            m_step = DownloadStep::PreDownload;
            Pause(HotUpdatePauseEnum::UnCompressFailed, HotUpdateStateEnum::Init);
            return;
        }
        Engine::Ref<HotUpdateDownloadAsset> self(this);
        // Tests the run and not the visit: extraction happens in HotUpdateMoveAssets, after
        // Release has raised this state's visit number, so Live would refuse each result.
        HotUpdateProcessHelper::OnZipComplete = [self, data](std::string version) {
            if (MachineLive(data)) self->OnUnzipSuccess(data, version);
        };
        // Once the run is over the answer is none, and the worker extracts without installing a
        // version.
        HotUpdateProcessHelper::OnZipVersionText = [data](std::string version) {
            return MachineLive(data) ? NextVersionText(data, version) : std::nullopt;
        };
        HotUpdateProcessHelper::OnZipFailed = [data](std::string failure) {
            if (!MachineLive(data)) return;
            HotUpdateProcessHelper::ResetUnzipTask();
            // A full disk is told apart from a bad zip, so that the pause can name the right
            // reason; both go back to Init.
            Pause(HotUpdateProcessHelper::IsDiskFull(failure) ? HotUpdatePauseEnum::DisSpaceError
                                                              : HotUpdatePauseEnum::UnCompressFailed,
                  HotUpdateStateEnum::Init);
        };
        DebugHelper::Log("Download Success " + first, DebugTypeEnum::Base);
    }
}

void HotUpdateDownloadAsset::OnUnzipSuccess(const Engine::Ref<HotUpdateData>& data,
                                            const std::string& version) {
    auto& current = data->m_curVersionFile;
    // Accepts only the direct successor: with 12 installed, "14" is a failure. The same condition
    // inside NextVersionText guarantees that its result, used below, holds a text.
    if (current->SmallVersion + 1 != ReadInt(version)) {
        DebugHelper::LogError(
            Engine::Format("unzipSuccess exception {0} to {1}", current->SmallVersion, version),
            DebugTypeEnum::Base);
        HotUpdateProcessHelper::EventReport("Hotfix_DownloadFailed", "unzipSuccess exception");
        Failure(data);
        return;
    }
    // The worker has cleared the mark and saved the version file already.
    current->_VersionStr(*NextVersionText(data, version));
    // Unlinking a large file can take the file system a while: a worker of lowest priority does it.
    auto remover = Util::ThreadPool::ThreadPoolManager::Instance()->NewThread(
        [zip = ResourceConst::Resource_DownloadPath + "/" + version + ".zip"](std::stop_token) {
            // A failed removal is ignored: the version is installed, so later size checks and work
            // lists start beyond this zip. The path is captured by value because the thread
            // outlives this call.
            std::error_code ec;
            fs::remove(zip, ec);
        });
    remover->Priority(Util::ThreadPool::ThreadPriority::Lowest);
    remover->Start();
}

void HotUpdateDownloadAsset::Failure(const Engine::Ref<HotUpdateData>& data) {
    DebugHelper::Log(
        Engine::Format("Downloading  AB = {0}/{1}", data->m_ABbyteCount_Download, data->m_ABbyteCount_Total),
        DebugTypeEnum::DownLoadLog);
    // Set before the pause, so no step starts new work. Going on with DownloadAssets enters this
    // state afresh and rebuilds the lists, without asking the server for version and sizes again.
    m_step = DownloadStep::PreDownload;
    Pause(HotUpdatePauseEnum::DownloadFailed, HotUpdateStateEnum::DownloadAssets);
}

void HotUpdateDownloadAsset::Release(const Engine::Ref<HotUpdateData>&, const Util::StateArgs&) {
    ++m_visit;
    // Unbound before the downloads are disposed, so nothing more is reported to this state. The
    // unzip queue and its callbacks stay in place, because HotUpdateMoveAssets works them off
    // next.
    BackgroundDownloadHelper::onComplete = nullptr;
    BackgroundDownloadHelper::onFailed = nullptr;
    BackgroundDownloadHelper::DisposeAll();
}

// ---------------------------------------------------------------------------------------------

void HotUpdateMoveAssets::Enter(const Engine::Ref<HotUpdateData>&, const Util::StateArgs&) {
    ++m_visit;
    m_done = false;
    Progress(HotUpdateProEnum::UnCompressAssets, 0);
    // Entries extracted before this state began are left out of its progress: from 10 of 40, a
    // count of 25 shows 15 of 30, or 0.5.
    _hasUnZipCount = HotUpdateProcessHelper::_unZipCount;
}

void HotUpdateMoveAssets::Update(const Engine::Ref<HotUpdateData>& data) {
    if (m_done) return;
    // Takes over a finished zip or starts the next worker. OnUnzipSuccess, called from here,
    // raises the current small version that is compared below.
    HotUpdateProcessHelper::Update();
    // A callback just run may have paused, failed or ended the run; going on would report progress
    // for a state that is no longer active.
    if (!MachineLive(data) || data->m_manager->GetCurType() != HotUpdateStateEnum::MoveAssets) return;
    const std::int64_t total = HotUpdateProcessHelper::_unZipTotalCount;
    Progress(HotUpdateProEnum::UnCompressAssets,
             Fraction(HotUpdateProcessHelper::_unZipCount - _hasUnZipCount, total - _hasUnZipCount));
    // Each finished zip raises the version by one, so equality means that the last one is
    // installed.
    if (data->m_downloadFile->SmallVersion != data->m_curVersionFile->SmallVersion) return;
    // Set before saving, so a failed save leads to one pause and is not repeated each frame.
    m_done = true;
    try {
        // The last zip's worker wrote the server's text already.
        if (data->m_curVersionFile->_VersionStr() != data->m_downloadFile->_VersionStr())
            data->m_downloadFile->Save(ResourceConst::Resource_UpdatePath, false, true);
    } catch (const std::exception& e) {
        DebugHelper::LogError(Engine::DescribeException(e), DebugTypeEnum::DownLoadLog);
        Pause(HotUpdatePauseEnum::UnCompressFailed, HotUpdateStateEnum::Init);
        return;
    }
    // The restart flag is true when there was anything to extract. It uses the local copy of the
    // total, since Release resets the counters.
    Request(data, HotUpdateStateEnum::UpdateOver, {std::any(total != 0)});
}

void HotUpdateMoveAssets::Release(const Engine::Ref<HotUpdateData>&, const Util::StateArgs&) {
    ++m_visit;
    // Stops a worker that is still extracting and waits for it, so leaving this state early leaves
    // no thread writing to the update folder.
    HotUpdateProcessHelper::ResetUnzipTask();
}

} // namespace Game::HotUpdate
