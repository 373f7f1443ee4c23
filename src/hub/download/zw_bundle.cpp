/*
 * Parses a packed container in one forward pass, moving a cursor from record to record and handing
 * each decoded pair to the callback before reading the next. Uncompress loads the file and
 * UncompressBytes does the parsing, turning a standard exception raised there, the callback's own
 * included, into a logged false.
 */
#include "hub/download/zw_bundle.h"

#include "engine/base/error.h"
#include "engine/base/log.h"
#include "engine/io/compression.h"
#include "engine/io/stream.h"
#include "hub/util/zw_util_encrypt.h"
#include "hub/util/zw_util_file.h"

namespace {

std::uint32_t ReadU32(const Engine::Bytes& b, std::size_t at) {
    // The first test keeps the unsigned subtraction from wrapping. With 10 bytes and at = 7, three
    // are left and it throws.
    if (at > b.size() || b.size() - at < 4) throw Engine::IndexError("the container ends inside a length");
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

} // namespace

bool ZWBundle::Uncompress(const std::string& compressedFilePath, CallBackProcess callbackProcess) {
    auto bytes = ZWUtilFile::IOReadBytes(compressedFilePath);
    if (!bytes) throw Engine::IoError("Could not find file '" + compressedFilePath + "'.");
    return UncompressBytes(*bytes, callbackProcess);
}

bool ZWBundle::UncompressBytes(const Engine::Bytes& fileBytes, const CallBackProcess& callbackProcess) {
    try {
        Engine::Bytes c = *ZWUtilEncrypt::ZWDecrypt(fileBytes, false);
        if (c.size() < 4 || ReadU32(c, 0) != 100) {
            Engine::Log::Error("解析数据异常: buffer版本错误");
            return false;
        }
        const std::size_t L = c.size();
        std::size_t pos = 4;
        // Four or fewer trailing bytes end the loop without an error, since a record needs at
        // least its two lengths.
        while (pos + 4 < L) {
            // For a 2-byte name whose length is at pos 4, the name starts at 8, the data length at
            // 10 and the data at 14.
            std::size_t nameLen = ReadU32(c, pos);
            pos += 4;
            if (nameLen > L - pos) throw Engine::IndexError("a name runs past the end of the container");
            std::string name(c.begin() + static_cast<std::ptrdiff_t>(pos),
                             c.begin() + static_cast<std::ptrdiff_t>(pos + nameLen));
            pos += nameLen;
            std::size_t dataLen = ReadU32(c, pos);
            pos += 4;
            std::size_t dataAt = pos;
            try {
                if (dataLen > L - dataAt)
                    throw Engine::IndexError("the data run past the end of the container");
                std::string text = Engine::Decompress(
                    Engine::Codec::Zlib,
                    std::string_view(reinterpret_cast<const char*>(c.data()) + dataAt, dataLen));
                callbackProcess(
                    Engine::TextEncoding::UTF8()->GetString(
                        name.empty() ? Engine::Bytes{} : Engine::Bytes(name.begin(), name.end())),
                    Engine::TextEncoding::UTF8()->GetString(Engine::Bytes(text.begin(), text.end())));
            } catch (const std::exception& e) {
                Engine::Log::Error("解压异常: curindex:" + std::to_string(dataAt) +
                                   " inputLen:" + std::to_string(L) + "， readlen:" + std::to_string(dataAt) +
                                   "， errmsg:" + e.what());
                // Passed to the outer handler, which logs again and returns false; later records
                // are not tried.
                throw;
            }
            pos = dataAt + dataLen;
        }
        return true;
    } catch (const std::exception& e) {
        Engine::Log::Error(std::string("文件解析失败！") + e.what());
        return false;
    }
}
