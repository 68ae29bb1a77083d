/*
 * A dialog for picking contacts from the contact groups into a chosen list, with cContactBrowser
 * holding both lists. Each button or double click changes browser_ first; ShowLists then rebuilds
 * both tree lists from it and sets the focused rows, and UpdateButtons enables the buttons from
 * what is current. Focusing a group reads its file into browser_. Window and pane sizes are read
 * from the options file before the groups are filled, and done writes them back however the dialog
 * ends.
 */
#include "ui/personal/TfrmBrowseContacts.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <algorithm>

#include "app/Locations.h"
#include "personal/ReportFailures.h"
#include "personal/cContactGroups.h"
#include "ui/personal/PersonalDialogs.h"
#include "ui/personal/PersonalParts.h"
#include "ui/widgets/UiText.h"

namespace {

// The design size of the window and its panes.
const cBrowserLayout kDesign{420, 560, 150, 180};

// Both the available and the chosen list use this: two stretched columns, no tree decoration, and
// extended selection so several contacts can be moved at once.
QTreeWidget* ContactList(QWidget* parent, const char* name) {
    auto* list = new QTreeWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setHeaderLabels({QStringLiteral(" Name"), QStringLiteral(" Email")});
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->header()->setSectionResizeMode(QHeaderView::Stretch);
    return list;
}

// Rebuilds the list in the order given. A focus row outside the list, such as -1 or one past the
// end, leaves no current item, which UpdateButtons then reads as nothing focused.
void FillContacts(QTreeWidget& list, const std::vector<cBrowsedContact>& contacts, int focus) {
    list.clear();
    for (const cBrowsedContact& c : contacts) {
        list.addTopLevelItem(new QTreeWidgetItem({ToQ(c.Name), ToQ(c.Email)}));
    }
    if (focus >= 0 && focus < list.topLevelItemCount()) {
        list.setCurrentItem(list.topLevelItem(focus));
    }
}

// Returns top-level row indexes in the order selectedItems gives them; they are not sorted here.
std::vector<int> SelectedRows(const QTreeWidget& list) {
    std::vector<int> rows;
    for (QTreeWidgetItem* item : list.selectedItems()) {
        rows.push_back(list.indexOfTopLevelItem(item));
    }
    return rows;
}

}  // namespace

// The signals are connected before the groups are added, so setCurrentRow(0) fires GroupChanged
// and fills the contact list. ApplyLayout must follow BuildLayout because it sizes the splitters
// made there.
TfrmBrowseContacts::TfrmBrowseContacts(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmBrowseContacts"));
    setWindowTitle(QStringLiteral("Browse contacts"));
    setMinimumHeight(360);
    BuildLayout();
    connect(lstGroups, &QListWidget::currentRowChanged, this, &TfrmBrowseContacts::GroupChanged);
    connect(lstContacts, &QTreeWidget::currentItemChanged, this,
            &TfrmBrowseContacts::UpdateButtons);
    connect(lstChosen, &QTreeWidget::currentItemChanged, this, &TfrmBrowseContacts::UpdateButtons);
    // A double click adds the whole selection, not only the clicked line.
    connect(lstContacts, &QTreeWidget::itemDoubleClicked, this, &TfrmBrowseContacts::AddSelected);
    connect(btnAdd, &QPushButton::clicked, this, &TfrmBrowseContacts::AddSelected);
    connect(btnAddAll, &QPushButton::clicked, this, &TfrmBrowseContacts::AddAll);
    connect(btnRemove, &QPushButton::clicked, this, &TfrmBrowseContacts::RemoveSelected);
    connect(btnRemoveAll, &QPushButton::clicked, this, &TfrmBrowseContacts::RemoveAll);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    ApplyLayout();

    // Only the first group gets the distinct picture (GroupPicture(true)).
    const std::vector<std::string>& groups = ContactGroups().Names();
    for (size_t i = 0; i < groups.size(); ++i) {
        lstGroups->addItem(new QListWidgetItem(GroupPicture(i == 0), ToQ(groups[i])));
    }
    // With no groups nothing is focused, and the UpdateButtons call below leaves every button but
    // Cancel disabled.
    if (lstGroups->count() > 0) lstGroups->setCurrentRow(0);
    UpdateButtons();
}

