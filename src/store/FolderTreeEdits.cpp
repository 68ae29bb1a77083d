// Adding, renaming, deleting and moving mailboxes and folders; emptying the Trash.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "app/ErrorLog.h"
#include "app/IniFile.h"
#include "app/Options.h"
#include "app/Utils.h"
#include "qdb/TQDB.h"
#include "store/AttachmentFiles.h"
#include "store/FolderTree.h"
#include "store/IStoreView.h"
#include "store/MoveRecord.h"
#include "store/TDataMain.h"

namespace fs = std::filesystem;

namespace {

// What lies beside a mailbox file and goes with it: its journal, the record of a move that
// a crash cut off (the other mailbox's open drops its own copy once this one is gone),
// and the list of files saved for messages it never committed.
void RemoveSideFiles(const std::string& mailbox) {
    // Errors are ignored; a side file that does not exist is simply skipped.
    std::error_code ec;
    for (const std::string& side :
         {JournalFileOf(mailbox), MoveRecordFileOf(mailbox), NewFilesRecordOf(mailbox)}) {
        fs::remove(side, ec);
    }
}

// These suffixes must match the ones used to build the tree, because paths made here are later
// looked up in map_.
constexpr char kMailboxExtension[] = ".prm";
constexpr char kFolderExtension[] = ".FLD";

// Why a name cannot be one file name, or empty when it can.
std::string NameProblem(const std::string& name) {
    if (name.empty()) return "A name cannot be empty";
    if (name == "." || name == "..") return "The name '" + name + "' is reserved";
    for (unsigned char c : name) {
        if (c == '/') return "A name cannot hold the character '/'";
        // This covers the bytes 0x00 to 0x1f and 0x7f.
        if (c < 0x20 || c == 0x7f) return "A name cannot hold a control character";
    }
    return {};
}

bool PathTaken(const std::string& path) {
    std::error_code ec;
    // symlink_status does not follow links, so even a dangling link counts as taken. An entry that
    // cannot be examined has type none rather than not_found, so it also counts as taken. The
    // trailing '/' is removed because folder paths end in one.
    return fs::symlink_status(RemoveTrailingBackslash(path), ec).type() != fs::file_type::not_found;
}

// Renames without ever replacing an existing entry; errno on failure.
int RenameNoReplace(const std::string& from, const std::string& to) {
    // RENAME_NOREPLACE makes the kernel fail with EEXIST instead of replacing, in one atomic step.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // EINVAL means the file system rejects the flag and ENOSYS means the call is missing; any
    // other error is final.
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // File systems without the flag: the check just before is the best there is.
    if (PathTaken(to)) return EEXIST;
    // std::rename on POSIX replaces an existing target, which is why PathTaken is checked just
    // before it.
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// The name of a sibling of the same kind under `container` (a node, or an entry of its
// directory) that differs from `name` only in letter case, or empty. `self` (may be null)
// is not counted, so a rename may change only the case.
std::string CaseTwin(const TFolderNode& container, int kind, const std::string& name,
                     const TFolderNode* self) {
    // Nodes are compared first, then the directory's entries, so a file on disk that has no node
    // of its own still counts as a twin. For example, a mailbox "Work" beside the name "work"
    // gives "Work".
    const std::string wanted = LowerCase(name);
    for (size_t i = 0; i < container.ChildCount(); ++i) {
        const TFolderNode& child = container.Child(i);
        if (&child != self && child.Info.Kind == kind && LowerCase(child.Text) == wanted) {
            return child.Text;
        }
    }
    const std::string extension = kind == nkMailbox ? kMailboxExtension : kFolderExtension;
    // The node's own entry on disk is skipped, so renaming "Work" to "WORK" is not blocked by its
    // own file.
    const std::string own = self ? RemoveTrailingBackslash(self->Info.Path) : std::string();
    std::error_code ec;
    for (fs::directory_iterator it(RemoveTrailingBackslash(container.Info.Path), ec), end;
         !ec && it != end; it.increment(ec)) {
        const std::string file = it->path().filename().string();
        // Only the suffix is checked, with exact letter case, not the entry's type.
        if (!file.ends_with(extension) || it->path().string() == own) continue;
        const std::string bare = file.substr(0, file.size() - extension.size());
        if (LowerCase(bare) == wanted) return bare;
    }
    return {};
}

// "M/A.FLD/Box.prm" gives "Box.prm"; a folder path "M/X.FLD/" gives "X.FLD".
std::string FileNameOf(const std::string& path) {
    const std::string bare = RemoveTrailingBackslash(path);
    const size_t slash = bare.find_last_of('/');
    return slash == std::string::npos ? bare : bare.substr(slash + 1);
}

}  // namespace

bool TFolderTree::CheckFreeName(const TFolderNode& container, int kind, const TFolderNode* self,
                                const std::string& name, const std::string& path,
                                const char* activity) {
    // Checks run in order (syntax, then existence, then letter case), and only the first problem
    // found is reported, with the caller's activity text appended.
    std::string problem = NameProblem(name);
    // The path is checked only for a valid name; with '/' or ".." in it, the path would not name a
    // single entry.
    if (problem.empty() && PathTaken(path)) {
        problem = "A mailbox or folder named '" + name + "' already exists there";
    }
    if (problem.empty()) {
        // Told apart by letter case alone, two mailboxes would be one to every lookup.
        const std::string twin = CaseTwin(container, kind, name, self);
        if (!twin.empty()) {
            problem = "The name \"" + name + "\" differs only in letter case from \"" + twin +
                      "\" beside it";
        }
    }
    if (problem.empty()) return true;
    ReportError(QuoteFailure(problem) + activity);
    return false;
}

bool TFolderTree::RenameOnDisk(const std::string& from, const std::string& to,
                               const char* activity) {
    // Trailing separators are stripped because folder paths end in '/'.
    const int error = RenameNoReplace(RemoveTrailingBackslash(from), RemoveTrailingBackslash(to));
    if (error == 0) {
        // A mailbox's journal goes with it (a folder's journals go with the folder).
        const std::string journal = JournalFileOf(from);
        // A failed journal rename is not reported; the result depends only on the main rename.
        if (FileExists(journal)) RenameNoReplace(journal, JournalFileOf(to));
        return true;
    }
    // `error` is the errno value returned by RenameNoReplace.
    ReportError(QuoteFailure(std::strerror(error)) + activity);
    return false;
}

TFolderNode* TFolderTree::NewMailbox(TFolderNode& focused) {
    std::string name;
    // Without a prompter there is nothing to ask, so this is treated as a cancel.
    if (!prompter_ ||
        !prompter_->AskText("Add new mailbox",
                            "Please enter the name of the new mailbox in the editbox here-below",
                            name, false)) {
        return nullptr;
    }
    // A trailing separator typed after the name is removed before the checks.
    return AddMailbox(focused, RemoveTrailingBackslash(name));
}

TFolderNode* TFolderTree::NewFolder(TFolderNode& focused) {
    std::string name;
    if (!prompter_ ||
        !prompter_->AskText("Add new folder",
                            "Please write the name of the folder in the textbox here below.", name,
                            false)) {
        return nullptr;
    }
    return AddFolder(focused, name);
}

// Used directly or after NewMailbox. The file is created before the node, so when creation fails
// the tree is not touched.
TFolderNode* TFolderTree::AddMailbox(TFolderNode& focused, const std::string& name) {
    TFolderNode& container = GetContainerNode(focused);
    // AddTrailingBackslash keeps the mail folder's existing separator when the container is the
    // root.
    const std::string path = AddTrailingBackslash(container.Info.Path) + name + kMailboxExtension;
    if (!CheckFreeName(container, nkMailbox, nullptr, name, path,
                       " has occured when creating an empty mailbox.")) {
        return nullptr;
    }
    if (!CreateEmptyMailbox(path)) return nullptr;
    if (view_) view_->TreeAboutToChange();
    TFolderNode& node = AddChild(container, name, npMailbox, nkMailbox, path);
    if (view_) view_->TreeChanged();
    return &node;
}

// Used directly or after NewFolder; the node is added only after mkdir succeeds.
TFolderNode* TFolderTree::AddFolder(TFolderNode& focused, const std::string& name) {
    TFolderNode& container = GetContainerNode(focused);
    const std::string path =
        AddTrailingBackslash(container.Info.Path) + name + kFolderExtension + "/";
    if (!CheckFreeName(container, nkFolder, nullptr, name, path,
                       " has occured while creating a folder.")) {
        return nullptr;
    }
    // Owner-only, like the mail folder: the mailboxes inside are private.
    if (::mkdir(RemoveTrailingBackslash(path).c_str(), 0700) != 0) {
        ReportError(QuoteFailure(std::strerror(errno)) + " has occured while creating a folder.");
        return nullptr;
    }
    if (view_) view_->TreeAboutToChange();
    TFolderNode& node = AddChild(container, name, npFolder, nkFolder, path);
    if (view_) view_->TreeChanged();
    return &node;
}

bool TFolderTree::RenameNode(TFolderNode& node, const std::string& newText) {
    static constexpr char kActivity[] = " has occured while renaming a node.";
    // The root and the special mailboxes are refused silently, with no report.
    if (!CanRename(node) || !node.Parent()) return false;
    // An unchanged name succeeds without doing anything; a change of letter case alone goes on.
    if (newText == node.Text) return true;
    const bool mailbox = node.Info.Kind == nkMailbox;
    const std::string parentPath = AddTrailingBackslash(node.Parent()->Info.Path);
    const std::string newPath = mailbox ? parentPath + newText + kMailboxExtension
                                        : parentPath + newText + kFolderExtension + "/";
    // Guards against a node that is in the tree but missing from map_.
    if (mailbox && !FindMailboxNode(node.Info.Path)) {
        ReportError(QuoteFailure(node.Text) + " was not found in the node list!");
        return false;
    }
    if (!CheckFreeName(*node.Parent(), node.Info.Kind, &node, newText, newPath, kActivity)) {
        return false;
    }
    if (AnyOpenElsewhere(node)) {
        ReportError(QuoteFailure("The mailbox is open in another window") + kActivity);
        return false;
    }
    // Whatever mailbox is current gets closed, so its file is not renamed while it is open. If the
    // rename then fails, the tree is unchanged but that mailbox stays closed.
    data_.CloseCurrentMailbox();
    if (!RenameOnDisk(node.Info.Path, newPath, kActivity)) return false;
    node.Text = newText;
    const std::string oldPath = node.Info.Path;  // a copy: RePath changes the node's own
    // For a folder this also moves every descendant's path and map key, for example
    // "M/Old.FLD/x.prm" to "M/New.FLD/x.prm".
    RePath(node, oldPath, newPath);
    if (view_) {
        view_->NodeChanged(node);
        // Reopens the focused node, since the current mailbox was closed above.
        view_->OpenFocusedNode();
    }
    return true;
}

bool TFolderTree::DeleteNode(TFolderNode& node) {
    // The root and the special mailboxes are refused silently, with no report.
    if (node.IsProtected() || !node.Parent()) return false;
    return node.Info.Kind == nkMailbox ? DeleteMailbox(node) : DeleteFolder(node);
}

bool TFolderTree::DeleteMailbox(TFolderNode& node) {
    static constexpr char kActivity[] = " has occured while deleting a mailbox.";
    // Enter keeps the mailbox: its messages go with the file.
    const PromptAnswer answer =
        prompter_ ? prompter_->AskWithDefault(
                        "Delete confirmation",
                        "Are you certain you wish to permanently erase '" + node.Text + "'?",
                        PromptButtons::YesNo, PromptIcon::Question, PromptAnswer::No)
                  : PromptAnswer::No;
    // Without a prompter the answer is No, so nothing is deleted.
    if (answer == PromptAnswer::No) return false;
    if (!FindMailboxNode(node.Info.Path)) {
        ReportError(QuoteFailure(node.Text) + " was not found in the node list!");
        return false;
    }
    if (AnyOpenElsewhere(node)) {
        ReportError(QuoteFailure("The mailbox is open in another window") + kActivity);
        return false;
    }
    // A copy, because RemoveNode below frees `node` and its path with it.
    const std::string path = node.Info.Path;
    // Closed before the file goes: closing writes a changed mailbox back.
    data_.CloseCurrentMailbox();
    RemoveNode(node);
    if (view_) view_->FocusRoot();
    std::error_code ec;
    // fs::remove returns false with no error when the file is already gone; that counts as
    // success.
    if (!fs::remove(path, ec) && ec) {
        ReportError(QuoteFailure(ec.message()) + kActivity);
        return false;
    }
    // Side files are removed only after the mailbox file itself is gone.
    RemoveSideFiles(path);
    return true;
}

bool TFolderTree::DeleteFolder(TFolderNode& node) {
    const PromptAnswer answer =
        prompter_ ? prompter_->Ask("DELETE confirmation",
                                   "Are you certain you wish to PERMANENTLY DELETE the folder and "
                                   "all its mailboxes?",
                                   PromptButtons::YesNo, PromptIcon::Warning)
                  : PromptAnswer::No;
    // Only an explicit Yes goes on; without a prompter the answer is No.
    if (answer != PromptAnswer::Yes) return false;
    // Only direct children are checked, so any subfolder at all refuses the delete.
    for (size_t i = 0; i < node.ChildCount(); ++i) {
        if (node.Child(i).Info.Kind == nkFolder) {
            ReportError(
                "The folder cannot be removed because it as subfolders in it. Move them out or "
                "delete them before proceeding.");
            return false;
        }
    }
    if (AnyOpenElsewhere(node)) {
        ReportError(QuoteFailure("A mailbox of the folder is open in another window") +
                    " has occured while deleting a folder.");
        return false;
    }
    data_.CloseCurrentMailbox();
    const std::string dir = RemoveTrailingBackslash(node.Info.Path);
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Only files ending exactly in ".prm" and longer than that suffix are removed. Any other
        // file stays behind and makes the directory removal below fail.
        if (name.size() > 4 && name.ends_with(kMailboxExtension)) {
            fs::remove(it->path(), ec);
            RemoveSideFiles(it->path().string());
        }
    }
    // Removing a non-empty directory fails, so success is judged by whether the directory still
    // exists, not by ec.
    fs::remove(dir, ec);
    if (!FolderExists(dir)) {
        RemoveNode(node);
        if (view_) view_->FocusRoot();
        return true;
    }
    // Keep only the nodes whose files are still there.
    for (size_t i = node.ChildCount(); i > 0; --i) {
        if (!FileExists(node.Child(i - 1).Info.Path)) RemoveNode(node.Child(i - 1));
    }
    ReportError(
        "Could not recursivly delete the folder! This could be caused by Read-Only files in the "
        "directory. It is now recommended to restart Post Rider.");
    return false;
}

