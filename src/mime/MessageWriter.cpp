// Turning a TZavMsg into the lines sent after DATA.
#include <algorithm>
#include <cstring>
#include <fstream>

#include "app/AtomicFile.h"
#include "mime/Base64Stream.h"
#include "mime/HeaderUtils.h"
#include "mime/OutgoingText.h"
#include "mime/TZavMsg.h"

namespace {

const char kMailer[] = "Post Rider";
constexpr size_t kMaxBodyLine = 998;

// Header fields the writer makes itself; received copies of them in ExtraHeaders are
// left out so no field appears twice. Bcc is never written at all.
bool WriterOwnsField(std::string_view line) {
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) return false;
    const std::string name = LowerCase(Trim(line.substr(0, colon)));
    static const char* const kOwned[] = {"message-id", "in-reply-to", "date",         "x-priority",
                                         "from",       "reply-to",    "x-mailer",     "to",
                                         "cc",         "bcc",         "mime-version", "subject"};
    if (name.rfind("content-", 0) == 0) return true;
    return std::any_of(std::begin(kOwned), std::end(kOwned),
                       [&](const char* owned) { return name == owned; });
}

void AppendExtraHeaders(const TLines& extra, TLines& out) {
    bool skipping = false;
    for (const std::string& raw : extra) {
        const std::string line = OneLine(raw);
        if (Trim(line).empty()) continue;  // an empty line would end the header block
        const bool continuation = line[0] == ' ' || line[0] == '\t';
        if (!continuation) skipping = WriterOwnsField(line) || line.find(':') == std::string::npos;
        if (!skipping) out.push_back(line);
    }
}

std::string FromValue(const TZavMsg& msg, const TBuildOptions& options) {
    if (msg.UserName.empty()) return EncodeAddressList(msg.From);
    const std::string name =
        IsAsciiText(msg.UserName) ? QuoteString(msg.UserName) : EncodeWords(OneLine(msg.UserName));
    const std::string address =
        msg.From.find('@') != std::string::npos ? msg.From : msg.From + "@" + options.SmtpHost;
    return name + " <" + OneLine(address) + ">";
}

bool NeedsQuotedPrintable(const TLines& text, bool eightBitAllowed) {
    return std::any_of(text.begin(), text.end(), [&](const std::string& line) {
        return line.size() > kMaxBodyLine || (!eightBitAllowed && !IsAsciiText(line));
    });
}

// Encodes the body lines; returns the transfer encoding name.
std::string EncodeBody(const TZavMsg& msg, bool eightBitMime, TLines& body) {
    if (msg.TextEncoding == TTextEncoding::teBase64) {
        std::string joined;
        for (const std::string& line : msg.Text) joined += line + "\r\n";
        std::string encoded = Base64Encode(joined);
        size_t start = 0;
        while (start < encoded.size()) {
            const size_t end = std::min(encoded.find("\r\n", start), encoded.size());
            body.push_back(encoded.substr(start, end - start));
            start = end + 2;
        }
        return "base64";
    }
    if (NeedsQuotedPrintable(msg.Text, eightBitMime)) {
        for (const std::string& line : msg.Text) AppendQuotedPrintable(line, body);
        return "quoted-printable";
    }
    body = msg.Text;
    return "8Bit";
}

std::string FileNameParams(const std::string& fileName, const char* key) {
    const std::string name = OneLine(fileName);
    if (IsAsciiText(name)) return std::string(key) + "=" + QuoteString(name);
    return std::string(key) + "=" + QuoteString(EncodeWords(name));
}

// Appends a line to the result, collecting Base64 text into 76-character lines.
class LineTarget : public TStreamTarget {
  public:
    explicit LineTarget(TLines& lines) : lines_(lines) {}
    void Write(const char* data, size_t count) override {
        for (size_t i = 0; i < count; ++i) {
            if (data[i] == '\r') continue;
            if (data[i] == '\n') {
                lines_.push_back(std::move(current_));
                current_.clear();
            } else {
                current_.push_back(data[i]);
            }
        }
    }
    void Flush() {
        if (!current_.empty()) lines_.push_back(std::move(current_));
        current_.clear();
    }

  private:
    TLines& lines_;
    std::string current_;
};

}  // namespace

