/*
 * Turns the lines of an HTML body into readable plain lines for quoting. HtmlToReadableLines joins
 * the lines and scans the text once: comments and the head, script and style elements are dropped,
 * ApplyTag maps the other tags to line breaks, paragraph breaks, bullets or cell blanks, character
 * references are decoded to UTF-8, and text runs go to TTextBuilder. The builder collapses
 * whitespace and keeps no-break spaces. It adds an empty line only after a line with text, so the
 * result never starts with an empty line, never holds two in a row, and never ends with one.
 */
#include "compose/HtmlText.h"

#include <cctype>
#include <cstdlib>
#include <string_view>

#include "app/Utils.h"

namespace {

// Appends the UTF-8 bytes of a code point (an invalid one gives U+FFFD).
void AppendUtf8(std::string& out, unsigned long cp) {
    // Zero, values beyond the Unicode range and surrogates all become U+FFFD, so "&#0;" or
    // "&#xD800;" never yield invalid bytes.
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    // The byte count follows the code point: 0xA9 gives C2 A9, and 0x20AC gives E2 82 AC.
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

struct TEntity {
    std::string_view name;
    unsigned long cp;
};
// Only these names are decoded; any other named reference stays in the text as written.
constexpr TEntity kEntities[] = {
    {"amp", '&'},      {"lt", '<'},     {"gt", '>'},     {"quot", '"'},      {"apos", '\''},
    {"nbsp", 0xA0},    {"copy", 0xA9},  {"reg", 0xAE},   {"hellip", 0x2026}, {"mdash", 0x2014},
    {"ndash", 0x2013}, {"laquo", 0xAB}, {"raquo", 0xBB}, {"euro", 0x20AC},   {"shy", 0xAD}};

// Decodes the reference starting at text[i] == '&'; returns the characters consumed, 0
// when it is no reference (the '&' then stays as it is).
size_t DecodeReference(std::string_view text, size_t i, std::string& out) {
    // The first ';' after the '&' must lie within 10 characters: "&hellip;" (7) passes, while a
    // longer name is left as text.
    const size_t semi = text.find(';', i);
    if (semi == std::string_view::npos || semi - i > 10) return 0;
    const std::string_view name = text.substr(i + 1, semi - i - 1);
    // A lone "#" is no numeric reference and then fails the name lookup.
    if (name.size() > 1 && name[0] == '#') {
        const bool hex = name[1] == 'x' || name[1] == 'X';
        const std::string digits(name.substr(hex ? 2 : 1));
        char* end = nullptr;
        const unsigned long cp = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
        // Every digit must be used: "&#12a;" and "&#x;" stay as text; an overflowing number makes
        // strtoul return ULONG_MAX, which becomes U+FFFD.
        if (digits.empty() || *end != '\0') return 0;
        AppendUtf8(out, cp);
        // The count covers the '&' through the ';': "&amp;" consumes 5.
        return semi - i + 1;
    }
    for (const TEntity& e : kEntities) {
        if (e.name == name) {
            AppendUtf8(out, e.cp);
            return semi - i + 1;
        }
    }
    return 0;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

// The readable text as one string: '\n' ends a line, "\n\n" separates paragraphs.
class TTextBuilder {
  public:
    void Text(std::string_view run) {
        for (char c : run) {
            if (IsSpace(c)) {
                // A blank is only remembered when the line already has text, so leading whitespace
                // vanishes and any run of whitespace becomes one blank.
                pendingSpace_ = !line_.empty();
            } else {
                // No blank is added after a line that already ends in one, such as a kept no-break
                // space or the bullet "- ".
                if (pendingSpace_ && line_.back() != ' ') line_ += ' ';
                pendingSpace_ = false;
                line_ += c;
            }
        }
    }
    void Decoded(const std::string& text) {
        // The no-break space is added directly as a blank, so "a&nbsp;&nbsp;b" keeps both blanks;
        // other decoded text is collapsed like plain text.
        if (text == "\xC2\xA0") {  // a no-break space is a blank that is kept
            line_ += ' ';
            pendingSpace_ = false;
            return;
        }
        Text(text);
    }
    // Ends the line; `blank` asks for one empty line after it (a paragraph).
    void Break(bool blank) {
        EndLine();
        brEnded_ = false;
        // "</p><p>" gives a single empty line, and none appears before the first line of text.
        if (blank && !lines_.empty() && !lines_.back().empty()) lines_.emplace_back();
    }
    // A <br>: ends the line; a second one in a row leaves an empty line.
    void LineBreak() {
        // "a<br><br>b": the first <br> ends "a" and sets brEnded_; the second finds an empty line
        // and adds one empty line; a third adds nothing more, as the last line is already empty.
        if (line_.empty() && brEnded_ && !lines_.empty() && !lines_.back().empty()) {
            lines_.emplace_back();
        }
        // brEnded_ survives runs of <br>; only Break clears it.
        brEnded_ = !line_.empty() || brEnded_;
        EndLine();
    }
    void Bullet() {
        Break(false);
        // A list item without text leaves "-" after trimming, which EndLine drops.
        line_ = "- ";
    }
    TLineList Finish() {
        EndLine();
        while (!lines_.empty() && lines_.back().empty()) lines_.pop_back();
        return lines_;
    }

  private:
    void EndLine() {
        while (!line_.empty() && line_.back() == ' ') line_.pop_back();
        if (line_ == "-") line_.clear();
        if (!line_.empty()) lines_.push_back(line_);
        line_.clear();
        pendingSpace_ = false;
    }
    TLineList lines_;
    std::string line_;
    bool pendingSpace_ = false;
    bool brEnded_ = false;  // the last line was ended by a <br>
};

std::string TagName(std::string_view tag) {
    // A leading '/' is skipped and the name ends at whitespace, '/' or '>': "br/" gives "br" and
    // "/P class=x" gives "p".
    size_t i = (!tag.empty() && tag[0] == '/') ? 1 : 0;
    size_t end = i;
    while (end < tag.size() && !IsSpace(tag[end]) && tag[end] != '/' && tag[end] != '>') ++end;
    return LowerCase(tag.substr(i, end - i));
}

bool OneOf(const std::string& name, std::initializer_list<std::string_view> names) {
    for (std::string_view n : names) {
        if (name == n) return true;
    }
    return false;
}

void ApplyTag(std::string_view tag, TTextBuilder& out) {
    const std::string name = TagName(tag);
    // Opening and closing tags of a block both break, so "<p>" and "</p>" each end the line.
    const bool closing = !tag.empty() && tag[0] == '/';
    if (name == "br") {
        out.LineBreak();
    } else if (name == "li" && !closing) {
        out.Bullet();
    } else if (OneOf(name, {"p", "h1", "h2", "h3", "h4", "h5", "h6", "blockquote", "ul", "ol",
                            "table", "pre", "hr"})) {
        out.Break(true);
    } else if (OneOf(name, {"div", "tr", "li", "dt", "dd", "title"})) {
        out.Break(false);
    } else if (OneOf(name, {"td", "th"}) && closing) {
        out.Text(" ");
    }
}

// Where the content of a dropped element (head, script, style) ends: after its end tag.
size_t SkipElement(std::string_view html, size_t from, const std::string& name) {
    // The end tag is found without regard to case; without one, the rest of the text is dropped.
    const std::string lower = LowerCase(html.substr(from));
    const size_t end = lower.find("</" + name);
    if (end == std::string::npos) return html.size();
    const size_t close = html.find('>', from + end);
    return close == std::string_view::npos ? html.size() : close + 1;
}

}  // namespace

TLineList HtmlToReadableLines(const TLineList& html) {
    std::string source;
    // Each line ends in '\n', so line ends in the source count as whitespace.
    for (const std::string& line : html) source += line + '\n';
    const std::string_view text(source);
    TTextBuilder out;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        // An unterminated comment drops the rest of the text.
        if (c == '<' && text.substr(i, 4) == "<!--") {
            const size_t end = text.find("-->", i + 4);
            i = end == std::string_view::npos ? text.size() : end + 3;
        } else if (c == '<' && i + 1 < text.size() &&
                   (std::isalpha(static_cast<unsigned char>(text[i + 1])) || text[i + 1] == '/' ||
                    text[i + 1] == '!' || text[i + 1] == '?')) {
            const size_t end = text.find('>', i);
            const std::string_view tag =
                text.substr(i + 1, (end == std::string_view::npos ? text.size() : end) - i - 1);
            i = end == std::string_view::npos ? text.size() : end + 1;
            const std::string name = TagName(tag);
            // tag is never empty here, since the character after '<' is not '>'; names such as
            // "!doctype" reach ApplyTag, which ignores them.
            if (tag[0] != '/' && OneOf(name, {"head", "script", "style"})) {
                i = SkipElement(text, i, name);
            } else {
                ApplyTag(tag, out);
            }
        } else if (c == '&') {
            std::string decoded;
            const size_t used = DecodeReference(text, i, decoded);
            if (used == 0) {
                // An '&' that starts no known reference is kept literally.
                out.Text("&");
                ++i;
            } else {
                out.Decoded(decoded);
                i += used;
            }
        } else {
            const size_t next = text.find_first_of("<&", i);
            const size_t end = next == std::string_view::npos ? text.size() : next;
            // std::max consumes at least one character: a '<' that starts no tag, as in "a < b",
            // is found again at i and taken as text.
            out.Text(text.substr(i, std::max(end, i + 1) - i));
            i = std::max(end, i + 1);
        }
    }
    return out.Finish();
}
