/*
 * Builds two modal dialogs over a cSignatures store held by reference, so the caller's store must
 * outlive each dialog. TfrmSignature edits one signature's name and message text: the caller may
 * Load a stored one, runs exec(), then reads Name() and Lines() after an accept.
 * TfrmInsertSignature lists the stored names and previews the focused one, and Chosen() gives the
 * pick. ChooseSignature builds a store from Locations(), runs the chooser and hands back the name.
 */
#include "ui/personal/TfrmSignature.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include "app/Locations.h"
#include "personal/ReportFailures.h"
#include "personal/cSignatures.h"
#include "ui/personal/PersonalDialogs.h"
#include "ui/personal/PersonalParts.h"
#include "ui/widgets/UiText.h"

// `self` is npos for a new signature or the index of the edited one; it is kept for the name check
// in OkClicked.
TfrmSignature::TfrmSignature(const cSignatures& signatures, size_t self, QWidget* parent)
    : QDialog(parent), signatures_(signatures), self_(self) {
    setObjectName(QStringLiteral("frmSignature"));
    setWindowTitle(QStringLiteral("Create/Edit signature"));
    edtDescription = new QLineEdit(this);
    edtDescription->setObjectName(QStringLiteral("edtDescription"));
    edtSignature = new QPlainTextEdit(this);
    edtSignature->setObjectName(QStringLiteral("edtSignature"));
    auto* lblName = new QLabel(QStringLiteral("&Signature name"), this);
    lblName->setBuddy(edtDescription);
    auto* lblText = new QLabel(QStringLiteral("&Signature's message:"), this);
    lblText->setBuddy(edtSignature);
    btnOK = MakeButton(this, "btnOK", QStringLiteral("&OK"));
    btnCancel = MakeButton(this, "btnCancel", QStringLiteral("&Cancel"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(MakeHeading(this, QStringLiteral("Create or modify signature"),
                                  QStringLiteral("Please fill in the required information here "
                                                 "below.")));
    layout->addWidget(lblName);
    layout->addWidget(edtDescription);
    layout->addWidget(lblText);
    layout->addWidget(edtSignature, 1);
    layout->addLayout(OkCancelRow(btnOK, btnCancel));
    resize(420, 360);

    connect(edtDescription, &QLineEdit::textChanged, this, &TfrmSignature::UpdateOk);
    connect(edtSignature, &QPlainTextEdit::textChanged, this, &TfrmSignature::UpdateOk);
    connect(btnOK, &QPushButton::clicked, this, &TfrmSignature::OkClicked);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Both edits start empty, so this first call leaves OK disabled until a name and a message are
    // typed.
    UpdateOk();
}

// The stored name is remembered so OkClicked can tell a kept name from a changed one; setting the
// texts fires textChanged, so OK is re-evaluated for the loaded values.
void TfrmSignature::Load(const std::string& name, const std::vector<std::string>& lines) {
    loadedName_ = name;
    edtDescription->setText(ToQ(name));
    // MemoText turns the stored lines into the editor's text; Lines() goes back through MemoLines.
    edtSignature->setPlainText(MemoText(lines));
}

std::string TfrmSignature::Name() const { return ToStd(edtDescription->text()); }

std::vector<std::string> TfrmSignature::Lines() const {
    return MemoLines(edtSignature->toPlainText());
}

// For example, the name "Work" with an empty message leaves OK disabled, and so does a message
// with no name.
void TfrmSignature::UpdateOk() {
    btnOK->setEnabled(!edtDescription->text().isEmpty() && !edtSignature->toPlainText().isEmpty());
}

void TfrmSignature::OkClicked() {
    // An edit that keeps its name needs no check; a new or changed name must be free.
    const bool renamed = self_ == std::string::npos || Name() != loadedName_;
    // On refusal the dialog is not accepted and stays open, with the focus moved to the name so it
    // can be corrected.
    if (renamed && !signatures_.CheckSignatureName(Name(), self_)) {
        edtDescription->setFocus();
        return;
    }
    accept();
}

TfrmInsertSignature::TfrmInsertSignature(const cSignatures& signatures, QWidget* parent)
    : QDialog(parent), signatures_(signatures) {
    setObjectName(QStringLiteral("frmInsertSignature"));
    setWindowTitle(QStringLiteral("Insert signature"));
    lstSignatures = new QListWidget(this);
    lstSignatures->setObjectName(QStringLiteral("lstSignatures"));
    memPreview = new QPlainTextEdit(this);
    memPreview->setObjectName(QStringLiteral("memPreview"));
    memPreview->setReadOnly(true);
    btnOK = MakeButton(this, "btnOK", QStringLiteral("&OK"));
    btnCancel = MakeButton(this, "btnCancel", QStringLiteral("&Cancel"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(
        MakeHeading(this, QStringLiteral("Insert signature"),
                    QStringLiteral("Please select a signature from the list and press on \"OK\"")));
    layout->addWidget(lstSignatures, 1);
    layout->addWidget(new QLabel(QStringLiteral("Preview:"), this));
    layout->addWidget(memPreview, 1);
    layout->addLayout(OkCancelRow(btnOK, btnCancel));
    resize(400, 380);

    connect(lstSignatures, &QListWidget::currentRowChanged, this,
            &TfrmInsertSignature::FocusChanged);
    connect(lstSignatures, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // If the read does not complete, names stays empty and the list opens empty, with OK disabled.
    std::vector<std::string> names;
    ReportFailures("reading the signatures file", [&] {
        names = signatures_.Names();
        return true;
    });
    for (const std::string& n : names) {
        // Every name gets the picture for false, so the chooser does not mark the default
        // signature the way the manager's list does.
        lstSignatures->addItem(new QListWidgetItem(SignaturePicture(false), ToQ(n)));
    }
    // Selecting row 0 emits currentRowChanged, which runs FocusChanged; the explicit call after it
    // covers an empty list, where no signal fires and OK must stay disabled.
    if (lstSignatures->count() > 0) lstSignatures->setCurrentRow(0);
    FocusChanged();
}

std::string TfrmInsertSignature::Chosen() const { return FocusedName(*lstSignatures); }

void TfrmInsertSignature::FocusChanged() {
    // OK follows whether any item is current.
    btnOK->setEnabled(lstSignatures->currentItem() != nullptr);
    std::vector<std::string> lines;
    // A signature without a readable file leaves the former preview.
    if (lstSignatures->currentItem() && signatures_.LoadSignature(Chosen(), lines)) {
        memPreview->setPlainText(MemoText(lines));
    }
}

// Returns true and sets `name` only when the chooser is accepted with a name focused; on cancel or
// an empty choice `name` is left untouched.
bool ChooseSignature(QWidget* parent, std::string& name) {
    const DataLocations& loc = Locations();
    const cSignatures signatures(loc.SignaturesFile, loc.SignaturesDir, loc.OptionsFile);
    TfrmInsertSignature dialog(signatures, parent);
    if (dialog.exec() != QDialog::Accepted || dialog.Chosen().empty()) return false;
    name = dialog.Chosen();
    return true;
}
