// The main window's commands: actions with their names, texts and shortcuts, the menus,
// the toolbar and the popups, and which commands are enabled when.
#include <QAction>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMenuBar>
#include <QToolBar>
#include <QUrl>

#include "app/Locations.h"
#include "app/Options.h"
#include "app/Shell.h"
#include "personal/cAccounts.h"
#include "store/FolderTree.h"
#include "ui/MainViews.h"
#include "ui/MessageView.h"
#include "ui/TfrmAbout.h"
#include "ui/TfrmMain.h"
#include "ui/UiPictures.h"
#include "ui/UiText.h"

namespace {

// Creates an action owned by `owner`, so Qt deletes it along with the window. The object name
// comes from `name` as Latin-1, the shown text from `text` as UTF-8, and a shortcut is set only
// when the caller passed a non-empty one.
QAction* NewAction(QObject* owner, const char* name, const char* text,
                   const QKeySequence& shortcut = QKeySequence()) {
    auto* action = new QAction(QString::fromUtf8(text), owner);
    action->setObjectName(QString::fromLatin1(name));
    if (!shortcut.isEmpty()) action->setShortcut(shortcut);
    return action;
}

}  // namespace

// The three groups only create and connect actions. BuildMenus, BuildToolbar, BuildPopups and the
// Enable... routines dereference these members, so they must run after this. CreateMessageActions
// also connects view_->actWrap and view_->actScanLinks, so view_ must already exist.
void TfrmMain::CreateActions() {
    CreateFolderActions();
    CreateMessageActions();
    CreateToolActions();
}

void TfrmMain::CreateFolderActions() {
    mnuNewFolder = NewAction(this, "mnuNewFolder", "&New folder");
    mnuRenameFolder = NewAction(this, "mnuRenameFolder", "&Rename");
    mnuDeleteFolder = NewAction(this, "mnuDeleteFolder", "&Delete");
    mnuNewMailbox = NewAction(this, "mnuNewMailbox", "&New mailbox");
    mnuRenameMailbox = NewAction(this, "mnuRenameMailbox", "&Rename");
    mnuDeleteMailbox = NewAction(this, "mnuDeleteMailbox", "&Delete");
    mnuEmptyMailbox = NewAction(this, "mnuEmptyMailbox", "Empty");
    mnuCompressMailbox = NewAction(this, "mnuCompressMailbox", "Compress mailbox");
    mnuPasswordProtect = NewAction(this, "mnuPasswordProtect", "Password-protect this mailbox");
    mnuRemovePassword = NewAction(this, "mnuRemovePassword", "&Remove password protection");
    tbEmptyTrash = NewAction(this, "tbEmptyTrash", "Empty Trash");
    tbEmptyTrash->setIcon(CommandPicture("user-trash-full", QStyle::SP_DialogDiscardButton));
    // Every command goes through Guarded, so an exception from the work is reported instead of
    // escaping into Qt's event loop. The connection's context is `this`, so it is dropped when the
    // window is destroyed.
    const auto bind = [this](QAction* a, std::function<void()> work) {
        connect(a, &QAction::triggered, this, [this, work] { Guarded(work); });
    };
    bind(mnuNewFolder, [this] { NewFolderCommand(); });
    bind(mnuNewMailbox, [this] { NewMailboxCommand(); });
    bind(mnuRenameFolder, [this] { RenameNodeCommand(); });
    bind(mnuRenameMailbox, [this] { RenameNodeCommand(); });
    bind(mnuDeleteFolder, [this] { DeleteNodeCommand(); });
    bind(mnuDeleteMailbox, [this] { DeleteNodeCommand(); });
    // Empty and compress act on the mailbox that data_ currently holds, not on a node passed in.
    bind(mnuEmptyMailbox, [this] { data_.EmptyCurrentMailbox(); });
    bind(mnuCompressMailbox, [this] { data_.CompressCurrentMailbox(); });
    bind(mnuPasswordProtect, [this] { PasswordProtectCommand(); });
    bind(mnuRemovePassword, [this] { data_.SetCurrentMailboxPassword(std::string()); });
    bind(tbEmptyTrash, [this] { EmptyTrashCommand(); });
}

