/*
 * Shows the message list as a flat Qt table. Rows and texts come from list_, and the model sets
 * itself as list_'s observer. Its RowChanged, ColumnChanged, OrderAboutToChange and OrderChanged
 * turn the list's changes into Qt model signals. Besides the display roles it serves custom roles
 * for the key, the unread state, the picture and the date value. Drags carry the keys of the
 * dragged rows as newline-separated text.
 */
#include "ui/main/MessageListModel.h"

#include <QMimeData>
#include <algorithm>

#include "store/cPR3Message.h"
#include "ui/widgets/UiPictures.h"
#include "ui/widgets/UiText.h"

namespace {

constexpr int kPictureUnread = 14;
constexpr int kPicturePlain = 15;
constexpr int kPictureHtml = 34;
constexpr int kPictureAttachment = 12;

}  // namespace

TMessageListModel::TMessageListModel(QObject* parent) : QAbstractTableModel(parent) {
    list_.SetObserver(this);
}

int TMessageListModel::rowCount(const QModelIndex& parent) const {
    // A valid parent means a row is asked for children; the table is flat, so there are none.
    return parent.isValid() ? 0 : list_.Count();
}

int TMessageListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : mcColumnCount;
}

int TMessageListModel::PictureOf(const cMessageRow& row) {
    // Unread comes before the format: an unread HTML message still shows the unread picture.
    if (!row.IsRead) return kPictureUnread;
    return row.IsHtml ? kPictureHtml : kPicturePlain;
}

QVariant TMessageListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
    const cMessageRow& row = list_.Row(index.row());
    switch (role) {
        case Qt::DisplayRole:
            // The date and attachment columns are built from the row itself; every other column
            // takes the list's text for that cell.
            if (index.column() == mcDateTime) return DateTimeText(row.Date);
            if (index.column() == mcAttach) {
                // A one-character mark when the message has attachments, empty otherwise;
                // TextAlignmentRole below centers it.
                return row.HasAttachments ? QString(QChar(0x2022)) : QString();
            }
            return ToQ(list_.Text(index.row(), index.column()));
        case Qt::DecorationRole:
            if (index.column() == mcSubject) return SmallPicture(PictureOf(row));
            return {};
        case Qt::TextAlignmentRole:
            if (index.column() == mcAttach) return int(Qt::AlignCenter);
            return {};
        case mrKey:
            return ToQ(row.Key);
        case mrUnread:
            return !row.IsRead;
        case mrPicture:
            return PictureOf(row);
        case mrDateValue:
            return row.Date;
        default:
            return {};
    }
}

QVariant TMessageListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= mcColumnCount) return {};
    if (role == Qt::DisplayRole) {
        switch (section) {
            case mcSubject:
                return QStringLiteral("Subject");
            case mcFrom:
                // Follows the list's ShowRecipients setting, which is why ColumnChanged(mcFrom)
                // also refreshes this header.
                return list_.ShowRecipients() ? QStringLiteral("To") : QStringLiteral("From");
            case mcDateTime:
                return QStringLiteral("Date&Time");
            case mcAccount:
                return QStringLiteral("Account");
            default:
                // The attachment column has no caption; its header shows a picture instead, below.
                return QString();
        }
    }
    if (role == Qt::DecorationRole && section == mcAttach) return SmallPicture(kPictureAttachment);
    return {};
}

Qt::ItemFlags TMessageListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled |
           Qt::ItemNeverHasChildren;
}

QStringList TMessageListModel::mimeTypes() const { return {QString::fromLatin1(kMessageKeysMime)}; }

QMimeData* TMessageListModel::mimeData(const QModelIndexList& indexes) const {
    QByteArray keys;
    std::vector<int> seen;
    for (const QModelIndex& index : indexes) {
        // A row selected in several columns arrives once per column, and seen keeps it to one key
        // line: two indexes in row 3 and one in row 5 give two keys.
        if (!index.isValid() || std::count(seen.begin(), seen.end(), index.row())) continue;
        seen.push_back(index.row());
        keys += QByteArray::fromStdString(list_.Row(index.row()).Key) + '\n';
    }
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(kMessageKeysMime), keys);
    return mime;
}

void TMessageListModel::ColumnChanged(int column) {
    if (column == mcFrom) emit headerDataChanged(Qt::Horizontal, mcFrom, mcFrom);
    // Skipped on an empty list, where index(-1, column) would be invalid.
    if (rowCount() > 0) emit dataChanged(index(0, column), index(rowCount() - 1, column));
}

void TMessageListModel::RowChanged(int row) {
    emit dataChanged(index(row, 0), index(row, mcColumnCount - 1));
}

void TMessageListModel::sort(int column, Qt::SortOrder order) {
    // Sorting is done by the list, with Qt's sort order mapped to TSortOrder.
    list_.Sort(column,
               order == Qt::DescendingOrder ? TSortOrder::Descending : TSortOrder::Ascending);
}

void TMessageListModel::OrderAboutToChange() {
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TMessageListModel::OrderChanged(const std::vector<int>& newRowOf) {
    // newRowOf gives each old row its new row, and every persistent index, such as a view's
    // selection and current item, is moved with it. Reversing three rows gives {2, 1, 0}, so an
    // index at row 0 moves to row 2.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& idx : before) {
        after.append(index(newRowOf[static_cast<size_t>(idx.row())], idx.column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
