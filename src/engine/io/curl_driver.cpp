/*
 * Runs HTTP transfers on libcurl's multi interface and answers local files and zip entries as if a
 * server had sent them. A CurlTransfer holds one request, its response and a snapshot of the
 * shared settings; CurlDriver::Add starts its clock and queues it. Perform must then be called
 * repeatedly: it runs local transfers to their end, lets libcurl move the network ones, applies
 * the time limits and hands back what has ended. libcurl reports through the trampolines into the
 * transfer's On... methods, which fill the response, the sink or the pull buffer. Finish settles
 * the result once, and the first error recorded stays.
 */
#include "engine/io/curl_driver.h"

#include "engine/base/error.h"
#include "engine/base/log.h"
#include "engine/io/http_status.h"
#include "engine/io/zip_archive.h"
#include "engine/platform/app_manifest.h"
#include "engine/platform/folders.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <curl/curl.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <mutex>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Engine::IoDetail {
namespace fs = std::filesystem;

// ----- settings

struct ClientConfig {
    // Transfers hold this object through a shared pointer to const, so a later Configure changes
    // nothing for those already made.
    HttpSettings settings;
    // One reference to each certificate is owned here and released by the destructor. The store of
    // a TLS context takes its own reference, so the two lifetimes are independent.
    std::vector<X509*> authorities;
    ~ClientConfig() {
        for (X509* cert : authorities) X509_free(cert);
    }
};

namespace {
// libcurl's global setup has to come before the first handle. Both CurlTransfer::Setup and the
// CurlDriver constructor call this, and the once flag makes the order and the thread irrelevant.
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        // A peer that closes while a TLS record is written must give an error, not end the game.
        struct sigaction old{};
        // Only the default action is replaced; a handler the program has installed itself stays in
        // place.
        if (::sigaction(SIGPIPE, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) ::signal(SIGPIPE, SIG_IGN);
    });
}

// Builds a complete configuration or throws IoError, without touching g_config, so callers can
// publish the result only after it has succeeded.
std::shared_ptr<const ClientConfig> MakeConfig(const HttpSettings& settings) {
    auto config = std::make_shared<ClientConfig>();
    config->settings = settings;
    // libcurl reads a limit of 0 as no limit at all, so anything below 1 becomes 1.
    if (config->settings.maxConnectionsPerHost < 1) config->settings.maxConnectionsPerHost = 1;
    if (!settings.extraAuthority.empty()) {
        std::string pem;
        {
            int fd = ::open(settings.extraAuthority.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                throw IoError(fmt::format("cannot read the certificate authority {}: {}",
                                          settings.extraAuthority.string(), std::strerror(errno)));
            char buffer[8192];
            ssize_t n;
            while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
                pem.append(buffer, static_cast<std::size_t>(n));
            ::close(fd);
        }
        // The BIO reads straight from pem without copying it, so pem has to outlive the BIO.
        BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
        // A bundle may hold several certificates. The loop takes them in turn and stops when no
        // further one can be read.
        while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr))
            config->authorities.push_back(cert);
        BIO_free(bio);
        // The read that ends the loop leaves an error in OpenSSL's queue for this thread. It is
        // cleared so that a later TLS call does not report it as its own.
        ERR_clear_error();
        if (config->authorities.empty())
            throw IoError(fmt::format("the certificate authority {} holds no certificate",
                                      settings.extraAuthority.string()));
    }
    return config;
}

// Guards the g_config pointer. The configuration behind it is not changed once published, so
// holders of the shared pointer read it without the lock.
std::mutex g_configLock;
std::shared_ptr<const ClientConfig> g_config;
} // namespace

// The first call settles the configuration, and it then stays until Configure replaces it; a
// manifest that becomes current later is not looked at. The lock is held while the manifest and
// the certificate file are read, so concurrent first callers wait for one result.
std::shared_ptr<const ClientConfig> CurrentConfig() {
    std::lock_guard lock(g_configLock);
    if (!g_config) {
        HttpSettings settings;
        if (AppManifest::HasCurrent()) {
            try {
                // An Error from either step leaves g_config null, so the defaults below are stored
                // instead. The problem is therefore logged once and not for every request.
                settings = HttpSettings::FromManifest(AppManifest::Current(),
                                                      Folders::IsSetUp() ? Folders::Data() : fs::path());
                g_config = MakeConfig(settings);
            } catch (const Error& e) {
                Log::Error("HTTP settings of app.json are not used: " + e.Message());
            }
        }
        if (!g_config) g_config = MakeConfig(HttpSettings{});
    }
    return g_config;
}

