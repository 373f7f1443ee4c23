/*
 * Runs downloads, uploads and plain GETs as tasks over the engine's HTTP client and turns their
 * end into calls on the request that described the job. SetRequset checks and stores that request,
 * StartWork sends the transfer and sets up a polled operation, and the operation's finish step, or
 * TimeOut, reports the outcome. The tasks share m_bComplete: a finish step that finds it set stays
 * silent, which is how a stopped or released task reports nothing. SetRequset has to come before
 * StartWork, which works from the stored request.
 */
#include "resources/web_client/web_net_task.h"

#include "core/log/debug_helper.h"
#include "engine/base/error.h"
#include "engine/base/file.h"
#include "engine/base/format.h"
#include "engine/io/http_status.h"
#include "engine/scene/scene.h"
#include "engine/scene/time.h"
#include "resources/web_client/web_client_task_manager.h"

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using Util::DebugTools::DebugHelper;
using Util::DebugTools::DebugTypeEnum;

namespace Util::WebClientSystem {

WebNetTaskDownloadRequest::WebNetTaskDownloadRequest(std::string url, std::string savePath)
    : m_savePath(std::move(savePath)) {
    m_url = std::move(url);
}

// Leaves m_bResumeDownload false and m_fileSize 0, so such a download deletes an existing file at
// savePath and asks the server for the length.
BaseDownloadRequest::BaseDownloadRequest(std::string url, std::string savePath, std::string userName,
                                         std::string password)
    : WebNetTaskDownloadRequest(std::move(url), std::move(savePath))
    , m_userName(std::move(userName))
    , m_passWord(std::move(password)) {}

BaseDownloadRequest::BaseDownloadRequest(std::string url, std::string savePath, bool bResumeDownload,
                                         std::int64_t size)
    : WebNetTaskDownloadRequest(std::move(url), std::move(savePath)) {
    m_bResumeDownload = bResumeDownload;
    m_fileSize = size;
}

// Both parts must be non-empty: a user name with an empty password yields no credential at all.
std::optional<std::pair<std::string, std::string>> BaseDownloadRequest::GetCredential() const {
    if (m_userName.empty() || m_passWord.empty()) return std::nullopt;
    return std::make_pair(m_userName, m_passWord);
}

void BaseDownloadRequest::DownloadSuccees() {
    DebugHelper::Log("download succees url = " + m_url, DebugTypeEnum::Base);
    // Calls a local copy, because the callback may assign a new m_success through SuccessAction
    // while it is still running. The other report methods copy their callback for the same reason.
    auto success = m_success;
    success(m_savePath, m_url);
}

void BaseDownloadRequest::DownloadFailed(const std::string& error) {
    DebugHelper::LogWarning("download failed url = " + m_url + (error.empty() ? "" : " " + error),
                            DebugTypeEnum::Base);
    auto failed = m_failed;
    failed(m_savePath);
}

void WebNetUrlGetInfoRequest::StartWork() {
    WebClientTaskManager::Instance()->CreateTask(Engine::Ref<WebNetTaskRequest>(this));
}

BaseWebClientUrlGetInfoRequest::BaseWebClientUrlGetInfoRequest(
    std::string url, Engine::Callback<void(bool, std::string)> action)
    : m_action(std::move(action)) {
    m_url = std::move(url);
}

void BaseWebClientUrlGetInfoRequest::GetUrlSuccees(const std::string& text) {
    auto action = m_action;
    action(true, text);
}

void BaseWebClientUrlGetInfoRequest::GetUrlFailed(const std::string& error) {
    auto action = m_action;
    action(false, error);
}

UploadRequest::UploadRequest(std::string url, std::string filePath,
                             Engine::Callback<void(Engine::Bytes)> completeAction,
                             Engine::Callback<void(std::string)> failedAction)
    : m_filePath(std::move(filePath))
    , m_failedAction(std::move(failedAction))
    , m_completeAction(std::move(completeAction)) {
    m_url = std::move(url);
}

void UploadRequest::UploadFailed(const std::string& error) {
    auto failed = m_failedAction;
    failed(error);
}

void UploadRequest::UploadComplete(const Engine::Bytes& body) {
    auto complete = m_completeAction;
    complete(body);
}

// ---------------------------------------------------------------------------------------------

template <class T>
void WebNetTask<T>::StartWork() {
    // The clock is set after OnStartWork, so CheckTimeOut counts from the moment the transfer has
    // been sent. For a download that leaves out the HEAD request and file preparation done on the
    // way.
    OnStartWork();
    m_startTime = Engine::Time::time();
}

template <class T>
bool WebNetTask<T>::CheckTimeOut() const {
    // With m_timeOutTime 5 and a start at 10, time 15 is still within the limit and 15.1 is over
    // it.
    return m_timeOutTime < Engine::Time::time() - m_startTime;
}

template <class T>
void WebNetTask<T>::DropOperation() {
    // The operation goes first, so that the abort below is not picked up as a normal end. Clearing
    // the pointer also breaks a reference cycle: the task holds the operation, whose lambdas hold
    // a Ref to the task.
    if (m_baseAsyncOperation) m_baseAsyncOperation->Release();
    m_baseAsyncOperation = nullptr;
    if (m_clientConnect) m_clientConnect->Abort();
    m_clientConnect = nullptr;
}

template <class T>
void WebNetTask<T>::Release() {
    // Set before the transfer is dropped, so a finish step that still gets to run returns without
    // reporting.
    m_bComplete = true;
    DropOperation();
}

// The member bodies above live in this source file, so the instantiation the tasks derive from has
// to be emitted here. A task over another connection type needs its own line.
template class WebNetTask<Engine::HttpTransfer>;

namespace {

// Registers a polled operation whose check and finish run on a task that is kept alive.
template <class Task>
Engine::Ref<BaseAsyncOperation> Poll(Task* task, bool (Task::*check)(), void (Task::*finish)()) {
    // Both lambdas capture this Ref, so the task outlives its last outside owner until the
    // operation is dropped. Check and finish arrive as member pointers, which lets a task pass its
    // private methods.
    Engine::Ref<Task> self(task);
    return Engine::MakeRef<BaseAsyncOperation>([self, check] { return (self.Get()->*check)(); },
                                               [self, finish] { (self.Get()->*finish)(); });
}

std::int64_t FileLength(const std::string& path) {
    // The error_code overload does not throw. A missing or unreadable file gives -1, which callers
    // can tell from 0 for an existing empty file.
    std::error_code ec;
    auto size = fs::file_size(path, ec);
    return ec ? -1 : static_cast<std::int64_t>(size);
}

} // namespace

// ---------------------------------------------------------------------------------------------

void CurlEasyDownloadTask::SetRequset(const Engine::Ref<WebNetTaskRequest>& request) {
    auto download = Engine::Cast<WebNetTaskDownloadRequest>(request);
    if (!download || request->GetClientTaskType() != WebClientTaskType::Download) return;
    m_downloadInfo = download;
    if (download->GetDownloadUrl().empty() || download->GetSavePath().empty()) {
        download->DownloadFailed("downloadUrl or savePath is IsNullOrEmpty");
        m_bComplete = true;
        return;
    }
    m_bComplete = false;
    m_downloadedByteCount = 0;
}

void CurlEasyDownloadTask::OnStartWork() {
    try {
        streamStart(m_downloadInfo->ResumeDownload());
    } catch (const std::exception& e) {
        // Reported once; the queue drops the task and goes on.
        m_bComplete = true;
        DropOperation();
        m_downloadInfo->DownloadFailed(Engine::DescribeException(e));
    }
}

// Fetch hands back the response directly, so streamStart waits here, under limits of 5 that do not
// follow m_timeOutTime. A negative declared length is raised to 0, the same value as a failure.
std::int64_t CurlEasyDownloadTask::getHttpWebResponseLength(const std::string& url) {
    Engine::HttpRequest head{
        .url = url, .method = Engine::HttpMethod::Head, .connectTimeout = 5, .responseTimeout = 5};
    const auto response = Engine::HttpClient::Fetch(head);
    if (response.Completed() && response.status == 200)
        return std::max<std::int64_t>(response.ContentLength(), 0);
    DebugHelper::LogError(Engine::Format("GetHttpWebResponseLength {0} error {1}", url,
                                         response.Completed()
                                             ? Engine::HttpStatusName(response.status)
                                             : std::string(Engine::HttpErrorName(response.error))),
                          DebugTypeEnum::Base);
    return 0;
}

// Compares the file on disk with the expected size to choose a path. For a size of 1000: no file
// means create it and fetch everything, 300 bytes means ask for the rest from 300, 1000 means
// success without a transfer, and 1200 means failure. Exceptions thrown here become DownloadFailed
// in OnStartWork.
void CurlEasyDownloadTask::streamStart(bool resumeDownload) {
    const std::string url = m_downloadInfo->GetDownloadUrl();
    const std::string path = m_downloadInfo->GetSavePath();
    // The answer is stored in the request, because Finish compares the final byte count with the
    // same FileSize.
    if (m_downloadInfo->FileSize() == 0) m_downloadInfo->FileSize(getHttpWebResponseLength(url));
    const std::int64_t size = m_downloadInfo->FileSize();
    m_startOffset = 0;
    // Once the old file is gone, FileLength returns -1 and the branch that creates a new file
    // runs. Removing a file that does not exist is not an error.
    if (!resumeDownload) fs::remove(path);
    const std::int64_t length = FileLength(path);
    if (length >= 0) {
        m_startOffset = length;
        // The test for length > 0 keeps an empty file with an unknown size, 0 and 0, from passing
        // as a finished download.
        if (length == size && length > 0) {
            m_bComplete = true;
            m_downloadInfo->DownloadSuccees();
            return;
        }
        if (length > 0) DebugHelper::Log(path + "上次下载未完成，将继续下载", DebugTypeEnum::Base);
    } else {
        if (fs::path(path).has_parent_path()) Engine::CreateFolders(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary).close();
        // An ofstream that cannot open its file does not throw by default, so the failure is
        // detected by looking for the file afterwards.
        if (FileLength(path) < 0) throw Engine::IoError("cannot create " + path);
        DebugHelper::Log(path + "开始下载", DebugTypeEnum::Base);
    }
    DebugHelper::Log("HttpWebRequest.CreateHttp downloadUrl = " + url, DebugTypeEnum::DownLoadLog);
    // Also reached when the size is still 0 after the HEAD request and the file already has
    // content. The file is left on disk, and the message asks the user to delete it.
    if (size < m_startOffset) {
        m_bComplete = true;
        m_downloadInfo->DownloadFailed(path + " 缓存文件异常，请删除后继续");
        return;
    }
    m_sink = std::make_shared<Engine::HttpFileSink>(path, m_startOffset);
    Engine::HttpRequest get{.url = url, .connectTimeout = m_timeOutTime, .responseTimeout = m_timeOutTime};
    // Set only when resuming, so a new download goes out as an ordinary GET without a range.
    if (m_startOffset > 0) get.rangeFrom = m_startOffset;
    get.sink = m_sink;
    m_clientConnect = Engine::HttpClient::Main().Send(get);
    m_baseAsyncOperation = Poll(this, &CurlEasyDownloadTask::Check, &CurlEasyDownloadTask::Finish);
}

bool CurlEasyDownloadTask::Check() {
    if (!m_clientConnect) return true;
    m_downloadedByteCount = m_sink ? m_sink->Written() : 0;
    // New bytes restart the clock, so CheckTimeOut measures a stall and not the total duration.
    // With a limit of 5, a download may run for minutes as long as the count keeps changing within
    // that time.
    if (m_downloadedByteCount != m_currentDownload) {
        m_currentDownload = m_downloadedByteCount;
        m_startTime = Engine::Time::time();
    }
    return m_clientConnect->IsDone();
}

void CurlEasyDownloadTask::Finish() {
    // The members are cleared before the report, so a callback that stops or releases the task
    // finds nothing left to abort. The local Ref keeps the response alive until the end of the
    // method.
    auto transfer = m_clientConnect;
    m_clientConnect = nullptr;
    m_baseAsyncOperation = nullptr;
    if (m_bComplete || !transfer) return;
    m_bComplete = true;
    const auto& response = transfer->Response();
    // Read again because bytes may have arrived since the last Check.
    m_downloadedByteCount = m_sink ? m_sink->Written() : 0;
    if (!response.Completed() || response.status >= 400) {
        m_downloadInfo->DownloadFailed(response.Describe());
        return;
    }
    // The sink's own offset wins over the requested one. Resuming at 300 of 1000, a ranged answer
    // gives 300 + 700. A server that sends the whole file makes the sink write from 0, giving 0 +
    // 1000, where m_startOffset would have produced 1300 and a false failure.
    const std::int64_t offset = m_sink && m_sink->Offset() >= 0 ? m_sink->Offset() : m_startOffset;
    if (offset + m_downloadedByteCount == m_downloadInfo->FileSize())
        m_downloadInfo->DownloadSuccees();
    else
        m_downloadInfo->DownloadFailed(
            Engine::Format("{0} of {1} bytes", offset + m_downloadedByteCount, m_downloadInfo->FileSize()));
}

void CurlEasyDownloadTask::TimeOut() {
    // Read before Release, which sets m_bComplete. The other TimeOut methods depend on the same
    // order.
    const bool report = !m_bComplete;
    Release();
    if (report && m_downloadInfo)
        m_downloadInfo->DownloadFailed("time-out " + m_downloadInfo->GetDownloadUrl());
}

// ---------------------------------------------------------------------------------------------

void CurlEasyUploadTask::SetRequset(const Engine::Ref<WebNetTaskRequest>& request) {
    auto upload = Engine::Cast<UploadRequest>(request);
    if (!upload || request->GetClientTaskType() != WebClientTaskType::Upload) return;
    // Stored before the checks, so a rejected upload still has its request. A rejection is
    // reported right here and leaves the task complete.
    m_request = upload;
    if (upload->Url().empty() || upload->FilePath().empty()) {
        upload->UploadFailed("url or upFilePath is IsNullOrEmpty");
        m_bComplete = true;
    } else if (!fs::is_regular_file(upload->FilePath())) {
        upload->UploadFailed("never find file , path = " + upload->FilePath());
        m_bComplete = true;
    } else {
        m_bComplete = false;
        m_uploadSize = 0;
    }
}

Engine::Bytes CurlEasyUploadTask::GetFileBytes(const std::string& path) {
    const std::string bytes = Engine::ReadFile(path);
    return {bytes.begin(), bytes.end()};
}

void CurlEasyUploadTask::OnStartWork() {
    try {
        // The whole file is held in memory and sent as one form part named "file".
        const std::string bytes = Engine::ReadFile(m_request->FilePath());
        m_fileLength = static_cast<std::int64_t>(bytes.size());
        // The type is chosen from the leading bytes, not the extension: PNG data in a file called
        // a.jpg is still sent as image/png.
        static const std::string png = "\x89PNG\r\n\x1a\n";
        Engine::HttpRequest post{.url = m_request->Url(), .method = Engine::HttpMethod::Post};
        post.form.push_back(
            {.name = "file",
             .value = bytes,
             .fileName = fs::path(m_request->FilePath()).filename().string(),
             .contentType = bytes.starts_with(png) ? "image/png" : "application/octet-stream"});
        m_clientConnect = Engine::HttpClient::Main().Send(post);
    } catch (const std::exception& e) {
        // Reported once; the queue drops the task.
        m_bComplete = true;
        // There is no transfer to drop here, since m_clientConnect is assigned by the last
        // statement of the try block.
        m_request->UploadFailed(Engine::DescribeException(e));
        return;
    }
    Engine::Ref<CurlEasyUploadTask> self(this);
    m_baseAsyncOperation = Engine::MakeRef<BaseAsyncOperation>(
        [self] {
            if (!self->m_clientConnect) return true;
            // An estimate for display, from a fraction: 0.5 of 2000 bytes gives 1000. Float
            // rounding makes it inexact for large files.
            self->m_uploadSize = static_cast<std::int64_t>(self->m_clientConnect->UploadProgress() *
                                                           static_cast<float>(self->m_fileLength));
            return self->m_clientConnect->IsDone();
        },
        [self] {
            auto transfer = self->m_clientConnect;
            self->m_clientConnect = nullptr;
            self->m_baseAsyncOperation = nullptr;
            if (self->m_bComplete || !transfer) return;
            self->m_bComplete = true;
            const auto& r = transfer->Response();
            // A success status alone is not enough. If the server answers when 0.9 or less of the
            // body has been sent, the upload counts as failed.
            if (r.IsSuccess() && transfer->UploadProgress() > 0.9f)
                self->m_request->UploadComplete(Engine::Bytes(r.body.begin(), r.body.end()));
            else
                self->m_request->UploadFailed(r.Describe());
        });
}

void CurlEasyUploadTask::TimeOut() {
    const bool report = !m_bComplete;
    Release();
    if (report) m_request->UploadFailed("TimeoutException: " + m_request->Url());
}

// ---------------------------------------------------------------------------------------------

void CurlEasyUrlTask::SetRequset(const Engine::Ref<WebNetTaskRequest>& request) {
    auto info = Engine::Cast<WebNetUrlGetInfoRequest>(request);
    if (!info || request->GetClientTaskType() != WebClientTaskType::Url) return;
    m_urlInfo = info;
    if (info->GetUrl().empty()) {
        info->GetUrlFailed("url is null");
        m_bComplete = true;
    }
}

void CurlEasyUrlTask::OnStartWork() {
    if (m_bComplete || !m_urlInfo) return; // its failure has been reported already
    Engine::HttpRequest get{.url = m_urlInfo->GetUrl(),
                            .connectTimeout = m_timeOutTime,
                            .responseTimeout = m_timeOutTime,
                            .readTimeout = m_timeOutTime};
    try {
        m_clientConnect = Engine::HttpClient::Main().Send(get);
    } catch (const std::exception& e) {
        m_bComplete = true;
        m_urlInfo->GetUrlFailed(Engine::DescribeException(e));
        return;
    }
    Engine::Ref<CurlEasyUrlTask> self(this);
    // A missing connection counts as done, so the operation ends, and the finish step then returns
    // on the empty transfer.
    m_baseAsyncOperation = Engine::MakeRef<BaseAsyncOperation>(
        [self] { return !self->m_clientConnect || self->m_clientConnect->IsDone(); },
        [self] {
            auto transfer = self->m_clientConnect;
            self->m_clientConnect = nullptr;
            self->m_baseAsyncOperation = nullptr;
            if (self->m_bComplete || !transfer) return;
            self->m_bComplete = true;
            const auto& r = transfer->Response();
            if (r.IsSuccess())
                self->m_urlInfo->GetUrlSuccees(r.body);
            else
                self->m_urlInfo->GetUrlFailed(r.Describe());
        });
}

void CurlEasyUrlTask::TimeOut() {
    const bool report = !m_bComplete;
    Release();
    if (report) m_urlInfo->GetUrlFailed("TimeoutException: " + m_urlInfo->GetUrl());
}

} // namespace Util::WebClientSystem
