#include "store/MessageConversion.h"

#include "mime/HeaderUtils.h"
#include "mime/InternetDate.h"
#include "mime/MessageReferences.h"
#include "store/AttachmentFiles.h"

namespace {

// The first mailbox of the From field as written (encoded words still encoded, so a
// decoded name cannot pose as an address). Without a From field, the sender of a
// mailbox separator line ("From ann@example.org Mon Jan  1 ...") is its first word.
std::vector<TMailbox> ReadSender(const TZavMsg& msg) {
    std::string line;
    if (FindHeader("FROM:", msg.Headers, line)) return ReadMailboxes(GetHeaderValue(line));
    const std::string_view from = msg.From;
    return ReadMailboxes(from.substr(0, from.find(' ')));
}

void FillSender(const TZavMsg& msg, cPR3Message& rec) {
    std::vector<TMailbox> boxes = ReadSender(msg);
    if (boxes.empty()) {
        rec.FromName = msg.From;
        return;
    }
    TMailbox& first = boxes.front();
    rec.FromEmail = std::move(first.Address);
    rec.FromName = first.Name.empty() ? rec.FromEmail : std::move(first.Name);
}

}  // namespace

TConvertedMessage ConvertMessage(TZavMsg&& msg, const std::string& account) {
    TConvertedMessage out;
    cPR3Message& rec = out.Record;
    pr3m_Init(rec);
    FillSender(msg, rec);
    rec.Subject = std::move(msg.Subject);
    rec.From = std::move(msg.From);
    rec.ReplyTo = std::move(msg.ReplyTo);
    rec.SendTo = std::move(msg.SendTo);
    rec.CC = std::move(msg.CC);
    rec.BCC = std::move(msg.BCC);
    rec.MessageId = std::move(msg.MessageId);
    rec.InReplyTo = JoinMessageIds(ReadMessageIds(msg.InReplyTo));
    rec.References = NormalizeReferences(msg.References);
    rec.Account = account;
    rec.ContentType = std::move(msg.ContentType);
    rec.IsHtml = msg.IsHtml;
    rec.HasAttachments = !msg.AttachedFiles.Empty();
    rec.Sender = std::move(msg.Sender);
    rec.Date = ParseInternetDate(msg.Date);
    rec.Body = msg.Text.ToVector();
    msg.Text.Release();
    rec.Headers = std::move(msg.Headers);
    rec.IsRead = false;
    pr3m_MakeSingleLine(rec);
    out.Attachments = std::move(msg.AttachedFiles);
    return out;
}

void BuildZavMsg(const cPR3Message& rec, TZavMsg& msg) {
    if (rec.HasAttachments) {
        // A saved part goes out under the name it came with, not its file's numbered one.
        for (const std::string& path : rec.Attachments) {
            msg.AttachedFiles.Add(path).FileName = AttachmentDeclaredName(path);
        }
    }
    msg.Date = FormatInternetDate(rec.Date);
    msg.From = rec.From;
    msg.ReplyTo = rec.ReplyTo;
    msg.SendTo = rec.SendTo;
    msg.CC = rec.CC;
    msg.BCC = rec.BCC;
    msg.Subject = rec.Subject;
    msg.MessageId = rec.MessageId;
    msg.InReplyTo = rec.InReplyTo;
    msg.References = rec.References;
    msg.Text = TTextLines(rec.Body);
    msg.ExtraHeaders = rec.Headers;
}
