// The main window's commands: the actions table, and the menus, toolbar and popups filled
// from it. Which command is enabled when is the table's enabled-when column.
#include <QAction>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMenuBar>
#include <QTextEdit>
#include <QToolBar>
#include <QUrl>
#include <map>

#include "app/Locations.h"
#include "app/Options.h"
#include "app/Shell.h"
#include "personal/cAccounts.h"
#include "qdb/TQDB.h"
#include "store/FolderTree.h"
#include "ui/main/MainAccountCommands.h"
#include "ui/main/MainComposeCommands.h"
#include "ui/main/MainContactPane.h"
#include "ui/main/MainConversations.h"
#include "ui/main/MainExchangeCommands.h"
#include "ui/main/MainFindCommands.h"
#include "ui/main/MainOptionsCommands.h"
#include "ui/main/MainRuleCommands.h"
#include "ui/main/MainStatus.h"
#include "ui/main/MainTemplateCommands.h"
#include "ui/main/MainViews.h"
#include "ui/main/MessageView.h"
#include "ui/main/TfrmMain.h"
#include "ui/runs/MailRuns.h"
#include "ui/widgets/TfrmAbout.h"
#include "ui/widgets/UiPictures.h"
#include "ui/widgets/UiText.h"

namespace {

using K = QKeySequence;

const std::vector<TMenuLayout> kSubmenus = {
    {"Folders", {"mnuNewFolder", "mnuRenameFolder", "mnuDeleteFolder"}},
    {"&Mailboxes",
     {"mnuNewMailbox", "mnuRenameMailbox", "mnuDeleteMailbox", "-", "mnuEmptyMailbox",
      "mnuCompressMailbox", "-", "mnuPasswordProtect", "mnuRemovePassword"}},
};

const std::vector<TMenuLayout> kMenuBar = {
    {"&File",
     {">Folders", ">&Mailboxes", "-", "mnuCopyMessageTo", "mnuMoveMessageTo", "-",
      "mnuSaveMessageAs", "mnuPrint", "-", "mnuImport", "mnuExport", "-", "mnuWorkOffline",
      "mnuExit"}},
    {"&View", {"mnuContactPane", "mnuMessageHeaders", "mnuStatusBar", "-", "mnuConversationView"}},
    {"&Message",
     {"mnuCopySelection", "mnuSelectAll", "-", "mnuMarkAsRead", "mnuMarkAsUnread", "-", "mnuDelete",
      "mnuProperties"}},
    {"&Tools",
     {"mnuMinimizeToTray", "mnuOpenAttachmentFolder", "-", "mnuCreateIncomingRule",
      "mnuCreateOutgoingRule", "mnuBlockSender", "mnuAddSender", "-", "mnuLaunchBrowser",
      "mnuCheckMail", "mnuCheckMailUsing", "mnuSendUnsent", "mnuPreviewMail", "mnuFindMessage"}},
    {"&Configure",
     {"mnuManageIncomingRules", "mnuManageOutgoingRules", "mnuMessageTemplates",
      "mnuManageSignatures", "mnuManageAccounts", "tbAddressBook", "mnuOptions"}},
    {"&Help", {"mnuVisitHomePage", "mnuTechSupport", "mnuBeNotified", "mnuAbout"}},
};

const std::vector<std::string_view> kToolbar = {"mnuDelete",
                                                "mnuPrint",
                                                "-",
                                                "mnuCheckMail",
                                                "mnuSendUnsent",
                                                "-",
                                                "tbViewFullScreen",
                                                "mnuConversationView",
                                                "mnuOptions",
                                                "mnuManageAccounts",
                                                "tbAddressBook",
                                                "-",
                                                "tbEmptyTrash"};

const std::vector<std::string_view> kMessagePopup = {"popSendNow",
                                                     "-",
                                                     "mnuAddSender",
                                                     "mnuBlockSender",
                                                     "mnuCreateIncomingRule",
                                                     "mnuCreateOutgoingRule",
                                                     "-",
                                                     "mnuCopyMessageTo",
                                                     "mnuMoveMessageTo",
                                                     "-",
                                                     "mnuMarkAsRead",
                                                     "mnuMarkAsUnread",
                                                     "-",
                                                     "mnuPrint",
                                                     "mnuDelete",
                                                     "mnuProperties"};
const std::vector<std::string_view> kFolderPopup = {"mnuRenameFolder", "mnuDeleteFolder", "-",
                                                    "mnuNewMailbox", "mnuNewFolder"};
const std::vector<std::string_view> kMailboxPopup = {
    "mnuRenameMailbox",   "mnuDeleteMailbox",   "mnuEmptyMailbox",   "-",
    "mnuCompressMailbox", "mnuPasswordProtect", "mnuRemovePassword", "-",
    "mnuNewMailbox"};

}  // namespace

