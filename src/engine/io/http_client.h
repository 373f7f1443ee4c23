// HttpClient: every HTTP request of the engine and the framework.
//
// A request is a plain value (HttpRequest); its answer is a plain value too (HttpResponse).
// There are two ways to send one:
// - polled, on the main thread: HttpClient::Main().Send(request, onDone) returns an
//   HttpTransfer at once. All polled transfers share one connection pool, driven once per
//   frame by the frame loop; no thread is made per transfer. onDone runs on the main thread,
//   in a later frame, never inside Send or Abort.
// - blocking, on any thread: HttpClient::Fetch(request) returns when the request has ended;
//   a stop token aborts it promptly from another thread.
//
//     HttpRequest r{.url = "https://cdn.example.com/VersionFile.txt", .responseTimeout = 5};
//     HttpClient::Main().Send(r, [](const Ref<HttpTransfer>& t) {
//         if (t->Response().IsSuccess()) Use(t->Response().body);
//         else Log::Warning(t->Response().Describe());      // "404 Not Found", "read time-out ..."
//     });
//
//     HttpResponse head = HttpClient::Fetch({.url = url, .method = HttpMethod::Head}, stop);
//     std::int64_t length = head.ContentLength();
//
// Only http and https are spoken, also after redirects; certificates are always checked, against
// the system's authorities and the extra one that the app's app.json may name (HttpSettings).
// A "file://" or "jar:file://<archive>!/<entry>" address, or a plain path, is read from the
// disk instead, with the same kind of answer (status 200, or 206 for a range).
//
// A response with an error status (404, 500) is a completed transfer: error is None, status
// tells. error tells why a transfer did not complete: aborted, timed out, no connection, a
// refused certificate, a cut body.
#pragma once
#include "engine/base/callback.h"
#include "engine/base/object.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Engine {

class AppManifest;
class HttpClient;
struct HttpResponse;

enum class HttpMethod { Get, Head, Post };

/// Why a transfer did not complete.
enum class HttpError {
    None,
    Aborted,         ///< Abort(), a stop token, or the client's shutdown
    ConnectTimeout,  ///< no connection within connectTimeout
    ResponseTimeout, ///< no status line within responseTimeout after the request was sent
    ReadTimeout,     ///< no byte moved for readTimeout while the body was on its way
    CannotResolve,   ///< the host name is unknown
    CannotConnect,   ///< the host refused or could not be reached
    Certificate,     ///< the server's certificate was refused
    Refused,         ///< an address that is not http or https (also after a redirect), or too many redirects
    Transport,       ///< the connection broke, the body was cut, or the answer was not HTTP
    TooLarge,        ///< the body went past maxBodySize
    File,            ///< a local file could not be read
    Sink,            ///< the body's sink failed (a full disk, for example)
};
/// "None", "Aborted", "ConnectTimeout"...
const char* HttpErrorName(HttpError error) noexcept;

/// One part of a multipart form. With fileName set, the part is a file; with file set, its
/// bytes are read from that file while the form is sent.
struct HttpFormPart {
    std::string name;
    std::string value;
    std::string fileName;
    std::string contentType;
    std::filesystem::path file;
};

/// Receives a body as it arrives, on the thread that drives the transfer (the main thread for
/// polled transfers). An exception from it ends the transfer with HttpError::Sink.
class HttpBodySink {
public:
    virtual ~HttpBodySink() = default;
    /// The final response's status and headers are in; its body follows. Called once, before
    /// the first Write (also for an empty body, before End).
    virtual void Begin(const HttpResponse& head) {}
    virtual void Write(std::string_view bytes) = 0;
    /// The transfer has ended, completed or not; result is final apart from the body.
    virtual void End(const HttpResponse& result) {}
};

/// Writes a successful body into a file. With resumeFrom above 0 the request should ask for a
/// range from there: a 206 answer that starts there is appended after that many bytes of the
/// file, and any other 2xx answer (a server that ignored the range) is written from byte 0, so
/// the file never holds a mix. Bodies of other statuses are not written. The file is created
/// when missing; its folder must exist.
class HttpFileSink final : public HttpBodySink {
public:
    explicit HttpFileSink(std::filesystem::path path, std::int64_t resumeFrom = 0);
    ~HttpFileSink() override;
    void Begin(const HttpResponse& head) override;
    void Write(std::string_view bytes) override;
    void End(const HttpResponse& result) override;

