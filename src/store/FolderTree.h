// The folder tree: mailboxes and folders under the mail folder, as a model the main
// window's tree view shows.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/Desktop.h"
#include "store/FolderNode.h"

class TDataMain;
class IStoreView;

// On disk a mailbox is a file "<name>.prm", a folder a directory "<name>.FLD"; folders
// nest to any depth. The five special mailboxes are files directly in the mail folder
// and always have nodes; their files are created when missing.
//
// The tree is built once (CreateDefaultMailboxes) and then changed only through this
// class, which tells the view before and after every change of structure. Every failure
// is reported through ReportError; the operations return whether they succeeded and
// leave the tree, the map and the disk as they were when they refuse.
//
// Names of new, renamed or moved mailboxes and folders must be usable as one file name:
// not empty, no '/', no control character, not "." or "..", not taken by another
// file or directory (a rename never replaces anything), and not differing only in letter
// case from a sibling of the same kind. The special mailboxes and the
// root cannot be renamed, deleted or moved; a mailbox open elsewhere than as the current
// mailbox is not renamed, moved or deleted.
class TFolderTree {
  public:
    // `mailDir` gets a trailing '/' when it lacks one. `optionsFile` holds the section
    // "BoldedFolders" and "Options"/"TrashPrompt". `prompter` (not owned, may be null:
    // every question then gets its cautious answer) asks for names and confirmations.
    TFolderTree(std::string mailDir, std::string optionsFile, TDataMain& data,
                IPrompter* prompter = nullptr);
    TFolderTree(const TFolderTree&) = delete;
    TFolderTree& operator=(const TFolderTree&) = delete;
    ~TFolderTree();

    void SetView(IStoreView* view) { view_ = view; }
    const std::string& MailDir() const { return mailDir_; }

    // --- building and lookups ---

    void CreateDefaultMailboxes();
    // A directory reached a second time (a link back up the tree) is shown empty.
    void LoadFolderTree(TFolderNode& node, const std::string& directory);
    // Null until the tree is built.
    TFolderNode* Root() const { return root_.get(); }
    // The node of a special mailbox by its picture number (npInbox .. npTrash).
    TFolderNode* SpecialNode(int picture) const;
    // The node of a mailbox file: the one with exactly this path, else one whose path
    // differs only in letter case; null when there is none.
    TFolderNode* FindMailboxNode(const std::string& path) const;
    std::string GetNodeMailboxFile(const TFolderNode& node) const { return node.Info.Path; }
    // The node itself, or its parent when it is a mailbox.
    TFolderNode& GetContainerNode(TFolderNode& node) const;
    // (path, node) of every mailbox node.
    const std::vector<std::pair<std::string, TFolderNode*>>& MailboxMap() const { return map_; }

    // --- unread counters ---

    // Adds `delta`, never going below 0, and lets the view repaint the node.
    void AdjustUnreadCount(TFolderNode& node, int delta);
    void SetUnreadCount(TFolderNode& node, int count);
    // Expands every parent of the node.
    void MakeNodeVisible(TFolderNode& node);
    // Rewrites "BoldedFolders" with every mailbox whose counter is above 0 and whose file
    // exists.
    bool SaveBoldedFolders();

    // --- mailboxes and folders ---

    bool CreateEmptyMailbox(const std::string& path);
    // Ask for a name, then add under the focused node's container. Null when cancelled
    // or refused.
    TFolderNode* NewMailbox(TFolderNode& focused);
    TFolderNode* NewFolder(TFolderNode& focused);
    // The same without the question.
    TFolderNode* AddMailbox(TFolderNode& focused, const std::string& name);
    TFolderNode* AddFolder(TFolderNode& focused, const std::string& name);
    // Whether a node's text may be edited: never the root or a special mailbox.
    bool CanRename(const TFolderNode& node) const { return !node.IsProtected(); }
    // Gives the mailbox file or folder directory the new name; the nodes below a folder
    // follow it.
    bool RenameNode(TFolderNode& node, const std::string& newText);
    // Asks, then deletes a mailbox (its file) or a folder holding only mailboxes. `node`
    // is freed on success.
    bool DeleteNode(TFolderNode& node);
    // Moves a user mailbox's file into a folder (or the mail folder itself).
    bool MoveMailbox(TFolderNode& mailbox, TFolderNode& target);
    // "Options"/"TrashPrompt" decides whether to ask; true means go ahead.
    bool ConfirmEmptyTrash();
    void EmptyTrash();

  private:
    TFolderNode& AddChild(TFolderNode& parent, std::string text, int picture, int kind,
                          std::string path);
    void RemoveNode(TFolderNode& node);
    void Unregister(const TFolderNode& node);
    void RePath(TFolderNode& node, const std::string& oldPrefix, const std::string& newPrefix);
    // `name` may become `path` under `container` as a node of `kind` (`self`: the node
    // being renamed or moved, else null); reports why not.
    bool CheckFreeName(const TFolderNode& container, int kind, const TFolderNode* self,
                       const std::string& name, const std::string& path, const char* activity);
    bool AnyOpenElsewhere(const TFolderNode& node) const;
    bool DeleteMailbox(TFolderNode& node);
    bool DeleteFolder(TFolderNode& node);
    bool RenameOnDisk(const std::string& from, const std::string& to, const char* activity);

    std::string mailDir_;
    std::string optionsFile_;
    TDataMain& data_;
    IPrompter* prompter_;
    IStoreView* view_ = nullptr;
    std::unique_ptr<TFolderNode> root_;
    std::vector<std::pair<std::string, TFolderNode*>> map_;
    std::set<std::string> bolded_;  // only while the tree is built
    std::set<std::string> loaded_;  // real paths of the directories read while building
};
