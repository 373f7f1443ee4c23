// SocketConnect: a polled game-server client, the alternative to TcpConnecter for code that
// wants raw bytes and no sequence numbers. Its owner polls it; a proxy hears of connects and
// disconnects. The framework itself makes none.
//
//     auto client = MakeRef<SocketConnect>();
//     client->Init(std::move(connectedSocket), proxy);
//     client->SendMessage(bytes, bytes.size());
//     client->ReceiveMessage();                       // takes what has arrived
//     Use(client->ReceiveBuffer(), client->ReceiveLength());
//     client->ReceiveBufferMoveOffer(used);
//
// Nothing blocks: a send goes out on the engine's I/O thread, and a receive is always in flight
// while connected, so a poll only collects. After a disconnect nothing is sent or read any more
// (CanWork is false). At most 30720 bytes are collected a poll; more than 1 MiB held unread is a
// broken link. Main thread only.
#pragma once
#include "engine/base/bytes.h"
#include "engine/base/object.h"

#include <memory>
#include <mutex>
#include <string>

namespace Engine {
class TcpSocket;
}

namespace Util::Network {

enum class NetworkErrorDefine { None = 0, NoInternet = 1, ConnectFailed = 2, HeartDead = 3, DisConnect = 4 };

/// The states of the polled client.
enum class ConnectState { Connection = 0, DisConnection = 1, Close = 2 };

class NoInternetOperation {
public:
    virtual ~NoInternetOperation() = default;
    virtual bool NoInternetOperation_() = 0;
};
class AreaInternetOperation {
public:
    virtual ~AreaInternetOperation() = default;
    virtual bool AreaInternetOperation_() = 0;
};
class CarrierDataOperation {
public:
    virtual ~CarrierDataOperation() = default;
    virtual bool CarrierDataOperation_() = 0;
};
class ConnectionSucceedOperation {
public:
    virtual ~ConnectionSucceedOperation() = default;
    virtual void ConnectionSucceedOperation_() = 0;
};
class ConnectionFailedOperation {
public:
    virtual ~ConnectionFailedOperation() = default;
    virtual void ConnectionFailedOperation_(NetworkErrorDefine error) = 0;
};
class ConnectionDisConnect {
public:
    virtual ~ConnectionDisConnect() = default;
    virtual void ConnectionDisConnect_(NetworkErrorDefine error) = 0;
};
class InternetCheckOperation : public NoInternetOperation,
                               public AreaInternetOperation,
                               public CarrierDataOperation {};
class TcpConnectOperation : public ConnectionSucceedOperation,
                            public ConnectionFailedOperation,
                            public ConnectionDisConnect {};
class ConnectOperation : public InternetCheckOperation, public TcpConnectOperation {};

/// What a polled client reports to; its owner derives from it. (A name that C++ cannot give a
/// member of a class of the same name carries a trailing underscore.)
class ConnectCreateProxy : public Engine::Object, public ConnectOperation {
public:
    std::string m_ip;
    std::int32_t m_port = 0;
};

class SocketConnect final : public Engine::Object {
public:
    static constexpr std::size_t kPollBytes = 30720;
    static constexpr std::size_t kHeldBytes = 1048576;

    SocketConnect();
    ~SocketConnect() override;

    /// Takes a socket (connected, or not: then the disconnect notice comes at once) and the
    /// proxy to tell; starts collecting.
    void Init(std::unique_ptr<Engine::TcpSocket> socket, Engine::Ref<ConnectCreateProxy> proxy);
    void ClearReceiveBuffer() { m_receiveLength = 0; }
    /// Drops the first offer bytes of what is held; nothing when fewer than one byte would stay.
    void ReceiveBufferMoveOffer(int offer);
    /// Logs "断开服务器连接", closes and forgets the socket; state Close.
    void DisConnect();
    /// Whether sending and receiving can go on: connected with a working socket.
    bool CanWork();
    /// Sends the first length bytes of data; an error gives the disconnect notice.
    void SendMessage(const Engine::Bytes& data, int length);
    /// Moves what has arrived (up to kPollBytes) behind what is held.
    void ReceiveMessage();

    const Engine::Bytes& ReceiveBuffer() const noexcept { return m_receiveData; }
    int ReceiveLength() const noexcept { return m_receiveLength; }
    ConnectState State() const noexcept { return m_state; }

    struct Shared;

private:
    void DisconnectNotice();
    void Receive();

    Engine::Bytes m_receive;
    Engine::Bytes m_receiveData;
    Engine::Bytes m_receiveTempData;
    int m_receiveLength = 0;
    std::unique_ptr<Engine::TcpSocket> m_socket;
    std::shared_ptr<Shared> shared_;
    ConnectState m_state = ConnectState::Close;
    Engine::Ref<ConnectCreateProxy> m_proxy;
};

} // namespace Util::Network