int MaxConnectionsPerHost(const ClientConfig& config) noexcept {
    return config.settings.maxConnectionsPerHost;
}

} // namespace Engine::IoDetail

namespace Engine {
namespace fs = std::filesystem;

// Keys that are absent keep the defaults of HttpSettings where one is passed along. A relative
// authority is taken from appFolder: "certs/ca.pem" with "/data" gives "/data/certs/ca.pem". With
// no appFolder it stays relative to the working directory.
HttpSettings HttpSettings::FromManifest(const AppManifest& manifest, const fs::path& appFolder) {
    HttpSettings s;
    std::string authority = manifest.GetString("http.extraAuthority");
    if (!authority.empty()) {
        s.extraAuthority = authority;
        if (s.extraAuthority.is_relative() && !appFolder.empty())
            s.extraAuthority = appFolder / s.extraAuthority;
    }
    s.maxConnectionsPerHost = manifest.GetInt("http.maxConnectionsPerHost", s.maxConnectionsPerHost);
    s.proxy = manifest.GetString("http.proxy");
    s.userAgent = manifest.GetString("http.userAgent", s.userAgent);
    return s;
}

void HttpClient::Configure(const HttpSettings& settings) {
    // Built before the lock is taken: if the certificate cannot be read, the exception leaves the
    // old configuration in force, and no other thread waits for the file.
    auto config = IoDetail::MakeConfig(settings);
    std::lock_guard lock(IoDetail::g_configLock);
    IoDetail::g_config = std::move(config);
}

HttpSettings HttpClient::Settings() {
    return IoDetail::CurrentConfig()->settings;
}

} // namespace Engine

