/*
 * Shows the signature names in a TNameListWindow list and works on a cSignatures that it owns,
 * built from Locations(). Every action (add, edit, delete, rename in place, set as default) writes
 * through signatures_ and then calls Refill, which rebuilds the list from Names(). Because of
 * that, a row number is used as the signature's index in EditSignature and RenameSignature.
 * filling_ keeps ItemRenamed quiet while Refill is adding items. The buttons, the popup menu and a
 * double click all reach the same handlers.
 */
#include "ui/personal/TfrmSignatures.h"

#include <QListWidget>
#include <QMenu>
#include <QPushButton>

#include "app/Locations.h"
#include "personal/ReportFailures.h"
#include "ui/personal/PersonalParts.h"
#include "ui/personal/TfrmSignature.h"
#include "ui/widgets/UiText.h"

TfrmSignatures::TfrmSignatures(IPrompter* prompter, QWidget* parent)
    : TNameListWindow(QStringLiteral("Manage signatures"), "SignaturesList",
                      QStringLiteral("Signatures window"),
                      QStringLiteral("This window contains your signatures."), prompter, parent),
      signatures_(Locations().SignaturesFile, Locations().SignaturesDir, Locations().OptionsFile) {
    setObjectName(QStringLiteral("frmSignatures"));
    SignaturesList = &List();
    // Renaming starts with the edit key or a click on the already selected item; a double click is
    // not an edit trigger, so it opens EditFocused instead.
    SignaturesList->setEditTriggers(QAbstractItemView::EditKeyPressed |
                                    QAbstractItemView::SelectedClicked);
    // A custom policy makes a right click emit customContextMenuRequested, which ShowPopup
    // answers.
    SignaturesList->setContextMenuPolicy(Qt::CustomContextMenu);
    popup = new QMenu(this);
    popup->setObjectName(QStringLiteral("SignaturesPopup"));
    popup->addAction(QStringLiteral("&Properties"), this, &TfrmSignatures::EditFocused);
    popup->addAction(QStringLiteral("&Delete"), this, &TfrmSignatures::DeleteFocused);
    popup->addAction(QStringLiteral("&Set as the default signature"), this,
                     &TfrmSignatures::SetFocusedAsDefault);
    popup->addSeparator();
    popup->addAction(QStringLiteral("&New..."), this, &TfrmSignatures::AddSignature);

    connect(btnAdd, &QPushButton::clicked, this, &TfrmSignatures::AddSignature);
    connect(btnProperties, &QPushButton::clicked, this, &TfrmSignatures::EditFocused);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmSignatures::DeleteFocused);
    connect(SignaturesList, &QListWidget::itemDoubleClicked, this, &TfrmSignatures::EditFocused);
    connect(SignaturesList, &QListWidget::itemChanged, this, &TfrmSignatures::ItemRenamed);
    connect(SignaturesList, &QWidget::customContextMenuRequested, this, &TfrmSignatures::ShowPopup);
    Refill();
}

void TfrmSignatures::Refill() {
    // The flag makes ItemRenamed ignore itemChanged signals caused by the rebuild itself.
    filling_ = true;
    SignaturesList->clear();
    ReportFailures("reading the signatures", [&] {
        // The default name is read once, and each listed name is compared with it to pick the
        // marked or plain picture.
        const std::string def = signatures_.GetDefaultSignature();
        for (const std::string& name : signatures_.Names()) {
            auto* item = new QListWidgetItem(SignaturePicture(name == def), ToQ(name));
            // Items are made editable here so in-place renaming can reach ItemRenamed.
            item->setFlags(item->flags() | Qt::ItemIsEditable);
            SignaturesList->addItem(item);
        }
        return true;
    });
    filling_ = false;
    // The current row is set only after filling_ is cleared; FocusChanged is called directly so an
    // empty list, which emits no row signal, is handled too.
    if (SignaturesList->count() > 0) SignaturesList->setCurrentRow(0);
    FocusChanged();
}

void TfrmSignatures::AddSignature() {
    TfrmSignature dialog(signatures_, std::string::npos, this);
    if (dialog.exec() != QDialog::Accepted) return;
    signatures_.AddSignature(dialog.Name(), dialog.Lines());
    Refill();
}

void TfrmSignatures::EditFocused() {
    // The row is the index given both to the dialog's name check and to EditSignature.
    const int row = SignaturesList->currentRow();
    if (row < 0) return;
    const std::string name = FocusedName(*SignaturesList);
    std::vector<std::string> lines;
    // A signature without its file cannot be edited.
    if (!signatures_.LoadSignature(name, lines)) return;
    TfrmSignature dialog(signatures_, static_cast<size_t>(row), this);
    dialog.Load(name, lines);
    if (dialog.exec() != QDialog::Accepted) return;
    signatures_.EditSignature(static_cast<size_t>(row), dialog.Name(), dialog.Lines());
    Refill();
}

void TfrmSignatures::DeleteFocused() {
    if (!SignaturesList->currentItem()) return;
    // Nothing is deleted unless Confirmed returns true.
    if (!Confirmed("Are you certain you wish to delete this signature?")) return;
    signatures_.DeleteSignature(FocusedName(*SignaturesList));
    Refill();
}

void TfrmSignatures::SetFocusedAsDefault() {
    if (!SignaturesList->currentItem()) return;
    // Refill runs whether or not this succeeds, so the default picture always reflects the stored
    // state.
    ReportFailures("setting the default signature", [&] {
        signatures_.SetDefaultSignature(FocusedName(*SignaturesList));
        return true;
    });
    Refill();
}

void TfrmSignatures::ItemRenamed(QListWidgetItem* item) {
    // Signals raised while Refill is rebuilding the list are not renames.
    if (filling_) return;
    // A refused name is reported; the refill shows the stored name again. The refill
    // waits until the editor that sent this has closed.
    signatures_.RenameSignature(static_cast<size_t>(SignaturesList->row(item)),
                                ToStd(item->text()));
    // Refill clears the list and so deletes `item`; running it now, inside the item's own
    // itemChanged handling, would destroy the item too early, so it is queued for the event loop.
    QMetaObject::invokeMethod(this, &TfrmSignatures::Refill, Qt::QueuedConnection);
}

void TfrmSignatures::ShowPopup(const QPoint& pos) {
    // The menu appears only over a current item; `pos` is in viewport coordinates and is mapped to
    // the screen.
    if (SignaturesList->currentItem()) popup->popup(SignaturesList->viewport()->mapToGlobal(pos));
}
