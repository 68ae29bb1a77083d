// Turning a TZavMsg into the lines sent after DATA.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/AtomicFile.h"
#include "app/Utils.h"
#include "mime/Base64Stream.h"
#include "mime/HeaderUtils.h"
#include "mime/OutgoingText.h"
#include "mime/TZavMsg.h"

namespace {

const char kMailer[] = "Post Rider";
// 998 is the longest line RFC 5322 allows, line end excluded. Any longer text line forces
// quoted-printable.
constexpr size_t kMaxBodyLine = 998;

// Header fields the writer makes itself; received copies of them in ExtraHeaders are
// left out so no field appears twice. Bcc is never written at all.
bool WriterOwnsField(std::string_view line) {
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) return false;
    // The name is trimmed and lower-cased before comparing, so "Subject :" and "SUBJECT:" are both
    // owned.
    const std::string name = LowerCase(Trim(line.substr(0, colon)));
    static const char* const kOwned[] = {
        "message-id", "in-reply-to", "references", "date", "x-priority",   "from",   "reply-to",
        "x-mailer",   "to",          "cc",         "bcc",  "mime-version", "subject"};
    // Every field starting with "content-" belongs to the writer, because it sets the MIME
    // structure itself.
    if (name.rfind("content-", 0) == 0) return true;
    return std::any_of(std::begin(kOwned), std::end(kOwned),
                       [&](const char* owned) { return name == owned; });
}

void AppendExtraHeaders(const TLines& extra, TLines& out) {
    // skipping carries over to continuation lines, so a folded field is dropped or kept as a
    // whole. A continuation line before any field is kept.
    bool skipping = false;
    for (const std::string& raw : extra) {
        const std::string line = OneLine(raw);
        if (Trim(line).empty()) continue;  // an empty line would end the header block
        // Lines that are blank after trimming were skipped above, so line[0] exists here.
        const bool continuation = line[0] == ' ' || line[0] == '\t';
        // A line that is no field (a mailbox separator "From sender date") is never sent.
        if (!continuation) skipping = WriterOwnsField(line) || !IsHeaderField(line);
        if (!skipping) out.push_back(line);
    }
}

std::string FromValue(const TZavMsg& msg, const TBuildOptions& options) {
    if (msg.UserName.empty()) return EncodeAddressList(msg.From);
    const std::string name =
        IsAsciiText(msg.UserName) ? QuoteString(msg.UserName) : EncodeWords(OneLine(msg.UserName));
    // A From value without an '@' is completed with the SMTP host: "joe" becomes "joe@" followed
    // by SmtpHost.
    const std::string address =
        msg.From.find('@') != std::string::npos ? msg.From : msg.From + "@" + options.SmtpHost;
    return name + " <" + OneLine(address) + ">";
}

bool NeedsQuotedPrintable(const TTextLines& text, bool eightBitAllowed) {
    return std::any_of(text.begin(), text.end(), [&](std::string_view line) {
        // Quoted-printable is needed for any line over 998 bytes, or for any non-ASCII line when
        // the server does not take 8-bit mail.
        return line.size() > kMaxBodyLine || (!eightBitAllowed && !IsAsciiText(line));
    });
}

std::string BodyEncodingName(const TZavMsg& msg, bool eightBitMime) {
    // The message's base64 setting wins over the line check. Otherwise "8Bit" is used when no line
    // needs quoting.
    if (msg.TextEncoding == TTextEncoding::teBase64) return "base64";
    return NeedsQuotedPrintable(msg.Text, eightBitMime) ? "quoted-printable" : "8Bit";
}

// Appends the body lines in the transfer encoding `encoding`.
void AppendBody(const TTextLines& text, const std::string& encoding, TLines& out) {
    if (encoding == "base64") {
        std::string joined;
        // Joins the lines with CRLF, so the base64 body decodes to the text with its line ends.
        for (std::string_view line : text) joined.append(line).append("\r\n");
        const std::string encoded = Base64Encode(joined);
        size_t start = 0;
        while (start < encoded.size()) {
            // Splits the encoded text at each CRLF. A last piece without a CRLF runs to the end,
            // and start then passes size, which ends the loop.
            const size_t end = std::min(encoded.find("\r\n", start), encoded.size());
            out.push_back(encoded.substr(start, end - start));
            start = end + 2;
        }
    } else if (encoding == "quoted-printable") {
        for (std::string_view line : text) AppendQuotedPrintable(line, out);
    } else {
        for (std::string_view line : text) out.emplace_back(line);
    }
}

