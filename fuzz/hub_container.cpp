// Any file either reads as the hub's packed text container or gives false: never a read past
// its end, never a crash, whatever the lengths claim.
#include "engine/base/log.h"
#include "hub/download/zw_bundle.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool quiet = (Engine::Log::SetTerminal(false), true);
    (void)quiet;
    Engine::Bytes bytes(data, data + size);
    int records = 0;
    bool whole = ZWBundle::UncompressBytes(bytes, [&](std::string, std::string) { ++records; });
    if (size <= 4 && records != 0) std::abort();
    (void)whole;
    return 0;
}
