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

// Deletes the composition's item from its mailbox; `item` then stores nothing. Failures
// are reported by the data module and leave `item` as it was.
bool DeleteComposition(TDataMain& data, cStoredItem& item);

// The redirected copy of `source`: To becomes `to` (made one line), CC and BCC are kept
// only with `fullRedirect`. What the deliveries of the original wrote is left out: lines
// that are no header field (a mailbox separator "From sender date") and the trace fields
// (Return-Path, Received, Delivered-To, the DKIM and ARC signatures, the verdicts). With a
// `resentFrom` address, Resent-From, Resent-Date (`now`), Resent-To and Resent-Message-ID
// go on top (RFC 5322 3.6.6); older Resent- fields stay below them. Every other field,
// flag, line and attachment stays as it was.
cPR3Message RedirectedRecord(const cPR3Message& source, const std::string& to, bool fullRedirect,
                             const std::string& resentFrom, double now);

// Adds the redirected copy, resent now by `resentFrom`, to the mailbox at `unsentPath`;
// `key` receives its key. Failures are reported by the data module.
bool FileRedirectedMessage(TDataMain& data, const std::string& unsentPath,
                           const cPR3Message& source, const std::string& to, bool fullRedirect,
                           const std::string& resentFrom, std::string& key);
