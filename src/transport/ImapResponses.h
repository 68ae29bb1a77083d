// Reading IMAP server responses (RFC 3501 section 7, RFC 9051). A response is one line, or
// several lines joined by literals ("{12}" at a line's end, then exactly 12 bytes). The
// client reads the lines and literals (ImapRawResponse) and this file turns them into
// values; it never reads from a socket, so every case is testable with plain strings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The lines of one response and the literals between them: Lines[i] ends with the
// announcement of Literals[i] for every literal there is.
struct ImapRawResponse {
    std::vector<std::string> Lines;
    std::vector<std::string> Literals;
};

// The size a line announces for the literal that follows it ("{12}" or the non-waiting
// "{12+}" at its very end), or nothing. A size too large to hold as a number is
// announced as UINT64_MAX, which no limit lets through.
std::optional<uint64_t> AnnouncedLiteral(std::string_view line);

// One value of a response: an atom (NIL is Nil), a quoted string or literal, or a
// parenthesised list. An atom such as BODY[HEADER.FIELDS (FROM)]<0> is one atom.
struct ImapValue {
    enum class Kind { Atom, String, List, Nil };
    Kind kind = Kind::Nil;
    std::string text;
    std::vector<ImapValue> items;

    // An atom equal to `name` without regard to case.
    bool IsAtom(std::string_view name) const;
    // The text of an atom, string or NIL (empty).
    const std::string& Text() const { return text; }
    // The atom as a whole number, or `fallback`.
    uint64_t Number(uint64_t fallback = 0) const;
};

// One response. Status responses ("* OK", "A3 NO", "* BYE") carry Status, Code and Text;
// data responses carry Name ("EXISTS", "FETCH", "CAPABILITY" …, upper case), Number for
// those that start with one ("* 12 EXISTS") and the values after the name.
struct ImapResponse {
    std::string Tag;       // "*", "+" or the command's tag
    std::string Status;    // OK, NO, BAD, BYE, PREAUTH (upper case); empty for data
    std::string Code;      // the response code's name ("UIDVALIDITY"), upper case
    std::string CodeArgs;  // what follows the code's name inside the brackets
    std::string Text;      // the human-readable text
    std::string Name;
    std::optional<uint64_t> Number;
    std::vector<ImapValue> Values;

    bool IsUntagged() const { return Tag == "*"; }
    bool IsContinuation() const { return Tag == "+"; }
};

// Reads one response. Throws std::runtime_error (the client turns it into a Protocol
// failure) when it breaks the grammar: an unclosed list or string, a literal not
// announced, text left after a data response's values.
// The literals are moved into the values.
ImapResponse ParseImapResponse(ImapRawResponse raw);

// The values of a FETCH response's list: item names and their values in pairs. A name
// such as BODY[] or BODY.PEEK[HEADER] is given as the server wrote it, upper case.
struct ImapFetchItems {
    std::vector<std::pair<std::string, ImapValue*>> Items;
    ImapValue* Find(std::string_view name) const;
};
// Throws std::runtime_error when the FETCH is not a list of pairs.
ImapFetchItems FetchItems(ImapResponse& response);

// A UID set ("1:4,7,9:10") for the sorted numbers given, ranges joined.
std::string UidSetText(const std::vector<uint32_t>& sortedUids);
// The numbers of a sequence set that names each one ("1:4,7"); "*" cannot be expanded
// and makes it fail, as does a set of more than `limit` numbers. Nothing on failure.
std::optional<std::vector<uint32_t>> ParseUidSet(std::string_view text, size_t limit);
