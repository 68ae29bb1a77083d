/*
 * Wraps one SQLite connection to the index file. Mailbox rows hold a path in normal spelling, the
 * stamp last synced and the case rule. Item rows hold each message's place and digest, and a
 * contentless FTS5 trigram table holds the folded texts under the item id as rowid. The
 * constructor opens the file and checks its layout; when allowed to create, it remakes a damaged
 * or foreign file once. The writer changes rows inside its own transactions, while Lookup answers
 * only when the stored stamp equals the one given.
 */
#include "index/SearchIndex.h"

#include <algorithm>
#include <filesystem>
#include <numeric>

#include "qdb/QdbIndex.h"

namespace {

// Raised whenever the tables change shape; a file of another layout is made anew.
constexpr char kLayout[] = "1";
// SQLite's result codes for a file that cannot be opened and one that is no database.
constexpr int kCantOpen = 14;
constexpr int kNotADb = 26;

// The trigram tokenizer is case sensitive because the texts arrive already folded, and detail=full
// keeps positions for phrase matches. Text rows are never deleted here; AUTOINCREMENT keeps item
// ids from being reused, so a text row left by a removed item joins no later item.
constexpr char kSchema[] =
    "CREATE TABLE IF NOT EXISTS meta(name TEXT PRIMARY KEY, value TEXT);"
    "CREATE TABLE IF NOT EXISTS mailbox(id INTEGER PRIMARY KEY, path TEXT UNIQUE NOT NULL,"
    " stamp TEXT NOT NULL DEFAULT '', case_sensitive INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE IF NOT EXISTS item(id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " mailbox INTEGER NOT NULL, key TEXT NOT NULL, offset INTEGER NOT NULL,"
    " size INTEGER NOT NULL, flags INTEGER NOT NULL, digest INTEGER NOT NULL,"
    " sure INTEGER NOT NULL);"
    "CREATE INDEX IF NOT EXISTS item_mailbox ON item(mailbox);"
    "CREATE INDEX IF NOT EXISTS item_unsure ON item(mailbox) WHERE sure = 0;"
    "CREATE VIRTUAL TABLE IF NOT EXISTS text USING fts5(subject, author, body, content='',"
    " tokenize='trigram case_sensitive 1', detail=full);";

// An FTS5 query for the folded text as one phrase in the chosen columns.
std::string MatchExpression(const TIndexQuery& query) {
    std::string columns;
    if (query.Subject) columns += " subject";
    if (query.Author) columns += " author";
    if (query.Body) columns += " body";
    std::string phrase = "\"";
    for (const char c : query.Folded) {
        // A quote inside the phrase is doubled: say "hi" in the subject alone gives { subject } :
        // "say ""hi""".
        if (c == '"') phrase += '"';
        phrase += c;
    }
    phrase += '"';
    return "{" + columns + " } : " + phrase;
}

void SortByKey(TIndexAnswer& answer, bool caseSensitive) {
    // Sorts a permutation and rebuilds both vectors from it, so each key keeps its Sure mark.
    std::vector<size_t> order(answer.Keys.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        // Keys are ordered as CompareKeys orders them under the mailbox's case rule.
        return CompareKeys(answer.Keys[a], answer.Keys[b], caseSensitive) < 0;
    });
    TIndexAnswer sorted;
    sorted.Keys.reserve(order.size());
    sorted.Sure.reserve(order.size());
    for (const size_t i : order) {
        sorted.Keys.push_back(std::move(answer.Keys[i]));
        sorted.Sure.push_back(answer.Sure[i]);
    }
    answer = std::move(sorted);
}

// Paths are kept in one spelling, so "Mail//Inbox.prm" and "Mail/Inbox.prm" are one mailbox.
std::string Spelling(const std::string& path) {
    return std::filesystem::path(path).lexically_normal().string();
}

}  // namespace

TSearchIndex::TSearchIndex(const std::string& path, bool create) : path_(path) {
    // A reader only opens the file: a missing, damaged or foreign file throws to the caller.
    if (!create) {
        Open(false);
        return;
    }
    try {
        Open(true);
    } catch (const ESearchIndex& e) {
        // Only a damaged or foreign file is discarded and made once more; a second failure throws.
        if (!e.Damaged()) throw;
        Discard();
        Open(true);
    }
}

