/*
 * Holds the shown mailbox's rows and keeps them in the current sort order. Load reads header-only
 * records through TDataMain into rows, passes them through the narrowing (matching rows stay in
 * rows_, the others go to aside_), then sorts them. InsertRow, RemoveRows, SetRead and the column
 * switches change rows_ in place. Every change is reported to Tell() as a before/after pair, or a
 * single call for one row or column; with no observer set, the calls go to the do-nothing quiet_.
 */
#include "store/MessageListController.h"

#include <algorithm>
#include <numeric>
#include <string_view>

#include "app/ErrorLog.h"
#include "app/Shell.h"
#include "store/TDataMain.h"
#include "text/CaseFold.h"

namespace {

// What a column sorts by: a number (date, attachment flag) or case-folded text (whose
// bytes sort in the order of its code points).
struct SortKey {
    // Number first, then text. Text columns key with number 0, so their text decides; date and
    // attachment keys have empty text, so their number decides.
    double number = 0;
    std::string text;
    bool operator<(const SortKey& o) const {
        return number < o.number || (number == o.number && text < o.text);
    }
};

// Returns a reference, so the static empty string gives the picture and date columns something
// lasting to refer to.
const std::string& TextOf(const cMessageRow& row, int column, bool recipients, bool fullFrom) {
    static const std::string empty;
    switch (column) {
        case mcSubject:
            return row.Subject;
        case mcFrom:
            // Recipients win over fullFrom when both are on.
            return recipients ? row.SendTo : (fullFrom ? row.From : row.FromName);
        case mcAccount:
            return row.Account;
        default:
            return empty;
    }
}

}  // namespace

cMessageRow MessageRowOf(const std::string& key, const cPR3Message& rec) {
    cMessageRow row;
    row.Key = key;
    row.Subject = rec.Subject;
    row.From = rec.From;
    row.FromName = rec.FromName;
    row.SendTo = rec.SendTo;
    row.Account = rec.Account;
    row.Date = rec.Date;
    row.IsRead = rec.IsRead;
    row.IsHtml = rec.IsHtml;
    row.HasAttachments = rec.HasAttachments;
    return row;
}

const char* MessageColumnName(int column) {
    static const char* const names[mcColumnCount] = {"SubjectColumn", "FromColumn", "AttachColumn",
                                                     "DateTimeColumn", "AccountColumn"};
    return column >= 0 && column < mcColumnCount ? names[column] : "";
}

// --- reading the mailbox ---

bool TMessageListController::ReadRows(TDataMain& data, TQDB& engine, const std::string& path,
                                      std::vector<cMessageRow>& rows) {
    // Counts every message visited, read or not, so the reported index is the message's position
    // in the engine.
    size_t index = 0;
    // An unreadable message is named and skipped; the rest are shown.
    return data.ListMessages(
        engine,
        [&](const std::string& key, cPR3Message& rec) {
            rows.push_back(MessageRowOf(key, rec));
            ++index;
        },
        [&](const std::string&, const std::string&) {
            ReportError("[MsgListLoader] Cannot retrieve msg index " + std::to_string(index++) +
                        " of file " + path);
        });
}

bool TMessageListController::Load(TDataMain& data, TQDB& engine, const std::string& path) {
    std::vector<cMessageRow> rows;
    // Rows are read before the reset pair starts, so the observer sees only the swap.
    const bool complete = ReadRows(data, engine, path, rows);
    Tell().RowsAboutToBeReset();
    // Narrowed refills aside_ from the new rows, while filter_ is kept.
    aside_.clear();
    rows_ = Narrowed(std::move(rows));
    Tell().RowsReset();
    // Sort sends its own order-change pair after the reset.
    Sort(sortColumn_, sortOrder_);
    return complete;
}

std::optional<int> TMessageListController::Reload(TDataMain& data, TQDB& engine,
                                                  const std::string& path, int focusedRow) {
    // Taken before Load, because row numbers change.
    const std::string focusedKey = focusedRow >= 0 ? Row(focusedRow).Key : std::string();
    Load(data, engine, path);
    if (focusedRow < 0) return std::nullopt;
    // The focus stays on its message; when that one left, on the row that took its place.
    const int sameRow = RowOfKey(focusedKey);
    return NodeIndexNear(sameRow >= 0 ? sameRow : focusedRow, Count());
}

// --- rows ---

void TMessageListController::SetRows(std::vector<cMessageRow> rows) {
    Tell().RowsAboutToBeReset();
    rows_ = std::move(rows);
    aside_.clear();
    // Replacing the rows ends any narrowing.
    filter_.reset();
    Tell().RowsReset();
}

// --- narrowing ---

void TMessageListController::SetFilter(std::optional<std::unordered_set<std::string>> keys) {
    Tell().RowsAboutToBeReset();
    // Hidden rows are joined back first, so the new filter judges every row; they were appended
    // unsorted, hence the Sort.
    std::vector<cMessageRow> all = std::move(rows_);
    all.insert(all.end(), std::make_move_iterator(aside_.begin()),
               std::make_move_iterator(aside_.end()));
    aside_.clear();
    filter_ = std::move(keys);
    rows_ = Narrowed(std::move(all));
    Tell().RowsReset();
    Sort(sortColumn_, sortOrder_);
}

std::vector<cMessageRow> TMessageListController::Narrowed(std::vector<cMessageRow> all) {
    if (!filter_) return all;
    std::vector<cMessageRow> shown;
    for (cMessageRow& row : all)
        (filter_->contains(row.Key) ? shown : aside_).push_back(std::move(row));
    return shown;
}

