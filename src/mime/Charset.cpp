#include "mime/Charset.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>

#include "text/Utf8.h"

namespace {

// Windows-1252 0x80..0x9F; the undefined places keep the control character of that value.
const char16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                  0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void AppendCp1252(std::string& out, unsigned char c) {
    if (c >= 0x80 && c < 0xA0) {
        AppendUtf8(out, kCp1252High[c - 0x80]);
    } else {
        AppendUtf8(out, c);
    }
}

// The length of the ASCII start of `text`, eight bytes a step: most text is ASCII, and
// every line of it passes here.
size_t AsciiPrefix(std::string_view text) {
    size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        if (word & 0x8080808080808080u) break;
    }
    while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) ++i;
    return i;
}

bool IsAscii(std::string_view text) { return AsciiPrefix(text) == text.size(); }

std::string NormalName(std::string_view charset) {
    std::string name;
    for (char c : charset) {
        if (c == '"' || c == '\'' || static_cast<unsigned char>(c) <= ' ') continue;
        name.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    return name;
}

// Latin-1 is read as Windows-1252 on purpose: senders label Windows text as Latin-1 all
// the time, and the two agree on every printable Latin-1 character.
bool IsWindows1252(const std::string& name) {
    return name == "iso-8859-1" || name == "iso8859-1" || name == "latin1" || name == "latin-1" ||
           name == "windows-1252" || name == "cp1252" || name == "iso_8859-1" || name == "l1";
}

// Names that mean "UTF-8 when valid, else Windows-1252".
bool IsUtf8OrUnknown(const std::string& name) {
    return name.empty() || name == "utf-8" || name == "utf8" || name == "us-ascii" ||
           name == "ascii" || name == "x-unknown" || name == "unknown-8bit" || name == "unknown" ||
           name == "default";
}

// Labels that mail carries and iconv either does not know or reads as a smaller charset
// than the senders' programs wrote: each maps to the iconv name of what is really meant
// (the Korean, Chinese and Japanese labels to the Windows supersets those programs use).
struct CharsetAlias {
    std::string_view label;
    const char* iconvName;
};
constexpr CharsetAlias kCharsetAliases[] = {
    {"ks_c_5601-1987", "cp949"},
    {"ks_c_5601-1989", "cp949"},
    {"ks_c_5601", "cp949"},
    {"ksc5601", "cp949"},
    {"korean", "cp949"},
    {"x-windows-949", "cp949"},
    {"euc-kr", "cp949"},
    {"windows-949", "cp949"},
    {"gb2312", "gb18030"},
    {"csgb2312", "gb18030"},
    {"x-gbk", "gb18030"},
    {"gbk", "gb18030"},
    {"cp936", "gb18030"},
    {"x-euc-cn", "gb18030"},
    {"euc-cn", "gb18030"},
    {"chinese", "gb18030"},
    {"iso-ir-58", "gb18030"},
    {"gb_2312-80", "gb18030"},
    {"shift_jis", "cp932"},
    {"shift-jis", "cp932"},
    {"x-sjis", "cp932"},
    {"sjis", "cp932"},
    {"x-shift_jis", "cp932"},
    {"ms_kanji", "cp932"},
    {"csshiftjis", "cp932"},
    {"x-euc-jp", "euc-jp"},
    {"x-euc-tw", "euc-tw"},
    {"big5", "big5-hkscs"},
    {"x-big5", "big5-hkscs"},
    {"x-x-big5", "big5-hkscs"},
    {"unicode-1-1-utf-7", "utf-7"},
    {"x-unicode-2-0-utf-7", "utf-7"},
    {"utf7", "utf-7"},
    {"iso-8859-8-i", "iso-8859-8"},
    {"iso-8859-8-e", "iso-8859-8"},
    {"logical", "iso-8859-8"},
    {"visual", "iso-8859-8"},
    {"iso-8859-6-i", "iso-8859-6"},
    {"iso-8859-6-e", "iso-8859-6"},
    {"windows-874", "cp874"},
    {"x-windows-874", "cp874"},
    {"dos-874", "cp874"},
    {"tis-620", "cp874"},
    {"iso-8859-11", "cp874"},
    {"x-mac-roman", "macintosh"},
    {"x-mac", "macintosh"},
    {"mac", "macintosh"},
    {"x-mac-cyrillic", "mac-cyrillic"},
    {"x-mac-ce", "mac-centraleurope"},
    {"iso-10646-ucs-2", "ucs-2be"},
    {"cp-850", "cp850"},
};

// The iconv name (in lower case) for a normalised label: an alias of the table; "x-cp1250" and
// "x-windows-1250" as "windows-1250"; any other label as it is.
std::string IconvName(const std::string& name) {
    for (const CharsetAlias& alias : kCharsetAliases) {
        if (alias.label == name) return alias.iconvName;
    }
    for (std::string_view prefix : {"x-cp", "x-windows-"}) {
        if (name.starts_with(prefix) && name.size() > prefix.size())
            return "windows-" + name.substr(prefix.size());
    }
    return name;
}

// One converter per charset and thread; iconv_open is far too slow to repeat per part.
class ConverterCache {
  public:
    ~ConverterCache() {
        for (auto& [name, cd] : converters_) {
            if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
        }
    }
    iconv_t Get(const std::string& name) {
        auto it = converters_.find(name);
        if (it == converters_.end()) {
            if (converters_.size() > 64) return reinterpret_cast<iconv_t>(-1);
            it = converters_.emplace(name, iconv_open("UTF-8", name.c_str())).first;
        }
        if (it->second != reinterpret_cast<iconv_t>(-1))
            iconv(it->second, nullptr, nullptr, nullptr, nullptr);
        return it->second;
    }

  private:
    std::map<std::string, iconv_t> converters_;
};

std::string ConvertWithIconv(std::string_view text, iconv_t cd) {
    std::string out;
    out.reserve(text.size() * 2);
    char buffer[4096];
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof(buffer);
        const size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<size_t>(outPtr - buffer));
        if (rc != static_cast<size_t>(-1) || errno == E2BIG) continue;
        // A byte the charset cannot read: keep it as Windows-1252 and go on.
        AppendCp1252(out, static_cast<unsigned char>(*in));
        ++in;
        --inLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    char* outPtr = buffer;
    size_t outLeft = sizeof(buffer);
    iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    out.append(buffer, static_cast<size_t>(outPtr - buffer));
    return out;
}

}  // namespace

