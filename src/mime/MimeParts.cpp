#include "mime/MimeParts.h"

#include <algorithm>
#include <cstring>

#include "app/Utils.h"
#include "mime/Base64Stream.h"
#include "mime/Charset.h"
#include "mime/HeaderUtils.h"
#include "mime/TransferDecoding.h"

namespace {

bool IsBlankLine(std::string_view line) {
    return std::all_of(line.begin(), line.end(),
                       [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

bool OnlyBlanks(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t'; });
}

// 0: an ordinary line, 1: the delimiter, 2: the closing delimiter.
int DelimiterKind(std::string_view line, std::string_view delimiter) {
    if (line.size() < delimiter.size() || line[0] != '-' ||
        line.compare(0, delimiter.size(), delimiter) != 0)
        return 0;
    std::string_view rest = line.substr(delimiter.size());
    if (OnlyBlanks(rest)) return 1;
    // Whatever follows the closing "--" ("--b-->", "--b-- end") still closes: the
    // epilogue must not run on into the last part.
    return rest.starts_with("--") ? 2 : 0;
}

// "begin MODE NAME": the file name, or false when the line opens no block.
bool UUBeginName(std::string_view line, std::string& name) {
    if (line.size() <= 10 || LowerCase(line.substr(0, 6)) != "begin ") return false;
    size_t i = 6;
    while (i < line.size() && line[i] == ' ') ++i;
    const size_t modeStart = i;
    while (i < line.size() && line[i] >= '0' && line[i] <= '7') ++i;
    const size_t modeLength = i - modeStart;
    if (modeLength < 3 || modeLength > 4 || i >= line.size() || line[i] != ' ') return false;
    name = Trim(line.substr(i + 1));
    return !name.empty();
}

// Bytes [begin, end) of UTF-8 text, both ends moved back to a character start.
std::string Utf8Slice(const std::string& text, size_t begin, size_t end) {
    end = std::min(end, text.size());
    while (end < text.size() && end > 0 && IsUtf8Continuation(text[end])) --end;
    while (begin < end && begin > 0 && IsUtf8Continuation(text[begin])) --begin;
    return begin < end ? text.substr(begin, end - begin) : std::string();
}

// An encoded word can carry CR, LF or NUL; a header field read here never does, so it
// cannot start a new header line when it is written again (reply, forward).
std::string SingleLine(std::string value) {
    std::replace_if(
        value.begin(), value.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; },
        ' ');
    return value;
}

// Hands each line of `text` to `take`; CR LF, LF and a lone CR end a line. Line ends
// are found with memchr, which reads many bytes per step: this loop runs over every
// byte of every message. The next CR is looked for only once it has been passed, so
// text without any CR is scanned once.
template <typename Take>
void ForEachLine(std::string_view text, Take&& take) {
    const char* p = text.data();
    const char* const end = p + text.size();
    auto next = [end](const char* from, char c) {
        const auto* found = static_cast<const char*>(std::memchr(from, c, end - from));
        return found ? found : end;
    };
    const char* cr = next(p, '\r');  // the first CR at or after p, or end
    while (p < end) {
        if (cr < p) cr = next(p, '\r');
        const char* lf = next(p, '\n');
        if (cr < lf) {
            take(std::string_view(p, cr - p));
            p = cr + 1 == lf ? lf + 1 : cr + 1;
            continue;
        }
        take(std::string_view(p, lf - p));
        if (lf == end) break;
        p = lf + 1;
    }
}

// The number of lines ForEachLine finds in `text`. Text without CR (what a POP3 fetch
// gives) is counted by its LFs, many bytes a step.
size_t LineCount(std::string_view text) {
    if (text.empty()) return 0;
    if (std::memchr(text.data(), '\r', text.size()) == nullptr) {
        return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) +
               (text.back() == '\n' ? 0 : 1);
    }
    size_t count = 0;
    ForEachLine(text, [&](std::string_view) { ++count; });
    return count;
}

// The text from the first line's start to the last line's end when nothing but line
// ends (at most CR LF) lies between the lines; empty otherwise.
std::string_view ContiguousStretch(LineSpan lines) {
    if (lines.empty()) return {};
    for (size_t i = 1; i < lines.size(); ++i) {
        const char* gap = lines[i - 1].data() + lines[i - 1].size();
        const std::ptrdiff_t width = lines[i].data() - gap;
        if (width < 1 || width > 2 || (gap[0] != '\r' && gap[0] != '\n') ||
            (width == 2 && gap[1] != '\n'))
            return {};
    }
    const char* begin = lines.front().data();
    return std::string_view(begin, lines.back().data() + lines.back().size() - begin);
}

}  // namespace

TLineRefs SplitRawLines(std::string_view raw) {
    raw = raw.substr(0, kMaxParsedMessageBytes);
    // Counted first, so the list holds no slack: it lives as long as the parse.
    TLineRefs lines;
    const size_t count = LineCount(raw);
    lines.reserve(count);
    ForEachLine(raw, [&](std::string_view line) {
        lines.push_back(
            {static_cast<uint32_t>(line.data() - raw.data()), static_cast<uint32_t>(line.size())});
    });
    return lines;
}

void SplitIntoLines(std::string_view text, TTextLines& out) {
    out.Reserve(LineCount(text), text.size());
    ForEachLine(text, [&](std::string_view line) { out.push_back(line); });
}

std::string JoinLines(LineSpan lines, std::string_view separator) {
    size_t total = 0;
    for (std::string_view line : lines) total += line.size() + separator.size();
    std::string out;
    out.reserve(total);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) out += separator;
        out += lines[i];
    }
    return out;
}

