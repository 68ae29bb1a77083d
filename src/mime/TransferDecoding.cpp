/*
 * Decoding for received mail: quoted-printable in body and encoded-word form, uuencoded blocks
 * line by line, and extension-to-MIME-type lookup. The uuencode templates serve both line-vector
 * types exported by the header. The type table is loaded on the first lookup under a mutex.
 * SetMimeTypesFile drops the cached table, so the next lookup reloads from the new path.
 */
#include "mime/TransferDecoding.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>

#include "app/Utils.h"

namespace {

// Returns -1 for any non-hex character, so the caller can treat a bad escape as plain text.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// A uuencode line never carries more than 45 bytes in 60 characters.
constexpr size_t kUUMaxBytes = 45;

template <typename Line>
void DecodeUULine(const Line& line, std::string& out) {
    if (line.empty()) return;
    // The first character announces the byte count. It is capped at 45 so a corrupt count cannot
    // make one line yield more.
    const size_t announced =
        std::min<size_t>(static_cast<size_t>(DecodeUUChar(line[0])), kUUMaxBytes);
    // Four characters carry three bytes, rounded up: 45 bytes need 60 characters, and 1 byte needs
    // 2.
    const size_t dataChars = (announced * 4 + 2) / 3;
    if (line.size() - 1 < dataChars) {
        // Writers trim trailing blanks, which stand for zero bits; a full line that
        // falls short is broken.
        if (announced == kUUMaxBytes) throw EUUDecodeError();
    }
    unsigned bits = 0;
    int bitCount = 0;
    size_t written = 0;
    for (size_t i = 1; i <= dataChars && written < announced; ++i) {
        // Characters past the line's end count as zero bits, standing for trailing blanks a writer
        // trimmed.
        const int v = i < line.size() ? DecodeUUChar(line[i]) : 0;
        bits = (bits << 6) | static_cast<unsigned>(v);
        bitCount += 6;
        if (bitCount >= 8) {
            bitCount -= 8;
            // A byte is taken from the top of the accumulated bits. Leftover higher bits stay in
            // `bits` but are masked off. After two characters (12 bits) one byte is written and 4
            // bits remain.
            out.push_back(static_cast<char>((bits >> bitCount) & 0xFF));
            ++written;
        }
    }
    while (written++ < announced) out.push_back('\0');
}

template <typename Lines>
std::string DecodeUU(const Lines& lines, size_t first) {
    std::string out;
    for (size_t i = first; i < lines.size(); ++i) {
        const auto& line = lines[i];
        // A line that is exactly "end" or "`" closes the block. Without one, decoding runs to the
        // last line.
        if (line == "end" || line == "`") break;
        DecodeUULine(line, out);
    }
    return out;
}

std::string& MimeTypesPath() {
    static std::string path = "/etc/mime.types";
    return path;
}

std::mutex& MimeTypesMutex() {
    static std::mutex mutex;
    return mutex;
}

std::map<std::string, std::string> LoadMimeTypes(const std::string& path) {
    std::map<std::string, std::string> table;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        // A missing or unreadable file ends the loop at once, so the table is empty and every
        // lookup gives application/octet-stream.
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string type, ext;
        if (!(words >> type)) continue;
        while (words >> ext) {
            // Extensions are lower-cased here and at lookup, so "PDF" and "pdf" find the same
            // entry.
            table.emplace(LowerCase(ext), type);  // the first type listed for an extension wins
        }
    }
    return table;
}

std::optional<std::map<std::string, std::string>>& Table() {
    static std::optional<std::map<std::string, std::string>> table;
    return table;
}

}  // namespace

std::string DecodeQuotedPrintable(std::string_view text, bool encodedWord) {
    std::string out;
    out.reserve(text.size());
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        if (!encodedWord) {
            // Plain runs up to the next "=" are copied whole.
            const size_t next = text.find('=', i);
            const size_t runEnd = next == std::string_view::npos ? n : next;
            out.append(text.substr(i, runEnd - i));
            if (runEnd == n) break;
            i = runEnd;
        }
        const char c = text[i];
        if (c == '_' && encodedWord) {
            out.push_back(' ');
            continue;
        }
        if (c != '=') {
            out.push_back(c);
            continue;
        }
        // A soft break is '=' followed by CR LF, a lone CR or a lone LF. It is consumed and
        // produces nothing.
        if (i + 1 < n && (text[i + 1] == '\r' || text[i + 1] == '\n')) {
            ++i;
            if (text[i] == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
            continue;
        }
        // Both digits must exist and be hex. With "=4" at the end or "=G1", the '=' is kept and
        // the characters after it are copied as ordinary text.
        const int hi = i + 1 < n ? HexValue(text[i + 1]) : -1;
        const int lo = i + 2 < n ? HexValue(text[i + 2]) : -1;
        if (hi < 0 || lo < 0) {
            out.push_back(c);  // not an escape: the "=" stays as written
            continue;
        }
        // Example: "=3D" gives 3*16+13 = 61, the byte '='.
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
    }
    return out;
}

int DecodeUUChar(char c) {
    // '!'..'_' are 33..95, so subtracting 32 gives 1..63.
    if (c == '`' || c == ' ') return 0;
    if (c >= '!' && c <= '_') return c - 32;
    throw EUUDecodeError();
}

std::string UUDecodeLines(const std::vector<std::string_view>& lines, size_t first) {
    return DecodeUU(lines, first);
}

std::string UUDecodeLines(const std::vector<std::string>& lines, size_t first) {
    return DecodeUU(lines, first);
}

std::string GetFileContentType(std::string_view fileName) {
    const size_t slash = fileName.find_last_of('/');
    const std::string_view base =
        slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
    const size_t dot = base.find_last_of('.');
    // A name without a dot, or ending in one ("file."), has no extension. A dot in a directory
    // name is ignored because only the base name is searched.
    if (dot == std::string_view::npos || dot + 1 >= base.size()) return "application/octet-stream";
    const std::string ext = LowerCase(base.substr(dot + 1));
    std::lock_guard<std::mutex> lock(MimeTypesMutex());
    auto& table = Table();
    // The table is read once and reused until SetMimeTypesFile resets it. The lock also covers the
    // load.
    if (!table) table = LoadMimeTypes(MimeTypesPath());
    const auto it = table->find(ext);
    return it == table->end() ? "application/octet-stream" : it->second;
}

void SetMimeTypesFile(const std::string& path) {
    std::lock_guard<std::mutex> lock(MimeTypesMutex());
    MimeTypesPath() = path.empty() ? "/etc/mime.types" : path;
    Table().reset();
}