void TSearchIndex::Open(bool create) {
    if (!create && !std::filesystem::exists(path_)) {
        throw ESearchIndex("no search index at " + path_, kCantOpen);
    }
    db_.emplace(path_, create);
    // It holds the text of mail: readable by the owner only, like the mailboxes (the
    // files SQLite makes beside it take the same mode).
    std::error_code ec;
    std::filesystem::permissions(
        path_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, ec);
    // WAL lets readers on other connections read while the keeper writes.
    db_->Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;");
    // Reading the layout reads the file's first page: a damaged file shows here.
    std::string layout;
    {
        TSqlStatement has(db_->Handle(), "SELECT count(*) FROM sqlite_master WHERE name = 'meta'");
        has.Step();
        if (has.Int(0) == 1) {
            TSqlStatement get(db_->Handle(), "SELECT value FROM meta WHERE name = 'layout'");
            if (get.Step()) layout = get.Text(0);
        }
    }
    // The layout stays empty when there is no meta table. A reader never builds tables, so it
    // refuses an empty or foreign layout; a writer builds them only on an empty layout.
    if (layout == kLayout) return;
    // Another layout is a file to throw away, like a damaged one.
    if (!layout.empty() || !create) throw ESearchIndex("search index of another layout", kNotADb);
    MakeLayout();
}

void TSearchIndex::MakeLayout() {
    // The tables and the layout mark are committed together, so a file never has one without the
    // other.
    TSqlTransaction transaction(*db_, true);
    db_->Exec(kSchema);
    TSqlStatement set(db_->Handle(), "INSERT OR REPLACE INTO meta VALUES('layout', ?1)");
    set.Bind(1, kLayout).Step();
    transaction.Commit();
}

void TSearchIndex::DiscardFile(const std::string& path) {
    std::error_code ec;
    // Removes the database and the WAL, shared-memory and rollback-journal files SQLite may keep
    // beside it; missing ones are skipped.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        std::filesystem::remove(path + suffix, ec);
    }
}

void TSearchIndex::Discard() {
    // The prepared statements are finalized before the connection closes, and then the files go.
    addItem_.reset();
    addText_.reset();
    db_.reset();
    DiscardFile(path_);
}

std::optional<TIndexedMailbox> TSearchIndex::Mailbox(const std::string& path) {
    TSqlStatement get(db_->Handle(),
                      "SELECT id, stamp, case_sensitive FROM mailbox WHERE path = ?1");
    get.Bind(1, Spelling(path));
    if (!get.Step()) return std::nullopt;
    return TIndexedMailbox{get.Int(0), std::string(get.Text(1)), get.Int(2) != 0};
}

TIndexedMailbox TSearchIndex::EnsureMailbox(const std::string& path) {
    if (auto found = Mailbox(path)) return *found;
    // A new row takes the default empty stamp and case rule, then is read back for its id.
    TSqlStatement add(db_->Handle(), "INSERT INTO mailbox(path) VALUES(?1)");
    add.Bind(1, Spelling(path)).Step();
    return *Mailbox(path);
}

void TSearchIndex::SetMailboxState(int64_t id, const std::string& stamp, bool caseSensitive) {
    TSqlStatement set(db_->Handle(),
                      "UPDATE mailbox SET stamp = ?2, case_sensitive = ?3 WHERE id = ?1");
    set.Bind(1, id).Bind(2, stamp).Bind(3, int64_t{caseSensitive}).Step();
}

void TSearchIndex::RemoveMailbox(int64_t id) {
    TSqlStatement items(db_->Handle(), "DELETE FROM item WHERE mailbox = ?1");
    items.Bind(1, id).Step();
    TSqlStatement box(db_->Handle(), "DELETE FROM mailbox WHERE id = ?1");
    box.Bind(1, id).Step();
}

std::vector<std::string> TSearchIndex::MailboxPaths() {
    std::vector<std::string> out;
    // Paths come back in their stored normal spelling.
    TSqlStatement all(db_->Handle(), "SELECT path FROM mailbox");
    while (all.Step()) out.emplace_back(all.Text(0));
    return out;
}

