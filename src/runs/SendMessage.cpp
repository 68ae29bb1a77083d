/*
 * Copies a stored record's fields into a TZavMsg and sends such a message over an SMTP client that
 * is already connected. SendWithEnvelopeSender checks the connection, From and SendTo, dates the
 * message anew and builds its lines from the local host name, the server host and whether the
 * server offers 8BITMIME. It then hands every To, CC and BCC address to SendMail in one
 * transaction.
 */
#include "runs/SendMessage.h"

#include <unistd.h>

#include "mime/HeaderUtils.h"
#include "mime/InternetDate.h"
#include "store/cPR3Message.h"
#include "transport/TZavSMTP.h"
#include "transport/TransportError.h"

namespace {

// The host part of new Message-Ids.
std::string LocalHostName() {
    char name[256] = {};
    // Passing one byte less than the zeroed buffer keeps a terminating zero even when the name is
    // cut short. An error or an empty name gives "localhost".
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
    return name;
}

}  // namespace

void BuildZavMsg(const cPR3Message& rec, TZavMsg& msg) {
    if (rec.HasAttachments) {
        for (const std::string& path : rec.Attachments) msg.AttachedFiles.Add(path);
    }
    msg.Date = FormatInternetDate(rec.Date);
    msg.From = rec.From;
    msg.ReplyTo = rec.ReplyTo;
    msg.SendTo = rec.SendTo;
    msg.CC = rec.CC;
    msg.BCC = rec.BCC;
    msg.Subject = rec.Subject;
    msg.Text = rec.Body;
    msg.ExtraHeaders = rec.Headers;
}

bool SendWithEnvelopeSender(TZavSMTP& smtp, TZavMsg& msg, const std::string& envelopeSender) {
    if (!smtp.Connected()) throw ETransportError("Not connected.");
    if (msg.From.empty()) throw ETransportError("\"From\" field not specified.");
    if (msg.SendTo.empty()) throw ETransportError("\"SendTo\" field not specified.");
    // Replaces the record's date that BuildZavMsg set, so the message carries the moment of
    // sending.
    msg.Date = FormatInternetDate(Now());
    msg.EncodeProgressStep = smtp.EncodeProgressStep;
    const TLines lines = msg.BuildMessageLines({LocalHostName(), smtp.Host, smtp.Offers8BitMime()});
    std::vector<std::string> recipients;
    for (const std::string* list : {&msg.SendTo, &msg.CC, &msg.BCC}) {
        for (std::string& address : ParseAddressList(*list))
            recipients.push_back(std::move(address));
    }
    const std::string sender =
        envelopeSender.empty() ? ExtractAddress(msg.From, false) : envelopeSender;
    return smtp.SendMail(sender, recipients, lines);
}
