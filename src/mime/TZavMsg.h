// The in-memory Internet message: what the parser fills from received mail and what
// the writer turns into the lines sent after DATA.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mime/TextLines.h"

// Lines of text without their line ends.
using TLines = std::vector<std::string>;

enum class TPriority { prHighest, prHigh, prNormal, prLow, prLowest };
enum class TTextEncoding { te8Bit, teBase64 };

// One attachment. For received mail `Data` holds the decoded bytes; for outgoing mail
// `PathName` names the file and `EncodedLines` receives its Base64 lines.
class TAttachedFile {
  public:
    std::string FileName;  // name without any path; safe as a file name (see Parse)
    std::string PathName;  // the name the item was added with
    TLines EncodedLines;   // outgoing: the Base64 lines made by EncodeAttachment
    std::string Data;      // the decoded content (raw bytes, never converted)
    bool HasData = false;  // Data was filled by a parse
    // Lower case. Received: the part's declared type, or the name's extension
    // (GetFileContentType) when it declared none or application/octet-stream.
    // Outgoing: from the name's extension.
    std::string ContentType;
    // Received: the part's Content-ID without its angle brackets (what an HTML body names
    // after "cid:"), empty when it has none.
    std::string ContentId;

    // Writes Data to `path` (created or replaced). Throws std::runtime_error("Invalid op.")
    // when the item holds no data, EFileError when the file cannot be written.
    void SaveToFile(const std::string& path) const;
};

// The attachments of a message in order. Items live as long as the collection, and a
// reference to an item stays valid while more items are added.
class TAttachedFiles {
  public:
    // A new item with FileName = `name` without its path, PathName = `name` and the
    // ContentType of its extension.
    TAttachedFile& Add(const std::string& name);
    size_t Count() const { return items_.size(); }
    bool Empty() const { return items_.empty(); }
    TAttachedFile& operator[](size_t index) { return *items_.at(index); }
    const TAttachedFile& operator[](size_t index) const { return *items_.at(index); }
    void Clear() { items_.clear(); }

  private:
    std::vector<std::unique_ptr<TAttachedFile>> items_;
};

// What the writer needs to know about the sending side.
struct TBuildOptions {
    std::string LocalHostName;    // host part of the new Message-Id
    std::string SmtpHost;         // stands in for the domain of a From without "@"
    bool Server8BitMime = false;  // the server offered 8BITMIME: non-ASCII text may go 8-bit
};

// The longest header field a parse keeps, continuation lines included; the rest is cut,
// so one hostile field cannot exhaust memory.
inline constexpr size_t kMaxHeaderFieldBytes = 1 << 20;

class TZavMsg {
  public:
    // Header fields. Text is UTF-8 after a parse (encoded words and 8-bit bytes converted).
    TPriority Priority = TPriority::prNormal;  // written as X-Priority 1..5
    std::string UserName;                      // display name for From when writing
    std::string From;
    std::string Sender;  // formatted address list
    std::string MessageId;
    std::string InReplyTo;
    std::string References;  // the message ids of the References field, blank-separated
    std::string ReturnPath;
    std::string ReplyTo;  // formatted address list
    std::string SendTo;   // the To value as received, encoded words decoded
    std::string CC;       // formatted address list
    std::string BCC;      // only written into the envelope by the sender; never read
    std::string Date;     // the Date header text (ParseInternetDate turns it into a value)
    std::string Subject;

    TTextLines Text;      // body lines (UTF-8)
    TLines ExtraHeaders;  // header lines appended when writing
    TAttachedFiles AttachedFiles;

    std::string ContentType;              // upper case; "TEXT/PLAIN" when missing
    std::string ContentTransferEncoding;  // upper case; "7BIT" when missing
    // True when the body lines are HTML source: the message is text/html, or every text
    // part taken into Text was HTML (an HTML-only alternative, for instance).
    bool IsHtml = false;
    TLines Headers;  // the header lines of the message as received (UTF-8)
    // What a parse had to change to keep the message within bounds (a header field cut
    // to kMaxHeaderFieldBytes), for the reader's error list.
    TLines ParseNotes;

    std::string CharSet = "UTF-8";  // the writer always declares UTF-8: text here is UTF-8
    int32_t Size = 0;               // size the POP3 server reported
    std::string Uidl;               // unique id from the POP3 server
    TLines RawMail;                 // header lines, an empty line, the body
    bool ClearRawMailAfterParse = true;
    TTextEncoding TextEncoding = TTextEncoding::te8Bit;

    // Progress of EncodeAttachment: start(file name, size in bytes), progress(percent), end.
    int EncodeProgressStep = 10;
    std::function<void(const std::string&, int64_t)> OnEncodeStart;
    std::function<void(int)> OnEncodeProgress;
    std::function<void()> OnEncodeEnd;

    // Reads RawMail and fills the header fields, Headers, ContentType,
    // ContentTransferEncoding, IsHtml, Text and AttachedFiles. Never rejects a message
    // and never throws for its content: it gives the best reading it can. Parse a
    // message object once; fields are not cleared first.
    void Parse();
    // The same from the whole message text (CR LF, LF or CR line ends); RawMail is not
    // touched. This is what Parse uses after joining RawMail.
    void ParseRaw(std::string_view raw);

    // The lines to send after DATA: header lines, an empty line, the body. The lines are
    // dot-stuffed already; no header value carries CR or LF. The Message-Id is MessageId
    // when set, else a new one. Reads the attachment files (EncodeAttachment); throws
    // EFileError when one cannot be read.
    TLines BuildMessageLines(const TBuildOptions& options);
    // Fills `item.EncodedLines` with the Base64 lines (76 characters) of the file
    // `item.PathName`, reading it in blocks. Throws EFileError when it cannot be read.
    void EncodeAttachment(TAttachedFile& item);

  private:
    // EncodeAttachment appending to `out` (the writer's own list of lines).
    void EncodeAttachmentInto(TAttachedFile& item, TLines& out);
};
