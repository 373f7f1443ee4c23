/*
 * Delivers the queued server messages as one batch per Update call, first to a native processor if
 * the table holds one for the id, then to the Lua link. The swap makes the queued messages the
 * waiting batch, and the clear at the end drops it once handled.
 */
#include "net/host/message_processer.h"

#include "core/log/debug_helper.h"
#include "engine/base/error.h"
#include "engine/base/format.h"
#include "net/host/host_links.h"

namespace Util::Network {

using DebugTools::DebugHelper;
using DebugTools::DebugTypeEnum;

Engine::Ref<MessageBase> MessageFinder::GetMessageProcess(std::int32_t msgType) const {
    auto it = m_table.find(msgType);
    return it == m_table.end() ? nullptr : it->second;
}

void MessageProcesser::Update() {
    m_list.Swap();
    std::span<OriginalMessage> waiting = m_list.GetWaitingData();
    if (waiting.empty()) return;
    for (OriginalMessage& message : waiting) {
        // Both deliveries share this try, so a throw from the native processor also skips the Lua
        // call for that message; the loop then continues with the next.
        try {
            const auto id = static_cast<std::int16_t>(message.m_id);
            if (auto processor = MessageFinder::Instance()->GetMessageProcess(message.m_id))
                processor->Process(id, message.m_data);
            HostLinks::onNetMessage(message.m_id, message.m_data);
        } catch (const std::exception& e) {
            const std::string text = Engine::DescribeException(e);
            DebugHelper::LogError(Engine::Format("msg处理遇到错误，id = {0} msgtype = {1} 错误内容  ：  {2}",
                                                 message.m_id, "Util.Network.OriginalMessage", text),
                                  DebugTypeEnum::Base);
        }
    }
    m_list.ClearWaitingData();
}

} // namespace Util::Network
