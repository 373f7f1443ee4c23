/*
 * Keeps the one connection that the root's loop steps, and answers questions about reachability
 * and hardware address from the engine's network information.
 */
#include "net/host/network_helper.h"

#include "engine/base/log.h"
#include "engine/io/net/network_info.h"

namespace Util::Network {

Engine::Ref<TcpConnecter> NetworkHelper::GetConnect(std::string ip, std::int32_t port) {
    // Only the reference changes hands: a caller still holding the earlier connection keeps that
    // object alive, though Update no longer reaches it.
    _tcpConnecter = Engine::MakeRef<TcpConnecter>(std::move(ip), port);
    return _tcpConnecter;
}

void NetworkHelper::Update() {
    if (_tcpConnecter) _tcpConnecter->Update();
}

void NetworkHelper::OnReleaseAll() {
    _tcpConnecter = nullptr;
}

bool NetworkHelper::CheckNetWorkState() const {
    return Engine::Network::InternetReachability() != Engine::Reachability::NotReachable;
}

void NetworkHelper::CheckNetState(Engine::Callback<void()> noNetAction,
                                  Engine::Callback<void()> carrierDataAction,
                                  Engine::Callback<void()> wifiAction) const {
    switch (Engine::Network::InternetReachability()) {
    case Engine::Reachability::LocalNetwork:
        wifiAction();
        break;
    case Engine::Reachability::Carrier:
        carrierDataAction();
        break;
    case Engine::Reachability::NotReachable:
        noNetAction();
        break;
    }
}

std::string NetworkHelper::GetMacAddress() const {
    const auto& interfaces = Engine::Network::Interfaces();
    if (!interfaces) return {};
    for (const Engine::NetworkInterface& nic : *interfaces) {
        Engine::Log::Plain(nic.name);
        // The name is logged before this test, so the log ends with the interface chosen. "en0"
        // ends the search even with an empty address, which is then the result.
        if (nic.name == "en0" || !nic.address.empty()) return nic.address;
    }
    return {};
}

} // namespace Util::Network
