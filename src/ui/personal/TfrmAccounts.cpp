/*
 * Shows the mail accounts from the accounts and options files in a three-column tree: a check, the
 * name and the address, with the default account drawn with a dot. The buttons, the double click
 * and the context menu all lead to the same private handlers, which write through a fresh
 * cAccounts and then rebuild the tree with FillList. The one exception is a successful check
 * toggle, which patches its own line. The filling_ flag is raised while the code itself changes
 * lines, so that ItemChanged reacts only to a rename typed by the user.
 */
#include "ui/personal/TfrmAccounts.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/ErrorLog.h"
#include "app/Locations.h"
#include "personal/AccountList.h"
#include "personal/cAccounts.h"
#include "ui/personal/AccountDialogs.h"
#include "ui/personal/AccountWindowParts.h"
#include "ui/widgets/QtPrompter.h"
#include "ui/widgets/UiPictures.h"
#include "ui/widgets/UiText.h"

namespace {

// Column indices shared by the header setup, FillList and the click and change handlers.
enum Column { kCheckColumn = 0, kNameColumn = 1, kEmailColumn = 2 };

// A new cAccounts is built on each call, so each command reads the files as they stand at that
// moment.
cAccounts CurrentAccounts() { return cAccounts(Locations().AccountsFile, Locations().OptionsFile); }

// Picture 0: an account; picture 1: the default account, marked with a gold dot.
QIcon AccountPicture(int picture) {
    // Any picture number other than 0 gets the dotted version.
    if (picture == 0) return SmallPicture(28);
    QPixmap pixmap = SmallPicture(28).pixmap(16, 16);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0x8a, 0x6d, 0x00));
    p.setBrush(QColor(0xf5, 0xc2, 0x18));
    // The 7-pixel dot spans 8.5 to 15.5, so it sits in the bottom-right corner inside the 16-pixel
    // icon.
    p.drawEllipse(QRectF(8.5, 8.5, 7, 7));
    return QIcon(pixmap);
}

}  // namespace

