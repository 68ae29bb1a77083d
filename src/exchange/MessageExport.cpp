#include "exchange/MessageExport.h"

#include <algorithm>
#include <cctype>

#include "app/AtomicFile.h"
#include "mime/Base64Stream.h"
#include "mime/HeaderUtils.h"
#include "mime/InternetDate.h"
#include "mime/OutgoingText.h"
#include "mime/TransferDecoding.h"
#include "store/AttachmentFiles.h"

namespace {

using TLineList = std::vector<std::string>;

std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string StoredHeader(const cPR3Message& rec, std::string_view name) {
    std::string line;
    return FindHeader(name, rec.Headers, line) ? line : std::string();
}

bool IsAscii(const TLineList& lines) {
    return std::all_of(lines.begin(), lines.end(), [](const std::string& line) {
        return std::all_of(line.begin(), line.end(),
                           [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    });
}

// The upper-case name of a header line ("CONTENT-TYPE"), empty for a continuation.
std::string FieldName(const std::string& line) {
    if (line.empty() || line[0] == ' ' || line[0] == '\t') return {};
    return Upper(line.substr(0, line.find(':')));
}

// The stored header lines without the fields in `dropped` (with their continuations).
void KeepHeaders(const TLineList& headers, const std::vector<std::string_view>& dropped,
                 TLineList& out) {
    bool dropping = false;
    for (const std::string& line : headers) {
        // An envelope line carried over from an mbox is no header field ("From    :",
        // blanks before the colon, is one).
        if (line.rfind("From ", 0) == 0 && line.find_first_not_of(' ', 4) != line.find(':')) {
            continue;
        }
        const std::string name = FieldName(line);
        if (!name.empty()) {
            dropping = std::find(dropped.begin(), dropped.end(), name) != dropped.end();
        }
        if (!dropping) out.push_back(line);
    }
}

void BuildHeaders(const cPR3Message& rec, TLineList& out) {
    AppendHeader(out, "Date", FormatInternetDate(rec.Date));
    AppendHeader(out, "From", EncodeAddressList(rec.From));
    if (!rec.SendTo.empty()) AppendHeader(out, "To", EncodeAddressList(rec.SendTo));
    if (!rec.CC.empty()) AppendHeader(out, "Cc", EncodeAddressList(rec.CC));
    AppendHeader(out, "Subject", EncodeUnstructured(rec.Subject));
    if (!rec.MessageId.empty()) AppendHeader(out, "Message-ID", rec.MessageId);
}

const char* TextType(const cPR3Message& rec) {
    return rec.IsHtml ? "Content-Type: text/html; charset=UTF-8"
                      : "Content-Type: text/plain; charset=UTF-8";
}

// The fields of a single text part.
void AppendTextFields(const cPR3Message& rec, TLineList& out) {
    out.push_back(TextType(rec));
    out.push_back("Content-Transfer-Encoding: 8bit");
}

std::string NameParameter(const std::string& name) {
    return QuoteString(IsAsciiText(name) ? name : EncodeWords(name));
}

// One Base64 part for an attachment file; false (nothing added) when it cannot be read.
bool AppendAttachment(const std::string& path, const std::string& boundary, TLineList& out,
                      std::vector<std::string>& notes) {
    std::string bytes;
    try {
        bytes = ReadWholeFile(path);
    } catch (const EFileError& e) {
        notes.push_back(std::string("attachment left out: ") + e.what());
        return false;
    }
    // The name the part declared, not the numbered name of the file on disk.
    const std::string name = AttachmentDeclaredName(path);
    out.push_back("--" + boundary);
    out.push_back("Content-Type: " + GetFileContentType(name) + "; name=" + NameParameter(name));
    out.push_back("Content-Transfer-Encoding: base64");
    out.push_back("Content-Disposition: attachment; filename=" + NameParameter(name));
    out.emplace_back();
    const std::string encoded = Base64Encode(bytes);
    size_t pos = 0;
    while (pos < encoded.size()) {
        const size_t end = std::min(encoded.find("\r\n", pos), encoded.size());
        out.push_back(encoded.substr(pos, end - pos));
        pos = end + 2;
    }
    return true;
}

// The parts of a multipart/mixed body after `boundary`: the text, then the attachments.
void AppendMixedBody(const cPR3Message& rec, const std::string& boundary, TLineList& out,
                     std::vector<std::string>& notes) {
    out.push_back("--" + boundary);
    AppendTextFields(rec, out);
    out.emplace_back();
    out.insert(out.end(), rec.Body.begin(), rec.Body.end());
    // The line end before a boundary belongs to the boundary: a text that ends in an
    // empty line needs one more to keep it.
    if (!rec.Body.empty() && rec.Body.back().empty()) out.emplace_back();
    for (const std::string& path : rec.Attachments) AppendAttachment(path, boundary, out, notes);
    out.push_back("--" + boundary + "--");
}

}  // namespace

bool BodyIsVerbatim(const cPR3Message& rec) {
    if (rec.Headers.empty() || (rec.HasAttachments && !rec.Attachments.empty())) return false;
    const std::string type = StoredHeader(rec, "CONTENT-TYPE:");
    if (Upper(GetHeaderParam("CONTENT-TYPE:", type)).rfind("MULTIPART/", 0) == 0) return false;
    const std::string encoding =
        Upper(GetHeaderValue(StoredHeader(rec, "CONTENT-TRANSFER-ENCODING:")));
    if (!encoding.empty() && encoding != "7BIT" && encoding != "8BIT" && encoding != "BINARY") {
        return false;
    }
    std::string charset;
    GetStructuredParam(type, "charset", charset);
    charset = Upper(charset);
    if (charset == "UTF-8") return true;
    return (charset.empty() || charset == "US-ASCII") && IsAscii(rec.Body);
}

TExportedMessage ExportMessage(const cPR3Message& rec) {
    TExportedMessage out;
    TLineList& lines = out.Lines;
    const bool verbatim = BodyIsVerbatim(rec);
    const bool mixed = rec.HasAttachments && !rec.Attachments.empty();
    std::string boundary;
    if (rec.Headers.empty()) {
        BuildHeaders(rec, lines);
    } else {
        std::vector<std::string_view> dropped = {"STATUS", "X-STATUS"};
        if (!verbatim) {
            dropped.insert(dropped.end(),
                           {"MIME-VERSION", "CONTENT-TYPE", "CONTENT-TRANSFER-ENCODING"});
        }
        KeepHeaders(rec.Headers, dropped, lines);
    }
    if (!verbatim) {
        lines.push_back("MIME-Version: 1.0");
        if (mixed) {
            boundary = GenerateBoundary();
            lines.push_back("Content-Type: multipart/mixed; boundary=\"" + boundary + "\"");
        } else {
            AppendTextFields(rec, lines);
        }
    }
    // Last among the fields, so that a message exported again keeps its field order.
    lines.push_back(rec.IsRead ? "Status: RO" : "Status: O");
    lines.emplace_back();
    if (mixed) {
        AppendMixedBody(rec, boundary, lines, out.Notes);
    } else {
        lines.insert(lines.end(), rec.Body.begin(), rec.Body.end());
    }
    return out;
}
