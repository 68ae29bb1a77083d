// Mailbox addresses and display names in header values.
#include <algorithm>

#include "app/Utils.h"
#include "mime/HeaderUtils.h"

namespace {

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// One past the quoted string or comment that opens at `i` (the text's end when it is
// never closed); `inner` receives its text with backslash escapes resolved. Comments
// nest.
size_t DelimitedEnd(std::string_view text, size_t i, std::string& inner) {
    const char open = text[i];
    const char close = open == '"' ? '"' : ')';
    int depth = 1;
    for (++i; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\' && i + 1 < text.size()) {
            inner.push_back(text[++i]);
            continue;
        }
        if (open == '(' && c == '(') {
            ++depth;
        } else if (c == close && --depth == 0) {
            return i + 1;
        }
        inner.push_back(c);
    }
    return i;
}

// One past the angle-bracketed address that opens at `i`.
size_t AngleEnd(std::string_view text, size_t i) {
    const size_t close = text.find('>', i);
    return close == std::string_view::npos ? text.size() : close + 1;
}

// One past the encoded word ("=?charset?Q?text?=") that starts at `i`, or i + 1 when
// none does: an encoded word may hold characters that would otherwise end a name.
size_t WordEnd(std::string_view text, size_t i) {
    if (text.substr(i, 2) != "=?") return i + 1;
    const size_t charsetEnd = text.find('?', i + 2);
    const size_t letterEnd =
        charsetEnd == std::string_view::npos ? charsetEnd : text.find('?', charsetEnd + 1);
    const size_t end =
        letterEnd == std::string_view::npos ? letterEnd : text.find("?=", letterEnd + 1);
    return end == std::string_view::npos ? i + 1 : end + 2;
}

// Runs of blanks as one blank, none at the ends.
std::string SqueezeBlanks(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (!IsBlank(c)) {
            out.push_back(c);
        } else if (!out.empty() && out.back() != ' ') {
            out.push_back(' ');
        }
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// One item of an address list while it is read.
struct TAddressItem {
    std::string phrase;  // the words before an angle address, quoted strings unquoted
    std::string bare;    // the same words as written: a bare address
    std::string angle;   // the text inside the angle brackets
    bool hasAngle = false;
    std::string comment;  // the first comment's text
};

void AddMailbox(TAddressItem& item, std::vector<TMailbox>& out) {
    TMailbox box;
    std::string phrase = SqueezeBlanks(item.phrase);
    if (item.hasAngle) {
        box.Address = Trim(item.angle);
        if (phrase.empty()) phrase = SqueezeBlanks(item.comment);
    } else {
        box.Address = Trim(item.bare);
        phrase = SqueezeBlanks(item.comment);
    }
    box.Name = DecodeEncodedWords(phrase);
    if (!box.Address.empty() || !box.Name.empty()) out.push_back(std::move(box));
    item = TAddressItem();
}

// Splits an address list at the commas outside quoted strings, comments and angle
// brackets or encoded words, so a display name such as "Lee, Ann" stays one item.
std::vector<std::string> SplitAddressList(std::string_view list) {
    std::vector<std::string> items(1);
    std::string ignored;
    for (size_t i = 0; i < list.size();) {
        const char c = list[i];
        if (c == ',') {
            items.emplace_back();
            ++i;
            continue;
        }
        const size_t end = c == '"' || c == '(' ? DelimitedEnd(list, i, ignored)
                           : c == '<'           ? AngleEnd(list, i)
                                                : WordEnd(list, i);
        items.back().append(list.substr(i, end - i));
        i = end;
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

bool HasAddressSpecials(std::string_view text) {
    return text.find_first_of("()<>[]:;@\\,\"") != std::string_view::npos;
}

// `text` as the inside of a quoted string.
std::string QuotedString(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    return out + "\"";
}

// One past the run of encoded words (blanks between them included) that starts at `i`.
size_t EncodedRunEnd(std::string_view text, size_t i) {
    size_t end = WordEnd(text, i);
    for (;;) {
        size_t next = end;
        while (next < text.size() && (text[next] == ' ' || text[next] == '\t')) ++next;
        if (next == end || text.substr(next, 2) != "=?") return end;
        const size_t wordEnd = WordEnd(text, next);
        if (wordEnd == next + 1) return end;
        end = wordEnd;
    }
}

}  // namespace

std::string DecodeAddressList(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size();) {
        const char c = value[i];
        size_t end = i + 1;
        if (c == '"') {
            std::string inner;
            end = DelimitedEnd(value, i, inner);
            const std::string_view written = value.substr(i, end - i);
            out += inner.find("=?") == std::string::npos ? std::string(written)
                                                         : QuotedString(DecodeEncodedWords(inner));
        } else if (c == '(' || c == '<') {
            std::string ignored;
            end = c == '(' ? DelimitedEnd(value, i, ignored) : AngleEnd(value, i);
            out.append(value.substr(i, end - i));
        } else if (WordEnd(value, i) > i + 1) {
            end = EncodedRunEnd(value, i);
            const std::string decoded = DecodeEncodedWords(value.substr(i, end - i));
            out += HasAddressSpecials(decoded) ? QuotedString(decoded) : decoded;
        } else {
            out.push_back(c);
        }
        i = end;
    }
    return out;
}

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
    for (const TMailbox& box : ReadMailboxes(list)) {
        if (!box.Address.empty()) result.push_back(LowerCase(box.Address));
    }
    return result;
}

std::string FormatAddressList(std::string_view list) {
    std::string out;
    for (const std::string& item : SplitAddressList(list)) {
        if (Trim(item).empty()) continue;
        if (!out.empty()) out += ", ";
        // The address as the mailbox reader finds it, so a quoted local part
        // ("Big Bug"@x.org) keeps its quotes; the name's quoted strings never become one.
        const std::vector<TMailbox> boxes = ReadMailboxes(item);
        const std::string address = boxes.empty() ? ExtractAddress(RemoveQuotedStrings(item), false)
                                                  : boxes.front().Address;
        out += ExtractDisplayName(DecodeEncodedWords(item), true) + " <" + address + ">";
    }
    return out;
}

std::vector<TMailbox> ReadMailboxes(std::string_view value) {
    std::vector<TMailbox> out;
    TAddressItem item;
    for (size_t i = 0; i < value.size();) {
        const char c = value[i];
        size_t end = i + 1;
        if (c == '"') {
            end = DelimitedEnd(value, i, item.phrase);
            item.bare.append(value.substr(i, end - i));
        } else if (c == '(') {
            std::string text;
            end = DelimitedEnd(value, i, text);
            if (item.comment.empty()) item.comment = std::move(text);
        } else if (c == '<') {
            end = AngleEnd(value, i);
            item.angle = value.substr(i + 1, end - i - (value[end - 1] == '>' ? 2 : 1));
            item.hasAngle = true;
        } else if (c == ',' || c == ';') {
            AddMailbox(item, out);
        } else if (c == ':' && !item.hasAngle) {
            item = TAddressItem();  // the words so far name a group
        } else if (!item.hasAngle) {
            end = WordEnd(value, i);
            item.phrase.append(value.substr(i, end - i));
            item.bare.append(value.substr(i, end - i));
        }
        i = end;
    }
    AddMailbox(item, out);
    return out;
}