// Groups sit at the left; the right side splits into available contacts above and the move buttons
// with the chosen list below. Stretch factor 1 gives extra width to the right side.
void TfrmBrowseContacts::BuildLayout() {
    lstGroups = new QListWidget(this);
    lstGroups->setObjectName(QStringLiteral("lstGroups"));
    lstContacts = ContactList(this, "lstContacts");
    lstChosen = ContactList(this, "lstChosen");
    btnAdd = MakeButton(this, "btnAdd", QStringLiteral("&Add"));
    btnAddAll = MakeButton(this, "btnAddAll", QStringLiteral("&Add all"));
    btnRemove = MakeButton(this, "btnRemove", QStringLiteral("&Remove"));
    btnRemoveAll = MakeButton(this, "btnRemoveAll", QStringLiteral("Remove all"));
    btnOK = MakeButton(this, "btnOK", QStringLiteral("&OK"));
    btnCancel = MakeButton(this, "btnCancel", QStringLiteral("&Cancel"));

    auto* moves = new QHBoxLayout;
    for (QPushButton* b : {btnAdd, btnAddAll, btnRemove, btnRemoveAll}) moves->addWidget(b);
    moves->addStretch();
    auto* lower = new QWidget(this);
    auto* lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    lowerLayout->addLayout(moves);
    lowerLayout->addWidget(lstChosen, 1);
    contactSplitter_ = new QSplitter(Qt::Vertical, this);
    contactSplitter_->addWidget(lstContacts);
    contactSplitter_->addWidget(lower);
    groupSplitter_ = new QSplitter(Qt::Horizontal, this);
    groupSplitter_->addWidget(lstGroups);
    groupSplitter_->addWidget(contactSplitter_);
    groupSplitter_->setStretchFactor(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(groupSplitter_, 1);
    layout->addLayout(OkCancelRow(btnOK, btnCancel));
}

// The layout keeps kDesign unless ReadBrowserLayout returns. Each splitter gets the stored first
// pane and the remainder, at least 1: for width 420 and left pane 150 the sizes are {150, 270},
// and for height 560 and top pane 180 they are {180, 380}.
void TfrmBrowseContacts::ApplyLayout() {
    cBrowserLayout layout = kDesign;
    ReportFailures("reading the contact browser's size", [&] {
        layout = ReadBrowserLayout(Locations().OptionsFile, kDesign);
        return true;
    });
    resize(layout.Width, layout.Height);
    groupSplitter_->setSizes(
        {layout.LeftPaneWidth, std::max(layout.Width - layout.LeftPaneWidth, 1)});
    contactSplitter_->setSizes(
        {layout.TopPaneHeight, std::max(layout.Height - layout.TopPaneHeight, 1)});
}

// QDialog routes both accept and reject through done, so the sizes are saved for OK and Cancel
// alike. sizes().value(0) gives 0 for an empty splitter.
void TfrmBrowseContacts::done(int result) {
    const cBrowserLayout layout{height(), width(), groupSplitter_->sizes().value(0),
                                contactSplitter_->sizes().value(0)};
    ReportFailures("saving the contact browser's size", [&] {
        WriteBrowserLayout(Locations().OptionsFile, layout);
        return true;
    });
    QDialog::done(result);
}

// Loads the newly focused group into browser_, then focuses its first contact while keeping the
// chosen list's current row.
void TfrmBrowseContacts::GroupChanged() {
    const std::string file = ContactGroups().GetGroupFile(FocusedName(*lstGroups));
    ReportFailures("reading a contact group", [&] {
        browser_.ShowGroup(file);
        return true;
    });
    ShowLists(0, lstChosen->indexOfTopLevelItem(lstChosen->currentItem()));
}

// Refilling both lists every time keeps them in step with browser_.
void TfrmBrowseContacts::ShowLists(int availableFocus, int chosenFocus) {
    FillContacts(*lstContacts, browser_.Available(), availableFocus);
    FillContacts(*lstChosen, browser_.Chosen(), chosenFocus);
    UpdateButtons();
}

// browser_.Add returns the row to focus in the available list; the last chosen row gets focus, for
// example row 2 when three are chosen, or -1 and no focus when none are.
void TfrmBrowseContacts::AddSelected() {
    const int focus = browser_.Add(SelectedRows(*lstContacts));
    ShowLists(focus, static_cast<int>(browser_.Chosen().size()) - 1);
}

void TfrmBrowseContacts::AddAll() {
    const int focus = browser_.AddAll();
    ShowLists(focus, static_cast<int>(browser_.Chosen().size()) - 1);
}

// The available list keeps its current row index, and browser_.Remove picks the chosen row to
// focus.
void TfrmBrowseContacts::RemoveSelected() {
    const int focus = browser_.Remove(SelectedRows(*lstChosen));
    ShowLists(lstContacts->indexOfTopLevelItem(lstContacts->currentItem()), focus);
}

// -1 leaves no chosen row focused, so the Remove buttons and OK turn off.
void TfrmBrowseContacts::RemoveAll() {
    browser_.RemoveAll();
    ShowLists(lstContacts->indexOfTopLevelItem(lstContacts->currentItem()), -1);
}

// The buttons follow the current item, not the selection. OK needs a current chosen row, so it
// stays disabled while the chosen list is empty.
void TfrmBrowseContacts::UpdateButtons() {
    const bool contact = lstContacts->currentItem() != nullptr;
    const bool chosen = lstChosen->currentItem() != nullptr;
    btnAdd->setEnabled(contact);
    btnAddAll->setEnabled(contact);
    btnRemove->setEnabled(chosen);
    btnRemoveAll->setEnabled(chosen);
    btnOK->setEnabled(chosen);
}

// `addresses` is written only when the dialog is accepted; on cancel it is left as it was and
// false is returned.
bool BrowseForContacts(QWidget* parent, std::string& addresses) {
    TfrmBrowseContacts dialog(parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    addresses = dialog.Result();
    return true;
}
