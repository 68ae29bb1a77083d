#include "ui/main/MessageListModel.h"

#include <QMimeData>
#include <algorithm>
#include <numeric>

#include "store/cPR3Message.h"
#include "ui/widgets/UiPictures.h"
#include "ui/widgets/UiText.h"

namespace {

constexpr int kPictureUnread = 14;
constexpr int kPicturePlain = 15;
constexpr int kPictureHtml = 34;
constexpr int kPictureAttachment = 12;

const std::string& TextOf(const cMessageRow& row, int column, bool recipients, bool fullFrom) {
    static const std::string empty;
    switch (column) {
        case mcSubject:
            return row.Subject;
        case mcFrom:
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

TMessageListModel::TMessageListModel(QObject* parent) : QAbstractTableModel(parent) {}

int TMessageListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TMessageListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : mcColumnCount;
}

int TMessageListModel::PictureOf(const cMessageRow& row) {
    if (!row.IsRead) return kPictureUnread;
    return row.IsHtml ? kPictureHtml : kPicturePlain;
}

QVariant TMessageListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
    const cMessageRow& row = rows_[static_cast<size_t>(index.row())];
    switch (role) {
        case Qt::DisplayRole:
            if (index.column() == mcDateTime) return DateTimeText(row.Date);
            if (index.column() == mcAttach) {
                return row.HasAttachments ? QString(QChar(0x2022)) : QString();
            }
            return ToQ(TextOf(row, index.column(), showRecipients_, showFullFrom_));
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
                return showRecipients_ ? QStringLiteral("To") : QStringLiteral("From");
            case mcDateTime:
                return QStringLiteral("Date&Time");
            case mcAccount:
                return QStringLiteral("Account");
            default:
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
        if (!index.isValid() || std::count(seen.begin(), seen.end(), index.row())) continue;
        seen.push_back(index.row());
        keys += QByteArray::fromStdString(rows_[static_cast<size_t>(index.row())].Key) + '\n';
    }
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(kMessageKeysMime), keys);
    return mime;
}

void TMessageListModel::SetShowRecipients(bool on) {
    if (showRecipients_ == on) return;
    showRecipients_ = on;
    emit headerDataChanged(Qt::Horizontal, mcFrom, mcFrom);
    if (!rows_.empty()) emit dataChanged(index(0, mcFrom), index(rowCount() - 1, mcFrom));
}

void TMessageListModel::SetShowFullFrom(bool on) {
    if (showFullFrom_ == on) return;
    showFullFrom_ = on;
    if (!rows_.empty()) emit dataChanged(index(0, mcFrom), index(rowCount() - 1, mcFrom));
}

void TMessageListModel::SetRows(std::vector<cMessageRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int TMessageListModel::InsertRow(cMessageRow row) {
    const int at = SortedPosition(row);
    beginInsertRows(QModelIndex(), at, at);
    rows_.insert(rows_.begin() + at, std::move(row));
    endInsertRows();
    return at;
}

void TMessageListModel::RemoveRowNumbers(std::vector<int> rows) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // From the end, joining neighbours into one removal each.
    for (size_t end = rows.size(); end > 0;) {
        size_t first = end - 1;
        while (first > 0 && rows[first - 1] == rows[first] - 1) --first;
        const int from = rows[first], to = rows[end - 1];
        if (from >= 0 && to < rowCount()) {
            beginRemoveRows(QModelIndex(), from, to);
            rows_.erase(rows_.begin() + from, rows_.begin() + to + 1);
            endRemoveRows();
        }
        end = first;
    }
}

int TMessageListModel::RowOfKey(const std::string& key) const {
    for (size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].Key == key) return static_cast<int>(i);
    }
    return -1;
}

void TMessageListModel::SetRead(int row, bool read) {
    if (row < 0 || row >= rowCount() || rows_[static_cast<size_t>(row)].IsRead == read) return;
    rows_[static_cast<size_t>(row)].IsRead = read;
    emit dataChanged(index(row, 0), index(row, mcColumnCount - 1));
}

int TMessageListModel::UnreadCount() const {
    return static_cast<int>(
        std::count_if(rows_.begin(), rows_.end(), [](const cMessageRow& r) { return !r.IsRead; }));
}

TMessageListModel::SortKey TMessageListModel::KeyOf(const cMessageRow& row, int column) const {
    if (column == mcDateTime) return {row.Date, {}};
    if (column == mcAttach) return {row.HasAttachments ? 1.0 : 0.0, {}};
    return {0, ToQ(TextOf(row, column, showRecipients_, showFullFrom_)).toCaseFolded()};
}

std::vector<int> TMessageListModel::SortedOrder(int column, Qt::SortOrder order) const {
    std::vector<int> perm(rows_.size());
    std::iota(perm.begin(), perm.end(), 0);
    // Keyed once per row (text case-folded), so the comparisons are plain.
    std::vector<SortKey> keys;
    keys.reserve(rows_.size());
    for (const cMessageRow& row : rows_) keys.push_back(KeyOf(row, column));
    const bool down = order == Qt::DescendingOrder;
    std::stable_sort(perm.begin(), perm.end(), [&](int a, int b) {
        const SortKey& ka = keys[static_cast<size_t>(a)];
        const SortKey& kb = keys[static_cast<size_t>(b)];
        return down ? kb < ka : ka < kb;
    });
    return perm;
}

int TMessageListModel::SortedPosition(const cMessageRow& row) const {
    const SortKey key = KeyOf(row, sortColumn_);
    const bool down = sortOrder_ == Qt::DescendingOrder;
    // After every row it does not sort before, as a stable sort would place it.
    const auto at = std::partition_point(rows_.begin(), rows_.end(), [&](const cMessageRow& r) {
        const SortKey other = KeyOf(r, sortColumn_);
        return down ? !(other < key) : !(key < other);
    });
    return static_cast<int>(at - rows_.begin());
}

void TMessageListModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= mcColumnCount) return;
    sortColumn_ = column;
    sortOrder_ = order;
    if (rows_.size() < 2) return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const std::vector<int> perm = SortedOrder(column, order);
    std::vector<int> newRowOf(perm.size());
    std::vector<cMessageRow> sorted;
    sorted.reserve(rows_.size());
    for (size_t i = 0; i < perm.size(); ++i) {
        newRowOf[static_cast<size_t>(perm[i])] = static_cast<int>(i);
        sorted.push_back(std::move(rows_[static_cast<size_t>(perm[i])]));
    }
    rows_ = std::move(sorted);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& idx : before) {
        after.append(index(newRowOf[static_cast<size_t>(idx.row())], idx.column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