void TZavMsg::EncodeAttachment(TAttachedFile& item) {
    std::ifstream in(item.PathName, std::ios::binary);
    if (!in) throw EFileError("cannot open " + item.PathName + ": " + std::strerror(errno));
    in.seekg(0, std::ios::end);
    const int64_t size = static_cast<int64_t>(in.tellg());
    in.seekg(0, std::ios::beg);
    item.EncodedLines.clear();
    item.EncodedLines.reserve(static_cast<size_t>(size / 57 + 1));
    LineTarget target(item.EncodedLines);
    TBase64EncodingStream encoder(target);
    if (OnEncodeStart) OnEncodeStart(item.FileName, size);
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
        percent = size == 0 ? 100 : static_cast<int>((done * 100 + size / 2) / size);
        if (percent >= threshold) {
            if (OnEncodeProgress) OnEncodeProgress(percent);
            while (threshold <= percent) threshold += step;
        }
        if (got < block.size()) break;
    }
    if (percent < 100 && OnEncodeProgress) OnEncodeProgress(100);
    encoder.Finish();
    target.Flush();
    if (OnEncodeEnd) OnEncodeEnd();
}

TLines TZavMsg::BuildMessageLines(const TBuildOptions& options) {
    TLines head, body;
    AppendHeader(head, "Message-Id", GenerateMessageId(options.LocalHostName));
    if (!InReplyTo.empty()) AppendHeader(head, "In-Reply-To", InReplyTo);
    AppendHeader(head, "Date", Date);
    AppendHeader(head, "X-Priority", std::to_string(static_cast<int>(Priority) + 1));
    AppendHeader(head, "From", FromValue(*this, options));
    if (!ReplyTo.empty()) AppendHeader(head, "Reply-To", EncodeAddressList(ReplyTo));
    AppendHeader(head, "X-Mailer", kMailer);
    AppendHeader(head, "To", EncodeAddressList(SendTo));
    if (!CC.empty()) AppendHeader(head, "CC", EncodeAddressList(CC));
    AppendHeader(head, "MIME-Version", "1.0");
    const std::string encoding = EncodeBody(*this, options.Server8BitMime, body);
    AppendHeader(head, "Subject",
                 TextEncoding == TTextEncoding::teBase64 && !Subject.empty()
                     ? EncodeWords(OneLine(Subject))
                     : EncodeUnstructured(Subject));
    const std::string textType = "Text/Plain; charset=UTF-8";
    if (AttachedFiles.Empty()) {
        AppendHeader(head, "Content-Type", textType);
        AppendHeader(head, "Content-Transfer-Encoding", encoding);
    } else {
        const std::string boundary = GenerateBoundary();
        const std::string delimiter = "--" + boundary;
        AppendHeader(head, "Content-Type", "multipart/mixed; boundary=\"" + boundary + "\"");
        TLines parts{delimiter, "Content-Type: " + textType,
                     "Content-Transfer-Encoding: " + encoding, ""};
        parts.insert(parts.end(), std::make_move_iterator(body.begin()),
                     std::make_move_iterator(body.end()));
        for (size_t i = 0; i < AttachedFiles.Count(); ++i) {
            TAttachedFile& item = AttachedFiles[i];
            parts.push_back(delimiter);
            AppendHeader(parts, "Content-Type",
                         OneLine(item.ContentType) + "; " + FileNameParams(item.FileName, "name"));
            parts.push_back("Content-Transfer-Encoding: base64");
            AppendHeader(parts, "Content-Disposition",
                         "inline; " + FileNameParams(item.FileName, "FileName"));
            parts.push_back("");
            EncodeAttachment(item);
            parts.insert(parts.end(), std::make_move_iterator(item.EncodedLines.begin()),
                         std::make_move_iterator(item.EncodedLines.end()));
            item.EncodedLines.clear();
        }
        parts.insert(parts.end(), {"", delimiter + "--", ""});
        body = std::move(parts);
    }
    AppendExtraHeaders(ExtraHeaders, head);
    head.push_back("");
    head.insert(head.end(), std::make_move_iterator(body.begin()),
                std::make_move_iterator(body.end()));
    for (std::string& line : head) {
        if (!line.empty() && line[0] == '.') line.insert(0, 1, '.');
    }
    return head;
}
