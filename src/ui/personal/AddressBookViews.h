// The lists of the address book and the contact pane: the contact list that contacts are
// dragged from, the group list they are dropped on, and the delegate that lets only the
// name column be edited in place. They hand every decision to their window.
#pragma once

#include <QListWidget>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <functional>

// The type of the drag data: the dragged contacts' names, one a line (the window uses its
// own selection; the data only marks the drag as a contact drag).
inline constexpr char kContactDragType[] = "application/x-postrider-contacts";

// Lets column 0 alone be edited, and tells when an edit starts (the name before it).
class TNameOnlyDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    std::function<void(const QString& name)> EditStarted;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
};

// A row of the contact list; sorts by its text without regard to case.
class TContactItem : public QTreeWidgetItem {
  public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem& other) const override;
};

class TContactListWidget : public QTreeWidget {
    Q_OBJECT
  public:
    explicit TContactListWidget(QWidget* parent = nullptr);
    std::function<void()> DragStarted;
    std::function<void()> DragEnded;

  protected:
    void startDrag(Qt::DropActions supportedActions) override;
};

class TGroupListWidget : public QListWidget {
    Q_OBJECT
  public:
    explicit TGroupListWidget(QWidget* parent = nullptr);
    // Whether contacts may be dropped on the group at `row`; the drop itself, a copy when
    // Ctrl is held.
    std::function<bool(int row)> CanDrop;
    std::function<void(int row, bool copy)> Drop;

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};
