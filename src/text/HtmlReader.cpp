#include "text/HtmlReader.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>

#include "text/HtmlEntities.h"
#include "text/Utf8.h"

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool SameLetters(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (Lower(text[i]) != lower[i]) return false;
    }
    return true;
}

// The code point of the digits of "&#...;" (U+FFFD for 0 or past U+10FFFF), or false
// when they are no number.
bool ReadNumber(std::string_view digits, bool hex, char32_t& cp) {
    if (digits.empty()) return false;
    uint64_t value = 0;
    for (char c : digits) {
        const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                          : hex && std::isxdigit(static_cast<unsigned char>(c))
                              ? Lower(c) - 'a' + 10
                              : -1;
        if (digit < 0) return false;
        value =
            std::min<uint64_t>(value * (hex ? 16 : 10) + static_cast<uint64_t>(digit), 0x110000);
    }
    cp = value == 0 || value > 0x10FFFF ? 0xFFFD : static_cast<char32_t>(value);
    return true;
}

// Decodes the reference at html[i] ('&') into `out`; the bytes it took, 0 when it is none.
size_t ReadReference(std::string_view html, size_t i, std::string& out) {
    // Looked for only as far as the longest name reaches ("&#x" and digits are shorter).
    const size_t length = html.substr(i + 1, kLongestHtmlEntityName + 1).find(';');
    if (length == std::string_view::npos) return 0;
    const size_t semi = i + 1 + length;
    const std::string_view name = html.substr(i + 1, length);
    if (!name.empty() && name[0] == '#') {
        const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
        char32_t cp = 0;
        if (!ReadNumber(name.substr(hex ? 2 : 1), hex, cp)) return 0;
        AppendUtf8(out, cp);
        return semi - i + 1;
    }
    const std::string_view text = HtmlEntityText(name);
    if (text.empty()) return 0;
    out.append(text);
    return semi - i + 1;
}

// Whether html[i] ('<') opens markup: a letter, '/', '!' or '?' must follow.
bool OpensMarkup(std::string_view html, size_t i) {
    if (i + 1 >= html.size()) return false;
    const char next = html[i + 1];
    return std::isalpha(static_cast<unsigned char>(next)) || next == '/' || next == '!' ||
           next == '?';
}

// The tag's name in lower case: after a leading '/', up to a blank, '/' or the end.
std::string TagName(std::string_view tag) {
    size_t end = tag.starts_with('/') ? 1 : 0;
    const size_t start = end;
    while (end < tag.size() && !IsSpace(tag[end]) && tag[end] != '/') ++end;
    std::string name(tag.substr(start, end - start));
    for (char& c : name) c = Lower(c);
    return name;
}

// Just past the end tag of the element `name` whose content starts at `from`, else the end.
size_t SkipContent(std::string_view html, size_t from, std::string_view name) {
    for (size_t at = html.find("</", from); at != std::string_view::npos;
         at = html.find("</", at + 2)) {
        if (!SameLetters(html.substr(at + 2, name.size()), name)) continue;
        const size_t gt = html.find('>', at);
        return gt == std::string_view::npos ? html.size() : gt + 1;
    }
    return html.size();
}

class TReader {
  public:
    TReader(std::string_view html, const THtmlReadOptions& options, IHtmlSink& sink)
        : html_(html), options_(options), sink_(sink) {}

    void Run() {
        size_t i = 0;
        while (i < html_.size()) {
            const size_t special = html_.find_first_of("<&", i);
            const size_t end = special == std::string_view::npos ? html_.size() : special;
            if (end > i) sink_.Text(html_.substr(i, end - i));
            if (end == html_.size()) return;
            i = html_[end] == '<' ? Markup(end) : Reference(end);
        }
    }

  private:
    // Reads the "<" at `i`; returns where reading goes on.
    size_t Markup(size_t i) {
        if (!OpensMarkup(html_, i)) return Literal(i);
        if (html_.substr(i, 4) == "<!--") {
            const size_t end = html_.find("-->", i + 4);
            return end == std::string_view::npos ? html_.size() : end + 3;
        }
        const size_t gt = html_.find('>', i + 1);
        if (gt == std::string_view::npos) return html_.size();  // a tag cut off ends the text
        const std::string_view tag = html_.substr(i + 1, gt - i - 1);
        const std::string name = TagName(tag);
        const bool closing = tag.starts_with('/');
        if (!closing && Dropped(name)) return SkipContent(html_, gt + 1, name);
        sink_.Tag(name, closing);
        return gt + 1;
    }

    size_t Reference(size_t i) {
        decoded_.clear();
        const size_t taken = ReadReference(html_, i, decoded_);
        if (taken == 0) return Literal(i);
        sink_.Reference(decoded_);
        return i + taken;
    }

    size_t Literal(size_t i) {
        sink_.Text(html_.substr(i, 1));
        return i + 1;
    }

    bool Dropped(std::string_view name) const {
        return name == "script" || name == "style" || (options_.DropHead && name == "head");
    }

    std::string_view html_;
    const THtmlReadOptions& options_;
    IHtmlSink& sink_;
    std::string decoded_;
};

}  // namespace

void ReadHtml(std::string_view html, const THtmlReadOptions& options, IHtmlSink& sink) {
    TReader(html, options, sink).Run();
}
