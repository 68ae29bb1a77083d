// Times the item database on a large mailbox and the same work on SQLite (one table,
// key -> blob), and prints both with their ratio. Usage: qdb_bench [ITEMS] [FOLDER]
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "qdb/TQDB.h"

namespace {

using Clock = std::chrono::steady_clock;

// Wall-clock seconds that one call of `work` takes.
double Seconds(const std::function<void()>& work) {
    auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Mail-like text: header lines and words, so compression has something to find.
std::string MakeItem(std::mt19937& gen) {
    // "\r\n" among the words gives the items line breaks like a message header.
    static const char* words[] = {
        "Received:", "from",   "mail.example.org", "by",      "mx1",     "with",
        "ESMTP",     "id",     "Subject:",         "Re:",     "meeting", "tomorrow",
        "the",       "report", "attached",         "regards", "\r\n"};
    // Each item is 2048 to 8191 bytes.
    size_t size = 2048 + gen() % 6144;
    std::string item;
    item.reserve(size + 32);
    while (item.size() < size) {
        item += words[gen() % std::size(words)];
        // One word in five is followed by a number with no space, so the text is not all repeats.
        item += gen() % 5 == 0 ? std::to_string(gen()) : " ";
    }
    // Cuts the item to exactly `size` bytes, possibly in the middle of a word.
    item.resize(size);
    return item;
}

// Fixed-width keys that sort in index order: i = 10000 gives "001700010000.0027", as 10000 % 9973
// is 27.
std::string KeyOf(int i) {
    char key[32];
    std::snprintf(key, sizeof key, "%012d.%04d", 1700000000 + i, i % 9973);
    return key;
}

// Seconds for each step; both databases fill the same fields in the same order.
struct Figures {
    double add, close, open, list, read, change, closeChanged, closeUnchanged, compress;
};

// The steps depend on their order: the list step fills `keys`, which the change step looks up, and
// each open follows a close.
Figures RunQdb(const std::string& path, const std::vector<std::string>& items) {
    Figures f{};
    std::filesystem::remove(path);
    auto db = std::make_unique<TQDB>();
    db->SetFileName(path);
    f.add = Seconds([&] {
        for (size_t i = 0; i < items.size(); ++i) db->AddItem(items[i], KeyOf(int(i)));
    });
    f.close = Seconds([&] { db->Close(); });
    f.open = Seconds([&] { db->SetFileName(path); });
    std::vector<std::string> keys;
    f.list = Seconds([&] { db->GetKeyList(keys); });
    size_t total = 0;
    f.read = Seconds([&] {
        std::string bytes;
        // Reads every item by position, selecting it before fetching it.
        for (int i = 0; i < db->ItemCount(); ++i) {
            db->SetItemIndex(i);
            db->GetItem(bytes);
            total += bytes.size();
        }
    });
    // A run that read nothing would look fast, so it stops the program instead.
    if (total == 0) std::abort();
    f.change = Seconds([&] {
        // Spreads 1000 changes over the file: with 100000 items n is 0, 100, 200 and so on; each
        // item gets the next item's text, so its size changes too.
        for (size_t i = 0; i < 1000; ++i) {
            size_t n = i * items.size() / 1000;
            db->FindKey(keys[n]);
            db->ChangeItem(items[(n + 1) % items.size()]);
        }
    });
    // Closing after changes and closing after none are timed apart, with a reopen between.
    f.closeChanged = Seconds([&] { db->Close(); });
    db->SetFileName(path);
    f.closeUnchanged = Seconds([&] { db->Close(); });
    db->SetFileName(path);
    // The close is inside the timing so that writing out the compressed file is counted.
    f.compress = Seconds([&] {
        db->CompressAll();
        db->Close();
    });
    return f;
}

void Check(int rc, sqlite3* db) {
    // SQLITE_DONE and SQLITE_ROW are normal step results; anything else prints the error and
    // exits.
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
}

void Exec(sqlite3* db, const char* sql) {
    Check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db);
}

sqlite3* OpenSqlite(const std::string& path) {
    sqlite3* db = nullptr;
    Check(sqlite3_open(path.c_str(), &db), db);
    // WAL with synchronous=FULL makes each commit reach the disk.
    Exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;");
    Exec(db, "CREATE TABLE IF NOT EXISTS items(key TEXT PRIMARY KEY COLLATE NOCASE, data BLOB)");
    return db;
}

// Resets the statement so it can take new bindings for the next row.
void Step(sqlite3* db, sqlite3_stmt* st) {
    Check(sqlite3_step(st), db);
    sqlite3_reset(st);
}

Figures RunSqlite(const std::string& path, const std::vector<std::string>& items) {
    Figures f{};
    // Removes the WAL and shared-memory files too, so the run starts on an empty database.
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
    sqlite3* db = OpenSqlite(path);
    sqlite3_stmt* st = nullptr;
    // All inserts go in one transaction.
    f.add = Seconds([&] {
        Exec(db, "BEGIN");
        sqlite3_prepare_v2(db, "INSERT INTO items VALUES(?, ?)", -1, &st, nullptr);
        for (size_t i = 0; i < items.size(); ++i) {
            std::string key = KeyOf(int(i));
            // The key string is rebuilt each turn, so SQLite must copy it; the item outlives the
            // step and can be bound in place.
            sqlite3_bind_text(st, 1, key.data(), int(key.size()), SQLITE_TRANSIENT);
            sqlite3_bind_blob(st, 2, items[i].data(), int(items[i].size()), SQLITE_STATIC);
            Step(db, st);
        }
        sqlite3_finalize(st);
        Exec(db, "COMMIT");
    });
    f.close = Seconds([&] { sqlite3_close(db); });
    f.open = Seconds([&] { db = OpenSqlite(path); });
    std::vector<std::string> keys;
    // The fixed-width keys make this order the same as the insert order.
    f.list = Seconds([&] {
        sqlite3_prepare_v2(db, "SELECT key FROM items ORDER BY key", -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            keys.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        }
        sqlite3_finalize(st);
    });
    f.read = Seconds([&] {
        // Each read is a lookup by primary key, in the listed order.
        sqlite3_prepare_v2(db, "SELECT data FROM items WHERE key = ?", -1, &st, nullptr);
        size_t total = 0;
        for (const auto& key : keys) {
            sqlite3_bind_text(st, 1, key.data(), int(key.size()), SQLITE_STATIC);
            if (sqlite3_step(st) == SQLITE_ROW) total += size_t(sqlite3_column_bytes(st, 0));
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        if (total == 0) std::abort();
    });
    // The same 1000 positions and new texts as the TQDB change step, in one transaction.
    f.change = Seconds([&] {
        Exec(db, "BEGIN");
        sqlite3_prepare_v2(db, "UPDATE items SET data = ? WHERE key = ?", -1, &st, nullptr);
        for (size_t i = 0; i < 1000; ++i) {
            size_t n = i * items.size() / 1000;
            const std::string& item = items[(n + 1) % items.size()];
            sqlite3_bind_blob(st, 1, item.data(), int(item.size()), SQLITE_STATIC);
            sqlite3_bind_text(st, 2, keys[n].data(), int(keys[n].size()), SQLITE_STATIC);
            Step(db, st);
        }
        sqlite3_finalize(st);
        Exec(db, "COMMIT");
    });
    f.closeChanged = Seconds([&] { sqlite3_close(db); });
    db = OpenSqlite(path);
    f.closeUnchanged = Seconds([&] { sqlite3_close(db); });
    db = OpenSqlite(path);
    // VACUUM rewrites the file; with the close it matches the TQDB compress step.
    f.compress = Seconds([&] {
        Exec(db, "VACUUM");
        sqlite3_close(db);
    });
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    std::string folder = argc > 2 ? argv[2] : std::filesystem::temp_directory_path().string();
    // A fixed seed gives the same items on every run.
    std::mt19937 gen(42);
    std::vector<std::string> items;
    size_t bytes = 0;
    for (int i = 0; i < count; ++i) {
        items.push_back(MakeItem(gen));
        bytes += items.back().size();
    }
    std::printf("%d items, %.1f MB, in %s\n", count, double(bytes) / 1e6, folder.c_str());
    // Both databases get the same items.
    Figures q = RunQdb(folder + "/bench.QDB", items);
    Figures s = RunSqlite(folder + "/bench.sqlite", items);
    std::filesystem::remove(folder + "/bench.QDB");
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::filesystem::remove(folder + "/bench.sqlite" + suffix);
    }
    struct Row {
        const char* name;
        double qdb, sqlite;
    } rows[] = {{"add all", q.add, s.add},
                {"close", q.close, s.close},
                {"open", q.open, s.open},
                {"list keys", q.list, s.list},
                {"read every item", q.read, s.read},
                {"change 1000 items", q.change, s.change},
                {"close changed", q.closeChanged, s.closeChanged},
                {"close unchanged", q.closeUnchanged, s.closeUnchanged},
                {"compress", q.compress, s.compress}};
    std::printf("%-20s %12s %12s %10s\n", "operation", "TQDB s", "SQLite s", "TQDB/SQL");
    for (const auto& r : rows) {
        // A SQLite time of zero prints a ratio of 0 instead of dividing by it.
        std::printf("%-20s %12.4f %12.4f %10.2f\n", r.name, r.qdb, r.sqlite,
                    r.sqlite > 0 ? r.qdb / r.sqlite : 0.0);
    }
    return 0;
}
