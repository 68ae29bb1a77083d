// The conversation view of a mailbox without its drawing: the mailbox's messages grouped
// into threads (TThreadIndex), with the user's own answers from "Sent Items" among them as
// read-only rows, threads newest first. Everything comes from header-only reads.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "store/MessageListController.h"
#include "store/ThreadIndex.h"

class IniFile;
class TQDB;

// One message of the view: its list row, and whether it lies in "Sent Items" (shown to
// complete a conversation; opened from there, never changed from here).
struct cConversationRow {
    cMessageRow Row;
    bool FromSent = false;
};

// A thread as shown: row numbers (into Row()) in tree order with their depths, how many
// messages it holds and how many of the mailbox's own are unread, and its newest date.
struct cConversation {
    std::vector<int> Rows;
    std::vector<int> Depths;
    int Unread = 0;
    double Newest = 0;
};

// Where a message is shown: its thread and its place in it.
struct cConversationPlace {
    int Thread = -1;
    int Entry = -1;
    bool operator==(const cConversationPlace&) const = default;
};

class TConversationList {
  public:
    // `prefixes`: the configured reply and forward prefixes, for the subject fallback.
    explicit TConversationList(std::vector<std::string> prefixes = {});

    // Reads every message of `shown` and, when given, of `sent` (the "Sent Items" mailbox;
    // null when the shown mailbox is that one, or there is none) and groups them. A message
    // that cannot be read is left out. Only threads with a message of `shown` are kept.
    void Load(TQDB& shown, TQDB* sent);
    void Clear();

    // A message stored in the shown mailbox (`fromSent` false) or in "Sent Items" joins its
    // thread; the threads are grouped again.
    void Add(const std::string& key, const cPR3Message& rec, bool fromSent);
    // The shown mailbox's messages with these keys left it.
    void Remove(const std::vector<std::string>& keys);
    // A message of the shown mailbox was marked read or unread.
    void SetRead(const std::string& key, bool read);

    const std::vector<cConversation>& Threads() const { return threads_; }
    const cConversationRow& Row(int row) const { return rows_[static_cast<size_t>(row)]; }
    // Where the shown mailbox's message `key` is; nothing when it is not shown.
    std::optional<cConversationPlace> PlaceOf(const std::string& key) const;
    // The first unread message of the shown mailbox after `from` (threads in order, each in
    // tree order), wrapping round to the top; nothing when none is unread.
    std::optional<cConversationPlace> NextUnread(cConversationPlace from) const;

  private:
    // Keeps the row only; AddRow also gives it to the index.
    int KeepRow(const std::string& key, const cPR3Message& rec, bool fromSent);
    int AddRow(const std::string& key, const cPR3Message& rec, bool fromSent);
    void Group();

    TThreadIndex index_;
    std::vector<cConversationRow> rows_;  // by slot; a removed row keeps its slot, unkeyed
    std::unordered_map<std::string, int> slotOfKey_;  // the shown mailbox's rows
    std::vector<cConversation> threads_;
};

// Whether the mailbox `relativePath` (as the folder tree names it below the mail folder)
// is shown as conversations: the options file's "[ConversationView]" section, one key per
// mailbox; missing means the flat list.
bool ReadConversationView(const IniFile& options, const std::string& relativePath);
void WriteConversationView(IniFile& options, const std::string& relativePath, bool on);
