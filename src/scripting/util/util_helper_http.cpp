// UtilHelper's HTTP members and the time-out sweep.
#include "core/log/debug_helper.h"
#include "core/seams/service_seams.h"
#include "engine/base/file.h"
#include "engine/base/format.h"
#include "engine/io/http_client.h"
#include "engine/io/http_status.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/sequence.h"
#include "engine/scene/time.h"
#include "resources/files/file_path_operation.h"
#include "scripting/util/util_helper.h"

#include "engine/base/text.h"
#include "scripting/util/util_host.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace Util {

using DebugTools::DebugHelper;
using Engine::HttpClient;
using Engine::HttpError;
using Engine::HttpMethod;
using Engine::HttpRequest;
using Engine::HttpResponse;
using Engine::HttpTransfer;
using Engine::Ref;

namespace {

/// One request of these members: aborted by the sweep 5 seconds of game time after it began.
class TaskHttpWebRequest {
public:
    // Compared against the engine clock in seconds, separately from the timeOut each caller passes
    // to SetUp.
    static constexpr float _MaxTimeOut = 5.0f;
    // The age counts from construction: the blocking members add their entry before the fetch, the
    // asynchronous ones after Send has returned.
    explicit TaskHttpWebRequest(Ref<HttpTransfer> request)
        : _httpWebRequest(std::move(request))
        , _requestTime(Engine::Time::time()) {}
    bool CheckTimeOut() {
        // The comparison is strict, so an entry exactly 5.0 seconds old stays for another sweep. A
        // true result tells Update to drop the entry.
        if (!(_MaxTimeOut < Engine::Time::time() - _requestTime)) return false;
        // Entries of the blocking members hold no transfer, so there is nothing to abort and they
        // just age out.
        if (_httpWebRequest) _httpWebRequest->Abort();
        return true;
    }

private:
    // Shares ownership, which keeps the transfer alive until the sweep drops the entry, even if
    // its sender has let go of it.
    Ref<HttpTransfer> _httpWebRequest;
    float _requestTime;
};

// Shared by the request members, Update and PendingRequests. It has no lock, so calls must not
// overlap across threads.
std::vector<TaskHttpWebRequest>& _TaskHttpWebRequestList() {
    // Allocated once and deliberately not destroyed, so code running during program exit can still
    // reach the list.
    static auto& list = *new std::vector<TaskHttpWebRequest>();
    return list;
}

// Builds the request that the GET, HEAD and download members share; DownloadRequest_Async adds its
// pull settings afterwards.
HttpRequest SetUp(const std::string& url, HttpMethod method, float timeOut) {
    HttpRequest r;
    r.url = url;
    r.method = method;
    // Cuts the limit down to whole milliseconds: 1.2345 becomes 1234 and then 1.234 seconds, and
    // anything under a millisecond becomes 0.
    const double seconds = static_cast<double>(static_cast<std::int64_t>(timeOut * 1000)) / 1000.0;
    r.responseTimeout = seconds;
    r.readTimeout = seconds;
    return r;
}

// Registers a transfer with the sweep and hands it back, so a caller can wrap Send directly and
// still keep the transfer.
Ref<HttpTransfer> Track(Ref<HttpTransfer> t) {
    _TaskHttpWebRequestList().emplace_back(t);
    return t;
}

/// What a failed request says: its error, or the error status that counts as one.
std::string FailureText(const HttpResponse& r) {
    // Without a completed exchange there is no status to quote, so the transport error is
    // described instead. A completed 404 would read "The remote server returned an error: (404)
    // Not Found."
    if (!r.Completed()) return "WebException: " + r.Describe();
    return Engine::Format("WebException: The remote server returned an error: ({0}) {1}.", r.status,
                          r.reason);
}

// The three cases differ in log and failure text: OtherStatus reports the status by name, Failed
// reports an error.
enum class Outcome { Ok, OtherStatus, Failed };
Outcome Classify(const HttpResponse& r) {
    // Completion is tested first, because the status means nothing without it. A 404 or 500 is
    // Failed, a 204 or an unfollowed 302 is OtherStatus, and 200 alone is Ok.
    if (!r.Completed() || r.status >= 400) return Outcome::Failed;
    return r.status == 200 ? Outcome::Ok : Outcome::OtherStatus;
}

void LogStatus(const HttpResponse& r, const std::string& url) {
    DebugHelper::LogWarning(Engine::Format("-----{0}  {1}", Engine::HttpStatusName(r.status), url));
}
void LogFailure(const std::string& url, const std::string& text) {
    DebugHelper::LogWarning(Engine::Format("{0} {1}", url, text));
}
std::string StatusText(const HttpResponse& r) {
    return Engine::Format("StatusCode = {0}, StatusDescription = {1}", Engine::HttpStatusName(r.status),
                          r.reason);
}

/// UTF-8, unless a byte-order mark says UTF-16.
std::string BodyText(const std::string& body) {
    // The cast to unsigned matters: where char is signed, a byte such as 0xEF would be negative
    // and match no mark.
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(body[i]); };
    if (body.size() >= 3 && at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF) return body.substr(3);
    const bool le = body.size() >= 2 && at(0) == 0xFF && at(1) == 0xFE;
    const bool be = body.size() >= 2 && at(0) == 0xFE && at(1) == 0xFF;
    // Without a UTF-16 mark the bytes go back unchanged; nothing checks that they are valid UTF-8.
    if (!le && !be) return body;
    std::string out;
    auto put = [&](std::uint32_t c) { Engine::AppendUtf8(out, static_cast<char32_t>(c)); };

