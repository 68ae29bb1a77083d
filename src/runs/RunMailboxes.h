// The mailboxes a fetch run stores into, opened once each and kept open for the rest of
// the run, so the run can make them all durable before it lets the server delete.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "store/cRefList.h"

class TDataMain;

// The file of a special mailbox ("Inbox", "Unsent", "Sent Items", ...) in `mailDir`.
std::string SpecialMailboxFile(const std::string& mailDir, const std::string& name);

class TRunMailboxes {
  public:
    // `data` is not owned; `label` names the run to the data module.
    TRunMailboxes(TDataMain& data, std::string label) : data_(data), label_(std::move(label)) {}
    ~TRunMailboxes();
    TRunMailboxes(const TRunMailboxes&) = delete;
    TRunMailboxes& operator=(const TRunMailboxes&) = delete;

    // The mailbox already opened for `path`, or a newly opened one. Null, with the
    // failure reported, when it cannot be opened; such a mailbox is not tried again in
    // this run (its password is not asked for again).
    TQDB* GetQDBForFile(const std::string& path);
    // A mailbox that could not be opened in this run.
    bool Unavailable(const std::string& path) const;
    // Commits every mailbox opened so far; false when any commit failed (reported).
    bool CommitAll();
    // Commits and releases every mailbox; false when anything failed (reported).
    bool CloseAll();

  private:
    TDataMain& data_;
    std::string label_;
    std::vector<std::pair<std::string, TQDBRef>> open_;
    std::vector<std::string> failed_;
};
