// Where the rules windows find the mailboxes: the mail folder with the Inbox and "Sent
// Items", and the folder tree that the mailbox browser shows. The window that opens a
// rules window hands its place in.
#pragma once

#include "rules/RuleFolders.h"

class TFolderTreeModel;

struct TRulePlace {
    cRuleFolders folders;
    // Not owned; null leaves the destination browsers disabled.
    TFolderTreeModel* tree = nullptr;
};

// The place without a folder tree: the mail folder of the locations.
TRulePlace MailFolderRulePlace();
