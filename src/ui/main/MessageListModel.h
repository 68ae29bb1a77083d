// The rows of the message list: one per message of the shown mailbox, read header-only
// once when the mailbox is opened. Scrolling, painting and sorting use these rows only;
// the mailbox is never read again for them.
#pragma once

#include <QAbstractTableModel>
#include <string>
#include <vector>

#include "store/MessageListController.h"

// Roles beyond Qt's own.
enum TMessageListRole : int {
    mrKey = Qt::UserRole + 1,  // QString: the item key
    mrUnread,                  // bool: the row shows picture 14 (drawn bold)
    mrPicture,                 // int: 14 unread, 34 HTML, 15 plain
    mrDateValue,               // double: the stored date value
};

// A thin adapter: the rows, their order and where they go live in the controller, which
// the model owns; the model draws them and turns the controller's changes into Qt's.
class TMessageListModel : public QAbstractTableModel, private IMessageListObserver {
    Q_OBJECT
  public:
    explicit TMessageListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // The controller's sort (stable, case-insensitive text, dates by value).
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

    TMessageListController& List() { return list_; }
    const TMessageListController& List() const { return list_; }

    // Shorthands for the controller's own.
    void SetShowRecipients(bool on) { list_.SetShowRecipients(on); }
    bool ShowRecipients() const { return list_.ShowRecipients(); }
    void SetShowFullFrom(bool on) { list_.SetShowFullFrom(on); }
    void SetRows(std::vector<cMessageRow> rows) { list_.SetRows(std::move(rows)); }
    void Clear() { list_.Clear(); }
    int InsertRow(cMessageRow row) { return list_.InsertRow(std::move(row)); }
    void RemoveRowNumbers(std::vector<int> rows) { list_.RemoveRows(std::move(rows)); }
    const cMessageRow& Row(int row) const { return list_.Row(row); }
    int RowOfKey(const std::string& key) const { return list_.RowOfKey(key); }
    void SetRead(int row, bool read) { list_.SetRead(row, read); }
    int UnreadCount() const { return list_.UnreadCount(); }
    static int PictureOf(const cMessageRow& row);

  private:
    void RowsAboutToBeReset() override { beginResetModel(); }
    void RowsReset() override { endResetModel(); }
    void RowAboutToBeInserted(int row) override { beginInsertRows(QModelIndex(), row, row); }
    void RowInserted() override { endInsertRows(); }
    void RowsAboutToBeRemoved(int first, int last) override {
        beginRemoveRows(QModelIndex(), first, last);
    }
    void RowsRemoved() override { endRemoveRows(); }
    void OrderAboutToChange() override;
    void OrderChanged(const std::vector<int>& newRowOf) override;
    void RowChanged(int row) override;
    void ColumnChanged(int column) override;

    TMessageListController list_;
};

// The MIME type of dragged messages: their item keys, one a line, in UTF-8.
inline constexpr char kMessageKeysMime[] = "application/x-postrider-message-keys";
