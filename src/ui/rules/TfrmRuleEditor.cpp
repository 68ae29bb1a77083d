/*
 * Implements the dialog shared by both rule editors. The constructor builds the criteria part, an
 * empty "Then:" grid and button group, the OK/Cancel box and the sound controls. Derived editors
 * then fill the grid with AddOption. Every user gesture goes into the cRuleEditor state, and
 * ShowState copies the state back into the controls. Derived constructors must add their options
 * and call SetDestinationControls before ShowState can check an option or show a destination. On
 * each show, showEvent lets the state apply pending work and then refreshes every control.
 */
#include "ui/rules/TfrmRuleEditor.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "rules/CriteriaMatches.h"
#include "ui/main/TfrmBrowseFolders.h"
#include "ui/widgets/UiText.h"

TfrmRuleEditor::TfrmRuleEditor(bool incoming, TRulePlace place, const QString& caption,
                               QWidget* parent)
    : QDialog(parent), state_(incoming, place.folders), place_(place) {
    setWindowTitle(caption);
    BuildCriteria();
    auto* thenBox = new QGroupBox(QStringLiteral("Then:"), this);
    thenGrid_ = new QGridLayout(thenBox);
    thenGrid_->setColumnStretch(1, 1);
    options_ = new QButtonGroup(this);
    // Only the option being switched on updates the state; the toggle-off of the previously
    // checked option in the exclusive group is ignored.
    connect(options_, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (on) state_.ChooseAction(id);
    });
    auto* buttons = new QDialogButtonBox(this);
    btnOK = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // BuildCriteria installed a QVBoxLayout on the dialog, so this cast finds it. The "Then:" box,
    // a stretch and the buttons go below the criteria form.
    auto* layout = qobject_cast<QVBoxLayout*>(this->layout());
    layout->addWidget(thenBox);
    layout->addStretch(1);
    layout->addWidget(buttons);

    // The sound controls are only created here; each derived editor places them on its "Play a
    // sound" row through AddOption and sets optPlaySound, which ChooseSoundFile relies on.
    edtSoundFile = NewEdit("edtSoundFile", this);
    btnBrowseSound = NewBrowseButton("btnBrowseSound", this);
    connect(edtSoundFile, &QLineEdit::textEdited, this,
            [this](const QString& text) { state_.SetSoundFile(ToStd(text)); });
    connect(btnBrowseSound, &QPushButton::clicked, this, &TfrmRuleEditor::BrowseSound);
}

void TfrmRuleEditor::BuildCriteria() {
    cboCriteriaField = new QComboBox(this);
    cboCriteriaField->setObjectName(QStringLiteral("cboCriteriaField"));
    // The combo index equals the field number, from 0 to kCriteriaFieldCount - 1; captions differ
    // for incoming and outgoing rules.
    for (int field = 0; field < kCriteriaFieldCount; ++field) {
        cboCriteriaField->addItem(ToQ(CriteriaFieldCaption(field, state_.Incoming())));
    }
    cboSearchType = new QComboBox(this);
    cboSearchType->setObjectName(QStringLiteral("cboSearchType"));
    // ShowState sets the index to the type value itself, so this list must follow the type values
    // from ctIs through ctDoesNotContain in order.
    for (int type = ctIs; type <= ctDoesNotContain; ++type) {
        cboSearchType->addItem(ToQ(CriteriaTypeCaption(type)));
    }
    edtCriteria = NewEdit("edtCriteria", this);
    // activated fires only on a user's choice, never on setCurrentIndex, so ShowState does not
    // feed back into the state.
    connect(cboCriteriaField, &QComboBox::activated, this, &TfrmRuleEditor::ChooseField);
    connect(cboSearchType, &QComboBox::activated, this,
            [this](int type) { state_.ChooseType(type); });
    // Only what the user types counts as typed; a suggestion set here does not.
    connect(edtCriteria, &QLineEdit::textEdited, this,
            [this](const QString& text) { state_.TypeCriteria(ToStd(text)); });
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("If the message's"), cboCriteriaField);
    form->addRow(QString(), cboSearchType);
    form->addRow(QString(), edtCriteria);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
}

