// Reading received messages into a TZavMsg. The parse never rejects a message: every
// oddity falls back to a plain reading, and no content is lost on the way.
#include <algorithm>
#include <span>

#include "app/Utils.h"
#include "mime/Base64Stream.h"
#include "mime/Charset.h"
#include "mime/HeaderUtils.h"
#include "mime/MimeParts.h"
#include "mime/TZavMsg.h"
#include "mime/TransferDecoding.h"

namespace {

// Deeper nesting is read as text: a hostile message must not exhaust the stack.
constexpr int kMaxDepth = 32;

struct PartHeaders {
    std::string type;      // upper case, "TEXT/PLAIN" when missing
    std::string declared;  // the type as the part declares it, lower case; empty when missing
    std::string encoding;  // upper case, "7BIT" when missing
    std::string charset;
    std::string name;       // empty when the part names no file
    std::string contentId;  // without "<" and ">"
    std::string contentTypeLine;
};

std::string ContentIdOf(const std::string& line) {
    std::string id = Trim(GetHeaderValue(line));
    if (id.size() >= 2 && id.front() == '<' && id.back() == '>') id = id.substr(1, id.size() - 2);
    return Trim(id);
}

PartHeaders GetPartHeaders(LineSpan lines) {
    PartHeaders h;
    // A part that starts with an empty line has no header block.
    const LineSpan block = !lines.empty() && lines[0].empty() ? LineSpan() : lines;
    std::string line;
    if (FindHeader("CONTENT-TYPE:", block, line)) {
        h.declared = LowerCase(GetHeaderParam("CONTENT-TYPE:", line));
        h.type = UpperCase(h.declared);
        GetStructuredParam(line, "charset", h.charset);
        GetStructuredParam(line, "name", h.name);
        h.contentTypeLine = line;
    }
    if (h.type.empty()) h.type = "TEXT/PLAIN";
    h.encoding = FindHeader("CONTENT-TRANSFER-ENCODING:", block, line)
                     ? UpperCase(GetHeaderParam("CONTENT-TRANSFER-ENCODING:", line))
                     : "7BIT";
    if (h.encoding.empty()) h.encoding = "7BIT";
    if (FindHeader("CONTENT-ID:", block, line)) h.contentId = ContentIdOf(line);
    if (Trim(h.name).empty() && FindHeader("CONTENT-DISPOSITION:", block, line))
        GetStructuredParam(line, "filename", h.name);
    h.name = Trim(h.name);
    return h;
}

// "type/subtype" of token characters; anything else is no usable declaration.
bool IsMediaType(std::string_view text) {
    const size_t slash = text.find('/');
    if (slash == 0 || slash == std::string_view::npos || slash + 1 == text.size()) return false;
    return std::all_of(text.begin(), text.end(),
                       [](char c) {
                           const auto u = static_cast<unsigned char>(c);
                           return u > ' ' && u < 0x7F &&
                                  std::string_view("()<>@,;:\\\"[]?=").find(c) ==
                                      std::string_view::npos;
                       }) &&
           text.find('/', slash + 1) == std::string_view::npos;
}

class EntityParser {
  public:
    explicit EntityParser(TZavMsg& msg) : msg_(msg) {}

    // `finalBreak`: the entity's content ends with a line break that `lines` leave out.
    void ParseEntity(LineSpan lines, int depth, bool finalBreak);
    bool SawOnlyHtml() const { return textParts_ > 0 && htmlParts_ == textParts_; }

  private:
    void ParseText(LineSpan body, const PartHeaders& h);
    void ParseMultipart(LineSpan lines, const PartHeaders& h, int depth);
    void ParseAlternative(const std::vector<TBodyPart>& parts, int depth);
    void AppendText(std::string_view bytes, const std::string& charset);
    void AppendTextLines(LineSpan lines, const std::string& charset);
    void AppendRawLines(LineSpan body);
    bool StoreAttachment(LineSpan body, const std::string& name, const std::string& encoding,
                         const std::string& declaredType = {}, bool finalBreak = false);

