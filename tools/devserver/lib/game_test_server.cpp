/*
 * Serves one client at a time over loopback with length-prefixed, numbered frames, and can break
 * the link at drawn byte positions or after chosen messages. Received bytes go through OnReceived
 * to Take, which cuts them into frames, calls the handlers and queues replies; Flush then sends
 * the queue as one batch. Message numbers and unacknowledged replies belong to the server rather
 * than to a session, so they survive a broken link and can be sent again after a reconnect. Socket
 * calls are collected as actions under lock_ and executed by Run once it is released.
 */
#include "devserver/lib/game_test_server.h"

#include "engine/io/net/tcp_socket.h"

#include <algorithm>

namespace {

// Length (4), tag (1), server number (4) and client number (4) make 13 bytes; frames with a
// message add its 2-byte id.
constexpr std::size_t kTagHead = 13, kHead = 15;

// Big-endian. The bytes are widened to unsigned first, because shifting a top byte of 0x80 or more
// as a signed int could overflow.
std::int32_t ReadInt(const std::uint8_t* p) {
    return static_cast<std::int32_t>(std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 |
                                     std::uint32_t(p[2]) << 8 | std::uint32_t(p[3]));
}

void PutInt(Engine::Bytes& out, std::int32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(std::uint32_t(v) >> shift));
}

} // namespace

// The state of one link only. A reconnecting client gets a new Session, while the numbering
// carries on in the server.
struct GameTestServer::Session {
    std::shared_ptr<Engine::TcpSocket> socket;
    Engine::Bytes inbox;  // bytes of frames not yet whole
    Engine::Bytes outbox; // frames waiting for the send in flight
    bool sending = false;
    bool cutAfterSend = false;
    bool ended = false;
    bool reconnected = false; // it began with a reconnect request
    bool hadData = false;
};

// Socket calls never happen under lock_: a socket runs its handlers under a lock of its own, and
// the handlers take lock_. What is decided under lock_ is done afterwards.
void GameTestServer::Run(Actions& actions) {
    for (auto& act : actions) {
        // Each action has its own try, so one closed socket does not keep the remaining actions
        // from running.
        try {
            act();
        } catch (const std::exception&) {
            // The socket closed in between (the server is ending).
        }
    }
}

GameTestServer::GameTestServer(Options options)
    : options_(std::move(options))
    , random_(options_.seed) {
    // Cut positions are measured in total bytes over all links, not per link. Both draws come from
    // the one seeded generator, so their order is part of what a seed reproduces.
    cutOut_ = NextCut();
    cutIn_ = NextCut();
    listener_ = std::make_unique<Engine::TcpListener>();
    // Port 0 lets the system pick a free port, which Port() then reports.
    listener_->Listen(Engine::IpAddress::Loopback(Engine::AddressFamily::IPv4), 0);
    Actions later;
    {
        std::lock_guard lock(lock_);
        Accept(later);
    }
    Run(later);
}

GameTestServer::~GameTestServer() {
    listener_->Close();
    std::vector<std::shared_ptr<Session>> all;
    {
        std::lock_guard lock(lock_);
        // Sessions that were cut are kept in ended_, so they are closed here as well. The list is
        // copied under the lock and the sockets are closed after it is released.
        all = ended_;
        if (current_) all.push_back(current_);
    }
    for (auto& s : all) s->socket->Close();
}

std::uint16_t GameTestServer::Port() const {
    return listener_->Port();
}

GameTestServer::Stats GameTestServer::GetStats() const {
    std::lock_guard lock(lock_);
    return stats_;
}

std::vector<GameTestServer::Message> GameTestServer::Received() const {
    std::lock_guard lock(lock_);
    return received_;
}

std::size_t GameTestServer::NextCut() {
    // A position that no real byte total reaches, so the link is never broken by count.
    if (!options_.cuts) return SIZE_MAX;
    return std::uniform_int_distribution<std::size_t>(options_.minCut, options_.maxCut)(random_);
}

// Under lock_ from here on.

void GameTestServer::Accept(Actions& later) {
    later.push_back([this] {
        listener_->AsyncAccept(
            [this](const Engine::SocketStatus& status, std::unique_ptr<Engine::TcpSocket> peer) {
                Actions later;
                {
                    std::lock_guard lock(lock_);
                    if (status.Ok() && peer) {
                        // A new peer replaces the current link, even if the server has not yet
                        // noticed that the old one is gone.
                        if (current_) Cut(current_, later);
                        auto s = std::make_shared<Session>();
                        s->socket = std::move(peer);
                        current_ = s;
                        ++stats_.connections;
                        // Only the first connection is greeted on accept. On a later one the
                        // server waits to see whether a reconnect request or a new client's
                        // message number 1 comes first.
                        if (!greeted_) {
                            greeted_ = true;
                            Message hello{options_.greetingId, options_.greeting};
                            Queue(s, 0, 1, 0, &hello);
                            Flush(s, later);
                        }
                        Receive(s, later);
                    }
                    // Asks for the next peer whether or not this accept succeeded.
                    Accept(later);
                }
                Run(later);
            });
    });
}

