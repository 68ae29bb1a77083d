/*
 * Implements the address book's drag of contacts from the contact list onto the group list, and
 * editing of the name column only. The contact list puts the selected names into a drag of
 * kContactDragType. It calls DragStarted before the blocking exec and DragEnded after it. The
 * group list takes only that type and asks CanDrop about the row under the pointer on every move,
 * and again on the drop. It then calls Drop with whether Ctrl was held. Each callback may be
 * unset, and an unset CanDrop refuses every drop.
 */
#include "ui/personal/AddressBookViews.h"

#include <QDrag>
#include <QDropEvent>
#include <QMimeData>

QWidget* TNameOnlyDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const {
    // Any other column gets a null editor, so no edit opens there and EditStarted is not called.
    if (index.column() != 0) return nullptr;
    if (EditStarted) EditStarted(index.data().toString());
    return QStyledItemDelegate::createEditor(parent, option, index);
}

bool TContactItem::operator<(const QTreeWidgetItem& other) const {
    // An item not yet in a tree compares by column 0.
    const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
    return text(column).compare(other.text(column), Qt::CaseInsensitive) < 0;
}

TContactListWidget::TContactListWidget(QWidget* parent) : QTreeWidget(parent) {
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
}

void TContactListWidget::startDrag(Qt::DropActions) {
    const QList<QTreeWidgetItem*> items = selectedItems();
    if (items.isEmpty()) return;
    QStringList names;
    for (const QTreeWidgetItem* item : items) names.append(item->text(0));
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(kContactDragType), names.join(QLatin1Char('\n')).toUtf8());
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    if (DragStarted) DragStarted();
    // exec blocks until the drag ends, with Move as the default when no modifier picks another
    // action; DragEnded runs whatever the outcome.
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
    if (DragEnded) DragEnded();
}

TGroupListWidget::TGroupListWidget(QWidget* parent) : QListWidget(parent) {
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DropOnly);
}

void TGroupListWidget::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasFormat(QString::fromLatin1(kContactDragType))) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void TGroupListWidget::dragMoveEvent(QDragMoveEvent* event) {
    const int row = indexAt(event->position().toPoint()).row();
    // The group under the pointer takes the focus while contacts are dragged.
    if (row >= 0) setCurrentRow(row);
    if (event->mimeData()->hasFormat(QString::fromLatin1(kContactDragType)) && row >= 0 &&
        CanDrop && CanDrop(row)) {
        // Ctrl held means copy, otherwise move; dropEvent uses the same rule, so the shown action
        // is the one that happens.
        event->setDropAction(event->modifiers() & Qt::ControlModifier ? Qt::CopyAction
                                                                      : Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TGroupListWidget::dropEvent(QDropEvent* event) {
    const int row = indexAt(event->position().toPoint()).row();
    // Everything is checked again at drop time rather than trusting the last move's answer.
    if (!event->mimeData()->hasFormat(QString::fromLatin1(kContactDragType)) || row < 0 ||
        !CanDrop || !CanDrop(row)) {
        event->ignore();
        return;
    }
    setCurrentRow(row);
    const bool copy = event->modifiers() & Qt::ControlModifier;
    event->setDropAction(copy ? Qt::CopyAction : Qt::MoveAction);
    event->accept();
    // The drop is accepted before Drop runs, so the drag source sees the chosen action.
    if (Drop) Drop(row, copy);
}
