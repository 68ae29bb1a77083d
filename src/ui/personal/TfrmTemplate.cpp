/*
 * Holds one message template in a form of edits and combos: Load fills the controls from a
 * cTemplate and Template() reads them back into a new one. The constructor wires the four "..."
 * buttons: three append addresses picked through BrowseForContacts to To, CC or BCC, and the
 * fourth picks a text file. FillChoices offers the signature and account names found under
 * Locations(), but both combos stay editable and start blank. OK is enabled only while the
 * description is non-empty.
 */
#include "ui/personal/TfrmTemplate.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/Locations.h"
#include "personal/ReportFailures.h"
#include "personal/cAccounts.h"
#include "personal/cSignatures.h"
#include "ui/personal/PersonalDialogs.h"
#include "ui/personal/PersonalParts.h"
#include "ui/widgets/UiText.h"

namespace {

// A line edit with an object name, so the control can be found by name.
QLineEdit* NamedEdit(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

// Only the signature and account combos are editable; the focus combo is a fixed choice.
QComboBox* NamedCombo(QWidget* parent, const char* name, bool editable) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->setEditable(editable);
    return combo;
}

// An edit with its "..." button beside it.
QHBoxLayout* WithButton(QLineEdit* edit, QPushButton* button) {
    // Each "..." button is as wide as four dots plus 16 pixels, so the three address buttons and
    // the file button all come out the same narrow width.
    button->setFixedWidth(button->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 16);
    auto* row = new QHBoxLayout;
    row->addWidget(edit, 1);
    row->addWidget(button);
    return row;
}

}  // namespace

