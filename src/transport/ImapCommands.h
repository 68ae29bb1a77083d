// Pieces of IMAP commands: strings as quoted strings or literals, and numbers read from
// response codes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A piece of a command: text sent as it is, or the bytes of a literal.
struct TImapPart {
    std::string Text;
    bool Literal = false;
};

// `text` as an IMAP string: quoted (with \ before " and \), or a literal when it holds a
// byte a quoted string cannot carry (CR, LF, NUL, 8-bit).
TImapPart ImapAstring(const std::string& text);

// The words of `text` split at blanks.
std::vector<std::string> SplitWords(std::string_view text);
// `text` (a response code's argument) as a number, or `fallback`.
uint32_t NumberOr(std::string_view text, uint32_t fallback);
uint64_t NumberOr64(std::string_view text, uint64_t fallback);
