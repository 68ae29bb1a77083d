// A stored message record as an Internet message again, for export.
#pragma once

#include <string>
#include <vector>

#include "store/cPR3Message.h"

// The lines of the message (without line ends) and what could not be carried over.
struct TExportedMessage {
    std::vector<std::string> Lines;  // header lines, an empty line, the body lines
    std::vector<std::string> Notes;  // e.g. an attachment file that is gone
};

// The record keeps the message's header lines as received, and its body as read text.
// Where that text is still the body as received (one part, not transfer-encoded, ASCII
// or declared UTF-8, no attachments), the message is written with its own bytes: the
// header lines and body lines as stored. Otherwise the header lines are kept but the MIME
// fields are written anew for the stored text (UTF-8, 8bit) and the attachment files,
// which are attached again in Base64 (a file that is gone is noted and left out).
// "Status:" and "X-Status:" are always replaced by one "Status:" line for the read flag
// ("RO" read, "O" unread). A record without header lines (written here, not received)
// gets Date, From, To, Cc, Subject and Message-ID from its fields.
TExportedMessage ExportMessage(const cPR3Message& rec);

// True when ExportMessage writes the stored body lines under the stored MIME fields.
bool BodyIsVerbatim(const cPR3Message& rec);
