// Folder names on an IMAP server travel in modified UTF-7 (RFC 3501 section 5.1.3): printable
// ASCII stands for itself ("&" as "&-"), anything else is UTF-16 in a Base64 variant
// ("," for "/", no padding) between "&" and "-". The program holds names as UTF-8.
#pragma once

#include <string>
#include <string_view>

// The name to send for a UTF-8 folder name; a byte that is not valid UTF-8 goes as U+FFFD.
std::string EncodeImapFolderName(std::string_view utf8);
// The UTF-8 name for a name the server sent. A name that is not valid modified UTF-7
// comes back as it was sent, so it can still be shown and used.
std::string DecodeImapFolderName(std::string_view wire);
