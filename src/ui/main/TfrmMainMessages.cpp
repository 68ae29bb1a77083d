// The message list of the main window: loading a mailbox, focus and the mark-read timer,
// and the commands on the selected messages.
#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QStackedWidget>
#include <QTimer>

#include "app/ErrorLog.h"
#include "app/Options.h"
#include "app/ProgramTitle.h"
#include "app/Shell.h"
#include "app/Utils.h"
#include "qdb/TQDB.h"
#include "runs/FetchRun.h"
#include "store/FolderTree.h"
#include "ui/main/FolderTreeModel.h"
#include "ui/main/MainContactPane.h"
#include "ui/main/MainStatus.h"
#include "ui/main/MainViews.h"
#include "ui/main/MessageFilterBar.h"
#include "ui/main/MessageListModel.h"
#include "ui/main/MessageText.h"
#include "ui/main/MessageView.h"
#include "ui/main/TfrmBrowseFolders.h"
#include "ui/main/TfrmMain.h"
#include "ui/runs/MailRuns.h"
#include "ui/widgets/UiText.h"

// Leaves full-screen view first, so the body panel is back in place before the list and view are
// cleared.
void TfrmMain::LoadMailboxIntoList(const std::string& path) {
    if (view_->FullScreen()) ToggleFullScreenView();
    data_.CloseCurrentMailbox();
    ClearMessageList(true);
    if (!data_.SetCurrentMailbox(path)) {
        // Not opened (a wrong password, a damaged file): the root is shown instead.
        SelectRoot();
        // The click or key that chose the mailbox is not over yet and selects its row
        // again when it ends: the highlight follows the root once it has.
        QTimer::singleShot(0, lstFolders_, [this] {
            lstFolders_->selectionModel()->select(lstFolders_->currentIndex(),
                                                  QItemSelectionModel::ClearAndSelect);
        });
        return;
    }
    setWindowTitle(ToQ(MailboxTitle(path)));
    // The rows come in the header's order; the store sets the node's unread counter.
    messageModel_->sort(lstMsgs_->header()->sortIndicatorSection(),
                        lstMsgs_->header()->sortIndicatorOrder());
    messageModel_->List().Load(data_, *data_.CurrentMailbox(), path);
    filterBar_->ListLoaded(path);
    ShowMessageCounts();
    // An empty mailbox keeps no focused row, so the message commands stay disabled.
    if (messageModel_->rowCount() > 0) {
        lstMsgs_->setCurrentIndex(messageModel_->index(0, 0));
    }
}

// Stopping the timer keeps a pending mark-as-read from reaching rows that no longer exist. With
// refresh false, the command bits and the repaint are left untouched.
void TfrmMain::ClearMessageList(bool refresh) {
    markReadTimer_->stop();
    messageModel_->Clear();
    view_->Clear();
    if (refresh) {
        EnableMessageCommands(false);
        lstMsgs_->viewport()->update();
    }
}

void TfrmMain::ShowMessageCounts() {
    const TFolderNode* node = SelectedNode();
    status_->ShowCounts(messageModel_->List().TotalCount(), node ? node->Info.UnreadCount : 0);
}

int TfrmMain::FocusedRow() const {
    const QModelIndex current = lstMsgs_->currentIndex();
    // -1 means no message is focused, and every caller tests for it.
    return current.isValid() ? current.row() : -1;
}

// Row numbers come in whatever order the selection model lists them, not sorted.
std::vector<int> TfrmMain::SelectedRowNumbers() const {
    std::vector<int> rows;
    for (const QModelIndex& idx : lstMsgs_->selectionModel()->selectedRows()) {
        rows.push_back(idx.row());
    }
    return rows;
}

std::vector<std::string> TfrmMain::KeysOf(const std::vector<int>& rows) const {
    return messageModel_->List().KeysOf(rows);
}