void TfrmMain::CreateMessageActions() {
    mnuCopyMessageTo = NewAction(this, "mnuCopyMessageTo", "&Copy message to...");
    mnuMoveMessageTo = NewAction(this, "mnuMoveMessageTo", "&Move message to...");
    mnuSaveMessageAs = NewAction(this, "mnuSaveMessageAs", "&Save message as...");
    mnuPrint = NewAction(this, "mnuPrint", "Print", QKeySequence(Qt::CTRL | Qt::Key_P));
    mnuPrint->setIcon(CommandPicture("document-print", QStyle::SP_FileDialogDetailedView));
    mnuCopySelection = NewAction(this, "mnuCopySelection", "&Copy selection");
    mnuSelectAll = NewAction(this, "mnuSelectAll", "&Select all", QKeySequence::SelectAll);
    mnuMarkAsRead =
        NewAction(this, "mnuMarkAsRead", "Mark as &read", QKeySequence(Qt::ALT | Qt::Key_R));
    mnuMarkAsUnread =
        NewAction(this, "mnuMarkAsUnread", "Mark as &unread", QKeySequence(Qt::ALT | Qt::Key_U));
    mnuDelete = NewAction(this, "mnuDelete", "&Delete", QKeySequence(Qt::Key_Delete));
    mnuDelete->setIcon(CommandPicture("edit-delete", QStyle::SP_TrashIcon));
    mnuProperties =
        NewAction(this, "mnuProperties", "&Properties", QKeySequence(Qt::ALT | Qt::Key_Return));
    tbViewFullScreen = NewAction(this, "tbViewFullScreen", "View full screen");
    tbViewFullScreen->setIcon(CommandPicture("view-fullscreen", QStyle::SP_TitleBarMaxButton));
    popSendNow = NewAction(this, "popSendNow", "&Send now");
    const auto bind = [this](QAction* a, std::function<void()> work) {
        connect(a, &QAction::triggered, this, [this, work] { Guarded(work); });
    };
    bind(mnuCopyMessageTo, [this] { CopyOrMoveToMailbox(false); });
    bind(mnuMoveMessageTo, [this] { CopyOrMoveToMailbox(true); });
    bind(mnuSaveMessageAs, [this] { SaveMessageAsCommand(); });
    bind(mnuPrint, [this] { PrintCommand(); });
    // Copy selection works directly on the reading pane's viewer widget and copies whatever text
    // is selected there.
    bind(mnuCopySelection, [this] { view_->Viewer()->copy(); });
    bind(mnuSelectAll, [this] { SelectAllCommand(); });
    bind(mnuMarkAsRead, [this] { MarkSelectedMessages(true); });
    bind(mnuMarkAsUnread, [this] { MarkSelectedMessages(false); });
    bind(mnuDelete, [this] { DeleteSelected(); });
    bind(mnuProperties, [this] { ShowMessageProperties(); });
    bind(tbViewFullScreen, [this] { ToggleFullScreenView(); });
    bind(popSendNow, [this] { SendNowCommand(); });
    // The wrap and link-scan actions belong to the message view, but they are bound here so their
    // work runs guarded and with the window's state.
    bind(view_->actWrap, [this] { WrapFocusedMessage(); });
    bind(view_->actScanLinks, [this] { ShowBodyWithLinks(); });
}