int64_t FileSize(const std::string& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    // A file that cannot be measured counts as 0 bytes. Only the line estimate uses this size.
    return ec ? 0 : static_cast<int64_t>(size);
}

std::string FileNameParams(const std::string& fileName, const char* key) {
    const std::string name = OneLine(fileName);
    if (IsAsciiText(name)) return std::string(key) + "=" + QuoteString(name);
    // A non-ASCII name is turned into encoded words first, then quoted.
    return std::string(key) + "=" + QuoteString(EncodeWords(name));
}

// Appends a line to the result, collecting Base64 text into 76-character lines.
class LineTarget : public TStreamTarget {
  public:
    explicit LineTarget(TLines& lines) : lines_(lines) {}
    void Write(const char* data, size_t count) override {
        for (size_t i = 0; i < count; ++i) {
            // CR bytes are dropped and each LF ends an entry. Text after the last LF waits in
            // current_ until the next Write or Flush.
            if (data[i] == '\r') continue;
            if (data[i] == '\n') {
                lines_.push_back(std::move(current_));
                current_.clear();
            } else {
                current_.push_back(data[i]);
            }
        }
    }
    // Keeps a last line that had no LF. An empty remainder adds nothing.
    void Flush() {
        if (!current_.empty()) lines_.push_back(std::move(current_));
        current_.clear();
    }

  private:
    TLines& lines_;
    std::string current_;
};

// The header lines from Message-Id to Subject, in their fixed order.
void AppendLeadingHeaders(const TZavMsg& msg, const TBuildOptions& options, TLines& out) {
    AppendHeader(out, "Message-Id",
                 msg.MessageId.empty() ? GenerateMessageId(options.LocalHostName) : msg.MessageId);
    if (!msg.InReplyTo.empty()) AppendHeader(out, "In-Reply-To", msg.InReplyTo);
    if (!msg.References.empty()) AppendHeader(out, "References", msg.References);
    AppendHeader(out, "Date", msg.Date);
    // The priority's numeric value plus one, so a value of 0 is written as "1".
    AppendHeader(out, "X-Priority", std::to_string(static_cast<int>(msg.Priority) + 1));
    AppendHeader(out, "From", FromValue(msg, options));
    if (!msg.ReplyTo.empty()) AppendHeader(out, "Reply-To", EncodeAddressList(msg.ReplyTo));
    AppendHeader(out, "X-Mailer", kMailer);
    AppendHeader(out, "To", EncodeAddressList(msg.SendTo));
    if (!msg.CC.empty()) AppendHeader(out, "CC", EncodeAddressList(msg.CC));
    AppendHeader(out, "MIME-Version", "1.0");
    AppendHeader(out, "Subject",
                 msg.TextEncoding == TTextEncoding::teBase64 && !msg.Subject.empty()
                     ? EncodeWords(OneLine(msg.Subject))
                     : EncodeUnstructured(msg.Subject));
}

void AppendPartHeaders(const TAttachedFile& item, const std::string& delimiter, TLines& out) {
    out.push_back(delimiter);
    AppendHeader(out, "Content-Type",
                 OneLine(item.ContentType) + "; " + FileNameParams(item.FileName, "name"));
    // Parts are always base64, because EncodeAttachmentInto writes only base64 lines.
    out.push_back("Content-Transfer-Encoding: base64");
    // A file the user attached is offered for saving under its name, not shown in the text.
    AppendHeader(out, "Content-Disposition",
                 "attachment; " + FileNameParams(item.FileName, "filename"));
    // This blank line ends the part's headers, and the base64 lines follow it.
    out.push_back("");
}

size_t EstimatedBodyLines(const TZavMsg& msg) {
    // This is a guess, not a bound. It allows two lines per text line plus 8, then for each
    // attachment one base64 line per 57 file bytes (57 bytes make 76 characters) plus 8 for its
    // part headers.
    size_t lines = msg.Text.size() * 2 + 8;
    for (size_t i = 0; i < msg.AttachedFiles.Count(); ++i)
        lines += static_cast<size_t>(FileSize(msg.AttachedFiles[i].PathName) / 57) + 8;
    return lines;
}

}  // namespace

void TZavMsg::EncodeAttachment(TAttachedFile& item) {
    // Clearing first makes a repeated encoding replace the lines instead of adding to them.
    item.EncodedLines.clear();
    EncodeAttachmentInto(item, item.EncodedLines);
}

