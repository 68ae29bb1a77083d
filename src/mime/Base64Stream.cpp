#include "mime/Base64Stream.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr unsigned char kPad = 64;
constexpr unsigned char kSkip = 99;

constexpr std::array<unsigned char, 256> MakeDecodeTable() {
    std::array<unsigned char, 256> table{};
    for (auto& v : table) v = kSkip;
    for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = i;
    table['='] = kPad;
    return table;
}
constexpr auto kDecode = MakeDecodeTable();

// Each character's 6 bits already in their place in a group's 24 bits; a character
// outside the alphabet (the pad included) sets bit 24 or above.
constexpr std::array<uint32_t, 256> MakeShiftedTable(int shift) {
    std::array<uint32_t, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[c] = kDecode[c] < 64 ? uint32_t{kDecode[c]} << shift : 0xFF000000u;
    return table;
}
constexpr auto kShift18 = MakeShiftedTable(18);
constexpr auto kShift12 = MakeShiftedTable(12);
constexpr auto kShift6 = MakeShiftedTable(6);
constexpr auto kShift0 = MakeShiftedTable(0);

static_assert(std::endian::native == std::endian::little, "two groups are stored as one word");

// A group's 24 bits, or a value above 0xFFFFFF when a character is not in the alphabet.
uint32_t GroupBits(const unsigned char* in) {
    return kShift18[in[0]] | kShift12[in[1]] | kShift6[in[2]] | kShift0[in[3]];
}

// Decodes groups of four alphabet characters from [in, inEnd) into [out, outEnd),
// stepping over skipped characters (line ends) between groups; stops before a group
// holding anything else or when either side runs short. Moves `in` and `out` on.
void DecodeWholeGroups(const unsigned char*& in, const unsigned char* inEnd, char*& out,
                       const char* outEnd) {
    while (inEnd - in >= 4 && outEnd - out >= 3) {
        // Two groups a step where they fit, stored as one 8-byte write.
        if (inEnd - in >= 8 && outEnd - out >= 8) {
            const uint32_t a = GroupBits(in), b = GroupBits(in + 4);
            if ((a | b) <= 0xFFFFFFu) {
                const uint64_t six = __builtin_bswap64((uint64_t{a} << 24 | b) << 16);
                std::memcpy(out, &six, 8);
                in += 8;
                out += 6;
                continue;
            }
        }
        const uint32_t bits = GroupBits(in);
        if (bits > 0xFFFFFFu) {
            if (kDecode[*in] != kSkip) return;
            ++in;
            continue;
        }
        out[0] = static_cast<char>(bits >> 16);
        out[1] = static_cast<char>(bits >> 8);
        out[2] = static_cast<char>(bits);
        in += 4;
        out += 3;
    }
}

[[noreturn]] void InvalidOperation() { throw EStreamError("Invalid stream operation"); }

}  // namespace

TBase64EncodingStream::~TBase64EncodingStream() {
    try {
        Finish();
    } catch (...) {
        // A destructor must not throw; a failing target has reported its error already.
    }
}

size_t TBase64EncodingStream::Write(const void* buffer, size_t count) {
    if (finished_) InvalidOperation();
    const auto* in = static_cast<const unsigned char*>(buffer);
    total_ += static_cast<int64_t>(count);
    size_t i = 0;
    // Lines are built in a local buffer so the target sees few large writes.
    char out[4096];
    size_t used = 0;
    while (i < count) {
        while (pending_ < 3 && i < count) group_[pending_++] = in[i++];
        if (pending_ < 3) break;
        pending_ = 0;
        out[used++] = kAlphabet[group_[0] >> 2];
        out[used++] = kAlphabet[((group_[0] & 3) << 4) | (group_[1] >> 4)];
        out[used++] = kAlphabet[((group_[1] & 15) << 2) | (group_[2] >> 6)];
        out[used++] = kAlphabet[group_[2] & 63];
        outputCount_ += 4;
        if (outputCount_ % 76 == 0) {
            out[used++] = '\r';
            out[used++] = '\n';
        }
        if (used > sizeof(out) - 8) {
            target_->Write(out, used);
            used = 0;
        }
    }
    if (used) target_->Write(out, used);
    return count;
}

