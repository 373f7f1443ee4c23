/*
 * Runs a web-socket client and a small loopback server on the engine's I/O thread, both over plain
 * TCP or TLS with Boost.Beast. The client's calls are posted to that thread, where Start,
 * Connected, Handshake and Opened follow one another and then Read and Flush keep themselves
 * going. What happens there is queued under a lock, and Poll hands it to the client's callbacks on
 * the thread that calls Poll. The server calls its handlers directly on the I/O thread instead.
 * Completions hold a shared pointer to their state, so that state outlives the owner while an
 * operation is pending.
 */
#include "engine/io/net/web_socket.h"

#include "engine/base/log.h"
#include "engine/io/net/io_context_internal.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <openssl/ssl.h>

#include <atomic>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <variant>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using boost::system::error_code;

namespace Engine {

namespace {

using PlainStream = websocket::stream<beast::tcp_stream>;
using SecureStream = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

// The parts of a parsed address. host is stored without the brackets of an IPv6 literal, and port
// stays text because the resolver takes it so.
struct Address {
    bool secure = false;
    std::string host, port, target;
};

// Splits by hand and throws ArgumentError for what it cannot use. After the scheme,
// "localhost:8443/chat" gives host "localhost", port "8443" and target "/chat"; plain "localhost"
// gives port "80" or "443" by scheme, and target "/".
Address ParseAddress(const std::string& url) {
    Address a;
    std::string_view rest(url);
    if (rest.starts_with("ws://")) {
        rest.remove_prefix(5);
    } else if (rest.starts_with("wss://")) {
        a.secure = true;
        rest.remove_prefix(6);
    } else {
        throw ArgumentError("not a web-socket address: " + url);
    }
    // Without a slash find gives npos, and substr(0, npos) then takes the whole rest as the
    // authority.
    const auto slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    a.target = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
    if (authority.starts_with('[')) {
        const auto close = authority.find(']');
        if (close == std::string_view::npos) throw ArgumentError("bad host in " + url);
        // close counts from the opening bracket: for "[::1]:90" it is 4, so the 3 characters from
        // index 1 are the host, and ":90" remains for the port.
        a.host = std::string(authority.substr(1, close - 1));
        authority.remove_prefix(close + 1);
        if (authority.starts_with(':')) a.port = std::string(authority.substr(1));
    } else {
        // The last colon splits host from port, so an IPv6 literal needs its brackets: a bare
        // "::1" would be read as host ":" and port "1".
        const auto colon = authority.rfind(':');
        a.host = std::string(authority.substr(0, colon));
        if (colon != std::string_view::npos) a.port = std::string(authority.substr(colon + 1));
    }
    if (a.host.empty()) throw ArgumentError("no host in " + url);
    // Also reached when a colon is followed by nothing, as in "localhost:".
    if (a.port.empty()) a.port = a.secure ? "443" : "80";
    // The resolver would also take service names such as "http"; only digits are let through to
    // it.
    for (char c : a.port)
        if (c < '0' || c > '9') throw ArgumentError("bad port in " + url);
    return a;
}

} // namespace

// --- client ------------------------------------------------------------------------------

struct WebSocket::State : std::enable_shared_from_this<WebSocket::State> {
    enum class Kind { Open, Message, Error, Close };
    // One event on its way from the I/O thread to Poll. data and text belong to Message; what
    // carries the error text or the close reason.
    struct Happened {
        Kind kind;
        Bytes data;
        bool text = false;
        std::string what;
    };

    Address address;
    WebSocketOptions options;
    // Written by both threads: CloseAsync sets Closing on the owner's, the completions set Open
    // and Closed on the I/O thread. Hence an atomic and not a plain field.
    std::atomic<int> ready{static_cast<int>(WebSocketState::Connecting)};
    // Set when the client is destroyed, so that a Poll still looping over its batch stops before
    // it touches the client's members again.
    std::atomic<bool> dead{false};
    bool started = false; // main thread

