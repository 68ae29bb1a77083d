// The message list of the shown mailbox without its drawing: the rows in sort order, the
// sort column and direction, key <-> row, where a new row goes and which row takes the
// focus after a reload or a removal. A view draws the rows and forwards gestures here;
// the controller tells it of every change through IMessageListObserver.
#pragma once

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

struct cPR3Message;
class TDataMain;
class TQDB;

// What a row keeps of its message: the texts of the columns and the flags of its picture.
struct cMessageRow {
    std::string Key;  // item key in the shown mailbox
    std::string Subject;
    std::string From;
    std::string FromName;
    std::string SendTo;
    std::string Account;
    double Date = 0;
    bool IsRead = false;
    bool IsHtml = false;
    bool HasAttachments = false;
};

cMessageRow MessageRowOf(const std::string& key, const cPR3Message& rec);

enum TMessageColumn : int { mcSubject = 0, mcFrom, mcAttach, mcDateTime, mcAccount, mcColumnCount };

// Internal column names of the saved layout, in column order ("" for no column).
const char* MessageColumnName(int column);

enum class TSortOrder { Ascending, Descending };

// Told of every change of the rows, in the pairs a Qt item model needs. Every method has a
// do-nothing default.
class IMessageListObserver {
  public:
    virtual ~IMessageListObserver() = default;
    virtual void RowsAboutToBeReset() {}
    virtual void RowsReset() {}
    virtual void RowAboutToBeInserted(int /*row*/) {}
    virtual void RowInserted() {}
    // `first` .. `last` inclusive.
    virtual void RowsAboutToBeRemoved(int /*first*/, int /*last*/) {}
    virtual void RowsRemoved() {}
    virtual void OrderAboutToChange() {}
    // `newRowOf[old row]` is the row's new number.
    virtual void OrderChanged(const std::vector<int>& /*newRowOf*/) {}
    virtual void RowChanged(int /*row*/) {}
    // Every row's text in this column changed (the second column switched what it shows).
    virtual void ColumnChanged(int /*column*/) {}
};

class TMessageListController {
  public:
    // Not owned; null detaches.
    void SetObserver(IMessageListObserver* observer) { observer_ = observer; }

    // --- reading the mailbox ---

    // Reads every message of `engine` header-only into rows in the current sort order. A
    // message that cannot be read ends the rows there and is reported with `path`; the
    // result is then false.
    bool Load(TDataMain& data, TQDB& engine, const std::string& path);
    // Load again, keeping the focus: returns the row that takes it (its message's row, else
    // the row that took its place, -1 when the list is now empty), or nothing when no row
    // had it (`focusedRow` -1).
    std::optional<int> Reload(TDataMain& data, TQDB& engine, const std::string& path,
                              int focusedRow);

    // --- rows ---

    // Takes the rows in the order given (no sort).
    void SetRows(std::vector<cMessageRow> rows);
    void Clear() { SetRows({}); }
    int Count() const { return static_cast<int>(rows_.size()); }
    const cMessageRow& Row(int row) const { return rows_[static_cast<size_t>(row)]; }
    // -1 when no row has the key.
    int RowOfKey(const std::string& key) const;
    std::vector<std::string> KeysOf(const std::vector<int>& rows) const;
    // What the column shows as text: subject, sender (or recipients, or the whole From),
    // account; empty for the picture and date columns.
    const std::string& Text(int row, int column) const;
    // Inserts a row where the sort order puts it (after the rows it ties with) and returns
    // its number.
    int InsertRow(cMessageRow row);
    // Removes the rows with these numbers (any order, repeats allowed).
    void RemoveRows(std::vector<int> rows);
    // The row the focus goes to after rows left, from the focused row before.
    int FocusAfterRemoval(int focusedRow) const;
    void SetRead(int row, bool read);
    int UnreadCount() const;

    // --- narrowing ---

    // Shows only the rows whose key is in `keys`, in the sort order; the others are kept
    // aside (and left out of every row operation) until the narrowing ends: nullopt shows
    // every row again. A Load keeps the narrowing; SetRows ends it.
    void SetFilter(std::optional<std::unordered_set<std::string>> keys);
    bool Filtered() const { return filter_.has_value(); }
    // Every row, shown or kept aside.
    int TotalCount() const { return static_cast<int>(rows_.size() + aside_.size()); }

    // --- columns and order ---

    // "Unsent" and "Sent Items": the second column shows the recipients.
    void SetShowRecipients(bool on);
    bool ShowRecipients() const { return showRecipients_; }
    // The second column shows the whole From text instead of the display name.
    void SetShowFullFrom(bool on);
    // Stable: rows that compare equal keep their order. Text columns compare without regard
    // to case, the date column by value, the attachment column by its flag.
    void Sort(int column, TSortOrder order);
    int SortColumn() const { return sortColumn_; }
    TSortOrder SortOrder() const { return sortOrder_; }

  private:
    bool ReadRows(TDataMain& data, TQDB& engine, const std::string& path,
                  std::vector<cMessageRow>& rows);
    int SortedPosition(const cMessageRow& row) const;
    // The rows of `all` the narrowing shows; the others go aside.
    std::vector<cMessageRow> Narrowed(std::vector<cMessageRow> all);

    IMessageListObserver* observer_ = nullptr;
    IMessageListObserver quiet_;
    IMessageListObserver& Tell() { return observer_ ? *observer_ : quiet_; }
    std::vector<cMessageRow> rows_;
    std::vector<cMessageRow> aside_;  // rows the narrowing hides
    std::optional<std::unordered_set<std::string>> filter_;
    bool showRecipients_ = false;
    bool showFullFrom_ = false;
    int sortColumn_ = mcDateTime;
    TSortOrder sortOrder_ = TSortOrder::Descending;
};
