/*
 * Collects the mail folder, Inbox and Sent Items paths of a folder tree, and checks that a rule's
 * target path names an existing regular file.
 */
#include "rules/RuleFolders.h"

#include <filesystem>
#include <system_error>

#include "store/FolderTree.h"

cRuleFolders RuleFoldersOf(const TFolderTree& tree) {
    cRuleFolders folders;
    folders.MailDir = tree.MailDir();
    // A tree without this special node leaves the path empty.
    if (const TFolderNode* inbox = tree.SpecialNode(npInbox)) {
        folders.InboxFile = tree.GetNodeMailboxFile(*inbox);
    }
    if (const TFolderNode* sent = tree.SpecialNode(npSentItems)) {
        folders.SentItemsFile = tree.GetNodeMailboxFile(*sent);
    }
    return folders;
}

bool IsMailboxFile(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}
