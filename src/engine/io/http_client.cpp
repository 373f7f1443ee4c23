#include "engine/io/http_client.h"

#include "engine/base/error.h"
#include "engine/base/log.h"
#include "engine/base/thread.h"
#include "engine/io/curl_driver.h"
#include "engine/io/http_status.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/time.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace Engine {
namespace fs = std::filesystem;

const char* HttpErrorName(HttpError error) noexcept {
    switch (error) {
    case HttpError::None:
        return "None";
    case HttpError::Aborted:
        return "Aborted";
    case HttpError::ConnectTimeout:
        return "ConnectTimeout";
    case HttpError::ResponseTimeout:
        return "ResponseTimeout";
    case HttpError::ReadTimeout:
        return "ReadTimeout";
    case HttpError::CannotResolve:
        return "CannotResolve";
    case HttpError::CannotConnect:
        return "CannotConnect";
    case HttpError::Certificate:
        return "Certificate";
    case HttpError::Refused:
        return "Refused";
    case HttpError::Transport:
        return "Transport";
    case HttpError::TooLarge:
        return "TooLarge";
    case HttpError::File:
        return "File";
    case HttpError::Sink:
        return "Sink";
    }
    return "?";
}

// ----- values

std::optional<std::string> HttpResponse::Header(std::string_view name) const {
    for (auto it = headers.rbegin(); it != headers.rend(); ++it) {
        const std::string& key = it->first;
        if (key.size() == name.size() && std::equal(key.begin(), key.end(), name.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            }))
            return it->second;
    }
    return std::nullopt;
}

std::int64_t HttpResponse::ContentLength() const {
    auto value = Header("Content-Length");
    if (!value || value->empty()) return -1;
    std::int64_t n = 0;
    for (char c : *value) {
        if (c < '0' || c > '9' || n > (INT64_MAX - 9) / 10) return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

std::string HttpResponse::Describe() const {
    if (error != HttpError::None) return errorText.empty() ? HttpErrorName(error) : errorText;
    return fmt::format("{} {}", status, reason);
}

float ProgressRatio(std::int64_t done, std::int64_t total) noexcept {
    if (total <= 0) return 1;
    return static_cast<float>(std::clamp(static_cast<double>(done) / static_cast<double>(total), 0.0, 1.0));
}

float HttpProgress::Download(bool done) const noexcept {
    if (expected < 0) return done ? 1.f : 0.f;
    return ProgressRatio(received, expected);
}

float HttpProgress::Upload(bool done) const noexcept {
    if (toSend <= 0) return done ? 1.f : 0.f;
    return ProgressRatio(sent, toSend);
}

// ----- file sink

HttpFileSink::HttpFileSink(fs::path path, std::int64_t resumeFrom)
    : path_(std::move(path))
    , resumeFrom_(std::max<std::int64_t>(resumeFrom, 0)) {}

HttpFileSink::~HttpFileSink() {
    if (fd_ >= 0) ::close(fd_);
}

namespace {
// The first byte that a Content-Range header ("bytes 100-199/200") names, or -1.
std::int64_t RangeStart(const HttpResponse& head) {
    auto range = head.Header("Content-Range");
    if (!range || !range->starts_with("bytes ")) return -1;
    std::int64_t n = 0;
    std::size_t i = 6;
    if (i >= range->size() || !std::isdigit(static_cast<unsigned char>((*range)[i]))) return -1;
    for (; i < range->size() && std::isdigit(static_cast<unsigned char>((*range)[i])); ++i)
        n = n * 10 + ((*range)[i] - '0');
    return n;
}
} // namespace

void HttpFileSink::Begin(const HttpResponse& head) {
    if (head.status < 200 || head.status >= 300) return; // an error page is not the file
    std::int64_t from = 0;
    if (resumeFrom_ > 0 && head.status == 206 && RangeStart(head) == resumeFrom_) from = resumeFrom_;
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) throw IoError(fmt::format("cannot open {}: {}", path_.string(), std::strerror(errno)));
    // Whatever lies past the starting point goes: the file holds exactly what the server sent.
    // A file that holds nothing past it is left alone: on some file systems a truncation makes
    // the close send the whole new body to the disk at once, which then holds up the next flush
    // of anything else.
    struct stat st{};
    if (::fstat(fd_, &st) != 0 || (st.st_size > from && ::ftruncate(fd_, from) != 0) ||
        ::lseek(fd_, from, SEEK_SET) != from)
        throw IoError(fmt::format("cannot write {}: {}", path_.string(), std::strerror(errno)));
    offset_ = from;
}

void HttpFileSink::Write(std::string_view bytes) {
    if (fd_ < 0) return;
    while (!bytes.empty()) {
        ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            throw IoError(fmt::format("cannot write {}: {}", path_.string(), std::strerror(errno)));
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
        written_ += n;
    }
}

void HttpFileSink::End(const HttpResponse&) {
    if (fd_ < 0) return;
    int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0)
        throw IoError(fmt::format("cannot write {}: {}", path_.string(), std::strerror(errno)));
}

