// Building the folder tree from the disk, lookups, unread counters and their persistence.
#include "store/FolderTree.h"

#include <algorithm>
#include <filesystem>

#include "app/ErrorLog.h"
#include "app/IniFile.h"
#include "app/Options.h"
#include "app/Utils.h"
#include "qdb/TQDB.h"
#include "store/IStoreView.h"
#include "store/TDataMain.h"

namespace fs = std::filesystem;

namespace {

// Display text of the root node only; the root's path is set separately to the mail folder.
constexpr char kRootText[] = "Post Rider Mail";
// EntriesWith matches this suffix with exact letter case, so a file ending in ".PRM" is not read
// as a mailbox.
constexpr char kMailboxExtension[] = ".prm";
constexpr char kFolderExtension[] = ".FLD";

// Pairs a special mailbox's file name (without extension) with its picture, which also serves as
// the node's role.
struct SpecialMailbox {
    const char* name;
    int picture;
};
// The order here is the order the special nodes are added to the root, ahead of anything read from
// disk. Every picture listed is at most npTrash, which is what makes IsProtected true for these
// nodes.
constexpr SpecialMailbox kSpecialMailboxes[] = {{"Inbox", npInbox},
                                                {"Unsent", npUnsent},
                                                {"Sent Items", npSentItems},
                                                {"Unfinished", npUnfinished},
                                                {"Trash", npTrash}};

// Exact comparison, so LoadFolderTree skips a mail-folder file only when its name is spelled as in
// the table.
bool IsSpecialName(const std::string& name) {
    return std::any_of(std::begin(kSpecialMailboxes), std::end(kSpecialMailboxes),
                       [&](const SpecialMailbox& s) { return name == s.name; });
}

// Names of the directory's entries with `extension` (matched exactly), without it, in
// a stable order; `directories` picks directories, else regular files.
std::vector<std::string> EntriesWith(const std::string& directory, const std::string& extension,
                                     bool directories) {
    // Neither an unreadable directory nor an error while iterating is reported: the names gathered
    // so far are returned, possibly none.
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The name must be longer than the extension, so an entry named just ".prm" is skipped.
        if (name.size() <= extension.size() ||
            name.compare(name.size() - extension.size(), extension.size(), extension) != 0) {
            continue;
        }
        // A failing type check yields false, so an entry whose type cannot be read is dropped.
        // Both checks follow symbolic links, so a link to a directory named "x.FLD" counts as a
        // folder.
        std::error_code typeError;
        const bool isDirectory = it->is_directory(typeError);
        const bool isFile = it->is_regular_file(typeError);
        if (directories ? isDirectory : isFile) {
            names.push_back(name.substr(0, name.size() - extension.size()));
        }
    }
    // Sorts case-insensitively and breaks ties by exact bytes, so the order does not depend on the
    // directory's iteration order; for example "Alpha", "alpha", "beta" sort in that order.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const std::string la = LowerCase(a), lb = LowerCase(b);
        return la != lb ? la < lb : a < b;
    });
    return names;
}

}  // namespace

// Linear search among the siblings; it also gives 0 if the node is somehow not among its parent's
// children.
size_t TFolderNode::Index() const {
    if (!parent_) return 0;
    const auto& siblings = parent_->children_;
    for (size_t i = 0; i < siblings.size(); ++i) {
        if (siblings[i].get() == this) return i;
    }
    return 0;
}

// Registers this tree with the data module, which is why copying is deleted: a copy would leave
// data_ pointing at only one of them.
TFolderTree::TFolderTree(std::string mailDir, std::string optionsFile, TDataMain& data,
                         IPrompter* prompter)
    : mailDir_(AddTrailingBackslash(mailDir)),
      optionsFile_(std::move(optionsFile)),
      data_(data),
      prompter_(prompter) {
    data_.SetFolderTree(this);
}

// Clears the registration so data_ keeps no pointer to a destroyed tree.
TFolderTree::~TFolderTree() { data_.SetFolderTree(nullptr); }

// Does not notify the view; callers bracket structural changes with TreeAboutToChange/TreeChanged.
// Every mailbox node is entered in map_, which later lookups, renames and the bold save depend on.
TFolderNode& TFolderTree::AddChild(TFolderNode& parent, std::string text, int picture, int kind,
                                   std::string path) {
    auto node = std::make_unique<TFolderNode>();
    node->Text = std::move(text);
    node->ImageIndex = picture;
    node->Info.Kind = kind;
    node->Info.Path = std::move(path);
    node->parent_ = &parent;
    if (kind == nkMailbox) {
        // bolded_ is filled only while CreateDefaultMailboxes runs, so only nodes added during a
        // build can start bold. The options file stores only whether a node was bold, and 1 is
        // enough for IsBold.
        node->Info.UnreadCount = bolded_.count(node->Info.Path) ? 1 : 0;
        map_.emplace_back(node->Info.Path, node.get());
    }
    parent.children_.push_back(std::move(node));
    return *parent.children_.back();
}

