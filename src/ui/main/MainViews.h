// The two list views of the main window: the folder tree (drop target of messages and
// mailboxes, drag source of user mailboxes) and the message list (drag source of
// messages). They hand every decision to the window through the callbacks below.
#pragma once

#include <QStyledItemDelegate>
#include <QTreeView>
#include <functional>
#include <vector>

#include "app/ColumnLayout.h"

class QHeaderView;
class QMimeData;
class TFolderNode;

// The message list's columns in display order as the options file keeps them.
std::vector<ColumnState> MessageColumnStates(const QHeaderView& header);

// Draws a row bold while the model's `boldRole` is true.
class TBoldRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    TBoldRowDelegate(int boldRole, QObject* parent)
        : QStyledItemDelegate(parent), role_(boldRole) {}

  protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

  private:
    int role_;
};

class TFolderTreeView : public QTreeView {
    Q_OBJECT
  public:
    explicit TFolderTreeView(QWidget* parent = nullptr);

    // Whether `data` may be dropped on `target`, and the drop itself.
    std::function<bool(const QMimeData* data, TFolderNode* target)> CanDrop;
    std::function<void(const QMimeData* data, TFolderNode* target)> Drop;
    // A drag from this view or the message list starts and ends.
    std::function<void()> DragStarted;
    std::function<void()> DragEnded;

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    TFolderNode* NodeAt(const QPoint& pos) const;
    void StartMailboxDrag(TFolderNode& mailbox);

    QPoint pressPos_;
    QPersistentModelIndex pressed_;  // where the left button went down (invalid after a reset)
    bool dragging_ = false;
};

class TMessageListView : public QTreeView {
    Q_OBJECT
  public:
    explicit TMessageListView(QWidget* parent = nullptr);
    std::function<void()> DragStarted;
    std::function<void()> DragEnded;

  protected:
    void startDrag(Qt::DropActions supportedActions) override;
};