void TfrmMain::CreateToolActions() {
    mnuWorkOffline =
        NewAction(this, "mnuWorkOffline", "&Work offline", QKeySequence(Qt::CTRL | Qt::Key_W));
    // Being checkable, triggered carries the new checked state, which the connection below passes
    // to SetWorkOffline.
    mnuWorkOffline->setCheckable(true);
    mnuExit = NewAction(this, "mnuExit", "Exit");
    mnuContactPane = NewAction(this, "mnuContactPane", "&Contact Pane");
    mnuMessageHeaders = NewAction(this, "mnuMessageHeaders", "Message headers");
    mnuStatusBar = NewAction(this, "mnuStatusBar", "&Status bar");
    // The three view toggles start checked, so each pane starts shown until something else
    // unchecks it.
    for (QAction* a : {mnuContactPane, mnuMessageHeaders, mnuStatusBar}) {
        a->setCheckable(true);
        a->setChecked(true);
    }
    mnuMinimizeToTray = NewAction(this, "mnuMinimizeToTray", "&Minimize to tray",
                                  QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Down));
    mnuOpenAttachmentFolder =
        NewAction(this, "mnuOpenAttachmentFolder", "&Open the attachment folder",
                  QKeySequence(Qt::CTRL | Qt::Key_G));
    mnuBlockSender = NewAction(this, "mnuBlockSender", "&Block sender");
    mnuAddSender = NewAction(this, "mnuAddSender", "&Add sender to address book",
                             QKeySequence(Qt::CTRL | Qt::Key_B));
    mnuLaunchBrowser = NewAction(this, "mnuLaunchBrowser", "&Launch Browser");
    mnuAbout = NewAction(this, "mnuAbout", "&About...");
    mnuCheckMail =
        NewAction(this, "mnuCheckMail", "Check for new mail", QKeySequence(Qt::CTRL | Qt::Key_M));
    mnuCheckMail->setIcon(CommandPicture("mail-receive", QStyle::SP_BrowserReload));
    mnuCheckMailUsing = NewAction(this, "mnuCheckMailUsing", "Check mail using...",
                                  QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M));
    mnuSendUnsent = NewAction(this, "mnuSendUnsent", "Send unsent messages",
                              QKeySequence(Qt::CTRL | Qt::Key_E));
    mnuSendUnsent->setIcon(CommandPicture("mail-send", QStyle::SP_ArrowForward));
    // The fetch and send commands stay hidden until SetRunHooks installs a runner that provides
    // them.
    for (QAction* a : {mnuCheckMail, mnuCheckMailUsing, mnuSendUnsent}) a->setVisible(false);
    const auto bind = [this](QAction* a, std::function<void()> work) {
        connect(a, &QAction::triggered, this, [this, work] { Guarded(work); });
    };
    // save is true so the choice is stored. updateMenu is false because the checkbox already shows
    // the new state.
    connect(mnuWorkOffline, &QAction::triggered, this,
            [this](bool on) { SetWorkOffline(on, true, false); });
    // Exit goes through close(), so closeEvent still runs.
    connect(mnuExit, &QAction::triggered, this, &QWidget::close);
    // Pane indices for SetPaneVisible: 0 is the contact pane, 1 the message headers, 2 the status
    // bar. Each is saved (save = true).
    connect(mnuContactPane, &QAction::triggered, this,
            [this](bool on) { SetPaneVisible(0, on, true); });
    connect(mnuMessageHeaders, &QAction::triggered, this,
            [this](bool on) { SetPaneVisible(1, on, true); });
    connect(mnuStatusBar, &QAction::triggered, this,
            [this](bool on) { SetPaneVisible(2, on, true); });
    bind(mnuMinimizeToTray, [this] { ToggleMinimizeToTray(); });
    // Opens the attachment directory in the desktop's file manager through a file URL.
    bind(mnuOpenAttachmentFolder,
         [] { QDesktopServices::openUrl(QUrl::fromLocalFile(ToQ(Locations().AttachmentsDir))); });
    bind(mnuBlockSender, [this] { BlockSelectedSender(); });
    bind(mnuAddSender, [this] { AddSelectedSendersToAddressBook(); });
    bind(mnuLaunchBrowser, [] { OpenURL("about:blank"); });
    // The Shift state is read at trigger time from the platform, so Shift+click on the button or
    // menu item behaves as "Check mail using...". Otherwise a fetch of all accounts starts: the
    // account is empty, the run is shown (hidden = false), and the user is asked to go online.
    // Without a hook nothing happens, though the action is hidden then anyway.
    bind(mnuCheckMail, [this] {
        if (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier) {
            mnuCheckMailUsing->trigger();
        } else if (hooks_.StartGetMail) {
            hooks_.StartGetMail(std::string(), false, true);
        }
    });
    // The account names are read fresh from the accounts file on every use, so new or renamed
    // accounts appear. The fetch starts only when the dialog is accepted, a hook exists and the
    // choice is not empty.
    bind(mnuCheckMailUsing, [this] {
        QStringList names;
        for (const std::string& n :
             cAccounts(Locations().AccountsFile, Locations().OptionsFile).Names()) {
            names.append(ToQ(n));
        }
        TfrmSelectAccounts dialog(names, this);
        if (dialog.exec() == QDialog::Accepted && hooks_.StartGetMail &&
            !dialog.Chosen().isEmpty()) {
            hooks_.StartGetMail(ToStd(dialog.Chosen()), false, true);
        }
    });
    // The result of whether anything was queued is dropped here. SendUnsent() in the header
    // returns it to callers that need it.
    bind(mnuSendUnsent, [this] {
        if (hooks_.SendUnsentMessages) hooks_.SendUnsentMessages();
    });
    // The About dialog is modal and lives on the stack, so it is destroyed when exec returns.
    bind(mnuAbout, [this] {
        TfrmAbout about(this);
        about.exec();
    });
}