// The list controller picks the row that takes the place of the given one. A negative answer means
// none is left, so the view is cleared.
void TfrmMain::FocusRowNear(int row) {
    const int n = messageModel_->List().FocusAfterRemoval(row);
    if (n < 0) {
        ClearMessageView();
        return;
    }
    const QModelIndex idx = messageModel_->index(n, 0);
    lstMsgs_->selectionModel()->setCurrentIndex(
        idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// False when no row is focused, no mailbox is open, or the fetch fails. In those cases rec is not
// filled from this call.
bool TfrmMain::FetchFocused(bool full, cPR3Message& rec) {
    const int row = FocusedRow();
    const TQDBRef engine = data_.CurrentMailbox();
    if (row < 0 || !engine) return false;
    return data_.FetchMessage(*engine, messageModel_->Row(row).Key, -1, full, rec);
}

// The timer is restarted on every focus change, so a message is marked read only once the focus
// has rested on it for the timer's interval. Focusing an unread message resets the tray and the
// new-mail state.
void TfrmMain::MessageFocusChanged() {
    const int row = FocusedRow();
    if (row >= 0) ShowMessageInView(messageModel_->Row(row).Key);
    EnableMessageCommands(row >= 0);
    markReadTimer_->stop();
    if (row >= 0 && markReadEnabled_) markReadTimer_->start();
    if (row >= 0 && !messageModel_->Row(row).IsRead) {
        SetTrayState(28, ToQ(ApplicationTitle()));
        NewMailState() = TNewMailState{};
    }
}

void TfrmMain::ShowMessageInView(const std::string& key) {
    try {
        const TQDBRef engine = data_.CurrentMailbox();
        cPR3Message rec;
        if (!engine || !data_.FetchMessage(*engine, key, -1, true, rec)) return;
        view_->ShowMessage(rec, ReadOption(opt::AutoScanForLinks));
    } catch (const std::exception& e) {
        ReportError(QuoteFailure(e.what()) + " has occured while bringing a message to screen.");
    }
}

void TfrmMain::MarkReadTimeout() {
    markReadTimer_->stop();
    // Fires only while exactly one row is selected, so the timer never marks a whole multiple
    // selection as read.
    if (lstMsgs_->selectionModel()->selectedRows().size() == 1) MarkSelectedMessages(true);
}

void TfrmMain::MarkSelectedMessages(bool read) {
    markReadTimer_->stop();
    const TQDBRef engine = data_.CurrentMailbox();
    if (!engine) return;
    TMessageListController& list = messageModel_->List();
    std::vector<int> rows;
    // Only rows whose state differs are sent. For example, with rows 2, 5 and 7 selected, row 5
    // already read, and read true, rows {2, 7} are sent. If marked comes back {true, false}, only
    // row 2 changes in the list.
    for (int row : SelectedRowNumbers()) {
        if (list.Row(row).IsRead != read) rows.push_back(row);
    }
    // The store rewrites the messages and moves the node's unread counter.
    const std::vector<bool> marked = data_.MarkMessages(*engine, KeysOf(rows), read);
    for (size_t i = 0; i < rows.size(); ++i) {
        if (marked[i]) list.SetRead(rows[i], read);
    }
    ShowMessageCounts();
}

// Rows that surely left are removed where they stand. After a partial removal, the whole list is
// reloaded from the mailbox instead.
void TfrmMain::RowsLeftList(const std::vector<int>& rows, TRemoval removal) {
    if (removal == TRemoval::Removed) {
        messageModel_->List().RemoveRows(rows);
    } else {
        // Some messages may not have left: show what the mailbox holds now.
        ReloadMessageList();
    }
    ShowMessageCounts();
}

void TfrmMain::MoveSelectedMessages(TQDB& target, bool move) {
    const TQDBRef source = data_.CurrentMailbox();
    if (!source) return;
    const std::vector<int> rows = SelectedRowNumbers();
    if (rows.empty()) return;
    // The store moves the unread counts of both nodes with the messages.
    const bool ok = data_.MoveMessageBatch(*source, target, false, move, KeysOf(rows));
    // A copy leaves the list untouched. A failed move reloads the list, because some messages may
    // already have left.
    if (move) RowsLeftList(rows, ok ? TRemoval::Removed : TRemoval::Partly);
}

// The Delete key also serves the contacts list. Otherwise it acts only when focus is on the lists
// or the message view, a row is focused, a node is selected and a mailbox is open.
void TfrmMain::DeleteSelected() {
    QWidget* focus = focusWidget();
    if (focus == lstContacts_) {
        contacts_->DeleteCommand();
        return;
    }
    // In full-screen view the body panel has left the view for the window's client area.
    const bool listFocus =
        focus && (focus == lstMsgs_ || focus == lstFolders_ || view_->isAncestorOf(focus) ||
                  focus == view_ || view_->BodyPanel()->isAncestorOf(focus));
    if (!listFocus || FocusedRow() < 0) return;
    const TQDBRef engine = data_.CurrentMailbox();
    if (!SelectedNode() || !engine) return;
    try {
        // The focused row is saved before removal, so FocusRowNear can choose its neighbour
        // afterwards.
        const int focused = FocusedRow();
        const std::vector<int> rows = SelectedRowNumbers();
        // In "Trash" for good, elsewhere into "Trash"; the store keeps the counters.
        const TRemoval removal = data_.DeleteOrTrash(*engine, KeysOf(rows));
        if (removal == TRemoval::NotDone) return;
        RowsLeftList(rows, removal);
        FocusRowNear(focused);
    } catch (const std::exception& e) {
        ReportError(QuoteFailure(e.what()) + " has occured while deleting a message.");
    }
}

void TfrmMain::MessagePopup(const QPoint& pos) {
    // Without a focused message no popup opens, since all of its commands need one.
    if (FocusedRow() < 0) return;
    messagePopup_->exec(lstMsgs_->viewport()->mapToGlobal(pos));
}

void TfrmMain::SelectAllCommand() {
    if (view_->BodyHasFocus()) {
        view_->SelectAllBody();
    } else {
        lstMsgs_->selectAll();
    }
}

void TfrmMain::ToggleFullScreenView() {
    // With the contacts list focused on an item, the toggle does nothing.
    if (lstContacts_->hasFocus() && lstContacts_->currentItem()) return;
    if (!view_->FullScreen()) {
        // Entering full screen switches the stack to the holder and moves the body panel into it,
        // with headers shown as the maximised-headers action says. Leaving puts the panel back,
        // shows the first page and focuses the list.
        stack_->setCurrentWidget(fullScreenHolder_);
        view_->PlaceBodyPanel(fullScreenHolder_, view_->actShowHeadersMax->isChecked());
        return;
    }
    view_->PlaceBodyPanel(nullptr, false);
    stack_->setCurrentIndex(0);
    lstMsgs_->setFocus();
}

// Moves focus by delta rows. For example, focus 3 with delta -1 goes to row 2, while focus 0 with
// delta -1 would give -1 and is ignored, as is any step past the last row.
void TfrmMain::FullScreenStep(int delta) {
    const int row = FocusedRow() + delta;
    if (FocusedRow() < 0 || row < 0 || row >= messageModel_->rowCount()) return;
    lstMsgs_->selectionModel()->setCurrentIndex(
        messageModel_->index(row, 0),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TfrmMain::SendNowCommand() {
    runs_.SendNow(data_.CurrentMailboxFile(), KeysOf(SelectedRowNumbers()));
}

// Cancelling the chooser or failing to open the chosen mailbox leaves everything as it was. Focus
// then moves near the first focused row, whether the messages were copied or moved.
void TfrmMain::CopyOrMoveToMailbox(bool move) {
    const int focused = FocusedRow();
    if (focused < 0) return;
    const std::optional<std::string> chosen =
        BrowseForMailbox(*folderModel_, data_.CurrentMailboxFile(), this);
    if (!chosen) return;
    TQDBRef engine;
    if (!data_.OpenMailbox(*chosen, "ShowCopyMsgDlg", engine)) return;
    MoveSelectedMessages(*engine, move);
    data_.CloseMailbox(engine);
    FocusRowNear(focused);
}
