/*
 * Finds, unfolds and picks apart the header fields of a message held as lines. FieldColon and
 * IsHeaderLine decide where the header block ends. FindHeaderFrom walks that block for one field
 * name, matched case-insensitively against an upper-case name, and joins the field's continuation
 * lines. The FindHeader overloads and FindHeaders all go through it, with different line
 * containers or start lines. The other functions work on one line already found (values,
 * parameters, the boundary, small string helpers), and nothing is kept between calls.
 */
#include "mime/HeaderUtils.h"

#include <algorithm>

#include "app/Utils.h"

namespace {

// Any control character counts as blank here, not only space and tab.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// upperName must already be upper case; only the line side is folded, so a lower-case letter in
// upperName never matches.
bool StartsWithUpper(std::string_view line, std::string_view upperName) {
    if (line.size() < upperName.size()) return false;
    for (size_t i = 0; i < upperName.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(line[i])) != upperName[i]) return false;
    }
    return true;
}

bool IsFieldBlank(char c) { return c == ' ' || c == '\t'; }

// The colon that ends a field name: printable name characters, then blanks that old
// mailers put before the colon ("From  : John"). npos when the line names no field.
size_t FieldColon(std::string_view line) {
    size_t i = 0;
    while (i < line.size() && line[i] != ':' && !IsBlank(line[i]) &&
           static_cast<unsigned char>(line[i]) < 127)
        ++i;
    while (i < line.size() && IsFieldBlank(line[i])) ++i;
    // "From  : John" stops the name at 4, skips the blanks and returns 6; "From sender" finds no
    // colon after its blank and gives npos.
    return i < line.size() && line[i] == ':' ? i : std::string_view::npos;
}

// Whether `line` is the field `upperName` ("SUBJECT:"); blanks before its colon are
// allowed. The line without them is line[0, nameLength) + line[colon...].
bool IsField(std::string_view line, std::string_view upperName, size_t& nameLength, size_t& colon) {
    nameLength = colon = upperName.size();
    // A name without a colon is a plain prefix test: "SUBJECT" also matches "Subjects: x", and
    // nameLength equals colon, so the copied line stays unchanged.
    if (upperName.empty() || upperName.back() != ':') return StartsWithUpper(line, upperName);
    nameLength = upperName.size() - 1;
    if (!StartsWithUpper(line, upperName.substr(0, nameLength))) return false;
    // For "SUBJECT:" and "Subject  : hi", nameLength is 7 and colon 9, so the caller builds
    // "Subject: hi".
    colon = nameLength;
    while (colon < line.size() && IsFieldBlank(line[colon])) ++colon;
    return colon < line.size() && line[colon] == ':';
}

// The first field `name` at or after line `from` of the header block, unfolded into
// `result`; the index of the line after it, or 0 when there is none.
template <typename Lines>
size_t FindHeaderFrom(std::string_view name, const Lines& lines, size_t from, std::string& result) {
    size_t i = from;
    // Only a search from the very start skips empty lines; a later `from` is taken to be inside
    // the block already.
    if (from == 0) {
        while (i < lines.size() && lines[i].empty()) ++i;
    }
    for (; i < lines.size() && IsHeaderLine(lines[i]); ++i) {
        const std::string_view line = lines[i];
        size_t nameLength = 0, colon = 0;
        if (!IsField(line, name, nameLength, colon)) continue;
        // The blanks before the colon go, so every reader finds "Name:".
        result.assign(line.substr(0, nameLength));
        result.append(line.substr(colon));
        // Folding white space stays as one blank between the joined pieces.
        for (size_t k = i + 1; k < lines.size(); ++k) {
            const std::string_view next = lines[k];
            if (next.empty() || (next[0] != ' ' && next[0] != '\t')) break;
            const std::string piece = Trim(next);
            // A continuation of only blanks adds nothing; the line's own trailing blanks are cut
            // only when a continuation follows.
            if (piece.empty()) continue;
            while (!result.empty() && IsBlank(result.back())) result.pop_back();
            result.push_back(' ');
            result += piece;
        }
        // i + 1 is at least 1, which lets 0 mean not found and gives FindHeaders its next start
        // line.
        return i + 1;
    }
    return 0;
}

template <typename Lines>
bool FindHeaderIn(std::string_view name, const Lines& lines, std::string& result) {
    return FindHeaderFrom(name, lines, 0, result) != 0;
}

