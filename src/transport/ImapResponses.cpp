/*
 * Turns the lines and literals of one IMAP response into a status, a continuation or a named data
 * response with a tree of values, and writes and reads UID sets. ParseImapResponse reads the tag
 * and first word itself, then lets a Cursor walk the rest. At a literal, the Cursor moves that
 * literal's text out of the raw response and resumes at the start of the next line. Grammar errors
 * are thrown through Broken and are swallowed only for data responses outside MustParse.
 */
#include "transport/ImapResponses.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <stdexcept>

namespace {

bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Only a text of digits alone is a number: an empty text, a sign or a trailing character gives
// nothing. Digits too many for 64 bits still reach the text's end and come back as UINT64_MAX,
// which Number and ParseUidSet refuse.
std::optional<uint64_t> WholeNumber(std::string_view text) {
    uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || end != text.data() + text.size()) return std::nullopt;
    if (ec == std::errc::result_out_of_range) return UINT64_MAX;
    if (ec != std::errc()) return std::nullopt;
    return value;
}

[[noreturn]] void Broken(const std::string& what) {
    throw std::runtime_error("The server sent an unreadable response (" + what + ").");
}

// Walks the lines of a response, stepping over a literal where a line announces one.
class Cursor {
  public:
    // Keeps a reference, not a copy: Literal moves texts out of raw.Literals, so a raw response
    // can be read only once.
    explicit Cursor(ImapRawResponse& raw) : raw_(raw) {}

    bool AtLineEnd() const { return pos_ >= Line().size(); }
    bool AtEnd() const { return AtLineEnd() && line_ + 1 >= raw_.Lines.size(); }
    char Peek() const { return AtLineEnd() ? '\0' : Line()[pos_]; }
    void SkipSpaces() {
        while (!AtLineEnd() && Line()[pos_] == ' ') ++pos_;
    }
    std::string_view Rest() {
        std::string_view rest = std::string_view(Line()).substr(std::min(pos_, Line().size()));
        pos_ = Line().size();
        return rest;
    }
    // An atom, with any bracketed section (spaces and lists inside) and <partial> after it.
    std::string_view Word() {
        const size_t start = pos_;
        // Depth counts open brackets, so spaces and parentheses inside a section do not end the
        // word. A ']' with no open bracket is kept as an ordinary character.
        int depth = 0;
        for (; !AtLineEnd(); ++pos_) {
            const char c = Line()[pos_];
            if (c == '[') ++depth;
            if (c == ']' && depth > 0) --depth;
            if (depth == 0 && (c == ' ' || c == '(' || c == ')' || c == '"')) break;
        }
        if (depth != 0) Broken("an unclosed bracket");
        return std::string_view(Line()).substr(start, pos_ - start);
    }
    ImapValue Value() {
        SkipSpaces();
        const char c = Peek();
        if (c == '(') return List();
        if (c == '"') return Quoted();
        if (c == '{') return Literal();
        const std::string_view word = Word();
        if (word.empty()) Broken("a value was expected");
        ImapValue value;
        value.kind = SameText(word, "NIL") ? ImapValue::Kind::Nil : ImapValue::Kind::Atom;
        if (value.kind == ImapValue::Kind::Atom) value.text = word;
        return value;
    }

  private:
    const std::string& Line() const { return raw_.Lines[line_]; }