    /// Where the body was written from: resumeFrom, or 0 after a whole answer. -1 before Begin,
    /// and when the body was not written.
    std::int64_t Offset() const noexcept { return offset_; }
    /// Bytes written by this transfer.
    std::int64_t Written() const noexcept { return written_; }
    const std::filesystem::path& Path() const noexcept { return path_; }

private:
    std::filesystem::path path_;
    std::int64_t resumeFrom_;
    std::int64_t offset_ = -1;
    std::int64_t written_ = 0;
    int fd_ = -1;
};

/// What to send. A plain value: copy it, keep it, hand it to any thread.
struct HttpRequest {
    std::string url;
    HttpMethod method = HttpMethod::Get;
    std::vector<std::pair<std::string, std::string>> headers;
    /// A POST's raw body and its type ("application/octet-stream" when empty).
    std::string body;
    std::string contentType;
    /// A POST's multipart form ("multipart/form-data"); takes the place of body when not empty.
    std::vector<HttpFormPart> form;
    /// Asks for bytes from rangeFrom to rangeTo (inclusive; -1: to the end). No range when -1.
    std::int64_t rangeFrom = -1;
    std::int64_t rangeTo = -1;
    /// Seconds; 0 means none. connectTimeout counts from the start (also while waiting for a
    /// free connection to the host), responseTimeout from the request being sent (or its body's
    /// last byte moving) to the status line, readTimeout the longest pause of the body.
    double connectTimeout = 30;
    double responseTimeout = 0;
    double readTimeout = 0;
    bool followRedirects = true;
    /// Where the body goes; none keeps it in HttpResponse::body.
    std::shared_ptr<HttpBodySink> sink;
    /// A body kept in memory past this many bytes ends the transfer (TooLarge); 0: no limit.
    std::int64_t maxBodySize = 0;
    /// Polled transfers only: the body waits in the transfer until HttpTransfer::Read takes it.
    /// At most pullWindow bytes wait; the server is held back meanwhile (and that pause is
    /// not a stall).
    bool pullBody = false;
    std::size_t pullWindow = 64 * 1024;
};

/// The answer, and what happened on the way.
struct HttpResponse {
    /// The final response's status (after redirects); 0 when none arrived.
    int status = 0;
    /// The reason phrase that the server sent, or the standard one when it sent none.
    std::string reason;
    std::vector<std::pair<std::string, std::string>> headers;
    /// The body, unless it went to a sink or is pulled.
    std::string body;
    /// Bytes of the body received, wherever they went.
    std::int64_t bodyBytes = 0;
    /// The address that answered last (after redirects).
    std::string url;
    HttpError error = HttpError::None;
    /// What went wrong, for logs: the library's own words, with the address.
    std::string errorText;

    /// The last header of that name, compared without case.
    std::optional<std::string> Header(std::string_view name) const;
    /// Content-Length, or -1.
    std::int64_t ContentLength() const;
    /// The transfer ran to its end (whatever the status).
    bool Completed() const noexcept { return error == HttpError::None; }
    /// Completed with a 2xx status.
    bool IsSuccess() const noexcept { return Completed() && status >= 200 && status < 300; }
    /// "200 OK", "404 Not Found", or the error: "ReadTimeout: no data for 5 s from http://...".
    std::string Describe() const;
};

struct HttpProgress {
    std::int64_t received = 0;  ///< body bytes so far
    std::int64_t expected = -1; ///< the body's length, when known
    std::int64_t sent = 0;      ///< request body bytes sent
    std::int64_t toSend = 0;    ///< request body length

    /// 0 to 1. An unknown length gives 0 until the end; a length of 0 gives 1, never NaN.
    float Download(bool done) const noexcept;
    float Upload(bool done) const noexcept;
};

