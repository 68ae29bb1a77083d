// Where the rules windows find the mailboxes: the mail folder with the Inbox and "Sent
// Items", and the folder tree that the mailbox browser shows.
#pragma once

#include "rules/RuleFolders.h"

class QWidget;
class TFolderTreeModel;

struct TRulePlace {
    cRuleFolders folders;
    // Not owned; null leaves the destination browsers disabled.
    TFolderTreeModel* tree = nullptr;
};

// The place of the program's main window: the one among `widget`'s ancestors, else the
// first top-level one. Without a main window, the mail folder of the locations with no
// tree.
TRulePlace RulePlaceOf(QWidget* widget);
