// The web client's requests and tasks. A caller describes one job as a request (its callbacks
// are the only way results come back) and hands it to WebClientTaskManager, which makes the
// task of the matching kind and queues it:
//
//     auto request = MakeRef<BaseDownloadRequest>(url, savePath, true, size);
//     request->SuccessAction(Callback<void(std::string, std::string)>([](auto path, auto url) { ... }));
//     request->FailedAction(Callback<void(std::string)>([](auto path) { ... }));
//     WebClientTaskManager::Instance()->CreateTask(request);
//
// A download resumes a partial file with a byte range; a server that answers a ranged request
// with the whole file (200) is written from byte 0, so the file never holds a mix. Every result
// is reported once, on the main thread, by a polled operation; a stopped, released or timed-out
// task reports nothing more. Transfers run on the engine's polled HTTP client, without a thread
// of their own. Main thread only.
#pragma once
#include "core/async/async_operation_manager.h"
#include "engine/base/bytes.h"
#include "engine/base/callback.h"
#include "engine/base/object.h"
#include "engine/io/http_client.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Util::WebClientSystem {

enum class WebClientTaskType : std::int32_t { Download = 0, Url = 1, Upload = 2 };

class WebNetTaskRequest : public Engine::Object {
public:
    virtual WebClientTaskType GetClientTaskType() const = 0;
    std::string m_url;
};

class WebNetTaskDownloadRequest : public WebNetTaskRequest {
public:
    WebNetTaskDownloadRequest() = default;
    WebNetTaskDownloadRequest(std::string url, std::string savePath);
    WebClientTaskType GetClientTaskType() const override { return WebClientTaskType::Download; }
    virtual std::string GetDownloadUrl() const { return m_url; }
    virtual std::string GetSavePath() const { return m_savePath; }
    /// (user name, password), or none.
    virtual std::optional<std::pair<std::string, std::string>> GetCredential() const { return std::nullopt; }
    virtual void DownloadSuccees() = 0;
    /// error: why, when known.
    virtual void DownloadFailed(const std::string& error) = 0;
    /// The whole file's length; 0: the task asks the server.
    std::int64_t FileSize() const noexcept { return m_fileSize; }
    void FileSize(std::int64_t size) noexcept { m_fileSize = size; }
    bool ResumeDownload() const noexcept { return m_bResumeDownload; }

    std::string m_savePath;
    std::int64_t m_fileSize = 0;
    bool m_bResumeDownload = false;
};

class BaseDownloadRequest final : public WebNetTaskDownloadRequest {
public:
    BaseDownloadRequest(std::string url, std::string savePath, std::string userName, std::string password);
    BaseDownloadRequest(std::string url, std::string savePath, bool bResumeDownload, std::int64_t size);
    std::optional<std::pair<std::string, std::string>> GetCredential() const override;
    /// Logs, then calls m_success(savePath, url).
    void DownloadSuccees() override;
    /// Logs, then calls m_failed(savePath).
    void DownloadFailed(const std::string& error) override;
    void FailedAction(Engine::Callback<void(std::string)> action) { m_failed = std::move(action); }
    void SuccessAction(Engine::Callback<void(std::string, std::string)> action) {
        m_success = std::move(action);
    }

    std::string m_userName;
    std::string m_passWord;
    Engine::Callback<void(std::string)> m_failed;
    Engine::Callback<void(std::string, std::string)> m_success;
};

class WebNetUrlGetInfoRequest : public WebNetTaskRequest {
public:
    WebClientTaskType GetClientTaskType() const override { return WebClientTaskType::Url; }
    /// Queues the request itself.
    void StartWork();
    virtual std::string GetUrl() const = 0;
    virtual void GetUrlSuccees(const std::string& text) = 0;
    virtual void GetUrlFailed(const std::string& error) = 0;
};

class BaseWebClientUrlGetInfoRequest final : public WebNetUrlGetInfoRequest {
public:
    /// action(success, text or error).
    BaseWebClientUrlGetInfoRequest(std::string url, Engine::Callback<void(bool, std::string)> action);
    std::string GetUrl() const override { return m_url; }
    void GetUrlSuccees(const std::string& text) override;
    void GetUrlFailed(const std::string& error) override;
    Engine::Callback<void(bool, std::string)> m_action;
};

