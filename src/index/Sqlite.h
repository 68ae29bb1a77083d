// A thin hold on an SQLite database and its prepared statements. Every failure throws
// ESearchIndex with SQLite's own text; Damaged() tells a file that is not a sound database
// (the caller then throws the file away and starts anew).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

class ESearchIndex : public std::runtime_error {
  public:
    ESearchIndex(const std::string& what, int code) : std::runtime_error(what), code_(code) {}
    int Code() const { return code_; }
    // The file is damaged or is no database at all.
    bool Damaged() const;

  private:
    int code_;
};

class TSqlStatement {
  public:
    TSqlStatement(sqlite3* db, std::string_view sql);
    ~TSqlStatement();
    TSqlStatement(const TSqlStatement&) = delete;
    TSqlStatement& operator=(const TSqlStatement&) = delete;

    // Parameters count from 1; bound text is copied.
    TSqlStatement& Bind(int n, int64_t value);
    TSqlStatement& Bind(int n, std::string_view text);
    // Runs to the next row: true when there is one, false when done.
    bool Step();
    // Ready to run again with new parameters.
    void Reset();
    int64_t Int(int column) const;
    std::string_view Text(int column) const;

  private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

class TSqlite {
  public:
    // Opens (and with `create`, creates) the database file; waits up to `busyMs` for a
    // lock held by another connection.
    TSqlite(const std::string& path, bool create, int busyMs = 5000);
    ~TSqlite();
    TSqlite(const TSqlite&) = delete;
    TSqlite& operator=(const TSqlite&) = delete;

    void Exec(const char* sql);
    // The id of the row the last INSERT made.
    int64_t LastRowId() const;
    sqlite3* Handle() const { return db_; }
    // Throws ESearchIndex for a result code that is not success.
    void Check(int code) const;

  private:
    sqlite3* db_ = nullptr;
};

// A transaction that rolls back unless committed.
class TSqlTransaction {
  public:
    explicit TSqlTransaction(TSqlite& db, bool write = false);
    ~TSqlTransaction();
    TSqlTransaction(const TSqlTransaction&) = delete;
    TSqlTransaction& operator=(const TSqlTransaction&) = delete;
    void Commit();

  private:
    TSqlite& db_;
    bool open_ = true;
};
