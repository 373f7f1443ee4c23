// Deciphering hostile input: the scrambler with and without zlib, DES and Triple DES either give
// their result or fail with the documented error, and the scrambler round-trips.
#include "engine/base/error.h"
#include "engine/base/log.h"
#include "hub/util/zw_util.h"
#include "hub/util/zw_util_encrypt.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool quiet = (Engine::Log::SetTerminal(false), true);
    (void)quiet;
    const Engine::Bytes bytes(data, data + size);
    const std::string text(bytes.begin(), bytes.end());
    if (*ZWUtilEncrypt::ZWDecrypt(*ZWUtilEncrypt::ZWEncrypt(bytes)) != bytes) std::abort();
    ZWUtilEncrypt::ZWDecrypt(bytes, true);
    for (bool decompress : {false, true}) {
        try {
            ZWUtilEncrypt::ZWDecrypt(std::optional<std::string>(text), decompress);
        } catch (const Engine::FormatError&) {
        } catch (const Engine::IoError&) {
        }
    }
    try {
        Yarlo::ZWUtil::DecryptString(text);
    } catch (const Engine::FormatError&) {
    }
    try {
        ZWUtilEncrypt::DESDecrypt(bytes);
    } catch (const Engine::Error&) {
    }
    ZWUtilEncrypt::DES3Decrypt(text, "0123456789abcdef");
    return 0;
}
