/*
 * Runs a small HTTP/1.1 server on loopback, plain or TLS, whose replies can stall, break off or
 * lie about their length on request, and writes the certificates for the TLS case. One thread
 * accepts connections and starts a thread for each; that thread reads a request, records it, finds
 * a handler by path, and writes the reply until either side ends the connection. lock_ guards the
 * routes, the request log and the lists of threads and sockets, while changed_ wakes waiting tests
 * and stalled replies. Stopping shuts the sockets down first and then joins the threads, so
 * nothing still uses them when they are closed.
 */
#include "devserver/lib/test_http_server.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace Engine::Testing {
namespace fs = std::filesystem;

namespace {
// Compares without regard to ASCII case, as header names need. The casts matter because
// std::tolower is undefined for a negative char.
bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Used when a reply brings no reason of its own. A code that is not listed, such as 403, still
// gets a phrase, since clients go by the number.
const char* Phrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 206:
        return "Partial Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    case 416:
        return "Range Not Satisfiable";
    case 500:
        return "Internal Server Error";
    default:
        return "Whatever";
    }
}

// ----- certificates

EVP_PKEY* NewKey() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    if (!key) throw std::runtime_error("cannot make a key");
    return key;
}

// Builds the extension from OpenSSL's text form. The context carries subject and issuer because
// "hash" and "keyid" values are computed from their keys. X509_add_ext stores a copy, so the one
// made here is freed; -1 appends it after those already there.
void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext) throw std::runtime_error("cannot make an extension");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// Without an issuer the certificate signs itself with its own key. The caller owns the result, and
// the keys stay the caller's.
X509* NewCertificate(const char* commonName, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey, bool authority,
                     long serial) {
    X509* cert = X509_new();
    // Versions count from zero, so 2 means X.509 v3, the version that has extensions.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    // Starting an hour in the past keeps a slightly slow clock from rejecting a new certificate.
    // It runs out 30 days from now.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600L * 24 * 30);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName),
                               -1, -1, 0);
    X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
    X509_set_pubkey(cert, key);
    X509* signer = issuer ? issuer : cert;
    // The order counts: the subject key identifier hashes the public key set above, and in a
    // self-signed certificate the authority key identifier is taken from the subject key
    // identifier just added.
    AddExtension(cert, signer, NID_subject_key_identifier, "hash");
    AddExtension(cert, signer, NID_authority_key_identifier, "keyid:always");
    if (authority) {
        AddExtension(cert, signer, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        AddExtension(cert, signer, NID_basic_constraints, "critical,CA:FALSE");
        AddExtension(cert, signer, NID_key_usage, "critical,digitalSignature,keyEncipherment");
        AddExtension(cert, signer, NID_ext_key_usage, "serverAuth");
        AddExtension(cert, signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    }
    // Signing comes last because the signature covers all fields and extensions; a change after it
    // would make the certificate invalid.
    if (!X509_sign(cert, issuerKey ? issuerKey : key, EVP_sha256())) throw std::runtime_error("cannot sign");
    return cert;
}

// Writes the certificate if one is given, otherwise the key. The key is written without a
// passphrase, so the server can load it without a prompt. The file is closed before a failed write
// is reported.
void WritePem(const fs::path& path, X509* cert, EVP_PKEY* key) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) throw std::runtime_error("cannot write " + path.string());
    bool ok =
        cert ? PEM_write_X509(f, cert) : PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(f);
    if (!ok) throw std::runtime_error("cannot write " + path.string());
}
} // namespace

// Makes a fresh set of files on each construction and overwrites those of the same name. Only the
// files remain; the OpenSSL objects are freed at the end.
TestAuthority::TestAuthority(const fs::path& folder)
    : folder_(folder) {
    fs::create_directories(folder_);
    EVP_PKEY* caKey = NewKey();
    X509* ca = NewCertificate("Kalvet Test Authority", caKey, nullptr, nullptr, true, 1);
    EVP_PKEY* serverKey = NewKey();
    X509* server = NewCertificate("127.0.0.1", serverKey, ca, caKey, false, 2);
    EVP_PKEY* rogueKey = NewKey();
    // Same name as the proper server certificate, but self-signed. A client that accepts only the
    // authority above must therefore refuse it for its issuer and not for a wrong name.
    X509* rogue = NewCertificate("127.0.0.1", rogueKey, nullptr, nullptr, false, 3);
    WritePem(AuthorityPem(), ca, nullptr);
    WritePem(ServerCertificate(), server, nullptr);
    WritePem(ServerKey(), nullptr, serverKey);
    WritePem(RogueCertificate(), rogue, nullptr);
    WritePem(RogueKey(), nullptr, rogueKey);
    X509_free(ca);
    X509_free(server);
    X509_free(rogue);
    EVP_PKEY_free(caKey);
    EVP_PKEY_free(serverKey);
    EVP_PKEY_free(rogueKey);
}

