// Mailbox addresses and display names in header values.
#include <algorithm>

#include "mime/HeaderUtils.h"

namespace {

// Splits an address list at the commas outside quoted strings, comments and angle
// brackets, so a display name such as "Lee, Ann" stays one item.
std::vector<std::string> SplitAddressList(std::string_view list) {
    std::vector<std::string> items(1);
    bool quoted = false;
    int comment = 0, angle = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        const char c = list[i];
        if (quoted) {
            if (c == '\\' && i + 1 < list.size())
                items.back().push_back(list[i++]);
            else if (c == '"')
                quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == '(') {
            ++comment;
        } else if (c == ')' && comment > 0) {
            --comment;
        } else if (c == '<') {
            angle = 1;
        } else if (c == '>') {
            angle = 0;
        } else if (c == ',' && comment == 0 && angle == 0) {
            items.emplace_back();
            continue;
        }
        items.back().push_back(list[i]);
    }
    return items;
}

// Deletes quoted strings; an unmatched quote alone. One pass: headers can be long.
std::string RemoveQuotedStrings(std::string_view text) {
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '"') {
            out.push_back(text[i++]);
            continue;
        }
        const size_t close = text.find('"', i + 1);
        i = close == std::string_view::npos ? i + 1 : close + 1;
    }
    return out;
}

// Deletes each "(" up to the first ")" after it. One pass: headers can be long.
std::string RemoveComments(std::string_view text) {
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        const size_t open = text.find('(', i);
        const size_t close = open == std::string_view::npos ? open : text.find(')', open);
        if (close == std::string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        out.append(text.substr(i, open - i));
        i = close + 1;
    }
    return out;
}

}  // namespace

std::string ExtractAddress(std::string_view text, bool brackets) {
    std::string s = Trim(RemoveComments(text));
    const size_t lt = s.find('<');
    const size_t gt = lt == std::string::npos ? lt : s.find('>', lt);
    if (gt != std::string::npos) s = Trim(std::string_view(s).substr(lt + 1, gt - lt - 1));
    return brackets ? "<" + s + ">" : s;
}

std::string ExtractDisplayName(std::string_view text, bool quotes) {
    std::string s(text);
    const size_t lt = s.find('<');
    const size_t gt = lt == std::string::npos ? lt : s.find('>', lt);
    if (gt != std::string::npos) s.erase(lt, gt - lt + 1);
    const size_t open = s.find('(');
    const size_t close = open == std::string::npos ? open : s.find(')', open);
    if (close != std::string::npos) s = s.substr(open + 1, close - open - 1);
    s = Trim(RemoveChar(RemoveChar(s, '"'), '\''));
    return quotes ? "\"" + s + "\"" : s;
}

std::vector<std::string> ParseAddressList(std::string_view list) {
    std::vector<std::string> result;
    const std::string text = LowerCase(RemoveQuotedStrings(Trim(list)));
    if (text.empty()) return result;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        result.push_back(
            ExtractAddress(std::string_view(text).substr(start, comma - start), false));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return result;
}

std::string FormatAddressList(std::string_view list) {
    std::string out;
    for (const std::string& item : SplitAddressList(list)) {
        if (Trim(item).empty()) continue;
        if (!out.empty()) out += ", ";
        out += ExtractDisplayName(DecodeEncodedWords(item), true) + " " +
               ExtractAddress(RemoveQuotedStrings(item), true);
    }
    return out;
}
