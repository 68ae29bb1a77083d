// Small text, path and file routines shared by every part of the program.
// Stateless; none of them touches the desktop. Paths use '/', and "backslash" in a
// routine's name means the path separator.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Every occurrence of `find` (case-sensitive) replaced by `replacement`, left to
// right; inserted text is not searched again. An empty `find` changes nothing.
std::string ReplaceAll(const std::string& text, const std::string& find,
                       const std::string& replacement);

// 1-based position of the last `c` in `text`, 0 when absent.
size_t LastCharPos(char c, const std::string& text);

// Everything after the last '.' replaced by `extension`; a name without '.' is
// returned unchanged.
std::string ChangeFileExtension(const std::string& name, const std::string& extension);

// The name up to, not including, its last '.'; a name without '.' is returned whole.
std::string RemoveExtension(const std::string& name);

// The text with a '/' appended unless it already ends with one; empty stays empty.
std::string AddTrailingBackslash(const std::string& text);
// The text without its last character when that is a '/'.
std::string RemoveTrailingBackslash(const std::string& text);

// The text with its first '&' removed (menu captions read back as names).
std::string StripFirstAmpersand(const std::string& text);

// Whether `needle` occurs in `haystack`; without case, ASCII letters of both are
// compared in lower case.
bool ContainsText(const std::string& needle, const std::string& haystack, bool caseSensitive);

// ASCII lower and upper case of a text; other bytes (UTF-8 among them) are kept.
std::string LowerCase(std::string_view text);
std::string UpperCase(std::string_view text);

// `text` made safe for a terminal or a log: every control code shows as an escape, C0
// codes and DEL as "\x1b", C1 codes as "\u009b", and so does any byte that starts no
// whole UTF-8 sequence; tab and line ends are escaped too, so a text never breaks the
// lines and columns it is printed in. Everything else is kept.
std::string EscapeControls(std::string_view text);

// `text` as a decimal integer (optional sign, nothing else), or `def`.
int StrToIntOr(const std::string& text, int def);

// Size in bytes of the file at `path`, -1 when there is none.
int64_t GetFileSizeOf(const std::string& path);
// True when `path` names an existing directory.
bool FolderExists(const std::string& path);
// True when `path` names an existing file of any kind.
bool FileExists(const std::string& path);
// Writes an empty file at `path` (replacing any file there); false on any failure.
bool CanCreateFile(const std::string& path);

// folder + prefix + a random number 0..9999 + "." + extension, naming no existing
// file; `folder` gets a trailing '/' when it lacks one. Throws EFileError when every
// number is taken (a plain retry loop would never end then).
std::string MakeUniqueFileName(const std::string& folder, const std::string& prefix,
                               const std::string& extension);
