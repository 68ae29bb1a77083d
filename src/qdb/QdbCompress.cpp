/*
 * Compresses items piece by piece in an LZ form with runs. A compressed block is a marker, then
 * groups: a 16-bit control word whose bits, highest first, say for each following item whether it
 * is a literal byte (0) or a code (1). A code is either a 4-byte run (zero byte, 16-bit count less
 * kMinRun, the byte) or a 2-byte back reference holding a 12-bit distance and a 4-bit length less
 * kMinMatch. When encoding would not come out shorter, the piece is stored raw. CompressPayload
 * puts a little-endian 16-bit length before each block, and ExpandPayload checks each length
 * against what is left.
 */
#include "qdb/QdbCompress.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "qdb/QdbFormat.h"

using namespace qdbf;

namespace {

void PutHighFirst(uint8_t* at, uint32_t value) {
    at[0] = static_cast<uint8_t>(value >> 8);
    at[1] = static_cast<uint8_t>(value);
}

// The last two positions of a piece read past its end; those bytes count as zero.
uint32_t HashAt(const uint8_t* in, size_t n, size_t x) {
    uint32_t b0 = in[x];
    uint32_t b1 = x + 1 < n ? in[x + 1] : 0;
    uint32_t b2 = x + 2 < n ? in[x + 2] : 0;
    // Bytes are folded four bits apart and multiplied; the final mask keeps the index within the
    // table only when kHashSize is a power of two.
    uint32_t h = (((b0 * 16) ^ b1) * 16 ^ b2) * kHashMultiplier;
    return (h >> 4) & (kHashSize - 1);
}

size_t RunLength(const uint8_t* in, size_t n, size_t x) {
    size_t r = 1;
    while (r < kMaxRun && x + r < n && in[x + r] == in[x]) ++r;
    return r;
}

size_t MatchLength(const uint8_t* in, size_t n, size_t x, size_t p) {
    // The limit n - x keeps the match inside the piece; it may overlap the bytes being encoded,
    // which the decoder allows by copying forward byte by byte.
    size_t limit = std::min(kMaxMatch, n - x);
    size_t m = 0;
    while (m < limit && in[x + m] == in[p + m]) ++m;
    return m;
}

// Encodes the item at in[x] into out[y] and advances both; true when it wrote a code (a
// run or a back reference), false for a literal.
bool EncodeItem(const uint8_t* in, size_t n, size_t& x, uint8_t* out, size_t& y,
                TEncodeTables& tables) {
    size_t r = RunLength(in, n, x);
    // Runs are tried before matches, and a run does not touch the hash table.
    if (r >= kMinRun) {
        out[y] = 0;
        PutHighFirst(out + y + 1, static_cast<uint32_t>(r - kMinRun));
        out[y + 3] = in[x];
        y += 4;
        x += r;
        return true;
    }
    uint32_t h = HashAt(in, n, x);
    // The table holds only earlier positions, since x is stored after p is read, so x - p is at
    // least 1 and a reference never has the zero distance that marks a run.
    size_t p = tables.Positions[h];
    // Positions fit in 16 bits because a piece holds at most 32768 bytes.
    tables.Positions[h] = static_cast<uint16_t>(x);
    size_t m = 0;
    // The distance has to fit the 12 bits that DecodeCode reads back as q.
    if (p != kNoPosition && x - p <= kMaxDistance) m = MatchLength(in, n, x, p);
    if (m >= kMinMatch) {
        PutHighFirst(out + y, static_cast<uint32_t>((x - p) * 16 + (m - kMinMatch)));
        y += 2;
        x += m;
        return true;
    }
    out[y++] = in[x++];
    return false;
}

}  // namespace

size_t EncodePiece(const uint8_t* in, size_t n, uint8_t* out, TEncodeTables& tables) {
    // The table is reset for each piece, so no reference reaches into a previous piece, matching
    // the decoder's fresh output buffer per block.
    std::fill(std::begin(tables.Positions), std::end(tables.Positions), kNoPosition);
    out[0] = kCompressedMarker;
    // Byte 0 is the marker, bytes 1–2 wait for the first control word, and items start at byte 3;
    // z is where the pending control word goes.
    size_t y = 3, z = 1, x = 0;
    uint32_t w = 0;
    int g = 0;
    // The output may pass n by at most one control word and one run: n + 6 bytes.
    while (x < n && y <= n) {
        // A full group has its word written into the reserved slot, and a new slot is reserved at
        // the current end.
        if (g == kGroupItems) {
            PutHighFirst(out + z, w);
            z = y;
            y += 2;
            w = 0;
            g = 0;
        }
        // Each item's bit enters at the low end, so the first item of the group ends up highest.
        w = 2 * w + (EncodeItem(in, n, x, out, y, tables) ? 1 : 0);
        ++g;
    }
    // The last group is shifted so its first item's bit lands on the top bit that DecodeBlock
    // tests: with g items, the shift is kGroupItems - g.
    PutHighFirst(out + z, w << (kGroupItems - g));
    // A result no longer than n beats the stored form, which costs n + 1.
    if (y <= n) return y;
    out[0] = kStoredMarker;
    std::memcpy(out + 1, in, n);
    return n + 1;
}

