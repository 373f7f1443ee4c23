/*
 * Implements the demo's game rules on top of GameTestServer, which does the framing, numbering and
 * link breaking. A request arrives through one of the two handlers set in the constructor, is
 * decoded from protobuf, checked and answered with encoded messages that the server sends. Login
 * and reconnect both depend on CheckToken, which recomputes the digest that SignToken appended.
 * Apart from the options set at construction no state is kept between requests, so a reconnect is
 * judged by its token alone.
 */
#include "devserver/demo_game.h"

#include "demo.pb.h"

#include <chrono>
#include <cstdio>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace DevServer {

namespace {

// The buffer holds two digits and the terminating null. Padding to two digits keeps the length
// fixed at 2n: byte 0x0a becomes "0a", not "a".
std::string Hex(const unsigned char* bytes, unsigned n) {
    std::string out;
    char two[3];
    for (unsigned i = 0; i < n; ++i) {
        std::snprintf(two, sizeof two, "%02x", bytes[i]);
        out += two;
    }
    return out;
}

// SHA-256 gives 32 bytes, so the result has 64 characters. An empty result means that the HMAC
// call failed, and CheckToken refuses on it.
std::string HmacHex(const std::string& key, const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned n = 0;
    if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
              reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest, &n))
        return {};
    return Hex(digest, n);
}

Engine::Bytes Encode(const google::protobuf::MessageLite& message) {
    const std::string bytes = message.SerializeAsString();
    return Engine::Bytes(bytes.begin(), bytes.end());
}

// False when the bytes do not parse; the message's fields must not be relied on then.
template <class T>
bool Decode(T& message, const Engine::Bytes& payload) {
    return message.ParseFromArray(payload.data(), static_cast<int>(payload.size()));
}

// Forty rooms with names that read like a lobby's, filled unevenly.
demo::LobbyReply Lobby() {
    static const char* const kinds[] = {"Meadow",  "Harbour", "Summit",  "Lantern",
                                        "Orchard", "Canyon",  "Glacier", "Market"};
    demo::LobbyReply reply;
    for (int i = 1; i <= 40; ++i) {
        demo::Room* room = reply.add_rooms();
        room->set_id(i);
        // The names run through the eight kinds and then raise the number: room 8 is "Market 1"
        // and room 9 is "Meadow 2".
        room->set_name(std::string(kinds[(i - 1) % 8]) + " " + std::to_string((i + 7) / 8));
        room->set_capacity(i % 3 == 0 ? 8 : 4);
        // The modulus is capacity + 1, so the count runs from 0 up to a full room: room 2 has 14 %
        // 5 = 4 of 4, room 3 has 21 % 9 = 3 of 8.
        room->set_players((i * 7) % (room->capacity() + 1));
    }
    reply.set_motd("Welcome to the demo lobby");
    return reply;
}

} // namespace

std::string DemoGame::SignToken(const std::string& key, const std::string& account, std::int64_t expiry) {
    const std::string signedPart = account + ":" + std::to_string(expiry);
    return signedPart + ":" + HmacHex(key, signedPart);
}

// Splits from the right, since the expiry and the digest contain no colon while an account may:
// "a:b:100:<digest>" belongs to account "a:b". Every failure gives the same empty string.
std::string DemoGame::CheckToken(const std::string& key, const std::string& token, std::int64_t now) {
    if (key.empty()) return {};
    const auto last = token.rfind(':');
    // A colon at index 0 has to be ruled out here, as last - 1 below would wrap around.
    if (last == std::string::npos || last == 0) return {};
    const auto middle = token.rfind(':', last - 1);
    if (middle == std::string::npos || middle == 0) return {};
    const std::string account = token.substr(0, middle);
    const std::string expiry = token.substr(middle + 1, last - middle - 1);
    // At most 18 digits always fit in 64 bits, so stoll cannot throw. Allowing digits only also
    // rules out signs and spaces.
    if (expiry.empty() || expiry.size() > 18 || expiry.find_first_not_of("0123456789") != std::string::npos)
        return {};
    // A token is still good in the very second that it expires.
    if (std::stoll(expiry) < now) return {};
    // The digest covers account and expiry together, so changing either one invalidates the token.
    const std::string expected = HmacHex(key, token.substr(0, last));
    const std::string given = token.substr(last + 1);
    // Compared in constant time, so an answer's timing tells nothing about the right digest.
    if (expected.empty() || given.size() != expected.size() ||
        CRYPTO_memcmp(given.data(), expected.data(), expected.size()) != 0)
        return {};
    return account;
}

DemoGame::DemoGame(Options options)
    : options_(std::move(options)) {
    if (!options_.now)
        options_.now = [] {
            return std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                .count();
        };
    demo::Greeting greeting;
    greeting.set_server("kalvet-devserver");
    // Listing DropRequestId in cutAfter is what breaks the link after that message; Answer itself
    // only logs it.
    server_ = std::make_unique<GameTestServer>(GameTestServer::Options{.greetingId = GreetingId,
                                                                       .reconnectAnswerId = ReconnectId,
                                                                       .greeting = Encode(greeting),
                                                                       .cutAfter = {DropRequestId}});
    // Both handlers hold this, so the object must stay where it was built. server_ is declared
    // after options_ and is therefore destroyed before the options that its handlers read.
    server_->onMessage = [this](std::int16_t id, const Engine::Bytes& payload) {
        return Answer(id, payload);
    };
    server_->onReconnect = [this](std::int16_t, const Engine::Bytes& payload) {
        return AnswerReconnect(payload);
    };
}

DemoGame::~DemoGame() = default;

std::uint16_t DemoGame::Port() const {
    return server_->Port();
}

GameTestServer::Stats DemoGame::GetStats() const {
    return server_->GetStats();
}

void DemoGame::Log(const std::string& line) const {
    if (options_.log) options_.log(line);
}

std::vector<GameTestServer::Message> DemoGame::Answer(std::int16_t id, const Engine::Bytes& payload) {
    switch (id) {
    case LoginRequestId: {
        demo::LoginRequest request;
        demo::LoginReply reply;
        const std::string account =
            Decode(request, payload) ? CheckToken(options_.tokenKey, request.token(), options_.now()) : "";
        // A request that did not decode arrives here as an empty account. A valid token issued for
        // another account is refused too.
        if (account.empty() || account != request.account()) {
            reply.set_ok(false);
            reply.set_error("bad token");
            Log("login refused: bad token");
        } else {
            reply.set_ok(true);
            reply.set_name(account);
            reply.set_level(12);
            reply.set_coins(4820);
            Log("login " + account);
        }
        return {{LoginReplyId, Encode(reply)}};
    }
    case LobbyRequestId:
        Log("lobby: 40 rooms");
        return {{LobbyReplyId, Encode(Lobby())}};
    case HeartbeatId:
        // Sent back without decoding, so the client gets exactly its own bytes.
        return {{HeartbeatId, payload}};
    case DropRequestId:
        Log("drop: the link breaks");
        return {};
    default:
        Log("message " + std::to_string(id) + " has no answer");
        return {};
    }
}

Engine::Bytes DemoGame::AnswerReconnect(const Engine::Bytes& payload) {
    demo::ReconnectRequest request;
    demo::ReconnectReply reply;
    reply.set_ok(Decode(request, payload) &&
                 !CheckToken(options_.tokenKey, request.token(), options_.now()).empty());
    Log(reply.ok() ? "reconnect accepted" : "reconnect refused: bad token");
    return Encode(reply);
}

} // namespace DevServer
