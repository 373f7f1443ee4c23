// ZWBundle: reads the hub's packed text container, a scrambled file of named zlib-compressed
// texts, and hands each (name, text) to a callback in file order.
//
//     bool whole = ZWBundle::Uncompress(path, [](std::string name, std::string text) { ... });
//
// Layout after unscrambling (little-endian 32-bit integers): version 100, then records of
// name length, name, data length, zlib data. Every length is checked against the container, so
// a damaged file ends with false, never with a read past its end. The calling thread.
#pragma once
#include "engine/base/bytes.h"
#include "engine/base/callback.h"
#include "engine/base/object.h"
#include "engine/reflect/annotations.h"

#include <string>

class SCRIPT(JS) ZWBundle final : public Engine::Object {
public:
    using CallBackProcess = Engine::Callback<void(std::string, std::string)>;
    ZWBundle() = default;
    /// True when every record was handed over; false for a wrong version or a damaged record
    /// (the records before it stay handed over). IoError when the file cannot be opened.
    static bool Uncompress(const std::string& compressedFilePath, CallBackProcess callbackProcess);
    /// The same over the file's bytes.
    NOSCRIPT static bool UncompressBytes(const Engine::Bytes& fileBytes,
                                         const CallBackProcess& callbackProcess);
};