// Menus, toolbar and popups share the same QAction objects. Enabling, hiding or checking one in
// EnableFolderCommands, EnableMessageCommands or SetRunHooks changes it everywhere at once.
void TfrmMain::BuildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    QMenu* folders = file->addMenu(QStringLiteral("Folders"));
    folders->addActions({mnuNewFolder, mnuRenameFolder, mnuDeleteFolder});
    QMenu* mailboxes = file->addMenu(QStringLiteral("&Mailboxes"));
    mailboxes->addActions({mnuNewMailbox, mnuRenameMailbox, mnuDeleteMailbox});
    mailboxes->addSeparator();
    mailboxes->addActions({mnuEmptyMailbox, mnuCompressMailbox});
    mailboxes->addSeparator();
    mailboxes->addActions({mnuPasswordProtect, mnuRemovePassword});
    file->addSeparator();
    file->addActions({mnuCopyMessageTo, mnuMoveMessageTo});
    file->addSeparator();
    file->addActions({mnuSaveMessageAs, mnuPrint});
    file->addSeparator();
    file->addActions({mnuWorkOffline, mnuExit});

    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    view->addActions({mnuContactPane, mnuMessageHeaders, mnuStatusBar});

    QMenu* message = menuBar()->addMenu(QStringLiteral("&Message"));
    message->addActions({mnuCopySelection, mnuSelectAll});
    message->addSeparator();
    message->addActions({mnuMarkAsRead, mnuMarkAsUnread});
    message->addSeparator();
    message->addActions({mnuDelete, mnuProperties});

    QMenu* tools = menuBar()->addMenu(QStringLiteral("&Tools"));
    tools->addActions({mnuMinimizeToTray, mnuOpenAttachmentFolder});
    tools->addSeparator();
    tools->addActions({mnuBlockSender, mnuAddSender});
    tools->addSeparator();
    tools->addActions({mnuLaunchBrowser, mnuCheckMail, mnuCheckMailUsing, mnuSendUnsent});

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->addAction(mnuAbout);
}

void TfrmMain::BuildToolbar() {
    // QMainWindow::saveState and restoreState identify toolbars by object name, so this name must
    // stay stable for a saved layout to apply.
    toolbar_ = addToolBar(QStringLiteral("Main"));
    toolbar_->setObjectName(QStringLiteral("MainToolbar"));
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolbar_->addActions({mnuDelete, mnuPrint});
    toolbar_->addSeparator();
    toolbar_->addActions({mnuCheckMail, mnuSendUnsent});
    toolbar_->addSeparator();
    toolbar_->addAction(tbViewFullScreen);
    toolbar_->addSeparator();
    toolbar_->addAction(tbEmptyTrash);
    // A custom bitmap gives the buttons their pictures in toolbar order.
    if (!ReadOption(opt::CustomMainWnd)) return;
    // Pictures go to non-separator actions in toolbar order, including hidden ones such as the
    // fetch and send commands. For example, with six buttons (Delete, Print, Check mail, Send
    // unsent, Full screen, Empty Trash) and four pictures, the first four get new icons and the
    // last two keep theirs. Extra pictures are ignored.
    const std::vector<QPixmap> pictures =
        LoadToolbarBitmap(ReadOption(opt::MainWndGlyphsFile), toolbar_->iconSize());
    size_t next = 0;
    for (QAction* action : toolbar_->actions()) {
        if (action->isSeparator()) continue;
        if (next == pictures.size()) break;
        action->setIcon(QIcon(pictures[next++]));
    }
}

