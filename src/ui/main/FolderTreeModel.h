// The folder tree as a Qt model: a view over TFolderTree's nodes (the tree owns them).
// The tree tells the model before and after each change of structure (the model then
// resets) and after a node's text or unread counter changed.
#pragma once

#include <QAbstractItemModel>

class TFolderTree;
class TFolderNode;

enum TFolderTreeRole : int {
    frNode = Qt::UserRole + 1,  // quintptr: the TFolderNode*
    frPicture,                  // int: the node's picture number (its role)
    frBold,                     // bool: unread counter above 0
    frPath,                     // QString: the node's path
};

// The MIME type of a dragged mailbox: its file path in UTF-8.
inline constexpr char kMailboxPathMime[] = "application/x-postrider-mailbox-path";

class TFolderTreeModel : public QAbstractItemModel {
    Q_OBJECT
  public:
    // `tree` is not owned and must outlive the model.
    explicit TFolderTreeModel(TFolderTree& tree, QObject* parent = nullptr);

    QModelIndex index(int row, int column,
                      const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Editing a caption renames the mailbox or folder on disk (never the root or a
    // special mailbox).
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    QModelIndex IndexOf(const TFolderNode* node) const;
    static TFolderNode* NodeOf(const QModelIndex& index);
    // Whether `node` is still part of the tree (compares pointers only).
    bool Contains(const TFolderNode* node) const;

    void BeginChange() { beginResetModel(); }
    void EndChange() { endResetModel(); }
    void NodeChanged(const TFolderNode& node);

  private:
    TFolderTree& tree_;
};