// Each row gives the action's name, caption, shortcut and handler, then the enabled-when bits. The
// folder bits (kOnFolder, kOnMailbox, kOnUserMailbox, kOnProtectedMailbox) are all recomputed
// together by EnableFolderCommands from the selected node. Some rows end with the address of a
// member that receives the created action, so other code can reach that action directly.
std::vector<TActionRow> TfrmMain::FolderActionRows() {
    return {
        {"mnuNewFolder", "&New folder", K(), [this] { NewFolderCommand(); }},
        {"mnuRenameFolder", "&Rename", K(), [this] { RenameNodeCommand(); }, kOnFolder},
        {"mnuDeleteFolder", "&Delete", K(), [this] { DeleteNodeCommand(); }, kOnFolder},
        {"mnuNewMailbox", "&New mailbox", K(), [this] { NewMailboxCommand(); }},
        // The root and the special mailboxes keep their names and stay.
        {"mnuRenameMailbox", "&Rename", K(), [this] { RenameNodeCommand(); }, kOnUserMailbox},
        {"mnuDeleteMailbox", "&Delete", K(), [this] { DeleteNodeCommand(); }, kOnUserMailbox},
        {"mnuEmptyMailbox", "Empty", K(), [this] { data_.EmptyCurrentMailbox(); }, kOnMailbox},
        {"mnuCompressMailbox", "Compress mailbox", K(), [this] { data_.CompressCurrentMailbox(); },
         kOnMailbox},
        {"mnuPasswordProtect", "Password-protect this mailbox", K(),
         [this] {
             // Protecting changes what IsProtectedMailbox reports for the open mailbox, so the
             // folder bits are recomputed at once. This lets "Remove password protection" become
             // available without reselecting the node.
             PasswordProtectCommand();
             EnableFolderCommands(SelectedNode());
         },
         kOnMailbox},
        {"mnuRemovePassword", "&Remove password protection", K(),
         [this] {
             // An empty password removes the protection. Afterwards IsProtectedMailbox sees an
             // empty Password() and clears kOnProtectedMailbox, which disables this same command.
             data_.SetCurrentMailboxPassword(std::string());
             EnableFolderCommands(SelectedNode());
         },
         kOnProtectedMailbox},
        {"tbEmptyTrash", "Empty Trash", K(), [this] { EmptyTrashCommand(); }, 0, 0,
         CommandPicture("user-trash-full", QStyle::SP_DialogDiscardButton)},
    };
}

