// The address book window's layout, settings, lists and drag and drop. Its commands are in
// TfrmAddressBookCommands.cpp.
#include "ui/personal/TfrmAddressBook.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/AtomicFile.h"
#include "app/ErrorLog.h"
#include "app/IniFile.h"
#include "app/Locations.h"
#include "app/Options.h"
#include "personal/AddressBook.h"
#include "personal/ContactsSupport.h"
#include "personal/cContact.h"
#include "personal/cContactGroups.h"
#include "ui/personal/AddressBookViews.h"
#include "ui/personal/ContactPictures.h"
#include "ui/widgets/HeaderLayout.h"
#include "ui/widgets/QtPrompter.h"
#include "ui/widgets/UiText.h"
#include "ui/widgets/WindowPlacement.h"

namespace {

// The design size is the fallback for the saved window size and the basis for the pane splits.
constexpr int kDesignWidth = 640;
constexpr int kDesignHeight = 440;
// Keys for saving and loading the contact columns, in the header's column order.
const std::vector<std::string> kColumnNames = {"Name", "Email", "HomePage"};

// A details text as the pane shows it: line breaks without the closing one.
QString PaneText(const std::string& text) {
    // For example, "a\r\nb\r\n" becomes "a\nb": CR LF pairs turn into LF, then one closing LF is
    // dropped.
    QString shown = ToQ(text).replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (shown.endsWith(QLatin1Char('\n'))) shown.chop(1);
    return shown;
}

QPlainTextEdit* DetailsPane(const char* name, QWidget* parent) {
    auto* pane = new QPlainTextEdit(parent);
    pane->setObjectName(QString::fromUtf8(name));
    pane->setReadOnly(true);
    return pane;
}

}  // namespace

// The window owns a TQtPrompter only when no prompter is passed. prompter_ is taken from
// ownPrompter_, which requires ownPrompter_ to be declared before prompter_ in the class.
TfrmAddressBook::TfrmAddressBook(ICompositionOpener& opener, QWidget* owner, IPrompter* prompter)
    : QMainWindow(owner, Qt::Window),
      opener_(opener),
      ownPrompter_(prompter ? nullptr : std::make_unique<TQtPrompter>(this)),
      prompter_(prompter ? prompter : ownPrompter_.get()) {
    setObjectName(QStringLiteral("frmAddressBook"));
    // The window is deleted when closed, and its destructor then unregisters it as a contact view.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Halvorn Post Rider - Address Book"));
    // This order matters. BuildCommands creates actions_, which ContactFocusChanged uses.
    // RefillGroups raises filling_, so no contact fill runs during it. AddContactView registers
    // the window for group notifications before the first row is chosen.
    BuildLayout();
    BuildCommands();
    RefillGroups();
    ReadSettings();
    AddContactView(this);
    // Choosing the main group fills the contacts through currentRowChanged whenever the row
    // actually changes.
    lstGroups->setCurrentRow(0);
}

TfrmAddressBook::~TfrmAddressBook() { RemoveContactView(this); }

void TfrmAddressBook::BuildLayout() {
    auto* left = new QWidget(this);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(2, 2, 2, 2);
    leftLayout->addWidget(new QLabel(QStringLiteral(" Groups"), left));
    lstGroups = new TGroupListWidget(left);
    lstGroups->setObjectName(QStringLiteral("lstGroups"));
    // Groups are renamed only with the edit key, never by clicking.
    lstGroups->setEditTriggers(QAbstractItemView::EditKeyPressed);
    lstGroups->setContextMenuPolicy(Qt::CustomContextMenu);
    leftLayout->addWidget(lstGroups);

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(left);
    split->addWidget(BuildContactSide());
    split->setStretchFactor(1, 1);
    // The groups get 160 pixels and the contacts the rest of the design width.
    split->setSizes({160, kDesignWidth - 160});
    setCentralWidget(split);
    // Calling statusBar() creates the window's status bar.
    statusBar();
    resize(kDesignWidth, kDesignHeight);

    lstGroups->CanDrop = [this](int row) { return CanDropOn(row); };
    // A failed transfer is reported through Guarded instead of leaving the drop event.
    lstGroups->Drop = [this](int row, bool copy) { Guarded([&] { DropOn(row, copy); }); };
    lstContacts->DragStarted = [this] { BeginContactDrag(); };
    lstContacts->DragEnded = [this] { EndContactDrag(); };
    connect(lstGroups, &QListWidget::currentRowChanged, this, [this] {
        // No fill runs while a drag is under way or while the code refills the groups.
        if (!suspendRefill_ && !filling_) FillContacts();
    });
    connect(lstGroups, &QListWidget::itemChanged, this,
            [this](QListWidgetItem* item) { GroupRenamed(lstGroups->row(item)); });
    connect(lstContacts, &QTreeWidget::currentItemChanged, this, [this] {
        // Focus changes read the contact file, so they are guarded against read failures.
        if (!filling_) Guarded([this] { ContactFocusChanged(); });
    });
    connect(lstContacts, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem* item, int column) { ContactRenamed(item, column); });
    connect(lstContacts, &QTreeWidget::itemDoubleClicked, this,
            [this] { Guarded([this] { SendMailCommand(); }); });
}

