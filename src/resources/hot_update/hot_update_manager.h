// HotUpdateManager: brings the host game's local content up to the version published on the
// content server. The game's scripts set its callbacks, call Start, show progress, and answer
// every pause with Restart.
//
//     local hot = Native.Game.HotUpdate.HotUpdateManager.Instance
//     hot.onProgress = function(step, value) ... end
//     hot.onPause = function(reason) hot:Restart(true) end      -- after asking the player
//     hot.onComplete = function(needRestart) ... end
//     hot:Start()
//
// Every Start builds a new HotUpdateStateManager (machine, record and states); the one polled
// operation steps whichever machine is current, and answers that arrive for a replaced machine
// are dropped. The manager is a plain singleton; Release drops it. Main thread only.
#pragma once
#include "core/fsm/fsm_machine.h"
#include "core/singleton/single_instance.h"
#include "engine/base/callback.h"
#include "engine/reflect/annotations.h"
#include "resources/asset/version_file.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace Util {
class BaseAsyncOperation;
}

namespace Game::HotUpdate {

enum class SCRIPT(Lua) HotUpdateStateEnum : std::int32_t {
    Init = 0,
    GetUpdateFile = 1,
    DownloadAssets = 2,
    MoveAssets = 3,
    UpdateOver = 4,
    Pause = 5,
    ManuelDownloadAssets = 6,
    GoogleAssetPack = 7,
};

/// The reason handed to scripts with every pause.
enum class SCRIPT(Lua) HotUpdatePauseEnum : std::int32_t {
    Maintained = 0,
    NeedManuelDown = 1,
    GetVersionFailed = 2,
    GetDownloadSizeFailed = 3,
    DisSpaceError = 4,
    NoticeUserSize = 5,
    DownloadFailed = 6,
    UnCompressFailed = 7,
    GoogleAssetPackFailed = 8,
};

/// The step reported with every progress value.
enum class SCRIPT(Lua) HotUpdateProEnum : std::int32_t {
    Init = 0,
    GetVersionInfo = 1,
    GetDownloadFileSize = 2,
    PreDownloadFile = 3,
    DownloadAssets = 4,
    UnCompressAssets = 5,
    UpdateOver = 6,
    GoogleAssetPack = 7,
};

/// The name of a state, pause or progress step ("DownloadAssets").
std::string NameOf(HotUpdateStateEnum value);
std::string NameOf(HotUpdatePauseEnum value);

class HotUpdateStateManager;

/// The record that every state of one run shares, and scripts read through
/// HotUpdateManager::HotUpdateData. It stays valid after its run ends.
class SCRIPT(Lua) HotUpdateData final : public Engine::Object {
public:
    /// Downloads up to this many bytes start on Wi-Fi without asking (7 MiB).
    static constexpr std::int64_t WIFIDownload = 7340032;

    /// The content server's version record; the current local one, updated as versions are installed.
    Engine::Ref<VersionFile> m_downloadFile;
    Engine::Ref<VersionFile> m_curVersionFile;
    /// The owning machine while it runs; null once it has been replaced.
    NOSCRIPT HotUpdateStateManager* m_manager = nullptr;
    std::int64_t m_ABbyteCount_Total = 0;
    std::int64_t m_ABbyteCount_Download = 0;
    /// 0 at first, -1 once the manual-download state has been left.
    std::int64_t m_EXEbyteCount_Total = 0;
    std::int64_t m_EXEbyteCount_Download = 0;
    std::uint64_t m_GooglebyteCount_Total = 0;
    std::uint64_t m_GooglebyteCount_Download = 0;
    /// Zip URL -> size, one entry per small version to fetch.
    std::map<std::string, std::int64_t> m_DownloadUrlDict;