// Most of these rows need kOnMessage, which EnableMessageCommands sets only while the message list
// has a focused row. "Copy selection" instead follows kHasTextSelection, which the view's
// CopyAvailable signal drives (see CreateActions). "Send now" also carries kCanSendNow, which
// EnableFolderCommands sets only while the selected node's image is npUnsent.
std::vector<TActionRow> TfrmMain::MessageActionRows() {
    return {
        {"mnuCopyMessageTo", "&Copy message to...", K(), [this] { CopyOrMoveToMailbox(false); },
         kOnMessage},
        {"mnuMoveMessageTo", "&Move message to...", K(), [this] { CopyOrMoveToMailbox(true); },
         kOnMessage},
        {"mnuSaveMessageAs", "&Save message as...", K(), [this] { SaveMessageAsCommand(); },
         kOnMessage, 0, QIcon(), false, &mnuSaveMessageAs},
        {"mnuPrint", "Print", K(Qt::CTRL | Qt::Key_P), [this] { PrintCommand(); }, kOnMessage, 0,
         CommandPicture("document-print", QStyle::SP_FileDialogDetailedView)},
        {"mnuCopySelection", "&Copy selection", K(K::Copy), [this] { view_->CopySelection(); },
         kHasTextSelection},
        {"mnuSelectAll", "&Select all", K(K::SelectAll), [this] { SelectAllCommand(); },
         kOnMessage},
        {"mnuMarkAsRead", "Mark as &read", K(Qt::ALT | Qt::Key_R),
         [this] { MarkSelectedMessages(true); }, kOnMessage, 0, QIcon(), false, &mnuMarkAsRead},
        {"mnuMarkAsUnread", "Mark as &unread", K(Qt::ALT | Qt::Key_U),
         [this] { MarkSelectedMessages(false); }, kOnMessage},
        {"mnuDelete", "&Delete", K(Qt::Key_Delete), [this] { DeleteSelected(); }, kOnMessage, 0,
         CommandPicture("edit-delete", QStyle::SP_TrashIcon), false, &mnuDelete},
        {"mnuProperties", "&Properties", K(Qt::ALT | Qt::Key_Return),
         [this] { ShowMessageProperties(); }, kOnMessage},
        {"tbViewFullScreen", "View full screen", K(), [this] { ToggleFullScreenView(); },
         kOnMessage, 0, CommandPicture("view-fullscreen", QStyle::SP_TitleBarMaxButton), false,
         &tbViewFullScreen},
        {"popSendNow", "&Send now", K(), [this] { SendNowCommand(); }, kOnMessage, kCanSendNow},
    };
}

// The three view toggles read their own isChecked() inside the handler, so they receive the state
// after the click. They pass 0, 1 and 2 to SetPaneVisible for the contact pane, the message
// headers and the status bar. "Work offline" hands its new checked state to the status object in
// the same way.
std::vector<TActionRow> TfrmMain::ToolActionRows() {
    return {
        {"mnuWorkOffline", "&Work offline", K(Qt::CTRL | Qt::Key_W),
         [this] { status_->SetWorkOffline(mnuWorkOffline->isChecked(), true); }, 0, 0, QIcon(),
         true, &mnuWorkOffline},
        {"mnuExit", "Exit", K(), [this] { close(); }},
        {"mnuContactPane", "&Contact Pane", K(),
         [this] { SetPaneVisible(0, mnuContactPane->isChecked(), true); }, 0, 0, QIcon(), true,
         &mnuContactPane},
        {"mnuMessageHeaders", "Message headers", K(),
         [this] { SetPaneVisible(1, mnuMessageHeaders->isChecked(), true); }, 0, 0, QIcon(), true,
         &mnuMessageHeaders},
        {"mnuStatusBar", "&Status bar", K(),
         [this] { SetPaneVisible(2, mnuStatusBar->isChecked(), true); }, 0, 0, QIcon(), true,
         &mnuStatusBar},
        {"mnuMinimizeToTray", "&Minimize to tray", K(Qt::CTRL | Qt::SHIFT | Qt::Key_Down),
         [this] { status_->MinimizeToTray(); }},
        {"mnuOpenAttachmentFolder", "&Open the attachment folder", K(Qt::CTRL | Qt::Key_G),
         [] { QDesktopServices::openUrl(QUrl::fromLocalFile(ToQ(Locations().AttachmentsDir))); }},
        {"mnuBlockSender", "&Block sender", K(), [this] { BlockSelectedSender(); }, kOnMessage},
        {"mnuAddSender", "&Add sender to address book", K(Qt::CTRL | Qt::Key_B),
         [this] { AddSelectedSendersToAddressBook(); }, kOnMessage},
        {"mnuLaunchBrowser", "&Launch Browser", K(), [] { OpenURL("about:blank"); }},
        {"mnuAbout", "&About...", K(), [this] { ShowAboutBox(this); }},
    };
}