void TFolderTree::CreateDefaultMailboxes() {
    // If reading the options file throws, the error is reported and the tree is still built, with
    // no node bold.
    bolded_.clear();
    try {
        const IniFile ini(optionsFile_);
        for (const std::string& key : ini.ReadSection(opt::kBoldedFolders)) bolded_.insert(key);
    } catch (const std::exception& e) {
        ReportError(e.what());
    }
    // The view is warned before map_ and root_ are replaced, because replacing root_ frees every
    // old node.
    if (view_) view_->TreeAboutToChange();
    // Cleared before the old root is freed, so no entry is left pointing at a freed node.
    map_.clear();
    root_ = std::make_unique<TFolderNode>();
    root_->Text = kRootText;
    root_->Info.Path = mailDir_;
    // The special nodes are added before the disk is read, so they are the root's first children
    // whether or not their files exist.
    for (const SpecialMailbox& s : kSpecialMailboxes) {
        const std::string path = mailDir_ + s.name + kMailboxExtension;
        AddChild(*root_, s.name, s.picture, nkMailbox, path);
    }
    // A fresh cycle guard for this build; it is emptied again afterwards because it is not needed
    // between builds.
    loaded_.clear();
    LoadFolderTree(*root_, mailDir_);
    loaded_.clear();
    root_->Expanded = true;
    if (view_) view_->TreeChanged();
    // The special mailboxes are always there; a missing file is made again.
    if (FolderExists(mailDir_)) {
        for (const SpecialMailbox& s : kSpecialMailboxes) {
            const std::string path = mailDir_ + s.name + kMailboxExtension;
            if (!FileExists(path)) CreateEmptyMailbox(path);
        }
    }
    // From here on, nodes added by later edits start with an unread counter of 0.
    bolded_.clear();
    if (view_) view_->OpenFocusedNode();
}

void TFolderTree::LoadFolderTree(TFolderNode& node, const std::string& directory) {
    const std::string dir = AddTrailingBackslash(directory);
    std::error_code ec;
    // The canonical path resolves links, so reaching a directory again through a link returns
    // early and leaves `node` childless. When the path cannot be resolved, the guard is skipped
    // and the directory is read anyway.
    const std::string real = fs::canonical(dir, ec).string();
    if (!ec && !loaded_.insert(real).second) return;
    // Mailboxes are read first, then folders, so under each node the mailbox children precede the
    // folder children, each group in EntriesWith's order.
    for (const std::string& name : EntriesWith(dir, kMailboxExtension, false)) {
        // Special names are skipped only directly in the mail folder, where their nodes already
        // exist. Both strings have been through AddTrailingBackslash, so they compare equal there.
        if (dir == mailDir_ && IsSpecialName(name)) continue;
        TFolderNode& child =
            AddChild(node, name, npMailbox, nkMailbox, dir + name + kMailboxExtension);
        // Expands every ancestor of a bold mailbox. During a build this runs between the view's
        // TreeAboutToChange and TreeChanged calls.
        if (child.Info.UnreadCount > 0) MakeNodeVisible(child);
    }
    for (const std::string& name : EntriesWith(dir, kFolderExtension, true)) {
        // A folder's path ends in '/', as cFolderInfo describes.
        const std::string path = dir + name + kFolderExtension + "/";
        LoadFolderTree(AddChild(node, name, npFolder, nkFolder, path), path);
    }
}

// Looks only at the root's direct children and returns the first match. User mailboxes and folders
// carry npMailbox or npFolder, so only a special picture finds a node.
TFolderNode* TFolderTree::SpecialNode(int picture) const {
    if (!root_) return nullptr;
    for (size_t i = 0; i < root_->ChildCount(); ++i) {
        if (root_->Child(i).ImageIndex == picture) return &root_->Child(i);
    }
    return nullptr;
}

// Two passes, so an exact match wins even when a case-only variant comes earlier in map_. For
// example, with "M/box.prm" listed before "M/Box.prm", a lookup of "M/Box.prm" returns the second
// node.
TFolderNode* TFolderTree::FindMailboxNode(const std::string& path) const {
    for (const auto& [p, node] : map_) {
        if (p == path) return node;
    }
    for (const auto& [p, node] : map_) {
        if (SameText(p, path)) return node;
    }
    return nullptr;
}