    /// Not on carrier data, and at least WIFIDownload bytes to fetch.
    PROPERTY bool NeedHint() const;
    /// Clears the URL map and both records, zeroes the zip byte counts.
    void Reset();
};

/// The state type of the hot update's machine.
using IHotUpdateState = Util::IState<HotUpdateData>;

/// One run of the hot update: the generic machine over one record, with eight states.
class HotUpdateStateManager final
    : public Engine::Object,
      public Util::FSMMachine<HotUpdateData, IHotUpdateState, HotUpdateStateEnum> {
public:
    HotUpdateStateManager();
    ~HotUpdateStateManager() override;

    const Engine::Ref<HotUpdateData>& _Data() const noexcept { return m_data; }
    /// Ends the run: clears the unzipping mark, sets onHotUpdateCompleted, calls onComplete.
    void WorkOver(bool needRestart);
    /// Releases the current state and forgets the record's link; the machine no longer runs.
    void Stop();
    /// Still the manager's current machine, and not stopped.
    bool IsCurrent() const;

    bool bComplete = false;

protected:
    void OnStateChange(HotUpdateStateEnum state, const Util::StateArgs& args) override;

private:
    bool stopped_ = false;
};

class SCRIPT(Lua) HotUpdateManager final : public Util::SingleInstance::SingleInstance<HotUpdateManager> {
public:
    /// Begins a run with a new machine; a run in progress is stopped first and its late answers
    /// are dropped.
    void Start();
    /// true: enter the state the last pause named (Init before any pause); false: quit.
    void Restart(bool bAllowed);
    /// Deletes the hot-update cache: downloads, the download, update and conflict folders, the
    /// unzipping mark; with bDeleteAA also the bundle cache. Failures are logged.
    void DeleteCache(bool bDeleteAA);
    std::int64_t GetTotalBytes() const;
    std::int64_t GetDownLoadBytes() const;
    /// "1023B", "1.00K", "1.50M".
    static std::string FormatMemory(std::int64_t size);
    /// Calls back 2 when the server's version cannot be fetched, 0 when the current content is
    /// that version or newer (same main and middle version), else 1.
    void CheckCDNVersionSame(Engine::Callback<void(std::int32_t)> callback);
    /// Calls back the server's code state (1: under maintenance), or -1 when it cannot be fetched.
    void CheckCDNMaintained(Engine::Callback<void(std::int32_t)> callback);
    /// Records the event, remembers nextState for Restart, enters Pause, calls onPause(state).
    void ExcutePause(std::int32_t state, std::int32_t nextState);
    void ExcuteProgress(std::int32_t state, float pro);
    /// The current run's record; none before the first Start.
    PROPERTY SCRIPT_NAME("HotUpdateData") Engine::Ref<Game::HotUpdate::HotUpdateData> HotUpdateData_() const;

    bool onHotUpdateCompleted = false;
    /// (restart needed)
    Engine::Callback<void(bool)> onComplete;
    /// (HotUpdatePauseEnum value)
    Engine::Callback<void(std::int32_t)> onPause;
    /// (HotUpdateProEnum value, progress)
    Engine::Callback<void(std::int32_t, float)> onProgress;

    NOSCRIPT Engine::Ref<HotUpdateStateManager> _hotUpdateStateManager;
    NOSCRIPT HotUpdateStateEnum _nextState = HotUpdateStateEnum::Init;

    /// Free storage in MiB; the Android side's answer, or the data folder's file system without
    /// one. Tests replace it.
    NOSCRIPT static inline std::function<std::int64_t()> freeSpaceSource;
    /// Whether the device is on carrier data; the device profile's answer by default.
    NOSCRIPT static inline std::function<bool()> carrierSource;

    void OnReleaseAll() override;

private:
    friend class Util::SingleInstance::SingleInstance<HotUpdateManager>;
    HotUpdateManager();

    Engine::Ref<Util::BaseAsyncOperation> _poll;
    // The service the poll was added to: a reset makes a new one, which has no poll yet.
    const void* _pollService = nullptr;
};

/// Free storage in MiB as the size check sees it.
std::int64_t FreeSpaceMiB();
/// Whether the device is on carrier data, as the size check sees it.
bool OnCarrierData();

/// Fills the hot update's seams (cache deletion on reset, the unzipping mark); the player calls
/// it at start, and the manager when it is made.
void ConnectHotUpdate();

} // namespace Game::HotUpdate

namespace Util::SingleInstance {
using SingleInstance_HotUpdateManager SCRIPT(Lua) = SingleInstance<Game::HotUpdate::HotUpdateManager>;
} // namespace Util::SingleInstance
