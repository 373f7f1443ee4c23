/*
 * Runs web requests as tasks that are started, polled and dropped from one per-frame update. A
 * download or upload waits in its proxy's list, moves to a working list when started, and leaves
 * once it is complete or timed out; a URL task starts at once and has a single list. Downloads
 * also keep a byte total, which passes from the working tasks to a stored sum as they finish.
 */
#include "resources/web_client/web_client_task_manager.h"

#include "engine/base/log.h"
#include "engine/io/net/network_info.h"
#include "engine/scene/scene.h"

namespace Util::WebClientSystem {

void AsyncOperationController::Stop() {
    if (m_task) m_task->Stop();
}

bool AsyncOperationController::IsComplete() const {
    // A controller without a task counts as complete, so code waiting on it does not wait forever.
    return !m_task || m_task->IsComplete();
}

// ---------------------------------------------------------------------------------------------

Engine::Ref<CurlEasyDownloadTask> DownLoadProxy::CreateTask() {
    return Engine::MakeRef<CurlEasyDownloadTask>();
}

Engine::Ref<AsyncOperationController>
DownLoadProxy::PushRequest(const Engine::Ref<WebNetTaskDownloadRequest>& request) {
    auto task = CreateTask();
    task->SetRequset(request);
    m_requestList.push_back(task);
    PopCreateTask();
    return Engine::MakeRef<AsyncOperationController>(task);
}

std::vector<Engine::Ref<AsyncOperationController>>
DownLoadProxy::PushRequests(const std::vector<Engine::Ref<WebNetTaskDownloadRequest>>& requests) {
    std::vector<Engine::Ref<AsyncOperationController>> controllers;
    for (const auto& r : requests) controllers.push_back(PushRequest(r));
    return controllers;
}

void DownLoadProxy::PopCreateTask() {
    // Clamped before the cast, since -1 as std::size_t would be a huge limit; zero or less starts
    // nothing.
    const auto limit = static_cast<std::size_t>(std::max(m_maxWorkingTaskNumber, 0));
    while (m_workingTaskList.size() < limit && !m_requestList.empty()) {
        auto task = m_requestList.front();
        m_requestList.pop_front();
        // A task that became complete while waiting is discarded and takes no working slot.
        if (task->IsComplete()) continue;
        task->StartWork(); // a failure to start is reported by the task and leaves it complete
        m_workingTaskList.push_back(task);
    }
}

void DownLoadProxy::removeCompleteTask() {
    for (auto it = m_workingTaskList.begin(); it != m_workingTaskList.end();) {
        auto task = *it;
        if (task->IsComplete()) {
            // Added in the same step that takes the task off the working list, so GetDownloadByte
            // neither loses its bytes nor counts them twice.
            m_downloadByte += task->DownloadedBytesSize();
            it = m_workingTaskList.erase(it);
        } else if (task->CheckTimeOut()) {
            // Erased before TimeOut, so code called back from there finds the task gone; list
            // iterators stay valid if that code adds downloads. The bytes of a timed-out task are
            // not added to the stored sum.
            it = m_workingTaskList.erase(it);
            task->TimeOut();
        } else {
            ++it;
        }
    }
}

void DownLoadProxy::Update() {
    removeCompleteTask();
    PopCreateTask();
}

bool DownLoadProxy::IsWorkOver() const {
    return m_requestList.empty() && m_workingTaskList.empty();
}

void DownLoadProxy::Release() {
    // The lists are emptied before the tasks are released, so the proxy already counts as idle if
    // a release calls back into it. Waiting tasks are dropped with no call to them.
    auto working = std::move(m_workingTaskList);
    m_workingTaskList.clear();
    m_requestList.clear();
    for (const auto& task : working) {
        task->Release();
        m_downloadByte += task->DownloadedBytesSize();
    }
}

std::int64_t DownLoadProxy::GetDownloadingWorkByte() const {
    std::int64_t sum = 0;
    for (const auto& task : m_workingTaskList) sum += task->DownloadedBytesSize();
    return sum;
}

std::int64_t DownLoadProxy::GetDownloadByte() const {
    return m_downloadByte + GetDownloadingWorkByte();
}

// ---------------------------------------------------------------------------------------------

Engine::Ref<CurlEasyUploadTask> UploadProxy::CreatTask(const Engine::Ref<UploadRequest>& request) {
    auto task = Engine::MakeRef<CurlEasyUploadTask>();
    task->SetRequset(request);
    return task;
}

Engine::Ref<AsyncOperationController> UploadProxy::PushRequset(const Engine::Ref<UploadRequest>& request) {
    auto task = CreatTask(request);
    m_waitingTask.push_back(task);
    return Engine::MakeRef<AsyncOperationController>(task);
}

void UploadProxy::PopTask() {
    // The limit is tested once for the whole batch: with 4 working and 20 waiting, all 20 start,
    // and nothing more starts until fewer than 5 are working again.
    if (!CanPop()) return;
    auto waiting = std::move(m_waitingTask);
    m_waitingTask.clear();
    for (const auto& task : waiting) {
        if (task->IsComplete()) continue;
        task->StartWork();
        m_workingTask.push_back(task);
    }
}

void UploadProxy::CheckTask() {
    for (auto it = m_workingTask.begin(); it != m_workingTask.end();) {
        auto task = *it;
        if (task->IsComplete()) {
            it = m_workingTask.erase(it);
        } else if (task->CheckTimeOut()) {
            it = m_workingTask.erase(it);
            task->TimeOut();
        } else {
            ++it;
        }
    }
}

void UploadProxy::Update() {
    PopTask();
    CheckTask();
}

// ---------------------------------------------------------------------------------------------

void WebGetInfoProxy::PushRequest(const Engine::Ref<WebNetUrlGetInfoRequest>& request) {
    auto task = Engine::MakeRef<CurlEasyUrlTask>();
    task->SetRequset(request);
    task->StartWork();
    m_urlTaskList.push_back(task);
}

void WebGetInfoProxy::Update() {
    m_urlTaskList.remove_if([](const Engine::Ref<IWebNetTask>& t) { return t->IsComplete(); });
}

void WebGetInfoProxy::Release() {
    // Iterates over a copy, as a release may lead to changes in the member list; the tasks stay
    // listed until Update finds them complete.
    const auto tasks = m_urlTaskList;
    for (const auto& t : tasks) t->Release();
}

// ---------------------------------------------------------------------------------------------

WebClientTaskManager::WebClientTaskManager()
    : m_downloadProxy(Engine::MakeRef<DownLoadProxy>())
    , m_webProxy(Engine::MakeRef<WebGetInfoProxy>())
    , m_uploadProxy(Engine::MakeRef<UploadProxy>()) {}

void WebClientTaskManager::OnAwake() {
    AutoSetNetWorkTaskCount();
}

void WebClientTaskManager::OnStart() {
    auto settings = Engine::HttpClient::Settings();
    settings.maxConnectionsPerHost = 512;
    Engine::HttpClient::Configure(settings);
}

void WebClientTaskManager::OnUpdate() {
    m_webProxy->Update();
    // Downloads free their slots before filling them, so a slot is reused in the same frame;
    // uploads fill first, so one freed by CheckTask waits for the next frame.
    m_downloadProxy->removeCompleteTask();
    m_downloadProxy->PopCreateTask();
    m_uploadProxy->PopTask();
    m_uploadProxy->CheckTask();
}

// A null request is ignored, and so is one whose class does not match its reported kind. The
// controller is not passed on, so a caller who needs to stop the task pushes to the proxy
// directly.
void WebClientTaskManager::CreateTask(const Engine::Ref<WebNetTaskRequest>& request) {
    if (!request) return;
    switch (request->GetClientTaskType()) {
    case WebClientTaskType::Upload:
        if (auto r = Engine::Cast<UploadRequest>(request)) m_uploadProxy->PushRequset(r);
        break;
    case WebClientTaskType::Url:
        if (auto r = Engine::Cast<WebNetUrlGetInfoRequest>(request)) m_webProxy->PushRequest(r);
        break;
    case WebClientTaskType::Download:
        if (auto r = Engine::Cast<WebNetTaskDownloadRequest>(request)) m_downloadProxy->PushRequest(r);
        break;
    }
}

void WebClientTaskManager::CreateDownloadTask(
    const std::vector<Engine::Ref<WebNetTaskDownloadRequest>>& requests, bool bResetDownloadSize) {
    // The reset comes first because pushing can start a task at once.
    if (bResetDownloadSize) ResetDownloadByte();
    m_downloadProxy->PushRequests(requests);
}

void WebClientTaskManager::CreateDownloadTask(const Engine::Ref<WebNetTaskDownloadRequest>& request,
                                              bool bResetDownloadSize) {
    if (bResetDownloadSize) ResetDownloadByte();
    m_downloadProxy->PushRequest(request);
}

// Clears only the stored sum: with 700 bytes finished and 300 in progress the total falls from
// 1000 to 300, and the running task's full size is added when it completes.
void WebClientTaskManager::ResetDownloadByte() {
    m_downloadProxy->ResetDownloadByte();
}

bool WebClientTaskManager::IsDownloadOver() const {
    return m_downloadProxy->IsWorkOver();
}

// Lowering the limit stops nothing: going from 10 to 2 with 10 working, no download starts until
// fewer than 2 remain.
void WebClientTaskManager::SetNetWorkTaskCount(std::int32_t num) {
    m_downloadProxy->m_maxWorkingTaskNumber = num;
}

// Reads the network state once per call, so a later switch between networks changes the limit only
// through another call.
void WebClientTaskManager::AutoSetNetWorkTaskCount() {
    switch (Engine::Network::InternetReachability()) {
    case Engine::Reachability::LocalNetwork:
        SetNetWorkTaskCount(10);
        break;
    case Engine::Reachability::Carrier:
        SetNetWorkTaskCount(6);
        break;
    case Engine::Reachability::NotReachable:
        SetNetWorkTaskCount(2);
        break;
    }
}

std::int64_t WebClientTaskManager::GetDownloadByte() const {
    return m_downloadProxy->GetDownloadByte();
}

void WebClientTaskManager::Release() {
    m_downloadProxy->Release();
}

} // namespace Util::WebClientSystem
