// Message operations of the data module: add, fetch, modify, delete, move, empty.
#include <algorithm>
#include <random>

#include "app/ErrorLog.h"
#include "qdb/TQDB.h"
#include "store/BusyScope.h"
#include "store/FolderTree.h"
#include "store/IStoreView.h"
#include "store/MoveRecord.h"
#include "store/TDataMain.h"

namespace {

// Every key GenerateMessageKey makes for AddMessage starts with this; a decimal number follows.
constexpr char kMessageKeyPrefix[] = "PR35Msg_";
// Width of the random draw: the first candidate number is the item count plus 0 to 24999, so 40
// items and a draw of 100 give candidate 140.
constexpr int kKeyRandomRange = 25000;

// Keys compare as the engine compares them: ASCII letters alike unless case-sensitive.
bool SameKey(const std::string& a, const std::string& b, bool caseSensitive) {
    // Folding covers only A to Z, so bytes outside ASCII must match exactly, and keys of unequal
    // length never match.
    if (caseSensitive) return a == b;
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
               return fold(x) == fold(y);
           });
}

// One generator for the whole process, built on the first call; every key draw continues its
// sequence.
std::mt19937& KeyGenerator() {
    // Seeded once from the system's entropy and the clock: two programs started in the
    // same second still draw different keys.
    static std::mt19937 generator = [] {
        std::random_device device;
        std::seed_seq seed{
            device(), device(),
            static_cast<unsigned>(std::random_device{}() ^ static_cast<unsigned>(clock()))};
        return std::mt19937(seed);
    }();
    return generator;
}

}  // namespace

// Returns `wanted` when it is non-empty and free. Otherwise numbers are tried upward from base.
// For example, with base 140 and keys 140 and 141 taken: 140 goes to FindKey, hits, and next
// becomes its index plus one; 141 matches the entry at next, so no search is made; 142 does not
// match the entry after that, FindKey misses, and 142 is returned.
std::string TDataMain::GenerateMessageKey(TQDB& engine, const std::string& prefix,
                                          const std::string& wanted) {
    if (!wanted.empty() && !engine.FindKey(wanted)) return wanted;
    // A binary search per candidate gives the same key as scanning the whole key list,
    // without copying every key of a large mailbox for each new message. Taken numbers
    // come in runs that lie side by side in the key order, so after a hit the next
    // candidate is first looked for in the entry after it.
    std::uniform_int_distribution<int> draw(0, kKeyRandomRange - 1);
    const long long base = static_cast<long long>(draw(KeyGenerator())) + engine.ItemCount();
    // While this is -1 no shortcut is tried, and each candidate goes straight to FindKey.
    int next = -1;  // the entry after the last candidate found taken
    for (long long c = 0;; ++c) {
        std::string candidate = prefix + std::to_string(base + c);
        // Past the last entry the shortcut is skipped and FindKey decides.
        if (next >= 0 && next < engine.ItemCount()) {
            engine.SetItemIndex(next);
            if (SameKey(engine.CurrentKey(), candidate, engine.CaseSensitive())) {
                ++next;
                continue;
            }
        }
        // After a hit, the next line reads the position FindKey left on the found entry, and the
        // candidate after it is first compared with that entry's successor.
        if (!engine.FindKey(candidate)) return candidate;
        next = engine.ItemIndex() + 1;
    }
}

// `keyUsed` is written before AddItem, so the caller sees the chosen key even when the add then
// throws. The unread count, the view and the commit are handled only after the add succeeds.
bool TDataMain::AddMessage(TQDB& engine, const cPR3Message& rec, const std::string& wanted,
                           std::string* keyUsed, TCommit commit) {
    std::string key;
    try {
        BusyScope scope(*this, engine);
        const std::string item = pr3m_SaveToStream(rec);
        key = GenerateMessageKey(engine, kMessageKeyPrefix, wanted);
        if (keyUsed) *keyUsed = key;
        engine.AddItem(item, key);
    } catch (const std::exception& e) {
        ReportError(std::string("Error adding message key! ") + e.what());
        return false;
    }
    if (!rec.IsRead) AdjustUnread(PathOf(engine), 1, true);
    if (IsCurrent(engine) && view_) view_->MessageAdded(key, rec);
    // The message is in the mailbox either way; a failed commit is reported on its own.
    if (commit == TCommit::Now) {
        // With TCommit::Later the engine is only put on the uncommitted list, and
        // CommitUncommitted writes it afterwards.
        CommitMailbox(engine);
    } else {
        Uncommitted(engine);
    }
    return true;
}

