// Encoded words (RFC 2047) and parameters of structured fields (RFC 2045, RFC 2231).
#include <algorithm>
#include <map>

#include "app/Utils.h"
#include "mime/Base64Stream.h"
#include "mime/Charset.h"
#include "mime/HeaderUtils.h"
#include "mime/TransferDecoding.h"

namespace {

// One encoded word as found. payload views into the searched text, so it is only valid while that
// text lives; charset has any RFC 2231 language suffix cut off, and letter is the encoding letter
// in upper case.
struct EncodedWord {
    size_t begin = 0, end = 0;  // the word "=?...?=" is text[begin, end)
    std::string charset;
    char letter = 0;
    std::string_view payload;
};

// Finds the next encoded word at or after `from`; false when there is none.
bool NextEncodedWord(std::string_view text, size_t from, EncodedWord& word) {
    // Example: "=?utf-8?B?SGk=?=" at 0 gives q1 = 7, the letter at 8, the payload "SGk=" from 10
    // up to the closing "?=" at 14, and end = 16.
    for (size_t at = text.find("=?", from); at != std::string_view::npos;
         at = text.find("=?", at + 2)) {
        const size_t q1 = text.find('?', at + 2);
        // A '?' that is not exactly two places after q1 (more than one letter), or a text that
        // ends too soon, stops the whole search instead of trying the next "=?".
        if (q1 == std::string_view::npos || q1 + 2 >= text.size() || text[q1 + 2] != '?')
            return false;
        std::string_view charset = text.substr(at + 2, q1 - at - 2);
        // A charset with a blank cannot belong to an encoded word, so this "=?" is plain text and
        // the search goes on after it.
        if (charset.find_first_of(" \t") != std::string_view::npos) continue;
        const size_t close = text.find("?=", q1 + 3);
        if (close == std::string_view::npos) return false;
        charset = charset.substr(0, charset.find('*'));  // RFC 2231 language suffix
        word.begin = at;
        word.end = close + 2;
        word.charset = std::string(charset);
        word.letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[q1 + 1])));
        word.payload = text.substr(q1 + 3, close - q1 - 3);
        return true;
    }
    return false;
}

// Any letter other than Q or B gives no bytes, so such a word disappears from the output.
std::string DecodeWordBytes(const EncodedWord& word) {
    if (word.letter == 'Q') return DecodeQuotedPrintable(word.payload, true);
    if (word.letter == 'B') return Base64Decode(word.payload);
    return {};
}

bool OnlyBlanks(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t'; });
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// Each "%" followed by two hex digits becomes one byte ("a%20b" gives "a b"); a "%" without them
// stays as it is, and the check on i + 2 makes sure both digit positions exist.
std::string PercentDecode(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const int hi = text[i] == '%' && i + 2 < text.size() ? HexDigit(text[i + 1]) : -1;
        const int lo = hi >= 0 ? HexDigit(text[i + 2]) : -1;
        if (lo < 0) {
            out.push_back(text[i]);
            continue;
        }
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
    }
    return out;
}

struct Param {
    std::string name;  // lower case
    std::string value;
};

// Reads "; name=value" pairs after the field's main value; quoted values unquoted.
std::vector<Param> ReadParams(std::string_view line) {
    // Every parameter is kept in the order written, duplicates included; a piece between
    // semicolons with no "=" is skipped.
    std::vector<Param> params;
    size_t i = line.find(';');
    while (i != std::string_view::npos && i < line.size()) {
        ++i;  // past ";"
        const size_t eq = line.find_first_of("=;", i);
        if (eq == std::string_view::npos || line[eq] == ';') {
            i = eq;
            continue;
        }
        Param p{LowerCase(Trim(line.substr(i, eq - i))), {}};
        size_t v = eq + 1;
        while (v < line.size() && (line[v] == ' ' || line[v] == '\t')) ++v;
        if (v < line.size() && line[v] == '"') {
            // Inside quotes a backslash takes the next character literally; text after the closing
            // quote up to the next ";" is dropped, and an unclosed quote runs to the end of the
            // line.
            for (++v; v < line.size() && line[v] != '"'; ++v) {
                if (line[v] == '\\' && v + 1 < line.size()) ++v;
                p.value.push_back(line[v]);
            }
            i = line.find(';', v);
        } else {
            i = line.find(';', v);
            p.value =
                Trim(line.substr(v, i == std::string_view::npos ? std::string_view::npos : i - v));
        }
        params.push_back(std::move(p));
    }
    return params;
}

