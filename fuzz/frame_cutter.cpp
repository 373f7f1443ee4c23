// The game connection's frame cutter on whatever a server might send: the first byte chooses how
// the rest is split into receives; every frame cut must be delivered or refused without a crash,
// an endless loop or a read outside the frame.
#include "engine/base/error.h"
#include "engine/base/log.h"
#include "net/host/host_links.h"
#include "net/host/message_processer.h"
#include "net/tcp/tcp_connecter.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        Engine::Log::SetTerminal(false);
        Util::Network::HostLinks::onNetMessage = [](int, const Engine::Bytes&) {};
        return true;
    }();
    (void)ready;
    if (size == 0) return 0;
    auto connection = Engine::MakeRef<Util::Network::TcpConnecter>("127.0.0.1", 1);
    const std::size_t chunk = std::size_t(data[0] % 97) + 1;
    for (std::size_t at = 1; at < size; at += chunk) {
        connection->InjectReceived({data + at, std::min(chunk, size - at)});
        try {
            connection->Update();
        } catch (const Engine::Error&) {
            // A data frame shorter than its head is reported to the caller; the next is read.
        }
        Util::Network::MessageProcesser::Instance()->Update();
    }
    connection->Close();
    return 0;
}
