// The rows of the message list: one per message of the shown mailbox, read header-only
// once when the mailbox is opened. Scrolling, painting and sorting use these rows only;
// the mailbox is never read again for them.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <string>
#include <vector>

struct cPR3Message;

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

// Roles beyond Qt's own.
enum TMessageListRole : int {
    mrKey = Qt::UserRole + 1,  // QString: the item key
    mrUnread,                  // bool: the row shows picture 14 (drawn bold)
    mrPicture,                 // int: 14 unread, 34 HTML, 15 plain
    mrDateValue,               // double: the stored date value
};

// Internal column names of the saved layout, in column order.
const char* MessageColumnName(int column);

class TMessageListModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit TMessageListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Stable: rows that compare equal keep their order. Text columns compare without
    // regard to case, the date column by value.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

    // "Unsent" and "Sent Items": the second column is "To" and shows the recipients.
    void SetShowRecipients(bool on);
    bool ShowRecipients() const { return showRecipients_; }
    // The second column shows the whole From text instead of the display name.
    void SetShowFullFrom(bool on);

    void SetRows(std::vector<cMessageRow> rows);
    void Clear() { SetRows({}); }
    // Inserts a row where the current sort order puts it and returns its number.
    int InsertRow(cMessageRow row);
    // Removes the rows with these numbers (any order).
    void RemoveRowNumbers(std::vector<int> rows);
    const cMessageRow& Row(int row) const { return rows_[static_cast<size_t>(row)]; }
    // -1 when no row has the key.
    int RowOfKey(const std::string& key) const;
    void SetRead(int row, bool read);
    int UnreadCount() const;
    static int PictureOf(const cMessageRow& row);

    int SortColumn() const { return sortColumn_; }
    Qt::SortOrder SortOrder() const { return sortOrder_; }

  private:
    // What a column sorts by: a number (date, attachment flag) or case-folded text.
    struct SortKey {
        double number = 0;
        QString text;
        bool operator<(const SortKey& o) const {
            return number < o.number || (number == o.number && text < o.text);
        }
    };
    SortKey KeyOf(const cMessageRow& row, int column) const;
    std::vector<int> SortedOrder(int column, Qt::SortOrder order) const;
    int SortedPosition(const cMessageRow& row) const;

    std::vector<cMessageRow> rows_;
    bool showRecipients_ = false;
    bool showFullFrom_ = false;
    int sortColumn_ = mcDateTime;
    Qt::SortOrder sortOrder_ = Qt::DescendingOrder;
};

// The MIME type of dragged messages: their item keys, one a line, in UTF-8.
inline constexpr char kMessageKeysMime[] = "application/x-postrider-message-keys";
