// The mailboxes that the result of a rule refers to.
#pragma once

#include <string>

class TFolderTree;

struct cRuleFolders {
    std::string MailDir;        // the mail folder, with or without a trailing '/'
    std::string InboxFile;      // full path of the Inbox mailbox
    std::string SentItemsFile;  // full path of the "Sent Items" mailbox
};

// The folders of a built folder tree: its mail folder, the Inbox and "Sent Items".
cRuleFolders RuleFoldersOf(const TFolderTree& tree);

// Whether a rule's target mailbox can be used: a regular file exists at `path` (the mail
// folder itself, which an empty destination gives, is no mailbox).
bool IsMailboxFile(const std::string& path);
