// TQDB: a keyed store of byte strings ("items") in one container file; every mailbox is
// one. docs/formats/qdb.md describes the container's bytes.
//
// Promises:
// - While a database is open, its changes live in private working files (created
//   exclusively, owner-only, never reachable through a planted link, removed by the
//   system even when the process dies). An unenciphered data section is read from the
//   container as it was opened, and copied out only at the first change. The container
//   is rewritten only by Commit() and Close(), and then atomically: a complete, flushed
//   file replaces it in one rename, so after a crash the container holds either the state
//   of the last commit or the one before it, never a mixture. (A program that rewrites
//   the container in place while it is open is not supported.)
// - A database that was not changed is never rewritten. A read-only database (opened with
//   TQDBOpenMode::ReadOnly, or whose container has no write permission) reads and lists,
//   refuses every change with EQDBReadOnly, and leaves the container byte for byte as it was.
// - Keys are 1 to 255 bytes without a zero byte. Unless the database carries the internal
//   entry "QDBCaseSensitive" with the value 1, keys that differ only in ASCII letter case
//   are the same key; the order never depends on the user's locale.
// - A container opened through a symbolic link is the link's target: it is replaced in
//   the target's folder, its journal lies beside the target, and the link stays. A name
//   that is not a regular file (a folder, a named pipe, a device) is refused by name at
//   once, never waited on.
// - Every failure is an exception of the EQDB family (QdbErrors.h); what() is the text to
//   show. A corrupt container gives "The file <path> is not a valid QDB file" (or another
//   EQDB text), never a crash. A failed open leaves the engine closed.
//
// One engine is used from one thread. Long operations call the pump now and then, so a
// window stays responsive; the pump must not start another operation on the same engine.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "qdb/QdbErrors.h"

class TQDB;

// Asked for the password when a protected container is opened and the engine holds none;
// sets `password` (empty means "no answer", which is refused like a wrong password).
using TQDBPasswordRequest = std::function<void(TQDB& engine, std::string& password)>;

enum class TQDBOpenMode { ReadWrite, ReadOnly };

// The journal that may lie beside the container at `containerPath`.
std::string JournalFileOf(const std::string& containerPath);

// Where an item's payload lies in the data section, and its flags (bit 0 internal,
// bit 1 compressed; other bits are kept as they were read).
struct TIndex {
    int32_t Offset = 0;
    int32_t Size = 0;
    int32_t Flags = 0;
};

// One index entry as it is stored, for listings and diagnostics.
struct TQDBEntryInfo {
    std::string Key;
    TIndex Index;
};

// An item left out because it could not be read, and why.
struct TQDBUnreadable {
    std::string Key;
    std::string Why;
};

struct TQDBCacheStats {
    uint64_t Requests = 0;
    uint64_t Hits = 0;
    uint64_t Evictions = 0;
    size_t BytesHeld = 0;
};

// The full path a container name stands for: an existing file as named, else a name
// without extension gets ".QDB".
std::string ContainerPath(const std::string& path);

class TQDB {
  public:
    TQDB();
    // Closes the open database, writing it back; a failure there is swallowed (call
    // Close() first to see it).
    ~TQDB();
    TQDB(const TQDB&) = delete;
    TQDB& operator=(const TQDB&) = delete;

    // --- opening and closing ---

    // Closes the open database (if any), then opens the named one (ContainerPath),
    // creating an empty container when it does not exist. The same full path as the open
    // one does nothing; an empty path only closes.
    void SetFileName(const std::string& path);
    // Like SetFileName, with the choice of mode. ReadOnly never creates a container.
    void Open(const std::string& path, TQDBOpenMode mode = TQDBOpenMode::ReadWrite);
    // Full path of the open container, or empty.
    const std::string& FileName() const;
    bool IsOpen() const;
    bool ReadOnly() const;
    // Writes the index and, when anything changed since the open or the last commit,
    // assembles the container, then releases everything. The engine is closed afterwards
    // even when this throws (the container then keeps its last committed state).
    void Close();
    // Makes every change so far durable while the database stays open: the container is
    // replaced atomically by one holding the current state (or, when journaled, the
    // changes are appended to the journal and flushed). Does nothing when nothing
    // changed, and on a read-only database (which cannot have changed).
    void Commit();
    // Commits by rewriting the container now, folding the journal into it.
    void Fold();

