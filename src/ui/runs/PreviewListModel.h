// The rows of a server preview as a table: a tick column (a check box; its sort value is
// 1 or 0), " Subject", " From", " To", " Date" (the short date) and " Size" (bytes). A view
// over the session's rows; Refresh() after the session reports a change. Rows added at
// the end (the listing) are inserted, so listing thousands of headers stays linear.
#pragma once

#include <QAbstractTableModel>

class TPreviewSession;

enum TPreviewColumn : int { pcTick, pcSubject, pcFrom, pcTo, pcDate, pcSize, pcCount };

// The value a column sorts by (numbers for the tick, date and size columns).
inline constexpr int kPreviewSortRole = Qt::UserRole + 1;

class TPreviewListModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    // `session` is not owned and must outlive the model.
    explicit TPreviewListModel(const TPreviewSession& session, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // Follows the session's rows: new rows at the end are inserted, the same number of
    // rows repaints them (ticks), anything else resets the model.
    void Refresh();

  private:
    const TPreviewSession& session_;
    int shown_ = 0;  // rows the view knows of
};
