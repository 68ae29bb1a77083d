// Where the search index of a mail folder lies, and the mailboxes of a mail folder found
// on disk (for programs without a folder tree: postrider-cli).
#pragma once

#include <string>
#include <vector>

// The index file in the mail folder `mailDir`.
std::string SearchIndexFile(const std::string& mailDir);
// Every mailbox file ("*.prm", any case) in `mailDir` and in its ".FLD" folders at any depth,
// in path order.
std::vector<std::string> MailboxFilesIn(const std::string& mailDir);
