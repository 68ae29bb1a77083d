/*
 * Runs the main window's contact pane: a group box above a list of that group's contacts, plus the
 * commands and popups that act on them. The constructor builds an action table with the pane's
 * commands and fills two popups from it. It then loads the groups and registers the pane as a
 * contact view, so changes made elsewhere arrive through GroupContactsChanged and
 * ContactGroupsChanged. filling_ is set while the box or the list is being refilled, so that the
 * change signals this raises are not taken as user actions. The commands read the contact file of
 * the current group and act on the selected or focused names.
 */
#include "ui/main/MainContactPane.h"

#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QTimer>

#include "app/Desktop.h"
#include "app/ErrorLog.h"
#include "app/IniFile.h"
#include "app/Locations.h"
#include "personal/AddressBook.h"
#include "personal/ContactsSupport.h"
#include "personal/cContactGroups.h"
#include "ui/personal/AddressBookViews.h"
#include "ui/personal/ContactDialogs.h"
#include "ui/personal/ContactPictures.h"
#include "ui/personal/TfrmAddressBook.h"
#include "ui/rules/RuleDialogs.h"
#include "ui/widgets/CompositionOpener.h"
#include "ui/widgets/UiPictures.h"
#include "ui/widgets/UiText.h"

namespace {

using K = QKeySequence;

// The popup shown over a contact; "-" entries become separators.
const std::vector<std::string_view> kContactPopup = {"popNewContact",
                                                     "-",
                                                     "popSendMail",
                                                     "popVisitHomePage",
                                                     "popContactRule",
                                                     "popSendToGroup",
                                                     "-",
                                                     "popContactProperties",
                                                     "popRenameContact",
                                                     "popDeleteContact",
                                                     "-",
                                                     "popHideContactPane",
                                                     "popOpenAddressBook"};
// The popup shown over empty space in the list, where only adding and pane-level commands apply.
const std::vector<std::string_view> kPanePopup = {"popAddContact", "-", "popHideContactPane",
                                                  "popOpenAddressBook"};

// The state bit set while a contact is current; commands marked with it are enabled only then.
constexpr TActionState kOnContact = 1u << 0;

// Runs `work`, reporting an exception that escapes it.
void Guarded(const std::function<void()>& work) {
    // Used for every command and signal handler below, so a failing file operation is reported
    // instead of escaping into Qt's event loop.
    try {
        work();
    } catch (const std::exception& e) {
        ReportError("The following unhandled exception has happened: " + QuoteFailure(e.what()));
    }
}

}  // namespace

std::vector<TActionRow> AddressBookCommandRows(QWidget& window, TAddressBookSlot& addressBook) {
    return {{"tbAddressBook", "Address Book", K(Qt::CTRL | Qt::SHIFT | Qt::Key_B),
             [&window, &addressBook] { addressBook.Show(&window); }, 0, 0,
             CommandPicture("x-office-address-book", QStyle::SP_DirHomeIcon)}};
}

TMainContactPane::TMainContactPane(QWidget& window, QComboBox& groups, QListWidget& contacts,
                                   TContactPaneLinks links, std::function<void()> hidePane)
    : QObject(&window),
      window_(window),
      groups_(groups),
      contacts_(contacts),
      prompter_(links.prompter),
      links_(std::move(links)),
      hidePane_(std::move(hidePane)) {
    std::vector<TActionRow> rows = {
        {"popNewContact", "New Contact", K(), [this] { NewContactCommand(); }},
        {"popAddContact", "Add contact", K(), [this] { NewContactCommand(); }},
        {"popSendMail", "Send Mail", K(), [this] { SendMailCommand(); }, kOnContact},
        {"popVisitHomePage", "Visit Home Page", K(), [this] { VisitHomePageCommand(); },
         kOnContact},
        {"popSendToGroup", "Send mail to group", K(), [this] { SendMailToGroupCommand(); }},
        {"popContactProperties", "Properties", K(), [this] { PropertiesCommand(); }, kOnContact},
        {"popRenameContact", "Rename", K(), [this] { RenameCommand(); }, kOnContact},
        {"popDeleteContact", "Delete", K(), [this] { DeleteCommand(); }, kOnContact},
        {"popContactRule", "Create an incoming rule...", K(), [this] { RuleCommand(); },
         kOnContact},
        {"popHideContactPane", "Hide Contact Pane", K(), [this] { hidePane_(); }},
        {"popOpenAddressBook", "Open Address Book", K(),
         [this] { links_.addressBook.Show(&window_); }},
    };
    // The table is given Guarded as well as the rows.
    actions_ = std::make_unique<TActionTable>(window, std::move(rows), Guarded);
    popContact = new QMenu(&window);
    popContact->setObjectName(QStringLiteral("popContact"));
    actions_->Fill(*popContact, kContactPopup);
    popContactPane = new QMenu(&window);
    popContactPane->setObjectName(QStringLiteral("popContactPane"));
    actions_->Fill(*popContactPane, kPanePopup);

    // The delegate reports the name when editing starts; ContactRenamed needs it to know the old
    // name.
    nameDelegate_ = new TNameOnlyDelegate(&contacts_);
    nameDelegate_->EditStarted = [this](const QString& name) { renameFrom_ = name; };
    contacts_.setItemDelegate(nameDelegate_);
    // Editing starts only from the edit key (the Rename command also starts it), not from clicks
    // or double-clicks, since a double-click sends mail.
    contacts_.setEditTriggers(QAbstractItemView::EditKeyPressed);
    contacts_.setContextMenuPolicy(Qt::CustomContextMenu);
    // The list's keys and the window's close are both watched in eventFilter.
    contacts_.installEventFilter(this);
    window_.installEventFilter(this);
    connect(&contacts_, &QWidget::customContextMenuRequested, this, &TMainContactPane::Popup);
    connect(&contacts_, &QListWidget::itemDoubleClicked, this,
            [this] { Guarded([this] { SendMailCommand(); }); });
    connect(&contacts_, &QListWidget::itemChanged, this, &TMainContactPane::ContactRenamed);
    connect(&contacts_, &QListWidget::currentItemChanged, this,
            [this](QListWidgetItem* item) { actions_->Update(item ? kOnContact : 0); });
    // Ignored while FillGroupBox rebuilds the box, which changes the index several times.
    connect(&groups_, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_) Guarded([this] { LoadContactPane(CurrentGroup()); });
    });

    // The groups are loaded before the box is filled, and the start group from the options file is
    // selected.
    ContactGroups().LoadContactGroups();
    FillGroupBox(ContactGroups().StartGroup(Locations().OptionsFile));
    Guarded([this] { LoadContactPane(CurrentGroup()); });
    // From here on the pane is told of contact changes; the destructor removes it again.
    AddContactView(this);
}

