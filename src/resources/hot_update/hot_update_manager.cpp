/*
 * Drives the hot update as a state machine that one polled operation steps until it is complete.
 * Start stops any earlier machine, builds a new one and enters Init; the states share one
 * HotUpdateData and move on through ChangeState. A state that needs the player goes through
 * ExcutePause, which remembers where to continue, and Restart then enters that state or quits.
 * WorkOver reports the end and sets bComplete, which also ends the poll. ConnectHotUpdate gives
 * other layers access through the service seams.
 */
#include "resources/hot_update/hot_update_manager.h"

#include "core/async/async_operation_manager.h"
#include "core/log/debug_helper.h"
#include "core/profiler/profiler.h"
#include "core/seams/service_seams.h"
#include "engine/base/error.h"
#include "engine/base/format.h"
#include "engine/base/log.h"
#include "engine/io/net/network_info.h"
#include "engine/platform/java/java_bridge.h"
#include "engine/scene/frame_loop.h"
#include "net/sdk/sdk_helper.h"
#include "resources/asset/resource_const.h"
#include "resources/files/file_path_operation.h"
#include "resources/hot_update/hot_update_aab_helper.h"
#include "resources/hot_update/hot_update_process_helper.h"
#include "resources/hot_update/hot_update_states.h"

#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;
using Util::DebugTools::DebugHelper;
using Util::DebugTools::DebugTypeEnum;