// Joins RFC 2231 pieces "name*", "name*0", "name*1*" ...; false when there are none.
bool JoinExtendedParam(const std::vector<Param>& params, const std::string& name,
                       std::string& value) {
    // The map orders pieces by number whatever their order in the line; emplace keeps the first of
    // two pieces with one number, so "name*" and "name*0" do not both count.
    std::map<int, std::pair<bool, std::string>> pieces;  // number -> (encoded, text)
    for (const Param& p : params) {
        if (p.name.size() <= name.size() || p.name.compare(0, name.size(), name) != 0 ||
            p.name[name.size()] != '*')
            continue;
        std::string_view rest = std::string_view(p.name).substr(name.size() + 1);
        // "name*" alone and names ending in "*" hold percent-encoded text; "name*0" holds plain
        // text.
        const bool encoded = rest.empty() || rest.back() == '*';
        if (!rest.empty() && rest.back() == '*') rest.remove_suffix(1);
        int number = 0;
        if (!rest.empty()) {
            if (rest.size() > 3 || !std::all_of(rest.begin(), rest.end(), ::isdigit)) continue;
            number = std::stoi(std::string(rest));
        }
        pieces.emplace(number, std::make_pair(encoded, p.value));
    }
    if (pieces.empty()) return false;
    std::string charset, bytes;
    bool first = true;
    for (const auto& [number, piece] : pieces) {
        std::string_view text = piece.second;
        // Only the first piece in number order may carry "charset'language'": "utf-8'en'%E2%82%AC"
        // gives charset "utf-8" and leaves "%E2%82%AC" to decode. Without two quotes the whole
        // text is data and the charset stays empty.
        if (piece.first && first) {
            const size_t q1 = text.find('\'');
            const size_t q2 = q1 == std::string_view::npos ? q1 : text.find('\'', q1 + 1);
            if (q2 != std::string_view::npos) {
                charset = std::string(text.substr(0, q1));
                text = text.substr(q2 + 1);
            }
        }
        bytes += piece.first ? PercentDecode(text) : std::string(text);
        first = false;
    }
    // All pieces are joined as bytes before conversion, so a multibyte character split across
    // pieces comes out whole.
    value = ConvertToUtf8(bytes, charset);
    return true;
}

}  // namespace

std::string DecodeEncodedWords(std::string_view value) {
    std::string out;
    EncodedWord word;
    size_t pos = 0;
    std::string pendingBytes, pendingCharset;  // adjacent words of one charset join first
    auto flush = [&] {
        if (!pendingBytes.empty()) out += ConvertToUtf8(pendingBytes, pendingCharset);
        pendingBytes.clear();
    };
    bool previousWasWord = false;
    // Blanks between two encoded words are dropped and their bytes joined while the charset,
    // compared without regard to case, stays the same; bytes are only converted on flush, so a
    // character whose bytes are split over two adjacent words is decoded whole.
    while (NextEncodedWord(value, pos, word)) {
        const std::string_view gap = value.substr(pos, word.begin - pos);
        // Any gap that is not only blanks, and the text before the first word, ends the pending
        // run and is copied through EnsureUtf8.
        if (!(previousWasWord && OnlyBlanks(gap))) {
            flush();
            out += EnsureUtf8(gap);
        }
        const std::string bytes = DecodeWordBytes(word);
        if (LowerCase(word.charset) != LowerCase(pendingCharset)) flush();
        pendingCharset = word.charset;
        pendingBytes += bytes;
        pos = word.end;
        previousWasWord = true;
    }
    flush();
    out += EnsureUtf8(value.substr(pos));
    return out;
}

bool GetStructuredParam(std::string_view line, std::string_view name, std::string& value) {
    const std::vector<Param> params = ReadParams(line);
    const std::string lower = LowerCase(name);
    // RFC 2231 pieces win over a plain parameter of the same name; among plain ones the first
    // match is used.
    if (JoinExtendedParam(params, lower, value)) return true;
    for (const Param& p : params) {
        if (p.name != lower) continue;
        // Many mailers put encoded words into names although RFC 2047 forbids it there.
        value = DecodeEncodedWords(p.value);
        return true;
    }
    return false;
}
