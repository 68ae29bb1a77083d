/*
 * Keeps the rows of one mailbox, optionally joined by those of a sent mailbox, grouped into
 * conversation threads. Each row gets a slot, its position in rows_, and slots are never reused: a
 * replaced or removed row keeps its slot with an emptied key, while index_ forgets it. Load fills
 * everything and feeds the index by date. Add and Remove rebuild threads_ through Group, and
 * SetRead adjusts the counts in place. Sent rows are never mapped by key, so they can only help to
 * join threads.
 */
#include "store/ConversationList.h"

#include <algorithm>

#include <algorithm>

#include "app/IniFile.h"
#include "store/MailboxListing.h"

namespace {

constexpr char kViewSection[] = "ConversationView";

}  // namespace

TConversationList::TConversationList(std::vector<std::string> prefixes)
    : index_(std::move(prefixes)) {}

void TConversationList::Clear() {
    index_.Clear();
    rows_.clear();
    slotOfKey_.clear();
    threads_.clear();
}

// Stores a row under a new slot without indexing it. A shown key already present is retired first:
// its old slot leaves the index and its row loses its key, so the key maps only to its newest
// slot.
int TConversationList::KeepRow(const std::string& key, const cPR3Message& rec, bool fromSent) {
    if (!fromSent) {
        const auto known = slotOfKey_.find(key);
        if (known != slotOfKey_.end()) {
            index_.Remove(known->second);
            rows_[static_cast<size_t>(known->second)].Row.Key.clear();
        }
    }
    const int slot = static_cast<int>(rows_.size());
    rows_.push_back({MessageRowOf(key, rec), fromSent});
    if (!fromSent) slotOfKey_[key] = slot;
    return slot;
}

int TConversationList::AddRow(const std::string& key, const cPR3Message& rec, bool fromSent) {
    const int slot = KeepRow(key, rec, fromSent);
    index_.Add(slot, {rec.MessageId, rec.InReplyTo, rec.References, rec.Subject});
    return slot;
}

void TConversationList::Load(TQDB& shown, TQDB* sent) {
    Clear();
    // The index takes the messages oldest first, whatever the order of their keys: an
    // answer without references then joins the latest thread of its subject before it.
    struct TIds {
        std::string MessageId, InReplyTo, References, Subject;
    };
    // ids[i] holds the threading headers of slot i, because both vectors are filled from empty in
    // the same listing order.
    std::vector<TIds> ids;
    const auto keep = [&](bool fromSent) {
        return [&, fromSent](const std::string& key, cPR3Message& rec) {
            KeepRow(key, rec, fromSent);
            ids.push_back({std::move(rec.MessageId), std::move(rec.InReplyTo),
                           std::move(rec.References), std::move(rec.Subject)});
        };
    };
    // Unreadable messages are skipped silently and get no row.
    const TUnreadableVisitor skip = [](const std::string&, const std::string&) {};
    ListMessageHeaders(shown, keep(false), skip);
    if (sent) ListMessageHeaders(*sent, keep(true), skip);
    std::vector<int> order(rows_.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    // Stable, so rows with equal dates keep their listing order, with the shown mailbox's rows
    // before the sent ones.
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
        return rows_[static_cast<size_t>(a)].Row.Date < rows_[static_cast<size_t>(b)].Row.Date;
    });
    index_.Reserve(order.size());
    for (int slot : order) {
        const TIds& m = ids[static_cast<size_t>(slot)];
        index_.Add(slot, {m.MessageId, m.InReplyTo, m.References, m.Subject});
    }
    Group();
}

void TConversationList::Add(const std::string& key, const cPR3Message& rec, bool fromSent) {
    AddRow(key, rec, fromSent);
    Group();
}

// Unknown keys are skipped, and every sent row's key is unknown here. Threads are rebuilt once,
// after all the keys.
void TConversationList::Remove(const std::vector<std::string>& keys) {
    for (const std::string& key : keys) {
        const auto known = slotOfKey_.find(key);
        if (known == slotOfKey_.end()) continue;
        index_.Remove(known->second);
        rows_[static_cast<size_t>(known->second)].Row.Key.clear();
        slotOfKey_.erase(known);
    }
    Group();
}

// Adjusts the unread counts in place instead of regrouping, since reading changes no thread
// membership. Only shown rows reach this point, which matches Group counting only them.
void TConversationList::SetRead(const std::string& key, bool read) {
    const auto known = slotOfKey_.find(key);
    if (known == slotOfKey_.end()) return;
    cMessageRow& row = rows_[static_cast<size_t>(known->second)].Row;
    if (row.IsRead == read) return;
    row.IsRead = read;
    for (cConversation& thread : threads_) {
        for (int r : thread.Rows) {
            if (r == known->second) thread.Unread += read ? -1 : 1;
        }
    }
}

// A thread made only of sent rows is dropped, so a conversation shows only when this mailbox holds
// part of it.
void TConversationList::Group() {
    threads_.clear();
    const auto dateOf = [this](int slot) { return rows_[static_cast<size_t>(slot)].Row.Date; };
    for (const cThread& thread : index_.Threads(dateOf)) {
        cConversation shown;
        bool own = false;
        for (const cThreadEntry& entry : thread.Entries) {
            const cConversationRow& row = rows_[static_cast<size_t>(entry.Slot)];
            shown.Rows.push_back(entry.Slot);
            shown.Depths.push_back(entry.Depth);
            own = own || !row.FromSent;
            if (!row.FromSent && !row.Row.IsRead) ++shown.Unread;
        }
        shown.Newest = thread.Newest;
        if (own) threads_.push_back(std::move(shown));
    }
}

// Linear search; nullopt when the key is unknown or its row belongs to no kept thread.
std::optional<cConversationPlace> TConversationList::PlaceOf(const std::string& key) const {
    const auto known = slotOfKey_.find(key);
    if (known == slotOfKey_.end()) return std::nullopt;
    for (size_t t = 0; t < threads_.size(); ++t) {
        const std::vector<int>& rows = threads_[t].Rows;
        for (size_t e = 0; e < rows.size(); ++e) {
            if (rows[e] == known->second) return cConversationPlace{int(t), int(e)};
        }
    }
    return std::nullopt;
}

std::optional<cConversationPlace> TConversationList::NextUnread(cConversationPlace from) const {
    const int threads = static_cast<int>(threads_.size());
    if (threads == 0) return std::nullopt;
    // A negative thread means there is no current place, so the search starts before the first
    // entry of thread 0.
    int t = from.Thread < 0 ? 0 : from.Thread;
    int e = from.Thread < 0 ? -1 : from.Entry;
    // Every message once, starting after `from`, then round to it again.
    for (int step = 0; step <= threads; ++step) {
        const cConversation& thread = threads_[static_cast<size_t>(t % threads)];
        for (int i = e + 1; i < static_cast<int>(thread.Rows.size()); ++i) {
            const cConversationRow& row =
                rows_[static_cast<size_t>(thread.Rows[static_cast<size_t>(i)])];
            if (!row.FromSent && !row.Row.IsRead) return cConversationPlace{t % threads, i};
        }
        ++t;
        e = -1;
    }
    return std::nullopt;
}

bool ReadConversationView(const IniFile& options, const std::string& relativePath) {
    return options.ReadBool(kViewSection, relativePath, false);
}

// Turning the view off deletes the key rather than writing false, so ReadConversationView falls
// back to its default of false.
void WriteConversationView(IniFile& options, const std::string& relativePath, bool on) {
    if (on) {
        options.WriteBool(kViewSection, relativePath, true);
    } else {
        options.DeleteKey(kViewSection, relativePath);
    }
}