namespace Engine::IoDetail {

// ----- local addresses

namespace {
// Where a local address points, already percent-decoded. For an archive, entry is the name inside
// the file; it stays empty if the address had no "!/".
struct LocalAddress {
    fs::path file;
    std::string entry; // inside a zip, for jar:file:
    bool inArchive = false;
};

// Turns "a%20b" into "a b". A percent sign without two hex digits after it is kept as it stands,
// so "100%" comes out unchanged, and a plus sign is not turned into a space.
std::string PercentDecode(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string_view StripHost(std::string_view rest) {
    if (rest.starts_with("localhost/")) rest.remove_prefix(9);
    return rest;
}

LocalAddress ParseLocal(std::string_view url) {
    LocalAddress a;
    if (url.starts_with("jar:file://")) {
        std::string_view rest = StripHost(url.substr(11));
        std::size_t bang = rest.find("!/");
        a.inArchive = true;
        if (bang == std::string_view::npos) {
            a.file = PercentDecode(rest);
        } else {
            a.file = PercentDecode(rest.substr(0, bang));
            a.entry = PercentDecode(rest.substr(bang + 2));
        }
    } else if (url.starts_with("file://")) {
        a.file = PercentDecode(StripHost(url.substr(7)));
    } else {
        a.file = std::string(url);
    }
    return a;
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}
} // namespace

bool IsLocalAddress(std::string_view url) noexcept {
    if (url.starts_with("file://") || url.starts_with("jar:file://")) return true;
    std::size_t colon = url.find("://");
    if (colon == std::string_view::npos) return true;
    // A scheme is letters, digits, '+', '-', '.'; anything else before "://" makes a path.
    for (char c : url.substr(0, colon))
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return true;
    return false;
}

// ----- one transfer

namespace {
std::size_t HeaderTrampoline(char* data, std::size_t size, std::size_t count, void* self) {
    return static_cast<CurlTransfer*>(self)->OnHeader(data, size * count);
}
std::size_t BodyTrampoline(char* data, std::size_t size, std::size_t count, void* self) {
    return static_cast<CurlTransfer*>(self)->OnBody(data, size * count);
}
// libcurl aborts the transfer on any nonzero return, so this one only observes; cancelling goes
// through CurlDriver::Cancel.
int ProgressTrampoline(void* self, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal,
                       curl_off_t ulNow) {
    static_cast<CurlTransfer*>(self)->OnProgress(dlTotal, dlNow, ulTotal, ulNow);
    return 0;
}
int PrereqTrampoline(void* self, char*, char*, int, int) {
    static_cast<CurlTransfer*>(self)->OnRequestSent();
    return CURL_PREREQFUNC_OK;
}
CURLcode SslTrampoline(CURL*, void* sslContext, void* self) {
    static_cast<CurlTransfer*>(self)->OnSslContext(sslContext);
    return CURLE_OK;
}

// Sorts libcurl's result into the errors callers know. The request's own time limits are not set
// in libcurl but kept by CheckTime. A write error appears here as Sink, yet when OnBody has
// already recorded something more exact, such as TooLarge, Finish keeps that.
HttpError ErrorOfCode(CURLcode code) {
    switch (code) {
    case CURLE_OK:
        return HttpError::None;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return HttpError::CannotResolve;
    case CURLE_COULDNT_CONNECT:
        return HttpError::CannotConnect;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return HttpError::Certificate;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_TOO_MANY_REDIRECTS:
    case CURLE_URL_MALFORMAT:
        return HttpError::Refused;
    case CURLE_OPERATION_TIMEDOUT:
        return HttpError::ReadTimeout;
    case CURLE_ABORTED_BY_CALLBACK:
        return HttpError::Aborted;
    case CURLE_WRITE_ERROR:
        return HttpError::Sink;
    default:
        return HttpError::Transport;
    }
}
} // namespace

// Misuse by the caller throws ArgumentError, while an address of an unsupported scheme becomes a
// finished transfer with an error, so it reaches the caller by the same path as a network failure.
// Local addresses get no libcurl handle.
CurlTransfer::CurlTransfer(HttpRequest request, std::shared_ptr<const ClientConfig> config)
    : request_(std::move(request))
    , config_(std::move(config)) {
    if (request_.url.empty()) throw ArgumentError("an HTTP request needs an address");
    if (request_.pullBody && request_.sink) throw ArgumentError("a pulled body cannot also go to a sink");
    response_.url = request_.url;
    local_ = IsLocalAddress(request_.url);
    if (!local_) {
        std::string scheme = Lower(std::string_view(request_.url).substr(0, request_.url.find("://")));
        if (scheme != "http" && scheme != "https") {
            // Already done before it is added: CurlDriver::Add skips libcurl for it, and the next
            // Perform returns it.
            done_ = true;
            response_.error = HttpError::Refused;
            response_.errorText =
                fmt::format("Refused: only http and https are spoken, not {} ({})", scheme, request_.url);
            return;
        }
        Setup();
    }
}

// The easy handle goes first because it still refers to the header list and the form. It must have
// left the multi handle by then, which Perform, Cancel and the driver's destructor see to.
CurlTransfer::~CurlTransfer() {
    if (easy_) curl_easy_cleanup(easy_);
    if (headerList_) curl_slist_free_all(static_cast<curl_slist*>(headerList_));
    if (mime_) curl_mime_free(static_cast<curl_mime*>(mime_));
}

// Prepares the easy handle from the request and the settings. libcurl keeps raw pointers to this
// object, its error buffer and the request body, so the transfer has to stay at one address until
// the handle is cleaned up.
void CurlTransfer::Setup() {
    GlobalInit();
    CURL* e = curl_easy_init();
    if (!e) throw IoError("cannot make an HTTP transfer");
    easy_ = e;
    const HttpSettings& s = config_->settings;
    curl_easy_setopt(e, CURLOPT_URL, request_.url.c_str());
    // Lets Perform find the transfer again from the bare handle in a completion message.
    curl_easy_setopt(e, CURLOPT_PRIVATE, this);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // The scheme check in the constructor sees only the first address; this holds redirects to the
    // same two schemes.
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, request_.followRedirects ? 1L : 0L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
    // Keeps libcurl from using signals for its timeouts, which would disturb a program with
    // several threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!config_->authorities.empty()) {
        curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, SslTrampoline);
        curl_easy_setopt(e, CURLOPT_SSL_CTX_DATA, this);
    }
    curl_easy_setopt(e, CURLOPT_PROXY, s.proxy.c_str());
    curl_easy_setopt(e, CURLOPT_USERAGENT, s.userAgent.c_str());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorBuffer_);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, HeaderTrampoline);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, BodyTrampoline);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
    // Progress calls are off by default. OnProgress needs them to see an upload move, and
    // CheckTime relies on that.
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, ProgressTrampoline);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, PrereqTrampoline);
    curl_easy_setopt(e, CURLOPT_PREREQDATA, this);
    curl_easy_setopt(e, CURLOPT_TCP_KEEPALIVE, 1L);
    // A body that streams into a sink (a file, mostly) is taken in large pieces: fewer calls
    // for each megabyte, at 256 KiB for each connection that is in use.
    if (request_.sink) curl_easy_setopt(e, CURLOPT_BUFFERSIZE, 256L * 1024);

    curl_slist* headers = nullptr;
    for (const auto& [name, value] : request_.headers)
        headers = curl_slist_append(headers, (name + ": " + value).c_str());
    switch (request_.method) {
    case HttpMethod::Get:
        break;
    case HttpMethod::Head:
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
        break;
    case HttpMethod::Post:
        // An empty "Expect:" removes the header libcurl may add by itself, which would hold a
        // larger body back until the server answers with 100 or a wait runs out.
        headers = curl_slist_append(headers, "Expect:");
        if (!request_.form.empty()) {
            curl_mime* mime = curl_mime_init(e);
            mime_ = mime;
            for (const auto& part : request_.form) {
                curl_mimepart* p = curl_mime_addpart(mime);
                curl_mime_name(p, part.name.c_str());
                if (!part.file.empty()) {
                    if (curl_mime_filedata(p, part.file.c_str()) != CURLE_OK)
                        throw IoError("cannot read " + part.file.string() + " for a form");
                } else {
                    curl_mime_data(p, part.value.data(), part.value.size());
                }
                if (!part.fileName.empty()) curl_mime_filename(p, part.fileName.c_str());
                if (!part.contentType.empty()) curl_mime_type(p, part.contentType.c_str());
            }
            curl_easy_setopt(e, CURLOPT_MIMEPOST, mime);
        } else {
            // With the size given, the body may contain zero bytes. POSTFIELDS does not copy the
            // data; request_ keeps it alive as long as the handle.
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request_.body.size()));
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, request_.body.data());
            std::string type =
                request_.contentType.empty() ? "application/octet-stream" : request_.contentType;
            headers = curl_slist_append(headers, ("Content-Type: " + type).c_str());
        }
        break;
    }
    headerList_ = headers;
    if (headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers);
    // Both ends are inclusive, as in HTTP: from 100 to 199 asks for 100 bytes, and from 100
    // without an end sends "100-", the rest of the file.
    if (request_.rangeFrom >= 0) {
        std::string range = request_.rangeTo >= 0 ? fmt::format("{}-{}", request_.rangeFrom, request_.rangeTo)
                                                  : fmt::format("{}-", request_.rangeFrom);
        curl_easy_setopt(e, CURLOPT_RANGE, range.c_str()); // copied by the library
    }
}