namespace Game::HotUpdate {

// The value indexes the table, so the order of the names must follow the enum. A value outside the
// table, negative ones included, comes back as digits.
std::string NameOf(HotUpdateStateEnum value) {
    static const char* const names[] = {
        "Init",       "GetUpdateFile", "DownloadAssets",       "MoveAssets",
        "UpdateOver", "Pause",         "ManuelDownloadAssets", "GoogleAssetPack"};
    const auto i = static_cast<std::size_t>(value);
    return i < std::size(names) ? names[i] : std::to_string(static_cast<int>(value));
}

std::string NameOf(HotUpdatePauseEnum value) {
    static const char* const names[] = {
        "Maintained",     "NeedManuelDown", "GetVersionFailed", "GetDownloadSizeFailed", "DisSpaceError",
        "NoticeUserSize", "DownloadFailed", "UnCompressFailed", "GoogleAssetPackFailed"};
    const auto i = static_cast<std::size_t>(value);
    return i < std::size(names) ? names[i] : std::to_string(static_cast<int>(value));
}

// A source set on the manager wins, then the Java side, then the file system of DataPath. The last
// counts whole MiB, so 5,000,000,000 bytes gives 4768, and a failed query gives 0, which reads as
// a full disk.
std::int64_t FreeSpaceMiB() {
    if (HotUpdateManager::freeSpaceSource) return HotUpdateManager::freeSpaceSource();
    if (Engine::JavaBridge::Current().HasJava()) return Game::SDKHelper::GetFreeDiskSpace();
    std::error_code ec;
    const auto space = fs::space(ResourceConst::DataPath, ec);
    return ec ? 0 : static_cast<std::int64_t>(space.available / 1048576);
}

bool OnCarrierData() {
    if (HotUpdateManager::carrierSource) return HotUpdateManager::carrierSource();
    return Engine::Network::InternetReachability() == Engine::Reachability::Carrier;
}

// ---------------------------------------------------------------------------------------------

bool HotUpdateData::NeedHint() const {
    // The threshold is inclusive, and on carrier data the answer is false whatever the size.
    return !OnCarrierData() && m_ABbyteCount_Total >= WIFIDownload;
}

// The Google and EXE counters and m_manager are left alone; the pack state zeroes the Google
// counters itself when it is entered.
void HotUpdateData::Reset() {
    m_DownloadUrlDict.clear();
    m_downloadFile = nullptr;
    m_curVersionFile = nullptr;
    m_ABbyteCount_Total = 0;
    m_ABbyteCount_Download = 0;
}

// ---------------------------------------------------------------------------------------------

HotUpdateStateManager::HotUpdateStateManager() {
    m_data = Engine::MakeRef<HotUpdateData>();
    // Callbacks hold the data and may outlive the machine, so Stop and the destructor null this
    // pointer, and late callbacks must test it.
    m_data->m_manager = this;
    AddState(HotUpdateStateEnum::Init, Engine::MakeRef<HotUpdateInitState>());
    AddState(HotUpdateStateEnum::GetUpdateFile, Engine::MakeRef<HotUpdateGetNetUpdateFileState>());
    AddState(HotUpdateStateEnum::DownloadAssets, Engine::MakeRef<HotUpdateDownloadAsset>());
    AddState(HotUpdateStateEnum::MoveAssets, Engine::MakeRef<HotUpdateMoveAssets>());
    AddState(HotUpdateStateEnum::UpdateOver, Engine::MakeRef<HotUpdateOverState>());
    AddState(HotUpdateStateEnum::Pause, Engine::MakeRef<HotUpdatePauseState>());
    AddState(HotUpdateStateEnum::ManuelDownloadAssets, Engine::MakeRef<HotUpdateManuelDownloadAsset>());
    AddState(HotUpdateStateEnum::GoogleAssetPack, Engine::MakeRef<HotUpdateAABState>());
}

HotUpdateStateManager::~HotUpdateStateManager() {
    if (m_data && m_data->m_manager == this) m_data->m_manager = nullptr;
}

void HotUpdateStateManager::OnStateChange(HotUpdateStateEnum state, const Util::StateArgs&) {
    HotUpdateProcessHelper::EventReport(NameOf(state), "");
}

// The completion callback may call Start, which drops the manager's reference to this machine, so
// keep holds it until bComplete is written. The callback is copied before the call because it may
// itself replace or clear onComplete.
void HotUpdateStateManager::WorkOver(bool needRestart) {
    Engine::Ref<HotUpdateStateManager> keep(this);
    HotUpdateProcessHelper::IsUnZiping(false);
    auto manager = HotUpdateManager::Instance();
    manager->onHotUpdateCompleted = true;
    auto complete = manager->onComplete;
    complete(needRestart);
    bComplete = true;
}

void HotUpdateStateManager::Stop() {
    if (stopped_) return;
    // Set before the release, so a nested Stop returns at once and IsCurrent is already false
    // while the state cleans up. m_manager is nulled only afterwards, so Release can still reach
    // it.
    stopped_ = true;
    Engine::Ref<HotUpdateStateManager> keep(this);
    // The states' own releases dispose downloads and stop the unzip worker.
    if (!m_curState.IsNull()) {
        Engine::Ref<IHotUpdateState> current = m_curState;
        current->Release(m_data, {});
    }
    m_curState = nullptr;
    m_nextState = nullptr;
    if (m_data) m_data->m_manager = nullptr;
    bComplete = true;
}

// Lets callbacks of an earlier run find out that they are stale: a machine that was stopped, or
// that the manager no longer holds, is not current.
bool HotUpdateStateManager::IsCurrent() const {
    auto manager = HotUpdateManager::s_instance;
    return !stopped_ && manager && manager->_hotUpdateStateManager.Get() == this;
}

// ---------------------------------------------------------------------------------------------

HotUpdateManager::HotUpdateManager() {
    ConnectHotUpdate();
}

void HotUpdateManager::Start() {
    Util::Profiler::Profiler::BeginSample("HotUpdateManager init");
    if (_hotUpdateStateManager) _hotUpdateStateManager->Stop();
    _hotUpdateStateManager = Engine::MakeRef<HotUpdateStateManager>();
    _hotUpdateStateManager->ChangeState(HotUpdateStateEnum::Init);
    Util::Profiler::Profiler::EndSample();
    // One poll for every run: a second Start steps the new machine from the same poll.
    auto service = Util::AsyncOperationManager::Instance();
    // The running poll is reused only while the same service instance exists; with a new one the
    // operation has to be registered again.
    if (_poll && _pollService == service.Get()) return;
    Engine::Ref<HotUpdateManager> self(this);
    _pollService = service.Get();
    _poll = Engine::MakeRef<Util::BaseAsyncOperation>(
        [self]() -> bool {
            // The local reference keeps the machine alive through Update, even if the member is
            // replaced meanwhile.
            auto machine = self->_hotUpdateStateManager;
            if (machine && !machine->bComplete) machine->Update();
            if (machine && !machine->bComplete) return false;
            // Clearing this lets the next Start register a new poll.
            self->_poll = nullptr;
            return true;
        },
        Engine::Callback<void()>());
}

// Continues in the state that the last ExcutePause stored; a refusal quits the game.
void HotUpdateManager::Restart(bool bAllowed) {
    if (!bAllowed) {
        Engine::FrameLoop::Quit();
        return;
    }
    if (_hotUpdateStateManager) _hotUpdateStateManager->ChangeState(_nextState);
}

void HotUpdateManager::DeleteCache(bool bDeleteAA) {
    Engine::Log::Warning("-------------Release----- DeleteCache");
    try {
        HotUpdateAABHelper::IsAABError(false);
        // Downloads and the unzip task are shut down before the folders they work on are cleared.
        // An exception in any step skips the remaining ones and is only logged.
        BackgroundDownloadHelper::DisposeAll();
        HotUpdateProcessHelper::ResetUnzipTask();
        FilePathOperation::ClearFolder(ResourceConst::Resource_DownloadPath);
        // Copies put aside by a failed extraction belong to the content that goes now.
        FilePathOperation::ClearFolder(ResourceConst::Resource_ConflictPath);
        FileDeleteAsyn::DeleteFile_Thread(ResourceConst::Resource_UpdatePath,
                                          ResourceConst::Resource_DeletePath,
                                          Util::ThreadPool::ThreadPriority::Lowest);
        FilePathOperation::CreatePath(ResourceConst::Resource_UpdatePath);
        HotUpdateProcessHelper::IsUnZiping(false);
        if (bDeleteAA) {
            FilePathOperation::ClearFolder(ResourceConst::Resource_AddressablePath);
            Engine::Log::Plain(Engine::Format("Caching.ClearCach------ {0}", true));
        }
    } catch (const std::exception& e) {
        Engine::Log::Error(Engine::Format("doReset-----DeleteCache------ {0}", Engine::DescribeException(e)));
    }
}

std::int64_t HotUpdateManager::GetTotalBytes() const {
    if (!_hotUpdateStateManager) return 0;
    const auto& d = _hotUpdateStateManager->_Data();
    return d->m_ABbyteCount_Total + d->m_EXEbyteCount_Total +
           static_cast<std::int64_t>(d->m_GooglebyteCount_Total);
}

std::int64_t HotUpdateManager::GetDownLoadBytes() const {
    if (!_hotUpdateStateManager) return 0;
    const auto& d = _hotUpdateStateManager->_Data();
    return d->m_ABbyteCount_Download + d->m_EXEbyteCount_Download +
           static_cast<std::int64_t>(d->m_GooglebyteCount_Download);
}

// Below 1024 the size is printed as plain bytes. Otherwise 1536 gives "1.50K" and 1048576 gives
// "1.00M". Rounding comes after the unit is chosen, so 1048575 gives "1024.00K". T is the last
// unit, and larger values stay in it.
std::string HotUpdateManager::FormatMemory(std::int64_t size) {
    if (size < 1024) return std::to_string(size) + "B";
    static const char* const units[] = {"K", "M", "G", "T"};
    double value = static_cast<double>(size);
    int unit = -1;
    do {
        value /= 1024;
        ++unit;
    } while (value >= 1024 && unit < 3);
    char text[64];
    std::snprintf(text, sizeof text, "%.2f%s", value, units[unit]);
    return text;
}

// Answers 2 without a server file, 0 when no update is needed and 1 otherwise. For server 1.2.5, a
// client at 1.2.7 gets 0, one at 1.2.4 gets 1, and one at 1.3.0 also gets 1, since main and mid
// must be equal.
void HotUpdateManager::CheckCDNVersionSame(Engine::Callback<void(std::int32_t)> callback) {
    HotUpdateProcessHelper::RequestCdnVersionFile([callback](Engine::Ref<VersionFile> server) {
        if (!server) {
            callback(2);
            return;
        }
        auto current = VersionFile::GetCurrentVersion();
        const bool same = server->MainVersion == current->MainVersion &&
                          server->MidVersion == current->MidVersion &&
                          current->SmallVersion >= server->SmallVersion;
        callback(same ? 0 : 1);
    });
}

// Passes on the server's state code, or -1 when no version file came back.
void HotUpdateManager::CheckCDNMaintained(Engine::Callback<void(std::int32_t)> callback) {
    HotUpdateProcessHelper::RequestCdnVersionFile(
        [callback](Engine::Ref<VersionFile> server) { callback(server ? server->CodeStateInt : -1); });
}

void HotUpdateManager::ExcutePause(std::int32_t state, std::int32_t nextState) {
    HotUpdateProcessHelper::EventReport(NameOf(static_cast<HotUpdatePauseEnum>(state)), "");
    // Stored before the pause is announced, because the onPause callback may call Restart
    // directly, which reads it.
    _nextState = static_cast<HotUpdateStateEnum>(nextState);
    if (_hotUpdateStateManager) _hotUpdateStateManager->ChangeState(HotUpdateStateEnum::Pause);
    auto pause = onPause;
    pause(state);
}

void HotUpdateManager::ExcuteProgress(std::int32_t state, float pro) {
    // Called through a copy, so a callback that replaces or clears onProgress does not destroy
    // itself while running.
    auto progress = onProgress;
    progress(state, pro);
}

Engine::Ref<HotUpdateData> HotUpdateManager::HotUpdateData_() const {
    return _hotUpdateStateManager ? _hotUpdateStateManager->_Data()
                                  : Engine::Ref<Game::HotUpdate::HotUpdateData>();
}

// The manager holds _poll, and the poll's closure holds the manager; resetting _poll breaks that
// circle. The callbacks are cleared last, after the machine has released its state.
void HotUpdateManager::OnReleaseAll() {
    if (_hotUpdateStateManager) _hotUpdateStateManager->Stop();
    if (_poll) _poll->Release();
    _poll = nullptr;
    onComplete = nullptr;
    onPause = nullptr;
    onProgress = nullptr;
}

// Runs from the manager's constructor. The handlers capture nothing and look up their target at
// each call, so they do not tie themselves to one manager. AssetPackPath answers an empty string
// when no pack folder holds the bundle.
void ConnectHotUpdate() {
    namespace Seams = Util::Seams;
    Seams::HotUpdate::DeleteCache() = [](bool deleteAA) {
        HotUpdateManager::Instance()->DeleteCache(deleteAA);
    };
    Seams::HotUpdate::IsUnzipping() = [] { return HotUpdateProcessHelper::IsUnZiping(); };
    Seams::HotUpdate::AssetPackPath() = [](const std::string& bundle) {
        std::string path;
        return HotUpdateAABHelper::TryGetPath(bundle, path) ? path : std::string();
    };
}

} // namespace Game::HotUpdate
