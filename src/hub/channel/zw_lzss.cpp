/*
 * The code is a run of groups: a flag byte, then up to eight items, each a literal byte or a
 * two-byte reference into a ring of recent bytes. Encode and Decode must move their rings in step,
 * because a reference names an absolute ring position, not a distance. Compress puts a tag and the
 * original length before the code and stores the plain bytes when Encode gives up. Decompress
 * reads the tag and length, then copies or decodes.
 */
#include "hub/channel/zw_lzss.h"

#include "engine/base/error.h"

#include <array>
#include <memory>

namespace Yarlo {

namespace {

constexpr int N = ZWLZSS::N;
constexpr int F = ZWLZSS::F;
constexpr int NIL = ZWLZSS::NIL;

// The encoder's ring and trees. About 50 KiB, so a call keeps them on the heap.
struct Encoder {
    // The F - 1 extra bytes mirror the start of the ring, so comparing F bytes never has to wrap:
    // from position 4095 it reads up to index 4112.
    std::array<std::uint8_t, N + F - 1> buffer{};
    std::array<int, N + 1> lson{};
    // Entries N + 1 to N + 256 are the roots of 256 trees, one for each first byte; a string
    // starting with 65 hangs under 4162. A root has only a right child.
    std::array<int, N + 257> rson{};
    // NIL as an entry means that the position is in no tree. Index N is a spare slot, so setting
    // the parent of a missing child needs no test.
    std::array<int, N + 1> dad{};
    int matchPosition = 0;
    int matchLength = 0;

    void initTree() {
        for (int i = N + 1; i <= N + 256; ++i) rson[i] = NIL;
        for (int i = 0; i < N; ++i) dad[i] = NIL;
    }

    // Adds the string at r to the tree of its first byte and, on the way down, leaves the longest
    // match met in matchPosition and matchLength. Both fields are overwritten by the next
    // insertion.
    void insertNode(int r) {
        // A root has no left child, so the first step must go right.
        int cmp = 1;
        const std::uint8_t* key = &buffer[r];
        int p = N + 1 + key[0];
        rson[r] = lson[r] = NIL;
        matchLength = 0;
        for (;;) {
            if (cmp >= 0) {
                if (rson[p] != NIL) {
                    p = rson[p];
                } else {
                    rson[p] = r;
                    dad[r] = p;
                    return;
                }
            } else {
                if (lson[p] != NIL) {
                    p = lson[p];
                } else {
                    lson[p] = r;
                    dad[r] = p;
                    return;
                }
            }
            // Strings in one tree share their first byte, so comparison starts at the second.
            int i = 1;
            for (; i < F; ++i) {
                cmp = int(key[i]) - int(buffer[p + i]);
                if (cmp != 0) break;
            }
            // The strict comparison keeps the first of several equally long matches; changing it
            // would change the code produced.
            if (i > matchLength) {
                matchPosition = p;
                matchLength = i;
                if (i >= F) break;
            }
        }
        // r's string equals p's: r takes p's place, p leaves the tree.
        dad[r] = dad[p];
        lson[r] = lson[p];
        rson[r] = rson[p];
        dad[lson[p]] = r;
        dad[rson[p]] = r;
        if (rson[dad[p]] == p)
            rson[dad[p]] = r;
        else
            lson[dad[p]] = r;
        dad[p] = NIL;
    }

