/*
 * Converts folder names between UTF-8 and the modified UTF-7 that IMAP uses on the wire. The
 * encoder sends printable ASCII as itself and & as &-. It gathers any other code points as UTF-16
 * units and writes them as one &…- run of base64 that uses , in place of /. The decoder reverses
 * this. It returns the wire text unchanged when a run is malformed or a byte is outside printable
 * ASCII, so a name that was never encoded still shows.
 */
#include "transport/ImapFolderNames.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+,";

// The index of a character in kAlphabet, or -1 for any other character.
int AlphabetIndex(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == ',') return 63;
    return -1;
}

// The next code point of `text` at `at` (moved past it); U+FFFD for a byte that does not
// start a valid sequence.
char32_t NextCodePoint(std::string_view text, size_t& at) {
    const auto lead = static_cast<unsigned char>(text[at++]);
    if (lead < 0x80) return lead;
    // The lead byte gives the count of continuation bytes: 0xC2–0xDF one, 0xE0–0xEF two, 0xF0–0xF4
    // three; 0x80–0xC1 cannot start a sequence.
    const int extra = lead >= 0xF0 && lead < 0xF5 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 ? 1 : -1;
    // Only the lead byte is consumed here, as it is on a bad continuation byte below, so the
    // following bytes are read again on their own.
    if (extra < 0 || at + extra > text.size()) return 0xFFFD;
    // The mask keeps the lead's payload bits: 0x1F for one extra byte, 0x0F for two, 0x07 for
    // three.
    char32_t value = lead & (0x3F >> extra);
    for (int i = 0; i < extra; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) return 0xFFFD;
        value = (value << 6) | (next & 0x3F);
    }
    at += extra;
    static constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    // Overlong forms (E0 80 80 gives 0, below 0x800), values above U+10FFFF and surrogates all
    // become U+FFFD.
    if (value < kSmallest[extra] || value > 0x10FFFF || (value >= 0xD800 && value < 0xE000))
        return 0xFFFD;
    return value;
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void AppendBase64(std::string& out, const std::vector<uint16_t>& units) {
    uint32_t bits = 0;
    int count = 0;
    for (uint16_t unit : units) {
        // Fewer than 6 bits are left over before each unit, so 16 more fit: unit 0x00E9 gives "AO"
        // with 4 bits left, padded with zeros into "k", so é is sent as &AOk-.
        bits = (bits << 16) | unit;
        count += 16;
        while (count >= 6) {
            count -= 6;
            out += kAlphabet[(bits >> count) & 0x3F];
        }
        // Drops the bits already written so that the next shift cannot overflow 32 bits.
        bits &= (1u << count) - 1;
    }
    if (count > 0) out += kAlphabet[(bits << (6 - count)) & 0x3F];
}

// The UTF-16 units of one shifted run, or nothing when it is not valid: leftover bits
// must be zero and fewer than 16.
std::optional<std::vector<uint16_t>> DecodeBase64(std::string_view run) {
    std::vector<uint16_t> units;
    uint32_t bits = 0;
    int count = 0;
    for (char c : run) {
        const int value = AlphabetIndex(c);
        if (value < 0) return std::nullopt;
        bits = (bits << 6) | static_cast<uint32_t>(value);
        count += 6;
        if (count >= 16) {
            count -= 16;
            units.push_back(static_cast<uint16_t>(bits >> count));
            bits &= (1u << count) - 1;
        }
    }
    // Rejects a run that ends with 6 or more spare bits, nonzero padding, or no whole unit; "AOk"
    // gives 0x00E9 with 2 zero bits left, which passes.
    if (count >= 6 || bits != 0 || units.empty()) return std::nullopt;
    return units;
}

bool AppendUnits(std::string& out, const std::vector<uint16_t>& units) {
    for (size_t i = 0; i < units.size(); ++i) {
        char32_t c = units[i];
        // A high surrogate must be followed by a low one, and the pair is combined: 0xD83D 0xDE00
        // gives U+1F600. A lone low surrogate fails.
        if (c >= 0xD800 && c < 0xDC00) {
            if (i + 1 >= units.size() || units[i + 1] < 0xDC00 || units[i + 1] >= 0xE000)
                return false;
            c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
        } else if (c >= 0xDC00 && c < 0xE000) {
            return false;
        } else if (c >= 0x20 && c < 0x7F) {
            return false;  // printable ASCII is never shifted
        }
        AppendUtf8(out, c);
    }
    return true;
}

}  // namespace

std::string EncodeImapFolderName(std::string_view utf8) {
    std::string out;
    std::vector<uint16_t> pending;
    // Closes the open shifted run, if any, so that consecutive non-ASCII characters share one &…-
    // run.
    const auto flush = [&] {
        if (pending.empty()) return;
        out += '&';
        AppendBase64(out, pending);
        out += '-';
        pending.clear();
    };
    for (size_t at = 0; at < utf8.size();) {
        const char32_t c = NextCodePoint(utf8, at);
        if (c >= 0x20 && c < 0x7F) {
            flush();
            // & starts a shifted run, so a literal & is sent as &-.
            out += c == '&' ? std::string("&-") : std::string(1, static_cast<char>(c));
        } else if (c >= 0x10000) {
            // Code points above U+FFFF become a surrogate pair: U+1F600 gives 0xD83D, then 0xDE00.
            pending.push_back(static_cast<uint16_t>(0xD800 + ((c - 0x10000) >> 10)));
            pending.push_back(static_cast<uint16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            // Control characters, DEL and U+FFFD from invalid UTF-8 are shifted as well.
            pending.push_back(static_cast<uint16_t>(c));
        }
    }
    flush();
    return out;
}

std::string DecodeImapFolderName(std::string_view wire) {
    std::string out;
    for (size_t at = 0; at < wire.size();) {
        const char c = wire[at];
        // A raw byte outside printable ASCII means the name is not modified UTF-7, so the wire
        // text is returned as it came.
        if (c < 0x20 || c > 0x7E) return std::string(wire);
        if (c != '&') {
            out += c;
            ++at;
            continue;
        }
        // The run ends at the next -, which is not in the base64 alphabet; with no - the name is
        // returned unchanged.
        const size_t end = wire.find('-', at + 1);
        if (end == std::string_view::npos) return std::string(wire);
        // & followed directly by - is an escaped &.
        if (end == at + 1) {
            out += '&';
        } else {
            const auto units = DecodeBase64(wire.substr(at + 1, end - at - 1));
            if (!units || !AppendUnits(out, *units)) return std::string(wire);
        }
        at = end + 1;
    }
    return out;
}