// Ends a session once; further calls do nothing. The close itself is left to the caller's action
// list.
void GameTestServer::Cut(const std::shared_ptr<Session>& s, Actions& later) {
    if (s->ended) return;
    s->ended = true;
    later.push_back([socket = s->socket] { socket->Close(); });
    ended_.push_back(s);
    // Must come last: Accept passes current_ itself by reference, so this also empties s.
    if (current_ == s) current_ = nullptr;
}

void GameTestServer::Receive(const std::shared_ptr<Session>& s, Actions& later) {
    // The handler holds the session weakly, so a pending receive does not keep it alive, and
    // OnReceived gets null if it has gone.
    std::weak_ptr<Session> weak = s;
    later.push_back([this, weak, socket = s->socket] {
        socket->AsyncReceive(
            64 * 1024, [this, weak](const Engine::SocketStatus& status, std::span<const std::uint8_t> data) {
                Actions later;
                {
                    std::lock_guard lock(lock_);
                    OnReceived(weak.lock(), status, data, later);
                }
                Run(later);
            });
    });
}

void GameTestServer::OnReceived(const std::shared_ptr<Session>& s, const Engine::SocketStatus& status,
                                std::span<const std::uint8_t> data, Actions& later) {
    if (!s || s->ended) return;
    // A successful read without data means that the peer closed the connection.
    if (!status.Ok() || data.empty()) {
        Cut(s, later);
        return;
    }
    std::size_t n = data.size();
    bool cut = false;
    // With 90 bytes counted, a cut at 100 and 20 arriving, 10 are taken and the rest are lost with
    // the link. The next cut is measured from 100.
    if (bytesIn_ + n >= cutIn_) { // the link breaks inside this read
        n = static_cast<std::size_t>(cutIn_ - bytesIn_);
        cutIn_ += NextCut();
        cut = true;
    }
    bytesIn_ += n;
    Take(s, data.data(), n, later);
    if (s->ended) return;
    // Whole frames before the cut have been handled by now, but returning before Flush drops their
    // acknowledgement. The client will send them again, and Take counts them as duplicates.
    if (cut) {
        ++stats_.cuts;
        Cut(s, later);
        return;
    }
    Flush(s, later);
    Receive(s, later);
}

void GameTestServer::Take(const std::shared_ptr<Session>& s, const std::uint8_t* data, std::size_t n,
                          Actions& later) {
    s->inbox.insert(s->inbox.end(), data, data + n);
    std::size_t at = 0;
    bool gotData = false;
    while (s->inbox.size() - at >= kTagHead) {
        const std::int32_t length = ReadInt(&s->inbox[at]);
        // The length includes the head itself. The comparison is signed, so a negative length is
        // refused as well, and the upper bound of 16 MiB limits what the inbox has to gather.
        if (length < static_cast<std::int32_t>(kTagHead) || length > (1 << 24)) {
            stats_.errors.push_back("bad frame length " + std::to_string(length));
            Cut(s, later);
            return;
        }
        // An incomplete frame stays in the inbox until a later read completes it.
        if (s->inbox.size() - at < static_cast<std::size_t>(length)) break;
        const std::uint8_t* f = &s->inbox[at];
        const std::uint8_t tag = f[4];
        const std::int32_t serverId = ReadInt(f + 5), clientId = ReadInt(f + 9);
        Message m;
        if (tag != 1) {
            // Frames other than tag 1 carry a message id, so 13 or 14 bytes pass the first check
            // but are too short here.
            if (static_cast<std::size_t>(length) < kHead) {
                stats_.errors.push_back("short data frame");
                Cut(s, later);
                return;
            }
            m.id = static_cast<std::int16_t>(std::uint16_t(f[13]) << 8 | f[14]);
            m.payload.assign(f + kHead, f + length);
        }
        at += static_cast<std::size_t>(length);
        if (tag == 1) { // the client has every server frame up to serverId
            std::erase_if(unacked_, [&](const Pending& p) { return p.serverId <= serverId; });
        } else if (tag == 2) {
            s->reconnected = true;
            ++stats_.reconnectRequests;
            Message answer{options_.reconnectAnswerId,
                           onReconnect ? onReconnect(m.id, m.payload) : Engine::Bytes{}};
            // The answer goes out first, under number 1, and is not kept for resending. The
            // unacknowledged messages follow with their old numbers, so the client can recognise
            // any it already has.
            Queue(s, 0, 1, 0, &answer);
            for (const Pending& p : unacked_) {
                Queue(s, 0, p.serverId, 0, &p.message);
                ++stats_.resent;
            }
        } else {
            gotData = true;
            // Has to precede the duplicate check, which would otherwise discard a new client's
            // number 1 as already seen.
            if (!s->hadData && !s->reconnected && clientId == 1 && lastClientId_ > 0) StartOver(s);
            s->hadData = true;
            // A repeated message is not handed to onMessage again, but gotData is already set, so
            // it is acknowledged once more.
            if (clientId <= lastClientId_) {
                ++stats_.duplicates;
                continue;
            }
            // A gap is recorded but not refused: after 4, number 7 adds an error and counting
            // continues from 7.
            if (clientId != lastClientId_ + 1)
                stats_.errors.push_back("client number " + std::to_string(clientId) + " after " +
                                        std::to_string(lastClientId_));
            lastClientId_ = clientId;
            ++stats_.counted;
            received_.push_back(m);
            std::vector<Message> replies;
            // Runs with lock_ held, so a slow handler holds up everything else that needs the
            // lock.
            if (onMessage) replies = onMessage(m.id, m.payload);
            for (Message& r : replies) {
                unacked_.push_back({nextServerId_++, std::move(r)});
                ++stats_.sent;
                Queue(s, 0, unacked_.back().serverId, 0, &unacked_.back().message);
            }
            // The break waits for the send to finish. Even a message without replies leads to one,
            // because the acknowledgement queued below gives Flush something to send.
            if (std::find(options_.cutAfter.begin(), options_.cutAfter.end(), m.id) !=
                options_.cutAfter.end())
                s->cutAfterSend = true;
        }
    }
    // Erased once after the loop, since f points into the inbox while frames are being read.
    s->inbox.erase(s->inbox.begin(), s->inbox.begin() + static_cast<std::ptrdiff_t>(at));
    // One acknowledgement covers the whole read: messages 5, 6 and 7 arriving together are
    // answered by a single frame carrying 7.
    if (gotData) Queue(s, 1, 0, lastClientId_, nullptr);
}

