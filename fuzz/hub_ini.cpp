// Any text either parses as INI text or throws FormatError (a key before any section); the
// sectionless reader never throws.
#include "engine/base/error.h"
#include "hub/util/zw_util_file.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        for (const auto& [section, keys] : ZWUtilIni::ReadWholeIni(text))
            for (const auto& [key, value] : keys)
                if (key.find('#') != std::string::npos || value.find('#') != std::string::npos) std::abort();
    } catch (const Engine::FormatError&) {
    }
    ZWUtilIni::ReadWholeIniWithNoSection(text);
    return 0;
}