    // A list may run past a line break only through a literal inside it; any other line end before
    // ')' is an error.
    ImapValue List() {
        ++pos_;
        ImapValue list;
        list.kind = ImapValue::Kind::List;
        for (;;) {
            SkipSpaces();
            if (AtLineEnd()) Broken("an unclosed list");
            if (Peek() == ')') {
                ++pos_;
                return list;
            }
            list.items.push_back(Value());
        }
    }
    ImapValue Quoted() {
        ImapValue value;
        value.kind = ImapValue::Kind::String;
        // A backslash takes the next character as it is, so the escaped quote in "a\"b" gives a"b.
        for (++pos_;; ++pos_) {
            if (AtLineEnd()) Broken("an unclosed string");
            char c = Line()[pos_];
            if (c == '"') break;
            if (c == '\\') {
                if (++pos_ >= Line().size()) Broken("an unclosed string");
                c = Line()[pos_];
            }
            value.text += c;
        }
        ++pos_;
        return value;
    }
    // The brace under the cursor must open the announcement that ends the line. In "{3} x {5}",
    // the first '}' is not the last character, so it is refused. A line with no stored literal is
    // refused too.
    ImapValue Literal() {
        // Only the announcement at the very end of a line starts a literal.
        if (!AnnouncedLiteral(std::string_view(Line()).substr(pos_)) ||
            Line().find('}', pos_) + 1 != Line().size() || line_ >= raw_.Literals.size())
            Broken("a literal out of place");
        ImapValue value;
        value.kind = ImapValue::Kind::String;
        // Literals[i] belongs after Lines[i]; reading goes on at column 0 of the next line.
        value.text = std::move(raw_.Literals[line_]);
        ++line_;
        pos_ = 0;
        return value;
    }

    ImapRawResponse& raw_;
    size_t line_ = 0;
    size_t pos_ = 0;
};

bool IsStatus(const std::string& word) {
    return word == "OK" || word == "NO" || word == "BAD" || word == "BYE" || word == "PREAUTH";
}

// "[UIDNEXT 42] Predicted" gives Code UIDNEXT, CodeArgs 42 and Text Predicted; without a closing
// ']' the whole rest, '[' included, is Text.
void ReadResponseText(Cursor& cursor, ImapResponse& response) {
    cursor.SkipSpaces();
    std::string_view rest = cursor.Rest();
    if (!rest.empty() && rest.front() == '[') {
        const size_t close = rest.find(']');
        if (close != std::string_view::npos) {
            const std::string_view code = rest.substr(1, close - 1);
            const size_t space = code.find(' ');
            response.Code = Upper(code.substr(0, space));
            if (space != std::string_view::npos) response.CodeArgs = code.substr(space + 1);
            rest.remove_prefix(close + 1);
            while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
        }
    }
    response.Text = rest;
}

// Responses the client reads values from: they must follow the grammar. Anything else
// a server adds is passed over when it cannot be read.
bool MustParse(const std::string& name) {
    for (const char* known : {"FETCH", "LIST", "SEARCH", "ESEARCH", "CAPABILITY", "FLAGS",
                              "ENABLED", "VANISHED", "EXISTS", "EXPUNGE"})
        if (name == known) return true;
    return false;
}

}  // namespace

// The size is the digits between the last '{' and the final '}', less one trailing '+': "{12+}"
// gives 12, while "{}", "{+}" and "{1a}" give nothing.
std::optional<uint64_t> AnnouncedLiteral(std::string_view line) {
    if (line.size() < 3 || line.back() != '}') return std::nullopt;
    const size_t open = line.rfind('{');
    if (open == std::string_view::npos) return std::nullopt;
    std::string_view digits = line.substr(open + 1, line.size() - open - 2);
    if (!digits.empty() && digits.back() == '+') digits.remove_suffix(1);
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return WholeNumber(digits);
}

bool ImapValue::IsAtom(std::string_view name) const {
    return kind == Kind::Atom && SameText(text, name);
}

uint64_t ImapValue::Number(uint64_t fallback) const {
    if (kind != Kind::Atom) return fallback;
    const auto value = WholeNumber(text);
    // UINT64_MAX marks an overflow, so it falls back just as a non-atom does.
    return value && *value != UINT64_MAX ? *value : fallback;
}