    // Reads the two bytes at i in the order the mark gave. The caller must make sure that i + 1 is
    // inside the body.
    auto unit = [&](std::size_t i) -> std::uint32_t {
        return le ? at(i) | (at(i + 1) << 8) : (at(i) << 8) | at(i + 1);
    };
    // Starts after the two mark bytes. An odd last byte cannot form a unit and is dropped.
    for (std::size_t i = 2; i + 1 < body.size(); i += 2) {
        std::uint32_t c = unit(i);
        // A high surrogate needs two more bytes for its partner, hence the check on i + 3.
        if (c >= 0xD800 && c < 0xDC00 && i + 3 < body.size()) {
            const std::uint32_t low = unit(i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra
                // step of i skips the low half, which would otherwise be handled again.
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        // A surrogate still here had no partner. It has no valid UTF-8 form, so the replacement
        // character U+FFFD takes its place.
        put(c >= 0xD800 && c < 0xE000 ? 0xFFFD : c);
    }
    return out;
}

/// The body of a text request: onSuccess on 200, onFail otherwise; a failing onSuccess is
/// followed by onFail.
void AnswerText(const HttpResponse& r, const std::string& url, const UtilHelper::OnText& onSuccess,
                const UtilHelper::OnText& onFail) {
    switch (Classify(r)) {
    case Outcome::Ok:
        // Decoding and the callback share the try, so both callbacks may run for one request. An
        // exception thrown by onFail itself is not caught here.
        try {
            onSuccess(BodyText(r.body));
        } catch (const std::exception& e) {
            LogFailure(url, e.what());
            onFail(e.what());
        }
        return;
    case Outcome::OtherStatus:
        LogStatus(r, url);
        onFail(StatusText(r));
        return;
    case Outcome::Failed:
        LogFailure(url, FailureText(r));
        onFail(FailureText(r));
        return;
    }
}

// Same three-way split as AnswerText, but a HEAD answer carries its result in one header, and
// onFail receives no text, so the reason is found in the log.
void AnswerHead(const HttpResponse& r, const std::string& url, const std::string& headName,
                const UtilHelper::OnHeader& onSuccess, const UtilHelper::OnDone& onFail) {
    switch (Classify(r)) {
    case Outcome::Ok:
        try {
            onSuccess(r.Header(headName));
        } catch (const std::exception& e) {
            LogFailure(url, e.what());
            onFail();
        }
        return;
    case Outcome::OtherStatus:
        LogStatus(r, url);
        onFail();
        return;
    case Outcome::Failed:
        LogFailure(url, FailureText(r));
        onFail();
        return;
    }
}

/// The file a download writes, beside its place; it goes again unless it was moved into place,
/// also when a reset ends the download midway.
class PartFile {
public:
    // Opens the part file at once and truncates any leftover of the same name. Failure shows
    // through Open, which must be true before Write or Place is called.
    explicit PartFile(std::string target)
        : target_(std::move(target))
        , part_(target_ + ".download")
        , file_(std::fopen(part_.c_str(), "wb")) {}
    // Closes before removing, since some platforms refuse to delete an open file. The error code
    // overload keeps a missing file from throwing out of the destructor.
    ~PartFile() {
        if (file_) std::fclose(file_);
        std::error_code ec;
        if (!placed_) std::filesystem::remove(part_, ec);
    }
    // A copy would close the same handle and remove the same part file a second time.
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;
    bool Open() const noexcept { return file_ != nullptr; }
    // A short write, for instance on a full disk, counts as failure.
    bool Write(const char* data, std::size_t n) { return std::fwrite(data, 1, n, file_) == n; }
    /// Closes it and moves it into place.
    bool Place() {
        // fclose flushes buffered data, so a write error may first show here, and then the file
        // must not be moved.
        const bool closed = std::fclose(file_) == 0;
        // Cleared whatever fclose returned, or the destructor would close the handle again.
        file_ = nullptr;
        std::error_code ec;
        // The rename replaces an existing target, so the old file stays in place until the new one
        // is complete.
        if (closed) std::filesystem::rename(part_, target_, ec);
        placed_ = closed && !ec;
        return placed_;
    }

private:
    // Declaration order matters: part_ is built from target_, and file_ is opened from part_.
    std::string target_, part_;
    std::FILE* file_;
    bool placed_ = false;
};

/// The download, a block of 4096 bytes a frame.
Engine::Sequence Download(Ref<HttpTransfer> t, std::string url, std::string savePath,
                          UtilHelper::OnText onSuccess, UtilHelper::OnText onFail) {
    while (!t->HasResponse() && !t->IsDone()) co_await Engine::NextFrame();
    if (!t->HasResponse() || t->Response().status != 200) {
        // A copy, taken before Abort, so the log and the callback report the answer as it stood.
        const HttpResponse head = t->Response();
        t->Abort();
        if (Classify(head) == Outcome::OtherStatus) {
            LogStatus(head, url);
            onFail(StatusText(head));
        } else {
            LogFailure(url, FailureText(head));
            onFail(FailureText(head));
        }
        co_return;
    }
    // Opened only after a 200, so a refused request creates no part file.
    PartFile file(savePath);
    bool written = file.Open();
    char buffer[4096];
    while (written) {
        // Reading nothing means either that data has yet to arrive or that the transfer is over;
        // IsDone tells them apart, and the first case waits a frame.
        const std::size_t n = t->Read(std::span<char>(buffer, sizeof buffer));
        if (n > 0)
            written = file.Write(buffer, n);
        else if (t->IsDone())
            break;
        co_await Engine::NextFrame();
    }
    const HttpResponse& end = t->Response();
    // The order counts: Place runs last, so a body cut short by an error or the sweep does not
    // replace the target.
    if (written && end.Completed() && file.Place()) {
        onSuccess(savePath);
        co_return;
    }
    t->Abort();
    // A completed transfer here means the disk side failed, at opening, writing or moving the
    // file.
    const std::string text = end.Completed() ? "cannot write " + savePath : FailureText(end);
    LogFailure(url, text);
    onFail(text);
}

// The application root runs the sweep every frame through its seam, filled as the program starts.
[[maybe_unused]] const bool kSweepConnected = [] {
    // Runs during static initialisation, so the seam is filled before main without a call from
    // elsewhere.
    Seams::Net::HttpSweep() = [] { UtilHelper::Update(); };
    return true;
}();

} // namespace

std::optional<std::string> UtilHelper::WebRequest(const std::string& url, float timeOut) {
    // Fetch hands back a finished response and no transfer, so an empty entry merely makes
    // PendingRequests count this call.
    _TaskHttpWebRequestList().emplace_back(nullptr);
    HttpResponse r = HttpClient::Fetch(SetUp(url, HttpMethod::Get, timeOut));
    switch (Classify(r)) {
    case Outcome::Ok:
        return BodyText(r.body);
    case Outcome::OtherStatus:
        LogStatus(r, url);
        return std::nullopt;
    case Outcome::Failed:
        LogFailure(url, FailureText(r));
        return std::nullopt;
    }
    return std::nullopt;
}

void UtilHelper::WebRequest_Async(const std::string& url, OnText onSuccess, OnText onFail, float timeOut) {
    // The callback copies the url and both handlers, because it may run after this call has
    // returned and its arguments are gone.
    Track(HttpClient::Main().Send(SetUp(url, HttpMethod::Get, timeOut),
                                  [url, onSuccess, onFail](const Ref<HttpTransfer>& t) {
                                      AnswerText(t->Response(), url, onSuccess, onFail);
                                  }));
}

void UtilHelper::WebHeadRequest(const std::string& url, const std::string& headName, OnHeader onSuccess,
                                OnDone onFail, float timeOut) {
    _TaskHttpWebRequestList().emplace_back(nullptr);
    AnswerHead(HttpClient::Fetch(SetUp(url, HttpMethod::Head, timeOut)), url, headName, onSuccess, onFail);
}

void UtilHelper::WebHeadRequest_Async(const std::string& url, const std::string& headName, OnHeader onSuccess,
                                      OnDone onFail, float timeOut) {
    Track(HttpClient::Main().Send(SetUp(url, HttpMethod::Head, timeOut),
                                  [url, headName, onSuccess, onFail](const Ref<HttpTransfer>& t) {
                                      AnswerHead(t->Response(), url, headName, onSuccess, onFail);
                                  }));
}

void UtilHelper::DownloadRequest_Async(const std::string& url, const std::string& savePath, OnText onSuccess,
                                       OnText onFail, float timeOut) {
    ::FilePathOperation::CreatePath(std::filesystem::path(savePath).parent_path().string());
    HttpRequest r = SetUp(url, HttpMethod::Get, timeOut);
    // The body is taken through Read in Download instead of arriving whole; the window matches the
    // size of its buffer.
    r.pullBody = true;
    r.pullWindow = 4096;
    // No completion callback is passed, since the Download sequence polls the transfer itself.
    auto t = Track(HttpClient::Main().Send(std::move(r)));
    Detail::SequenceHost()->StartSequence(
        Download(t, url, savePath, std::move(onSuccess), std::move(onFail)));
}

void UtilHelper::Update() {
    // Entries leave by age alone, so a request that finished early stays listed until it passes
    // the limit.
    auto& list = _TaskHttpWebRequestList();
    std::erase_if(list, [](TaskHttpWebRequest& e) { return e.CheckTimeOut(); });
}

// Counts requests begun within about the last five seconds of game time, finished ones included.
std::size_t UtilHelper::PendingRequests() {
    return _TaskHttpWebRequestList().size();
}

} // namespace Util