    // --- journal and ownership ---
    //
    // A database opened for writing holds an advisory lock on its container until it is
    // closed; another process (or engine) that opens it for writing waits up to two
    // seconds, then fails with "<path> is in use by another Post Rider process".
    // Opening always replays the committed changes of a journal beside the container
    // (docs/formats/qdb-journal.md). A journaled engine commits by appending to that
    // journal, so a commit writes about what changed; it folds the journal into the
    // container (one atomic rewrite) when the journal outgrows a quarter of the container
    // (1 to 64 MiB), on CompressAll, on a password change, on Fold(), and on a Close()
    // after 30 seconds without a commit. A fold for the journal's size or an idle close
    // that cannot be written does not fail the commit: it is told (TakeNotice) and tried
    // again later. An engine that is not journaled folds at every
    // commit, as a container without journal always was.
    // Set before opening (or at any time while open).
    void SetJournaled(bool on);
    bool Journaled() const;
    // Whether a journal follows the open container now.
    bool HasJournal() const;
    // What the engine has to tell besides failures: at an open, a journal that did not
    // belong to the container was set aside, or a damaged one was kept aside; at a commit
    // or close, a fold that could not be written was put off (the changes stay safe in
    // the journal). Empty when nothing. Reading it clears it.
    std::string TakeNotice();

    // --- password ---
    //
    // A password seals the container and its journal (docs/formats/qdb.md): keys derived
    // with scrypt once per open (about 0.15 s), AES-256-CTR from fresh nonces at every
    // write, and a MAC that refuses a container with any changed byte as not valid. A
    // wrong password fails the open with EQDBInvalidPW. A container in the scrambled form
    // of older versions is read, and rewritten sealed as soon as it is opened for writing
    // with its password.

    TQDBPasswordRequest OnDemandPassword;
    // At most 255 characters (else EQDBInvalidPW); takes effect at the next commit or
    // close; empty removes the protection then. Forgotten at every close.
    void SetPassword(const std::string& password);
    const std::string& Password() const;

    // --- items ---

    // Adds an item under a new key; it becomes the current item. EQDBIndexError
    // "Duplicate keys are not allowed" when the key is present.
    void AddItem(std::string_view bytes, const std::string& key);
    // Makes the item with this key current and returns true; false changes nothing.
    bool FindKey(const std::string& key);
    // Makes the item at `position` (0 .. ItemCount() - 1) current.
    void SetItemIndex(int position);
    int ItemIndex() const;
    // Key of the current item (empty when there are no items).
    const std::string& CurrentKey() const;
    int ItemCount() const;
    // The current item's plain bytes.
    void GetItem(std::string& out);
    std::string GetItem();
    // At most the first `limit` plain bytes of the current item (all of them when it is
    // shorter), read without the rest where the item is stored uncompressed. Bypasses the
    // item cache, so listing a mailbox neither fills nor empties it.
    void GetItemHead(size_t limit, std::string& out);
    // Replaces the current item's bytes; the key stays. The new payload is written before
    // the entry points at it, so a failed write leaves the old item intact.
    void ChangeItem(std::string_view bytes);
    // Deletes the current item; the one before it becomes current (position 0 stays 0).
    void DeleteItem();
    // Every ordinary key in ascending order.
    void GetKeyList(std::vector<std::string>& out);
    std::vector<std::string> GetKeyList();
    // Stores every item compressed from now on and packs the data section (no gaps). Each
    // item is read and written anew, never in place, so a damaged index cannot make one
    // item overwrite another; the items that cannot be read are left out and returned.
    std::vector<TQDBUnreadable> CompressAll();
    // Writes the index working file now, if anything changed; the container is untouched.
    void SaveIndex();

    // --- settings and diagnostics ---

    // Whether new and changed items are stored compressed (off until CompressAll).
    bool Compression() const;
    void SetCompression(bool on);
    bool CaseSensitive() const;
    // Capacity of the item cache in bytes (65536 by default).
    size_t CacheSize() const;
    void SetCacheSize(size_t bytes);
    TQDBCacheStats CacheStats() const;
    // Entries as stored: internal ones and ordinary ones, each in ascending key order.
    std::vector<TQDBEntryInfo> InternalEntries() const;
    std::vector<TQDBEntryInfo> OrdinaryEntries() const;
    // The plain bytes of an internal entry (never reached through the item operations).
    // Throws EQDBNoData when there is none of that key.
    std::string GetInternalItem(const std::string& key) const;
    // Called by long operations now and then (may be empty).
    void SetPump(std::function<void()> pump);

  private:
    class TImpl;
    std::unique_ptr<TImpl> impl_;
};
