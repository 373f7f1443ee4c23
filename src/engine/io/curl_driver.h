// Inside the io layer: one transfer and the connection pool that drives it, shared by the
// polled client, the blocking fetch and the download service. Each driver and its transfers
// belong to the one thread that drives them; only Wakeup may be called from elsewhere.
#pragma once
#include "engine/io/http_client.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Engine::IoDetail {

struct ClientConfig; // settings with the parsed authorities; shared, read-only

std::shared_ptr<const ClientConfig> CurrentConfig();
int MaxConnectionsPerHost(const ClientConfig& config) noexcept;

class CurlTransfer {
public:
    CurlTransfer(HttpRequest request, std::shared_ptr<const ClientConfig> config);
    ~CurlTransfer();
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    const HttpRequest& Request() const noexcept { return request_; }
    const HttpResponse& Response() const noexcept { return response_; }
    HttpProgress Progress() const noexcept { return progress_; }
    bool IsDone() const noexcept { return done_; }
    bool HasResponse() const noexcept { return response_.status != 0; }
    bool IsLocal() const noexcept { return local_; }

    std::size_t Read(std::span<char> buffer);
    std::size_t Available() const noexcept { return pulled_.size() - pulledAt_; }

    // Used by the driver.
    void* Easy() const noexcept { return easy_; }
    void Start(double now);
    /// Ends it: done, error set unless None, the sink told.
    void Finish(HttpError error, std::string text);
    /// From curl's result code once the library says it is over.
    void FinishWithCode(int code);
    /// Runs a local file request to its end.
    void RunLocal();
    /// A time-out that has run out, or None.
    HttpError CheckTime(double now, std::string& text) const;
    bool paused = false;
    bool wantResume = false;
    void* driver = nullptr; // the CurlDriver that runs it

    // Callbacks of the library (static trampolines call these).
    std::size_t OnHeader(const char* data, std::size_t size);
    std::size_t OnBody(const char* data, std::size_t size);
    void OnProgress(std::int64_t dlTotal, std::int64_t dlNow, std::int64_t ulTotal, std::int64_t ulNow);
    void OnRequestSent();
    void OnSslContext(void* sslContext);

private:
    void Setup();
    void BeginBody();

    HttpRequest request_;
    HttpResponse response_;
    HttpProgress progress_;
    std::shared_ptr<const ClientConfig> config_;
    void* easy_ = nullptr;
    void* headerList_ = nullptr;
    void* mime_ = nullptr;
    bool local_ = false;
    bool done_ = false;
    bool begun_ = false; // the sink has been told Begin
    bool inHeaders_ = false;
    bool sent_ = false;
    double now_ = 0; // the driver's clock at the last step
    double started_ = 0;
    double sentAt_ = 0;
    double activity_ = 0; // the last byte moved
    std::string pulled_;
    std::size_t pulledAt_ = 0;
    std::int64_t lastUpload_ = 0;
    char errorBuffer_[256] = {};

    friend class CurlDriver;
};

class CurlDriver {
public:
    using Clock = std::function<double()>;
    CurlDriver(Clock clock, int maxConnectionsPerHost);
    ~CurlDriver();
    CurlDriver(const CurlDriver&) = delete;
    CurlDriver& operator=(const CurlDriver&) = delete;

    void Add(std::shared_ptr<CurlTransfer> transfer);
    /// Ends a running transfer at once with that error.
    void Cancel(CurlTransfer& transfer, HttpError error, std::string text);
    /// Runs the transfers without waiting; returns those that ended since the last call.
    std::vector<std::shared_ptr<CurlTransfer>> Perform();
    /// Waits for activity for at most seconds, or until Wakeup.
    void Wait(double seconds);
    /// Any thread.
    void Wakeup() noexcept;
    void SetMaxConnectionsPerHost(int count);
    std::size_t Count() const noexcept { return transfers_.size(); }
    double Now() const { return clock_(); }
    /// Lets a paused transfer go on (its reader has made room).
    void Resume(CurlTransfer& transfer);

private:
    void Remove(CurlTransfer& transfer);

    Clock clock_;
    void* multi_ = nullptr;
    std::vector<std::shared_ptr<CurlTransfer>> transfers_;
    std::vector<std::shared_ptr<CurlTransfer>> ended_;
};

/// Reads a "file://", "jar:file://" address or a plain path; false when the address is a
/// network one.
bool IsLocalAddress(std::string_view url) noexcept;

} // namespace Engine::IoDetail
