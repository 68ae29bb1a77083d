/*
 * Turns an HTML body into searchable text in one forward pass. AppendHtmlText copies plain runs
 * and hands each '<' that opens markup to SkipMarkup and each '&' to AppendReference. Both return
 * the position where copying resumes, and a zero from AppendReference means the '&' is copied as
 * text. SkipMarkup uses TagName and Breaks to write a blank for breaking tags, and SkipRawText to
 * drop script and style contents. Numeric references go through AppendUtf8.
 */
#include "find/HtmlText.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cstdint>

#include "app/Utils.h"

namespace {

// One named reference: the name between '&' and ';', compared exactly with case, and the bytes
// written in its place.
struct TEntity {
    std::string_view name;
    std::string_view text;
};

// The references mail writers use; others are kept as written.
constexpr std::array<TEntity, 16> kEntities = {{{"amp", "&"},
                                                {"lt", "<"},
                                                {"gt", ">"},
                                                {"quot", "\""},
                                                {"apos", "'"},
                                                {"nbsp", " "},
                                                {"copy", "\xC2\xA9"},
                                                {"reg", "\xC2\xAE"},
                                                {"euro", "\xE2\x82\xAC"},
                                                {"ndash", "\xE2\x80\x93"},
                                                {"mdash", "\xE2\x80\x94"},
                                                {"hellip", "\xE2\x80\xA6"},
                                                {"lsquo", "\xE2\x80\x98"},
                                                {"rsquo", "\xE2\x80\x99"},
                                                {"ldquo", "\xE2\x80\x9C"},
                                                {"rdquo", "\xE2\x80\x9D"}}};

// Both the opening and the closing form of these tags are written as one blank; any other tag
// leaves nothing.
constexpr std::array<std::string_view, 20> kBreakingTags = {
    "br", "p",  "div", "tr", "td", "th", "li", "ul",         "ol",  "table",
    "h1", "h2", "h3",  "h4", "h5", "h6", "hr", "blockquote", "pre", "title"};

void AppendUtf8(uint32_t cp, std::string& out) {
    // Values that cannot be written as UTF-8 text become U+FFFD: zero, surrogates, and anything
    // above 0x10FFFF.
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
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

// Decodes the reference at html[i] ('&'); returns the bytes it took (0: not a reference).
size_t AppendReference(std::string_view html, size_t i, std::string& out) {
    const size_t semi = html.find(';', i + 1);
    // The first ';' must lie within 12 bytes of the '&', so longer names and an '&' with no ';'
    // stay as written. "AT&T; x" finds its ';', but "T" is no entity, so the '&' is kept.
    if (semi == std::string_view::npos || semi - i > 12) return 0;
    std::string_view name = html.substr(i + 1, semi - i - 1);
    if (!name.empty() && name[0] == '#') {
        const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
        std::string_view digits = name.substr(hex ? 2 : 1);
        uint32_t cp = 0;
        auto [end, ec] =
            std::from_chars(digits.data(), digits.data() + digits.size(), cp, hex ? 16 : 10);
        // Rejects "&#;", "&#x;", trailing non-digits and values too large for 32 bits. "&#x41;"
        // passes, writes 'A' and takes 6 bytes.
        if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) return 0;
        AppendUtf8(cp, out);
        return semi - i + 1;
    }
    for (const TEntity& e : kEntities) {
        if (e.name == name) {
            out.append(e.text);
            return semi - i + 1;
        }
    }
    return 0;
}

// The tag's name in lower case ("/p" gives "p").
std::string TagName(std::string_view tag) {
    size_t start = 0;
    while (start < tag.size() && (tag[start] == '/' || tag[start] == ' ')) ++start;
    size_t end = start;
    while (end < tag.size() && std::isalnum(static_cast<unsigned char>(tag[end]))) ++end;
    return LowerCase(tag.substr(start, end - start));
}

bool Breaks(const std::string& name) {
    for (std::string_view t : kBreakingTags) {
        if (t == name) return true;
    }
    return false;
}

// Where the contents of <script> or <style> end: just past the closing tag, else the end.
size_t SkipRawText(std::string_view html, size_t from, const std::string& name) {
    for (size_t at = html.find("</", from); at != std::string_view::npos;
         at = html.find("</", at + 2)) {
        // Only as many bytes as the name are compared, without case, so "</SCRIPT>" ends a script.
        if (LowerCase(html.substr(at + 2, name.size())) != name) continue;
        const size_t gt = html.find('>', at);
        // If no '>' follows the closing tag, or there is no closing tag at all, the rest of the
        // document is dropped.
        return gt == std::string_view::npos ? html.size() : gt + 1;
    }
    return html.size();
}

// Skips the markup at html[i] ('<'); returns where text resumes.
size_t SkipMarkup(std::string_view html, size_t i, std::string& out) {
    if (html.substr(i, 4) == "<!--") {
        const size_t end = html.find("-->", i + 4);
        // An unclosed comment hides everything after it.
        return end == std::string_view::npos ? html.size() : end + 3;
    }
    const size_t gt = html.find('>', i + 1);
    // A '<' that opens markup but never closes drops the rest of the text.
    if (gt == std::string_view::npos) return html.size();
    std::string_view tag = html.substr(i + 1, gt - i - 1);
    const std::string name = TagName(tag);
    if (Breaks(name)) out.push_back(' ');
    // Only an opening tag starts raw text; a closing tag or a self-closed "<script/>" does not.
    if ((name == "script" || name == "style") && !tag.starts_with('/') && !tag.ends_with('/')) {
        return SkipRawText(html, gt + 1, name);
    }
    return gt + 1;
}

// Whether html[i] ('<') opens markup: a tag name, '/', '!' or '?' must follow.
bool OpensMarkup(std::string_view html, size_t i) {
    if (i + 1 >= html.size()) return false;
    const unsigned char next = static_cast<unsigned char>(html[i + 1]);
    // "a < b" keeps its '<' as text because a blank follows it; a '<' as the last byte is text
    // too.
    return std::isalpha(next) || next == '/' || next == '!' || next == '?';
}

}  // namespace

void AppendHtmlText(std::string_view html, std::string& out) {
    // The text never grows: each reference or tag is at least as long as what it writes, so one
    // reserve covers the whole append.
    out.reserve(out.size() + html.size());
    size_t i = 0;
    while (i < html.size()) {
        const size_t special = html.find_first_of("<&", i);
        if (special == std::string_view::npos) {
            out.append(html.substr(i));
            return;
        }
        out.append(html.substr(i, special - i));
        i = special;
        if (html[i] == '<' && OpensMarkup(html, i)) {
            i = SkipMarkup(html, i, out);
            continue;
        }
        const size_t taken = html[i] == '&' ? AppendReference(html, i, out) : 0;
        // An '&' that is no known reference, or a '<' that opens no markup, is copied as one byte,
        // and the scan resumes right after it.
        if (taken == 0) out.push_back(html[i]);
        i += taken ? taken : 1;
    }
}
