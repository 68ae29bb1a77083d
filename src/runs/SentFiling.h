// Files the messages of a send run once the server accepted them, with one flush of the
// disk per message instead of one for each mailbox involved.
//
// What must be durable before the next message goes out is only that this one was sent.
// So the item is first renamed in the mailbox it was sent from (its key gets the mark
// "#sent") and that mailbox is committed; the copies into the target mailboxes ("Sent
// Items", a rule's target) are committed together now and then, and only after them are
// the marked items deleted. A run cut off at any moment therefore leaves each message
// either unmarked (not yet known as sent: only the message in flight can go out twice)
// or marked, and a marked item is filed again without being sent. A copy already in its
// target (same key, subject, recipients, date and message id) is not made twice.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "rules/OutgoingRules.h"

class IPrompter;
class TDataMain;
class TQDB;
class TRunMailboxes;
struct cPR3Message;

// What became of a message handed to the filing.
enum class TFiling {
    Filed,      // marked and copied; the copies become durable at the next Flush
    Marked,     // durably marked as sent, not filed: the next run files it
    NotMarked,  // the mark could not be saved: as far as the disk knows, it was never sent
};

class TSentFiling {
  public:
    // None is owned; all must outlive the filing. `held` opens (and keeps open) every
    // mailbox the filing touches.
    TSentFiling(TDataMain& data, const cOutgoingRuleList& rules, cRuleFolders folders,
                IPrompter& prompter, TRunMailboxes& held);
    // Flushes what is left.
    ~TSentFiling();
    TSentFiling(const TSentFiling&) = delete;
    TSentFiling& operator=(const TSentFiling&) = delete;

    // Whether `key` carries the mark of a message already sent.
    static bool MarkedSent(const std::string& key);

    // Files the item `key` of `mailboxPath` (record `rec`), which the server accepted or
    // which a cut-off run had marked as sent. The item is first durably marked (or,
    // where it cannot be, moved the way a single message is). Failures are reported.
    TFiling File(const cPR3Message& rec, const std::string& mailboxPath, const std::string& key);
    // Commits the copies made so far, then deletes their marked items. False when a commit
    // failed: the marked items then stay, to be filed by the next run.
    bool Flush();

    // Called when the mark could not be saved; returns whether it made room on the disk,
    // in which case the mark is tried once more.
    std::function<bool()> FreeRoom;

  private:
    bool Mark(TQDB& source, const std::string& key);
    bool CopyInto(const std::string& target, TQDB& source, const std::string& marked,
                  bool recovering);

    TDataMain& data_;
    const cOutgoingRuleList& rules_;
    cRuleFolders folders_;
    IPrompter& prompter_;
    TRunMailboxes& held_;
    // Marked items whose copies are not yet known to be durable: mailbox path and key.
    std::vector<std::pair<std::string, std::string>> filed_;
};