std::string Windows1252ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (char c : text) AppendCp1252(out, static_cast<unsigned char>(c));
    return out;
}

std::string EnsureUtf8(std::string_view text) {
    if (IsAscii(text)) return std::string(text);
    // Valid sequences stay; every other byte is read as Windows-1252, so a stray byte in
    // otherwise UTF-8 text does not turn the whole text into mojibake.
    std::string out;
    out.reserve(text.size() + 8);
    for (size_t i = 0; i < text.size();) {
        const size_t ascii = AsciiPrefix(text.substr(i));
        if (ascii) {
            out.append(text.substr(i, ascii));
            i += ascii;
            continue;
        }
        const size_t len = Utf8SequenceLength(text, i);
        if (len) {
            out.append(text.substr(i, len));
            i += len;
        } else {
            AppendCp1252(out, static_cast<unsigned char>(text[i++]));
        }
    }
    return out;
}

// Charsets that write non-ASCII characters with ASCII bytes.
static bool IsSevenBitEncoding(const std::string& name) {
    return name.rfind("iso-2022", 0) == 0 || name.rfind("utf-7", 0) == 0 ||
           name.rfind("hz", 0) == 0 || name.rfind("utf-16", 0) == 0 ||
           name.rfind("utf-32", 0) == 0 || name.rfind("ucs", 0) == 0;
}

std::string ConvertToUtf8(std::string_view text, std::string_view charset) {
    const std::string name = IconvName(NormalName(charset));
    if (IsAscii(text) && !IsSevenBitEncoding(name)) return std::string(text);
    if (IsUtf8OrUnknown(name)) return EnsureUtf8(text);
    if (IsWindows1252(name)) return Windows1252ToUtf8(text);
    thread_local ConverterCache cache;
    const iconv_t cd = cache.Get(name);
    if (cd == reinterpret_cast<iconv_t>(-1)) return EnsureUtf8(text);
    // iconv's own UTF-8 reader lets through sequences beyond U+10FFFF; they go the way of
    // any other byte that is not UTF-8.
    std::string out = ConvertWithIconv(text, cd);
    return IsValidUtf8(out) ? out : EnsureUtf8(out);
}

bool ConvertLinesToUtf8(const LineSpan& lines, std::string_view charset, TTextLines& out) {
    const std::string name = NormalName(charset);
    const bool utf8 = IsUtf8OrUnknown(name);
    if (!utf8 && !IsWindows1252(name)) return false;
    size_t bytes = 0;
    for (std::string_view line : lines) bytes += line.size();
    out.Reserve(lines.size(), bytes);
    for (std::string_view line : lines) {
        if (IsAscii(line)) {
            out.push_back(line);
        } else {
            out.push_back(utf8 ? EnsureUtf8(line) : Windows1252ToUtf8(line));
        }
    }
    return true;
}