std::unordered_map<std::string, TIndexedItem> TSearchIndex::Items(int64_t mailbox) {
    std::unordered_map<std::string, TIndexedItem> out;
    TSqlStatement all(db_->Handle(),
                      "SELECT key, id, offset, size, flags, digest FROM item WHERE mailbox = ?1");
    all.Bind(1, mailbox);
    while (all.Step()) {
        // The digest is stored as a signed 64-bit value and cast back, which keeps all its bits.
        out.emplace(std::string(all.Text(0)),
                    TIndexedItem{all.Int(1), all.Int(2), all.Int(3), all.Int(4),
                                 static_cast<uint64_t>(all.Int(5))});
    }
    return out;
}

void TSearchIndex::PutItem(int64_t mailbox, const std::string& key, const TIndexedItem& place,
                           const TIndexText& text) {
    // Prepared once: a sync puts in every message of a mailbox.
    if (!addItem_) {
        addItem_ = std::make_unique<TSqlStatement>(
            db_->Handle(),
            "INSERT INTO item(mailbox, key, offset, size, flags, digest, sure)"
            " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)");
        addText_ = std::make_unique<TSqlStatement>(
            db_->Handle(), "INSERT INTO text(rowid, subject, author, body) VALUES(?1, ?2, ?3, ?4)");
    }
    TSqlStatement& add = *addItem_;
    // Resetting before binding lets the one statement run again for each message.
    add.Reset();
    add.Bind(1, mailbox).Bind(2, key).Bind(3, place.Offset).Bind(4, place.Size);
    add.Bind(5, place.Flags).Bind(6, static_cast<int64_t>(text.Digest));
    add.Bind(7, int64_t{text.Sure}).Step();
    if (!text.Sure) return;  // found by every search without the text table
    TSqlStatement& words = *addText_;
    words.Reset();
    // The text row must take the item's rowid, so this insert directly follows the item insert.
    words.Bind(1, db_->LastRowId());
    words.Bind(2, text.Subject).Bind(3, text.Author).Bind(4, text.Body).Step();
}

void TSearchIndex::MoveItem(int64_t id, const TIndexedItem& place) {
    // Keeps the item id, and thus its text row; only the place changes.
    TSqlStatement move(db_->Handle(),
                       "UPDATE item SET offset = ?2, size = ?3, flags = ?4 WHERE id = ?1");
    move.Bind(1, id).Bind(2, place.Offset).Bind(3, place.Size).Bind(4, place.Flags).Step();
}

void TSearchIndex::RemoveItem(int64_t id) {
    TSqlStatement remove(db_->Handle(), "DELETE FROM item WHERE id = ?1");
    remove.Bind(1, id).Step();
}

std::optional<TIndexAnswer> TSearchIndex::Lookup(const std::string& path, const std::string& stamp,
                                                 const TIndexQuery& query) {
    // One read transaction keeps the mailbox row and its items in one snapshot, so a commit
    // between the queries cannot mix states.
    TSqlTransaction reading(*db_);
    const std::optional<TIndexedMailbox> box = Mailbox(path);
    // An empty stamp marks a mailbox never synced or not indexed; any other mismatch means it
    // changed since.
    if (!box || box->Stamp.empty() || box->Stamp != stamp) return std::nullopt;
    TIndexAnswer answer;
    TSqlStatement found(db_->Handle(),
                        // CROSS JOIN keeps the text table outside: the index finds the
                        // few rows first, never a test of every message of the mailbox.
                        "SELECT item.key FROM text CROSS JOIN item ON item.id = text.rowid"
                        " WHERE text MATCH ?1 AND item.mailbox = ?2 AND item.sure = 1");
    found.Bind(1, MatchExpression(query)).Bind(2, box->Id);
    while (found.Step()) {
        answer.Keys.emplace_back(found.Text(0));
        // For a case-sensitive search, a folded hit is only a candidate.
        answer.Sure.push_back(!query.CheckAll);
    }
    // Unsure items have no text row, so each is named for every search.
    TSqlStatement unsure(db_->Handle(), "SELECT key FROM item WHERE mailbox = ?1 AND sure = 0");
    unsure.Bind(1, box->Id);
    while (unsure.Step()) {
        answer.Keys.emplace_back(unsure.Text(0));
        answer.Sure.push_back(false);
    }
    // Both lists are merged into the mailbox's key order.
    SortByKey(answer, box->CaseSensitive);
    return answer;
}
