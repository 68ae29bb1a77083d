// The address book's commands: the actions table, its menus, toolbar and popups, and what
// each command does through the contact routines.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QToolBar>

#include "app/Desktop.h"
#include "personal/AddressBook.h"
#include "personal/ContactViews.h"
#include "personal/ContactsSupport.h"
#include "personal/cContactGroups.h"
#include "ui/personal/AddressBookViews.h"
#include "ui/personal/ContactDialogs.h"
#include "ui/personal/TfrmAddContactGroup.h"
#include "ui/personal/TfrmAddressBook.h"
#include "ui/widgets/CompositionOpener.h"
#include "ui/widgets/TfrmAbout.h"
#include "ui/widgets/UiPictures.h"
#include "ui/widgets/UiText.h"

namespace {

using K = QKeySequence;

// Each item names an action by its id in the rows table built in BuildCommands; the "-" entries
// match no row id.
const std::vector<TMenuLayout> kMenuBar = {
    {"&File", {"acClose"}},
    {"&Group", {"acNewGroup", "acRenameGroup", "acDeleteGroup", "-", "acSendToGroup"}},
    {"&Contact",
     {"acNewContact", "acProperties", "acDelete", "-", "acSendMail", "acVisitHomePage"}},
    {"&Help", {"acAbout"}},
};
// The toolbar shows contact commands and About only; group commands are reached through the Group
// menu and the group popup.
const std::vector<std::string_view> kToolbar = {
    "acNewContact", "acProperties",    "acDelete", "-",
    "acSendMail",   "acVisitHomePage", "-",        "acAbout"};
const std::vector<std::string_view> kGroupPopup = {"acSendToGroup", "-", "acNewGroup",
                                                   "acRenameGroup", "acDeleteGroup"};
const std::vector<std::string_view> kContactPopup = {
    "acProperties", "acSendMail", "acVisitHomePage", "acDelete", "-", "acNewContact"};

}  // namespace

// Needs lstGroups and lstContacts to exist already, since their context-menu signals are connected
// here. Each row gives an id, text, shortcut and handler, then the state bits it asks for, drawn
// from kOnContact, kHasEmail and kHasHomePage, and a picture.
void TfrmAddressBook::BuildCommands() {
    const TActionState contact = kOnContact;
    std::vector<TActionRow> rows = {
        {"acClose", "&Close", K(), [this] { close(); }},
        {"acNewGroup", "New group", K(), [this] { NewGroupCommand(); }},
        {"acRenameGroup", "Rename", K(), [this] { RenameGroupCommand(); }},
        {"acDeleteGroup", "Delete group", K(), [this] { DeleteGroupCommand(); }},
        {"acSendToGroup", "Send mail to group", K(), [this] { SendMailToGroupCommand(); }},
        {"acNewContact", "New contact", K(), [this] { NewContactCommand(); }, 0, 0,
         CommandPicture("contact-new", QStyle::SP_FileIcon)},
        {"acProperties", "Properties", K(), [this] { PropertiesCommand(); }, contact, 0,
         CommandPicture("document-properties", QStyle::SP_FileDialogInfoView)},
        {"acDelete", "Delete", K(Qt::Key_Delete), [this] { DeleteContactsCommand(); }, contact, 0,
         CommandPicture("edit-delete", QStyle::SP_TrashIcon)},
        {"acSendMail", "Send Mail", K(), [this] { SendMailCommand(); }, contact | kHasEmail, 0,
         CommandPicture("mail-send", QStyle::SP_ArrowForward)},
        {"acVisitHomePage", "Visit Home Page", K(), [this] { VisitHomePageCommand(); },
         contact | kHasHomePage, 0,
         CommandPicture("applications-internet", QStyle::SP_DirLinkIcon)},
        {"acAbout", "About...", K(), [this] { TfrmAbout(this).exec(); }, 0, 0,
         CommandPicture("help-about", QStyle::SP_MessageBoxInformation)},
    };
    // Every command the table runs is handed to Guarded as a std::function, so no handler calls
    // Guarded itself.
    actions_ = std::make_unique<TActionTable>(
        *this, std::move(rows), [this](const std::function<void()>& work) { Guarded(work); });
    // One menu-bar menu per layout entry; the "&" in each title marks its keyboard mnemonic.
    for (const TMenuLayout& menu : kMenuBar) {
        actions_->Fill(*menuBar()->addMenu(QString::fromUtf8(menu.title)), menu.items);
    }
    toolbar_ = addToolBar(QStringLiteral("Address book"));
    // QMainWindow::saveState and restoreState match toolbars by object name, so this name must
    // stay fixed for a saved toolbar layout to come back.
    toolbar_->setObjectName(QStringLiteral("AddrBookToolbar"));
    toolbar_->setIconSize(QSize(32, 32));
    toolbar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    actions_->Fill(*toolbar_, kToolbar);
    popGroups = new QMenu(this);
    popGroups->setObjectName(QStringLiteral("popGroups"));
    actions_->Fill(*popGroups, kGroupPopup);
    popContacts = new QMenu(this);
    popContacts->setObjectName(QStringLiteral("popContacts"));
    actions_->Fill(*popContacts, kContactPopup);
    // The signal gives the click point in viewport coordinates; mapping from the viewport, not the
    // list, puts the popup under the cursor.
    connect(lstGroups, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { popGroups->popup(lstGroups->viewport()->mapToGlobal(at)); });
    // No popup when no contact is current, so a right click on an empty list shows nothing.
    connect(lstContacts, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (lstContacts->currentItem()) {
            popContacts->popup(lstContacts->viewport()->mapToGlobal(at));
        }
    });
    // Starts with no state bits set, matching no focused contact.
    actions_->Update(0);
}

