// One node of the folder tree: the root, a folder or a mailbox.
#pragma once

#include <memory>
#include <string>
#include <vector>

// Node kinds as cFolderInfo::Kind stores them.
enum TNodeKind : int { nkRoot = 0, nkFolder = 1, nkMailbox = 2 };

// Picture numbers of the folder images; they double as node roles.
enum TNodePicture : int {
    npRoot = 0,
    npInbox = 1,
    npUnsent = 2,
    npSentItems = 3,
    npUnfinished = 4,
    npTrash = 5,
    npMailbox = 6,
    npFolder = 7
};

struct cFolderInfo {
    int Kind = nkRoot;
    int UnreadCount = 0;  // a mailbox shows in bold while this is above 0
    // Root: the mail folder; folder: its directory with a trailing '/'; mailbox: its file.
    std::string Path;
};

// A node owns its children; TFolderTree is the only one that adds, moves or removes them,
// so pointers to nodes stay valid until the node is removed or the tree is built again.
class TFolderNode {
  public:
    std::string Text;
    int ImageIndex = npRoot;
    cFolderInfo Info;
    bool Expanded = false;

    TFolderNode* Parent() const { return parent_; }
    size_t ChildCount() const { return children_.size(); }
    TFolderNode& Child(size_t i) const { return *children_[i]; }
    // Position among the parent's children (0 for the root).
    size_t Index() const;
    // The root and the five special mailboxes.
    bool IsProtected() const { return ImageIndex <= npTrash; }
    bool IsBold() const { return Info.UnreadCount > 0; }

  private:
    friend class TFolderTree;
    TFolderNode* parent_ = nullptr;
    std::vector<std::unique_ptr<TFolderNode>> children_;
};