namespace {

// Decodes one code (run or back reference) at block[x]; returns the bytes it consumed.
size_t DecodeCode(const uint8_t* b, size_t length, size_t x, uint8_t* out, size_t& y) {
    // Every code needs at least 2 bytes; a run needs 4.
    if (x + 1 >= length) throw ECorruptPayload();
    // Only a run starts with a zero byte followed by a zero high nibble, so q is 0 exactly for
    // runs.
    size_t q = size_t{b[x]} * 16 + (b[x + 1] >> 4);
    if (q == 0) {
        if (x + 3 >= length) throw ECorruptPayload();
        // Since q is 0, this is the 16-bit count less kMinRun that PutHighFirst wrote.
        size_t count = (size_t{b[x + 1]} * 256 + b[x + 2]) + kMinRun;
        if (count > kBlockPiece - y) throw ECorruptPayload();
        std::memset(out + y, b[x + 3], count);
        y += count;
        return 4;
    }
    size_t count = (b[x + 1] & 15u) + kMinMatch;
    // q > y would point before the block's start.
    if (q > y || count > kBlockPiece - y) throw ECorruptPayload();
    // Distance 1 with count 5 repeats the last byte five times.
    for (size_t i = 0; i < count; ++i, ++y) out[y] = out[y - q];  // may overlap on purpose
    return 2;
}

}  // namespace

size_t DecodeBlock(const uint8_t* b, size_t length, uint8_t* out) {
    // A block of only a marker, or of nothing, decodes to no bytes.
    if (length <= 1) return 0;
    if (b[0] == kStoredMarker) {
        if (length - 1 > kBlockPiece) throw ECorruptPayload();
        std::memcpy(out, b + 1, length - 1);
        return length - 1;
    }
    if (length < 3) throw ECorruptPayload();
    uint32_t w = uint32_t{b[1]} * 256 + b[2];
    int k = kGroupItems;
    size_t x = 3, y = 0;
    while (x < length) {
        if (k == 0) {
            if (x + 1 >= length) throw ECorruptPayload();
            w = uint32_t{b[x]} * 256 + b[x + 1];
            x += 2;
            k = kGroupItems;
            // A control word at the very end, with no items after it, ends the block.
            if (x >= length) break;
        }
        if ((w & 0x8000) == 0) {
            if (y >= kBlockPiece) throw ECorruptPayload();
            out[y++] = b[x++];
        } else {
            x += DecodeCode(b, length, x, out, y);
        }
        // The mask keeps w to 16 bits, so the next item's bit is always read at 0x8000.
        w = (w << 1) & 0xFFFF;
        --k;
    }
    return y;
}

std::string CompressPayload(std::string_view item) {
    std::string payload;
    payload.reserve(item.size() / 2 + 16);
    auto tables = std::make_unique<TEncodeTables>();
    // The slack gives EncodePiece the n + 6 bytes it may write.
    std::vector<uint8_t> block(kBlockPiece + kEncodeSlack);
    const auto* in = reinterpret_cast<const uint8_t*>(item.data());
    for (size_t at = 0; at < item.size(); at += kBlockPiece) {
        size_t n = std::min(kBlockPiece, item.size() - at);
        size_t length = EncodePiece(in + at, n, block.data(), *tables);
        // Length low byte first; even the stored form, at most 32769 bytes, fits in 16 bits.
        payload.push_back(static_cast<char>(length & 0xFF));
        payload.push_back(static_cast<char>(length >> 8));
        payload.append(reinterpret_cast<const char*>(block.data()), length);
    }
    return payload;
}

std::string ExpandPayload(std::string_view payload) {
    std::string item;
    std::vector<uint8_t> piece(kBlockPiece);
    const auto* p = reinterpret_cast<const uint8_t*>(payload.data());
    size_t at = 0;
    while (at < payload.size()) {
        if (payload.size() - at < kBlockLengthSize) throw ECorruptPayload();
        size_t length = p[at] + size_t{p[at + 1]} * 256;
        at += kBlockLengthSize;
        if (payload.size() - at < length) throw ECorruptPayload();
        // Every block decodes into the same buffer and is appended at once, before the next block
        // overwrites it.
        size_t n = DecodeBlock(p + at, length, piece.data());
        item.append(reinterpret_cast<const char*>(piece.data()), n);
        at += length;
    }
    return item;
}
