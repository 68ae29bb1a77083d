// UTF-8: the one encoder and decoder of the program's text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

inline bool IsUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Appends the UTF-8 bytes of `cp`; a surrogate or a value past U+10FFFF gives U+FFFD.
// Inline: converting a Windows code page calls it for every byte.
inline void AppendUtf8(std::string& out, char32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// The length of the valid UTF-8 sequence at text[i] (shortest form, no surrogate, at most
// U+10FFFF), 0 when none starts there.
size_t Utf8SequenceLength(std::string_view text, size_t i);

// The code point at text[i], `i` moved past it; U+FFFD, one byte taken, where no valid
// sequence starts.
char32_t NextCodePoint(std::string_view text, size_t& i);

bool IsValidUtf8(std::string_view text);