void TZavMsg::EncodeAttachmentInto(TAttachedFile& item, TLines& out) {
    std::ifstream in(item.PathName, std::ios::binary);
    if (!in) throw EFileError("cannot open " + item.PathName + ": " + std::strerror(errno));
    // The size is found by seeking to the end. It drives the reserve and the progress percent.
    in.seekg(0, std::ios::end);
    const int64_t size = static_cast<int64_t>(in.tellg());
    in.seekg(0, std::ios::beg);
    out.reserve(out.size() + static_cast<size_t>(size / 57 + 1));
    LineTarget target(out);
    TBase64EncodingStream encoder(target);
    if (OnEncodeStart) OnEncodeStart(item.FileName, size);
    // A step that is zero or negative falls back to 10 percent.
    const int step = EncodeProgressStep > 0 ? EncodeProgressStep : 10;
    int threshold = step, percent = 0;
    std::string block(64 * 1024, '\0');
    int64_t done = 0;
    for (;;) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        const auto got = static_cast<size_t>(in.gcount());
        if (in.bad()) throw EFileError("cannot read " + item.PathName);
        encoder.Write(block.data(), got);
        done += static_cast<int64_t>(got);
        // Rounds to the nearest percent: for size 1000 and 655 bytes done, (65500 + 500) / 1000 =
        // 66. An empty file counts as 100.
        percent = size == 0 ? 100 : static_cast<int>((done * 100 + size / 2) / size);
        // Reports once when the next threshold is reached, then moves the threshold past percent.
        // With step 10, a jump from 8 to 35 gives one report of 35, and the next threshold becomes
        // 40.
        if (percent >= threshold) {
            if (OnEncodeProgress) OnEncodeProgress(percent);
            while (threshold <= percent) threshold += step;
        }
        // A short read means the end of the file. When the size is a multiple of 64 KiB, one last
        // empty read writes nothing and ends the loop.
        if (got < block.size()) break;
    }
    // A final 100 is reported when the loop ended below it.
    if (percent < 100 && OnEncodeProgress) OnEncodeProgress(100);
    // Finish has to come before Flush so that the encoder's last bytes reach the target before its
    // pending line is kept.
    encoder.Finish();
    target.Flush();
    if (OnEncodeEnd) OnEncodeEnd();
}

TLines TZavMsg::BuildMessageLines(const TBuildOptions& options) {
    TLines out;
    // The encoding is chosen once, because both the single-part headers and the text part's
    // headers name it.
    const std::string encoding = BodyEncodingName(*this, options.Server8BitMime);
    AppendLeadingHeaders(*this, options, out);
    const std::string textType = "Text/Plain; charset=UTF-8";
    // A boundary exists only when files are attached. An empty boundary selects the single-part
    // layout below.
    const std::string boundary = AttachedFiles.Empty() ? "" : GenerateBoundary();
    const std::string delimiter = "--" + boundary;
    if (boundary.empty()) {
        AppendHeader(out, "Content-Type", textType);
        AppendHeader(out, "Content-Transfer-Encoding", encoding);
    } else {
        AppendHeader(out, "Content-Type", "multipart/mixed; boundary=\"" + boundary + "\"");
    }
    // Extra headers follow the writer's own fields, and the blank line after them ends the header
    // block.
    AppendExtraHeaders(ExtraHeaders, out);
    out.push_back("");
    // The whole message is one list of lines, placed once, so that an attachment's lines
    // are never copied on the way.
    out.reserve(out.size() + EstimatedBodyLines(*this));
    if (!boundary.empty()) {
        // In a multipart message, the text becomes the first part, with its own type and encoding
        // headers.
        out.insert(out.end(), {delimiter, "Content-Type: " + textType,
                               "Content-Transfer-Encoding: " + encoding, ""});
    }
    AppendBody(Text, encoding, out);
    for (size_t i = 0; i < AttachedFiles.Count(); ++i) {
        AppendPartHeaders(AttachedFiles[i], delimiter, out);
        EncodeAttachmentInto(AttachedFiles[i], out);
    }
    // The closing delimiter is the boundary line followed by "--".
    if (!boundary.empty()) out.insert(out.end(), {"", delimiter + "--", ""});
    // Runs last, over header, text and attachment lines alike, so no line added earlier escapes
    // it. Base64 lines never start with '.', but text lines can.
    for (std::string& line : out) {
        if (!line.empty() && line[0] == '.') line.insert(0, 1, '.');  // SMTP dot-stuffing
    }
    return out;
}
