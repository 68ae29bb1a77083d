/*
 * Exposes a TFolderTree as a one-column Qt tree whose index internal pointers are the tree's own
 * TFolderNode objects. The invisible root has one row, the tree's root node, and each node's
 * children are its child rows. parent rebuilds an index from a node's Parent and Index. Edits go
 * through the tree: setData asks it to rename, while flags allows editing only where the tree
 * permits renaming and dragging only for mailbox nodes.
 */
#include "ui/main/FolderTreeModel.h"

#include <QFont>

#include "store/FolderTree.h"
#include "ui/widgets/UiPictures.h"
#include "ui/widgets/UiText.h"

namespace {

// Depth-first search that compares addresses only, so a node pointer can be checked without being
// dereferenced by the caller.
bool ContainsBelow(const TFolderNode& node, const TFolderNode* wanted) {
    if (&node == wanted) return true;
    for (size_t i = 0; i < node.ChildCount(); ++i) {
        if (ContainsBelow(node.Child(i), wanted)) return true;
    }
    return false;
}

}  // namespace

TFolderTreeModel::TFolderTreeModel(TFolderTree& tree, QObject* parent)
    : QAbstractItemModel(parent), tree_(tree) {}

TFolderNode* TFolderTreeModel::NodeOf(const QModelIndex& index) {
    return index.isValid() ? static_cast<TFolderNode*>(index.internalPointer()) : nullptr;
}

QModelIndex TFolderTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column != 0) return {};
    if (!parent.isValid()) {
        TFolderNode* root = tree_.Root();
        // The top level holds only the root node at row 0; with no root the model is empty.
        return root && row == 0 ? createIndex(0, 0, root) : QModelIndex();
    }
    const TFolderNode* node = NodeOf(parent);
    // Rows past the node's children and columns other than 0 have no index.
    if (parent.column() != 0 || static_cast<size_t>(row) >= node->ChildCount()) return {};
    return createIndex(row, 0, &node->Child(static_cast<size_t>(row)));
}

QModelIndex TFolderTreeModel::parent(const QModelIndex& child) const {
    const TFolderNode* node = NodeOf(child);
    if (!node || !node->Parent()) return {};
    TFolderNode* up = node->Parent();
    // The parent's row is its position among its own siblings, as reported by Index().
    return createIndex(static_cast<int>(up->Index()), 0, up);
}

int TFolderTreeModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return tree_.Root() ? 1 : 0;
    if (parent.column() != 0) return 0;
    return static_cast<int>(NodeOf(parent)->ChildCount());
}

int TFolderTreeModel::columnCount(const QModelIndex& /*parent*/) const { return 1; }

QVariant TFolderTreeModel::data(const QModelIndex& index, int role) const {
    const TFolderNode* node = NodeOf(index);
    if (!node) return {};
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return ToQ(node->Text);
        case Qt::DecorationRole:
            return FolderPicture(node->ImageIndex);
        case frNode:
            // frNode hands the node pointer out as an integer so views can reach the node through
            // the role alone.
            return QVariant::fromValue(reinterpret_cast<quintptr>(node));
        case frPicture:
            return node->ImageIndex;
        case frBold:
            return node->IsBold();
        case frPath:
            return ToQ(node->Info.Path);
        default:
            return {};
    }
}

bool TFolderTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    TFolderNode* node = NodeOf(index);
    if (!node || role != Qt::EditRole || !tree_.CanRename(*node)) return false;
    // The tree reports refusals itself and tells the model what changed.
    return tree_.RenameNode(*node, ToStd(value.toString()));
}

Qt::ItemFlags TFolderTreeModel::flags(const QModelIndex& index) const {
    const TFolderNode* node = NodeOf(index);
    // The view's empty area (the invalid index) still accepts drops.
    if (!node) return Qt::ItemIsDropEnabled;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
    if (tree_.CanRename(*node)) f |= Qt::ItemIsEditable;
    // Only mailbox nodes can be dragged.
    if (node->ImageIndex == npMailbox) f |= Qt::ItemIsDragEnabled;
    return f;
}

QModelIndex TFolderTreeModel::IndexOf(const TFolderNode* node) const {
    if (!node) return {};
    // createIndex stores a non-const pointer, hence the const_cast.
    return createIndex(static_cast<int>(node->Index()), 0, const_cast<TFolderNode*>(node));
}

bool TFolderTreeModel::Contains(const TFolderNode* node) const {
    return node && tree_.Root() && ContainsBelow(*tree_.Root(), node);
}

void TFolderTreeModel::NodeChanged(const TFolderNode& node) {
    const QModelIndex idx = IndexOf(&node);
    // Only this node's own row is signalled; structural changes go through BeginChange and
    // EndChange instead.
    emit dataChanged(idx, idx);
}
