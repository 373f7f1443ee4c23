// Any text either parses or throws FormatError; what parses writes back to text that parses to
// an equal value, compact and indented alike.
#include "engine/base/error.h"
#include "engine/base/json.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Engine::Json value;
    try {
        value = Engine::Json::Parse(text);
    } catch (const Engine::FormatError&) {
        return 0;
    }
    for (const int indent : {-1, 2}) {
        const std::string dumped = value.Dump(indent);
        if (!(Engine::Json::Parse(dumped) == value)) std::abort();
    }
    // Typed reads must answer or throw, never misbehave.
    (void)value.AsInt(0);
    (void)value.AsDouble(0);
    (void)value.AsString("");
    const Engine::Json& read = value;
    (void)read["m_port"]["deeper"].AsInt64(0);
    if (value.Size() > 0 && value.IsArray()) (void)value.At(value.Size() - 1).Dump();
    return 0;
}