bool TFolderTree::MoveMailbox(TFolderNode& mailbox, TFolderNode& target) {
    static constexpr char kActivity[] = " has occured while moving a mailbox.";
    // Only user mailboxes (picture npMailbox) can move, and only into a folder or the root.
    if (mailbox.ImageIndex != npMailbox || target.Info.Kind == nkMailbox) return false;
    // Moving a mailbox into its own parent succeeds without touching anything.
    if (mailbox.Parent() == &target) return true;
    const std::string newPath =
        AddTrailingBackslash(target.Info.Path) + FileNameOf(mailbox.Info.Path);
    if (!CheckFreeName(target, nkMailbox, &mailbox, mailbox.Text, newPath, kActivity)) return false;
    if (AnyOpenElsewhere(mailbox)) {
        ReportError(QuoteFailure("The mailbox is open in another window") + kActivity);
        return false;
    }
    data_.CloseCurrentMailbox();
    if (!RenameOnDisk(mailbox.Info.Path, newPath, kActivity)) return false;
    const std::string oldPath = mailbox.Info.Path;
    // The paths and map key are updated before re-parenting, while the old path is still known.
    RePath(mailbox, oldPath, newPath);
    if (view_) view_->TreeAboutToChange();
    auto& siblings = mailbox.Parent()->children_;
    auto it = std::find_if(siblings.begin(), siblings.end(),
                           [&](const auto& child) { return child.get() == &mailbox; });
    // Ownership is taken out of the slot first; erasing it afterwards drops only the empty
    // pointer, not the node.
    std::unique_ptr<TFolderNode> moving = std::move(*it);
    siblings.erase(it);
    moving->parent_ = &target;
    // Appended last among the target's children, not in sorted position.
    target.children_.push_back(std::move(moving));
    if (view_) {
        view_->TreeChanged();
        // Reopens the focused node, since the current mailbox was closed above.
        view_->OpenFocusedNode();
    }
    return true;
}

