// The bundle file: an index and payloads, with a version and checksums.
//
//     offset 0   header, 32 bytes (little-endian):
//                  "KVBN"  format version (u16)  flags (u16)
//                  index offset (u64)  index size (u32)  index checksum (u32)
//                  total size (u64)
//     32 ...     the payloads, one after the other
//     index      the bundle's name and content version, its dependencies (bundle names) and its
//                entries in name order: name, class, offset, size, checksum and references
//
// Checksums are CRC-32. The index is checked when a bundle opens; a payload when it is taken,
// so opening a large bundle and taking one asset reads and checks only that asset. Everything
// read is bounds-checked: a cut or altered file is a BundleFormatError, never a wild read.
//
// A reference names an asset in the bundle itself (bundle 0) or in dependency i (bundle i + 1),
// so templates can point at sprites and materials of other bundles.
//
//     BundleWriter w("ui");
//     w.AddDependency("atlas");
//     w.Add("InitPanel", "Engine.Template", json, {{1, "logo"}});
//     std::string bytes = w.Write();        // the same input gives the same bytes
#pragma once
#include "engine/base/error.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

/// A bundle whose bytes are not a bundle (cut, altered, another format).
class BundleFormatError : public Error {
public:
    explicit BundleFormatError(std::string message)
        : Error("BundleFormatException", std::move(message)) {}
};

struct BundleReference {
    /// 0: the bundle itself; i: its dependency i - 1.
    std::uint32_t bundle = 0;
    std::string asset;
    friend bool operator==(const BundleReference&, const BundleReference&) = default;
};

struct BundleEntry {
    std::string name;
    /// The asset's class as the type table names it ("Engine.TextAsset").
    std::string className;
    /// From the start of the bundle.
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint32_t checksum = 0;
    std::vector<BundleReference> references;
};

struct BundleIndex {
    std::string name;
    std::uint32_t contentVersion = 0;
    std::vector<std::string> dependencies;
    /// In name order (then class order), which is also the order of LoadAllAssets.
    std::vector<BundleEntry> entries;
};

namespace BundleFormat {
inline constexpr std::uint16_t kVersion = 1;
inline constexpr std::size_t kHeaderSize = 32;

struct Header {
    std::uint64_t indexOffset = 0;
    std::uint32_t indexSize = 0;
    std::uint32_t indexChecksum = 0;
    std::uint64_t totalSize = 0;
};

/// CRC-32 of the bytes.
std::uint32_t Checksum(std::span<const std::uint8_t> bytes);
inline std::uint32_t Checksum(std::string_view bytes) {
    return Checksum({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}
/// Whether the bytes begin like a bundle (for telling bundles from other files).
bool LooksLikeBundle(std::span<const std::uint8_t> start);
/// Reads the header; available is the number of bytes that the bundle can have (the file's
/// length after the bundle's start). Throws BundleFormatError.
Header ReadHeader(std::span<const std::uint8_t> header, std::uint64_t available);
/// Reads and checks the index whose bytes the header names. Throws BundleFormatError.
BundleIndex ReadIndex(const Header& header, std::span<const std::uint8_t> index);
} // namespace BundleFormat

/// Builds the bytes of one bundle. Entries are written in name order whatever the order of
/// adding, so the same content always gives the same bytes.
class BundleWriter {
public:
    explicit BundleWriter(std::string name, std::uint32_t contentVersion = 0);
    /// Returns the bundle number that references use for it (1 for the first).
    std::uint32_t AddDependency(std::string bundleName);
    /// A name may appear twice only with different classes.
    void Add(std::string name, std::string className, std::string payload,
             std::vector<BundleReference> references = {});
    std::string Write() const;

private:
    struct Item {
        BundleEntry entry;
        std::string payload;
    };
    std::string name_;
    std::uint32_t contentVersion_;
    std::vector<std::string> dependencies_;
    std::vector<Item> items_;
};

} // namespace Engine
