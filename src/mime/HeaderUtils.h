// Stateless text functions over the header fields of Internet messages.
// Texts are byte strings; only DecodeEncodedWords converts (to UTF-8).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "mime/LineSpan.h"
#include "mime/TZavMsg.h"

// Removes every character of code 32 or less from both ends.
std::string Trim(std::string_view text);

// A line of a header block: "Name:" with printable name characters, a continuation
// (starts with a blank or tab) or an mbox "From " line. The first other line ends the
// block: the empty separator line, or the body itself when a sender left it out.
bool IsHeaderLine(std::string_view line);

// Finds the header `name` (upper case with its colon, "SUBJECT:") in the header block
// of `lines` (leading empty lines skipped, the block ends where IsHeaderLine fails).
// `line` receives the whole header line with its continuation lines unfolded: each
// continuation is trimmed and joined with one blank. Returns false when not found.
bool FindHeader(std::string_view name, const std::vector<std::string_view>& lines,
                std::string& line);
bool FindHeader(std::string_view name, const TLines& lines, std::string& line);
// Every field `name` of the header block, in order, each unfolded as FindHeader does:
// for fields a mailer wrote more than once (a second "Cc:" line).
std::vector<std::string> FindHeaders(std::string_view name, const TLines& lines);
// Whether `line` starts a header field: a name of printable characters, then its colon
// (blanks before the colon allowed). Mailbox separators ("From sender date") and body
// text are not fields.
bool IsHeaderField(std::string_view line);
bool FindHeader(std::string_view name, const LineSpan& lines, std::string& line);

// The value after `word` ("CONTENT-TYPE:", "NAME", "FILENAME") in a header line, trimmed,
// ending at the first ";". For structured fields (Content-Type, Content-Disposition).
std::string GetHeaderParam(std::string_view word, std::string_view line);
// The whole unstructured value after the header name (Subject, From, ...), trimmed;
// a ";" stays in it.
std::string GetHeaderValue(std::string_view line);
// A parameter of a structured field: `name` ("filename", "boundary") matched without
// regard to case as a whole parameter name, quoted values unquoted, RFC 2231 forms
// (name*=charset''%xx, continuations name*0=, name*1*=) joined and converted to UTF-8.
// Returns false when the parameter is absent.
bool GetStructuredParam(std::string_view line, std::string_view name, std::string& value);

// Drops the header block and the blank lines after it.
void RemoveHeaderLines(TLines& lines);

// "--" + the boundary of a Content-Type line. A line without a usable boundary gives a
// value no body line can equal.
std::string ExtractBoundary(std::string_view line);

std::string StripQuotes(std::string_view text);
std::string RemoveChar(std::string_view text, char c);

// Decodes RFC 2047 encoded words ("=?charset?Q|B?text?=") into UTF-8, dropping white
// space between two adjacent encoded words. Bytes outside encoded words that are not
// valid UTF-8 are read as Windows-1252.
std::string DecodeEncodedWords(std::string_view value);

std::string ExtractAddress(std::string_view text, bool brackets);
std::string ExtractDisplayName(std::string_view text, bool quotes);
// The addresses of ReadMailboxes(list) in lower case, in order; mailboxes without an
// address are left out. The recipients of a message.
std::vector<std::string> ParseAddressList(std::string_view list);
// '"Name" <addr>' items joined with ", ".
std::string FormatAddressList(std::string_view list);
// An address header value as written with its encoded words decoded, inside quoted
// strings too (many mailers quote them). A decoded name holding characters that mean
// something in an address list ("Lee, Ann") comes back as a quoted string, so the
// value still reads as the same mailboxes.
std::string DecodeAddressList(std::string_view value);

// One mailbox of an address header.
struct TMailbox {
    // The display name: quoted strings unquoted, blanks squeezed, encoded words decoded;
    // without a name before the address, the first comment ("ann@x (Ann Lee)"); else empty.
    std::string Name;
    // The address without angle brackets, comments or blanks at its ends.
    std::string Address;
};
// The mailboxes of an address header value as written, encoded words undecoded (RFC 5322
// 3.4): items separated by commas outside quoted strings, comments and angle brackets,
// each "name <address>", "address (name)" or a bare address; a group ("Team: a, b;")
// gives its members. Never fails; empty items are left out.
std::vector<TMailbox> ReadMailboxes(std::string_view value);

// "<ZAV.yyyy.mm.dd.xxxxxxxx@host>" with 8 random letters a-t from a real random source,
// so two ids made in the same millisecond differ.
std::string GenerateMessageId(std::string_view host);
// "--_ZAV_bound_" + 12 random letters a-y.
std::string GenerateBoundary();
