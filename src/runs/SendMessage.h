// Turning a queued record into the message the SMTP client sends.
#pragma once

#include <string>

#include "mime/TZavMsg.h"

struct cPR3Message;
class TZavSMTP;

// The message to send for a record: From, ReplyTo, SendTo, CC, BCC, Subject, the body
// lines as Text, the record's header lines as ExtraHeaders (the writer leaves out the
// fields it writes itself), the date, and one attachment per path when the record has
// attachments.
void BuildZavMsg(const cPR3Message& rec, TZavMsg& msg);

// Sends `msg` in one transaction to every To, CC and BCC address, with `envelopeSender`
// as MAIL FROM whatever the header From says (empty: the address of From). Dated now.
// Throws ETransportError for a missing From or To and EFileError for an attachment that
// cannot be read, before anything is sent; otherwise returns whether the server took it.
bool SendWithEnvelopeSender(TZavSMTP& smtp, TZavMsg& msg, const std::string& envelopeSender);