/// done over total as 0 to 1; a total of 0 or less counts as finished and gives 1.
float ProgressRatio(std::int64_t done, std::int64_t total) noexcept;

namespace IoDetail {
class CurlTransfer;
}

/// A polled transfer. Main thread only. It lives while a handle holds it, and its transfer
/// runs while the client holds it: until it ends, or Abort. A transfer is an operation: a
/// sequence may co_await it.
class HttpTransfer final : public Object {
public:
    ~HttpTransfer() override;
    std::string TypeName() const override { return "HttpTransfer"; }

    /// The transfer has ended (onDone has run, or runs this frame).
    bool IsDone() const noexcept;
    /// The status line and headers are in.
    bool HasResponse() const noexcept;
    /// Filled as the transfer goes; final once IsDone.
    const HttpResponse& Response() const noexcept;
    HttpProgress Progress() const noexcept;
    float DownloadProgress() const noexcept { return Progress().Download(IsDone()); }
    float UploadProgress() const noexcept { return Progress().Upload(IsDone()); }
    const HttpRequest& Request() const noexcept;

    /// Ends the transfer with HttpError::Aborted; onDone runs in the next frame. Nothing when
    /// it has ended already.
    void Abort();

    /// Pulled bodies: takes up to buffer.size() bytes that have arrived. 0 with IsDone() means
    /// the end; 0 otherwise means that nothing has arrived yet.
    std::size_t Read(std::span<char> buffer);
    /// Bytes that have arrived and wait to be read.
    std::size_t Available() const noexcept;

private:
    friend class HttpClient;
    HttpTransfer(std::shared_ptr<IoDetail::CurlTransfer> core, HttpClient* client);
    std::shared_ptr<IoDetail::CurlTransfer> core_;
    HttpClient* client_;
    Callback<void(const Ref<HttpTransfer>&)> onDone_;
};

/// The settings that every transfer uses, from the app's app.json (see docs/app.md).
struct HttpSettings {
    /// A PEM file of one or more certificate authorities trusted besides the system's own.
    std::filesystem::path extraAuthority;
    /// Connections open at once to one host; further transfers wait for one.
    int maxConnectionsPerHost = 6;
    /// A proxy address ("http://host:port"); none by default (the environment is not asked).
    std::string proxy;
    std::string userAgent = "Kalvet";

    /// "http.extraAuthority" (a path relative to appFolder), "http.maxConnectionsPerHost",
    /// "http.proxy" and "http.userAgent". Throws FormatError for a setting of the wrong kind.
    static HttpSettings FromManifest(const AppManifest& manifest, const std::filesystem::path& appFolder);
};

class HttpClient {
public:
    /// The main thread's client, driven by the frame loop. Made on first use.
    static HttpClient& Main();

    /// Starts a polled transfer. Throws ArgumentError for a request that cannot be sent (no
    /// address, a pulled body with a sink).
    Ref<HttpTransfer> Send(HttpRequest request, Callback<void(const Ref<HttpTransfer>&)> onDone = {});
    /// Transfers that have not ended.
    std::size_t ActiveCount() const noexcept;
    /// Aborts every transfer; their onDone run in the next step.
    void AbortAll();

    /// Moves the transfers on and runs onDone of those that ended. The frame loop calls it at
    /// the start of each frame; tests may call it directly.
    void Step();
    /// Waits until a transfer may move on, for at most seconds (the player's idle wait, tests).
    void Wait(double seconds);

    /// Sends a request and waits for its end, on the calling thread (any thread). A stop
    /// request ends it promptly with HttpError::Aborted. progress runs on the calling thread.
    static HttpResponse Fetch(const HttpRequest& request, std::stop_token stop = {},
                              const std::function<void(const HttpProgress&)>& progress = {});

    /// Replaces the settings of transfers started from now on. Throws IoError when the extra
    /// authority cannot be read or holds no certificate. Without a call, the settings come from
    /// the current AppManifest (relative to the app folder) when one is set, else defaults.
    static void Configure(const HttpSettings& settings);
    static HttpSettings Settings();

private:
    HttpClient();
    ~HttpClient();
    friend class HttpTransfer;
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace Engine
