// NetworkHelper: the network service. The scripts get the one game connection from it and ask it
// about reachability; the root's per-frame loop steps the connection through it.
//
//     local net = Native.Util.Network.NetworkHelper.Instance
//     local c = net:GetConnect("game.example.com", 8887)
//     net:CheckNetState(onNoNet, onCarrier, onWifi)
//
// Main thread only.
#pragma once
#include "core/singleton/single_instance.h"
#include "engine/base/callback.h"
#include "engine/reflect/annotations.h"
#include "net/tcp/tcp_connecter.h"

#include <string>

namespace Util::Network {

class SCRIPT(Lua) NetworkHelper final : public SingleInstance::SingleInstance<NetworkHelper> {
public:
    PROPERTY static Engine::Ref<NetworkHelper> Instance() { return GetInstance(); }

    /// A new connection to that address, which becomes the one stepped. The previous one is
    /// neither closed nor stepped any more: close it first.
    Engine::Ref<TcpConnecter> GetConnect(std::string ip, std::int32_t port);
    /// Steps the current connection; the root's per-frame loop calls it.
    void Update();

    /// Whether the internet is reachable, by carrier data or by a local network.
    bool CheckNetWorkState() const;
    /// Calls exactly one of the three by the reachability now; a missing one means nothing
    /// happens.
    void CheckNetState(Engine::Callback<void()> noNetAction, Engine::Callback<void()> carrierDataAction,
                       Engine::Callback<void()> wifiAction) const;
    /// The hardware address of the first interface named "en0" or with an address, after
    /// writing every interface to the log; empty when none qualifies.
    std::string GetMacAddress() const;

    NOSCRIPT Engine::Ref<TcpConnecter> Current() const { return _tcpConnecter; }
    NOSCRIPT void OnReleaseAll() override;

    std::string TypeName() const override { return "NetworkHelper"; }

private:
    friend class SingleInstance::SingleInstance<NetworkHelper>;
    NetworkHelper() = default;

    Engine::Ref<TcpConnecter> _tcpConnecter;
};

} // namespace Util::Network
