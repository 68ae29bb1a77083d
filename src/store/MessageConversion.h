// The one place where a parsed message becomes a message record and a record becomes
// the message the SMTP client sends. Fetch, send and import all go through it.
#pragma once

#include <string>

#include "mime/TZavMsg.h"
#include "store/cPR3Message.h"

// A parsed message as the store keeps it: its record, and the attachments whose bytes
// are still to be written to files (SaveAttachments).
struct TConvertedMessage {
    cPR3Message Record;
    TAttachedFiles Attachments;
};

// A new record from the parsed message and the account that fetched it (empty for an
// import). The body, the header lines, the texts and the attachments are moved, not
// copied: `msg` is spent. In-Reply-To and References keep their message ids only, the
// References shortened to kMaxReferences. Every text is made single-line; the record is unread and
// dated from the Date header (0 when unreadable). FromName and FromEmail are the first
// mailbox of the From field as ReadMailboxes reads it; a mailbox without a name shows
// its address as the name, and a From field without any mailbox shows as it is.
TConvertedMessage ConvertMessage(TZavMsg&& msg, const std::string& account);

// The message to send for a record: From, ReplyTo, SendTo, CC, BCC, Subject, the
// Message-ID, In-Reply-To and References (an empty id lets the sender make one), the body
// lines as Text, the record's header lines as ExtraHeaders (the writer leaves out the
// fields it writes itself), the date, and one attachment per path when the record has
// attachments, named by AttachmentDeclaredName (a forwarded part keeps its own name).
void BuildZavMsg(const cPR3Message& rec, TZavMsg& msg);
