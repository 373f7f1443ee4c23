// Zip archives made byte by byte, so that tests can hold what no honest writer makes: names
// that climb out, links, wrong CRCs. Entries are stored (not compressed).
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include <zlib.h>

namespace Engine::Testing {

// Name and data are written as they stand, without checks. unixMode holds the file type as well as
// the permissions; the default is a plain file with rw-r--r--.
struct RawZipEntry {
    std::string name;
    std::string data;
    std::uint32_t unixMode = 0100644; // 0120777 makes a link
    bool wrongCrc = false;
};

inline std::string RawZip(const std::vector<RawZipEntry>& entries) {
    // central is gathered alongside, since the directory has to follow the last entry's data.
    std::string out, central;
    // Zip numbers are little-endian: 0x1234 is written as 34 12.
    auto u16 = [](std::string& s, unsigned v) {
        s += static_cast<char>(v & 0xff);
        s += static_cast<char>((v >> 8) & 0xff);
    };
    auto u32 = [&](std::string& s, std::uint32_t v) {
        u16(s, v & 0xffff);
        u16(s, v >> 16);
    };
    for (const auto& e : entries) {
        std::uint32_t crc = static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size())));
        if (e.wrongCrc) crc ^= 0x5a5a5a5a;
        // Taken before the local header is written, because the directory must point at the
        // header's first byte.
        std::uint32_t offset = static_cast<std::uint32_t>(out.size());
        u32(out, 0x04034b50);
        u16(out, 20), u16(out, 0), u16(out, 0), u16(out, 0), u16(out, 0x21);
        u32(out, crc), u32(out, static_cast<std::uint32_t>(e.data.size())),
            u32(out, static_cast<std::uint32_t>(e.data.size()));
        u16(out, static_cast<unsigned>(e.name.size())), u16(out, 0);
        out += e.name + e.data;
        u32(central, 0x02014b50);
        // The high byte 3 marks a Unix writer, so readers take the upper half of the attributes
        // written below as the file mode.
        u16(central, 0x031e), u16(central, 20), u16(central, 0), u16(central, 0), u16(central, 0),
            u16(central, 0x21);
        u32(central, crc), u32(central, static_cast<std::uint32_t>(e.data.size())),
            u32(central, static_cast<std::uint32_t>(e.data.size()));
        u16(central, static_cast<unsigned>(e.name.size())), u16(central, 0), u16(central, 0), u16(central, 0),
            u16(central, 0);
        u32(central, e.unixMode << 16), u32(central, offset);
        central += e.name;
    }
    // Where the directory starts. One entry "x" holding "1" takes 30 + 1 + 1 bytes, so at is 32.
    std::uint32_t at = static_cast<std::uint32_t>(out.size());
    out += central;
    u32(out, 0x06054b50);
    u16(out, 0), u16(out, 0), u16(out, static_cast<unsigned>(entries.size())),
        u16(out, static_cast<unsigned>(entries.size()));
    // The closing u16 is the length of the archive comment. A caller that appends a comment has to
    // patch these last two bytes.
    u32(out, static_cast<std::uint32_t>(central.size())), u32(out, at), u16(out, 0);
    return out;
}

} // namespace Engine::Testing
