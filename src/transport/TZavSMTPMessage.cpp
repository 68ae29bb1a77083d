// Sending a TZavMsg: the binding of the SMTP client to the message writer, kept apart
// so the protocol itself depends on lines only.
#include "mime/HeaderUtils.h"
#include "mime/InternetDate.h"
#include "mime/TZavMsg.h"
#include "transport/TZavSMTP.h"
#include "transport/TransportError.h"

bool TZavSMTP::SendMail(TZavMsg& message, const std::string& envelopeSender) {
    if (!connected_) throw ETransportError("Not connected.");
    if (message.From.empty()) throw ETransportError("\"From\" field not specified.");
    if (message.SendTo.empty()) throw ETransportError("\"SendTo\" field not specified.");
    message.Date = FormatInternetDate(Now());
    message.EncodeProgressStep = EncodeProgressStep;
    message.OnEncodeStart = [this](const std::string& name, int64_t bytes) {
        if (OnEncodeStart) OnEncodeStart(*this, name, bytes);
    };
    message.OnEncodeProgress = [this](int percent) {
        if (OnEncodeProgress) OnEncodeProgress(*this, percent);
    };
    message.OnEncodeEnd = [this] {
        if (OnEncodeEnd) OnEncodeEnd(*this);
    };
    TLines lines = message.BuildMessageLines({greetingName_, Host, caps_.EightBitMime});
    // Every recipient in one transaction: the same text for all, BCC in no header.
    std::vector<std::string> recipients;
    for (const std::string* list : {&message.SendTo, &message.CC, &message.BCC})
        for (std::string& address : ParseAddressList(*list))
            recipients.push_back(std::move(address));
    const std::string sender =
        envelopeSender.empty() ? ExtractAddress(message.From, false) : envelopeSender;
    return SendMail(sender, recipients, lines);
}
