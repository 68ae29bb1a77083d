// Small readers of protocol text: host addresses and words of reply lines.
#include <charconv>

#include "mime/HeaderUtils.h"

namespace {

// Succeeds only when the whole of `text` is a decimal number from 0 to `max`: "255" passes, while
// "256" and "1a" fail (the second on the end check). Empty text is refused before from_chars is
// called.
bool ReadNumber(std::string_view text, long long max, long long& value) {
    if (text.empty()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && value >= 0 && value <= max;
}

}  // namespace

bool IsIPAddress(std::string_view host) {
    long long part = 0;
    for (int i = 0; i < 3; ++i) {
        const size_t dot = host.find('.');
        if (dot == std::string_view::npos || !ReadNumber(host.substr(0, dot), 255, part))
            return false;
        host.remove_prefix(dot + 1);
    }
    return ReadNumber(host, 255, part);
}

int GetWordAsInt(std::string_view line, int number, int def) {
    std::string text = Trim(line);
    // Words are counted from 1. Each pass cuts at the next blank and trims, so a run of blanks
    // counts as one separator. For "250 OK 12" with number 3, two cuts leave "12 ..." and then
    // "12".
    for (int i = 1; i < number; ++i) {
        const size_t space = text.find(' ');
        if (space == std::string::npos) return def;
        text = Trim(std::string_view(text).substr(space));
    }
    text = Trim(std::string_view(text).substr(0, text.find(' ')));
    int value = 0;
    if (text.empty()) return def;
    // from_chars rejects a leading '+', so it is skipped here: "+5" gives 5.
    const char* first = text.data() + (text[0] == '+' ? 1 : 0);
    const auto [end, ec] = std::from_chars(first, text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() ? value : def;
}