QWidget* TfrmAddressBook::BuildContactSide() {
    auto* right = new QSplitter(Qt::Vertical, this);
    lstContacts = new TContactListWidget(right);
    lstContacts->setObjectName(QStringLiteral("lstContacts"));
    lstContacts->setHeaderLabels(
        {QStringLiteral("Name"), QStringLiteral("Email"), QStringLiteral("Home Page")});
    lstContacts->setRootIsDecorated(false);
    lstContacts->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // F2, or a click on a line that is already selected, starts a rename.
    lstContacts->setEditTriggers(QAbstractItemView::EditKeyPressed |
                                 QAbstractItemView::SelectedClicked);
    lstContacts->setContextMenuPolicy(Qt::CustomContextMenu);
    lstContacts->setSortingEnabled(true);
    lstContacts->sortByColumn(0, Qt::AscendingOrder);
    lstContacts->header()->resizeSection(0, 170);
    lstContacts->header()->resizeSection(1, 190);
    nameDelegate_ = new TNameOnlyDelegate(lstContacts);
    // The delegate records the name when an edit starts, because the line already shows the new
    // name by the time ContactRenamed runs.
    nameDelegate_->EditStarted = [this](const QString& name) { renameFrom_ = name; };
    lstContacts->setItemDelegate(nameDelegate_);

    auto* details = new QWidget(right);
    auto* row = new QHBoxLayout(details);
    row->setContentsMargins(0, 0, 0, 0);
    auto* home = new QGroupBox(QStringLiteral(" Home "), details);
    memHomeInfo = DetailsPane("memHomeInfo", home);
    (new QVBoxLayout(home))->addWidget(memHomeInfo);
    auto* contacting = new QGroupBox(QStringLiteral(" Contact info"), details);
    memContactingInfo = DetailsPane("memContactingInfo", contacting);
    (new QVBoxLayout(contacting))->addWidget(memContactingInfo);
    row->addWidget(home);
    row->addWidget(contacting);
    right->addWidget(lstContacts);
    right->addWidget(details);
    right->setStretchFactor(0, 1);
    // The contacts take most of the height; the details need a few lines.
    right->setSizes({kDesignHeight - 150, 110});
    return right;
}

// Only std::exception is caught. It is reported, and the caller carries on.
void TfrmAddressBook::Guarded(const std::function<void()>& work) {
    try {
        work();
    } catch (const std::exception& e) {
        ReportError("The following unhandled exception has happened: " + QuoteFailure(e.what()));
    }
}

// --- settings ---

void TfrmAddressBook::ReadSettings() {
    bool found = false;
    // The toolbar state is read as raw bytes, and the loaded state is kept so SaveSettings can
    // compare against it.
    const std::string toolbars = ReadFileIfExists(Locations().AddrWndToolbarFile, found);
    if (found) {
        loadedToolbarState_ = QByteArray::fromStdString(toolbars);
        restoreState(loadedToolbarState_);
    } else {
        // Without a file, the current state is kept as the baseline, so nothing is written unless
        // the toolbars change.
        loadedToolbarState_ = saveState();
    }
    const IniFile ini(Locations().OptionsFile);
    LoadHeaderLayout(ini, opt::kContactListColumns, *lstContacts->header(), kColumnNames);
    auto pos = [&](const char* key, int def) {
        return static_cast<int>(ini.ReadInteger(opt::kAddrWindow, key, def));
    };
    resize(pos("Width", kDesignWidth), pos("Height", kDesignHeight));
    // A saved position is used only when a Left value exists; Top then defaults to 0.
    if (ini.ValueExists(opt::kAddrWindow, "Left")) {
        move(pos("Left", 0), pos("Top", 0));
    } else {
        // Over the main window, else in the middle of the screen.
        const QWidget* owner = parentWidget();
        const QScreen* screen = QGuiApplication::primaryScreen();
        // A rectangle of the window's size, to be centred on the owner or the screen.
        QRect placed(QPoint(), size());
        if (owner) {
            placed.moveCenter(owner->window()->geometry().center());
        } else if (screen) {
            placed.moveCenter(screen->availableGeometry().center());
        }
        move(placed.topLeft());
    }
    // Saved on another screen, or the owner near an edge: the whole window stays in view.
    KeepOnScreen(*this);
}