QLineEdit* TfrmRuleEditor::NewEdit(const char* name, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

QPushButton* TfrmRuleEditor::NewBrowseButton(const char* name, QWidget* parent) {
    auto* button = new QPushButton(QStringLiteral("..."), parent);
    button->setObjectName(QString::fromLatin1(name));
    // The button is as wide as "...." plus 16 pixels, so the layout does not stretch it.
    button->setFixedWidth(button->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 16);
    return button;
}

QRadioButton* TfrmRuleEditor::AddOption(const char* name, const char* caption, int action,
                                        QLineEdit* edit, QPushButton* browse) {
    auto* option = new QRadioButton(QString::fromUtf8(caption), this);
    option->setObjectName(QString::fromLatin1(name));
    // The action value becomes the button id, so options_->button(action) and checkedId() map
    // between actions and options both ways.
    options_->addButton(option, action);
    // rowCount() gives the next free row, so options stack in the order they are added.
    const int row = thenGrid_->rowCount();
    thenGrid_->addWidget(option, row, 0);
    if (edit) thenGrid_->addWidget(edit, row, 1);
    if (browse) thenGrid_->addWidget(browse, row, 2);
    return option;
}

void TfrmRuleEditor::SetDestinationControls(QLineEdit* edit, QPushButton* browse) {
    destination_ = edit;
    // Read-only so the destination changes only through the mailbox browser, which also updates
    // the state.
    edit->setReadOnly(true);
    // With a null tree the browse button stays disabled; BrowseDestination also returns early.
    browse->setEnabled(place_.tree != nullptr);
    connect(browse, &QPushButton::clicked, this, &TfrmRuleEditor::BrowseDestination);
}

void TfrmRuleEditor::showEvent(QShowEvent* event) {
    // The state first applies what waits for the show, such as suggestions, and only then are the
    // controls refreshed from it.
    state_.Show();
    ShowState();
    QDialog::showEvent(event);
}

void TfrmRuleEditor::ShowState() {
    // An out-of-range value, for example a field of -1, leaves the combo's current choice as it
    // is.
    if (state_.Field() >= 0 && state_.Field() < kCriteriaFieldCount) {
        cboCriteriaField->setCurrentIndex(state_.Field());
    }
    if (state_.Type() >= ctIs && state_.Type() <= ctDoesNotContain) {
        cboSearchType->setCurrentIndex(state_.Type());
    }
    ShowCriteria();
    // An action with no matching button checks nothing.
    if (QAbstractButton* option = options_->button(state_.Action())) option->setChecked(true);
    // destination_ stays null until SetDestinationControls, so an editor without one skips this.
    if (destination_) destination_->setText(ToQ(state_.DestinationName()));
    edtSoundFile->setText(ToQ(state_.SoundFile()));
}

void TfrmRuleEditor::ShowCriteria() {
    // setText is called only on a difference so the cursor is not reset; setText does not emit
    // textEdited, so the state does not count it as typed.
    if (edtCriteria->text() != ToQ(state_.Criteria())) edtCriteria->setText(ToQ(state_.Criteria()));
}

void TfrmRuleEditor::ChooseField(int field) {
    state_.ChooseField(field);
    // Called both from the combo and from code such as the contact command, so the combo is synced
    // only when its index differs.
    if (cboCriteriaField->currentIndex() != field) cboCriteriaField->setCurrentIndex(field);
    ShowCriteria();
}

void TfrmRuleEditor::ChooseSoundFile(const QString& path) {
    state_.ChooseSound(ToStd(path));
    edtSoundFile->setText(path);
    optPlaySound->setChecked(true);
}

int TfrmRuleEditor::CheckedAction() const { return options_->checkedId(); }

void TfrmRuleEditor::BrowseDestination() {
    if (!place_.tree) return;
    // The browser starts with an empty path; a cancelled browse returns no value and changes
    // nothing.
    const std::optional<std::string> path = BrowseForMailbox(*place_.tree, std::string(), this);
    if (!path) return;
    state_.ChooseDestination(*path);
    destination_->setText(ToQ(state_.DestinationName()));
}

void TfrmRuleEditor::BrowseSound() {
    const QString path = QFileDialog::getOpenFileName(
        this, QString(), QString(), QStringLiteral("Wave files (*.wav);;All files (*)"));
    // A cancelled file dialog returns an empty path, which leaves the sound unchanged.
    if (!path.isEmpty()) ChooseSoundFile(path);
}
