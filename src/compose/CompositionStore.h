// Filing a composition as an item of a mailbox, and the readdressed copy of "Redirect".
#pragma once

#include <string>

#include "store/cPR3Message.h"

class TDataMain;

// Where a composition's item lies once it was stored.
struct cStoredItem {
    bool StoredInMailbox = false;
    std::string MailboxPath;
    std::string Key;
};

// Stores `rec` as the composition's item. Not stored yet: it is added to `targetPath`
// and `item` records where. Stored: the item is rewritten in its mailbox; an item that
// vanished meanwhile (moved or deleted from the main window) is added there anew under
// a new key. Failures are reported by the data module; false leaves `item` as it was.
bool StoreComposition(TDataMain& data, cStoredItem& item, const std::string& targetPath,
                      const cPR3Message& rec);

// The redirected copy of `source`: To becomes `to` (made one line), CC and BCC are kept
// only with `fullRedirect`; every other field, flag, line and attachment stays.
cPR3Message RedirectedRecord(const cPR3Message& source, const std::string& to, bool fullRedirect);

// Adds the redirected copy to the mailbox at `unsentPath`; `key` receives its key.
// Failures are reported by the data module.
bool FileRedirectedMessage(TDataMain& data, const std::string& unsentPath,
                           const cPR3Message& source, const std::string& to, bool fullRedirect,
                           std::string& key);