    TZavMsg& msg_;
    int textParts_ = 0, htmlParts_ = 0;
    bool skipText_ = false;  // inside an alternative that gives no text
    std::string contentId_;  // of the part being read (a uuencoded block has none)
};

void EntityParser::ParseEntity(LineSpan lines, int depth, bool finalBreak) {
    const PartHeaders h = GetPartHeaders(lines);
    const LineSpan body = BodyOf(lines);
    contentId_ = h.contentId;  // for the attachment this part may become
    if (h.type.find("MULTIPART") != std::string::npos) {
        if (depth < kMaxDepth) return ParseMultipart(lines, h, depth);
        return AppendRawLines(body);
    }
    if (h.type.find("TEXT") != std::string::npos) {
        if (!h.name.empty() && StoreAttachment(body, h.name, h.encoding, h.declared, finalBreak))
            return;
        return ParseText(body, h);
    }
    if ((h.encoding == "X-UUENCODE" || !h.name.empty()) &&
        StoreAttachment(body, h.name, h.encoding, h.declared, finalBreak))
        return;
    if (h.type == "MESSAGE/RFC822" && depth < kMaxDepth)
        return ParseEntity(body, depth + 1, finalBreak);
    if ((h.encoding == "BASE64" || h.encoding == "QUOTED-PRINTABLE") &&
        StoreAttachment(body, "", h.encoding, h.declared, finalBreak))
        return;
    AppendTextLines(body, h.charset);
}

void EntityParser::ParseText(LineSpan body, const PartHeaders& h) {
    const bool html = h.type.find("HTML") != std::string::npos;
    contentId_.clear();  // the blocks taken out of a text are not the text part itself
    if (skipText_) {
        ExtractUUBlocks(body, [&](LineSpan block, const std::string& name) {
            return StoreAttachment(block, name, "X-UUENCODE");
        });
        return;
    }
    ++textParts_;
    if (html) ++htmlParts_;
    TLineRefs kept;
    const bool tookBlock = ExtractUUBlocks(
        body,
        [&](LineSpan block, const std::string& name) {
            return StoreAttachment(block, name, "X-UUENCODE");
        },
        &kept);
    const LineSpan text = tookBlock ? LineSpan(body.Base(), kept) : body;
    std::string bytes;
    if (!tookBlock && h.encoding == "QUOTED-PRINTABLE") {
        bytes = DecodeQuotedPrintable(JoinTerminated(text, "\r\n"));
    } else if (!tookBlock && h.encoding == "BASE64") {
        bytes = DecodeBase64Lines(text);
    } else {
        return AppendTextLines(text, h.charset);
    }
    AppendText(bytes, h.charset);
}

void EntityParser::ParseMultipart(LineSpan lines, const PartHeaders& h, int depth) {
    std::vector<TBodyPart> parts;
    if (!SplitMultipart(lines, ExtractBoundary(h.contentTypeLine), parts)) {
        // No delimiter at all: the body is all we have, so it is kept as text.
        return AppendTextLines(BodyOf(lines), h.charset);
    }
    if (h.type == "MULTIPART/ALTERNATIVE") return ParseAlternative(parts, depth);
    for (const TBodyPart& part : parts) ParseEntity(part.Lines, depth + 1, part.FinalBreak);
}

// One alternative gives the text: the plain one when there is one, else the HTML one,
// else the first. The others still give their attachments (nothing is dropped).
void EntityParser::ParseAlternative(const std::vector<TBodyPart>& parts, int depth) {
    std::vector<PartHeaders> headers;
    headers.reserve(parts.size());
    for (const TBodyPart& part : parts) headers.push_back(GetPartHeaders(part.Lines));
    size_t chosen = parts.size();
    for (const char* wanted : {"TEXT/PLAIN", "TEXT/HTML", "MULTIPART/", "TEXT/"}) {
        for (size_t i = 0; i < parts.size() && chosen == parts.size(); ++i) {
            if (headers[i].type.rfind(wanted, 0) == 0 && headers[i].name.empty()) chosen = i;
        }
    }
    if (chosen == parts.size()) chosen = 0;
    const bool outerSkip = skipText_;
    for (size_t i = 0; i < parts.size(); ++i) {
        skipText_ = outerSkip || i != chosen;
        ParseEntity(parts[i].Lines, depth + 1, parts[i].FinalBreak);
    }
    skipText_ = outerSkip;
}

void EntityParser::AppendText(std::string_view bytes, const std::string& charset) {
    if (skipText_) return;
    SplitIntoLines(ConvertToUtf8(bytes, charset), msg_.Text);
}

// Lines that need no transfer decoding go straight into Text, one by one, when their
// charset allows; no joined copy of the part is made.
void EntityParser::AppendTextLines(LineSpan lines, const std::string& charset) {
    if (skipText_ || ConvertLinesToUtf8(lines, charset, msg_.Text)) return;
    AppendText(JoinTerminated(lines, "\n"), charset);
}

void EntityParser::AppendRawLines(LineSpan body) {
    if (skipText_) return;
    for (std::string_view line : body) msg_.Text.push_back(EnsureUtf8(line));
}

// The part's declared type wins over a guess from the file name ("signature.asc" sent
// as application/pgp-signature); the name speaks only when the sender declared nothing
// more telling than application/octet-stream.
bool EntityParser::StoreAttachment(LineSpan body, const std::string& name,
                                   const std::string& encoding, const std::string& declaredType,
                                   bool finalBreak) {
    std::string data;
    if (!DecodeAttachmentData(body, encoding, data, finalBreak)) return false;
    TAttachedFile& item = msg_.AttachedFiles.Add(SafeAttachmentName(name));
    item.ContentId = contentId_;
    if (IsMediaType(declaredType) && declaredType != "application/octet-stream")
        item.ContentType = declaredType;
    item.Data = std::move(data);
    item.HasData = true;
    return true;
}

// The header lines up to the first line that is none, each field kept to
// kMaxHeaderFieldBytes (cut at a character start).
void ReadHeaderLines(LineSpan lines, TZavMsg& msg) {
    size_t fieldBytes = 0;
    bool cut = false;
    for (std::string_view line : lines) {
        if (!IsHeaderLine(line)) break;
        if (line[0] != ' ' && line[0] != '\t') fieldBytes = 0;
        const size_t room = kMaxHeaderFieldBytes - std::min(fieldBytes, kMaxHeaderFieldBytes);
        if (line.size() > room) {
            cut = true;
            size_t end = room;
            while (end > 0 && IsUtf8Continuation(line[end])) --end;
            line = line.substr(0, end);
            if (line.empty()) continue;
        }
        fieldBytes += line.size();
        msg.Headers.push_back(EnsureUtf8(line));
    }
    if (cut) {
        msg.ParseNotes.push_back("A header field longer than " +
                                 std::to_string(kMaxHeaderFieldBytes >> 20) +
                                 " MB was cut to that size.");
    }
}

}  // namespace

