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
// U+10FFFF), its code point in `cp`; 0 when none starts there. Inline: reading text
// that is not ASCII calls it for every character.
inline size_t DecodeUtf8(std::string_view text, size_t i, char32_t& cp) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
        cp = lead;
        return 1;
    }
    size_t len;
    char32_t min;
    if ((lead & 0xE0) == 0xC0) {
        len = 2, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        len = 3, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        len = 4, min = 0x10000;
    } else {
        return 0;
    }
    if (i + len > text.size()) return 0;
    char32_t value = lead & (0x7F >> len);
    for (size_t k = 1; k < len; ++k) {
        if (!IsUtf8Continuation(text[i + k])) return 0;
        value = (value << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    cp = value;
    return len;
}

inline size_t Utf8SequenceLength(std::string_view text, size_t i) {
    char32_t cp;
    return DecodeUtf8(text, i, cp);
}

// The code point at text[i], `i` moved past it; U+FFFD, one byte taken, where no valid
// sequence starts.
char32_t NextCodePoint(std::string_view text, size_t& i);

bool IsValidUtf8(std::string_view text);