TFolderNode& TFolderTree::GetContainerNode(TFolderNode& node) const {
    // Folders and the root are their own container, as is a mailbox without a parent.
    return node.Info.Kind == nkMailbox && node.Parent() ? *node.Parent() : node;
}

void TFolderTree::AdjustUnreadCount(TFolderNode& node, int delta) {
    // Clamped here and again in SetUnreadCount; for example, a count of 2 with delta -5 becomes 0.
    SetUnreadCount(node, std::max(0, node.Info.UnreadCount + delta));
}

void TFolderTree::SetUnreadCount(TFolderNode& node, int count) {
    // The view is told even when the value did not change.
    node.Info.UnreadCount = std::max(0, count);
    if (view_) view_->NodeChanged(node);
}

void TFolderTree::MakeNodeVisible(TFolderNode& node) {
    // Only the ancestors, up to and including the root, are expanded; the node itself is left as
    // it is.
    for (TFolderNode* p = node.Parent(); p; p = p->Parent()) p->Expanded = true;
    if (view_) view_->NodeMadeVisible(node);
}

bool TFolderTree::SaveBoldedFolders() {
    try {
        IniFile ini(optionsFile_);
        // The section is erased before rewriting, so mailboxes that are no longer bold, or whose
        // file has gone, drop out. The keys are the full paths as stored in map_.
        ini.EraseSection(opt::kBoldedFolders);
        for (const auto& [path, node] : map_) {
            if (node->Info.UnreadCount > 0 && FileExists(path)) {
                ini.WriteBool(opt::kBoldedFolders, path, true);
            }
        }
        ini.UpdateFile();
    } catch (const std::exception& e) {
        // Any exception while rewriting the section is reported and gives false.
        ReportError(QuoteFailure(e.what()) + " has occured while saving the nodes' bolded state.");
        return false;
    }
    return true;
}

// Exceptions from the engine become a report and false. The tree is not touched here, so callers
// add a node only after this succeeds.
bool TFolderTree::CreateEmptyMailbox(const std::string& path) {
    try {
        TQDB engine;
        engine.SetFileName(path);
        engine.Close();
    } catch (const std::exception& e) {
        ReportError(QuoteFailure(e.what()) + " has occured when creating an empty mailbox.");
        return false;
    }
    return true;
}

void TFolderTree::Unregister(const TFolderNode& node) {
    // Entries are matched by node pointer. The recursion removes the whole subtree's entries, so
    // map_ keeps no pointer into nodes about to be freed; folders simply have no entry.
    std::erase_if(map_, [&](const auto& entry) { return entry.second == &node; });
    for (size_t i = 0; i < node.ChildCount(); ++i) Unregister(node.Child(i));
}

void TFolderTree::RemoveNode(TFolderNode& node) {
    Unregister(node);
    TFolderNode* parent = node.Parent();
    // The root is never detached, although its map entries have already been cleared by this
    // point.
    if (!parent) return;
    if (view_) view_->TreeAboutToChange();
    // Erasing the owning pointer frees `node` and everything below it, so `node` must not be used
    // after this call.
    std::erase_if(parent->children_, [&](const auto& child) { return child.get() == &node; });
    if (view_) view_->TreeChanged();
}

void TFolderTree::RePath(TFolderNode& node, const std::string& oldPrefix,
                         const std::string& newPrefix) {
    // Replaces the prefix only where the path starts with it. For example, renaming "M/A.FLD/" to
    // "M/B.FLD/" turns the child "M/A.FLD/x.prm" into "M/B.FLD/x.prm".
    if (node.Info.Path.compare(0, oldPrefix.size(), oldPrefix) == 0) {
        node.Info.Path = newPrefix + node.Info.Path.substr(oldPrefix.size());
    }
    // The map entry is found by pointer, so its key follows the node's new path.
    for (auto& entry : map_) {
        if (entry.second == &node) entry.first = node.Info.Path;
    }
    for (auto& child : node.children_) RePath(*child, oldPrefix, newPrefix);
}

bool TFolderTree::AnyOpenElsewhere(const TFolderNode& node) const {
    // Checks the whole subtree, so a folder counts as open elsewhere when any mailbox below it, at
    // any depth, is.
    if (node.Info.Kind == nkMailbox && data_.IsOpenElsewhere(node.Info.Path)) return true;
    for (size_t i = 0; i < node.ChildCount(); ++i) {
        if (AnyOpenElsewhere(node.Child(i))) return true;
    }
    return false;
}
