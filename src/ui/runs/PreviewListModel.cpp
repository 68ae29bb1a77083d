/*
 * Serves a preview session's rows to a Qt view as a six-column table, reading each cell from the
 * session when asked instead of copying rows. shown_ is the row count the view has been told of;
 * data() answers only below it, and Refresh() brings it to the session's current size with an
 * insert, a change or a reset.
 */
#include "ui/runs/PreviewListModel.h"

#include <QLocale>

#include "mime/InternetDate.h"
#include "runs/PreviewSession.h"
#include "ui/widgets/UiText.h"

TPreviewListModel::TPreviewListModel(const TPreviewSession& session, QObject* parent)
    : QAbstractTableModel(parent), session_(session) {}

int TPreviewListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : shown_;
}

int TPreviewListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : pcCount;
}

QVariant TPreviewListModel::data(const QModelIndex& index, int role) const {
    // Rows the session already has but the view hasn't been told of yet are answered empty.
    if (!index.isValid() || index.row() >= shown_) return {};
    const TPreviewRow& row = session_.Rows()[static_cast<size_t>(index.row())];
    const int column = index.column();
    if (column == pcTick && role == Qt::CheckStateRole) {
        return row.Ticked ? Qt::Checked : Qt::Unchecked;
    }
    if (role == kPreviewSortRole) {
        switch (column) {
            case pcTick:
                return row.Ticked ? 1 : 0;
            case pcDate:
                return row.Date;
            case pcSize:
                return static_cast<qlonglong>(row.Size);
            default:
                break;
        }
        // Text columns sort by the text they show, so the sort role falls through to the display
        // role.
        role = Qt::DisplayRole;
    }
    if (role != Qt::DisplayRole) return {};
    switch (column) {
        case pcSubject:
            return ToQ(row.Subject);
        case pcFrom:
            return ToQ(row.From);
        case pcTo:
            return ToQ(row.To);
        case pcDate:
            if (!HasDate(row.Date)) return QString();
            return QLocale().toString(DateTimeOfValue(row.Date).date(), QLocale::ShortFormat);
        case pcSize:
            return QString::number(row.Size);
        default:
            return {};
    }
}

QVariant TPreviewListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char* const kTitles[pcCount] = {"", " Subject", " From", " To", " Date", " Size"};
    return section >= 0 && section < pcCount ? QString::fromUtf8(kTitles[section]) : QVariant();
}

void TPreviewListModel::Refresh() {
    const int now = static_cast<int>(session_.Rows().size());
    // Example: shown_ at 10 with 15 rows now inserts rows 10 to 14; 15 again repaints all 15 rows
    // in every column; 0 after 15 resets. Zero shown and zero now does nothing.
    if (now > shown_) {
        beginInsertRows(QModelIndex(), shown_, now - 1);
        shown_ = now;
        endInsertRows();
    } else if (now == shown_ && now > 0) {
        emit dataChanged(index(0, 0), index(now - 1, pcCount - 1));
    } else if (now != shown_) {
        beginResetModel();
        shown_ = now;
        endResetModel();
    }
}