    // Unlinks p and keeps the tree ordered. With two children, the largest node of the left
    // subtree takes p's place.
    void deleteNode(int p) {
        // Covers ring positions that were not inserted yet and nodes that insertNode replaced by
        // an equal string.
        if (dad[p] == NIL) return;
        int q;
        if (rson[p] == NIL) {
            q = lson[p];
        } else if (lson[p] == NIL) {
            q = rson[p];
        } else {
            q = lson[p];
            // If the left child has no right child, it moves up itself and keeps its own left
            // subtree. Otherwise its rightmost descendant is cut out first, and that node's left
            // child fills the gap.
            if (rson[q] != NIL) {
                do {
                    q = rson[q];
                } while (rson[q] != NIL);
                rson[dad[q]] = lson[q];
                dad[lson[q]] = dad[q];
                lson[q] = lson[p];
                dad[lson[p]] = q;
            }
            rson[q] = rson[p];
            dad[rson[p]] = q;
        }
        dad[q] = dad[p];
        if (rson[dad[p]] == p)
            rson[dad[p]] = q;
        else
            lson[dad[p]] = q;
        dad[p] = NIL;
    }
};

} // namespace

std::int64_t ZWLZSS::Encode(std::span<const std::uint8_t> data, Engine::Bytes& out) {
    if (data.empty()) return 0;
    auto enc = std::make_unique<Encoder>();
    Encoder& e = *enc;
    const std::size_t limit = data.size();
    const std::size_t start = out.size();
    std::size_t in = 0;
    e.initTree();
    // Room for one full group: a flag byte and eight references of two bytes.
    std::uint8_t code[17];
    code[0] = 0;
    int codePtr = 1;
    unsigned mask = 1;
    int s = 0;
    int r = N - F;
    // Decode fills its ring with the same spaces, so references into this untouched area resolve
    // alike on both sides.
    for (int i = 0; i < r; ++i) e.buffer[i] = ' ';
    int len = 0;
    // The next input byte, or -1 once none remain.
    const auto getByte = [&]() -> int { return in < data.size() ? data[in++] : -1; };
    for (int c; len < F && (c = getByte()) >= 0; ++len) e.buffer[r + len] = static_cast<std::uint8_t>(c);
    // These strings start in the spaces and run into the input, so the lookahead must be loaded
    // first. They let leading spaces be coded as a match.
    for (int i = 1; i <= F; ++i) e.insertNode(r - i);
    e.insertNode(r);
    do {
        // Near the end of the input a match can run into stale bytes behind the lookahead; only
        // len bytes are real.
        if (e.matchLength > len) e.matchLength = len;
        // A reference takes two bytes, so a match of one or two saves nothing and goes out as a
        // literal with its flag bit set.
        if (e.matchLength <= THRESHOLD) {
            e.matchLength = 1;
            code[0] |= static_cast<std::uint8_t>(mask);
            code[codePtr++] = e.buffer[r];
        } else {
            // Position 0x123 with length 5 becomes 23 12: the low eight bits, then the high four
            // bits beside length minus 3.
            code[codePtr++] = static_cast<std::uint8_t>(e.matchPosition);
            code[codePtr++] = static_cast<std::uint8_t>(((e.matchPosition >> 4) & 0xF0) |
                                                        (e.matchLength - (THRESHOLD + 1)));
        }
        mask <<= 1;
        if (mask > 0x80) {
            out.insert(out.end(), code, code + codePtr);
            // The stored form wins as soon as the code is longer; its bytes do not matter then.
            if (out.size() - start > limit) return -1;
            code[0] = 0;
            codePtr = 1;
            mask = 1;
        }
        // Copied because each insertNode below overwrites matchLength.
        const int last = e.matchLength;
        int i = 0;
        for (int next; i < last && (next = getByte()) >= 0; ++i) {
            const auto c = static_cast<std::uint8_t>(next);
            // The old string must leave its tree before its first byte is overwritten, or the tree
            // would no longer match the buffer.
            e.deleteNode(s);
            e.buffer[s] = c;
            if (s < F - 1) e.buffer[s + N] = c;
            s = (s + 1) & (N - 1);
            r = (r + 1) & (N - 1);
            e.insertNode(r);
        }
        // Once the input has ended, the window still slides over the rest of the match while len
        // shrinks; at zero there is nothing left to insert.
        while (i++ < last) {
            e.deleteNode(s);
            s = (s + 1) & (N - 1);
            r = (r + 1) & (N - 1);
            if (--len) e.insertNode(r);
        }
    } while (len > 0);
    // A codePtr of 1 means that the last group was just written and no item is pending.
    if (codePtr > 1) out.insert(out.end(), code, code + codePtr);
    const std::size_t total = out.size() - start;
    return total > limit ? -1 : static_cast<std::int64_t>(total);
}

void ZWLZSS::Decode(std::span<const std::uint8_t> code, std::span<std::uint8_t> out) {
    std::array<std::uint8_t, N> ring;
    std::fill(ring.begin(), ring.begin() + (N - F), std::uint8_t(' '));
    std::fill(ring.begin() + (N - F), ring.end(), std::uint8_t(0));
    int r = N - F;
    unsigned flags = 0;
    std::size_t in = 0;
    std::size_t o = 0;
    const std::size_t n = code.size();
    const std::size_t dst = out.size();
    auto overflow = [] { throw Engine::FormatError("LZSS code gives more bytes than its length says"); };
    for (;;) {
        flags >>= 1;
        // The ones set above the flag byte count its items: after eight shifts bit 8 is clear and
        // the next flag byte is due.
        if ((flags & 0x100) == 0) {
            // Running out of code only ends the loop; the length check after it decides whether
            // the output is complete.
            if (in >= n) break;
            flags = code[in++] | 0xFF00u;
        }
        if (flags & 1) {
            if (in >= n) break;
            if (o >= dst) overflow();
            const std::uint8_t c = code[in++];
            out[o++] = c;
            ring[r] = c;
            r = (r + 1) & (N - 1);
        } else {
            if (in + 1 >= n) break;
            const int i = code[in];
            const int j = code[in + 1];
            in += 2;
            const int position = i | ((j & 0xF0) << 4);
            const int count = (j & 0x0F) + THRESHOLD + 1;
            if (dst - o < static_cast<std::size_t>(count)) overflow();
            // Copying must go byte by byte, as a reference may reach bytes written by this same
            // loop: position r - 1 with count 5 repeats the last byte five times.
            for (int k = 0; k < count; ++k) {
                const std::uint8_t c = ring[(position + k) & (N - 1)];
                out[o++] = c;
                ring[r] = c;
                r = (r + 1) & (N - 1);
            }
        }
    }
    if (o != dst) throw Engine::FormatError("LZSS code ends before its length is reached");
}

std::size_t ZWLZSS::PutCompactLen(Engine::Bytes& out, std::uint64_t value) {
    std::size_t count = 0;
    // 300 is written as AC 02, and 0 takes a single zero byte.
    while (value >= 0x80) {
        out.push_back(static_cast<std::uint8_t>((value & 0x7F) | 0x80));
        value >>= 7;
        ++count;
    }
    out.push_back(static_cast<std::uint8_t>(value));
    return count + 1;
}

std::size_t ZWLZSS::GetCompactLenSize(std::uint64_t value) {
    std::size_t count = 1;
    while (value >= 0x80) {
        value >>= 7;
        ++count;
    }
    return count;
}

std::size_t ZWLZSS::RestoreCompactLen(std::span<const std::uint8_t> bytes, std::size_t limit,
                                      std::uint64_t& value) {
    value = 0;
    const std::size_t n = std::min(limit, bytes.size());
    for (std::size_t i = 0; i < n; ++i) {
        // The limit must not exceed 10: the tenth byte already shifts by 63, the eleventh would
        // pass the width of the value.
        value |= std::uint64_t(bytes[i] & 0x7F) << (7 * i);
        if ((bytes[i] & 0x80) == 0) {
            if (value > 0xFFFFFFFFu) break;
            return i + 1;
        }
    }
    value = 0;
    return 0;
}

Engine::Bytes ZWLZSS::Compress(const Engine::Bytes& bytes) {
    Engine::Bytes code;
    code.reserve(bytes.size() + 8);
    code.push_back(1);
    PutCompactLen(code, bytes.size());
    const std::size_t head = code.size();
    if (Encode(bytes, code) < 0) {
        // Encode may have appended part of a code, so the output is cut back to the header. The
        // length field stays valid because it gives the original size in both forms.
        code.resize(head);
        code[0] = 0;
        code.insert(code.end(), bytes.begin(), bytes.end());
    }
    return code;
}

Engine::Bytes ZWLZSS::Decompress(const Engine::Bytes& bytes) {
    if (bytes.empty()) throw Engine::FormatError("LZSS container is empty");
    const std::uint8_t flag = bytes[0];
    if (flag != 0 && flag != 1) return bytes;
    std::uint64_t length = 0;
    const std::span<const std::uint8_t> rest(bytes.data() + TagSize, bytes.size() - TagSize);
    const std::size_t used = RestoreCompactLen(rest, 10, length);
    if (used == 0) throw Engine::FormatError("LZSS container has a broken length");
    const std::size_t start = TagSize + used;
    if (flag == 0) {
        if (length != bytes.size() - start)
            throw Engine::FormatError("LZSS stored bytes differ from their length");
        return Engine::Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.end());
    }
    // The clamp keeps a 32-bit length from turning negative in the cast.
    return decode(bytes, static_cast<std::int32_t>(std::min<std::uint64_t>(length, 0x7FFFFFFF)),
                  static_cast<std::int32_t>(bytes.size() - start), static_cast<std::int32_t>(start));
}

Engine::Bytes ZWLZSS::decode(const Engine::Bytes& bytes, std::int32_t dstLen, std::int32_t len,
                             std::int32_t off) {
    if (dstLen < 0 || len < 0 || off < 0 ||
        static_cast<std::size_t>(off) + static_cast<std::size_t>(len) > bytes.size())
        throw Engine::OutOfRangeError("LZSS code range lies outside the bytes");
    // A full group of 17 code bytes yields at most 8 * 18 = 144 bytes, under nine for each. The
    // product is taken in 64 bits so that it cannot overflow.
    if (static_cast<std::int64_t>(dstLen) > static_cast<std::int64_t>(len) * MaxExpansion)
        throw Engine::FormatError("LZSS length is more than its code can give");
    Engine::Bytes out(static_cast<std::size_t>(dstLen));
    Decode(std::span<const std::uint8_t>(bytes.data() + off, static_cast<std::size_t>(len)), out);
    return out;
}

} // namespace Yarlo
