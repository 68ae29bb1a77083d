// What the exchange tests share: reading a source whole, and the messages of a mailbox.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "exchange/MailSource.h"
#include "store/TDataMain.h"

inline std::vector<TSourceMessage> ReadAll(IMailSource& source) {
    std::vector<TSourceMessage> all;
    TSourceMessage m;
    while (source.Next(m)) all.push_back(m);
    return all;
}

inline std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text.append(line).append("\n");
    return text;
}

// What a message must keep through an export and an import: its fields, read flag,
// body and number of attachments, as one text.
inline std::string Essence(const cPR3Message& m) {
    return "subject=" + m.Subject + "\nfrom=" + m.From + "\nto=" + m.SendTo + "\ncc=" + m.CC +
           "\nid=" + m.MessageId + "\nhtml=" + std::to_string(m.IsHtml) +
           "\nread=" + std::to_string(m.IsRead) + "\ndate=" + std::to_string(m.Date) +
           "\nattachments=" + std::to_string(m.Attachments.size()) + "\nbody:\n" + Joined(m.Body);
}

// Every message of the mailbox at `path`, read in full, as Essence texts in sorted order.
inline std::vector<std::string> MailboxEssences(const std::string& path) {
    TDataMain data;
    TQDBRef engine;
    std::vector<std::string> out;
    if (!data.OpenMailbox(path, "test", engine, TQDBOpenMode::ReadOnly)) return out;
    std::vector<std::string> keys;
    data.ListMessages(*engine, [&](const std::string& key, cPR3Message&) { keys.push_back(key); });
    for (const std::string& key : keys) {
        cPR3Message m;
        if (data.FetchMessage(*engine, key, -1, true, m)) out.push_back(Essence(m));
    }
    data.CloseAllMailboxes();
    std::sort(out.begin(), out.end());
    return out;
}
