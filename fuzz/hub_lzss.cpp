// The hub's LZSS coder on whatever a server might send: a container must decode or be refused
// (FormatError) without a crash, a huge allocation or a read outside it; and whatever is
// compressed must come back unchanged.
#include "engine/base/error.h"
#include "hub/channel/zw_lzss.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Engine::Bytes input(data, data + size);
    try {
        (void)Yarlo::ZWLZSS::Decompress(input);
    } catch (const Engine::Error&) {
    }
    if (Yarlo::ZWLZSS::Decompress(Yarlo::ZWLZSS::Compress(input)) != input) std::abort();
    return 0;
}