// None of these rows has an enabled-when mask in the fifth column. "mnuFetchDefault" appears in no
// menu or toolbar layout. Only PlaceFetchDefaultButton puts it on the toolbar, depending on the
// FetchDefaultButton option.
std::vector<TActionRow> TfrmMain::RunActionRows() {
    return {
        {"mnuCheckMail", "Check for new mail", K(Qt::CTRL | Qt::Key_M),
         [this] { CheckMailCommand(); }, 0, 0,
         CommandPicture("mail-receive", QStyle::SP_BrowserReload), false, &mnuCheckMail},
        {"mnuCheckMailUsing", "Check mail using...", K(Qt::CTRL | Qt::SHIFT | Qt::Key_M),
         [this] { CheckMailUsingCommand(); }, 0, 0, QIcon(), false, &mnuCheckMailUsing},
        {"mnuSendUnsent", "Send unsent messages", K(Qt::CTRL | Qt::Key_E),
         [this] { SendUnsentCommand(); }, 0, 0,
         CommandPicture("mail-send", QStyle::SP_ArrowForward), false, &mnuSendUnsent},
        {"mnuFetchDefault", "Fetch mail from default account", K(),
         [this] { FetchDefaultAccountCommand(); }, 0, 0,
         CommandPicture("mail-receive", QStyle::SP_BrowserReload)},
    };
}

// Gathers this file's four row sets and the rows of the other command groups into one list, then
// builds the table from it. actions_ must exist before BuildMenus, BuildToolbar,
// BuildToolbarPopup, BuildPopups or SetCommandState are called, because each of them dereferences
// it.
void TfrmMain::CreateActions() {
    std::vector<TActionRow> rows;
    // Walks pointers to the four row-making members. Each returns a fresh vector, and its rows are
    // moved into the combined list.
    for (auto part : {&TfrmMain::FolderActionRows, &TfrmMain::MessageActionRows,
                      &TfrmMain::ToolActionRows, &TfrmMain::RunActionRows}) {
        for (TActionRow& row : (this->*part)()) rows.push_back(std::move(row));
    }
    for (TActionRow& row : RuleCommandRows(*this)) rows.push_back(std::move(row));
    for (TActionRow& row : AddressBookCommandRows(*this, addressBook_))
        rows.push_back(std::move(row));
    for (TActionRow& row : AccountCommandRows(*this)) rows.push_back(std::move(row));
    for (TActionRow& row : TemplateCommandRows(*this, opener_)) rows.push_back(std::move(row));
    for (TActionRow& row : OptionsCommandRows(*this)) rows.push_back(std::move(row));
    for (TActionRow& row : FindPreviewCommandRows(*this)) rows.push_back(std::move(row));
    for (TActionRow& row : ComposeCommandRows(*this)) rows.push_back(std::move(row));
    for (TActionRow& row : ExchangeCommandRows(*this)) rows.push_back(std::move(row));
    for (TActionRow& row : ConversationCommandRows(*conversations_)) rows.push_back(std::move(row));
    // Every table command's work is handed to Guarded, so each handler runs through the same
    // wrapper as the view actions below.
    actions_ = std::make_unique<TActionTable>(
        *this, std::move(rows), [this](const std::function<void()>& work) { Guarded(work); });
    // Only now does the conversation-view action exist, so the conversations object can be given
    // it.
    conversations_->SetAction(actions_->Action("mnuConversationView"));
    // The view's wrap and link-scan actions are not in the table, so their handlers are connected
    // here and wrapped in Guarded by hand.
    connect(view_->actWrap, &QAction::triggered, this,
            [this] { Guarded([this] { WrapFocusedMessage(); }); });
    connect(view_->actScanLinks, &QAction::triggered, this,
            [this] { Guarded([this] { ShowBodyWithLinks(); }); });
    // Changes only the kHasTextSelection bit and leaves every other bit as it was. A lost
    // selection clears it, and a gained selection sets it.
    connect(view_, &TMessageView::CopyAvailable, this, [this](bool available) {
        SetCommandState(kHasTextSelection, available ? kHasTextSelection : 0);
    });
}