// The new contact starts in the focused group.
void TfrmAddressBook::NewContactCommand() {
    NewContactDialog(this, *prompter_, FocusedGroup(), std::string(), std::string(), nullptr,
                     nullptr);
}

// The contact's name is the first-column text of the current line, not the whole selection.
void TfrmAddressBook::PropertiesCommand() {
    const QTreeWidgetItem* item = lstContacts->currentItem();
    if (item) EditContactProperties(this, opener_, ToStd(item->text(0)), FocusedGroup());
}

// An empty selection returns before asking. Every selected contact is deleted from the group file
// first, and the contact views are told once afterwards, so they refill only once.
void TfrmAddressBook::DeleteContactsCommand() {
    const std::vector<std::string> names = SelectedNames();
    if (names.empty()) return;
    if (prompter_->Ask("Delete confirmation",
                       "Are you certain you wish to delete the selected contact(s)?",
                       PromptButtons::YesNo, PromptIcon::Question) != PromptAnswer::Yes) {
        return;
    }
    for (const std::string& name : names) DeleteContact(GroupFile(), name);
    NotifyGroupContactsChanged(FocusedGroup());
}

// All selected contacts go into one composition.
void TfrmAddressBook::SendMailCommand() {
    const std::vector<std::string> names = SelectedNames();
    if (!names.empty()) opener_.OpenComposition(MailToContacts(GroupFile(), names));
}

// Only the current line counts here; other selected contacts are ignored.
void TfrmAddressBook::VisitHomePageCommand() {
    const QTreeWidgetItem* item = lstContacts->currentItem();
    if (item) VisitContactHomePage(GroupFile(), ToStd(item->text(0)));
}

// The views are told only when AddContactGroup returns true; a cancelled dialog changes nothing.
void TfrmAddressBook::NewGroupCommand() {
    TfrmAddContactGroup dialog(this);
    if (dialog.exec() != QDialog::Accepted) return;
    if (ContactGroups().AddContactGroup(ToStd(dialog.Text()))) NotifyContactGroupsChanged();
}

void TfrmAddressBook::RenameGroupCommand() {
    // The main group's line is not editable, so it is never renamed.
    QListWidgetItem* item = lstGroups->currentItem();
    if (item && lstGroups->currentRow() > 0) lstGroups->editItem(item);
}

// Row -1 means no group is focused and nothing happens; row 0 is refused with a message. The views
// are told only when DeleteContactGroup succeeds.
void TfrmAddressBook::DeleteGroupCommand() {
    const int row = lstGroups->currentRow();
    if (row < 0) return;
    if (row == 0) {
        prompter_->Ask("Delete disallowed", "You cannot delete this group.", PromptButtons::Ok,
                       PromptIcon::Information);
        return;
    }
    if (ContactGroups().DeleteContactGroup(FocusedGroup())) NotifyContactGroupsChanged();
}

// Does nothing when the focused group has no file name.
void TfrmAddressBook::SendMailToGroupCommand() {
    if (!GroupFile().empty()) opener_.OpenComposition(MailToGroup(GroupFile()));
}