size_t FindUpper(std::string_view line, std::string_view upperWord) {
    // A case-insensitive search for an upper-case word, trying each position in turn.
    if (upperWord.empty() || line.size() < upperWord.size()) return std::string_view::npos;
    for (size_t i = 0; i + upperWord.size() <= line.size(); ++i) {
        if (StartsWithUpper(line.substr(i), upperWord)) return i;
    }
    return std::string_view::npos;
}

}  // namespace

bool IsHeaderLine(std::string_view line) {
    if (line.empty()) return false;
    // A line of only blanks starts with a blank and so still counts as part of the block; the
    // "From " test is case-sensitive.
    if (line[0] == ' ' || line[0] == '\t' || line.rfind("From ", 0) == 0) return true;
    return FieldColon(line) != std::string_view::npos;
}

std::string Trim(std::string_view text) {
    size_t b = 0, e = text.size();
    while (b < e && IsBlank(text[b])) ++b;
    while (e > b && IsBlank(text[e - 1])) --e;
    return std::string(text.substr(b, e - b));
}

bool IsHeaderField(std::string_view line) {
    const size_t colon = FieldColon(line);
    // colon > 0 rejects a line that begins with the colon itself, which IsHeaderLine still
    // accepts.
    return colon != std::string_view::npos && colon > 0;
}

std::vector<std::string> FindHeaders(std::string_view name, const TLines& lines) {
    std::vector<std::string> found;
    std::string line;
    for (size_t next = FindHeaderFrom(name, lines, 0, line); next != 0;
         next = FindHeaderFrom(name, lines, next, line)) {
        found.push_back(line);
    }
    return found;
}

bool FindHeader(std::string_view name, const std::vector<std::string_view>& lines,
                std::string& line) {
    return FindHeaderIn(name, lines, line);
}

bool FindHeader(std::string_view name, const TLines& lines, std::string& line) {
    return FindHeaderIn(name, lines, line);
}

bool FindHeader(std::string_view name, const LineSpan& lines, std::string& line) {
    return FindHeaderIn(name, lines, line);
}

std::string GetHeaderParam(std::string_view word, std::string_view line) {
    // The word is found anywhere, also inside a longer word ("NAME" inside "filename"), and quotes
    // in the value stay.
    const size_t at = FindUpper(line, word);
    if (at == std::string_view::npos) return {};
    std::string value = Trim(line.substr(at + word.size()));
    const size_t semi = value.find(';');
    if (semi != std::string::npos) value = Trim(std::string_view(value).substr(0, semi));
    return value;
}

std::string GetHeaderValue(std::string_view line) {
    const size_t colon = line.find(':');
    return colon == std::string_view::npos ? std::string() : Trim(line.substr(colon + 1));
}

void RemoveHeaderLines(TLines& lines) {
    auto blank = [](const std::string& s) { return Trim(s).empty(); };
    // Without any blank line everything is erased; if the first line is already blank, only the
    // leading blank lines go and the header stays.
    auto it = std::find_if(lines.begin(), lines.end(), blank);
    it = std::find_if_not(it, lines.end(), blank);
    lines.erase(lines.begin(), it);
}

std::string ExtractBoundary(std::string_view line) {
    std::string boundary;
    if (GetStructuredParam(line, "boundary", boundary)) {
        boundary = Trim(boundary);
        if (!boundary.empty()) return "--" + boundary;
    }
    // A boundary outside the parameter syntax ("multipart/mixed boundary=x").
    const size_t at = FindUpper(line, "BOUNDARY");
    if (at != std::string_view::npos) {
        // At most 72 bytes after the word are read; an opening quote without its closing one keeps
        // the rest, since npos - 1 asks substr for everything.
        std::string rest = Trim(line.substr(at + 8, 72));
        if (!rest.empty() && rest[0] == '=') {
            rest = Trim(std::string_view(rest).substr(1));
            if (!rest.empty() && rest[0] == '"') rest = rest.substr(1, rest.find('"', 1) - 1);
            rest = Trim(std::string_view(rest).substr(0, rest.find(';')));
            if (!rest.empty()) return "--" + rest;
        }
    }
    // No body line can hold a line end, so nothing ever equals this delimiter.
    return "--\n";
}

std::string StripQuotes(std::string_view text) {
    auto quote = [](char c) { return c == '"' || c == '\''; };
    // The two ends are stripped independently, so a quote at one end only, or '"' paired with
    // '\'', is also removed.
    if (!text.empty() && quote(text.front())) text.remove_prefix(1);
    if (!text.empty() && quote(text.back())) text.remove_suffix(1);
    return std::string(text);
}

std::string RemoveChar(std::string_view text, char c) {
    std::string out;
    out.reserve(text.size());
    for (char x : text) {
        if (x != c) out.push_back(x);
    }
    return out;
}