// The popups are children of the window and reuse the menu actions. customContextMenuRequested
// fires only when the list and tree use Qt::CustomContextMenu as their context menu policy, and it
// gives MessagePopup and FolderPopup a position in widget coordinates.
void TfrmMain::BuildPopups() {
    messagePopup_ = new QMenu(this);
    messagePopup_->addAction(popSendNow);
    messagePopup_->addSeparator();
    messagePopup_->addActions({mnuAddSender, mnuBlockSender});
    messagePopup_->addSeparator();
    messagePopup_->addActions({mnuCopyMessageTo, mnuMoveMessageTo});
    messagePopup_->addSeparator();
    messagePopup_->addActions({mnuMarkAsRead, mnuMarkAsUnread});
    messagePopup_->addSeparator();
    messagePopup_->addActions({mnuPrint, mnuDelete, mnuProperties});
    folderPopup_ = new QMenu(this);
    folderPopup_->addActions({mnuRenameFolder, mnuDeleteFolder});
    folderPopup_->addSeparator();
    folderPopup_->addActions({mnuNewMailbox, mnuNewFolder});
    mailboxPopup_ = new QMenu(this);
    mailboxPopup_->addActions({mnuRenameMailbox, mnuDeleteMailbox, mnuEmptyMailbox});
    mailboxPopup_->addSeparator();
    mailboxPopup_->addActions({mnuCompressMailbox, mnuPasswordProtect, mnuRemovePassword});
    mailboxPopup_->addSeparator();
    mailboxPopup_->addAction(mnuNewMailbox);
    connect(lstMsgs_, &QWidget::customContextMenuRequested, this, &TfrmMain::MessagePopup);
    connect(lstFolders_, &QWidget::customContextMenuRequested, this, &TfrmMain::FolderPopup);
}

// With a null node (nothing selected), both flags are false and every folder and mailbox command
// below is disabled. New folder and New mailbox are never touched here, so they keep their current
// state.
void TfrmMain::EnableFolderCommands(const TFolderNode* node) {
    const bool mailbox = node && node->Info.Kind == nkMailbox;
    const bool folder = node && node->Info.Kind == nkFolder;
    mnuRenameFolder->setEnabled(folder);
    mnuDeleteFolder->setEnabled(folder);
    // The root and the special mailboxes keep their names and stay.
    mnuRenameMailbox->setEnabled(mailbox && !node->IsProtected());
    mnuDeleteMailbox->setEnabled(mailbox && !node->IsProtected());
    // These four are enabled for every mailbox, including the protected special ones.
    for (QAction* a :
         {mnuEmptyMailbox, mnuCompressMailbox, mnuPasswordProtect, mnuRemovePassword}) {
        a->setEnabled(mailbox);
    }
    // Send now is offered only on the node showing the Unsent picture, and only when a SendNow
    // hook is installed (an empty std::function tests false). Its enabled state is set separately,
    // in EnableMessageCommands.
    popSendNow->setVisible(node && node->ImageIndex == npUnsent && hooks_.SendNow);
}

// One switch for all thirteen message commands: with no row they are all disabled together. Send
// now is in this list as well, so it needs both a row and the visibility set in
// EnableFolderCommands.
void TfrmMain::EnableMessageCommands(bool haveRow) {
    for (QAction* a : {mnuDelete, mnuPrint, tbViewFullScreen, mnuCopyMessageTo, mnuMoveMessageTo,
                       mnuSaveMessageAs, mnuMarkAsRead, mnuMarkAsUnread, mnuAddSender,
                       mnuBlockSender, mnuProperties, mnuSelectAll, popSendNow}) {
        a->setEnabled(haveRow);
    }
}

void TfrmMain::SetRunHooks(TRunHooks hooks) {
    // The hooks are taken by value and moved in, so the caller's copy is left unspecified.
    hooks_ = std::move(hooks);
    // Each command's visibility follows whether its hook is set. Passing empty hooks hides the
    // commands again.
    mnuCheckMail->setVisible(static_cast<bool>(hooks_.StartGetMail));
    mnuCheckMailUsing->setVisible(static_cast<bool>(hooks_.StartGetMail));
    mnuSendUnsent->setVisible(static_cast<bool>(hooks_.SendUnsentMessages));
    // The folder commands are refreshed because the Send now visibility depends on hooks_.SendNow,
    // which has just changed.
    EnableFolderCommands(SelectedNode());
}