// Sets all three times alike, so connectTimeout counts from the moment the driver accepted the
// transfer and not from its construction.
void CurlTransfer::Start(double now) {
    now_ = started_ = activity_ = now;
}

// Called by libcurl once for each header line, for every response of a redirect chain. Returning
// anything but size would abort the transfer.
std::size_t CurlTransfer::OnHeader(const char* data, std::size_t size) {
    std::string_view line(data, size);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    activity_ = now_;
    if (line.starts_with("HTTP/")) {
        // A new response: an interim one, a redirect, or the final one.
        response_.headers.clear();
        // "HTTP/1.1 404 Not Found" gives 404 and "Not Found". HTTP/2 sends no reason, so for
        // "HTTP/2 404" the phrase comes from HttpReasonPhrase. At most three digits are read,
        // which also rules out overflow.
        std::size_t sp = line.find(' ');
        std::string_view rest = sp == std::string_view::npos ? std::string_view() : line.substr(sp + 1);
        int status = 0;
        std::size_t i = 0;
        while (i < rest.size() && std::isdigit(static_cast<unsigned char>(rest[i])) && i < 3)
            status = status * 10 + (rest[i++] - '0');
        std::string_view reason = i < rest.size() ? rest.substr(i) : std::string_view();
        while (!reason.empty() && reason.front() == ' ') reason.remove_prefix(1);
        while (!reason.empty() && reason.back() == ' ') reason.remove_suffix(1);
        response_.status = status;
        response_.reason = reason.empty() ? std::string(HttpReasonPhrase(status)) : std::string(reason);
        inHeaders_ = true;
    } else if (!line.empty()) {
        std::size_t colon = line.find(':');
        if (colon != std::string_view::npos) {
            std::string_view value = line.substr(colon + 1);
            while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
            while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
            response_.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
        }
    } else {
        // The blank line ends this response's header block; CheckTime uses the flag to recognise
        // an interim response still being received.
        inHeaders_ = false;
    }
    return size;
}