// Works on its own copy of raw, whose literals end up moved into the values.
ImapResponse ParseImapResponse(ImapRawResponse raw) {
    if (raw.Lines.empty()) Broken("an empty response");
    Cursor cursor(raw);
    ImapResponse response;
    response.Tag = cursor.Word();
    if (response.Tag.empty()) Broken("no tag");
    if (response.IsContinuation()) {
        cursor.SkipSpaces();
        response.Text = cursor.Rest();
        return response;
    }
    cursor.SkipSpaces();
    std::string word = Upper(cursor.Word());
    if (IsStatus(word)) {
        response.Status = word;
        ReadResponseText(cursor, response);
        return response;
    }
    if (!response.IsUntagged()) Broken("a tagged response without a status");
    // "* 12 EXISTS" gives Number 12 and Name EXISTS; a first word that is not a number is itself
    // the name.
    if (const auto number = WholeNumber(word)) {
        response.Number = *number;
        cursor.SkipSpaces();
        word = Upper(cursor.Word());
    }
    if (word.empty()) Broken("a response without a name");
    response.Name = word;
    try {
        for (cursor.SkipSpaces(); !cursor.AtEnd(); cursor.SkipSpaces())
            response.Values.push_back(cursor.Value());
    } catch (const std::runtime_error&) {
        // A broken response whose values the client does not read is kept, with its name and no
        // values.
        if (MustParse(response.Name)) throw;
        response.Values.clear();
    }
    return response;
}

ImapValue* ImapFetchItems::Find(std::string_view name) const {
    for (const auto& [itemName, value] : Items)
        if (SameText(itemName, name)) return value;
    return nullptr;
}

// For "* 12 FETCH (UID 7 FLAGS (\Seen))" the pairs are UID with 7 and FLAGS with the inner list.
// The pointers go into response.Values and hold only while that response lives unchanged.
ImapFetchItems FetchItems(ImapResponse& response) {
    ImapFetchItems items;
    if (response.Values.size() != 1 || response.Values[0].kind != ImapValue::Kind::List)
        Broken("a FETCH without its list");
    std::vector<ImapValue>& list = response.Values[0].items;
    if (list.size() % 2 != 0) Broken("a FETCH item without its value");
    for (size_t i = 0; i < list.size(); i += 2) {
        if (list[i].kind != ImapValue::Kind::Atom) Broken("a FETCH item without a name");
        items.Items.emplace_back(Upper(list[i].text), &list[i + 1]);
    }
    return items;
}

std::string UidSetText(const std::vector<uint32_t>& sortedUids) {
    std::string text;
    for (size_t i = 0; i < sortedUids.size();) {
        size_t j = i;
        while (j + 1 < sortedUids.size() && sortedUids[j + 1] <= sortedUids[j] + 1) ++j;
        if (!text.empty()) text += ',';
        text += std::to_string(sortedUids[i]);
        if (sortedUids[j] != sortedUids[i]) text += ':' + std::to_string(sortedUids[j]);
        i = j + 1;
    }
    return text;
}

// Each comma-separated part is "n" or "a:b", and "9:7" gives 7, 8, 9. Zero, "*", a number beyond
// 32 bits or an empty part fail; an empty text gives an empty list, and repeats are kept.
std::optional<std::vector<uint32_t>> ParseUidSet(std::string_view text, size_t limit) {
    std::vector<uint32_t> numbers;
    while (!text.empty()) {
        const size_t comma = text.find(',');
        const std::string_view part = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        const size_t colon = part.find(':');
        const auto first = WholeNumber(part.substr(0, colon));
        const auto last =
            colon == std::string_view::npos ? first : WholeNumber(part.substr(colon + 1));
        if (!first || !last || *first == 0 || *last == 0 || *first > UINT32_MAX ||
            *last > UINT32_MAX)
            return std::nullopt;
        const uint64_t low = std::min(*first, *last), high = std::max(*first, *last);
        // Checked before anything is added, so a wide range fails without a long loop: with limit
        // 3, "1:4" fails as 4 - 1 = 3.
        if (high - low >= limit || numbers.size() + (high - low + 1) > limit) return std::nullopt;
        for (uint64_t n = low; n <= high; ++n) numbers.push_back(static_cast<uint32_t>(n));
    }
    return numbers;
}
