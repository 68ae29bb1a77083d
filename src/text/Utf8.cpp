/*
 * Steps through UTF-8 text. NextCodePoint always advances at least one byte, so a scan cannot
 * stall on broken bytes, and IsValidUtf8 passes ASCII bytes without decoding them.
 */
#include "text/Utf8.h"

char32_t NextCodePoint(std::string_view text, size_t& i) {
    char32_t cp = 0;
    const size_t length = DecodeUtf8(text, i, cp);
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