    // Guards happened and subprotocol, the two fields that both threads use without an atomic.
    mutable std::mutex lock;
    std::deque<Happened> happened;
    std::string subprotocol;

    // The I/O thread's from here on.
    tcp::resolver resolver{NetDetail::IoContext()};
    // Declared before secure, so that it is destroyed after the stream built from it.
    std::optional<ssl::context> tls;
    std::unique_ptr<PlainStream> plain;
    std::unique_ptr<SecureStream> secure;
    beast::flat_buffer readBuffer;
    // Messages and their text flags, waiting to be written. The front one stays here while its
    // write runs, because the write refers to its bytes; adding at the back of a deque does not
    // move them.
    std::deque<std::pair<Bytes, bool>> outbox;
    bool writing = false;
    bool opened = false;
    // The end of the client's life on the I/O thread. Each completion checks it first, so whatever
    // finishes after the close, or after the client was destroyed, does nothing.
    bool closeRaised = false;
    bool closeSent = false; // a close was started: a socket takes one at a time
    std::string closeReason;
    // Filled by the handshake while it runs, so it has to live as long as the operation; Opened()
    // reads the chosen subprotocol from it.
    http::response<http::string_body> handshakeAnswer;

    // Calls f with whichever stream is in use. The two have different types, so f is a generic
    // lambda compiled for both. A stream must have been made before.
    template <class F>
    void With(F&& f) {
        if (secure)
            f(*secure);
        else
            f(*plain);
    }

    void Push(Happened h) {
        std::lock_guard guard(lock);
        happened.push_back(std::move(h));
    }

    void SetReady(WebSocketState s) { ready.store(static_cast<int>(s), std::memory_order_release); }
    WebSocketState Ready() const {
        return static_cast<WebSocketState>(ready.load(std::memory_order_acquire));
    }

    // Closes the TCP socket at once, with no web-socket or TLS goodbye. Operations still pending
    // on it then complete with an error.
    void Cut() {
        error_code ignored;
        With([&](auto& ws) { beast::get_lowest_layer(ws).socket().close(ignored); });
    }

    // Queues the one Close event; later calls return at the flag. The flag is set before the cut,
    // so the completions that the cut causes find it and report no error of their own.
    void RaiseClose(std::string reason) {
        if (closeRaised) return;
        closeRaised = true;
        SetReady(WebSocketState::Closed);
        Push({Kind::Close, {}, false, std::move(reason)});
        Cut();
    }

    // Queues Error and then Close with the same text, so the owner sees onError followed by
    // onClose.
    void Fail(const std::string& what) {
        if (closeRaised) return;
        // Closed before the error is seen: a handler of the error that asks finds the socket shut.
        SetReady(WebSocketState::Closed);
        Push({Kind::Error, {}, false, what});
        RaiseClose(what);
    }

    void Start() {
        if (address.secure) {
            tls.emplace(ssl::context::tls_client);
            // The system's authorities; a file in extraAuthority is added to them and does not
            // replace them.
            tls->set_default_verify_paths();
            if (!options.extraAuthority.empty()) {
                error_code ec;
                tls->load_verify_file(options.extraAuthority.string(), ec);
                if (ec)
                    return Fail("cannot read the authority " + options.extraAuthority.string() + ": " +
                                ec.message());
            }
            // For a client this makes the handshake fail when the certificate does not verify;
            // without it the connection would go on regardless.
            tls->set_verify_mode(ssl::verify_peer);
            secure = std::make_unique<SecureStream>(NetDetail::IoContext(), *tls);
        } else {
            plain = std::make_unique<PlainStream>(NetDetail::IoContext());
        }
        auto self = shared_from_this();
        // A name may give several addresses; async_connect on the whole result tries them in turn
        // until one accepts, and ec2 is set only when none did.
        resolver.async_resolve(
            address.host, address.port, [self](const error_code& ec, tcp::resolver::results_type r) {
                if (self->closeRaised) return;
                if (ec) return self->Fail("cannot resolve " + self->address.host + ": " + ec.message());
                self->With([&](auto& ws) {
                    beast::get_lowest_layer(ws).async_connect(
                        r, [self](const error_code& ec2, const tcp::endpoint&) {
                            if (self->closeRaised) return;
                            if (ec2) return self->Fail("cannot connect: " + ec2.message());
                            self->Connected();
                        });
                });
            });
    }