TfrmTemplate::TfrmTemplate(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmTemplate"));
    setWindowTitle(QStringLiteral("Message template properties"));
    edtDescription = NamedEdit(this, "edtDescription");
    edtSubject = NamedEdit(this, "edtSubject");
    edtTo = NamedEdit(this, "edtTo");
    edtCC = NamedEdit(this, "edtCC");
    edtBCC = NamedEdit(this, "edtBCC");
    edtTextFile = NamedEdit(this, "edtTextFile");
    cboSignature = NamedCombo(this, "cboSignature", true);
    cboAccount = NamedCombo(this, "cboAccount", true);
    cboFocusedItem = NamedCombo(this, "cboFocusedItem", false);
    // The order matters: the index is stored as FocusedItem, so 0 is Body, 1 Subject, 2 To field,
    // 3 CC and 4 BCC.
    cboFocusedItem->addItems({QStringLiteral("Body"), QStringLiteral("Subject"),
                              QStringLiteral("To field"), QStringLiteral("CC"),
                              QStringLiteral("BCC")});
    btnTo = MakeButton(this, "btnTo", QStringLiteral("..."));
    btnCC = MakeButton(this, "btnCC", QStringLiteral("..."));
    btnBCC = MakeButton(this, "btnBCC", QStringLiteral("..."));
    btnTextFile = MakeButton(this, "btnTextFile", QStringLiteral("..."));
    btnOK = MakeButton(this, "btnOK", QStringLiteral("&OK"));
    btnCancel = MakeButton(this, "btnCancel", QStringLiteral("&Cancel"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Description"), edtDescription);
    form->addRow(QStringLiteral("Subject"), edtSubject);
    form->addRow(QStringLiteral("To"), WithButton(edtTo, btnTo));
    form->addRow(QStringLiteral("CC"), WithButton(edtCC, btnCC));
    form->addRow(QStringLiteral("BCC"), WithButton(edtBCC, btnBCC));
    form->addRow(QStringLiteral("Signature"), cboSignature);
    form->addRow(QStringLiteral("Account"), cboAccount);
    form->addRow(QStringLiteral("Start with focus to the"), cboFocusedItem);
    form->addRow(QStringLiteral("Insert textfile"), WithButton(edtTextFile, btnTextFile));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(OkCancelRow(btnOK, btnCancel));
    resize(440, sizeHint().height());

    // Load's setText also passes through here, so a loaded template starts with OK enabled.
    connect(edtDescription, &QLineEdit::textChanged, this,
            [this](const QString& text) { btnOK->setEnabled(!text.isEmpty()); });
    connect(btnTo, &QPushButton::clicked, this, [this] { BrowseInto(edtTo); });
    connect(btnCC, &QPushButton::clicked, this, [this] { BrowseInto(edtCC); });
    connect(btnBCC, &QPushButton::clicked, this, [this] { BrowseInto(edtBCC); });
    connect(btnTextFile, &QPushButton::clicked, this, &TfrmTemplate::ChooseTextFile);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The description starts empty without any textChanged signal, so OK is disabled explicitly.
    btnOK->setEnabled(false);
    FillChoices();
}

void TfrmTemplate::FillChoices() {
    const DataLocations& loc = Locations();
    ReportFailures("reading the signatures and accounts", [&] {
        cboSignature->addItems(
            ToQList(cSignatures(loc.SignaturesFile, loc.SignaturesDir, loc.OptionsFile).Names()));
        cboAccount->addItems(ToQList(cAccounts(loc.AccountsFile, loc.OptionsFile).Names()));
        return true;
    });
    // The names are only offered; clearing the edit text means no signature or account is
    // preselected.
    cboSignature->setCurrentText(QString());
    cboAccount->setCurrentText(QString());
}

void TfrmTemplate::Load(const cTemplate& t) {
    edtDescription->setText(ToQ(t.Name));
    edtDescription->setReadOnly(true);
    edtSubject->setText(ToQ(t.Subject));
    edtTo->setText(ToQ(t.To));
    edtCC->setText(ToQ(t.CC));
    edtBCC->setText(ToQ(t.BCC));
    // Both combos are editable, so a stored name is shown even when it is not among the offered
    // names.
    cboSignature->setCurrentText(ToQ(t.Signature));
    cboAccount->setCurrentText(ToQ(t.Account));
    // Out-of-range values fall back to Body: FocusedItem 7 or -1 shows index 0.
    cboFocusedItem->setCurrentIndex((t.FocusedItem >= 0 && t.FocusedItem <= 4) ? t.FocusedItem : 0);
    edtTextFile->setText(ToQ(t.TextFile));
}

cTemplate TfrmTemplate::Template() const {
    cTemplate t;
    t.Name = ToStd(edtDescription->text());
    t.Subject = ToStd(edtSubject->text());
    t.To = ToStd(edtTo->text());
    t.CC = ToStd(edtCC->text());
    t.BCC = ToStd(edtBCC->text());
    t.Signature = ToStd(cboSignature->currentText());
    t.Account = ToStd(cboAccount->currentText());
    t.TextFile = ToStd(edtTextFile->text());
    // The focus combo is not editable and holds five items, so this is 0 to 4.
    t.FocusedItem = cboFocusedItem->currentIndex();
    return t;
}

// Only an empty description, as in a new template, takes the focus; after Load the description is
// read-only and the focus is left where it is.
void TfrmTemplate::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (edtDescription->text().isEmpty()) edtDescription->setFocus();
}

void TfrmTemplate::BrowseInto(QLineEdit* edit) {
    std::string addresses;
    // A cancelled browse leaves the field unchanged; otherwise AppendAddresses joins the picked
    // addresses to the text already there.
    if (!BrowseForContacts(this, addresses)) return;
    edit->setText(ToQ(AppendAddresses(ToStd(edit->text()), addresses)));
}

void TfrmTemplate::ChooseTextFile() {
    // The browser starts from the current text; a cancel returns an empty string, which leaves the
    // field as it was.
    const QString file = QFileDialog::getOpenFileName(
        this, QString(), edtTextFile->text(), QStringLiteral("Text files (*.txt);;All files (*)"));
    if (!file.isEmpty()) edtTextFile->setText(file);
}