std::string JoinTerminated(LineSpan lines, std::string_view terminator) {
    std::string out = JoinLines(lines, terminator);
    if (!lines.empty()) out += terminator;
    return out;
}

LineSpan BodyOf(LineSpan entity) {
    size_t i = 0;
    while (i < entity.size() && IsHeaderLine(entity[i])) ++i;
    while (i < entity.size() && IsBlankLine(entity[i])) ++i;
    return entity.subspan(i);
}

bool SplitMultipart(LineSpan entity, const std::string& delimiter, std::vector<TBodyPart>& parts) {
    const LineSpan body = BodyOf(entity);
    size_t i = 0;
    while (i < body.size() && DelimiterKind(body[i], delimiter) != 1) ++i;
    if (i == body.size()) return false;
    size_t start = ++i;
    auto close = [&](size_t end) {
        const bool finalBreak = end > start && body[end - 1].empty();
        if (finalBreak) --end;
        if (end > start) parts.push_back({body.subspan(start, end - start), finalBreak});
    };
    for (; i < body.size(); ++i) {
        const int kind = DelimiterKind(body[i], delimiter);
        if (kind == 0) continue;
        close(i);
        if (kind == 2) return true;
        start = i + 1;
    }
    close(body.size());
    return true;
}

bool ExtractUUBlocks(LineSpan lines, const UUBlockStore& store, TLineRefs* kept) {
    bool took = false;
    std::string name;
    // Text lines are listed in `kept` only once a block was taken out: a text without one
    // costs no list at all.
    const std::span<const TLineRef> refs = lines.Refs();
    size_t listedUpTo = 0;
    // Lists the text lines before the block [begin, end) not listed yet.
    auto keep = [&](size_t begin, size_t end) {
        if (kept) kept->insert(kept->end(), refs.begin() + listedUpTo, refs.begin() + begin);
        listedUpTo = end;
    };
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!UUBeginName(lines[i], name)) continue;
        TLineRefs block{refs[i]};
        size_t end = i + 1;
        for (; end < lines.size() && LowerCase(Trim(lines[end])) != "end"; ++end) {
            if (!lines[end].empty()) block.push_back(refs[end]);
        }
        if (store(LineSpan(lines.Base(), block), name)) {
            keep(i, end);
            took = true;
        }
        i = end - 1;  // the "end" line itself is kept as text
    }
    if (took) keep(lines.size(), lines.size());
    return took;
}

std::string DecodeBase64Lines(LineSpan lines) {
    std::string out;
    size_t total = 0;
    for (std::string_view line : lines) total += line.size();
    out.reserve(total / 4 * 3 + 3);
    TStringTarget target(out);
    TBase64DecodingStream decoder(target);
    // Lines read from one message lie one after the other in its buffer with only their
    // line ends between them, which the decoder skips: one write over the whole stretch
    // decodes them in place.
    if (const std::string_view stretch = ContiguousStretch(lines); !stretch.empty()) {
        decoder.Write(stretch);
    } else {
        for (std::string_view line : lines) decoder.Write(line);
    }
    decoder.Finish();
    return out;
}