    void Connected() {
        auto self = shared_from_this();
        if (!secure) return Handshake();
        // The server name goes out in the first TLS message, so it must be set before the
        // handshake. A server with several names picks its certificate by it.
        SSL* native = secure->next_layer().native_handle();
        if (!SSL_set_tlsext_host_name(native, address.host.c_str()))
            return Fail("cannot set the server name");
        // A valid chain alone would accept a certificate issued for another host; this also
        // compares its names with the host asked for.
        secure->next_layer().set_verify_callback(ssl::host_name_verification(address.host));
        secure->next_layer().async_handshake(ssl::stream_base::client, [self](const error_code& ec) {
            if (self->closeRaised) return;
            if (ec) return self->Fail("TLS handshake failed: " + ec.message());
            self->Handshake();
        });
    }

    void Handshake() {
        auto self = shared_from_this();
        With([&](auto& ws) {
            // The web-socket layer has timers of its own, set on the next line. The timer of the
            // TCP stream below has to be off, or the two would interfere.
            beast::get_lowest_layer(ws).expires_never();
            ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
            ws.read_message_max(options.maxMessageBytes);
            std::string protocols;
            // Joins the names for one header: "a" and "b" become "a, b". With none the header is
            // left out altogether.
            for (const auto& p : options.subprotocols) protocols += (protocols.empty() ? "" : ", ") + p;
            ws.set_option(websocket::stream_base::decorator([protocols](websocket::request_type& req) {
                req.set(http::field::user_agent, "Kalvet");
                if (!protocols.empty()) req.set(http::field::sec_websocket_protocol, protocols);
            }));
            ws.async_handshake(handshakeAnswer, address.host + ":" + address.port, address.target,
                               [self](const error_code& ec) {
                                   if (self->closeRaised) return;
                                   if (ec) return self->Fail("web-socket handshake failed: " + ec.message());
                                   self->Opened();
                               });
        });
    }

    // The subprotocol is stored before the Open event is queued, so an onOpen handler that asks
    // for it gets the answer.
    void Opened() {
        {
            std::lock_guard guard(lock);
            subprotocol = std::string(handshakeAnswer[http::field::sec_websocket_protocol]);
        }
        opened = true;
        // A CloseAsync during the handshake has already set Closing; that must stay, for it is
        // what starts the close below.
        if (Ready() == WebSocketState::Connecting) SetReady(WebSocketState::Open);
        Push({Kind::Open});
        Read();
        if (Ready() == WebSocketState::Closing) return StartClose();
        Flush();
    }

    // Keeps one read pending, each completion starting the next, until an error or the close ends
    // the chain.
    void Read() {
        auto self = shared_from_this();
        With([&](auto& ws) {
            ws.async_read(readBuffer, [self](const error_code& ec, std::size_t) {
                if (self->closeRaised) return;
                // The peer closed properly: this is no error, so only a Close event follows, with
                // the peer's reason.
                if (ec == websocket::error::closed) {
                    std::string reason;
                    self->With([&](auto& w) { reason = std::string(w.reason().reason.c_str()); });
                    return self->RaiseClose(reason);
                }
                if (ec) {
                    if (self->Ready() == WebSocketState::Closing) return; // the close completes it
                    return self->Fail(ec.message());
                }
                const auto data = self->readBuffer.cdata();
                const auto* p = static_cast<const std::uint8_t*>(data.data());
                bool text = false;
                // got_text tells of the message just read, so it is asked before the next read
                // begins.
                self->With([&](auto& w) { text = w.got_text(); });
                self->Push({Kind::Message, Bytes(p, p + data.size()), text});
                // The stream appends to the buffer; unless it is emptied, the next message would
                // arrive with this one in front.
                self->readBuffer.consume(self->readBuffer.size());
                self->Read();
            });
        });
    }

