// Conversion of received text into UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "mime/LineSpan.h"
#include "mime/TextLines.h"
#include "text/Utf8.h"

// Windows-1252 to UTF-8; the five bytes the code page leaves undefined map to the
// control characters of the same value, so nothing is dropped.
std::string Windows1252ToUtf8(std::string_view text);
// UTF-8 text as it is; anything else read as Windows-1252.
std::string EnsureUtf8(std::string_view text);
// Converts `text` from `charset` (any name iconv knows) to UTF-8. An empty, unknown or
// ASCII-only declared charset reads UTF-8 as UTF-8 and everything else as Windows-1252;
// a byte the declared charset cannot convert is read as Windows-1252.
std::string ConvertToUtf8(std::string_view text, std::string_view charset);
// Appends the lines converted to UTF-8 to `out`, giving the same lines as converting
// the joined text with ConvertToUtf8 and splitting it, when `charset` is read byte by
// byte (UTF-8, ASCII, unknown names, Windows-1252, Latin-1). Returns false and appends
// nothing for any other charset.
bool ConvertLinesToUtf8(const LineSpan& lines, std::string_view charset, TTextLines& out);
