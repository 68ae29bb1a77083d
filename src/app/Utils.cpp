/*
 * Small string, path and file helpers: escaping control characters for display, replacement and
 * case folding that touch only ASCII, path edits that use '/' as the separator, POSIX stat and
 * open checks, and picking a free numbered file name.
 */
#include "app/Utils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <random>

#include "app/AtomicFile.h"

namespace {

// The length of the whole UTF-8 sequence at `at`, 0 when none starts there.
size_t Utf8SequenceAt(std::string_view text, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    // Continuation bytes, C0, C1 and F5 to FF start no sequence, so such bytes are escaped one at
    // a time; a sequence cut off by the end of the text also gives 0.
    const size_t length = lead < 0x80                    ? 1
                          : lead >= 0xC2 && lead <= 0xDF ? 2
                          : lead >= 0xE0 && lead <= 0xEF ? 3
                          : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                         : 0;
    if (length == 0 || text.size() - at < length) return 0;
    for (size_t i = at + 1; i < at + length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
    }
    return length;
}

void AppendEscape(std::string& out, const char* prefix, unsigned char code) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += prefix;
    out += kHex[code >> 4];
    out += kHex[code & 0x0F];
}

}  // namespace

std::string EscapeControls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const size_t length = Utf8SequenceAt(text, at);
        const auto second = length == 2 ? static_cast<unsigned char>(text[at + 1]) : 0;
        // Invalid bytes, C0 controls and DEL become \xNN per byte: a newline gives "\x0a" and a
        // lone 0xFF gives "\xff".
        if (length == 0 || (length == 1 && (lead < 0x20 || lead == 0x7F))) {
            AppendEscape(out, "\\x", lead);
        } else if (lead == 0xC2 && second <= 0x9F) {
            AppendEscape(out, "\\u00", second);  // U+0080 to U+009F
        } else {
            out.append(text, at, length);
        }
        // An invalid byte advances by one, so the bytes after it are examined afresh.
        at += length == 0 ? 1 : length;
    }
    return out;
}

std::string ReplaceAll(const std::string& text, const std::string& find,
                       const std::string& replacement) {
    // An empty pattern would match at every position, so the text is returned unchanged.
    if (find.empty()) return text;
    std::string out;
    size_t pos = 0;
    // Matches are found left to right without overlap: replacing "aa" in "aaa" leaves the last
    // "a".
    for (size_t hit = text.find(find); hit != std::string::npos; hit = text.find(find, pos)) {
        out.append(text, pos, hit - pos);
        out += replacement;
        pos = hit + find.size();
    }
    out.append(text, pos, std::string::npos);
    return out;
}

size_t LastCharPos(char c, const std::string& text) {
    size_t at = text.rfind(c);
    // One past the last occurrence, so "a/b" with '/' gives 2, and 0 means the character is
    // absent.
    return at == std::string::npos ? 0 : at + 1;
}

std::string ChangeFileExtension(const std::string& name, const std::string& extension) {
    size_t dot = name.rfind('.');
    if (dot == std::string::npos) return name;
    // Cuts at the last dot anywhere in the name: "a.b.txt" with "prm" gives "a.b.prm".
    return name.substr(0, dot + 1) + extension;
}

std::string RemoveExtension(const std::string& name) { return name.substr(0, name.rfind('.')); }

std::string AddTrailingBackslash(const std::string& text) {
    if (text.empty() || text.back() == '/') return text;
    return text + '/';
}

std::string RemoveTrailingBackslash(const std::string& text) {
    if (!text.empty() && text.back() == '/') return text.substr(0, text.size() - 1);
    return text;
}

std::string StripFirstAmpersand(const std::string& text) {
    size_t amp = text.find('&');
    if (amp == std::string::npos) return text;
    return text.substr(0, amp) + text.substr(amp + 1);
}

std::string LowerCase(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // ASCII letters only; bytes of UTF-8 sequences are left as they are.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    }
    return out;
}

std::string UpperCase(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - ('a' - 'A'));
    }
    return out;
}

bool ContainsText(const std::string& needle, const std::string& haystack, bool caseSensitive) {
    if (caseSensitive) return haystack.find(needle) != std::string::npos;
    // An empty needle is always found, in both modes.
    return LowerCase(haystack).find(LowerCase(needle)) != std::string::npos;
}

int StrToIntOr(const std::string& text, int def) {
    const char* first = text.data();
    const char* last = first + text.size();
    if (first != last && *first == '+') ++first;
    int value = 0;
    auto [ptr, ec] = std::from_chars(first, last, value);
    // Overflow, blanks or trailing text yield def: "12a" and "" give def, and "+7" gives 7.
    if (ec != std::errc() || ptr != last || first == last) return def;
    return value;
}

int64_t GetFileSizeOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

bool FolderExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileExists(const std::string& path) {
    struct stat st {};
    // lstat does not follow links, so a dangling symbolic link counts as existing; FolderExists
    // uses stat and follows them.
    return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

bool CanCreateFile(const std::string& path) {
    // O_TRUNC empties an existing file, so a true result leaves the file created or cut to zero
    // length.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    return ::close(fd) == 0;
}

std::string MakeUniqueFileName(const std::string& folder, const std::string& prefix,
                               const std::string& extension) {
    std::mt19937 gen(
        static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::uniform_int_distribution<int> pick(0, 9999);
    const std::string base = AddTrailingBackslash(folder) + prefix;
    auto nameOf = [&](int n) { return base + std::to_string(n) + "." + extension; };
    // Up to 100 random numbers from 0 to 9999, seeded from the clock, are tried first; a name is
    // only checked, never created.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = nameOf(pick(gen));
        if (!FileExists(name)) return name;
    }
    // A crowded folder: look at every number once rather than guess forever.
    for (int n = 0; n <= 9999; ++n) {
        if (!FileExists(nameOf(n))) return nameOf(n);
    }
    throw EFileError("No free file name is left for '" + base + "*." + extension + "'");
}