    // Sends the front message and calls itself again when that is done, as a stream takes one
    // write at a time. It starts nothing once the state is Closing, so messages still waiting when
    // CloseAsync is called are not sent.
    void Flush() {
        if (writing || outbox.empty() || Ready() != WebSocketState::Open || closeRaised) return;
        writing = true;
        auto self = shared_from_this();
        With([&](auto& ws) {
            // The kind is a setting of the stream, not of the write, so it is set anew for each
            // message.
            ws.binary(!outbox.front().second);
            ws.async_write(asio::buffer(outbox.front().first), [self](const error_code& ec, std::size_t) {
                self->writing = false;
                if (self->closeRaised) return;
                if (ec) return self->Fail("send failed: " + ec.message());
                self->outbox.pop_front();
                self->Flush();
            });
        });
    }

    // Sends a close frame and waits for the peer's. Its result is ignored: RaiseClose follows
    // either way, so the owner gets its Close event after a failed close too.
    void StartClose() {
        // Both Opened() and CloseAsync start the close when a close call meets the handshake's end.
        if (closeRaised || closeSent) return;
        if (!opened) return RaiseClose(closeReason); // still connecting: give up at once
        closeSent = true;
        auto self = shared_from_this();
        With([&](auto& ws) {
            ws.async_close(websocket::close_reason(websocket::close_code::normal, closeReason),
                           [self](const error_code&) { self->RaiseClose(self->closeReason); });
        });
    }
};

WebSocket::WebSocket(std::string url, WebSocketOptions options)
    : url_(std::move(url))
    , state_(std::make_shared<State>()) {
    // Throws ArgumentError for a bad address, before anything has been handed to the I/O thread.
    state_->address = ParseAddress(url_);
    state_->options = std::move(options);
}

// Does not wait for the I/O thread. The posted step holds the state, sets closeRaised without
// queueing an event, and cuts the link, so the pending operations run out and release the state.
WebSocket::~WebSocket() {
    state_->dead.store(true);
    if (!state_->started) return;
    asio::post(NetDetail::IoContext(), [s = state_] {
        s->closeRaised = true;
        s->resolver.cancel();
        if (s->plain || s->secure) s->Cut();
    });
}

// One connect per object: started is not reset, so connecting again takes a new WebSocket.
void WebSocket::ConnectAsync() {
    if (state_->started) throw StateError("WebSocket.ConnectAsync called twice");
    state_->started = true;
    asio::post(NetDetail::IoContext(), [s = state_] { s->Start(); });
}

WebSocketState WebSocket::ReadyState() const noexcept {
    return state_->Ready();
}

void WebSocket::SendAsync(Bytes message, bool text) {
    if (ReadyState() != WebSocketState::Open)
        throw StateError("WebSocket.SendAsync on a socket that is not open");
    // The message moves into the posted step, so the caller keeps nothing alive. Posts run in
    // order, and so messages go out in the order of the calls.
    asio::post(NetDetail::IoContext(), [s = state_, m = std::move(message), text]() mutable {
        s->outbox.emplace_back(std::move(m), text);
        s->Flush();
    });
}

void WebSocket::CloseAsync(std::string reason) {
    const auto now = ReadyState();
    if (now == WebSocketState::Closing || now == WebSocketState::Closed) return;
    // Set here and not on the I/O thread, so a SendAsync right after this call is already refused.
    state_->SetReady(WebSocketState::Closing);
    // Nothing runs on the I/O thread yet, so the Close event is queued here; onClose still comes
    // from the next Poll, not from inside this call.
    if (!state_->started) {
        state_->SetReady(WebSocketState::Closed);
        state_->Push({State::Kind::Close, {}, false, reason});
        return;
    }
    asio::post(NetDetail::IoContext(), [s = state_, reason = std::move(reason)]() mutable {
        s->closeReason = std::move(reason);
        if (s->plain || s->secure) {
            if (s->opened) s->StartClose();
            // Before the handshake has finished, Opened() starts the close.
            else if (!s->closeRaised) {
                s->resolver.cancel();
                s->RaiseClose(s->closeReason);
            }
        }
    });
}

// Takes the whole queue under the lock and calls the handlers without it, so they may call back
// into the client. Events queued meanwhile wait for the next Poll.
void WebSocket::Poll() {
    const auto s = state_; // a handler may destroy this client
    std::deque<State::Happened> batch;
    {
        std::lock_guard guard(s->lock);
        batch.swap(s->happened);
    }
    for (auto& h : batch) {
        if (s->dead.load()) return;
        switch (h.kind) {
        case State::Kind::Open:
            // A copy is called, not the member: the handler may replace the member or destroy the
            // client while it runs.
            if (auto f = onOpen) f();
            break;
        case State::Kind::Message:
            if (auto f = onMessage) f(std::move(h.data), h.text);
            break;
        case State::Kind::Error:
            if (auto f = onError) f(h.what);
            break;
        case State::Kind::Close:
            if (auto f = onClose) f(h.what);
            break;
        }
    }
}

// Empty until the handshake is done, and afterwards if the server chose none. Copied under the
// lock, as the I/O thread writes it.
std::string WebSocket::Subprotocol() const {
    std::lock_guard guard(state_->lock);
    return state_->subprotocol;
}

// --- server ------------------------------------------------------------------------------

struct WebSocketServer::State : std::enable_shared_from_this<WebSocketServer::State> {
    // Hides the stream's type, so that one map holds plain and TLS connections alike. Its methods
    // run on the I/O thread, which is why the connection's own fields need no lock.
    struct Connection {
        virtual ~Connection() = default;
        virtual void Send(Bytes data, bool text) = 0;
        virtual void Close(std::string reason) = 0;
        virtual void Drop() = 0;
        std::string requested;
    };

