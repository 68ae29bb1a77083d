/*
 * A sync runs in one TSync. The mailbox is opened read-only and its stored items are fetched.
 * Items whose keys are gone are removed, and each entry whose offset, size or flags changed is
 * reread, with its texts compared by digest. Writes go in transactions that Begin and Commit renew
 * whenever Due says a batch is full. SyncMailbox first decides from the stamp whether any of this
 * is needed, and turns read failures into a mailbox marked not indexed.
 */
#include "index/MailboxIndexer.h"

#include <chrono>
#include <exception>
#include <optional>
#include <string_view>
#include <unordered_set>

#include "index/IndexText.h"
#include "index/MailboxStamp.h"
#include "index/SearchIndex.h"
#include "qdb/TQDB.h"

namespace {

// A batch is committed after this many messages read, or this long.
constexpr int kBatchMessages = 2000;
constexpr auto kBatchTime = std::chrono::milliseconds(500);

// Unchanged offset, size and flags mean the message is not read again.
bool SamePlace(const TIndexedItem& stored, const TIndexedItem& now) {
    return stored.Offset == now.Offset && stored.Size == now.Size && stored.Flags == now.Flags;
}

class TSync {
  public:
    TSync(TSearchIndex& index, const TSyncControl& control) : index_(index), control_(control) {}

    TSyncResult Run(const std::string& path, const std::string& stamp) {
        // A new mailbox gets a row with an empty stamp, which Lookup never answers for.
        TIndexedMailbox box = index_.EnsureMailbox(path);
        TQDB engine;
        // A protected mailbox is not indexed: no password is at hand here.
        engine.OnDemandPassword = [](TQDB&, std::string& password) { password.clear(); };
        engine.Open(path, TQDBOpenMode::ReadOnly);
        auto stored = index_.Items(box.Id);
        const auto entries = engine.OrdinaryEntries();
        Begin();
        // The views point into entries, which outlives the set.
        std::unordered_set<std::string_view> present;
        for (const TQDBEntryInfo& entry : entries) present.insert(entry.Key);
        for (const auto& [key, item] : stored) {
            if (!present.contains(key)) index_.RemoveItem(item.Id);
        }
        int done = 0;
        const int total = static_cast<int>(entries.size());
        for (const TQDBEntryInfo& entry : entries) {
            if (control_.Stop && *control_.Stop) {
                Commit();  // what was read is kept; the stamp stays the old one
                return TSyncResult::Stopped;
            }
            // Id and digest are left 0; only the place fields are compared and written.
            const TIndexedItem now{0, entry.Index.Offset, entry.Index.Size, entry.Index.Flags, 0};
            const auto old = stored.find(entry.Key);
            if (old == stored.end() || !SamePlace(old->second, now)) {
                // Positions the engine on the entry so that GetItem in Read reads it.
                engine.FindKey(entry.Key);
                Read(engine, box.Id, entry.Key, now, old == stored.end() ? nullptr : &old->second);
            }
            ++done;
            // Only messages actually read count toward a batch. With 5000 to read, commits come
            // after 2000, 4000 and at the end, or sooner if half a second passes.
            if (Due()) {
                Commit();
                if (control_.Progress) control_.Progress(done, total);
                Begin();
            }
        }
        // Set in the last batch, so the stamp commits together with the last messages.
        index_.SetMailboxState(box.Id, stamp, engine.CaseSensitive());
        Commit();
        if (control_.Progress) control_.Progress(total, total);
        return TSyncResult::Synced;
    }

  private:
    void Read(TQDB& engine, int64_t mailbox, const std::string& key, const TIndexedItem& now,
              const TIndexedItem* old) {
        engine.GetItem(item_);
        pr3m_LoadFromStream(item_, true, rec_);
        maker_.Make(rec_, text_);
        ++read_;
        if (control_.Stats) {
            ++control_.Stats->Messages;
            control_.Stats->TextBytes += static_cast<int64_t>(
                text_.Subject.size() + text_.Author.size() + text_.Body.size());
        }
        // An equal digest keeps the item id and its text row; a changed text gets a new item and a
        // new text row.
        if (old && old->Digest == text_.Digest) {
            index_.MoveItem(old->Id, now);  // a read mark or the like: the texts stay
            return;
        }
        if (old) index_.RemoveItem(old->Id);
        index_.PutItem(mailbox, key, now, text_);
    }
    void Begin() {
        transaction_.emplace(index_.Db(), true);
        since_ = std::chrono::steady_clock::now();
        read_ = 0;
    }
    void Commit() {
        transaction_->Commit();
        transaction_.reset();
    }
    // The time rule needs at least one message read, so skipped entries alone never commit.
    bool Due() const {
        return read_ >= kBatchMessages ||
               (read_ > 0 && std::chrono::steady_clock::now() - since_ > kBatchTime);
    }

    TSearchIndex& index_;
    const TSyncControl& control_;
    std::optional<TSqlTransaction> transaction_;
    std::chrono::steady_clock::time_point since_;
    int read_ = 0;
    std::string item_;
    cPR3Message rec_;
    TIndexTextMaker maker_;
    TIndexText text_;
};

}  // namespace

TSyncResult SyncMailbox(TSearchIndex& index, const std::string& path, const TSyncControl& control) {
    // The stamp is taken before the mailbox is read: a commit in between leaves the index
    // ahead of its stamp, never behind it.
    const std::string stamp = MailboxStamp(path);
    const std::optional<TIndexedMailbox> known = index.Mailbox(path);
    // An empty stamp means the container is gone, and its entries go too.
    if (stamp.empty()) {
        if (known) index.RemoveMailbox(known->Id);
        return TSyncResult::Gone;
    }
    if (known && known->Stamp == stamp) return TSyncResult::InStep;
    try {
        return TSync(index, control).Run(path, stamp);
    } catch (const ESearchIndex&) {
        // Index errors go up to the caller, which may remake the file.
        throw;
    } catch (const std::exception&) {
        // Any other failure leaves the mailbox with an empty stamp, so lookups decline it and
        // searches read it themselves.
        const TIndexedMailbox box = index.EnsureMailbox(path);
        index.SetMailboxState(box.Id, "", false);
        return TSyncResult::NotIndexed;
    }
}