TMainContactPane::~TMainContactPane() { RemoveContactView(this); }

std::string TMainContactPane::CurrentGroup() const { return ToStd(groups_.currentText()); }

std::string TMainContactPane::GroupFile() const {
    return ContactGroups().GetGroupFile(CurrentGroup());
}

// The name is matched case-insensitively. If it is missing, the previous row is kept within range:
// row 4 with three groups gives row 2, no previous row gives 0, and an empty box stays without a
// selection.
void TMainContactPane::FillGroupBox(const std::string& select) {
    const int row = groups_.currentIndex();
    filling_ = true;
    groups_.clear();
    for (const std::string& name : ContactGroups().Names()) groups_.addItem(ToQ(name));
    int at = groups_.findText(ToQ(select), Qt::MatchFixedString);
    if (at < 0) at = std::min(std::max(row, 0), groups_.count() - 1);
    groups_.setCurrentIndex(at);
    filling_ = false;
}

void TMainContactPane::LoadContactPane(const std::string& group) {
    // While items are added, itemChanged fires; filling_ keeps ContactRenamed from treating that
    // as a rename.
    filling_ = true;
    contacts_.clear();
    const std::string file = ContactGroups().GetGroupFile(group);
    // A group without a file shows an empty list.
    for (const std::string& name :
         file.empty() ? std::vector<std::string>() : ContactPaneNames(file)) {
        auto* item = new QListWidgetItem(ContactPicture(), ToQ(name), &contacts_);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    filling_ = false;
    // The first contact becomes current, so the contact commands are enabled whenever the list is
    // not empty.
    if (contacts_.count() > 0) contacts_.setCurrentRow(0);
    actions_->Update(contacts_.currentItem() ? kOnContact : 0);
}

std::vector<std::string> TMainContactPane::SelectedNames() const {
    std::vector<std::string> names;
    for (const QListWidgetItem* item : contacts_.selectedItems()) {
        names.push_back(ToStd(item->text()));
    }
    return names;
}

std::string TMainContactPane::FocusedName() const {
    const QListWidgetItem* item = contacts_.currentItem();
    return item ? ToStd(item->text()) : std::string();
}

// --- commands ---

void TMainContactPane::NewContactCommand() {
    NewContactDialog(&window_, prompter_, CurrentGroup(), std::string(), std::string(), nullptr,
                     nullptr);
}

void TMainContactPane::SendMailCommand() {
    std::vector<std::string> names = SelectedNames();
    // With no selection, the focused contact alone is used.
    if (names.empty() && !FocusedName().empty()) names.push_back(FocusedName());
    if (!names.empty()) links_.opener.OpenComposition(MailToContacts(GroupFile(), names));
}

void TMainContactPane::VisitHomePageCommand() {
    if (!FocusedName().empty()) VisitContactHomePage(GroupFile(), FocusedName());
}

void TMainContactPane::RuleCommand() {
    if (FocusedName().empty()) return;
    // The rule is created for the contact's "Email" value, read from the section named after the
    // contact in the group file.
    CreateRuleFromContact(links_.rulePlace(), &window_,
                          IniFile(GroupFile()).ReadString(FocusedName(), "Email", ""));
}

void TMainContactPane::SendMailToGroupCommand() {
    if (!GroupFile().empty()) links_.opener.OpenComposition(MailToGroup(GroupFile()));
}

void TMainContactPane::PropertiesCommand() {
    if (!FocusedName().empty())
        EditContactProperties(&window_, links_.opener, FocusedName(), CurrentGroup());
}

void TMainContactPane::RenameCommand() {
    if (QListWidgetItem* item = contacts_.currentItem()) contacts_.editItem(item);
}

// Deletes every selected contact after one confirmation, then tells all contact views that this
// group changed.
void TMainContactPane::DeleteCommand() {
    const std::vector<std::string> names = SelectedNames();
    if (names.empty()) return;
    if (prompter_.Ask("Delete confirmation",
                      "Are you certain you wish to delete the selected contact(s)?",
                      PromptButtons::YesNo, PromptIcon::Question) != PromptAnswer::Yes) {
        return;
    }
    const std::string file = GroupFile();
    for (const std::string& name : names) DeleteContact(file, name);
    NotifyGroupContactsChanged(CurrentGroup());
}

// Runs only for an edit the delegate announced; programmatic text changes and refills are ignored.
void TMainContactPane::ContactRenamed(QListWidgetItem* item) {
    if (filling_ || renameFrom_.isEmpty()) return;
    // The stored name is taken and cleared at once, so one edit is handled once.
    const std::string from = ToStd(std::exchange(renameFrom_, QString()));
    const std::string to = ToStd(item->text());
    if (from == to) return;
    RenameContact(GroupFile(), from, to);
    // Refilled once the edit has finished with its line; a refused name comes back.
    QTimer::singleShot(0, this, [group = CurrentGroup()] { NotifyGroupContactsChanged(group); });
}

void TMainContactPane::AddSenders(const std::vector<std::pair<std::string, std::string>>& senders) {
    // A single sender opens the new-contact dialog pre-filled with its two values.
    if (senders.size() == 1) {
        NewContactDialog(&window_, prompter_, CurrentGroup(), senders[0].second, senders[0].first,
                         nullptr, nullptr);
        return;
    }
    const std::string file = GroupFile();
    // Several senders are added directly to the current group's file, and existing contacts are
    // skipped.
    if (file.empty() || senders.empty()) return;
    for (const auto& [name, address] : senders) {
        AddContactDirect(file, name, address, prompter_, DuplicateContact::Skip);
    }
    NotifyGroupContactsChanged(CurrentGroup());
}

void TMainContactPane::FillTrayContacts(QMenu& menu) {
    menu.clear();
    menu.addAction(QStringLiteral("&Open the address book"), this,
                   [this] { links_.addressBook.Show(&window_); });
    menu.addSeparator();
    // The tray menu lists the contacts of the main contacts file, not those of the group shown in
    // the pane.
    const std::string file = Locations().ContactsFile;
    std::vector<std::string> names;
    Guarded([&] { names = ContactNames(file); });
    // Reading failures are reported and leave the list empty, so the disabled "No contacts
    // present" entry shows then as well.
    if (names.empty()) menu.addAction(QStringLiteral("No contacts present"))->setEnabled(false);
    for (const std::string& name : names) {
        // An "&" of the name is shown as itself, not as a mnemonic.
        menu.addAction(ToQ(name).replace(QLatin1Char('&'), QLatin1String("&&")), this,
                       [this, file, name] {
                           cCompositionRequest request;
                           // Each entry opens a composition addressed to that contact's "Email"
                           // value, read when the entry is chosen.
                           request.To = IniFile(file).ReadString(name, "Email", "");
                           links_.opener.OpenComposition(request);
                       });
    }
}

void TMainContactPane::Popup(const QPoint& at) {
    // A current contact gets the contact popup, otherwise the pane popup.
    QMenu* menu = contacts_.currentItem() ? popContact : popContactPane;
    menu->popup(contacts_.viewport()->mapToGlobal(at));
}

bool TMainContactPane::eventFilter(QObject* watched, QEvent* event) {
    // The address book closes with the program's window, keeping its layout.
    if (watched == &window_ && event->type() == QEvent::Close && links_.addressBook.Window()) {
        links_.addressBook.Window()->close();
    }
    // Keys typed into an in-place editor go to the editor, not to the list.
    if (watched == &contacts_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Return or Enter sends mail to the selection and Delete deletes it; both are consumed, so
        // the list never handles these keys itself.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Guarded([this] { SendMailCommand(); });
            return true;
        }
        if (key == Qt::Key_Delete) {
            Guarded([this] { DeleteCommand(); });
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// --- the contact views ---

void TMainContactPane::GroupContactsChanged(const std::string& group) {
    // Reloaded only when the changed group is the one shown, compared without regard to case.
    if (SameText(group, CurrentGroup())) LoadContactPane(CurrentGroup());
}

void TMainContactPane::ContactGroupsChanged() {
    // The group list is rebuilt first, keeping the shown group if it still exists; the contacts
    // are then loaded for whatever group is now selected.
    FillGroupBox(CurrentGroup());
    LoadContactPane(CurrentGroup());
}
