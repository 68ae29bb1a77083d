#include "text/Utf8.h"

namespace {

// The code point of the valid sequence at text[i] and its length; length 0 for none.
char32_t Decode(std::string_view text, size_t i, size_t& length) {
    length = 0;
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
        length = 1;
        return lead;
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
    char32_t cp = lead & (0x7F >> len);
    for (size_t k = 1; k < len; ++k) {
        if (!IsUtf8Continuation(text[i + k])) return 0;
        cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    length = len;
    return cp;
}

}  // namespace

size_t Utf8SequenceLength(std::string_view text, size_t i) {
    size_t length;
    Decode(text, i, length);
    return length;
}

char32_t NextCodePoint(std::string_view text, size_t& i) {
    size_t length;
    const char32_t cp = Decode(text, i, length);
    i += length ? length : 1;
    return length ? cp : 0xFFFD;
}

bool IsValidUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        const size_t length = Utf8SequenceLength(text, i);
        if (!length) return false;
        i += length;
    }
    return true;
}
