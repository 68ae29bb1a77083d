// Quoted-printable and uuencode decoding of received mail.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Thrown by DecodeUUChar for a character outside the uuencode alphabet ("Oops...").
class EUUDecodeError : public std::runtime_error {
  public:
    EUUDecodeError() : std::runtime_error("Oops...") {}
};

// Quoted-printable (RFC 2045). A soft line break is "=" followed by CR LF, a lone CR or
// a lone LF; "=" and two hex digits give one byte; any other "=" stays as it is. With
// `encodedWord` (the "Q" form of RFC 2047) "_" is a blank as well.
std::string DecodeQuotedPrintable(std::string_view text, bool encodedWord = false);

// The 6-bit value of a uuencode character ("`" and " " are 0, "!".."_" are 1..63).
// Throws EUUDecodeError for any other character.
int DecodeUUChar(char c);

// Decodes the data lines `lines[first...]` of one uuencoded block, stopping before a
// line "end" or "`". A line never yields more than 45 bytes and no character past its
// end is read. Throws EUUDecodeError for a character outside the alphabet.
std::string UUDecodeLines(const std::vector<std::string_view>& lines, size_t first);
std::string UUDecodeLines(const std::vector<std::string>& lines, size_t first);

// The MIME type of a file from its extension, looked up in the system's MIME types
// table (/etc/mime.types); "application/octet-stream" when unknown.
std::string GetFileContentType(std::string_view fileName);
// Reads types from another table (tests); an empty path restores /etc/mime.types.
void SetMimeTypesFile(const std::string& path);