bool TFolderTree::ConfirmEmptyTrash() {
    try {
        IniFile ini(optionsFile_);
        // With the prompt turned off, the Trash is emptied without asking.
        if (!ReadOption(ini, opt::TrashPrompt)) return true;
        bool dontAskAgain = false;
        // Without a view the answer is No and dontAskAgain stays false, so the prompt stays on.
        const PromptAnswer answer = view_ ? view_->AskEmptyTrash(dontAskAgain) : PromptAnswer::No;
        // Stores the opposite of "don't ask again". If the user ticks it and answers Yes, later
        // calls return true without asking.
        WriteOption(ini, opt::TrashPrompt, !dontAskAgain);
        ini.UpdateFile();
        return answer == PromptAnswer::Yes;
    } catch (const std::exception& e) {
        // A failure reading or writing the options file is reported and counts as a refusal.
        ReportError(e.what());
        return false;
    }
}

void TFolderTree::EmptyTrash() {
    TFolderNode* trash = SpecialNode(npTrash);
    // Nothing happens when there is no Trash node or the mailbox cannot be opened.
    if (!trash) return;
    TQDBRef engine;
    if (!data_.OpenMailbox(trash->Info.Path, "EmptyTrashFunction", engine)) return;
    data_.EmptyMailbox(*engine);
    // Closed through data_, which also opened it, so the engine reference is released the same way
    // it was obtained.
    data_.CloseMailbox(engine);
}