    template <class Stream>
    struct Conn final : Connection, std::enable_shared_from_this<Conn<Stream>> {
        Conn(std::shared_ptr<State> server, int id, Stream stream)
            : server(std::move(server))
            , id(id)
            , ws(std::move(stream)) {}
        // The connection holds the server's state and that state's map holds the connection.
        // Emptying the map in the server's destructor breaks this circle.
        std::shared_ptr<State> server;
        int id;
        Stream ws;
        beast::flat_buffer buffer;
        http::request<http::string_body> request;
        std::deque<std::pair<Bytes, bool>> outbox;
        bool writing = false, open = false, ended = false;

        // Runs when the HTTP request has been read, before it is answered, so the answer can
        // depend on the subprotocols offered. The first one is always accepted: "a, b" gives "a".
        void Requested(const error_code& ec) {
            if (ec) return End();
            std::string first(request[http::field::sec_websocket_protocol]);
            if (auto comma = first.find(','); comma != std::string::npos) first.resize(comma);
            requested = first;
            ws.set_option(websocket::stream_base::decorator([first](websocket::response_type& res) {
                if (!first.empty()) res.set(http::field::sec_websocket_protocol, first);
            }));
            auto self = this->shared_from_this();
            ws.async_accept(request, [self](const error_code& ec2) {
                if (ec2) return self->End();
                self->open = true;
                if (!self->server->closed && self->server->handlers.onOpen)
                    self->server->handlers.onOpen(self->id);
                self->Read();
                // Messages that Send queued before the connection was open go out now.
                self->Flush();
            });
        }
        void Read() {
            auto self = this->shared_from_this();
            ws.async_read(buffer, [self](const error_code& ec, std::size_t) {
                if (ec) return self->End();
                const auto d = self->buffer.cdata();
                const auto* p = static_cast<const std::uint8_t*>(d.data());
                Bytes data(p, p + d.size());
                self->buffer.consume(self->buffer.size());
                if (!self->server->closed && self->server->handlers.onMessage)
                    self->server->handlers.onMessage(self->id, std::move(data), self->ws.got_text());
                self->Read();
            });
        }
        void Flush() {
            if (writing || outbox.empty() || !open || ended) return;
            writing = true;
            ws.binary(!outbox.front().second);
            auto self = this->shared_from_this();
            ws.async_write(asio::buffer(outbox.front().first), [self](const error_code& ec, std::size_t) {
                self->writing = false;
                if (ec) return self->End();
                self->outbox.pop_front();
                self->Flush();
            });
        }
        // A failing read and a failing write can both end here; the flag lets only the first raise
        // onClose. A failed request or accept ends here as well, so onClose can come for an id
        // that had no onOpen.
        void End() {
            if (ended) return;
            ended = true;
            Drop();
            // A server that is gone tells nobody: its handlers may refer to what died with it.
            if (!server->closed && server->handlers.onClose) server->handlers.onClose(id);
        }
        void Send(Bytes data, bool text) override {
            outbox.emplace_back(std::move(data), text);
            Flush();
        }
        // Does nothing before the accept has completed or after the end. Otherwise onClose comes
        // from End(), once the close handshake finishes or fails.
        void Close(std::string reason) override {
            if (!open || ended) return;
            auto self = this->shared_from_this();
            ws.async_close(websocket::close_reason(websocket::close_code::normal, reason),
                           [self](const error_code&) { self->End(); });
        }
        // Breaks the link without a close frame. The pending read then fails and leads to End(),
        // which raises onClose.
        void Drop() override {
            error_code ignored;
            beast::get_lowest_layer(ws).socket().close(ignored);
        }
    };

