// The states of the hot update's machine (HotUpdateStateManager). Each is made by the machine
// and lives as long as it; they share the machine's record. See hot_update_manager.h for the
// flow and hot_update_process_helper.h for the server layout and the unzip queue.
//
//     Init -> GetUpdateFile -> DownloadAssets -> MoveAssets -> UpdateOver
//     any failure -> Pause (reason, next state) -> Restart(true) -> next state
//
// Main thread only.
#pragma once
#include "engine/base/json.h"
#include "engine/graphics/shader.h"
#include "resources/hot_update/hot_update_manager.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Game::HotUpdate {

enum class DownloadStep : std::int32_t { None = 0, PreDownload = 1, Downloading = 2, Retry = 3 };

/// One zip of the download state.
class DownloadInfo final : public Engine::Object {
public:
    DownloadInfo(std::string zipUrl, std::int64_t totalSize)
        : _ZipUrl(std::move(zipUrl))
        , _TotalSize(totalSize) {}
    std::string _ZipUrl;
    std::int64_t _TotalSize = 0;
    /// Bytes known downloaded.
    std::int64_t _DownloadSize = 0;
};

/// Base of the states: both checks agree always.
class HotUpdateStateBase : public IHotUpdateState {
public:
    bool CanEnter(const Engine::Ref<HotUpdateData>&, const Util::StateArgs&) override { return true; }
    bool CanRelease(const Engine::Ref<HotUpdateData>&, const Util::StateArgs&) override { return true; }
    void Enter(const Engine::Ref<HotUpdateData>&, const Util::StateArgs&) override {}
    void Update(const Engine::Ref<HotUpdateData>&) override {}
    void Release(const Engine::Ref<HotUpdateData>&, const Util::StateArgs&) override {}

protected:
    /// Changes with every entry and release, so an answer that arrives after its state was
    /// left (or its machine replaced) is recognised and dropped.
    std::uint64_t m_visit = 0;
    bool Live(const Engine::Ref<HotUpdateData>& data, std::uint64_t visit) const;
};

class HotUpdateInitState final : public HotUpdateStateBase {
public:
    void Enter(const Engine::Ref<HotUpdateData>& data, const Util::StateArgs& args) override;
    void Update(const Engine::Ref<HotUpdateData>& data) override;
    std::int32_t m_step = 0;
};

class HotUpdateGetNetUpdateFileState final : public HotUpdateStateBase {
public:
    void Enter(const Engine::Ref<HotUpdateData>& data, const Util::StateArgs& args) override;
    void Release(const Engine::Ref<HotUpdateData>& data, const Util::StateArgs& args) override;
    /// Bytes still missing.
    std::int64_t _ABbyteCount_Remain = 0;

private:
    void OnVersion(const Engine::Ref<HotUpdateData>& data, const Engine::Ref<VersionFile>& server);
    void StartSizeCheck(const Engine::Ref<HotUpdateData>& data);
    void OnSizeList(const Engine::Ref<HotUpdateData>& data, const Engine::Json& list);
    void Decide(const Engine::Ref<HotUpdateData>& data);
};

class HotUpdatePauseState final : public HotUpdateStateBase {};

/// Waits for the scripts: the full install file is theirs to offer.
class HotUpdateManuelDownloadAsset final : public HotUpdateStateBase {
public:
    void Enter(const Engine::Ref<HotUpdateData>& data, const Util::StateArgs& args) override;
    void Release(const Engine::Ref<HotUpdateData>& data, const Util::StateArgs& args) override;
    std::int32_t m_step = 0;
};

class HotUpdateOverState final : public HotUpdateStateBase {
public:
    void Enter(const Engine::Ref<HotUpdateData>& data, const Util::StateArgs& args) override;
    void Update(const Engine::Ref<HotUpdateData>& data) override;
    bool m_needRestart = false;
    std::int32_t _shaderTotalCount = 0;
    /// The shader bundle's variant collections still to warm up, in the step after the preload.
    std::vector<Engine::Ref<Engine::ShaderVariantCollection>> _shaderVCList;

private:
    void Preload();
    bool m_done = false;
};

/// Fetches one zip per small version through the background download service and hands them
/// to the unzip queue strictly in version order.
class HotUpdateDownloadAsset final : public HotUpdateStateBase {
public:
    void Enter(const Engine::Ref<HotUpdateData>& data, const Util::StateArgs& args) override;
    void Update(const Engine::Ref<HotUpdateData>& data) override;
    void Release(const Engine::Ref<HotUpdateData>& data, const Util::StateArgs& args) override;

    /// The channel downloads in parallel (every channel but "_std_sub").
    static bool isSupportBD2();
    static constexpr float TimeOutMax = 30;

    DownloadStep m_step = DownloadStep::None;
    std::int32_t MaxDownloadTask = 50;
    float _preDownloadTime = 0;
    std::int64_t _downloadBytes = 0;
    std::map<std::string, std::int64_t> _needDownloadFileInfoDict;
    std::vector<std::string> _softNeedDownloadUrlList;
    std::map<std::string, std::string> _completeDict;
    std::int32_t _curCalIndex = 0;
    std::vector<Engine::Ref<DownloadInfo>> _needUpdateFileProgressList;
    std::map<std::string, Engine::Ref<DownloadInfo>> _needUpdateFileProgressDict;
    float _updateCutDown = 0;
    std::int32_t _logProCutDown = 0;

private:
    void BuildWorkLists(const Engine::Ref<HotUpdateData>& data);
    void StartDownload(const Engine::Ref<HotUpdateData>& data);
    void CreateDownloadTasks(const Engine::Ref<HotUpdateData>& data);
    void Check(const Engine::Ref<HotUpdateData>& data);
    void ScanProgress(const Engine::Ref<HotUpdateData>& data);
    int Refresh(const Engine::Ref<HotUpdateData>& data, const Engine::Ref<DownloadInfo>& info);
    void OnDownloadSuccess(const Engine::Ref<HotUpdateData>& data, const std::string& path,
                           const std::string& url);
    void OnUnzipSuccess(const Engine::Ref<HotUpdateData>& data, const std::string& version);
    void Failure(const Engine::Ref<HotUpdateData>& data);
    void ReportProgress();
    Engine::Ref<HotUpdateData> m_data;
};

/// Runs the unzip queue until the server's version is installed.
class HotUpdateMoveAssets final : public HotUpdateStateBase {
public:
    void Enter(const Engine::Ref<HotUpdateData>& data, const Util::StateArgs& args) override;
    void Update(const Engine::Ref<HotUpdateData>& data) override;
    void Release(const Engine::Ref<HotUpdateData>& data, const Util::StateArgs& args) override;
    std::int64_t _hasUnZipCount = 0;

private:
    bool m_done = false;
};

/// The local zip and the background download key of a zip URL.
std::string LocalZipPath(const std::string& url);
std::string DownloadKey(const std::string& url);
/// The version file's text once the zip of version is installed over the record's current
/// version: the server's text for its own small version, else the current one with the small
/// version raised. None when version is not the next one.
std::optional<std::string> NextVersionText(const Engine::Ref<HotUpdateData>& data,
                                           const std::string& version);

} // namespace Game::HotUpdate
