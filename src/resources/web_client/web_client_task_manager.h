// WebClientTaskManager: the queued web client. It turns each request into a task of its kind
// and keeps three queues: downloads (at most m_maxWorkingTaskNumber working: 10 on Wi-Fi, 6 on
// carrier data, 2 without a network), uploads (at most 5 at the start of a step) and URL texts
// (no limit). Once per frame the queues start waiting tasks, time out stalled ones (5 seconds of
// game time without progress) and drop finished ones.
//
//     auto controller = WebClientTaskManager::Instance()->m_downloadProxy->PushRequest(request);
//     controller->Stop();                      // the task reports nothing more
//
// A kept component singleton: it lives from first access to the end of the process; Release
// stops the downloads only. Main thread only.
#pragma once
#include "core/singleton/mono_single_instance.h"
#include "resources/web_client/web_net_task.h"

#include <list>
#include <vector>

namespace Util::WebClientSystem {

/// The caller's handle on one task.
class AsyncOperationController final : public Engine::Object {
public:
    AsyncOperationController() = default;
    explicit AsyncOperationController(Engine::Ref<IWebNetTask> task)
        : m_task(std::move(task)) {}
    void netTask(Engine::Ref<IWebNetTask> task) { m_task = std::move(task); }
    void Stop();
    bool IsComplete() const;
    Engine::Ref<IWebNetTask> m_task;
};

class DownLoadProxy final : public Engine::Object {
public:
    /// Starts the task at once when the limit allows, so it may even end before this returns.
    Engine::Ref<AsyncOperationController> PushRequest(const Engine::Ref<WebNetTaskDownloadRequest>& request);
    std::vector<Engine::Ref<AsyncOperationController>>
    PushRequests(const std::vector<Engine::Ref<WebNetTaskDownloadRequest>>& requests);
    Engine::Ref<CurlEasyDownloadTask> CreateTask();
    void PopCreateTask();
    void removeCompleteTask();
    void Update();
    bool IsWorkOver() const;
    /// Stops every download without a report; their bytes stay counted.
    void Release();
    std::int64_t GetDownloadByte() const;
    std::int64_t GetDownloadingWorkByte() const;
    void ResetDownloadByte() { m_downloadByte = 0; }

    std::list<Engine::Ref<CurlEasyDownloadTask>> m_requestList;
    std::list<Engine::Ref<CurlEasyDownloadTask>> m_workingTaskList;
    std::int32_t m_maxWorkingTaskNumber = 6;
    std::int64_t m_downloadByte = 0;
};

class UploadProxy final : public Engine::Object {
public:
    /// Nothing starts before the next step.
    Engine::Ref<AsyncOperationController> PushRequset(const Engine::Ref<UploadRequest>& request);
    Engine::Ref<CurlEasyUploadTask> CreatTask(const Engine::Ref<UploadRequest>& request);
    bool CanPop() const { return m_workingTask.size() < static_cast<std::size_t>(m_maxCount); }
    void PopTask();
    void CheckTask();
    void Update();
    bool IsWorkOver() const { return m_workingTask.empty() && m_waitingTask.empty(); }

    std::list<Engine::Ref<CurlEasyUploadTask>> m_workingTask;
    std::list<Engine::Ref<CurlEasyUploadTask>> m_waitingTask;
    static constexpr std::int32_t m_maxCount = 5;
};

class WebGetInfoProxy final : public Engine::Object {
public:
    void PushRequest(const Engine::Ref<WebNetUrlGetInfoRequest>& request);
    void Update();
    bool IsWorkOver() const { return m_urlTaskList.empty(); }
    void Release();
    std::list<Engine::Ref<IWebNetTask>> m_urlTaskList;
};

class WebClientTaskManager final
    : public SingleInstance::MonoSingleInstanceDontDestroy<WebClientTaskManager> {
public:
    WebClientTaskManager();
    /// Queues the request by its kind.
    void CreateTask(const Engine::Ref<WebNetTaskRequest>& request);
    void CreateDownloadTask(const std::vector<Engine::Ref<WebNetTaskDownloadRequest>>& requests,
                            bool bResetDownloadSize);
    void CreateDownloadTask(const Engine::Ref<WebNetTaskDownloadRequest>& request, bool bResetDownloadSize);
    void ResetDownloadByte();
    bool IsDownloadOver() const;
    void SetNetWorkTaskCount(std::int32_t num);
    void AutoSetNetWorkTaskCount();
    /// Bytes of finished downloads since the last reset, plus those of working ones.
    std::int64_t GetDownloadByte() const;
    /// Stops the downloads; uploads and URL tasks go on.
    void Release() override;

    Engine::Ref<DownLoadProxy> m_downloadProxy;
    Engine::Ref<WebGetInfoProxy> m_webProxy;
    Engine::Ref<UploadProxy> m_uploadProxy;

    void OnStart() override;
    void OnUpdate() override;

protected:
    void OnAwake() override;
};

} // namespace Util::WebClientSystem