void TfrmMain::BuildMenus() {
    // Maps each title to the menu already made for it, so a repeated title adds to the first menu
    // instead of creating a second one.
    std::map<std::string_view, QMenu*> made;
    for (const TMenuLayout& menu : kMenuBar) {
        // Entries of one title fill one menu.
        QMenu*& target = made[menu.title];
        // The menu is created on first use of its title, in the order the titles appear in
        // kMenuBar.
        if (!target) target = menuBar()->addMenu(QString::fromUtf8(menu.title));
        // kSubmenus is passed with every menu, which lets the ">Folders" and ">&Mailboxes" entries
        // in the File row find their layouts by title.
        actions_->Fill(*target, menu.items, kSubmenus);
    }
}

void TfrmMain::BuildToolbar() {
    toolbar_ = addToolBar(QStringLiteral("Main"));
    toolbar_->setObjectName(QStringLiteral("MainToolbar"));
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Without the custom-window option, the buttons keep the pictures given in their rows.
    actions_->Fill(*toolbar_, kToolbar);
    // A custom bitmap gives the buttons their pictures in toolbar order.
    if (!ReadOption(opt::CustomMainWnd)) return;
    const std::vector<QPixmap> pictures =
        LoadToolbarBitmap(ReadOption(opt::MainWndGlyphsFile), toolbar_->iconSize());
    // Pictures are handed out in toolbar order, and separators take none. For example, kToolbar
    // has 13 entries, 3 of them separators, so pictures[0] goes to Delete, [1] to Print and [2] to
    // Check mail. If the bitmap holds fewer pictures than there are buttons, the rest keep their
    // own icons. Extra pictures are ignored.
    size_t next = 0;
    for (QAction* action : toolbar_->actions()) {
        if (action->isSeparator()) continue;
        if (next == pictures.size()) break;
        action->setIcon(QIcon(pictures[next++]));
    }
}

// Needs toolbar_ and actions_ to exist, so it runs after BuildToolbar and CreateActions. The
// popup's single checkable item shows and sets the FetchDefaultButton option.
void TfrmMain::BuildToolbarPopup() {
    toolbarPopup_ = new QMenu(this);
    toolbarPopup_->setObjectName(QStringLiteral("ToolbarPopup"));
    QAction* offer = toolbarPopup_->addAction(actions_->Action("mnuFetchDefault")->text());
    offer->setObjectName(QStringLiteral("tbOfferFetchDefault"));
    offer->setCheckable(true);
    offer->setChecked(ReadOption(opt::FetchDefaultButton));
    // Applies the stored option once at build time. Later changes arrive only through the toggled
    // handler, which places the button and then saves the option.
    PlaceFetchDefaultButton(offer->isChecked());
    connect(offer, &QAction::toggled, this, [this](bool on) {
        Guarded([this, on] {
            PlaceFetchDefaultButton(on);
            WriteOption(opt::FetchDefaultButton, on);
        });
    });
    // With a custom context-menu policy the toolbar emits customContextMenuRequested with a
    // position in its own coordinates. The position is mapped to the screen before the popup opens
    // there.
    toolbar_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(toolbar_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { toolbarPopup_->popup(toolbar_->mapToGlobal(at)); });
}

// Removes the button when switched off. When switched on, a button already on the toolbar is left
// alone, which keeps two clicks from adding two copies.
void TfrmMain::PlaceFetchDefaultButton(bool onToolbar) {
    QAction* button = actions_->Action("mnuFetchDefault");
    if (!onToolbar) {
        toolbar_->removeAction(button);
        return;
    }
    const QList<QAction*> shown = toolbar_->actions();
    if (shown.contains(button)) return;
    // It stands beside the other fetch and send buttons.
    const qsizetype after = shown.indexOf(actions_->Action("mnuSendUnsent"));
    QAction* before = after >= 0 && after + 1 < shown.size() ? shown[after + 1] : nullptr;
    toolbar_->insertAction(before, button);
}

