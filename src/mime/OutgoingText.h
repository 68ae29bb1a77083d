// Text forms the writer needs for outgoing mail: encoded words, quoted-printable,
// header folding. Input is UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "mime/TZavMsg.h"

bool IsAsciiText(std::string_view text);
// CR and LF become blanks: a header value can never start a new header line.
std::string OneLine(std::string_view text);
// A quoted string with '"' and '\' escaped.
std::string QuoteString(std::string_view text);

// `text` as UTF-8 "B" encoded words of at most 75 characters, separated by blanks, each
// holding whole characters only.
std::string EncodeWords(std::string_view text);
// An unstructured value: as it is when ASCII, else encoded words.
std::string EncodeUnstructured(std::string_view text);
// An address list: non-ASCII display names become encoded words; addresses stay.
std::string EncodeAddressList(std::string_view list);

// Appends the header line "name: value" to `out`, folded at blanks into continuation
// lines so that no line exceeds 78 characters where a blank allows it and none ever
// exceeds 998.
void AppendHeader(TLines& out, std::string_view name, std::string_view value);

// Quoted-printable lines (RFC 2045) of one text line: at most 76 characters each, soft
// breaks never inside an escape, blanks at the end escaped.
void AppendQuotedPrintable(std::string_view line, TLines& out);