void TfrmAddressBook::SaveSettings() {
    // The toolbar layout file is written only when the user changed the toolbars.
    const QByteArray toolbars = saveState();
    if (toolbars != loadedToolbarState_) {
        WriteFileAtomically(Locations().AddrWndToolbarFile, toolbars.toStdString());
    }
    IniFile ini(Locations().OptionsFile);
    SaveHeaderLayout(ini, opt::kContactListColumns, *lstContacts->header(), kColumnNames);
    // normalGeometry gives the size before any maximising; when it is invalid, the current
    // geometry is saved.
    const QRect g = normalGeometry().isValid() ? normalGeometry() : geometry();
    ini.WriteInteger(opt::kAddrWindow, "Left", g.x());
    ini.WriteInteger(opt::kAddrWindow, "Top", g.y());
    ini.WriteInteger(opt::kAddrWindow, "Height", g.height());
    ini.WriteInteger(opt::kAddrWindow, "Width", g.width());
    // The options file is written only here, after all four values are set.
    ini.UpdateFile();
}

void TfrmAddressBook::closeEvent(QCloseEvent* event) {
    hide();
    try {
        SaveSettings();
    } catch (const std::exception& e) {
        ReportError(QuoteFailure(e.what()) + " has occured while saving the address book layout.");
    }
    // The close goes ahead even when saving fails.
    event->accept();
}

// --- the lists ---

std::string TfrmAddressBook::FocusedGroup() const {
    const QListWidgetItem* item = lstGroups->currentItem();
    return item ? ToStd(item->text()) : std::string();
}

std::string TfrmAddressBook::GroupFile() const {
    // With no group focused, an empty group name is looked up.
    return ContactGroups().GetGroupFile(FocusedGroup());
}

std::vector<std::string> TfrmAddressBook::SelectedNames() const {
    std::vector<std::string> names;
    for (const QTreeWidgetItem* item : lstContacts->selectedItems()) {
        // Contacts are named by their column 0 text, in the order selectedItems returns them.
        names.push_back(ToStd(item->text(0)));
    }
    return names;
}

// `keep` names the contact to refocus after the refill; when it is empty or not found, the first
// line is focused.
void TfrmAddressBook::FillContacts(const QString& keep) {
    filling_ = true;
    lstContacts->clear();
    std::vector<cContactLine> lines;
    try {
        // When reading fails, the error is reported and the list stays empty.
        lines = ContactLines(GroupFile());
    } catch (const std::exception& e) {
        ReportError(QuoteFailure(e.what()) + " has occured while reading a contact group.");
    }
    QTreeWidgetItem* focus = nullptr;
    for (const cContactLine& line : lines) {
        auto* item =
            new TContactItem(lstContacts, {ToQ(line.Name), ToQ(line.Email), ToQ(line.HomePage)});
        item->setIcon(0, ContactPicture());
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        // Among duplicate names, the last one read from the file gets the focus.
        if (!keep.isEmpty() && item->text(0) == keep) focus = item;
    }
    // The list is sorted once after all lines are in, by the header's current column and order.
    lstContacts->sortItems(lstContacts->sortColumn(), lstContacts->header()->sortIndicatorOrder());
    if (!focus) focus = lstContacts->topLevelItem(0);
    if (focus) lstContacts->setCurrentItem(focus);
    // filling_ is cleared before the single call below, so the actions and panes update once for
    // the new focus.
    filling_ = false;
    Guarded([this] { ContactFocusChanged(); });
}

void TfrmAddressBook::ContactFocusChanged() {
    const QTreeWidgetItem* item = lstContacts->currentItem();
    // The flags tell actions_ which commands apply: a contact is focused, and whether it has an
    // address and a home page.
    TActionState state = 0;
    if (item) {
        state |= kOnContact;
        if (!item->text(1).isEmpty()) state |= kHasEmail;
        if (!item->text(2).isEmpty()) state |= kHasHomePage;
    }
    actions_->Update(state);
    if (!item) {
        memHomeInfo->clear();
        memContactingInfo->clear();
        return;
    }
    // The panes show the details read again from the group file for the focused name.
    const cContactDetails details = ContactDetails(ReadContact(GroupFile(), ToStd(item->text(0))));
    memHomeInfo->setPlainText(PaneText(details.Home));
    memContactingInfo->setPlainText(PaneText(details.Contacting));
}

