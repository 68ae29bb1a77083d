/*
 * Turns message text into the forms the reading pane, printing and saving use: plain body lines
 * into escaped HTML with links, long lines into wrapped ones, a record into a summary, and a
 * subject into a file name. It also checks link schemes and attachment types. Each routine stands
 * alone, keeps no shared state and works on UTF-8 std::string lines.
 */
#include "ui/main/MessageText.h"

#include <algorithm>
#include <array>

#include "app/Utils.h"
#include "app/WebLinks.h"

namespace {

// Counted in characters, not bytes: WrapBodyText measures it through OffsetOfChar.
constexpr size_t kWrapColumn = 76;

std::string EscapeHtml(const std::string& text) {
    std::string out;
    // Only a lower bound: each escaped character adds three to five bytes more.
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '&':
                out += "&amp;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string LineToHtml(const std::string& line) {
    // Leading blanks become non-breaking spaces, because HTML would fold them into one and lose
    // the indentation.
    size_t blanks = 0;
    while (blanks < line.size() && line[blanks] == ' ') ++blanks;
    std::string out;
    for (size_t i = 0; i < blanks; ++i) out += "&nbsp;";
    const std::string text = line.substr(blanks);
    size_t from = 0;
    // Each pass appends the escaped text between the previous link and this one, then the link
    // itself. `from` moves past the link so the next search starts after it, and the loop ends
    // once FindWebAddress reports nothing found.
    for (TTextSpan link; (link = FindWebAddress(text, from)).Found();) {
        // Escaped once and used both as the href value and as the shown text.
        const std::string address = EscapeHtml(text.substr(link.Start, link.Length));
        out += EscapeHtml(text.substr(from, link.Start - from)) + "<a\r\nhref=\"" + address +
               "\">" + address + "</a>";
        from = link.Start + link.Length;
    }
    return out + EscapeHtml(text.substr(from));
}

// Byte offset of character `n` (0-based) of UTF-8 `text`, or its size when shorter.
size_t OffsetOfChar(const std::string& text, size_t n) {
    size_t chars = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character, so only lead bytes are counted. For
        // "éa" with n = 1: byte 0 is character 0, byte 1 is skipped, and byte 2 is returned.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (chars++ == n) return i;
    }
    return text.size();
}

}  // namespace

TLineList PlainTextToHtml(const TLineList& lines) {
    TLineList out{"<html>", "<body>"};
    out.reserve(lines.size() + 2);
    for (size_t i = 0; i < lines.size(); ++i) {
        out.push_back((i == 0 ? std::string() : std::string("<br>")) + LineToHtml(lines[i]));
    }
    return out;
}

TLineList WrapBodyText(const TLineList& lines) {
    TLineList out;
    if (lines.empty()) return out;
    std::string text;
    // Joining with CR LF lets one loop treat line ends and wrap points alike; each pass cuts one
    // output line off the front of `text`.
    for (const std::string& line : lines) text += line + "\r\n";
    while (true) {
        const size_t window = OffsetOfChar(text, kWrapColumn);
        const size_t crlf = text.find("\r\n");
        // The first line is taken whole when it and its CR LF lie within the first 76 characters.
        // For example, a 40-character line has crlf = 40, and 42 <= 76.
        if (crlf != std::string::npos && crlf + 2 <= window) {
            out.push_back(text.substr(0, crlf));
            text.erase(0, crlf + 2);
            if (text.empty()) break;
            continue;
        }
        // Otherwise the cut falls at the first blank from character index 75 on, and the blank
        // itself is dropped. A 100-character line whose only blank is at index 80 yields its first
        // 80 characters, and the 19 after the blank remain.
        const size_t blank = text.find(' ', OffsetOfChar(text, kWrapColumn - 1));
        // With no blank, everything left goes to the final split unwrapped.
        if (blank == std::string::npos) break;
        out.push_back(text.substr(0, blank));
        text.erase(0, blank + 1);
        // Fewer than 76 characters are left, so nothing more needs cutting.
        if (OffsetOfChar(text, kWrapColumn - 1) >= text.size()) break;
    }
    // What is left may still hold line breaks: it becomes lines of its own, so no entry
    // of the body ever carries a break inside it.
    for (std::string& line : pr3m_SplitLines(text)) out.push_back(std::move(line));
    return out;
}

TLineList BuildMessageSummary(const cPR3Message& rec, bool rawHeaders,
                              const std::string& dateText) {
    TLineList out;
    if (rawHeaders) {
        std::string headers;
        for (const std::string& h : rec.Headers) headers += h + "\r\n";
        out.push_back(headers);
    } else {
        // The tab after each padded label lines the values up in one column.
        out.push_back("Subject:\t" + rec.Subject);
        out.push_back("From:   \t" + rec.From);
        out.push_back("To:     \t" + rec.SendTo);
        out.push_back("Date:   \t" + dateText);
    }
    // The empty entry separates the header part from the body.
    out.emplace_back();
    out.insert(out.end(), rec.Body.begin(), rec.Body.end());
    return out;
}

std::string ProposedFileName(const std::string& subject) {
    std::string out;
    for (char c : subject) {
        // Characters in the set are dropped, not replaced, so a subject made only of them yields
        // an empty name.
        if (std::string_view("\\/:*?\"<>|").find(c) == std::string_view::npos) out += c;
    }
    return out;
}

bool IsFollowableLink(const std::string& url) {
    const std::string lower = LowerCase(url);
    for (const char* scheme : {"http://", "https://", "ftp://", "mailto:"}) {
        // rfind from position 0 can only match at the start, so this is a prefix test on the
        // lowered text.
        if (lower.rfind(scheme, 0) == 0) return true;
    }
    return false;
}

bool IsRiskyAttachment(const std::string& path) {
    static const std::array<const char*, 24> kRisky = {
        "desktop", "sh",  "bash", "csh", "zsh", "ksh", "py",  "pl",
        "rb",      "php", "jar",  "js",  "exe", "com", "bat", "cmd",
        "scr",     "pif", "msi",  "vbs", "ps1", "run", "bin", "appimage"};
    const size_t slash = path.find_last_of('/');
    // Only the part after the last '/' is examined, so a dot in a directory name cannot supply the
    // type.
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos) return true;  // no type to go by: could be a program
    // The type is what follows the last dot: "report.pdf.exe" gives "exe". A name ending in a dot
    // gives an empty type, which is not in the list.
    const std::string ext = LowerCase(name.substr(dot + 1));
    return std::any_of(kRisky.begin(), kRisky.end(), [&](const char* r) { return ext == r; });
}
