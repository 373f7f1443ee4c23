// A small HTTP/1.1 server on loopback for tests and the development server, with a port that
// the system picks.
//
// It serves files and folders (with ranges), answers with handlers, and misbehaves on demand
// (for tests): error statuses, an answer that never comes, a body that stalls or is cut, a
// wrong length, a range that is ignored. With a TestAuthority it speaks HTTPS.
//
//     TestHttpServer server;
//     server.ServeFile("/v/1.zip", bytes);
//     server.Route("/slow", [](const TestHttpRequest&) { return TestHttpReply{.misbehave =
//     Misbehave::StallInBody}; }); auto r = HttpClient::Fetch({.url = server.Url("/v/1.zip")});
//
// Stalls last until ReleaseStalls() or the server stops, so no test waits on a clock.
// Everything here is safe to call from the test's thread while connections run.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Engine::Testing {

struct TestHttpRequest {
    std::string method;
    std::string target; ///< as sent, with the query
    std::string path;   ///< without the query
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::optional<std::string> Header(std::string_view name) const;
};

enum class Misbehave {
    None,
    StallBeforeAnswer, ///< reads the request and never answers
    StallInBody,       ///< sends the headers and bodyBytes bytes of the body, then nothing
    CutBody,           ///< sends the headers and bodyBytes bytes of the body, then closes
};

struct TestHttpReply {
    int status = 200;
    std::string reason; ///< the standard phrase when empty
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    /// The Content-Length sent; -1: the body's own length.
    std::int64_t declaredLength = -1;
    Misbehave misbehave = Misbehave::None;
    std::size_t bodyBytes = 0;
};

struct TestFileOptions {
    bool honourRanges = true;
};

/// A certificate authority made for one test, and a server certificate for 127.0.0.1 and
/// localhost that it signed, plus a self-signed one that nobody trusts. PEM files in folder.
class TestAuthority {
public:
    explicit TestAuthority(const std::filesystem::path& folder);
    std::filesystem::path AuthorityPem() const { return folder_ / "authority.pem"; }
    std::filesystem::path ServerCertificate() const { return folder_ / "server.pem"; }
    std::filesystem::path ServerKey() const { return folder_ / "server.key"; }
    std::filesystem::path RogueCertificate() const { return folder_ / "rogue.pem"; }
    std::filesystem::path RogueKey() const { return folder_ / "rogue.key"; }

private:
    std::filesystem::path folder_;
};

class TestHttpServer {
public:
    using Handler = std::function<TestHttpReply(const TestHttpRequest&)>;

    /// Plain HTTP.
    TestHttpServer();
    /// HTTPS with that certificate and key (PEM files).
    TestHttpServer(const std::filesystem::path& certificate, const std::filesystem::path& key);
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    int Port() const noexcept { return port_; }
    /// "http://127.0.0.1:<port><path>" (https with TLS).
    std::string Url(std::string_view path) const;

    void Route(std::string path, Handler handler);
    /// Every path that begins with prefix and has no route of its own; the longest prefix wins.
    void RoutePrefix(std::string prefix, Handler handler);
    /// GET and HEAD of content, with byte ranges unless told to ignore them.
    void ServeFile(std::string path, std::string content, TestFileOptions options = {});
    /// GET and HEAD of the files below root as prefix + their relative path, read when asked
    /// for (so files may appear later). A path with "..", "." or an empty segment, or one that
    /// leads out of root through a link, answers 404.
    void ServeFolder(std::string prefix, std::filesystem::path root, TestFileOptions options = {});
    /// Other paths answer 404. A handler that throws answers 500.

    /// Called on the connection's thread with each answer before it is sent, one call at a time.
    /// Set it before the first request arrives.
    std::function<void(const TestHttpRequest&, const TestHttpReply&)> onAnswered;

    /// Lets every stalled answer end (the connection then closes).
    void ReleaseStalls();
    /// Stops accepting, closes every connection and joins every thread.
    void Stop();

    std::vector<TestHttpRequest> Requests() const;
    std::size_t RequestCount(std::string_view path) const;
    /// The most connections that were open at once.
    int MaxConcurrentConnections() const noexcept { return maxOpen_.load(); }
    /// Waits until n requests for path have arrived (the test's way to know a stall began).
    void WaitForRequests(std::string_view path, std::size_t n) const;

private:
    void Start();
    void AcceptLoop();
    void Serve(int fd);
    TestHttpReply Answer(const TestHttpRequest& request);

    void* tls_ = nullptr; // SSL_CTX
    int listen_ = -1;
    int wake_[2] = {-1, -1};
    int port_ = 0;
    std::thread acceptor_;
    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    bool stopping_ = false;
    bool released_ = false;
    std::map<std::string, Handler> routes_;
    std::map<std::string, Handler> prefixes_;
    std::mutex logLock_;
    std::vector<TestHttpRequest> requests_;
    std::vector<int> open_;
    std::vector<std::thread> connections_;
    std::vector<std::thread::id> finished_; // threads of connections_ whose connection ended
    std::atomic<int> openCount_{0};
    std::atomic<int> maxOpen_{0};
};

} // namespace Engine::Testing