void TfrmAddressBook::ContactRenamed(QTreeWidgetItem* item, int column) {
    // An empty renameFrom_ means no editor was opened, so itemChanged signals from filling or
    // sorting are ignored.
    if (filling_ || column != 0 || renameFrom_.isEmpty()) return;
    // Clearing renameFrom_ here means a second itemChanged for the same edit returns early.
    const std::string from = ToStd(std::exchange(renameFrom_, QString()));
    const QString to = item->text(0);
    if (ToQ(from) == to) return;
    const std::string group = FocusedGroup();
    const bool renamed = RenameContact(GroupFile(), from, ToStd(to));
    // The list is refilled once the edit has finished with its line.
    QTimer::singleShot(0, this, [this, group, renamed, from] {
        if (renamed) {
            NotifyGroupContactsChanged(group);
        } else {
            FillContacts(ToQ(from));
        }
    });
}

void TfrmAddressBook::GroupRenamed(int row) {
    // Row 0, the main group, and rows past the group names are never renamed.
    if (filling_ || row <= 0 || static_cast<size_t>(row) >= ContactGroups().Names().size()) return;
    const std::string name = ToStd(lstGroups->item(row)->text());
    // Text that still matches the stored name is not a rename.
    if (name == ContactGroups().Names()[static_cast<size_t>(row)]) return;
    ContactGroups().RenameContactGroup(static_cast<size_t>(row), name);
    // Refilled from the list, which holds the old name when the rename was refused.
    QTimer::singleShot(0, this, [] { NotifyContactGroupsChanged(); });
}

void TfrmAddressBook::RefillGroups() {
    filling_ = true;
    FillGroupList(*lstGroups);
    // The main group keeps its name: its line cannot be edited.
    for (int r = 1; r < lstGroups->count(); ++r) {
        lstGroups->item(r)->setFlags(lstGroups->item(r)->flags() | Qt::ItemIsEditable);
    }
    filling_ = false;
}

// --- the contact views ---

void TfrmAddressBook::GroupContactsChanged(const std::string& group) {
    // Notifications are ignored during a drag and for any group other than the focused one.
    if (suspendRefill_ || !SameText(group, FocusedGroup())) return;
    const QTreeWidgetItem* item = lstContacts->currentItem();
    // The focused contact is kept across the refill.
    FillContacts(item ? item->text(0) : QString());
}

void TfrmAddressBook::ContactGroupsChanged() {
    const QString keep = ToQ(FocusedGroup());
    const int row = lstGroups->currentRow();
    RefillGroups();
    filling_ = true;
    // The same group name is refocused, else the same row clamped to the list. For example, row 5
    // with 3 groups becomes row 2, and an empty list gives -1, no current row.
    const QList<QListWidgetItem*> found = lstGroups->findItems(keep, Qt::MatchExactly);
    lstGroups->setCurrentRow(found.isEmpty() ? std::min(std::max(row, 0), lstGroups->count() - 1)
                                             : lstGroups->row(found.first()));
    filling_ = false;
    // filling_ held back the row change above, so the contacts are filled once here.
    if (!suspendRefill_) FillContacts();
}

// --- drag and drop ---

void TfrmAddressBook::BeginContactDrag() {
    // The source row is remembered, and refills are suspended so notifications during the drop
    // leave this list alone.
    dragSourceRow_ = lstGroups->currentRow();
    suspendRefill_ = true;
}

bool TfrmAddressBook::CanDropOn(int groupRow) const {
    // Drops are refused outside a drag, on no row, and on the source group.
    return dragSourceRow_ >= 0 && groupRow >= 0 && groupRow != dragSourceRow_;
}

void TfrmAddressBook::DropOn(int groupRow, bool copy) {
    if (!CanDropOn(groupRow)) return;
    const std::string from = ToStd(lstGroups->item(dragSourceRow_)->text());
    const std::string to = ToStd(lstGroups->item(groupRow)->text());
    const cContactGroups& groups = ContactGroups();
    // A drop without copy moves the contacts. The selected names still come from the source group,
    // because refills are suspended.
    TransferContacts(groups.GetGroupFile(from), groups.GetGroupFile(to), SelectedNames(), !copy);
    // Both groups are announced, so any other view showing either one refills.
    NotifyGroupContactsChanged(from);
    NotifyGroupContactsChanged(to);
}

void TfrmAddressBook::EndContactDrag() {
    // Resetting the source row to -1 makes CanDropOn refuse until the next drag begins.
    const int source = std::exchange(dragSourceRow_, -1);
    suspendRefill_ = false;
    // When the source row no longer exists, the list is left as it is.
    if (source < 0 || source >= lstGroups->count()) return;
    filling_ = true;
    // The source group is refocused under filling_, and then one fill rebuilds the contacts
    // suspended during the drag.
    lstGroups->setCurrentRow(source);
    filling_ = false;
    FillContacts();
}
