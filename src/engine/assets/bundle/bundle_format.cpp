/*
 * Builds the bytes of a bundle from named payloads, and reads the header and index of such bytes
 * back. Write lays down a blank header, the payloads and the index, and fills in the header last
 * because it needs the offsets and checksums of the rest. Reading starts with ReadHeader, whose
 * result ReadIndex needs to check the index bytes before parsing them. Payload checksums are only
 * passed on in the entries, not compared here. Both directions share EntryLess and one field
 * order, so a change of layout has to be made in Write and in the readers together.
 */
#include "engine/assets/bundle/bundle_format.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace Engine {

namespace {

constexpr char kMagic[4] = {'K', 'V', 'B', 'N'};
// Sanity bounds: far above any real bundle, low enough that a hostile count cannot make us
// reserve memory we do not have.
constexpr std::uint64_t kMaxIndexSize = 1u << 30;

void PutU16(std::string& out, std::uint16_t v) {
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>(v >> 8));
}
void PutU32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
void PutU64(std::string& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
// Seven bits a byte, lowest group first, with the high bit set on every byte but the last: 300
// becomes 0xAC 0x02, and 0 still takes one byte.
void PutVarint(std::string& out, std::uint64_t v) {
    while (v >= 0x80) {
        out.push_back(static_cast<char>((v & 0x7f) | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<char>(v));
}
void PutText(std::string& out, std::string_view s) {
    PutVarint(out, s.size());
    out.append(s);
}

// Goes from the last byte down so that p[0] ends up lowest: 0x34 0x12 gives 0x1234 on any machine.
// The caller checks beforehand that the bytes exist.
std::uint64_t GetLE(const std::uint8_t* p, int bytes) {
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

/// A bounds-checked reader of the index.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes)
        : bytes_(bytes) {}
    std::uint64_t Varint() {
        std::uint64_t v = 0;
        // The shifts run from 0 to 63, so ten bytes at most; a tenth byte that still asks for more
        // ends in the failure below.
        for (int shift = 0; shift < 64; shift += 7) {
            if (pos_ >= bytes_.size()) Fail("the index ends inside a number");
            std::uint8_t b = bytes_[pos_++];
            v |= std::uint64_t(b & 0x7f) << shift;
            if (!(b & 0x80)) return v;
        }
        Fail("a number of the index is too long");
    }
    std::uint32_t U32() {
        // pos_ never passes the size, so this subtraction cannot wrap.
        if (bytes_.size() - pos_ < 4) Fail("the index ends inside a number");
        auto v = static_cast<std::uint32_t>(GetLE(bytes_.data() + pos_, 4));
        pos_ += 4;
        return v;
    }
    std::uint64_t U64() {
        if (bytes_.size() - pos_ < 8) Fail("the index ends inside a number");
        auto v = GetLE(bytes_.data() + pos_, 8);
        pos_ += 8;
        return v;
    }
    /// A count of items of at least minItemSize bytes each, checked against what is left.
    std::size_t Count(std::size_t minItemSize, const char* what) {
        // Dividing what is left avoids the overflow that multiplying n could cause. With 100 bytes
        // left and items of at least 22, a count of 4 passes and 5 fails, before the caller
        // reserves memory for it.
        std::uint64_t n = Varint();
        if (n > (bytes_.size() - pos_) / std::max<std::size_t>(minItemSize, 1))
            Fail(std::string("the index claims more ") + what + " than it holds");
        return static_cast<std::size_t>(n);
    }
    std::string Text() {
        std::uint64_t n = Varint();
        if (n > bytes_.size() - pos_) Fail("the index ends inside a name");
        std::string s(reinterpret_cast<const char*>(bytes_.data() + pos_), static_cast<std::size_t>(n));
        pos_ += static_cast<std::size_t>(n);
        return s;
    }
    bool AtEnd() const { return pos_ == bytes_.size(); }
    [[noreturn]] static void Fail(const std::string& why) {
        throw BundleFormatError("damaged bundle: " + why);
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

// Two entries with equal name and class are not less either way, which ReadIndex relies on to
// refuse duplicates.
bool EntryLess(const BundleEntry& a, const BundleEntry& b) {
    if (a.name != b.name) return a.name < b.name;
    return a.className < b.className;
}

} // namespace

namespace BundleFormat {

// zlib takes the length as a uInt, which can be narrower than size_t, so long input goes in
// pieces. The running value carries over, so the result equals that of a single pass; empty input
// gives 0.
std::uint32_t Checksum(std::span<const std::uint8_t> bytes) {
    uLong crc = crc32(0L, Z_NULL, 0);
    const std::uint8_t* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        auto chunk = static_cast<uInt>(std::min<std::size_t>(left, std::numeric_limits<uInt>::max()));
        crc = crc32(crc, p, chunk);
        p += chunk;
        left -= chunk;
    }
    return static_cast<std::uint32_t>(crc);
}

bool LooksLikeBundle(std::span<const std::uint8_t> start) {
    return start.size() >= 4 && std::memcmp(start.data(), kMagic, 4) == 0;
}

// Takes available apart from h because the caller may hold only the first bytes of a larger file.
// The version is compared before the later fields are read, since their positions hold for that
// version only.
Header ReadHeader(std::span<const std::uint8_t> h, std::uint64_t available) {
    if (h.size() < kHeaderSize || available < kHeaderSize) Reader::Fail("it is shorter than its header");
    if (!LooksLikeBundle(h)) Reader::Fail("it does not start like a bundle");
    auto version = static_cast<std::uint16_t>(GetLE(h.data() + 4, 2));
    if (version != kVersion)
        throw BundleFormatError("bundle of format version " + std::to_string(version) +
                                ", this build reads version " + std::to_string(kVersion));
    Header out;
    out.indexOffset = GetLE(h.data() + 8, 8);
    out.indexSize = static_cast<std::uint32_t>(GetLE(h.data() + 16, 4));
    out.indexChecksum = static_cast<std::uint32_t>(GetLE(h.data() + 20, 4));
    out.totalSize = GetLE(h.data() + 24, 8);
    // Only a shortage is refused; bytes after the bundle's own end are accepted.
    if (out.totalSize > available)
        Reader::Fail("it is cut short (" + std::to_string(available) + " of " +
                     std::to_string(out.totalSize) + " bytes)");
    // The offset is tested against the total before the subtraction, which therefore cannot wrap.
    // With a total of 100 and an index at 80, a size of 20 passes and 21 fails.
    if (out.indexSize > kMaxIndexSize || out.indexOffset < kHeaderSize || out.indexOffset > out.totalSize ||
        out.indexSize > out.totalSize - out.indexOffset)
        Reader::Fail("its index lies outside it");
    return out;
}

BundleIndex ReadIndex(const Header& header, std::span<const std::uint8_t> index) {
    if (index.size() != header.indexSize) Reader::Fail("its index is cut short");
    // A matching checksum does not prove that the contents are well formed, so the bounds checks
    // of the parsing below are still needed.
    if (Checksum(index) != header.indexChecksum) Reader::Fail("the checksum of its index does not match");
    Reader r(index);
    BundleIndex out;
    out.name = r.Text();
    out.contentVersion = r.U32();
    std::size_t deps = r.Count(1, "dependencies");
    out.dependencies.reserve(deps);
    for (std::size_t i = 0; i < deps; ++i) out.dependencies.push_back(r.Text());
    // A lower bound for one entry: 1 + 1 for the lengths of name and class, 8 + 8 + 4 for offset,
    // size and checksum. A figure above the true minimum would refuse valid bundles.
    std::size_t entries = r.Count(22, "entries");
    out.entries.reserve(entries);
    for (std::size_t i = 0; i < entries; ++i) {
        BundleEntry e;
        e.name = r.Text();
        e.className = r.Text();
        e.offset = r.U64();
        e.size = r.U64();
        e.checksum = r.U32();
        // Payloads lie between header and index. With the index at 100, a payload at 90 may have
        // 10 bytes; an empty one may start at 100 itself, as Write produces when the last payload
        // is empty.
        if (e.offset < kHeaderSize || e.offset > header.indexOffset || e.size > header.indexOffset - e.offset)
            Reader::Fail("the payload of '" + e.name + "' lies outside it");
        std::size_t refs = r.Count(2, "references");
        e.references.reserve(refs);
        for (std::size_t k = 0; k < refs; ++k) {
            BundleReference ref;
            ref.bundle = static_cast<std::uint32_t>(r.Varint());
            // Dependencies count from 1 here, so a number equal to the size is the last one: with
            // two dependencies, 2 passes and 3 fails.
            if (ref.bundle > out.dependencies.size())
                Reader::Fail("a reference of '" + e.name + "' names no bundle");
            ref.asset = r.Text();
            e.references.push_back(std::move(ref));
        }
        if (!out.entries.empty() && !EntryLess(out.entries.back(), e))
            Reader::Fail("its entries are out of order");
        out.entries.push_back(std::move(e));
    }
    if (!r.AtEnd()) Reader::Fail("its index has bytes after its end");
    return out;
}

} // namespace BundleFormat

BundleWriter::BundleWriter(std::string name, std::uint32_t contentVersion)
    : name_(std::move(name))
    , contentVersion_(contentVersion) {}

// A name that was added before gets its old number again. The list only grows at the end, so
// numbers already handed out stay valid.
std::uint32_t BundleWriter::AddDependency(std::string bundleName) {
    for (std::size_t i = 0; i < dependencies_.size(); ++i)
        if (dependencies_[i] == bundleName) return static_cast<std::uint32_t>(i + 1);
    dependencies_.push_back(std::move(bundleName));
    return static_cast<std::uint32_t>(dependencies_.size());
}

// Dependencies have to be added before the references that use them. Both checks come before
// anything is moved into the list, so a refused item leaves the writer unchanged.
void BundleWriter::Add(std::string name, std::string className, std::string payload,
                       std::vector<BundleReference> references) {
    for (auto& it : items_)
        if (it.entry.name == name && it.entry.className == className)
            throw ArgumentError("bundle '" + name_ + "' already holds '" + name + "' of class " + className);
    for (auto& r : references)
        if (r.bundle > dependencies_.size())
            throw ArgumentError("a reference of '" + name + "' names bundle " + std::to_string(r.bundle) +
                                ", which is no dependency");
    Item item;
    item.entry.name = std::move(name);
    item.entry.className = std::move(className);
    item.entry.references = std::move(references);
    item.payload = std::move(payload);
    items_.push_back(std::move(item));
}

std::string BundleWriter::Write() const {
    // Sorting pointers leaves items_ as it is and copies no payload. Add refuses equal name and
    // class, so there are no ties whose order std::sort could leave open.
    std::vector<const Item*> order;
    for (auto& it : items_) order.push_back(&it);
    std::sort(order.begin(), order.end(),
              [](const Item* a, const Item* b) { return EntryLess(a->entry, b->entry); });

    // With the header's place taken up front, out.size() is already the offset from the bundle's
    // start: a first payload of 10 bytes sits at 32, the next at 42.
    std::string out(BundleFormat::kHeaderSize, '\0');
    std::vector<BundleEntry> entries;
    for (const Item* it : order) {
        BundleEntry e = it->entry;
        e.offset = out.size();
        e.size = it->payload.size();
        e.checksum = BundleFormat::Checksum(it->payload);
        out += it->payload;
        entries.push_back(std::move(e));
    }
    std::string index;
    PutText(index, name_);
    PutU32(index, contentVersion_);
    PutVarint(index, dependencies_.size());
    for (auto& d : dependencies_) PutText(index, d);
    PutVarint(index, entries.size());
    for (auto& e : entries) {
        PutText(index, e.name);
        PutText(index, e.className);
        PutU64(index, e.offset);
        PutU64(index, e.size);
        PutU32(index, e.checksum);
        PutVarint(index, e.references.size());
        for (auto& r : e.references) {
            PutVarint(index, r.bundle);
            PutText(index, r.asset);
        }
    }
    const std::uint64_t indexOffset = out.size();
    out += index;

    // The fields add up to 4 + 2 + 2 + 8 + 4 + 4 + 8 = 32 bytes, just what was left blank. A new
    // field also changes kHeaderSize and the positions in ReadHeader.
    std::string header;
    header.append(kMagic, 4);
    PutU16(header, BundleFormat::kVersion);
    PutU16(header, 0);
    PutU64(header, indexOffset);
    PutU32(header, static_cast<std::uint32_t>(index.size()));
    PutU32(header, BundleFormat::Checksum(index));
    // The index is already appended, so this size covers the whole bundle.
    PutU64(header, out.size());
    std::memcpy(out.data(), header.data(), header.size());
    return out;
}

} // namespace Engine