// A position of -1 looks the message up by key; any other position reads the item at that index
// and ignores the key. The raw item passes through the member buffer item_, which later calls
// overwrite.
bool TDataMain::FetchMessage(TQDB& engine, const std::string& key, int position, bool full,
                             cPR3Message& rec) {
    try {
        BusyScope scope(*this, engine);
        if (position == -1) {
            if (!engine.FindKey(key)) return false;
        } else {
            engine.SetItemIndex(position);
        }
        engine.GetItem(item_);
        pr3m_LoadFromStream(item_, full, rec);
    } catch (const std::exception&) {
        ReportError("Error fetching item");
        return false;
    }
    return true;
}

// Never commits on its own: every change leaves the mailbox on the uncommitted list. With
// `refresh`, the current mailbox's list is reloaded.
bool TDataMain::ModifyMessage(TQDB& engine, const std::string& key, bool refresh,
                              const cPR3Message& rec) {
    try {
        BusyScope scope(*this, engine);
        if (!engine.FindKey(key)) return false;
        engine.ChangeItem(pr3m_SaveToStream(rec));
    } catch (const std::exception& e) {
        ReportError(QuoteFailure(e.what()) + " has occured while modifying message!");
        return false;
    }
    Uncommitted(engine);
    if (refresh && IsCurrent(engine) && view_) view_->ReloadMessageList();
    return true;
}

// Reads the header of the item the engine currently stands on, so callers must position it first,
// as DeleteMessage does with FindKey. Only EMessageRecord is caught here; any other exception
// reaches the caller's handler.
bool TDataMain::IsUnread(TQDB& engine) {
    try {
        cPR3Message rec;
        ReadMessageHeader(engine, item_, rec);
        return !rec.IsRead;
    } catch (const EMessageRecord&) {
        return false;  // an unreadable item was never counted
    }
}

bool TDataMain::DeleteMessage(TQDB& engine, const std::string& key, TCommit commit) {
    bool unread = false;
    try {
        BusyScope scope(*this, engine);
        if (!engine.FindKey(key)) return false;
        // The read mark is taken before the delete, because the record is gone afterwards; the
        // count only drops once the delete has succeeded.
        unread = IsUnread(engine);
        engine.DeleteItem();
    } catch (const std::exception& e) {
        ReportError(QuoteFailure(e.what()) + " has occured when deleting an email.");
        return false;
    }
    if (unread) AdjustUnread(PathOf(engine), -1, false);
    // With TCommit::Now the result is the commit's, even though the message is already deleted.
    if (commit == TCommit::Now) return CommitMailbox(engine);
    Uncommitted(engine);
    return true;
}

bool TDataMain::DeleteMessages(TQDB& engine, const std::vector<std::string>& keys, bool refresh) {
    bool ok = true;
    try {
        BusyScope scope(*this, engine);
        // DeleteMessage is called before `&& ok` is tested, so one failed key does not stop the
        // rest. A single CommitMailbox at the end writes them all.
        for (const std::string& key : keys) ok = DeleteMessage(engine, key) && ok;
    } catch (const std::exception& e) {
        ReportError(QuoteFailure(e.what()) + " has occured when deleting an email.");
        return false;
    }
    if (refresh && IsCurrent(engine) && view_) view_->ReloadMessageList();
    return CommitMailbox(engine) && ok;
}

bool TDataMain::RenameMessage(TQDB& engine, const std::string& key, const std::string& newKey,
                              TCommit commit) {
    try {
        BusyScope scope(*this, engine);
        // Refused when the new key is already taken or the old one is missing.
        if (engine.FindKey(newKey) || !engine.FindKey(key)) return false;
        engine.GetItem(item_);
        // Added before the old entry goes: a failure in between leaves both, never neither.
        engine.AddItem(item_, newKey);
        // The old entry is looked up again instead of relying on the position left after AddItem.
        if (engine.FindKey(key)) engine.DeleteItem();
    } catch (const std::exception& e) {
        ReportError(QuoteFailure(e.what()) + " has occured while renaming a message.");
        return false;
    }
    if (IsCurrent(engine) && view_) view_->ReloadMessageList();
    // TCommit::Later returns true without committing.
    return commit == TCommit::Later || CommitMailbox(engine);
}

bool TDataMain::CommitBoth(TQDB& source, TQDB& target, bool move) {
    // The target first: a crash between the two commits leaves the message in both
    // mailboxes, never in neither; the move record lets the next open finish it.
    if (!CommitMailbox(target)) return false;
    // When source and target are the same mailbox, or messages are copied, only the target is
    // committed.
    return !move || &source == &target || CommitMailbox(source);
}

// A move record is written only when messages leave a different mailbox. It is written before both
// commits and removed only after both succeed; a failed commit leaves it for FinishInterruptedMove
// at the next open. If the record cannot be written, the commits still go ahead.
bool TDataMain::CommitMove(TQDB& source, TQDB& target, bool move, const TMovedKeys& moved) {
    if (!move || &source == &target || moved.empty()) return CommitBoth(source, target, move);
    TMoveRecord record{PathOf(source), PathOf(target), moved};
    bool recorded = false;
    try {
        // Without a record (one of an unfinished move lies there) the move is made as before.
        recorded = WriteMoveRecord(record);
    } catch (const std::exception& e) {
        ReportError(QuoteFailure(e.what()) + " has occured while moving a message.");
    }
    const bool ok = CommitBoth(source, target, move);
    if (recorded && ok) RemoveMoveRecord(record);
    return ok;
}

