/*
 * Reads, shortens, joins and creates the message ids of the Message-ID, In-Reply-To and References
 * fields. MessageIdLengthAt recognizes one id at a "<", and ReadMessageIds collects the ids
 * through the header's ForEachMessageId scan. ShortenReferences and JoinMessageIds turn such a
 * list back into a field value, and NormalizeReferences and ReplyReferencesOf chain these steps.
 * NewMessageId draws 17 bytes at a time from RandomBytes, whose block buffer is shared by all
 * callers under one mutex.
 */
#include "mime/MessageReferences.h"

#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <random>

namespace {

// A byte allowed between the brackets is anything above the space except the angle brackets and
// DEL. Bytes of 0x80 and up pass too, because the comparison is unsigned.
bool IsIdChar(char c) {
    return static_cast<unsigned char>(c) > ' ' && c != '<' && c != '>' && c != 0x7F;
}

// The cast to unsigned char keeps std::isalnum away from negative values, for which it is
// undefined.
bool IsPlainHostChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-';
}

// Characters of a lower-case base32 alphabet: ids read well and need no quoting.
constexpr char kIdAlphabet[] = "abcdefghijklmnopqrstuvwxyz234567";
constexpr size_t kIdLength = 26;                      // 130 bits
// 26 characters of 5 bits need 130 bits, rounded up to whole bytes: (130 + 7) / 8 = 17.
constexpr size_t kIdBytes = (kIdLength * 5 + 7) / 8;  // 17

// Bytes from the system's random source, drawn a block at a time: one system call serves
// many ids. A forked child draws afresh, so it never repeats its parent's ids.
void RandomBytes(std::array<unsigned char, kIdBytes>& out) {
    static std::mutex mutex;
    // Holds enough bytes for 240 ids (4080 bytes). Because used starts at the block's size, the
    // first call fills the block.
    static std::array<unsigned char, kIdBytes * 240> block;
    static size_t used = block.size();
    static pid_t owner = 0;
    std::lock_guard<std::mutex> lock(mutex);
    // The block is refilled when all of it has been handed out, or when getpid differs from the
    // filler's pid. After a fork, that second test stops a child from reusing bytes its parent
    // also holds.
    if (used == block.size() || owner != getpid()) {
        owner = getpid();
        size_t filled = 0;
        while (filled < block.size()) {
            // getrandom may return fewer bytes than asked, so each pass continues from filled.
            // EINTR simply retries.
            const ssize_t got = getrandom(block.data() + filled, block.size() - filled, 0);
            if (got > 0) {
                filled += static_cast<size_t>(got);
            } else if (errno != EINTR) {
                // Any other failure fills the rest of the block from std::random_device, keeping
                // the low byte of each draw, and this ends the loop.
                static std::random_device device;  // no getrandom: the library's source
                for (; filled < block.size(); ++filled) block[filled] = device() & 0xFFu;
            }
        }
        used = 0;
    }
    // Hands out the next 17 unused bytes, so 240 calls use up one block.
    std::copy_n(block.begin() + static_cast<std::ptrdiff_t>(used), kIdBytes, out.begin());
    used += kIdBytes;
}

}  // namespace

size_t MessageIdLengthAt(std::string_view value) {
    if (value.empty() || value[0] != '<') return 0;
    size_t end = 1;
    while (end < value.size() && IsIdChar(value[end])) ++end;
    // Reaching the end, or meeting a blank or a second '<' before any '>', means no id starts
    // here.
    if (end == value.size() || value[end] != '>') return 0;
    // An id needs an '@' between its brackets. The length counts both brackets: "<a@b>" stops with
    // end at 4 and gives 5.
    return value.substr(1, end - 1).find('@') == std::string_view::npos ? 0 : end + 1;
}

std::vector<std::string> ReadMessageIds(std::string_view value) {
    std::vector<std::string> ids;
    ForEachMessageId(value, [&ids](std::string_view id) { ids.emplace_back(id); });
    return ids;
}

std::vector<std::string> ShortenReferences(std::vector<std::string> ids, size_t limit) {
    // A limit below 2 is raised to 2, so the first and the last id always survive.
    if (limit < 2) limit = 2;
    if (ids.size() <= limit) return ids;
    const auto cut = ids.begin() + 1;
    // Erases the ids right after the first. With 25 ids and limit 20, the five ids at positions 1
    // to 5 go, leaving the first and the last 19.
    ids.erase(cut, cut + static_cast<std::ptrdiff_t>(ids.size() - limit));
    return ids;
}

std::string JoinMessageIds(const std::vector<std::string>& ids) {
    std::string out;
    for (const std::string& id : ids) {
        if (!out.empty()) out += ' ';
        out += id;
    }
    return out;
}

std::string NormalizeReferences(std::string_view value) {
    return JoinMessageIds(ShortenReferences(ReadMessageIds(value)));
}

TReplyReferences ReplyReferencesOf(std::string_view messageId, std::string_view inReplyTo,
                                   std::string_view references) {
    const std::vector<std::string> own = ReadMessageIds(messageId);
    // Only the first id of Message-ID counts as the message's own.
    if (own.empty()) return {};
    std::vector<std::string> chain = ReadMessageIds(references);
    if (chain.empty()) {
        // In-Reply-To may name several parents; only a single one is a usable chain.
        std::vector<std::string> parents = ReadMessageIds(inReplyTo);
        if (parents.size() == 1) chain = std::move(parents);
    }
    // Drops every earlier copy of the message's own id, so it appears once, at the end, as the
    // closest parent.
    std::erase(chain, own.front());
    chain.push_back(own.front());
    return {own.front(), JoinMessageIds(ShortenReferences(std::move(chain)))};
}

std::string MessageIdDomain(std::string_view address) {
    // Takes the last '@', so "a@b@host" gives "host". No '@' leaves the domain empty, which gives
    // "localhost".
    const size_t at = address.rfind('@');
    std::string_view domain = at == std::string_view::npos ? "" : address.substr(at + 1);
    while (!domain.empty() && domain.back() == '>') domain.remove_suffix(1);
    bool plain = !domain.empty() && domain.front() != '.' && domain.back() != '.';
    for (char c : domain) plain = plain && IsPlainHostChar(c);
    return plain ? std::string(domain) : std::string("localhost");
}

std::string NewMessageId(std::string_view domain) {
    std::array<unsigned char, kIdBytes> bits;
    RandomBytes(bits);
    // Five bits for each character, read across the bytes.
    std::string id = "<";
    for (size_t i = 0; i < kIdLength; ++i) {
        const size_t bit = i * 5;
        // Character i reads bits i*5 to i*5+4, counted from the low bit of each byte. The
        // following byte is joined above as the high half, so a group that crosses a byte edge is
        // read whole. For i = 2, bit 10 is bit 2 of byte 1, and bits 2 to 6 of that 16-bit pair
        // are taken.
        const unsigned pair = bits[bit / 8] | (bit / 8 + 1 < kIdBytes ? bits[bit / 8 + 1] << 8 : 0);
        id.push_back(kIdAlphabet[(pair >> (bit % 8)) & 31u]);
    }
    id += '@';
    id += domain;
    id += '>';
    return id;
}
