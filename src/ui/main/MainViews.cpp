/*
 * Supplies the main window's folder tree view, message list view and a bold-row delegate. The
 * folder tree accepts drops and starts drags of user mailboxes from raw mouse events. The message
 * list drags its selected rows using the model's own mime data. Neither view decides anything
 * about mail: whether a drop is allowed, the drop itself, and the start and end of every drag go
 * to callbacks the window sets, each skipped while empty.
 */
#include "ui/main/MainViews.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>

#include "store/FolderNode.h"
#include "ui/main/FolderTreeModel.h"
#include "ui/main/MessageListModel.h"
#include "ui/widgets/HeaderLayout.h"
#include "ui/widgets/UiText.h"

std::vector<ColumnState> MessageColumnStates(const QHeaderView& header) {
    std::vector<std::string> names;
    // Names are listed by column index, so HeaderColumnStates can name each section of the header.
    for (int column = 0; column < mcColumnCount; ++column)
        names.push_back(MessageColumnName(column));
    return HeaderColumnStates(header, names);
}

void TBoldRowDelegate::initStyleOption(QStyleOptionViewItem* option,
                                       const QModelIndex& index) const {
    // The base fills the font from the model first; bold is then set on top of it.
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.data(role_).toBool()) option->font.setBold(true);
}

TFolderTreeView::TFolderTreeView(QWidget* parent) : QTreeView(parent) {
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DropOnly);
}

TFolderNode* TFolderTreeView::NodeAt(const QPoint& pos) const {
    return TFolderTreeModel::NodeOf(indexAt(pos));
}

// Accepts every drag on entry so that move events follow; whether a place takes the drop is
// decided per position in dragMoveEvent.
void TFolderTreeView::dragEnterEvent(QDragEnterEvent* event) { event->acceptProposedAction(); }

void TFolderTreeView::dragMoveEvent(QDragMoveEvent* event) {
    TFolderNode* target = NodeAt(event->position().toPoint());
    // Without a CanDrop callback nothing can be dropped anywhere.
    if (CanDrop && CanDrop(event->mimeData(), target)) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TFolderTreeView::dropEvent(QDropEvent* event) {
    TFolderNode* target = NodeAt(event->position().toPoint());
    if (!CanDrop || !Drop || !CanDrop(event->mimeData(), target)) {
        event->ignore();
        return;
    }
    // The rows are removed by the drop itself: the source view must not remove anything.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    Drop(event->mimeData(), target);
}

void TFolderTreeView::mousePressEvent(QMouseEvent* event) {
    // The base runs first so selection and expansion keep their normal handling.
    QTreeView::mousePressEvent(event);
    pressPos_ = event->position().toPoint();
    pressed_ = indexAt(pressPos_);
}

void TFolderTreeView::mouseMoveEvent(QMouseEvent* event) {
    // The drag starts once the mouse has gone the desktop's drag distance from where the
    // user mailbox was pressed, wherever it is then: a quick pull leaves the row at once.
    TFolderNode* pressed = TFolderTreeModel::NodeOf(pressed_);
    // With a drag distance of 10, a move of (6, 5) from the press gives 11 and starts the drag;
    // (3, 2) gives 5 and does not.
    const int distance = (event->position().toPoint() - pressPos_).manhattanLength();
    if (!(event->buttons() & Qt::LeftButton) || dragging_ || !pressed ||
        pressed->ImageIndex != npMailbox || distance < QApplication::startDragDistance()) {
        QTreeView::mouseMoveEvent(event);
        return;
    }
    // Clearing the pressed index makes later moves of the same press fall through to the base
    // view.
    pressed_ = QPersistentModelIndex();
    StartMailboxDrag(*pressed);
}

void TFolderTreeView::StartMailboxDrag(TFolderNode& mailbox) {
    // dragging_ stays set while exec runs its own event loop, so moves delivered meanwhile cannot
    // start a second drag.
    dragging_ = true;
    if (DragStarted) DragStarted();
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(kMailboxPathMime),
                  QByteArray::fromStdString(mailbox.Info.Path));
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    // exec returns when the drag is dropped or cancelled; DragEnded fires in both cases.
    drag->exec(Qt::MoveAction);
    dragging_ = false;
    if (DragEnded) DragEnded();
}

TMessageListView::TMessageListView(QWidget* parent) : QTreeView(parent) {
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
}

void TMessageListView::startDrag(Qt::DropActions /*supportedActions*/) {
    const QModelIndexList rows = selectionModel()->selectedRows();
    // With nothing selected there is no drag and no DragStarted.
    if (rows.isEmpty()) return;
    if (DragStarted) DragStarted();
    auto* drag = new QDrag(this);
    drag->setMimeData(model()->mimeData(rows));
    drag->exec(Qt::MoveAction);
    if (DragEnded) DragEnded();
}