// Runs once, before the first body byte, or from Finish when a successful response had no body.
// The headers must be complete, since the expected length comes from them. A sink that throws is
// only recorded, as exceptions must not pass through libcurl's C frames.
void CurlTransfer::BeginBody() {
    begun_ = true;
    progress_.expected = response_.ContentLength();
    if (request_.method == HttpMethod::Head) progress_.expected = 0;
    if (request_.sink) {
        try {
            request_.sink->Begin(response_);
        } catch (const std::exception& ex) {
            response_.error = HttpError::Sink;
            response_.errorText = fmt::format("Sink: {} ({})", DescribeException(ex), request_.url);
        }
    }
}

// Takes one piece of body. Returning 0 makes libcurl stop with a write error; the reason has been
// stored in response_ beforehand, so Finish reports that and not the general code.
std::size_t CurlTransfer::OnBody(const char* data, std::size_t size) {
    if (!begun_) BeginBody();
    if (response_.error != HttpError::None) return 0; // a sink that failed in Begin
    if (request_.pullBody) {
        // This test must come before anything is stored, because libcurl delivers the same piece
        // again after a pause. The window is checked before the piece is added, so it can be
        // passed by one piece: with a window of 100 and 90 unread bytes, a piece of 50 still goes
        // in.
        if (Available() >= request_.pullWindow) {
            paused = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        if (pulledAt_ > 0 && pulledAt_ == pulled_.size()) {
            pulled_.clear();
            pulledAt_ = 0;
        }
        pulled_.append(data, size);
    } else if (request_.sink) {
        try {
            request_.sink->Write(std::string_view(data, size));
        } catch (const std::exception& ex) {
            response_.error = HttpError::Sink;
            response_.errorText = fmt::format("Sink: {} ({})", DescribeException(ex), request_.url);
            return 0;
        }
    } else {
        // Checked before appending, so the body never grows past the limit. With a limit of 10 and
        // 8 bytes held, 2 more are accepted and 3 are refused.
        if (request_.maxBodySize > 0 &&
            static_cast<std::int64_t>(response_.body.size() + size) > request_.maxBodySize) {
            response_.error = HttpError::TooLarge;
            response_.errorText = fmt::format("TooLarge: the body is longer than {} bytes ({})",
                                              request_.maxBodySize, request_.url);
            return 0;
        }
        response_.body.append(data, size);
    }
    response_.bodyBytes += static_cast<std::int64_t>(size);
    progress_.received = response_.bodyBytes;
    activity_ = now_;
    return size;
}

void CurlTransfer::OnProgress(std::int64_t, std::int64_t, std::int64_t ulTotal, std::int64_t ulNow) {
    progress_.toSend = ulTotal;
    progress_.sent = ulNow;
    // libcurl also calls this when nothing has moved, so only a changed count is activity;
    // otherwise a stalled upload would never time out.
    if (ulNow != lastUpload_) {
        lastUpload_ = ulNow;
        activity_ = now_;
    }
}

// libcurl calls this when the connection stands and the request is about to go out. It ends the
// connect phase for CheckTime, and a followed redirect starts the response wait afresh.
void CurlTransfer::OnRequestSent() {
    sent_ = true;
    sentAt_ = activity_ = now_;
}

void CurlTransfer::OnSslContext(void* sslContext) {
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
    // These come in addition to the authorities already in the store, so public servers are still
    // verified as usual.
    for (X509* cert : config_->authorities) X509_STORE_add_cert(store, cert); // a repeat is harmless
    ERR_clear_error();
}

// Picks the limit for the phase the transfer is in: connecting, waiting for an answer, or reading
// the body. A limit of zero or less switches that check off. It changes nothing itself; Perform
// cancels the transfer when an error comes back.
HttpError CurlTransfer::CheckTime(double now, std::string& text) const {
    const HttpRequest& r = request_;
    if (!sent_) {
        if (r.connectTimeout > 0 && now - started_ > r.connectTimeout) {
            text = fmt::format("ConnectTimeout: no connection within {} s ({})", r.connectTimeout, r.url);
            return HttpError::ConnectTimeout;
        }
    } else if (!HasResponse() || (inHeaders_ && response_.status < 200)) {
        // The wait counts from the later of sending and the last activity, so a long upload does
        // not use it up. Sent at 5 s, last upload progress at 12 s and a limit of 30 s: the error
        // comes after 42 s, not 35 s.
        if (r.responseTimeout > 0 && now - std::max(sentAt_, activity_) > r.responseTimeout) {
            text = fmt::format("ResponseTimeout: no answer within {} s ({})", r.responseTimeout, r.url);
            return HttpError::ResponseTimeout;
        }
    } else if (r.readTimeout > 0 && !paused && now - activity_ > r.readTimeout) {
        text = fmt::format("ReadTimeout: no data for {} s ({})", r.readTimeout, r.url);
        return HttpError::ReadTimeout;
    }
    // Catches an upload that stalls before responseTimeout is reached: with limits of 10 s for
    // reading and 60 s for the response, it ends after 10 s without movement.
    if (sent_ && !HasResponse() && r.readTimeout > 0 && progress_.sent < progress_.toSend &&
        now - activity_ > r.readTimeout) {
        text =
            fmt::format("ReadTimeout: the request's body did not move for {} s ({})", r.readTimeout, r.url);
        return HttpError::ReadTimeout;
    }
    return HttpError::None;
}

// The single end of a transfer, whether it succeeded, failed, timed out or was cancelled. Later
// calls do nothing, and an error stored earlier by a callback wins over the one passed in.
void CurlTransfer::Finish(HttpError error, std::string text) {
    if (done_) return;
    done_ = true;
    if (response_.error == HttpError::None && error != HttpError::None) {
        response_.error = error;
        response_.errorText = std::move(text);
    }
    // An empty but successful body never reached OnBody, so the sink gets its Begin here, before
    // End.
    if (!begun_ && response_.error == HttpError::None) BeginBody();
    if (response_.error == HttpError::None && progress_.expected < 0) progress_.expected = progress_.received;
    // End is called after failures too, so a sink can clean up. If it throws then, the first error
    // is kept.
    if (request_.sink) {
        try {
            request_.sink->End(response_);
        } catch (const std::exception& ex) {
            if (response_.error == HttpError::None) {
                response_.error = HttpError::Sink;
                response_.errorText = fmt::format("Sink: {} ({})", DescribeException(ex), request_.url);
            }
        }
    }
}

void CurlTransfer::FinishWithCode(int code) {
    auto c = static_cast<CURLcode>(code);
    // After redirects this is the address that really answered. The pointer belongs to the handle,
    // so the text is copied at once.
    char* effective = nullptr;
    if (curl_easy_getinfo(easy_, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
        response_.url = effective;
    HttpError error = ErrorOfCode(c);
    std::string text;
    if (error != HttpError::None)
        text = fmt::format("{}: {} ({})", HttpErrorName(error),
                           errorBuffer_[0] ? errorBuffer_ : curl_easy_strerror(c), response_.url);
    Finish(error, std::move(text));
}

// Copies out what is buffered and does not wait; 0 means there is nothing to read at the moment,
// which alone does not say that the body has ended.
std::size_t CurlTransfer::Read(std::span<char> buffer) {
    std::size_t n = std::min(buffer.size(), Available());
    std::memcpy(buffer.data(), pulled_.data() + pulledAt_, n);
    pulledAt_ += n;
    if (pulledAt_ == pulled_.size()) {
        pulled_.clear();
        pulledAt_ = 0;
    }
    // Reading below the window lets libcurl continue. The copy is complete by then, which matters
    // because resuming can append to pulled_ before it returns.
    if (paused && driver && Available() < request_.pullWindow)
        static_cast<CurlDriver*>(driver)->Resume(*this);
    return n;
}

// Produces status, headers, range handling and body for a local address in one call, blocking
// until all of it is delivered. A file that cannot be opened ends as HttpError::File, not as a
// 404.
void CurlTransfer::RunLocal() {
    LocalAddress a = ParseLocal(request_.url);
    std::string entryBytes; // an entry of an archive is read whole
    int fd = -1;
    std::int64_t size = 0;
    try {
        if (a.inArchive) {
            ZipReader zip(a.file);
            std::int64_t index = zip.Find(a.entry);
            if (index < 0 || zip.Entry(index).isFolder)
                throw IoError(fmt::format("\"{}\" is not in {}", a.entry, a.file.string()));
            entryBytes = zip.Read(index);
            size = static_cast<std::int64_t>(entryBytes.size());
        } else {
            fd = ::open(a.file.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                throw IoError(fmt::format("cannot open {}: {}", a.file.string(), std::strerror(errno)));
            struct stat st{};
            if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
                ::close(fd);
                throw IoError(fmt::format("cannot read {}: it is a folder", a.file.string()));
            }
            size = static_cast<std::int64_t>(st.st_size);
        }
    } catch (const IoError& e) {
        Finish(HttpError::File, "File: " + e.Message());
        return;
    }
    // Closes the descriptor on every way out from here on. It is -1 for an archive entry, where
    // there is nothing to close.
    struct Closer {
        int fd;
        ~Closer() {
            if (fd >= 0) ::close(fd);
        }
    } closer{fd};

    // The last byte is inclusive, so an empty file has to = -1 and a length of 0. For 100 bytes, a
    // range of 90 to 200 is cut to "bytes 90-99/100" with length 10, while a start at 100 gives
    // 416 and an empty body.
    std::int64_t from = 0, to = size - 1;
    response_.status = 200;
    if (request_.rangeFrom >= 0) {
        from = request_.rangeFrom;
        if (request_.rangeTo >= 0) to = std::min(to, request_.rangeTo);
        if (from >= size || from > to) {
            response_.status = 416;
            response_.headers.emplace_back("Content-Range", fmt::format("bytes */{}", size));
            from = 0;
            to = -1;
        } else {
            response_.status = 206;
            response_.headers.emplace_back("Content-Range", fmt::format("bytes {}-{}/{}", from, to, size));
        }
    }
    response_.reason = HttpReasonPhrase(response_.status);
    response_.headers.emplace_back("Content-Length",
                                   std::to_string(std::max<std::int64_t>(to - from + 1, 0)));
    sent_ = true;
    // Comes after Content-Length is in place, because BeginBody reads the expected size from it
    // and shows the response to the sink.
    BeginBody();
    // Done only after the headers were made: HEAD still reports the real length but delivers
    // nothing.
    if (request_.method == HttpMethod::Head) to = from - 1;
    // Local bodies arrive at once, whatever the pull window.
    auto deliver = [&](const char* data, std::size_t n) {
        if (request_.pullBody) {
            pulled_.append(data, n);
            response_.bodyBytes += static_cast<std::int64_t>(n);
            progress_.received = response_.bodyBytes;
        } else {
            OnBody(data, n);
        }
    };
    if (fd < 0) {
        if (to >= from) deliver(entryBytes.data() + from, static_cast<std::size_t>(to - from + 1));
    } else {
        char buffer[65536];
        std::int64_t at = from;
        // Stops early when the sink fails, since OnBody has then stored the error and the final
        // Finish keeps it.
        while (at <= to && response_.error == HttpError::None) {
            auto want = static_cast<std::size_t>(std::min<std::int64_t>(to - at + 1, sizeof buffer));
            ssize_t n = ::pread(fd, buffer, want, at);
            if (n < 0 && errno == EINTR) continue;
            // The size was taken when the file was opened. Reading 0 bytes before that point means
            // it shrank meanwhile, which is an error because the promised Content-Length can no
            // longer be met.
            if (n <= 0) {
                Finish(HttpError::File, fmt::format("File: cannot read {}: {}", a.file.string(),
                                                    n < 0 ? std::strerror(errno) : "it became shorter"));
                return;
            }
            deliver(buffer, static_cast<std::size_t>(n));
            at += n;
        }
    }
    Finish(HttpError::None, {});
}
// ----- the pool

CurlDriver::CurlDriver(Clock clock, int maxConnectionsPerHost)
    : clock_(std::move(clock)) {
    GlobalInit();
    multi_ = curl_multi_init();
    if (!multi_) throw IoError("cannot make an HTTP connection pool");
    SetMaxConnectionsPerHost(maxConnectionsPerHost);
}

// Unfinished transfers end as Aborted, so their sinks still get End. Callers may keep a transfer
// longer than the driver; clearing the back pointer stops its Read from resuming on a pool that is
// gone.
CurlDriver::~CurlDriver() {
    for (auto& t : transfers_) {
        if (t->easy_ && !t->done_) curl_multi_remove_handle(multi_, t->easy_);
        t->Finish(HttpError::Aborted, "Aborted: the HTTP client shut down (" + t->request_.url + ")");
        t->driver = nullptr;
    }
    curl_multi_cleanup(multi_);
}

void CurlDriver::SetMaxConnectionsPerHost(int count) {
    curl_multi_setopt(multi_, CURLMOPT_MAX_HOST_CONNECTIONS, static_cast<long>(std::max(count, 1)));
}

// Does not throw when libcurl rejects the handle: the transfer is finished with an error and still
// queued, so the caller receives it from Perform like any other.
void CurlDriver::Add(std::shared_ptr<CurlTransfer> transfer) {
    transfer->driver = this;
    transfer->Start(clock_());
    if (!transfer->done_ && transfer->easy_) {
        CURLMcode rc = curl_multi_add_handle(multi_, transfer->easy_);
        if (rc != CURLM_OK) transfer->Finish(HttpError::Transport, curl_multi_strerror(rc));
    }
    transfers_.push_back(std::move(transfer));
}

void CurlDriver::Remove(CurlTransfer& t) {
    if (t.easy_) curl_multi_remove_handle(multi_, t.easy_);
}

// The handle leaves the pool before Finish, so no callback can follow the sink's End. The transfer
// stays in the list until the next Perform returns it.
void CurlDriver::Cancel(CurlTransfer& t, HttpError error, std::string text) {
    if (t.done_) return;
    Remove(t);
    t.Finish(error, std::move(text));
}

void CurlDriver::Resume(CurlTransfer& t) {
    if (!t.paused || t.done_) return;
    // Cleared before curl_easy_pause, which may call OnBody at once; that call may need to set the
    // flag again. The fresh activity time keeps the pause from counting towards readTimeout.
    t.paused = false;
    t.activity_ = t.now_ = clock_();
    curl_easy_pause(t.easy_, CURLPAUSE_CONT);
}

// One round of work, returning each ended transfer once, including those refused or cancelled
// since the last call. Sinks run inside these loops, so they must not call Add on this driver,
// which would change transfers_ during the iteration.
std::vector<std::shared_ptr<CurlTransfer>> CurlDriver::Perform() {
    std::vector<std::shared_ptr<CurlTransfer>> ended;
    if (transfers_.empty()) return ended;
    double now = clock_();
    bool network = false;
    for (auto& t : transfers_) {
        t->now_ = now;
        if (t->done_) continue;
        if (t->local_)
            t->RunLocal();
        else
            network = true;
    }
    if (network) {
        int running = 0;
        curl_multi_perform(multi_, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            CurlTransfer* t = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
            // Read before Remove, because taking the handle out of the pool invalidates the
            // message.
            CURLcode code = msg->data.result;
            if (!t) continue;
            Remove(*t);
            t->FinishWithCode(code);
        }
        // Time limits come after libcurl has run, so data that arrived in this round counts as
        // activity before anything is judged late.
        for (auto& t : transfers_) {
            if (t->done_ || t->local_) continue;
            std::string text;
            HttpError late = t->CheckTime(now, text);
            if (late != HttpError::None) Cancel(*t, late, std::move(text));
        }
    }
    // The order is not kept by the partition, so ended transfers may come back in a different
    // order from the one they were added in.
    auto keep = std::partition(transfers_.begin(), transfers_.end(), [](const auto& t) { return !t->done_; });
    for (auto it = keep; it != transfers_.end(); ++it) {
        (*it)->driver = nullptr;
        ended.push_back(std::move(*it));
    }
    transfers_.erase(keep, transfers_.end());
    return ended;
}

// Sleeps until a socket is ready, Wakeup is called or the time is over; 0.25 becomes 250 ms, and
// the clamp keeps negative or huge values within 0 to 60 s.
void CurlDriver::Wait(double seconds) {
    for (const auto& t : transfers_)
        if (t->done_ || t->local_) return; // Perform has work at once
    int ms = static_cast<int>(std::clamp(seconds, 0.0, 60.0) * 1000);
    curl_multi_poll(multi_, nullptr, 0, ms, nullptr);
}

// Unlike the other calls on the multi handle, libcurl allows this one from another thread while
// Wait is blocked in curl_multi_poll.
void CurlDriver::Wakeup() noexcept {
    curl_multi_wakeup(multi_);
}

} // namespace Engine::IoDetail