class UploadRequest final : public WebNetTaskRequest {
public:
    UploadRequest() = default;
    UploadRequest(std::string url, std::string filePath, Engine::Callback<void(Engine::Bytes)> completeAction,
                  Engine::Callback<void(std::string)> failedAction);
    WebClientTaskType GetClientTaskType() const override { return WebClientTaskType::Upload; }
    const std::string& FilePath() const noexcept { return m_filePath; }
    const std::string& Url() const noexcept { return m_url; }
    void UploadFailed(const std::string& error);
    void UploadComplete(const Engine::Bytes& body);

    std::string m_filePath;
    Engine::Callback<void(std::string)> m_failedAction;
    Engine::Callback<void(Engine::Bytes)> m_completeAction;
};

class IWebNetTask : public Engine::Object {
public:
    virtual bool IsComplete() const = 0;
    virtual void Stop() = 0;
    virtual void SetRequset(const Engine::Ref<WebNetTaskRequest>& request) = 0;
    virtual void StartWork() = 0;
    virtual void Release() = 0;
};

class IDownloadInterface {
public:
    virtual ~IDownloadInterface() = default;
    /// Bytes this task has written in the current run.
    virtual std::int64_t DownloadedBytesSize() const = 0;
};

/// The base of every task. T: the connection it holds (the engine's HTTP transfer).
template <class T>
class WebNetTask : public IWebNetTask {
public:
    bool IsComplete() const override { return m_bComplete; }
    /// Marks the task complete (it reports nothing from now on), then OnStop.
    void Stop() override {
        m_bComplete = true;
        OnStop();
    }
    void StartWork() override;
    /// Stops the transfer and drops its operation; nothing is reported.
    void Release() override;
    /// Stops the transfer and drops its operation.
    virtual void OnStop() { DropOperation(); }
    virtual void OnStartWork() = 0;
    virtual void TimeOut() = 0;
    /// Strictly more than m_timeOutTime seconds of game time since the start or the last progress.
    bool CheckTimeOut() const;
    void OutTime(float seconds) noexcept { m_timeOutTime = seconds; }

    Engine::Ref<T> m_clientConnect;
    float m_startTime = 0;
    float m_timeOutTime = 5;
    bool m_bComplete = false;

protected:
    /// The polled operation that notices the end; dropped when the task is released.
    Engine::Ref<BaseAsyncOperation> m_baseAsyncOperation;
    void DropOperation();
};

class CurlEasyDownloadTask final : public WebNetTask<Engine::HttpTransfer>, public IDownloadInterface {
public:
    void SetRequset(const Engine::Ref<WebNetTaskRequest>& request) override;
    void OnStartWork() override;
    /// Stops the transfer and reports the failure once.
    void TimeOut() override;
    std::int64_t DownloadedBytesSize() const override { return m_downloadedByteCount; }

    /// The length a HEAD request declares; 0 (logged) on any other answer than 200.
    static std::int64_t getHttpWebResponseLength(const std::string& url);
    void streamStart(bool resumeDownload);

    std::int64_t m_downloadedByteCount = 0;
    Engine::Ref<WebNetTaskDownloadRequest> m_downloadInfo;
    std::int64_t m_currentDownload = 0;

private:
    bool Check();
    void Finish();
    std::shared_ptr<Engine::HttpFileSink> m_sink;
    std::int64_t m_startOffset = 0;
};

class CurlEasyUploadTask final : public WebNetTask<Engine::HttpTransfer> {
public:
    void SetRequset(const Engine::Ref<WebNetTaskRequest>& request) override;
    void OnStartWork() override;
    void TimeOut() override;
    static Engine::Bytes GetFileBytes(const std::string& path);

    std::int64_t m_uploadSize = 0;
    Engine::Ref<UploadRequest> m_request;

private:
    std::int64_t m_fileLength = 0;
};

class CurlEasyUrlTask final : public WebNetTask<Engine::HttpTransfer> {
public:
    void SetRequset(const Engine::Ref<WebNetTaskRequest>& request) override;
    void OnStartWork() override;
    void TimeOut() override;

    Engine::Ref<WebNetUrlGetInfoRequest> m_urlInfo;
};

} // namespace Util::WebClientSystem
