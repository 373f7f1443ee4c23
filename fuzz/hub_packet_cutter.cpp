// The hub channel's packet cutter on whatever a server might send: the first byte chooses how
// the rest is split into receives; every packet must be delivered (unscrambled, maybe
// decompressed) or refused without a crash, an endless loop or a read outside it.
#include "engine/base/error.h"
#include "engine/base/log.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "hub/channel/zw_msg.h"
#include "hub/channel/zw_net_channel.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        Engine::Log::SetTerminal(false);
        Engine::SceneManager::CreateScene("Fuzz");
        Yarlo::ZWMsgM::AddMsgFn([](Engine::Bytes) {});
        Yarlo::ZWNetChannel::MAX_PACKET_LENGTH = 1 << 20;
        // A small first buffer, so that compacting and growing are reached.
        Yarlo::ZWNetChannel::READ_BUF_LENGTH = 64;
        return true;
    }();
    (void)ready;
    if (size == 0) return 0;
    auto object = Engine::SceneObject::Create("ZWNetChannel");
    auto channel = object->AddComponent<Yarlo::ZWNetChannel>();
    channel->SetEventReceiver([](std::int32_t, std::string) {});
    const std::size_t chunk = std::size_t(data[0] % 97) + 1;
    for (std::size_t at = 1; at < size; at += chunk) {
        channel->InjectReceived({data + at, std::min(chunk, size - at)});
        try {
            channel->Update();
        } catch (const Engine::Error&) {
            // A damaged body is the drain's error; the rest waits for the next frame.
        }
    }
    Engine::SceneObject::DestroyImmediate(object);
    Engine::FrameLoop::Step(); // destroyed objects are freed at the end of a frame
    return 0;
}
