/*
 * Small helpers for building IMAP commands and reading their responses. Strings go out quoted
 * unless one byte forbids it, and numbers parse strictly, falling back to the caller's default.
 */
#include "transport/ImapCommands.h"

#include <charconv>

TImapPart ImapAstring(const std::string& text) {
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // One such byte makes the whole string a literal, whose text is sent unescaped.
        if (byte == 0 || byte == '\r' || byte == '\n' || byte >= 0x80) return {text, true};
    }
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return {quoted + "\"", false};
}

std::vector<std::string> SplitWords(std::string_view text) {
    std::vector<std::string> words;
    for (size_t at = 0; at < text.size();) {
        const size_t space = text.find(' ', at);
        const size_t end = space == std::string_view::npos ? text.size() : space;
        // Runs of blanks give no empty words: "a  b" gives two words.
        if (end > at) words.emplace_back(text.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

uint64_t NumberOr64(std::string_view text, uint64_t fallback) {
    const std::string_view word = text.substr(0, text.find(' '));
    uint64_t value = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    // Only the first word counts, and all of it must be digits: "12 ]" gives 12, while "12]", ""
    // and an overflowing number give fallback.
    return ec == std::errc() && end == word.data() + word.size() && !word.empty() ? value
                                                                                  : fallback;
}

uint32_t NumberOr(std::string_view text, uint32_t fallback) {
    // UINT64_MAX marks failure, so a value above UINT32_MAX, such as 4294967296, also gives
    // fallback.
    const uint64_t value = NumberOr64(text, UINT64_MAX);
    return value <= UINT32_MAX ? static_cast<uint32_t>(value) : fallback;
}