// The three popups are parented to the window. FolderPopup picks between the folder and mailbox
// menus by node kind, and MessagePopup opens the message menu.
void TfrmMain::BuildPopups() {
    messagePopup_ = new QMenu(this);
    messagePopup_->setObjectName(QStringLiteral("MessagePopup"));
    actions_->Fill(*messagePopup_, kMessagePopup);
    folderPopup_ = new QMenu(this);
    folderPopup_->setObjectName(QStringLiteral("FolderPopup"));
    actions_->Fill(*folderPopup_, kFolderPopup);
    mailboxPopup_ = new QMenu(this);
    mailboxPopup_->setObjectName(QStringLiteral("MailboxPopup"));
    actions_->Fill(*mailboxPopup_, kMailboxPopup);
    connect(lstMsgs_, &QWidget::customContextMenuRequested, this, &TfrmMain::MessagePopup);
    connect(lstFolders_, &QWidget::customContextMenuRequested, this, &TfrmMain::FolderPopup);
}

// Replaces only the bits inside mask with those of bits, and keeps the others. For example, state
// 1011, mask 0011 and bits 0001 give (1011 & 1100) | 0001 = 1001.
void TfrmMain::SetCommandState(TActionState mask, TActionState bits) {
    actions_->Update((actions_->State() & ~mask) | (bits & mask));
}

// A null node clears all five folder bits. kOnUserMailbox is set only for a mailbox whose node is
// not IsProtected(), so the root and the special mailboxes cannot be renamed or deleted.
// kCanSendNow depends only on the node's image being npUnsent.
void TfrmMain::EnableFolderCommands(const TFolderNode* node) {
    const bool mailbox = node && node->Info.Kind == nkMailbox;
    TActionState bits = 0;
    if (node && node->Info.Kind == nkFolder) bits |= kOnFolder;
    if (mailbox) bits |= kOnMailbox;
    if (mailbox && !node->IsProtected()) bits |= kOnUserMailbox;
    if (IsProtectedMailbox(node)) bits |= kOnProtectedMailbox;
    if (node && node->ImageIndex == npUnsent) bits |= kCanSendNow;
    SetCommandState(kOnFolder | kOnMailbox | kOnUserMailbox | kOnProtectedMailbox | kCanSendNow,
                    bits);
}

// True only when the node is a mailbox and is the very file open as the current mailbox, and that
// open mailbox has a non-empty password. Comparing the path keeps a password left over from
// another open mailbox from counting for this node.
bool TfrmMain::IsProtectedMailbox(const TFolderNode* node) const {
    const TQDBRef engine = data_.CurrentMailbox();
    return node && node->Info.Kind == nkMailbox && engine &&
           data_.CurrentMailboxFile() == node->Info.Path && !engine->Password().empty();
}

void TfrmMain::SendUnsentCommand() {
    // SendUnsentMessages returning false means nothing was sent, and the status bar then says so.
    if (!runs_.SendUnsentMessages())
        status_->SetSendStatus(QStringLiteral("No unsent messages to send."));
}

void TfrmMain::EnableMessageCommands(bool haveRow) {
    SetCommandState(kOnMessage, haveRow ? kOnMessage : 0);
}

void TfrmMain::CheckMailCommand() {
    // The Shift state is read when the command runs, so Shift with the button, the menu item or
    // the shortcut opens the account chooser instead.
    if (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier) {
        mnuCheckMailUsing->trigger();
    } else {
        runs_.StartGetMail(std::string(), false, true, {});
    }
}

void TfrmMain::FetchDefaultAccountCommand() {
    // The accounts are read from their files on each call. With no default account the command
    // does nothing.
    const std::string name =
        cAccounts(Locations().AccountsFile, Locations().OptionsFile).GetDefaultAccount();
    if (!name.empty()) runs_.StartGetMail(name, false, true, {});
}

void TfrmMain::CheckMailUsingCommand() {
    QStringList names;
    // The names are read fresh from the accounts files each time the dialog opens. Cancelling, or
    // accepting with no choice, starts nothing.
    for (const std::string& n :
         cAccounts(Locations().AccountsFile, Locations().OptionsFile).Names()) {
        names.append(ToQ(n));
    }
    TfrmSelectAccounts dialog(names, this);
    if (dialog.exec() == QDialog::Accepted && !dialog.Chosen().isEmpty()) {
        runs_.StartGetMail(ToStd(dialog.Chosen()), false, true, {});
    }
}
