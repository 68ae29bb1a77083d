/*
 * Turns one parsed message into a store record and writes its attachments to disk. ConvertMessage
 * copies the header fields and body into a fresh record and flattens its texts to single lines.
 * SaveAttachments then names each file through MakeAttachmentPath, so no existing file is
 * overwritten, and appends each saved path to the record. The attachments folder is created only
 * when the message has something to save.
 */
#include "runs/FetchedMessage.h"

#include "app/ErrorLog.h"
#include "app/Locations.h"
#include "app/Utils.h"
#include "mime/InternetDate.h"
#include "mime/TZavMsg.h"

namespace {

// A parsed name is already a bare file name; an empty one still needs a name on disk.
std::string UsableName(const std::string& name) { return name.empty() ? "attachment" : name; }

// The list shows a sender's name as people read it: "Ann Lee", not "\"Ann Lee\"".
std::string BareDisplayName(const std::string& name) {
    // The size check needs two distinct characters, so a name that is a lone quote mark is
    // returned as it is rather than cut to a negative length.
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
        return name.substr(1, name.size() - 2);
    }
    return name;
}

}  // namespace

cPR3Message ConvertMessage(const TZavMsg& msg, const std::string& account) {
    cPR3Message rec;
    pr3m_Init(rec);
    rec.Subject = msg.Subject;
    rec.From = msg.From;
    rec.FromName = BareDisplayName(DisplayNameOfAddress(msg.From));
    rec.FromEmail = EmailOfAddress(msg.From);
    rec.ReplyTo = msg.ReplyTo;
    rec.SendTo = msg.SendTo;
    rec.CC = msg.CC;
    rec.BCC = msg.BCC;
    rec.MessageId = msg.MessageId;
    rec.Account = account;
    rec.ContentType = msg.ContentType;
    rec.IsHtml = msg.IsHtml;
    rec.HasAttachments = !msg.AttachedFiles.Empty();
    rec.Sender = msg.Sender;
    rec.Date = ParseInternetDate(msg.Date);
    rec.Body = msg.Text;
    rec.Headers = msg.Headers;
    rec.IsRead = false;
    pr3m_MakeSingleLine(rec);
    return rec;
}

std::string MakeAttachmentPath(const std::string& dir, const std::string& name) {
    const std::string folder = AddTrailingBackslash(dir);
    const std::string usable = UsableName(name);
    if (!FileExists(folder + usable)) return folder + usable;
    // rfind takes the last dot, so "a.tar.gz" gives stem "a.tar" and extension ".gz", and its copy
    // is named "a.tar (1).gz".
    const size_t dot = usable.rfind('.');
    // A leading dot starts a hidden name, not an extension.
    const bool hasExtension = dot != std::string::npos && dot > 0;
    const std::string stem = hasExtension ? usable.substr(0, dot) : usable;
    const std::string extension = hasExtension ? usable.substr(dot) : "";
    // The loop has no upper bound and ends at the first free k; a hidden ".profile" has its dot at
    // 0, so it keeps no extension and becomes ".profile (1)".
    for (int k = 1;; ++k) {
        std::string candidate = folder + stem + " (" + std::to_string(k) + ")" + extension;
        if (!FileExists(candidate)) return candidate;
    }
}

bool SaveAttachments(const TZavMsg& msg, cPR3Message& rec, const std::string& dir) {
    if (!msg.AttachedFiles.Empty() && !FolderExists(dir)) ForceDirectories(dir);
    for (size_t i = 0; i < msg.AttachedFiles.Count(); ++i) {
        const TAttachedFile& item = msg.AttachedFiles[i];
        const std::string path = MakeAttachmentPath(dir, item.FileName);
        // On a failed save the function returns at once: files saved before it stay on disk and
        // listed in rec.Attachments, and later attachments are not tried.
        try {
            item.SaveToFile(path);
        } catch (const std::exception& e) {
            ReportError(QuoteFailure(e.what()) + " has occured while saving an attachment to " +
                        path);
            return false;
        }
        // A path is recorded only after its file was written.
        rec.Attachments.push_back(path);
    }
    return true;
}
