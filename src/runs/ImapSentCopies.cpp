/*
 * Collects the full text of each sent message and later appends the collection to the account's
 * IMAP Sent folder over one connection. Add must come before Deliver. A successful Deliver empties
 * the collection; a failed one keeps every text, so a later call appends all of them again.
 */
#include "runs/ImapSentCopies.h"

#include <algorithm>

#include "mime/TZavMsg.h"
#include "runs/AccountClients.h"
#include "transport/TZavIMAP.h"

std::string UnstuffedMessageText(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        // A line starting ".." had a dot added by stuffing, so its first character is skipped:
        // "..x" becomes ".x", while a lone "." is kept.
        text.append(line, line.rfind("..", 0) == 0 ? 1 : 0);
        text += "\r\n";
    }
    return text;
}

void TImapSentCopies::Add(TZavMsg& sent) {
    texts_.push_back(UnstuffedMessageText(sent.BuildMessageLines({})));
}

std::string TImapSentCopies::Deliver(const Pump& pump) {
    TZavIMAP imap;
    ApplyImapSettings(imap, account_);
    imap.pump = pump;
    std::vector<TImapFolder> folders;
    if (!imap.Connect() || (!imap.LoggedIn() && !imap.Login()) || !imap.List(folders))
        return imap.LastReplyText();
    const auto sent = std::find_if(folders.begin(), folders.end(),
                                   [](const TImapFolder& f) { return f.Has("\\Sent"); });
    // Without a folder carrying the \Sent attribute, "Sent" is used whether or not the server has
    // it.
    const std::string folder = sent != folders.end() ? sent->Name : "Sent";
    for (const std::string& text : texts_) {
        if (!imap.Append(folder, "\\Seen", text)) return imap.LastReplyText();
    }
    texts_.clear();
    imap.Logout();
    return {};
}
