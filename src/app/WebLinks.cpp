#include "app/WebLinks.h"

#include <algorithm>

#include "app/Utils.h"

namespace {

// Characters RFC 3986 never lets stand unescaped in an address; in plain text they are
// where the address stops ("<http://a/b>", "http://a/b>next").
constexpr std::string_view kNeverInAddress = "<>\"`{}|\\^";
// Punctuation that ends a sentence more often than an address.
constexpr std::string_view kClosingPunctuation = ".,;:!?'";

bool StopsAddress(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7F || kNeverInAddress.find(c) != std::string_view::npos;
}

// A closing bracket at the end belongs to the address only when the address opens it.
bool UnmatchedCloser(std::string_view address, char closer) {
    const char opener = closer == ')' ? '(' : '[';
    return std::count(address.begin(), address.end(), closer) >
           std::count(address.begin(), address.end(), opener);
}

size_t TrimmedLength(std::string_view address, size_t schemeLength) {
    size_t length = address.size();
    while (length > schemeLength) {
        const char last = address[length - 1];
        const bool closer = last == ')' || last == ']';
        if (kClosingPunctuation.find(last) == std::string_view::npos &&
            !(closer && UnmatchedCloser(address.substr(0, length), last))) {
            break;
        }
        --length;
    }
    return length;
}

enum class PlaceKind { None, Web, Mail };

struct Place {
    PlaceKind Kind = PlaceKind::None;
    std::string Key;  // the host of a web address, the mailbox of a mail address
};

bool IsHostChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// A dotted name whose last label is made of letters: "example.org", not "1.5" or "a.".
bool LooksLikeHost(std::string_view host) {
    if (host.empty() || !std::all_of(host.begin(), host.end(), IsHostChar)) return false;
    const size_t dot = host.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || host.find("..") != std::string_view::npos)
        return false;
    const std::string_view top = host.substr(dot + 1);
    return top.size() >= 2 &&
           std::all_of(top.begin(), top.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// The host of an authority ("user@host:port"), without a trailing dot and a leading "www.".
std::string NormalHost(std::string_view authority) {
    const size_t at = authority.rfind('@');
    if (at != std::string_view::npos) authority.remove_prefix(at + 1);
    const size_t colon = authority.front() == '[' ? authority.find(']') + 1 : authority.find(':');
    std::string_view host = authority.substr(0, colon);
    while (!host.empty() && host.back() == '.') host.remove_suffix(1);
    if (host.rfind("www.", 0) == 0) host.remove_prefix(4);
    return std::string(host);
}

Place WebPlace(std::string_view rest) {
    rest = rest.substr(0, rest.find_first_of("/?#\\"));
    if (rest.empty()) return {};
    return {PlaceKind::Web, NormalHost(rest)};
}

Place MailPlace(std::string_view address) {
    return {PlaceKind::Mail, std::string(address.substr(0, address.find('?')))};
}

// A scheme followed by "://": letters first, then letters, digits, "+", "-" or ".".
size_t SchemeEnd(std::string_view text) {
    const size_t end = text.find("://");
    if (end == std::string_view::npos || end == 0 || !(text[0] >= 'a' && text[0] <= 'z'))
        return std::string_view::npos;
    const bool plain = std::all_of(text.begin(), text.begin() + static_cast<long>(end), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    });
    return plain ? end : std::string_view::npos;
}

// What `text` names when it is written with a scheme.
Place PlaceWithScheme(std::string_view text) {
    if (text.rfind("mailto:", 0) == 0) return MailPlace(text.substr(7));
    const size_t scheme = SchemeEnd(text);
    return scheme == std::string_view::npos ? Place{} : WebPlace(text.substr(scheme + 3));
}

// What a link's shown text names: with a scheme, or as a bare mail address or host name.
Place ShownPlace(std::string_view text) {
    if (text.size() > 2 && text.front() == '<' && text.back() == '>')
        text = text.substr(1, text.size() - 2);
    // "Write to ann@example.org." links the address, not the full stop.
    while (!text.empty() && kClosingPunctuation.find(text.back()) != std::string_view::npos)
        text.remove_suffix(1);
    Place place = PlaceWithScheme(text);
    if (place.Kind != PlaceKind::None ||
        std::any_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t'; }))
        return place;
    const size_t at = text.find('@');
    if (at != std::string_view::npos && at > 0 && LooksLikeHost(text.substr(at + 1)))
        return MailPlace(text);
    const std::string_view host = text.substr(0, text.find_first_of("/?#:"));
    if (host.rfind("www.", 0) == 0 || LooksLikeHost(host)) return WebPlace(text);
    return {};
}

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool SameHost(const std::string& a, const std::string& b) {
    return a == b || EndsWith(a, "." + b) || EndsWith(b, "." + a);
}

std::string_view TrimBlanks(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

TTextSpan FindWebAddress(std::string_view text, size_t from) {
    while (from < text.size()) {
        const size_t at = std::min(text.find("http://", from), text.find("https://", from));
        if (at == std::string_view::npos) return {};
        const size_t schemeLength = text.compare(at, 8, "https://") == 0 ? 8 : 7;
        size_t end = at + schemeLength;
        while (end < text.size() && !StopsAddress(text[end])) ++end;
        const size_t length = TrimmedLength(text.substr(at, end - at), schemeLength);
        if (length > schemeLength) return {at, length};
        from = at + schemeLength;
    }
    return {};
}

bool LinkTextMisleads(std::string_view shownText, std::string_view target) {
    const Place shown = ShownPlace(LowerCase(TrimBlanks(shownText)));
    if (shown.Kind == PlaceKind::None) return false;
    const Place real = PlaceWithScheme(LowerCase(TrimBlanks(target)));
    if (real.Kind != shown.Kind) return true;
    if (shown.Kind == PlaceKind::Mail) return shown.Key != real.Key;
    return !SameHost(shown.Key, real.Key);
}