int TMessageListController::RowOfKey(const std::string& key) const {
    for (size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].Key == key) return static_cast<int>(i);
    }
    return -1;
}

std::vector<std::string> TMessageListController::KeysOf(const std::vector<int>& rows) const {
    std::vector<std::string> keys;
    keys.reserve(rows.size());
    for (int r : rows) keys.push_back(Row(r).Key);
    return keys;
}

const std::string& TMessageListController::Text(int row, int column) const {
    return TextOf(Row(row), column, showRecipients_, showFullFrom_);
}

int TMessageListController::InsertRow(cMessageRow row) {
    // Correct only while rows_ is in the current sort order, which holds after Sort but not after
    // SetRows.
    const int at = SortedPosition(row);
    Tell().RowAboutToBeInserted(at);
    rows_.insert(rows_.begin() + at, std::move(row));
    Tell().RowInserted();
    return at;
}

void TMessageListController::RemoveRows(std::vector<int> rows) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // From the end, joining neighbours into one removal each.
    for (size_t end = rows.size(); end > 0;) {
        size_t first = end - 1;
        while (first > 0 && rows[first - 1] == rows[first] - 1) --first;
        const int from = rows[first], to = rows[end - 1];
        // A run that reaches outside the rows is skipped without a report.
        if (from >= 0 && to < Count()) {
            Tell().RowsAboutToBeRemoved(from, to);
            rows_.erase(rows_.begin() + from, rows_.begin() + to + 1);
            Tell().RowsRemoved();
        }
        end = first;
    }
}

int TMessageListController::FocusAfterRemoval(int focusedRow) const {
    return NodeIndexNear(focusedRow, Count());
}

void TMessageListController::SetRead(int row, bool read) {
    // No report when the row is out of range or already has that flag.
    if (row < 0 || row >= Count() || rows_[static_cast<size_t>(row)].IsRead == read) return;
    rows_[static_cast<size_t>(row)].IsRead = read;
    Tell().RowChanged(row);
}

int TMessageListController::UnreadCount() const {
    return static_cast<int>(
        std::count_if(rows_.begin(), rows_.end(), [](const cMessageRow& r) { return !r.IsRead; }));
}

// --- columns and order ---

void TMessageListController::SetShowRecipients(bool on) {
    if (showRecipients_ == on) return;
    showRecipients_ = on;
    Tell().ColumnChanged(mcFrom);
}

void TMessageListController::SetShowFullFrom(bool on) {
    if (showFullFrom_ == on) return;
    showFullFrom_ = on;
    Tell().ColumnChanged(mcFrom);
}

namespace {

SortKey KeyOf(const cMessageRow& row, int column, bool recipients, bool fullFrom) {
    // Date keys by its value, with empty text.
    if (column == mcDateTime) return {row.Date, {}};
    if (column == mcAttach) return {row.HasAttachments ? 1.0 : 0.0, {}};
    return {0, FoldCase(TextOf(row, column, recipients, fullFrom))};
}

}  // namespace

int TMessageListController::SortedPosition(const cMessageRow& row) const {
    const SortKey key = KeyOf(row, sortColumn_, showRecipients_, showFullFrom_);
    const bool down = sortOrder_ == TSortOrder::Descending;
    // After every row it does not sort before, as a stable sort would place it.
    const auto at = std::partition_point(rows_.begin(), rows_.end(), [&](const cMessageRow& r) {
        const SortKey other = KeyOf(r, sortColumn_, showRecipients_, showFullFrom_);
        return down ? !(other < key) : !(key < other);
    });
    return static_cast<int>(at - rows_.begin());
}

void TMessageListController::Sort(int column, TSortOrder order) {
    if (column < 0 || column >= mcColumnCount) return;
    sortColumn_ = column;
    sortOrder_ = order;
    // Column and order are kept even with fewer than two rows, so a later InsertRow uses them.
    if (rows_.size() < 2) return;
    Tell().OrderAboutToChange();
    // Keyed once per row (text case-folded), so the comparisons are plain.
    std::vector<SortKey> keys;
    keys.reserve(rows_.size());
    for (const cMessageRow& row : rows_) {
        keys.push_back(KeyOf(row, column, showRecipients_, showFullFrom_));
    }
    std::vector<int> perm(rows_.size());
    std::iota(perm.begin(), perm.end(), 0);
    const bool down = order == TSortOrder::Descending;
    // Descending swaps the operands rather than reversing the result, so equal keys still compare
    // false and keep their old order.
    std::stable_sort(perm.begin(), perm.end(), [&](int a, int b) {
        const SortKey& ka = keys[static_cast<size_t>(a)];
        const SortKey& kb = keys[static_cast<size_t>(b)];
        return down ? kb < ka : ka < kb;
    });
    std::vector<int> newRowOf(perm.size());
    std::vector<cMessageRow> sorted;
    sorted.reserve(rows_.size());
    for (size_t i = 0; i < perm.size(); ++i) {
        // With perm [2,0,1], old row 2 becomes row 0, old row 0 becomes row 1 and old row 1
        // becomes row 2.
        newRowOf[static_cast<size_t>(perm[i])] = static_cast<int>(i);
        sorted.push_back(std::move(rows_[static_cast<size_t>(perm[i])]));
    }
    rows_ = std::move(sorted);
    Tell().OrderChanged(newRowOf);
}
