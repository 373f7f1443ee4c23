// The dispatcher of the game connection: every accepted server message reaches the scripts once
// per frame, in arrival order.
//
// The connection's step (TcpConnecter::Update, through NetworkHelper::Update) adds messages; the
// root's per-frame loop then runs MessageProcesser::Update, so a message accepted in a frame
// reaches Lua's "OnNetMessage" in the same frame. A handler that fails costs only its message:
// one error line, then the next message.
//
//     MessageProcesser::Instance()->AddMessage({payload, id});   // any thread
//     MessageProcesser::Instance()->Update();                    // main thread, once per frame
//
// Native processors (MessageFinder) run before the Lua path; none is registered by the framework.
#pragma once
#include "core/containers/swap_list.h"
#include "core/singleton/single_instance.h"
#include "engine/base/bytes.h"
#include "engine/reflect/annotations.h"
#include "net/protocol/cmd_number.h"
#include "resources/pool/pools.h"

#include <cstdint>
#include <map>

namespace Util::Network {

/// One server message: its payload and its id (a signed 16-bit value).
struct SCRIPT(Lua) OriginalMessage {
    Engine::Bytes m_data;
    std::int32_t m_id = 0;
};

/// A native handler of one message id. Nothing in the framework derives from it.
class MessageBase : public Engine::Object {
public:
    virtual void Process(std::int16_t id, const Engine::Bytes& stream) = 0;
};

/// Marks a native processor with the id it handles; as an id or a CmdNumber.
struct ProcessorAttribute {
    std::int32_t m_id = 0;
    explicit ProcessorAttribute(std::int32_t id)
        : m_id(id) {}
    explicit ProcessorAttribute(XFramework::Net::CmdNumber id)
        : m_id(static_cast<std::int32_t>(id)) {}
};

/// The table of native processors by message id; empty unless native code fills it.
class MessageFinder final : public SingleInstance::SingleInstance<MessageFinder> {
public:
    /// Empties the table.
    void Init() { m_table.clear(); }
    /// The processor of an id, or none.
    Engine::Ref<MessageBase> GetMessageProcess(std::int32_t msgType) const;

    std::map<std::int32_t, Engine::Ref<MessageBase>> m_table;

private:
    friend class SingleInstance::SingleInstance<MessageFinder>;
    MessageFinder() { Init(); }
};

class MessageProcesser final : public SingleInstance::SingleInstance<MessageProcesser> {
public:
    /// Any thread: the message waits for the next dispatch step.
    void AddMessage(OriginalMessage message) { m_list.Add(std::move(message)); }
    /// The dispatch step: every waiting message, in order, to its native processor and to Lua.
    void Update();

private:
    friend class SingleInstance::SingleInstance<MessageProcesser>;
    MessageProcesser() = default;

    SwapList<OriginalMessage> m_list;
};

/// A pool of message objects, for processors that decode into objects of their own: T has a
/// default constructor and resets itself (IPoolObjectBase). A pooled object comes back as it was
/// recycled; only a new one is set up (PoolInitObject).
template <class T>
class MessagePool : public Util::Pool::Pool<T> {
public:
    Engine::Ref<T> Spawn() override {
        if (Engine::Ref<T> pooled = Util::Pool::Pool<T>::Spawn()) return pooled;
        Engine::Ref<T> made = Create();
        made->PoolInitObject();
        return made;
    }
    void Clear() override {
        for (auto& t : this->m_data)
            if (t) t->PoolUnInitObject();
        this->m_data.clear();
    }

protected:
    virtual Engine::Ref<T> Create() { return Engine::MakeRef<T>(); }
};

} // namespace Util::Network
