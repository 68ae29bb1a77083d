/*
 * Makes the folded texts and the digest that the index stores for a message. The UTF-8 checks
 * decide whether a message's texts go to the trigram table or the message is marked unsure.
 */
#include "index/IndexText.h"

#include "text/HtmlText.h"

namespace {

// FNV-1a, 64 bits, with a separator between the texts.
void Mix(uint64_t& hash, std::string_view text) {
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    // The separator means ("ab", "c") and ("a", "bc") feed different bytes into the hash.
    hash ^= 0xFF;
    hash *= 1099511628211ULL;
}

size_t SequenceLength(unsigned char lead) {
    // Bytes 0x80 to 0xC1 are continuation bytes or overlong two-byte leads, and 0xF5 and above
    // would pass U+10FFFF; all of these give 0.
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

bool SoundSequence(std::string_view text, size_t at, size_t length) {
    // A sequence cut off by the end of the text is not sound.
    if (at + length > text.size()) return false;
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return false;
    }
    if (length == 3) {
        // For example, E0 80 80 fails here, since its second byte lies below A0.
        if (byte(0) == 0xE0 && byte(1) < 0xA0) return false;  // overlong
        if (byte(0) == 0xED && byte(1) > 0x9F) return false;  // surrogate
    }
    if (length == 4) {
        if (byte(0) == 0xF0 && byte(1) < 0x90) return false;  // overlong
        if (byte(0) == 0xF4 && byte(1) > 0x8F) return false;  // beyond U+10FFFF
    }
    return true;
}

}  // namespace

bool IsCleanUtf8(std::string_view text) {
    // An empty text is clean; a zero byte fails even though it is valid UTF-8.
    for (size_t i = 0; i < text.size();) {
        const size_t length = SequenceLength(static_cast<unsigned char>(text[i]));
        if (length == 0 || text[i] == '\0' || !SoundSequence(text, i, length)) return false;
        i += length;
    }
    return true;
}

size_t Utf8Length(std::string_view text) {
    size_t n = 0;
    // Counts every byte that does not begin with the bits 10, that is, each lead byte.
    for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

void TIndexTextMaker::Make(const cPR3Message& rec, TIndexText& out) {
    out.Subject = folder_.Fold(rec.Subject);
    out.Author = folder_.Fold(rec.From);
    joined_.clear();
    // Lines are joined with CR LF between them and none after the last.
    for (size_t i = 0; i < rec.Body.size(); ++i) {
        if (i) joined_.append("\r\n");
        joined_.append(rec.Body[i]);
    }
    // Append adds to out.Body, so it is cleared first.
    out.Body.clear();
    if (rec.IsHtml) {
        plain_.clear();
        AppendHtmlText(joined_, plain_);
        folder_.Append(plain_, out.Body);
    } else {
        folder_.Append(joined_, out.Body);
    }
    out.Sure = IsCleanUtf8(out.Subject) && IsCleanUtf8(out.Author) && IsCleanUtf8(out.Body);
    out.Digest = 14695981039346656037ULL;
    Mix(out.Digest, out.Subject);
    Mix(out.Digest, out.Author);
    Mix(out.Digest, out.Body);
}