    Handlers handlers;
    tcp::acceptor acceptor{NetDetail::IoContext()};
    std::optional<ssl::context> tls;
    std::uint16_t port = 0;
    mutable std::mutex lock;
    std::map<int, std::shared_ptr<Connection>> connections;
    // The last id given out. Ids start at 1 and are not reused, so an old id cannot reach a newer
    // connection.
    int next = 0;
    // Set and read on the I/O thread only, hence no atomic.
    bool closed = false;

    // Accepts one connection and then calls itself for the next. Closing the acceptor completes
    // the pending accept with an error, which ends the chain.
    void AcceptNext() {
        auto self = shared_from_this();
        acceptor.async_accept([self](const error_code& ec, tcp::socket socket) {
            if (ec || self->closed) return;
            int id;
            {
                std::lock_guard guard(self->lock);
                id = ++self->next;
            }
            if (self->tls) {
                auto stream =
                    std::make_shared<beast::ssl_stream<beast::tcp_stream>>(std::move(socket), *self->tls);
                stream->async_handshake(ssl::stream_base::server, [self, stream, id](const error_code& ec2) {
                    if (ec2) return;
                    auto c = std::make_shared<Conn<SecureStream>>(self, id, SecureStream(std::move(*stream)));
                    self->Add(id, c);
                    http::async_read(c->ws.next_layer(), c->buffer, c->request,
                                     [c](const error_code& ec3, std::size_t) { c->Requested(ec3); });
                });
            } else {
                auto c = std::make_shared<Conn<PlainStream>>(
                    self, id, PlainStream(beast::tcp_stream(std::move(socket))));
                self->Add(id, c);
                // The request is plain HTTP, so it is read from the layer below the web socket.
                // The completion holds the connection while this runs.
                http::async_read(c->ws.next_layer(), c->buffer, c->request,
                                 [c](const error_code& ec3, std::size_t) { c->Requested(ec3); });
            }
            // Does not wait for the handshakes started above, so a slow client does not keep
            // others from connecting.
            self->AcceptNext();
        });
    }

    void Add(int id, std::shared_ptr<Connection> c) {
        std::lock_guard guard(lock);
        connections[id] = std::move(c);
    }

