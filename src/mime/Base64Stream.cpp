#include "mime/Base64Stream.h"

#include <array>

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
        // The common case first: a whole group of alphabet characters at a group start
        // gives its three bytes at once.
        while (groupCount_ == 0 && i + 4 <= count && used <= sizeof(out) - 3) {
            const unsigned a = kDecode[in[i]], b = kDecode[in[i + 1]], c = kDecode[in[i + 2]],
                           d = kDecode[in[i + 3]];
            if ((a | b | c | d) >= 64) break;
            const unsigned bits = a << 18 | b << 12 | c << 6 | d;
            out[used] = static_cast<char>(bits >> 16);
            out[used + 1] = static_cast<char>(bits >> 8);
            out[used + 2] = static_cast<char>(bits);
            used += 3;
            i += 4;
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
