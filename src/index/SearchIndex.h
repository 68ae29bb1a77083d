// The search index file: for every indexed mailbox its path and the stamp of the state
// that was read (MailboxStamp), for every message its key, where its item lay (offset,
// size, flags: a changed item lies elsewhere) and its folded texts in an FTS5 table with
// the trigram tokenizer, which finds any piece of text of three characters or more.
//
// The text table keeps no copy of the texts, only what finds them. A message taken out
// leaves its entries behind, unreachable: message ids are never used twice, and a lookup
// only names messages that are still listed. The file is always safe to throw away: one
// that is damaged or of another layout is replaced by an empty one when it is opened.
//
// One connection per thread. Failures throw ESearchIndex (Sqlite.h).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "find/FindIndex.h"
#include "index/IndexText.h"
#include "index/Sqlite.h"

struct TIndexedMailbox {
    int64_t Id = 0;
    std::string Stamp;  // empty: not indexed as it is (cannot be read by the index)
    bool CaseSensitive = false;
};

struct TIndexedItem {
    int64_t Id = 0;
    int64_t Offset = 0;
    int64_t Size = 0;
    int64_t Flags = 0;
    uint64_t Digest = 0;
};

// A search of one mailbox in index terms: the folded text, the fields, and whether every
// candidate must be tested against the message (a search with case).
struct TIndexQuery {
    std::string Folded;
    bool Subject = true;
    bool Author = false;
    bool Body = false;
    bool CheckAll = false;
};

class TSearchIndex {
  public:
    // Opens the file, creating it when `create`; a damaged file or one of another layout is
    // then replaced by an empty one. Without `create` the file is only read as it is: a
    // missing one throws, a damaged one or one of another layout throws with Damaged().
    TSearchIndex(const std::string& path, bool create);

    const std::string& Path() const { return path_; }
    TSqlite& Db() { return *db_; }

    std::optional<TIndexedMailbox> Mailbox(const std::string& path);
    // The mailbox's row, made (not yet indexed) when there is none.
    TIndexedMailbox EnsureMailbox(const std::string& path);
    void SetMailboxState(int64_t id, const std::string& stamp, bool caseSensitive);
    void RemoveMailbox(int64_t id);
    std::vector<std::string> MailboxPaths();

    std::unordered_map<std::string, TIndexedItem> Items(int64_t mailbox);
    void PutItem(int64_t mailbox, const std::string& key, const TIndexedItem& place,
                 const TIndexText& text);
    void MoveItem(int64_t id, const TIndexedItem& place);
    void RemoveItem(int64_t id);

    // The candidates of the mailbox in key order, or nullopt when the index does not hold
    // it in the state `stamp` (read it within the same read transaction as the answer).
    std::optional<TIndexAnswer> Lookup(const std::string& path, const std::string& stamp,
                                       const TIndexQuery& query);

    // Deletes an index file with SQLite's files beside it.
    static void DiscardFile(const std::string& path);
    // Closes the file and deletes it.
    void Discard();

  private:
    void Open(bool create);
    void MakeLayout();

    std::string path_;
    std::optional<TSqlite> db_;
    // Statements of PutItem, made at its first call (finalized before the file closes).
    std::unique_ptr<TSqlStatement> addItem_;
    std::unique_ptr<TSqlStatement> addText_;
};
