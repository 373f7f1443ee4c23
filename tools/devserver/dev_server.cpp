/*
 * Wires an HTTP server, a game server, a packet echo and a web socket echo into one object and
 * reports where each one listens. The constructor registers all routes and handlers, and most of
 * them log through Log, which serialises lines from the different server threads. The version
 * reply ties the parts together: it is built anew for each request from the script bundle on disk
 * and the ports now in use. The only state that requests change here is the atomic count of
 * collected events.
 */
#include "devserver/dev_server.h"

#include "devserver/packet_echo.h"
#include "engine/base/file.h"
#include "engine/io/cipher.h"
#include "engine/io/net/web_socket.h"

#include <mutex>

namespace DevServer {

namespace fs = std::filesystem;
using Engine::Testing::TestHttpReply;
using Engine::Testing::TestHttpRequest;

namespace {

constexpr const char* kBundleName = "zwjs.bundle";

// One lock for the whole process, so several DevServer objects writing to the same place do not
// mix their lines either.
std::mutex logLock;

TestHttpReply JsonReply(const Engine::Json& body) {
    return TestHttpReply{.headers = {{"Content-Type", "application/json"}}, .body = body.Dump()};
}

Engine::Json Endpoint(std::uint16_t port) {
    Engine::Json e = Engine::Json::Object();
    e.Set("host", "127.0.0.1");
    e.Set("port", static_cast<int>(port));
    return e;
}

} // namespace

DevServer::DevServer(Options options)
    : options_(std::move(options)) {
    // Has to be settled before the /hub/ route is registered, because both that route and
    // VersionReply read it.
    if (options_.hubScripts.empty()) options_.hubScripts = options_.content / "hub";
    // Handlers copy this small lambda, which holds only this, so they do not depend on the
    // constructor's locals.
    auto log = [this](const std::string& line) { Log(line); };
    http_ = std::make_unique<Engine::Testing::TestHttpServer>();
    http_->onAnswered = [this](const TestHttpRequest& request, const TestHttpReply& reply) {
        Log(request.method + " " + request.target + " " + std::to_string(reply.status) + " " +
            std::to_string(reply.body.size()) + " bytes");
    };
    http_->ServeFolder("/content/", options_.content);
    http_->ServeFolder("/hub/", options_.hubScripts);
    http_->Route("/version", [this](const TestHttpRequest&) { return VersionReply(); });
    http_->Route("/workorder", [](const TestHttpRequest&) {
        Engine::Json answer = Engine::Json::Object();
        answer.Set("code", 0);
        answer.Set("data", false);
        return JsonReply(answer);
    });
    // This path also falls under the /collect/ prefix below, whose handler would answer a GET with
    // 405, so counting relies on the exact route being chosen first.
    http_->Route("/collect/count", [this](const TestHttpRequest&) {
        Engine::Json answer = Engine::Json::Object();
        answer.Set("count", static_cast<std::int64_t>(collected_.load()));
        return JsonReply(answer);
    });
    http_->RoutePrefix("/collect/", [this](const TestHttpRequest& request) {
        if (request.method != "POST") return TestHttpReply{.status = 405, .body = "events are posted"};
        // Counts each POST whatever its body holds; the body is not parsed. The counter is atomic
        // because handlers run on server threads while CollectedEvents may be read from another.
        ++collected_;
        Engine::Json answer = Engine::Json::Object();
        answer.Set("code", 0);
        return JsonReply(answer);
    });
    // The clock option is left unset, so tokens are checked against the system clock.
    game_ = std::make_unique<DemoGame>(DemoGame::Options{
        .tokenKey = options_.tokenKey, .log = [log](const std::string& line) { log("game: " + line); }});
    channel_ = std::make_unique<PacketEcho>(log);
    socket_ = std::make_unique<Engine::WebSocketServer>(Engine::WebSocketServer::Handlers{
        .onOpen = [log](int c) { log("hub socket " + std::to_string(c) + ": open"); },
        .onMessage =
            [this, log](int c, Engine::Bytes data, bool text) {
                // The size is logged before the send, since the data is moved away there.
                log("hub socket " + std::to_string(c) + ": message of " + std::to_string(data.size()) +
                    " bytes echoed");
                socket_->Send(c, std::move(data), text);
            },
        .onClose = [log](int c) { log("hub socket " + std::to_string(c) + ": closed"); },
    });
}

DevServer::~DevServer() {
    // The web socket's handlers use socket_ and the others log through this: end them first.
    socket_.reset();
    channel_.reset();
    game_.reset();
    if (http_) http_->Stop();
}

void DevServer::Log(const std::string& line) const {
    if (!options_.log) return;
    // The callback runs with the lock held, so it must not itself cause a line to be logged on the
    // same thread, or it would wait for itself.
    std::lock_guard lock(logLock);
    options_.log(line);
}

Engine::Json DevServer::Addresses() const {
    Engine::Json a = Engine::Json::Object();
    a.Set("content", http_->Url("/content/"));
    a.Set("version", http_->Url("/version"));
    a.Set("workOrders", http_->Url("/workorder"));
    // Given without a trailing slash: a client appends "/count" or an event path to it.
    a.Set("collector", http_->Url("/collect"));
    a.Set("hub", http_->Url("/hub/"));
    a.Set("hubChannel", Endpoint(channel_->Port()));
    a.Set("hubSocket", socket_->Url());
    a.Set("game", Endpoint(game_->Port()));
    return a;
}

// Counts requests, not events: the prefix "/collect/" also takes in the reads of /collect/count
// and refused methods, so the number can exceed CollectedEvents.
std::size_t DevServer::RequestCount(std::string_view prefix) const {
    std::size_t n = 0;
    for (const auto& r : http_->Requests())
        if (r.path.starts_with(prefix)) ++n;
    return n;
}

// The hub's settings. The script bundle's version is read from its digest, so the same bundle
// keeps its version across restarts and new ports, and a changed one gets a new version.
TestHttpReply DevServer::VersionReply() const {
    // Without a bundle these defaults go out as they are: version "0" with an empty address and
    // digest.
    std::string md5, version = "0", url;
    const fs::path bundle = options_.hubScripts / kBundleName;
    // With the error code a missing folder counts as no bundle instead of throwing.
    std::error_code ec;
    if (fs::is_regular_file(bundle, ec)) {
        md5 = Engine::Md5Hex(Engine::ReadFile(bundle));
        // Seven hex digits reach at most 268435455, so the version still fits a signed 32-bit
        // integer after adding 1. The 1 keeps a real bundle apart from "0": a digest beginning
        // "000000a" gives 11.
        version = std::to_string(std::stoul(md5.substr(0, 7), nullptr, 16) + 1);
        url = http_->Url("/hub/") + kBundleName;
    }
    const auto channel = channel_->Port();
    // Every value is a string, numbers and flags included, so the reply is one flat object of
    // strings.
    const std::pair<const char*, std::string> values[] = {
        {"isMaintain", "0"},
        {"maintainMsg", ""},
        {"codeVersion", version},
        {"codeUrls", url},
        {"codeMD5", md5},
        {"bundleUrl", ""},
        {"bundleVer", "0"},
        {"aaa_ip", "127.0.0.1"},
        {"aaa_port", std::to_string(channel)},
        {"notify_url", ""},
        {"open_gd", "1"},
        {"open_log", "1"},
        {"is_open_ta", "0"},
        {"ta_appid", "devserver"},
        {"ta_syncdata_url", http_->Url("/collect/sync_data")},
        {"allow_play_video", "1"},
        {"query_work_order_status", http_->Url("/workorder")},
        {"query_work_order_time", "30"},
    };
    Engine::Json reply = Engine::Json::Object();
    for (const auto& [key, value] : values) reply.Set(key, value);
    return JsonReply(reply);
}

} // namespace DevServer