// A null `prompter` makes DeleteAccount fall back to a message box built for that call.
TfrmAccounts::TfrmAccounts(QWidget* parent, IPrompter* prompter)
    : QDialog(parent), prompter_(prompter) {
    setObjectName(QStringLiteral("frmAccounts"));
    setWindowTitle(QStringLiteral("Accounts"));
    AccountList = new QTreeWidget(this);
    AccountList->setObjectName(QStringLiteral("AccountList"));
    AccountList->setHeaderLabels({QString(), QStringLiteral(" Name"), QStringLiteral(" Email")});
    AccountList->setRootIsDecorated(false);
    // Clicks never open the name editor; a rename starts only through StartRename's explicit
    // editItem call.
    AccountList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // This is needed for customContextMenuRequested, which BuildPopup connects to the popup.
    AccountList->setContextMenuPolicy(Qt::CustomContextMenu);
    AccountList->header()->resizeSection(kCheckColumn, 28);
    AccountList->header()->resizeSection(kNameColumn, 180);
    btnNew = new QPushButton(QStringLiteral("&New"), this);
    btnNew->setObjectName(QStringLiteral("btnNew"));
    btnProperties = new QPushButton(QStringLiteral("&Properties"), this);
    btnProperties->setObjectName(QStringLiteral("btnProperties"));
    btnDelete = new QPushButton(QStringLiteral("&Delete"), this);
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    btnClose = new QPushButton(QStringLiteral("&Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    connect(btnNew, &QPushButton::clicked, this, [this] { NewAccount(); });
    connect(btnProperties, &QPushButton::clicked, this, [this] { EditProperties(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { DeleteAccount(); });
    // Close only accepts the dialog, because every change has already been written to the files.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(AccountList, &QTreeWidget::itemClicked, this, &TfrmAccounts::ItemClicked);
    // itemChanged also fires when code sets a line's check, text or data, which is why ItemChanged
    // tests filling_.
    connect(AccountList, &QTreeWidget::itemChanged, this, &TfrmAccounts::ItemChanged);
    connect(AccountList, &QTreeWidget::itemDoubleClicked, this, [this] { EditProperties(); });
    connect(AccountList, &QTreeWidget::currentItemChanged, this, [this] { UpdateButtons(); });
    // BuildPopup connects a signal of AccountList, so it must run after the tree exists.
    BuildPopup();
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {btnNew, btnProperties, btnDelete}) buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(btnClose);
    auto* body = new QHBoxLayout;
    body->addWidget(AccountList, 1);
    body->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(WindowHeading(
        this, QStringLiteral("Mail accounts window"),
        QStringLiteral(
            "This window contains your mail accounts. Use it to add, modify and delete them.")));
    layout->addLayout(body);
    resize(520, 320);
    // FillList ends in UpdateButtons, which touches the buttons, so it has to come after they are
    // created.
    FillList();
}

TfrmAccounts::~TfrmAccounts() = default;

void TfrmAccounts::BuildPopup() {
    AccountsPopup = new QMenu(this);
    AccountsPopup->setObjectName(QStringLiteral("AccountsPopup"));
    // The menu's captions and handlers in display order; a null caption marks a separator.
    const std::pair<const char*, void (TfrmAccounts::*)()> items[] = {
        {"Properties", &TfrmAccounts::EditProperties},
        {"Delete", &TfrmAccounts::DeleteAccount},
        {"&Set as default acccount", &TfrmAccounts::SetAsDefault},
        {"Rename", &TfrmAccounts::StartRename},
        {nullptr, nullptr},
        {"New...", &TfrmAccounts::NewAccount},
    };
    for (const auto& [caption, handler] : items) {
        if (!caption) {
            AccountsPopup->addSeparator();
            continue;
        }
        QAction* action = AccountsPopup->addAction(QString::fromUtf8(caption));
        // The member pointer is captured by value, and each action calls its own handler on this
        // dialog.
        connect(action, &QAction::triggered, this, [this, h = handler] { (this->*h)(); });
    }
    connect(AccountList, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // No menu appears without a focused line. The point comes in viewport coordinates, so it
        // is mapped from the viewport to the screen.
        if (AccountList->currentItem())
            AccountsPopup->popup(AccountList->viewport()->mapToGlobal(at));
    });
}

void TfrmAccounts::FillList() {
    // While this is raised, the itemChanged signals from the setters below are not taken for
    // renames.
    filling_ = true;
    AccountList->clear();
    try {
        for (const TAccountListRow& row : AccountListRows(CurrentAccounts())) {
            auto* item = new QTreeWidgetItem(AccountList);
            // Lines are editable so that StartRename can open the editor. Qt's own check toggling
            // is removed because ItemClicked flips the state itself after writing it.
            item->setFlags((item->flags() | Qt::ItemIsEditable) & ~Qt::ItemIsUserCheckable);
            item->setCheckState(kCheckColumn, row.Checked ? Qt::Checked : Qt::Unchecked);
            item->setText(kNameColumn, ToQ(row.Name));
            item->setText(kEmailColumn, ToQ(row.Email));
            const int picture = row.IsDefault ? 1 : 0;
            // The picture number is kept under kImageRole beside the icon, so it can be read back
            // from the line.
            item->setData(kNameColumn, kImageRole, picture);
            item->setIcon(kNameColumn, AccountPicture(picture));
        }
    } catch (const std::exception& e) {
        ReportError(QuoteFailure(e.what()) + " has occured while listing the accounts.");
    }
    filling_ = false;
    // With an empty list the current item stays null, and UpdateButtons disables Properties and
    // Delete.
    if (AccountList->topLevelItemCount() > 0)
        AccountList->setCurrentItem(AccountList->topLevelItem(0), kNameColumn);
    UpdateButtons();
}

void TfrmAccounts::UpdateButtons() {
    const bool focused = AccountList->currentItem() != nullptr;
    btnProperties->setEnabled(focused);
    btnDelete->setEnabled(focused);
}

QString TfrmAccounts::FocusedName() const {
    const QTreeWidgetItem* item = AccountList->currentItem();
    // Returns an empty name when no line is focused; the callers check currentItem first.
    return item ? item->text(kNameColumn) : QString();
}

void TfrmAccounts::NewAccount() {
    // A cancelled or failed creation leaves the list as it is.
    if (CreateNewAccount(this)) FillList();
}

void TfrmAccounts::EditProperties() {
    // The short-circuit keeps the properties dialog closed when no line is focused.
    if (AccountList->currentItem() && EditAccountProperties(this, ToStd(FocusedName()))) FillList();
}

void TfrmAccounts::DeleteAccount() {
    if (!AccountList->currentItem()) return;
    TQtPrompter boxes(this);
    // This uses the injected prompter if one was given, else the local box, which lives only for
    // this call.
    IPrompter& prompter = prompter_ ? *prompter_ : boxes;
    // Any answer but Yes, including closing the box, leaves the account in place.
    if (prompter.Ask("Confirmation", "Are you certain you wish to delete this account?",
                     PromptButtons::YesNo, PromptIcon::Warning) != PromptAnswer::Yes)
        return;
    // The account is picked by the name shown on the focused line.
    CurrentAccounts().DeleteAccount(ToStd(FocusedName()));
    FillList();
}

void TfrmAccounts::SetAsDefault() {
    if (!AccountList->currentItem()) return;
    try {
        CurrentAccounts().SetDefaultAccount(ToStd(FocusedName()));
    } catch (const std::exception& e) {
        ReportError(QuoteFailure(e.what()) + " has occured while setting the default account.");
    }
    // The list is refilled even after a failure, so the dot always shows the default as the file
    // holds it.
    FillList();
}

void TfrmAccounts::StartRename() {
    if (QTreeWidgetItem* item = AccountList->currentItem())
        AccountList->editItem(item, kNameColumn);
}

// The check column flips on any click inside it, not only on the box.
void TfrmAccounts::ItemClicked(QTreeWidgetItem* item, int column) {
    if (column != kCheckColumn || !item) return;
    // The new state is the opposite of the shown one. For example, a line shown Checked gives
    // checked = false and calls SetDoNotCheckMail(name, true).
    const bool checked = item->checkState(kCheckColumn) != Qt::Checked;
    // If the write is refused, the list is rebuilt so that it shows the state the file actually
    // holds.
    if (!CurrentAccounts().SetDoNotCheckMail(ToStd(item->text(kNameColumn)), !checked)) {
        FillList();
        return;
    }
    // The flag marks this change as the code's own while the line takes the state that was just
    // written.
    filling_ = true;
    item->setCheckState(kCheckColumn, checked ? Qt::Checked : Qt::Unchecked);
    filling_ = false;
}

// The end of an in-place rename. The line's position is the section's position in the
// file: the list is filled in file order and never sorted.
void TfrmAccounts::ItemChanged(QTreeWidgetItem* item, int column) {
    // The code's own changes and changes outside the name column are not renames.
    if (filling_ || column != kNameColumn) return;
    // The line's index is the account's section index, so the third line renames section 2.
    const auto index = static_cast<size_t>(AccountList->indexOfTopLevelItem(item));
    // The result is not checked here; the refill below shows whichever name the file ended with.
    CurrentAccounts().RenameAccount(index, ToStd(item->text(kNameColumn)));
    // Refused names come back as they were; accepted ones as the file keeps them.
    QMetaObject::invokeMethod(
        this, [this] { FillList(); }, Qt::QueuedConnection);
}
