/*
 * Wraps the SQLite C API so each failure throws ESearchIndex with the connection's message and
 * result code. TSqlite owns the connection, TSqlStatement owns a statement prepared on it, and
 * TSqlTransaction issues BEGIN and rolls back in its destructor unless Commit succeeded.
 */
#include "index/Sqlite.h"

#include <sqlite3.h>

namespace {

[[noreturn]] void Throw(sqlite3* db, int code) {
    // Without a connection only the code's generic text is available; a null text falls back to a
    // fixed message.
    const char* text = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    throw ESearchIndex(text ? text : "search index failure", code);
}

}  // namespace

bool ESearchIndex::Damaged() const {
    // Extended result codes are on for every connection, so the primary code is the low byte: an
    // extended corrupt code still counts as SQLITE_CORRUPT.
    const int primary = code_ & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_FORMAT;
}

TSqlStatement::TSqlStatement(sqlite3* db, std::string_view sql) : db_(db) {
    const int rc =
        sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr);
    if (rc != SQLITE_OK) Throw(db_, rc);
}

TSqlStatement::~TSqlStatement() { sqlite3_finalize(stmt_); }

TSqlStatement& TSqlStatement::Bind(int n, int64_t value) {
    const int rc = sqlite3_bind_int64(stmt_, n, value);
    if (rc != SQLITE_OK) Throw(db_, rc);
    return *this;
}

TSqlStatement& TSqlStatement::Bind(int n, std::string_view text) {
    const int rc =
        sqlite3_bind_text(stmt_, n, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) Throw(db_, rc);
    return *this;
}

bool TSqlStatement::Step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // The failed statement is reset so it can run again after the exception is caught.
    sqlite3_reset(stmt_);
    Throw(db_, rc);
}

void TSqlStatement::Reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

int64_t TSqlStatement::Int(int column) const { return sqlite3_column_int64(stmt_, column); }

std::string_view TSqlStatement::Text(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    // The text is fetched before its byte count; a NULL column reads as an empty view.
    return text ? std::string_view(text, static_cast<size_t>(sqlite3_column_bytes(stmt_, column)))
                : std::string_view();
}

TSqlite::TSqlite(const std::string& path, bool create, int busyMs) {
    const int flags =
        SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        // The message is copied before closing, because close frees the handle it lives in; a
        // failed open may still hand back a handle that must be closed.
        const ESearchIndex failure(db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc), rc);
        sqlite3_close(db_);
        throw failure;
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, busyMs);
}

TSqlite::~TSqlite() { sqlite3_close(db_); }

void TSqlite::Exec(const char* sql) {
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) Throw(db_, rc);
}

int64_t TSqlite::LastRowId() const { return sqlite3_last_insert_rowid(db_); }

void TSqlite::Check(int code) const {
    if (code != SQLITE_OK) Throw(db_, code);
}

TSqlTransaction::TSqlTransaction(TSqlite& db, bool write) : db_(db) {
    // IMMEDIATE takes the write lock at BEGIN, so a busy file fails here after the busy timeout
    // and not partway through the writes.
    db_.Exec(write ? "BEGIN IMMEDIATE" : "BEGIN");
}

TSqlTransaction::~TSqlTransaction() {
    // The destructor cannot throw, so the rollback's result is ignored.
    if (open_) sqlite3_exec(db_.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void TSqlTransaction::Commit() {
    db_.Exec("COMMIT");
    // Cleared only after COMMIT succeeds; a failed commit leaves the transaction open for the
    // destructor to roll back.
    open_ = false;
}
