// The folder tree of the main window: selection, the folder and mailbox commands, and
// dropping messages and mailboxes on it.
#include <QAction>
#include <QMenu>
#include <QMimeData>

#include "app/ErrorLog.h"
#include "app/Options.h"
#include "app/ProgramTitle.h"
#include "app/Utils.h"
#include "qdb/TQDB.h"
#include "store/FolderTree.h"
#include "ui/main/FolderTreeModel.h"
#include "ui/main/MainStatus.h"
#include "ui/main/MainViews.h"
#include "ui/main/MessageListModel.h"
#include "ui/main/MessageView.h"
#include "ui/main/TfrmMain.h"
#include "ui/runs/MailRuns.h"
#include "ui/widgets/TfrmAddItemTemplate.h"
#include "ui/widgets/UiText.h"

// Null when the current index carries no node.
TFolderNode* TfrmMain::SelectedNode() const {
    return TFolderTreeModel::NodeOf(lstFolders_->currentIndex());
}

// A null node is ignored. suspendFolderChange_ is raised only while the current index moves, and
// afterwards FolderChanged is called here directly with the node.
void TfrmMain::SelectNode(TFolderNode* node) {
    if (!node) return;
    const QModelIndex idx = folderModel_->IndexOf(node);
    suspendFolderChange_ = true;
    lstFolders_->setCurrentIndex(idx);
    lstFolders_->scrollTo(idx);
    suspendFolderChange_ = false;
    FolderChanged(node);
}

void TfrmMain::SelectRoot() { SelectNode(tree_->Root()); }

void TfrmMain::SelectInbox() {
    TFolderNode* inbox = tree_->SpecialNode(npInbox);
    // Without an Inbox node, the root is selected instead.
    SelectNode(inbox ? inbox : tree_->Root());
}

void TfrmMain::ShowAtStart(bool checkMail) {
    SelectInbox();
    // Without a tray to come back from, the window is shown all the same.
    const bool inTray = ReadOption(opt::StartInTray) && status_->TrayUsable();
    if (!inTray) show();
    if (checkMail || ReadOption(opt::CheckForMailOnStartup)) {
        runs_.StartGetMail(std::string(), inTray, false, {});
    }
}

// Computes the folder bits before opening from the node's kind. The Unsent and Sent Items
// mailboxes show recipients instead of senders. Any other node closes the open mailbox, clears the
// view and restores the plain program title. Exceptions are reported rather than passed on.
void TfrmMain::FolderChanged(TFolderNode* node) {
    try {
        EnableFolderCommands(node);
        if (node && node->Info.Kind == nkMailbox) {
            const bool recipients = node->ImageIndex == npUnsent || node->ImageIndex == npSentItems;
            messageModel_->SetShowRecipients(recipients);
            LoadMailboxIntoList(node->Info.Path);
            // Now that it is open: whether it has a password (a mailbox that could not be
            // opened has left the root selected).
            EnableFolderCommands(SelectedNode());
        } else {
            data_.CloseCurrentMailbox();
            ClearMessageView();
            setWindowTitle(ToQ(ProgramTitle()));
        }
    } catch (const std::exception& e) {
        ReportError(QuoteFailure(e.what()) +
                    " has occured in the onChangeNode event of the folder list.");
    }
}

void TfrmMain::FolderPopup(const QPoint& pos) {
    const QModelIndex idx = lstFolders_->indexAt(pos);
    TFolderNode* node = TFolderTreeModel::NodeOf(idx);
    if (!node) return;
    // A right-click on another node first makes it current, so the popup's commands act on the
    // node that was clicked. A click on empty space opens nothing.
    if (node != SelectedNode()) lstFolders_->setCurrentIndex(idx);
    QMenu* menu = node->Info.Kind == nkMailbox ? mailboxPopup_ : folderPopup_;
    menu->exec(lstFolders_->viewport()->mapToGlobal(pos));
}