bool DecodeAttachmentData(LineSpan body, const std::string& encoding, std::string& data,
                          bool finalBreak) {
    const std::string_view lastBreak = finalBreak && !body.empty() ? "\r\n" : "";
    if (encoding == "BASE64") {
        data = DecodeBase64Lines(body);
    } else if (encoding == "X-UUENCODE" || encoding == "X-UUE" || encoding == "UUENCODE") {
        std::string name;
        const size_t first = !body.empty() && UUBeginName(body[0], name) ? 1 : 0;
        try {
            data = UUDecodeLines(std::vector<std::string_view>(body.begin(), body.end()), first);
        } catch (const EUUDecodeError&) {
            return false;
        }
    } else if (encoding == "QUOTED-PRINTABLE") {
        data = DecodeQuotedPrintable(JoinLines(body, "\r\n").append(lastBreak));
    } else {
        data = JoinLines(body, "\r\n").append(lastBreak);
    }
    return true;
}

size_t BidiControlLength(std::string_view text) {
    if (text.size() >= 2 && text[0] == '\xD8' && text[1] == '\x9C') return 2;  // U+061C
    if (text.size() < 3 || text[0] != '\xE2') return 0;
    const auto second = static_cast<unsigned char>(text[1]);
    const auto third = static_cast<unsigned char>(text[2]);
    const bool marks = second == 0x80 && (third == 0x8E || third == 0x8F);   // U+200E, U+200F
    const bool embeds = second == 0x80 && third >= 0xAA && third <= 0xAE;    // U+202A..U+202E
    const bool isolates = second == 0x81 && third >= 0xA6 && third <= 0xA9;  // U+2066..U+2069
    return marks || embeds || isolates ? 3 : 0;
}

std::string ReplaceBidiControls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (const size_t length = BidiControlLength(text.substr(i))) {
            out.push_back('_');
            i += length;
        } else {
            out.push_back(text[i++]);
        }
    }
    return out;
}

std::string SafeAttachmentName(std::string_view name) {
    std::string out;
    for (char c : ReplaceBidiControls(name)) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F ||
            std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos)
            continue;
        out.push_back(c);
    }
    out = Trim(out);
    const size_t firstKept = out.find_first_not_of(". ");
    out = firstKept == std::string::npos ? std::string() : out.substr(firstKept);
    return out.empty() ? "_cosa_" : out;
}

void ReadHeaderFields(TZavMsg& msg) {
    const TLines& h = msg.Headers;
    std::string line;
    // Without a From field the sender of a mailbox separator line ("From sender date")
    // stands in: characters 6 to 77, never cut inside a character. Any other first line
    // is a header field and says nothing of the sender.
    if (!h.empty() && h[0].starts_with("From ")) msg.From = Utf8Slice(h[0], 5, 77);
    using Reading = std::string (*)(std::string_view);
    const Reading asWritten = [](std::string_view v) { return std::string(v); };
    auto read = [&](const char* name, std::string& field, Reading how) {
        if (FindHeader(name, h, line)) field = SingleLine(how(GetHeaderValue(line)));
    };
    read("FROM:", msg.From, DecodeEncodedWords);
    read("SENDER:", msg.Sender, FormatAddressList);
    read("MESSAGE-ID:", msg.MessageId, asWritten);
    read("IN-REPLY-TO:", msg.InReplyTo, asWritten);
    read("REFERENCES:", msg.References, asWritten);
    read("RETURN-PATH:", msg.ReturnPath, asWritten);
    read("REPLY-TO:", msg.ReplyTo, FormatAddressList);
    // A mailer that writes the recipients in several fields means all of them.
    auto readEvery = [&](const char* name, std::string& field, Reading how) {
        std::string joined;
        for (const std::string& each : FindHeaders(name, h)) {
            const std::string value = how(GetHeaderValue(each));
            if (value.empty()) continue;
            if (!joined.empty()) joined += ", ";
            joined += value;
        }
        if (!joined.empty()) field = SingleLine(joined);
    };
    readEvery("TO:", msg.SendTo, DecodeAddressList);
    readEvery("CC:", msg.CC, FormatAddressList);
    read("DATE:", msg.Date, asWritten);
    read("SUBJECT:", msg.Subject, DecodeEncodedWords);
    // A field without a value counts as missing, as it does for the parts.
    msg.ContentType = FindHeader("CONTENT-TYPE:", h, line)
                          ? UpperCase(GetHeaderParam("CONTENT-TYPE:", line))
                          : "";
    if (msg.ContentType.empty()) msg.ContentType = "TEXT/PLAIN";
    msg.ContentTransferEncoding =
        FindHeader("CONTENT-TRANSFER-ENCODING:", h, line)
            ? UpperCase(GetHeaderParam("CONTENT-TRANSFER-ENCODING:", line))
            : "";
    if (msg.ContentTransferEncoding.empty()) msg.ContentTransferEncoding = "7BIT";
}
