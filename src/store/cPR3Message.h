// The message record: what one mailbox item holds, and its stored bytes.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

using TLineList = std::vector<std::string>;

// One message. A plain value: copying it copies the texts, the flags, the date and the
// three line lists (the copies are independent; nothing is shared or released twice).
//
// The twelve texts are single lines. Whoever fills a record should pass received text
// through pr3m_SingleLine; pr3m_SaveToStream turns any CR or LF left in them into a blank
// so that no text can shift the fields stored after it.
struct cPR3Message {
    std::string Subject;
    std::string From;       // the whole From header: name and address
    std::string FromName;   // display-name part of From
    std::string FromEmail;  // address part of From
    std::string ReplyTo;
    std::string SendTo;  // To recipients
    std::string CC;
    std::string BCC;
    std::string MessageId;
    std::string Account;      // account that fetched it or is to send it
    std::string ContentType;  // "Text/Plain" in a fresh record
    std::string Sender;
    // Whom the message answers: the In-Reply-To and References ids, blank-separated.
    // Stored as tagged lines after the fifteenth header line, only when not empty.
    std::string InReplyTo;
    std::string References;
    bool IsHtml = false;
    bool IsRead = false;
    bool HasAttachments = false;
    double Date = 0;    // days since 30 December 1899, local time; the fraction is the time of day
    TLineList Body;     // the body text (HTML source when IsHtml)
    TLineList Headers;  // the raw header lines as received
    TLineList Attachments;  // full paths of the saved attachment files
};

// A stored item that is too short for the header length, header text or date it claims.
class EMessageRecord : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Empties the texts and lists, then sets ContentType to "Text/Plain", Date to now and the
// three flags to false.
void pr3m_Init(cPR3Message& rec);

// The stored form of `rec` with a new boundary line. Never fails.
std::string pr3m_SaveToStream(const cPR3Message& rec);

// Fills `rec` from a stored item. With `full` false only the texts, flags and date are
// read and the lists stay empty (what the message list needs). After the fifteenth header
// line only the tagged In-Reply-To and References lines are read, other lines are ignored; a list
// whose closing boundary is missing ends with the item. Throws EMessageRecord when the item is
// shorter than its header length and date need; `rec` is then initialized but incomplete.
void pr3m_LoadFromStream(std::string_view item, bool full, cPR3Message& rec);

// The bytes of a stored item that a header-only read needs (header length, header text and
// date), judged from the item's first bytes `head`; 0 when `head` is too short to tell.
size_t pr3m_HeaderPartSize(std::string_view head);

// Releases the record's lists (they become empty). Never fails.
void pr3m_Dispose(cPR3Message& rec);

// A new boundary line: "!PostRider3_xMailBoundary" + n + "_" + n, n a clock-seeded signed
// 32-bit number.
std::string pr3m_NewBoundary();

// `text` with every CR and LF replaced by a blank: for filling the twelve texts.
std::string pr3m_SingleLine(std::string_view text);

// Passes all twelve texts of `rec`, In-Reply-To and References through pr3m_SingleLine.
void pr3m_MakeSingleLine(cPR3Message& rec);

// The current local date and time as a record date value.
double pr3m_Now();

// Splits `text` into lines ending at CR, LF or CR LF; a last line without a break counts,
// an empty text has no lines.
TLineList pr3m_SplitLines(std::string_view text);