// ----- polled transfers

struct HttpClient::State {
    IoDetail::CurlDriver driver{[] { return static_cast<double>(Time::realtimeSinceStartup()); },
                                IoDetail::MaxConnectionsPerHost(*IoDetail::CurrentConfig())};
    std::unordered_map<IoDetail::CurlTransfer*, Ref<HttpTransfer>> active;
    std::shared_ptr<const IoDetail::ClientConfig> config; // the one the pool's limit came from
};

HttpClient::HttpClient()
    : state_(std::make_unique<State>()) {}
HttpClient::~HttpClient() = default;

HttpClient& HttpClient::Main() {
    // Lives for the process: the frame loop holds its step for as long.
    static HttpClient* client = [] {
        auto* c = new HttpClient();
        FrameLoop::Input().Add([c] { c->Step(); });
        FrameLoop::Quitting().Add([c] { c->AbortAll(); });
        return c;
    }();
    return *client;
}

Ref<HttpTransfer> HttpClient::Send(HttpRequest request, Callback<void(const Ref<HttpTransfer>&)> onDone) {
    if (!IsMainThread())
        throw StateError("polled HTTP transfers belong to the main thread; use Fetch elsewhere");
    auto config = IoDetail::CurrentConfig();
    if (config != state_->config) {
        state_->config = config;
        state_->driver.SetMaxConnectionsPerHost(IoDetail::MaxConnectionsPerHost(*config));
    }
    auto core = std::make_shared<IoDetail::CurlTransfer>(std::move(request), std::move(config));
    Ref<HttpTransfer> transfer(new HttpTransfer(core, this));
    transfer->onDone_ = std::move(onDone);
    state_->active.emplace(core.get(), transfer);
    state_->driver.Add(std::move(core));
    return transfer;
}

std::size_t HttpClient::ActiveCount() const noexcept {
    return state_->active.size();
}

void HttpClient::AbortAll() {
    for (auto& [core, transfer] : state_->active)
        state_->driver.Cancel(*core, HttpError::Aborted, "Aborted: " + core->Request().url);
}

void HttpClient::Step() {
    auto ended = state_->driver.Perform();
    for (auto& core : ended) {
        auto it = state_->active.find(core.get());
        if (it == state_->active.end()) continue;
        Ref<HttpTransfer> transfer = std::move(it->second);
        state_->active.erase(it);
        // A finished transfer lets go of its callback, so a script function that holds the
        // transfer does not keep both alive.
        auto onDone = std::move(transfer->onDone_);
        transfer->onDone_.Reset();
        try {
            onDone(transfer);
        } catch (const std::exception& e) {
            Log::Exception(e);
        }
    }
}

void HttpClient::Wait(double seconds) {
    state_->driver.Wait(seconds);
}

HttpTransfer::HttpTransfer(std::shared_ptr<IoDetail::CurlTransfer> core, HttpClient* client)
    : core_(std::move(core))
    , client_(client) {}

HttpTransfer::~HttpTransfer() = default;

bool HttpTransfer::IsDone() const noexcept {
    return core_->IsDone();
}
bool HttpTransfer::HasResponse() const noexcept {
    return core_->HasResponse();
}
const HttpResponse& HttpTransfer::Response() const noexcept {
    return core_->Response();
}
HttpProgress HttpTransfer::Progress() const noexcept {
    return core_->Progress();
}
const HttpRequest& HttpTransfer::Request() const noexcept {
    return core_->Request();
}

void HttpTransfer::Abort() {
    if (core_->IsDone()) return;
    client_->state_->driver.Cancel(*core_, HttpError::Aborted, "Aborted: " + core_->Request().url);
}

std::size_t HttpTransfer::Read(std::span<char> buffer) {
    return core_->Read(buffer);
}

std::size_t HttpTransfer::Available() const noexcept {
    return core_->Available();
}

// ----- blocking

HttpResponse HttpClient::Fetch(const HttpRequest& request, std::stop_token stop,
                               const std::function<void(const HttpProgress&)>& progress) {
    if (request.pullBody) throw ArgumentError("a fetched body cannot be pulled; give it a sink");
    auto config = IoDetail::CurrentConfig();
    auto started = std::chrono::steady_clock::now();
    IoDetail::CurlDriver driver(
        [started] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        },
        IoDetail::MaxConnectionsPerHost(*config));
    auto core = std::make_shared<IoDetail::CurlTransfer>(request, std::move(config));
    driver.Add(core);
    std::atomic<bool> stopped{false};
    std::stop_callback onStop(stop, [&] {
        stopped.store(true);
        driver.Wakeup();
    });
    while (!core->IsDone()) {
        if (stopped.load()) driver.Cancel(*core, HttpError::Aborted, "Aborted: " + request.url);
        driver.Perform();
        if (core->IsDone()) break;
        if (progress) progress(core->Progress());
        // Short waits keep the time-outs close; activity and stop requests end them early.
        driver.Wait(0.05);
    }
    if (progress) progress(core->Progress());
    return core->Response();
}

} // namespace Engine
