/*
 * Builds the text of outgoing header fields and body lines. Values first pass through OneLine, so
 * CR or LF cannot start a new line, and ASCII values stay as written. Non-ASCII text becomes UTF-8
 * Base64 encoded words. In an address list, only the display name before the last '<' is encoded.
 * AppendHeader folds a field into lines, and AppendQuotedPrintable splits a body line with soft
 * breaks; both push the finished lines into a TLines.
 */
#include "mime/OutgoingText.h"

#include <algorithm>

#include "mime/Base64Stream.h"
#include "mime/HeaderUtils.h"
#include "text/Utf8.h"

namespace {

// Folding aims for 78 characters; a line may pass that only up to the 998 cap.
constexpr size_t kFoldAt = 78;
constexpr size_t kMaxLine = 998;
// 39 bytes give 52 Base64 characters; with "=?UTF-8?B?" and "?=" a word has 64, so
// "Subject: " and one word still fit into 78 characters.
constexpr size_t kWordBytes = 39;

std::string EncodeWord(std::string_view bytes) {
    std::string encoded = Base64Encode(bytes);
    // CR and LF that Base64Encode puts into its output are removed, since an encoded word must be
    // a single token.
    encoded.erase(std::remove_if(encoded.begin(), encoded.end(),
                                 [](char c) { return c == '\r' || c == '\n'; }),
                  encoded.end());
    return "=?UTF-8?B?" + encoded + "?=";
}

// Splits an address list at commas outside quotes, comments and angle brackets.
template <typename F>
void ForEachAddress(std::string_view list, F f) {
    bool quoted = false;
    int depth = 0;
    size_t start = 0;
    // The loop runs one step past the end, reading a virtual ',', so the last item is handed over
    // as well; f's second argument is true only for that item.
    for (size_t i = 0; i <= list.size(); ++i) {
        const char c = i < list.size() ? list[i] : ',';
        if (quoted) {
            // After a backslash inside quotes the next character is skipped, so '\"' does not end
            // the quoted string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == '(' || c == '<') {
            ++depth;
        } else if ((c == ')' || c == '>') && depth > 0) {
            --depth;
        } else if (c == ',' && depth == 0) {
            f(list.substr(start, std::min(i, list.size()) - start), i >= list.size());
            start = i + 1;
        }
    }
}

std::string EncodeAddress(std::string_view item) {
    const std::string trimmed = Trim(item);
    if (IsAsciiText(trimmed)) return trimmed;
    // The last '<' starts the address. The name before it loses its surrounding quotes, because an
    // encoded word may not stand inside quotes: "José" <j@x> becomes =?UTF-8?B?...?= <j@x>.
    const size_t lt = trimmed.rfind('<');
    if (lt == std::string::npos) return trimmed;  // a bare non-ASCII address stays as it is
    std::string name = Trim(std::string_view(trimmed).substr(0, lt));
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
        name = name.substr(1, name.size() - 2);
    return EncodeWords(name) + " " + trimmed.substr(lt);
}

// The hex digit of the low four bits of v.
int HexOf(unsigned v) { return "0123456789ABCDEF"[v & 15]; }

}  // namespace

bool IsAsciiText(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string OneLine(std::string_view text) {
    std::string out(text);
    std::replace_if(
        out.begin(), out.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return out;
}

std::string QuoteString(std::string_view text) {
    std::string out = "\"";
    for (char c : OneLine(text)) {
        if (c == '"' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    return out + "\"";
}

std::string EncodeWords(std::string_view text) {
    std::string out;
    while (!text.empty()) {
        size_t n = std::min(kWordBytes, text.size());
        while (n < text.size() && n > 0 && IsUtf8Continuation(text[n])) --n;
        if (n == 0) n = std::min(kWordBytes, text.size());
        if (!out.empty()) out.push_back(' ');
        out += EncodeWord(text.substr(0, n));
        text.remove_prefix(n);
    }
    return out;
}

std::string EncodeUnstructured(std::string_view text) {
    const std::string line = OneLine(text);
    return IsAsciiText(line) ? line : EncodeWords(line);
}

std::string EncodeAddressList(std::string_view list) {
    const std::string line = OneLine(list);
    if (IsAsciiText(line)) return line;
    std::string out;
    ForEachAddress(line, [&](std::string_view item, bool) {
        if (Trim(item).empty()) return;
        if (!out.empty()) out += ", ";
        out += EncodeAddress(item);
    });
    return out;
}

void AppendHeader(TLines& out, std::string_view name, std::string_view value) {
    std::string line = std::string(name) + ": " + OneLine(value);
    bool first = true;
    while (line.size() > kFoldAt) {
        // The last blank that keeps the line short, else the first blank at all, within
        // the hard limit; a value without blanks is cut at the limit.
        size_t at = line.rfind(' ', kFoldAt);
        // On the first line, a blank inside "Name: " is no fold point.
        const size_t minAt = first ? name.size() + 2 : 1;
        if (at == std::string::npos || at < minAt) at = line.find(' ', kFoldAt);
        if (at == std::string::npos || at > kMaxLine) {
            // When no blank lies within 998 characters, a line of at most 998 characters stays
            // whole; a longer one is cut at 998.
            if (line.size() <= kMaxLine) break;
            at = kMaxLine;
        }
        out.push_back(line.substr(0, at));
        // A continuation line starts with a blank: the one folded at, or one added.
        if (line[at] == ' ') {
            // The blank folded at stays in front as the continuation's leading whitespace.
            line.erase(0, at);
        } else {
            line.replace(0, at, 1, ' ');
        }
        first = false;
    }
    out.push_back(line);
}

void AppendQuotedPrintable(std::string_view line, TLines& out) {
    std::string current;
    for (size_t i = 0; i < line.size(); ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        const bool last = i + 1 == line.size();
        std::string piece;
        // A space or tab at the end of a line is written as hex.
        if ((c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !last)) {
            piece.push_back(static_cast<char>(c));
        } else {
            piece = {'=', static_cast<char>(HexOf(c >> 4)), static_cast<char>(HexOf(c))};
        }
        // A limit of 75 plus the soft-break "=" keeps lines at 76 characters or fewer, and a piece
        // is never split. For example, 74 characters plus "=3D" would make 77, so the line breaks
        // first.
        if (current.size() + piece.size() > 75) {
            out.push_back(current + "=");
            current.clear();
        }
        current += piece;
    }
    out.push_back(current);
}
