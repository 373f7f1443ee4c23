// Bytes: raw binary data. Scripts see it as a string in Lua and a Uint8Array in JavaScript.
#pragma once
#include <cstdint>
#include <vector>

namespace Engine {
using Bytes = std::vector<std::uint8_t>;
} // namespace Engine