// A new link whose first message is number 1, without a reconnect request, is a new client (a
// player started again): its numbers, and what the old one never acknowledged, start over.
void GameTestServer::StartOver(const std::shared_ptr<Session>& s) {
    ++stats_.restarts;
    lastClientId_ = 0;
    unacked_.clear();
    // Number 1 is taken by the greeting, so the first reply is number 2.
    nextServerId_ = 2;
    Message hello{options_.greetingId, options_.greeting};
    Queue(s, 0, 1, 0, &hello);
}

// Appends one frame to the outbox; nothing is sent before Flush. Without a message it is a bare
// 13-byte frame, and with a 5-byte payload the length is 20.
void GameTestServer::Queue(const std::shared_ptr<Session>& s, std::uint8_t tag, std::int32_t serverId,
                           std::int32_t clientId, const Message* message) {
    Engine::Bytes& out = s->outbox;
    const std::size_t length = message ? kHead + message->payload.size() : kTagHead;
    PutInt(out, static_cast<std::int32_t>(length));
    out.push_back(tag);
    PutInt(out, serverId);
    PutInt(out, clientId);
    if (message) {
        out.push_back(static_cast<std::uint8_t>(std::uint16_t(message->id) >> 8));
        out.push_back(static_cast<std::uint8_t>(message->id));
        out.insert(out.end(), message->payload.begin(), message->payload.end());
    }
}

void GameTestServer::Flush(const std::shared_ptr<Session>& s, Actions& later) {
    // Only one send is in flight per link. Frames queued meanwhile gather in the outbox and leave
    // together when the completion handler calls Flush again.
    if (s->ended || s->sending || s->outbox.empty()) return;
    Engine::Bytes batch = std::move(s->outbox);
    s->outbox.clear();
    // With 100 bytes sent, a cut at 120 and a batch of 50, only 20 bytes go out, usually ending in
    // the middle of a frame, and the link is closed once they are sent.
    if (bytesOut_ + batch.size() >= cutOut_) { // the link breaks inside this batch
        batch.resize(static_cast<std::size_t>(cutOut_ - bytesOut_));
        cutOut_ += NextCut();
        s->cutAfterSend = true;
    }
    bytesOut_ += batch.size();
    // The cut fell exactly at the current total. No send will complete to carry it out, so it is
    // done here.
    if (batch.empty()) {
        ++stats_.cuts;
        Cut(s, later);
        return;
    }
    s->sending = true;
    std::weak_ptr<Session> weak = s;
    later.push_back([this, weak, socket = s->socket, batch = std::move(batch)]() mutable {
        socket->AsyncSend(std::move(batch), [this, weak](const Engine::SocketStatus& status, std::size_t) {
            Actions later;
            {
                std::lock_guard lock(lock_);
                auto s = weak.lock();
                if (s && !s->ended) {
                    // Cleared before Flush below, which would otherwise return at once and leave
                    // the queued frames waiting.
                    s->sending = false;
                    if (!status.Ok()) {
                        Cut(s, later);
                    } else if (s->cutAfterSend) {
                        ++stats_.cuts;
                        Cut(s, later);
                    } else {
                        Flush(s, later);
                    }
                }
            }
            Run(later);
        });
    });
}