size_t TBase64EncodingStream::Read(void*, size_t) { InvalidOperation(); }

int64_t TBase64EncodingStream::Seek(int64_t offset, TSeekOrigin origin) {
    if (offset == 0 && origin != TSeekOrigin::Beginning) return outputCount_;
    if (origin == TSeekOrigin::Beginning && offset == outputCount_) return outputCount_;
    InvalidOperation();
}

void TBase64EncodingStream::Finish() {
    if (finished_) return;
    finished_ = true;
    char out[4];
    if (pending_ == 1) {
        out[0] = kAlphabet[group_[0] >> 2];
        out[1] = kAlphabet[(group_[0] & 3) << 4];
        out[2] = '=';
        out[3] = '=';
    } else if (pending_ == 2) {
        out[0] = kAlphabet[group_[0] >> 2];
        out[1] = kAlphabet[((group_[0] & 3) << 4) | (group_[1] >> 4)];
        out[2] = kAlphabet[(group_[1] & 15) << 2];
        out[3] = '=';
    } else {
        return;
    }
    pending_ = 0;
    target_->Write(out, 4);
}

size_t TBase64DecodingStream::Write(const void* buffer, size_t count) {
    const auto* in = static_cast<const unsigned char*>(buffer);
    size_t produced = 0;
    char out[16384];
    size_t used = 0;
    for (size_t i = 0; i < count; ++i) {
        // The common case first: whole groups of alphabet characters at a group start.
        if (groupCount_ == 0) {
            const unsigned char* from = in + i;
            char* to = out + used;
            DecodeWholeGroups(from, in + count, to, out + sizeof(out));
            i = static_cast<size_t>(from - in);
            used = static_cast<size_t>(to - out);
        }
        if (i >= count) break;
        if (used > sizeof(out) - 3) {
            target_->Write(out, used);
            produced += used;
            used = 0;
        }
        const unsigned char v = kDecode[in[i]];
        if (v == kSkip) continue;
        group_[groupCount_++] = v;
        if (groupCount_ < 4) continue;
        groupCount_ = 0;
        const unsigned a = group_[0], b = group_[1], c = group_[2], d = group_[3];
        // A pad in the first two places carries no whole byte; the group is dropped.
        if (a == kPad || b == kPad) continue;
        out[used++] = static_cast<char>((a << 2) | (b >> 4));
        if (c != kPad) {
            out[used++] = static_cast<char>(((b & 15) << 4) | (c >> 2));
            if (d != kPad) out[used++] = static_cast<char>(((c & 3) << 6) | d);
        }
        if (used > sizeof(out) - 3) {
            target_->Write(out, used);
            produced += used;
            used = 0;
        }
    }
    if (used) target_->Write(out, used);
    return produced + used;
}

size_t TBase64DecodingStream::Finish() {
    const int count = groupCount_;
    if (count < 2) {
        groupCount_ = 0;
        return 0;
    }
    group_[3] = kPad;
    if (count == 2) group_[2] = kPad;
    groupCount_ = 3;
    const unsigned char pad = '=';
    return Write(&pad, 1);
}

size_t TBase64DecodingStream::Read(void*, size_t) { InvalidOperation(); }

int64_t TBase64DecodingStream::Seek(int64_t, TSeekOrigin) { InvalidOperation(); }

namespace {

// All of `data` through one stream, ended with Finish.
template <typename Stream>
std::string Filter(std::string_view data, size_t expectedSize) {
    std::string out;
    out.reserve(expectedSize);
    TStringTarget target(out);
    Stream stream(target);
    stream.Write(data);
    stream.Finish();
    return out;
}

}  // namespace

std::string Base64Encode(std::string_view data) {
    return Filter<TBase64EncodingStream>(data, data.size() / 57 * 78 + 80);
}

std::string Base64Decode(std::string_view text) {
    return Filter<TBase64DecodingStream>(text, text.size() / 4 * 3 + 3);
}