    // Returns a shared pointer, so the connection can be used after the lock is released. An
    // unknown id gives null, and the callers then do nothing.
    std::shared_ptr<Connection> Find(int id) const {
        std::lock_guard guard(lock);
        auto it = connections.find(id);
        return it == connections.end() ? nullptr : it->second;
    }
};

WebSocketServer::WebSocketServer(Handlers handlers, std::filesystem::path certificate,
                                 std::filesystem::path key)
    : state_(std::make_shared<State>()) {
    state_->handlers = std::move(handlers);
    // No certificate means a plain server. The calls that load the files and open the port have no
    // error argument, so a failure leaves the constructor as an exception.
    if (!certificate.empty()) {
        state_->tls.emplace(ssl::context::tls_server);
        state_->tls->use_certificate_chain_file(certificate.string());
        state_->tls->use_private_key_file(key.string(), ssl::context::pem);
    }
    // Port 0 lets the system pick a free one, which is read back below. It is known before
    // accepting starts, so Port() and Url() hold once the constructor returns.
    tcp::endpoint at(asio::ip::address_v4::loopback(), 0);
    state_->acceptor.open(at.protocol());
    state_->acceptor.set_option(tcp::acceptor::reuse_address(true));
    state_->acceptor.bind(at);
    state_->acceptor.listen();
    state_->port = state_->acceptor.local_endpoint().port();
    asio::post(NetDetail::IoContext(), [s = state_] { s->AcceptNext(); });
}

// Waits until the I/O thread has set closed and dropped the connections. Handlers run on that
// thread and check closed first, so none runs after this returns. Destroying the server from one
// of its handlers would block the thread it waits for.
WebSocketServer::~WebSocketServer() {
    std::promise<void> done;
    asio::post(NetDetail::IoContext(), [s = state_, &done] {
        s->closed = true;
        error_code ignored;
        s->acceptor.close(ignored);
        std::map<int, std::shared_ptr<State::Connection>> all;
        {
            std::lock_guard guard(s->lock);
            // Takes the connections out first, so Drop is called without the lock and the map no
            // longer keeps them alive.
            all.swap(s->connections);
        }
        for (auto& [id, c] : all) c->Drop();
        done.set_value();
    });
    done.get_future().wait();
}

std::uint16_t WebSocketServer::Port() const noexcept {
    return state_->port;
}

std::string WebSocketServer::Url() const {
    return std::string(state_->tls ? "wss" : "ws") + "://127.0.0.1:" + std::to_string(state_->port);
}

void WebSocketServer::Send(int connection, Bytes data, bool text) {
    asio::post(NetDetail::IoContext(), [s = state_, connection, data = std::move(data), text]() mutable {
        if (auto c = s->Find(connection)) c->Send(std::move(data), text);
    });
}

void WebSocketServer::Close(int connection, std::string reason) {
    asio::post(NetDetail::IoContext(), [s = state_, connection, reason = std::move(reason)]() mutable {
        if (auto c = s->Find(connection)) c->Close(std::move(reason));
    });
}

void WebSocketServer::Drop(int connection) {
    asio::post(NetDetail::IoContext(), [s = state_, connection] {
        if (auto c = s->Find(connection)) c->Drop();
    });
}

// Asks the I/O thread and waits, so it must not be called from a server handler. Empty for an
// unknown id, when the client offered none, or while its request is still being read.
std::string WebSocketServer::RequestedSubprotocol(int connection) const {
    std::promise<std::string> done;
    asio::post(NetDetail::IoContext(), [s = state_, connection, &done] {
        auto c = s->Find(connection);
        done.set_value(c ? c->requested : std::string());
    });
    return done.get_future().get();
}

// Counts every connection accepted since the start, including those that have ended or failed
// their handshake, not those open now.
int WebSocketServer::Connections() const {
    std::lock_guard guard(state_->lock);
    return state_->next;
}

} // namespace Engine