// ----- requests

std::optional<std::string> TestHttpRequest::Header(std::string_view name) const {
    // The first match wins when a header is repeated.
    for (const auto& [k, v] : headers)
        if (SameName(k, name)) return v;
    return std::nullopt;
}

// ----- the server

TestHttpServer::TestHttpServer() {
    Start();
}

TestHttpServer::TestHttpServer(const fs::path& certificate, const fs::path& key) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (!ctx || SSL_CTX_use_certificate_file(ctx, certificate.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx, key.c_str(), SSL_FILETYPE_PEM) != 1)
        throw std::runtime_error("cannot load the test certificate");
    // Set before Start(), because the accept thread's connections read tls_ to decide whether to
    // do a handshake, and Url() picks the scheme by it.
    tls_ = ctx;
    Start();
}

TestHttpServer::~TestHttpServer() {
    // All connection threads are joined here before the context that their TLS sessions came from
    // is released.
    Stop();
    if (tls_) SSL_CTX_free(static_cast<SSL_CTX*>(tls_));
}

// Prepares the socket and the wake pipe before the accept thread starts, since AcceptLoop polls
// both at once.
void TestHttpServer::Start() {
    ::signal(SIGPIPE, SIG_IGN); // a client that goes away must not end the test
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, so several servers can run side by side;
    // getsockname below tells which one it was.
    addr.sin_port = 0;
    if (::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listen_, 64) != 0)
        throw std::runtime_error("cannot listen on loopback");
    socklen_t len = sizeof addr;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    if (::pipe2(wake_, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
    acceptor_ = std::thread([this] { AcceptLoop(); });
}

std::string TestHttpServer::Url(std::string_view path) const {
    return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

void TestHttpServer::Route(std::string path, Handler handler) {
    std::lock_guard lock(lock_);
    // A second handler for the same path replaces the first. Routes may be added while the server
    // runs, as Answer looks them up under the same lock.
    routes_[std::move(path)] = std::move(handler);
}

void TestHttpServer::RoutePrefix(std::string prefix, Handler handler) {
    std::lock_guard lock(lock_);
    prefixes_[std::move(prefix)] = std::move(handler);
}

namespace {
// "bytes=FROM-[TO]" or "bytes=-SUFFIX" over size bytes, as [from, to]; none when unsatisfiable.
// Anything else (several ranges, units, garbage) is no range at all: the whole content.
struct Range {
    // Without asked, the whole content is sent. With asked but not satisfiable, the answer is 416;
    // from and to count only when both are true, and both ends are included.
    bool asked = false;
    bool satisfiable = false;
    std::int64_t from = 0, to = 0;
};

std::optional<std::int64_t> Number(std::string_view text) {
    // At most 18 digits, so the sum below cannot overflow 64 bits. Longer numbers count as no
    // number, and so do signs and spaces.
    if (text.empty() || text.size() > 18) return std::nullopt;
    std::int64_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

// With size 100, "bytes=90-" and "bytes=-10" both give 90 to 99, "bytes=50-200" is trimmed to 50
// to 99, and "bytes=100-" is asked for but not satisfiable.
Range ParseRange(const std::optional<std::string>& header, std::int64_t size) {
    Range r;
    if (!header || !header->starts_with("bytes=")) return r;
    std::string_view bounds = std::string_view(*header).substr(6);
    const std::size_t dash = bounds.find('-');
    if (dash == std::string_view::npos) return r;
    auto from = Number(bounds.substr(0, dash));
    auto to = Number(bounds.substr(dash + 1));
    if (!from && !to) return r;
    // Number() returns none both for an absent bound and for a malformed one; these two checks
    // tell them apart. "bytes=0-1,5-6" ends here, as "1,5-6" is no number but is not empty either.
    if (!from && bounds.substr(0, dash).size() > 0) return r;
    if (!to && dash + 1 < bounds.size()) return r;
    r.asked = true;
    if (!from) { // the last *to bytes
        // A suffix longer than the content means all of it: "bytes=-500" over 100 bytes starts at
        // 0. A suffix of 0 is not satisfiable.
        r.from = std::max<std::int64_t>(0, size - *to);
        r.to = size - 1;
        r.satisfiable = *to > 0 && size > 0;
        return r;
    }
    r.from = *from;
    r.to = to ? std::min(*to, size - 1) : size - 1;
    r.satisfiable = r.from < size && r.from <= r.to;
    return r;
}

TestHttpReply FileReply(const TestHttpRequest& request, std::string_view content, TestFileOptions options) {
    TestHttpReply reply;
    const auto size = static_cast<std::int64_t>(content.size());
    const Range range = options.honourRanges ? ParseRange(request.Header("Range"), size) : Range{};
    if (!range.asked) {
        reply.body = content;
        return reply;
    }
    if (!range.satisfiable) {
        reply.status = 416;
        reply.headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
        return reply;
    }
    reply.status = 206;
    reply.headers.emplace_back("Content-Range", "bytes " + std::to_string(range.from) + "-" +
                                                    std::to_string(range.to) + "/" + std::to_string(size));
    // The range includes its last byte, hence the + 1: 90 to 99 is 10 bytes.
    reply.body = content.substr(static_cast<std::size_t>(range.from),
                                static_cast<std::size_t>(range.to - range.from + 1));
    return reply;
}

// The file below root that a request's path names, or none. Percent escapes are undone first,
// so an escaped "..", slash or NUL is refused as a plain one is.
std::optional<fs::path> FileBelow(const fs::path& root, std::string_view relative) {
    std::string decoded;
    for (std::size_t i = 0; i < relative.size(); ++i) {
        char c = relative[i];
        if (c == '%') {
            auto hex = [](char h) -> int {
                if (h >= '0' && h <= '9') return h - '0';
                if (h >= 'a' && h <= 'f') return h - 'a' + 10;
                if (h >= 'A' && h <= 'F') return h - 'A' + 10;
                return -1;
            };
            // Both hex digits must be there: "%41" at the end of the path passes, "%4" is refused.
            if (i + 2 >= relative.size()) return std::nullopt;
            const int hi = hex(relative[i + 1]), lo = hex(relative[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            c = static_cast<char>(hi * 16 + lo);
            i += 2;
        }
        if (c == '\0' || c == '\\') return std::nullopt;
        decoded.push_back(c);
    }
    fs::path path = root;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = decoded.find('/', start);
        const std::string_view part = std::string_view(decoded).substr(start, end - start);
        // Empty parts are refused too, so a leading, trailing or doubled slash finds no file, nor
        // does an empty path.
        if (part.empty() || part == "." || part == "..") return std::nullopt;
        path /= std::string(part);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    std::error_code realFault, baseFault, kindFault;
    // Resolves symbolic links, so a link inside root that leads out of it is caught by the
    // comparison below. A path that does not exist fails here.
    const fs::path real = fs::canonical(path, realFault);
    const fs::path base = fs::canonical(root, baseFault);
    if (realFault || baseFault || !fs::is_regular_file(real, kindFault)) return std::nullopt;
    // Compares whole path components, not characters: /srv/data2 does not count as below
    // /srv/data, though its text begins the same.
    if (std::mismatch(base.begin(), base.end(), real.begin(), real.end()).first != base.end())
        return std::nullopt;
    return real;
}
} // namespace

void TestHttpServer::ServeFile(std::string path, std::string content, TestFileOptions options) {
    // The handler owns its copy of the content, so the caller's string need not outlive the call.
    Route(std::move(path), [content = std::move(content), options](const TestHttpRequest& r) {
        return FileReply(r, content, options);
    });
}

void TestHttpServer::ServeFolder(std::string prefix, fs::path root, TestFileOptions options) {
    // Taken before prefix is moved away in the next statement. The prefix should end in a slash:
    // with "/files/" the path "/files/a.txt" leaves "a.txt", while "/files" would leave "/a.txt",
    // which FileBelow refuses.
    const std::size_t skip = prefix.size();
    RoutePrefix(std::move(prefix), [root = std::move(root), options, skip](const TestHttpRequest& r) {
        const auto file = FileBelow(root, std::string_view(r.path).substr(skip));
        if (!file) return TestHttpReply{.status = 404, .body = "no such file"};
        // The file is read anew for each request, so a change on disk shows in the next answer.
        std::ifstream in(*file, std::ios::binary);
        std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof()) return TestHttpReply{.status = 500, .body = "cannot read the file"};
        return FileReply(r, content, options);
    });
}

void TestHttpServer::ReleaseStalls() {
    std::lock_guard lock(lock_);
    // The flag stays set, so replies that would stall later go through at once as well.
    released_ = true;
    changed_.notify_all();
}

// Ends the server from any state, stalls included. Must not be called from a handler, since it
// joins the thread that runs the handler. A later call returns at once.
void TestHttpServer::Stop() {
    {
        std::lock_guard lock(lock_);
        if (stopping_) return;
        stopping_ = true;
        changed_.notify_all();
        // Wakes threads blocked in a read or write on their socket. They close the sockets
        // themselves at the end of Serve.
        for (int fd : open_) ::shutdown(fd, SHUT_RDWR);
    }
    char c = 0;
    // The accept thread sleeps in poll without a time limit; this byte wakes it.
    [[maybe_unused]] ssize_t w = ::write(wake_[1], &c, 1);
    // The accept thread goes first: once it has ended, no new entry can appear in connections_,
    // and the swap below gets them all.
    if (acceptor_.joinable()) acceptor_.join();
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(lock_);
        threads.swap(connections_);
    }
    // Joined without holding lock_, because each thread needs it for its last steps in Serve.
    for (auto& t : threads) t.join();
    ::close(listen_);
    ::close(wake_[0]);
    ::close(wake_[1]);
}

std::vector<TestHttpRequest> TestHttpServer::Requests() const {
    std::lock_guard lock(lock_);
    return requests_;
}

// Counts by path without the query, so "/a?x=1" counts for "/a".
std::size_t TestHttpServer::RequestCount(std::string_view path) const {
    std::lock_guard lock(lock_);
    return static_cast<std::size_t>(
        std::count_if(requests_.begin(), requests_.end(), [&](const auto& r) { return r.path == path; }));
}

// Blocks until n requests for the path have been read, or the server stops; there is no time
// limit. Requests are recorded before they are answered, so this can return while the reply is
// still stalled.
void TestHttpServer::WaitForRequests(std::string_view path, std::size_t n) const {
    std::unique_lock lock(lock_);
    changed_.wait(lock, [&] {
        return stopping_ ||
               static_cast<std::size_t>(std::count_if(requests_.begin(), requests_.end(),
                                                      [&](const auto& r) { return r.path == path; })) >= n;
    });
}

void TestHttpServer::AcceptLoop() {
    for (;;) {
        pollfd fds[2] = {{listen_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents) return;
        int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        // The threads of ended connections are joined as new ones come, so a server that runs
        // for long keeps only the threads of its open connections.
        std::vector<std::thread> ended;
        {
            std::lock_guard lock(lock_);
            // Stop() may have gone through open_ already. A connection added after that would
            // never be shut down, and joining its thread could hang, so it is closed here instead.
            if (stopping_) {
                ::close(fd);
                return;
            }
            for (auto it = connections_.begin(); it != connections_.end();) {
                if (std::find(finished_.begin(), finished_.end(), it->get_id()) != finished_.end()) {
                    ended.push_back(std::move(*it));
                    it = connections_.erase(it);
                } else {
                    ++it;
                }
            }
            // Nothing is lost: a thread is put into connections_ under this lock and needs the
            // lock to report its end, so each finished id had its entry. Old ids must go, as the
            // system may reuse one for a live thread.
            finished_.clear();
            open_.push_back(fd);
            int now = ++openCount_;
            int seen = maxOpen_.load();
            // Raises the maximum to now unless it is already as high; a failed exchange reloads
            // seen and the test runs again.
            while (now > seen && !maxOpen_.compare_exchange_weak(seen, now)) {
            }
            connections_.emplace_back([this, fd] { Serve(fd); });
        }
        // Outside the lock. These threads have already done their last step under it, so the wait
        // is short.
        for (auto& t : ended) t.join();
    }
}

// An exact path wins over prefixes, and among prefixes the longest one that fits: "/a/b/c" goes to
// "/a/b/" before "/a/". An exception from the handler becomes a 500 with its message as the body.
TestHttpReply TestHttpServer::Answer(const TestHttpRequest& request) {
    Handler handler;
    {
        std::lock_guard lock(lock_);
        if (auto it = routes_.find(request.path); it != routes_.end()) {
            handler = it->second;
        } else {
            std::size_t longest = 0;
            for (const auto& [prefix, h] : prefixes_)
                if (request.path.starts_with(prefix) && prefix.size() >= longest) {
                    longest = prefix.size();
                    handler = h;
                }
        }
    }
    if (!handler) return TestHttpReply{.status = 404, .body = "no such thing"};
    try {
        // Called on a copy and without lock_, so a handler may add routes or read the request log.
        // Handlers of different connections can run at the same time.
        return handler(request);
    } catch (const std::exception& e) {
        return TestHttpReply{.status = 500, .body = e.what()};
    }
}

namespace {
// One connection, plain or TLS, owned by its thread.
class Link {
public:
    // The TLS handshake happens here, on the connection's own thread, so a slow client does not
    // hold up the accept loop. After a failed one Ok() is false and nothing is read.
    Link(int fd, SSL_CTX* tls)
        : fd_(fd) {
        if (tls) {
            ssl_ = SSL_new(tls);
            SSL_set_fd(ssl_, fd);
            if (SSL_accept(ssl_) != 1) ok_ = false;
        }
    }
    // Frees the TLS session but leaves the socket open for Serve to close.
    ~Link() {
        if (ssl_) SSL_free(ssl_);
        ERR_clear_error();
    }
    bool Ok() const { return ok_; }
    // Returns the bytes read, or 0 for both the end of the connection and an error; callers treat
    // the two alike.
    long Read(char* buffer, std::size_t n) {
        if (ssl_) {
            int r = SSL_read(ssl_, buffer, static_cast<int>(n));
            return r > 0 ? r : 0;
        }
        for (;;) {
            ssize_t r = ::recv(fd_, buffer, n, 0);
            if (r < 0 && errno == EINTR) continue;
            return r > 0 ? r : 0;
        }
    }
    // Repeats until everything is sent, as one call may take only a part. Empty data succeeds
    // without a call.
    bool Write(std::string_view data) {
        while (!data.empty()) {
            long n;
            if (ssl_) {
                n = SSL_write(ssl_, data.data(), static_cast<int>(data.size()));
            } else {
                // MSG_NOSIGNAL covers plain sockets only; SSL_write has no such flag and relies on
                // SIGPIPE being ignored since Start().
                n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
                if (n < 0 && errno == EINTR) continue;
            }
            if (n <= 0) return false;
            data.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }

private:
    int fd_;
    SSL* ssl_ = nullptr;
    bool ok_ = true;
};

// Reads one request; false at the end of the connection.
bool ReadRequest(Link& link, std::string& pending, TestHttpRequest& out) {
    char buffer[16384];
    std::size_t end;
    while ((end = pending.find("\r\n\r\n")) == std::string::npos) {
        long n = link.Read(buffer, sizeof buffer);
        if (n <= 0) return false;
        pending.append(buffer, static_cast<std::size_t>(n));
    }
    std::string head = pending.substr(0, end);
    pending.erase(0, end + 4);
    std::size_t lineEnd = head.find("\r\n");
    std::string first = head.substr(0, lineEnd);
    std::size_t sp1 = first.find(' '), sp2 = first.find(' ', sp1 + 1);
    out.method = first.substr(0, sp1);
    // For "GET /a?x=1 HTTP/1.1" the target is "/a?x=1" and the path "/a". Percent escapes stay as
    // they are, so routes match the raw path.
    out.target = first.substr(sp1 + 1, sp2 - sp1 - 1);
    out.path = out.target.substr(0, out.target.find('?'));
    std::size_t at = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
    while (at < head.size()) {
        std::size_t next = head.find("\r\n", at);
        std::string line = head.substr(at, next == std::string::npos ? std::string::npos : next - at);
        std::size_t colon = line.find(':');
        if (colon != std::string::npos) {
            std::string value = line.substr(colon + 1);
            while (!value.empty() && value.front() == ' ') value.erase(0, 1);
            out.headers.emplace_back(line.substr(0, colon), value);
        }
        if (next == std::string::npos) break;
        at = next + 2;
    }
    // Makes pending hold at least n bytes, reading more when needed; false if the connection ends
    // first.
    auto fill = [&](std::size_t n) {
        while (pending.size() < n) {
            long r = link.Read(buffer, sizeof buffer);
            if (r <= 0) return false;
            pending.append(buffer, static_cast<std::size_t>(r));
        }
        return true;
    };
    if (auto length = out.Header("Content-Length")) {
        // std::stoul throws when there is no number; Serve catches that and ends the connection.
        std::size_t n = std::stoul(*length);
        if (!fill(n)) return false;
        out.body = pending.substr(0, n);
        pending.erase(0, n);
    } else if (auto te = out.Header("Transfer-Encoding"); te && SameName(*te, "chunked")) {
        for (;;) {
            std::size_t crlf;
            while ((crlf = pending.find("\r\n")) == std::string::npos)
                if (!fill(pending.size() + 1)) return false;
            std::size_t size = std::stoul(pending.substr(0, crlf), nullptr, 16);
            // Waits for the size line, the data and the line end after it. For "4\r\nWiki\r\n"
            // crlf is 1, so 1 + 2 + 4 + 2 = 9 bytes are needed and then removed.
            if (!fill(crlf + 2 + size + 2)) return false;
            out.body += pending.substr(crlf + 2, size);
            pending.erase(0, crlf + 2 + size + 2);
            if (size == 0) break;
        }
    }
    return true;
}
} // namespace

// Answers requests on one connection until it ends, a reply misbehaves or the client asks to
// close. The inner block destroys the Link before the socket is closed below.
void TestHttpServer::Serve(int fd) {
    {
        Link link(fd, static_cast<SSL_CTX*>(tls_));
        std::string pending;
        TestHttpRequest request;
        // A request that cannot be read (a length that is no number) ends its connection.
        auto read = [&] {
            try {
                return ReadRequest(link, pending, request);
            } catch (const std::exception&) {
                return false;
            }
        };
        while (link.Ok() && read()) {
            {
                std::lock_guard lock(lock_);
                // Recorded before the handler runs, so a test can wait for a request whose answer
                // is held back.
                requests_.push_back(request);
                changed_.notify_all();
            }
            TestHttpReply reply = Answer(request);
            if (onAnswered) {
                // A lock of its own makes the calls to onAnswered come one at a time, without
                // holding up threads that need lock_.
                std::lock_guard log(logLock_);
                onAnswered(request, reply);
            }
            auto stall = [&] {
                std::unique_lock lock(lock_);
                changed_.wait(lock, [&] { return stopping_ || released_; });
            };
            // Once released, the connection closes without any answer.
            if (reply.misbehave == Misbehave::StallBeforeAnswer) {
                stall();
                break;
            }
            std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " +
                               (reply.reason.empty() ? Phrase(reply.status) : reply.reason) + "\r\n";
            bool hasLength = false;
            for (const auto& [k, v] : reply.headers) {
                head += k + ": " + v + "\r\n";
                hasLength = hasLength || SameName(k, "Content-Length");
            }
            // A Content-Length set by the handler goes out as it is. Otherwise declaredLength is
            // sent when it is not negative, even if it is wrong, and else the true size.
            if (!hasLength)
                head +=
                    "Content-Length: " +
                    std::to_string(reply.declaredLength >= 0 ? reply.declaredLength
                                                             : static_cast<std::int64_t>(reply.body.size())) +
                    "\r\n";
            head += "\r\n";
            if (!link.Write(head)) break;
            std::string_view body = reply.body;
            // Only the body is dropped: the Content-Length above still tells the size a GET would
            // have had.
            if (request.method == "HEAD") body = {};
            if (reply.misbehave == Misbehave::StallInBody || reply.misbehave == Misbehave::CutBody) {
                // Sends at most bodyBytes of the body while the head promised its full length.
                // CutBody closes right after; StallInBody first waits for the release.
                link.Write(body.substr(0, std::min(reply.bodyBytes, body.size())));
                if (reply.misbehave == Misbehave::StallInBody) stall();
                break;
            }
            if (!link.Write(body)) break;
            if (reply.declaredLength >= 0 &&
                reply.declaredLength != static_cast<std::int64_t>(reply.body.size()))
                break; // the length was a lie: close, so the client sees the cut
            if (auto c = request.Header("Connection"); c && SameName(*c, "close")) break;
            // ReadRequest appends to headers and body, so those of the last request must not
            // remain.
            request = TestHttpRequest{};
        }
    }
    std::lock_guard lock(lock_);
    // Taken out of open_ and closed under one lock; otherwise Stop() could shut down a descriptor
    // number that by then belongs to another socket.
    open_.erase(std::remove(open_.begin(), open_.end(), fd), open_.end());
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
    --openCount_;
    // Tells the accept loop that this thread can be joined; a thread cannot join itself.
    finished_.push_back(std::this_thread::get_id());
}

} // namespace Engine::Testing