// The source key is offered as the wanted key, so the target keeps it when it is free; `targetKey`
// receives the key actually used. The add uses TCommit::Later, leaving the commit to the caller,
// and the source copy is deleted only when the add succeeded.
bool TDataMain::MoveOne(TQDB& source, TQDB& target, bool refresh, bool move, const std::string& key,
                        std::string& targetKey) {
    bool result = false;
    try {
        BusyScope sourceScope(*this, source);
        BusyScope targetScope(*this, target);
        cPR3Message rec;
        if (!FetchMessage(source, key, -1, true, rec)) return false;
        result = AddMessage(target, rec, key, &targetKey, TCommit::Later);
        if (move) {
            if (result) result = DeleteMessage(source, key);
            if (refresh && IsCurrent(source) && view_) view_->ReloadMessageList();
        }
        pr3m_Dispose(rec);
    } catch (const std::exception& e) {
        ReportError(QuoteFailure(e.what()) + " has occured while moving a message.");
        return false;
    }
    return result;
}

bool TDataMain::MoveMessages(TQDB& source, TQDB& target, bool refresh, bool move,
                             const std::string& key, TCommit commit) {
    std::string targetKey;
    if (!MoveOne(source, target, refresh, move, key, targetKey)) return false;
    // TCommit::Later skips both the commits and the move record.
    if (commit == TCommit::Later) return true;
    return CommitMove(source, target, move, {{key, targetKey}});
}

// Each message is moved without a view refresh, and the source list is reloaded once at the end.
// Keys that fail to move are left out of `moved`, so the move record lists only pairs that reached
// the target.
bool TDataMain::MoveMessageBatch(TQDB& source, TQDB& target, bool refresh, bool move,
                                 const std::vector<std::string>& keys) {
    bool ok = true;
    TMovedKeys moved;
    try {
        BusyScope sourceScope(*this, source);
        BusyScope targetScope(*this, target);
        for (const std::string& key : keys) {
            std::string targetKey;
            if (MoveOne(source, target, false, move, key, targetKey)) {
                moved.emplace_back(key, targetKey);
            } else {
                ok = false;
            }
        }
    } catch (const std::exception& e) {
        ReportError(QuoteFailure(e.what()) + " has occured while moving a message.");
        return false;
    }
    if (move && refresh && IsCurrent(source) && view_) view_->ReloadMessageList();
    return CommitMove(source, target, move, moved) && ok;
}

bool TDataMain::MoveSingleMessage(const std::string& sourcePath, const std::string& targetPath,
                                  bool move, const std::string& key) {
    bool result = false;
    try {
        TQDBRef source;
        TQDBRef target;
        // The target is closed before the source. When the target cannot be opened, the source is
        // still closed.
        if (OpenMailbox(sourcePath, "MoveSingleMessage", source)) {
            if (OpenMailbox(targetPath, "MoveSingleMessage", target)) {
                result = MoveMessages(*source, *target, true, move, key);
                CloseMailbox(target);
            }
            CloseMailbox(source);
        }
    } catch (const std::exception& e) {
        ReportError(QuoteFailure(e.what()) + " has occured while moving a single message.");
        return false;
    }
    return result;
}

void TDataMain::EmptyMailbox(TQDB& engine) {
    std::vector<std::string> files;
    try {
        BusyScope scope(*this, engine);
        // The attachment paths are collected before the deletes, because afterwards no record
        // names them. They are released only if the whole empty succeeds.
        files = AttachmentFilesOf(engine, engine.GetKeyList());
        // From the end: every delete is then cheap, and the result is the same.
        for (int i = engine.ItemCount(); i > 0; --i) {
            engine.SetItemIndex(i - 1);
            engine.DeleteItem();
        }
        ReportUnreadable(engine, engine.CompressAll());
        // The engine is committed directly rather than through CommitMailbox, then taken off the
        // uncommitted list, and commit listeners are told.
        engine.Commit();
        Committed(engine);
        Durable(engine);
    } catch (const std::exception& e) {
        ReportError(QuoteFailure(e.what()) + " has occured while empty a mailbox.");
        return;
    }
    ReleaseAttachmentFiles(std::move(files));
    if (tree_) {
        if (TFolderNode* node = tree_->FindMailboxNode(PathOf(engine))) {
            // The mailbox now holds nothing, so its unread count is set to 0 without counting.
            tree_->SetUnreadCount(*node, 0);
        }
    }
    if (IsCurrent(engine) && view_) view_->ClearMessageView();
}