void TfrmMain::NewMailboxCommand() {
    TFolderNode* focused = SelectedNode();
    if (!focused) return;
    TfrmAddMailbox dialog(this);
    if (dialog.exec() != QDialog::Accepted) return;
    // A trailing backslash is removed from the typed name. If the tree adds nothing, nothing more
    // happens.
    if (TFolderNode* added =
            tree_->AddMailbox(*focused, RemoveTrailingBackslash(ToStd(dialog.Text())))) {
        NodeMadeVisible(*added);
    }
}

void TfrmMain::NewFolderCommand() {
    TFolderNode* focused = SelectedNode();
    if (!focused) return;
    TfrmAddFolder dialog(this);
    if (dialog.exec() != QDialog::Accepted) return;
    if (TFolderNode* added = tree_->AddFolder(*focused, ToStd(dialog.Text())))
        NodeMadeVisible(*added);
}

void TfrmMain::RenameNodeCommand() {
    TFolderNode* node = SelectedNode();
    // Starts editing the name in place, and only for nodes the tree allows to be renamed.
    if (node && tree_->CanRename(*node)) lstFolders_->edit(lstFolders_->currentIndex());
}

void TfrmMain::DeleteNodeCommand() {
    TFolderNode* node = SelectedNode();
    if (node) tree_->DeleteNode(*node);
}

void TfrmMain::PasswordProtectCommand() { data_.ProtectCurrentMailbox(); }

void TfrmMain::EmptyTrashCommand() {
    if (tree_->ConfirmEmptyTrash()) tree_->EmptyTrash();
}

// Only plain user mailboxes (image npMailbox) may be dragged. They may go onto a node that is not
// a mailbox and is not their current parent, since a drop on the parent would leave them where
// they are.
bool TfrmMain::MailboxDropAllowed(const TFolderNode& mailbox, const TFolderNode* target) const {
    return mailbox.ImageIndex == npMailbox && target && target->Info.Kind != nkMailbox &&
           mailbox.Parent() != target;
}

// Two payloads are accepted. Message keys may drop on any mailbox except the one they came from,
// which is taken from the drag origin if set, else from the selected node. A mailbox path must
// name a known mailbox that passes MailboxDropAllowed. Any other payload is refused.
bool TfrmMain::CanDropOn(const QMimeData* mime, TFolderNode* target) const {
    if (!mime || !target) return false;
    if (mime->hasFormat(QString::fromLatin1(kMessageKeysMime))) {
        const TFolderNode* origin = dragOriginNode_ ? dragOriginNode_ : SelectedNode();
        return target->Info.Kind == nkMailbox && target != origin;
    }
    if (mime->hasFormat(QString::fromLatin1(kMailboxPathMime))) {
        const QByteArray path = mime->data(QString::fromLatin1(kMailboxPathMime));
        const TFolderNode* mailbox = tree_->FindMailboxNode(path.toStdString());
        return mailbox && MailboxDropAllowed(*mailbox, target);
    }
    return false;
}

void TfrmMain::DropOn(const QMimeData* mime, TFolderNode* target) {
    if (!CanDropOn(mime, target)) return;
    if (mime->hasFormat(QString::fromLatin1(kMessageKeysMime))) {
        TQDBRef engine;
        // The target is opened as a second mailbox beside the current one and closed again once
        // the selected messages have moved.
        if (!data_.OpenMailbox(target->Info.Path, "lstFoldersDrag&DropEvent", engine)) return;
        const int focused = FocusedRow();
        MoveSelectedMessages(*engine, true);
        FocusRowNear(focused);
        data_.CloseMailbox(engine);
        return;
    }
    const QByteArray path = mime->data(QString::fromLatin1(kMailboxPathMime));
    TFolderNode* mailbox = tree_->FindMailboxNode(path.toStdString());
    if (mailbox) tree_->MoveMailbox(*mailbox, *target);
}