void TZavMsg::ParseRaw(std::string_view raw) {
    // Editors that save a message as UTF-8 put a byte-order mark in front of its headers.
    if (raw.rfind("\xEF\xBB\xBF", 0) == 0) raw.remove_prefix(3);
    if (raw.size() > kMaxParsedMessageBytes) {
        raw = raw.substr(0, kMaxParsedMessageBytes);
        ParseNotes.push_back("A message larger than 4 GB was cut to that size.");
    }
    const TLineRefs refs = SplitRawLines(raw);
    if (refs.empty()) return;
    const LineSpan lines(raw.data(), refs);
    ReadHeaderLines(lines, *this);
    ReadHeaderFields(*this);
    EntityParser parser(*this);
    // The line end after the last line of a message belongs to its body.
    const bool finalBreak = raw.ends_with('\n') || raw.ends_with('\r');
    parser.ParseEntity(lines, 0, finalBreak);
    IsHtml = ContentType == "TEXT/HTML" || parser.SawOnlyHtml();
}

void TZavMsg::Parse() {
    if (RawMail.empty()) return;
    std::string joined;
    size_t total = 0;
    for (const std::string& line : RawMail) total += line.size() + 1;
    joined.reserve(total);
    for (const std::string& line : RawMail) {
        joined += line;
        joined.push_back('\n');
    }
    ParseRaw(joined);
    if (ClearRawMailAfterParse) RawMail.clear();
}
