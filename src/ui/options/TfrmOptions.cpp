/*
 * Runs the options dialog: the pages are built first, then TOptionsDialogData loads the options
 * file and each row of the key table is pushed into the control of that name. On OK the same table
 * is walked back, the values are checked, folders are made and the file is saved. Changes() is
 * filled only after a successful save. The key table and the pages must agree on control names,
 * and ShowValue and ValueShown must agree on how each kind of control holds its value.
 */
#include "ui/options/TfrmOptions.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/Desktop.h"
#include "app/ErrorLog.h"
#include "app/IniFile.h"
#include "app/Locations.h"
#include "ui/options/OptionsPages.h"
#include "ui/widgets/UiFonts.h"
#include "ui/widgets/UiText.h"

namespace {

// In pixels; the stacked pages take the rest of the width, since body gives them stretch 1.
constexpr int kPageListWidth = 130;

// The control a row of the key table names; a name the pages lack is a programming error.
template <typename Control>
Control* ControlOf(const QWidget& dialog, const OptionsDialogKey& row) {
    // findChild searches all descendants, so a control on any page is found; a name no page
    // created throws instead of returning null.
    auto* control = dialog.findChild<Control*>(QString::fromLatin1(row.control));
    if (!control) throw std::logic_error(std::string("options control missing: ") + row.control);
    return control;
}

// The row's kind picks both the control type and the variant alternative; std::get throws
// std::bad_variant_access if the data holds another alternative. Choice maps a bool to combo index
// 1 for true and 0 for false, and every other kind is a line edit holding a string.
void ShowValue(const QWidget& dialog, const OptionsDialogKey& row, const OptionValue& value) {
    switch (row.kind) {
        case OptionControl::Check:
            ControlOf<QAbstractButton>(dialog, row)->setChecked(std::get<bool>(value));
            break;
        case OptionControl::Choice:
            ControlOf<QComboBox>(dialog, row)->setCurrentIndex(std::get<bool>(value) ? 1 : 0);
            break;
        case OptionControl::Number:
            ControlOf<QSpinBox>(dialog, row)->setValue(std::get<int>(value));
            break;
        default:
            ControlOf<QLineEdit>(dialog, row)->setText(ToQ(std::get<std::string>(value)));
    }
}

// The inverse of ShowValue; for Choice, any index other than 1 reads as false, including -1 from
// an empty combo.
OptionValue ValueShown(const QWidget& dialog, const OptionsDialogKey& row) {
    switch (row.kind) {
        case OptionControl::Check:
            return ControlOf<QAbstractButton>(dialog, row)->isChecked();
        case OptionControl::Choice:
            return ControlOf<QComboBox>(dialog, row)->currentIndex() == 1;
        case OptionControl::Number:
            return ControlOf<QSpinBox>(dialog, row)->value();
        default:
            return ToStd(ControlOf<QLineEdit>(dialog, row)->text());
    }
}

// `target` is enabled exactly while `check` is checked.
void EnableWith(QWidget& dialog, const char* check, QWidget* target) {
    auto* box = dialog.findChild<QAbstractButton*>(QString::fromLatin1(check));
    QObject::connect(box, &QAbstractButton::toggled, target, &QWidget::setEnabled);
    // toggled fires only on later changes, so the current state is applied once here from whatever
    // the box shows at connect time.
    target->setEnabled(box->isChecked());
}

void EnableWith(QWidget& dialog, const char* check, const char* target) {
    EnableWith(dialog, check, dialog.findChild<QWidget*>(QString::fromLatin1(target)));
}

}  // namespace

TfrmOptions::TfrmOptions(IPrompter& prompter, QWidget* parent)
    : QDialog(parent), prompter_(prompter) {
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(QStringLiteral("Options"));
    // Pages first, since ShowValues looks up every control by name and throws for one not built
    // yet.
    BuildPages();
    data_.Load(IniFile(Locations().OptionsFile), Locations());
    ShowValues();
    // After ShowValues: EnableWith reads each box's checked state only once, so the enabled states
    // start from the loaded values rather than the defaults.
    ConnectEnabling();
}

void TfrmOptions::BuildPages() {
    lstPages = new QListWidget(this);
    lstPages->setObjectName(QStringLiteral("lstPages"));
    lstPages->setFixedWidth(kPageListWidth);
    pages = new QStackedWidget(this);
    pages->setObjectName(QStringLiteral("pages"));
    // The order of these widgets must match the titles of OptionsDialogPages, because a list row
    // index is used directly as the stack index.
    for (QWidget* page :
         {GeneralPage(), MessagePage(), ReplyingPage(), SoundsPage(), FoldersPage(), LoggingPage(),
          AdvancedPage(), SecurityPage(), FontsPage(), PrintingPage(), ToolbarIconsPage()}) {
        pages->addWidget(page);
    }
    for (const char* title : OptionsDialogPages()) lstPages->addItem(QString::fromUtf8(title));
    connect(lstPages, &QListWidget::currentRowChanged, pages, &QStackedWidget::setCurrentIndex);
    // Highlights the first title; through the connection above it also shows page 0.
    lstPages->setCurrentRow(0);
    // The number of seconds changes by its arrows only.
    findChild<QSpinBox*>(QStringLiteral("edtMarkMsgReadTimeout"))
        ->findChild<QLineEdit*>()
        ->setReadOnly(true);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    // OK goes to this class's accept, which may keep the dialog open, while Cancel goes straight
    // to QDialog::reject and writes nothing.
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrmOptions::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* body = new QHBoxLayout;
    body->addWidget(lstPages);
    body->addWidget(pages, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addWidget(buttons);
}

QWidget* TfrmOptions::FontRow(FontSlot slot) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    // The label is kept in fontLabels_ so that ShowFont, AskFont and ConnectEnabling can reach it
    // by slot.
    QLabel* label = fontLabels_[slot] = new QLabel(row);
    label->setObjectName(QString::fromLatin1(OptionsDialogFonts()[slot].label));
    label->setFrameShape(QFrame::StyledPanel);
    auto* choose = new QPushButton(QStringLiteral("..."), row);
    // The width of "..." plus 24 pixels of padding keeps the button narrow beside the stretching
    // label.
    choose->setMaximumWidth(choose->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 24);
    line->addWidget(label, 1);
    line->addWidget(choose);
    connect(choose, &QPushButton::clicked, this, [this, slot] { AskFont(slot); });
    return row;
}

QWidget* TfrmOptions::FontsPage() {
    QVBoxLayout* l;
    QWidget* page = NewOptionsPage(l);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Main window:"), FontRow(fsMainWindow));
    form->addRow(QStringLiteral("Message preview:"), FontRow(fsMsgPreview));
    form->addRow(QStringLiteral("Message composition:"), FontRow(fsMsgComp));
    l->addLayout(form);
    l->addStretch();
    return page;
}

QWidget* TfrmOptions::PrintingPage() {
    QVBoxLayout* l;
    QWidget* page = NewOptionsPage(l);
    auto* preview =
        new QRadioButton(QStringLiteral("Use the font I use in the Preview pane"), page);
    preview->setObjectName(QStringLiteral("optUsePreviewFont"));
    auto* custom = new QRadioButton(QStringLiteral("Use a custom font"), page);
    custom->setObjectName(QStringLiteral("optUserCustomFont"));
    auto* group = new QButtonGroup(page);
    group->addButton(preview);
    group->addButton(custom);
    // Only a default; ShowValues sets both radios from the stored value.
    preview->setChecked(true);
    l->addWidget(preview);
    l->addWidget(custom);
    l->addWidget(FontRow(fsPrinting));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Left margin (pixels):"),
                 NewSpin("edtLeftMargin", opt::LeftMargin, page));
    form->addRow(QStringLiteral("Top margin (pixels):"),
                 NewSpin("edtTopMargin", opt::TopMargin, page));
    l->addLayout(form);
    l->addStretch();
    return page;
}

void TfrmOptions::ConnectEnabling() {
    EnableWith(*this, "chkAdvanced_UseCostumBrowser", "edtAdvanced_Browser");
    EnableWith(*this, "chkAdvanced_UseCostumBrowser", "btnBrowseAdvanced_Browser");
    EnableWith(*this, "chkPromptStartupPwd", "edtStartupPwd");
    // The printing font row: the label and its "..." button.
    EnableWith(*this, "optUserCustomFont", fontLabels_[fsPrinting]->parentWidget());
}

void TfrmOptions::ShowValues() {
    for (const OptionsDialogKey& row : OptionsDialogKeys()) {
        ShowValue(*this, row, data_.Get(row.control));
    }
    // The radio button of the other choice.
    findChild<QRadioButton*>(QStringLiteral("optUsePreviewFont"))
        ->setChecked(!data_.GetBool("optUserCustomFont"));
    // Each slot from 0 to fsCount - 1 has a label made by FontsPage or PrintingPage; all of them
    // are refreshed.
    for (int slot = 0; slot < fsCount; ++slot) ShowFont(FontSlot(slot));
}

void TfrmOptions::TakeValues() {
    // Every row is read back, including those on pages the user never opened, so OK writes every
    // key shown.
    for (const OptionsDialogKey& row : OptionsDialogKeys()) {
        data_.Set(row.control, ValueShown(*this, row));
    }
}

void TfrmOptions::ShowFont(FontSlot slot) {
    const std::optional<FontSetting>& setting = data_.Font(slot);
    // A slot with no stored setting is shown in the application's font.
    const QFont font = setting ? FontOf(*setting) : QApplication::font();
    fontLabels_[slot]->setText(FontDescription(font));
    fontLabels_[slot]->setFont(font);
}

void TfrmOptions::AskFont(FontSlot slot) {
    bool ok = false;
    // The chooser opens on the font the label currently shows; a cancelled chooser leaves the
    // setting untouched.
    const QFont chosen = QFontDialog::getFont(&ok, fontLabels_[slot]->font(), this);
    if (ok) ChooseFont(slot, chosen);
}

void TfrmOptions::ChooseFont(FontSlot slot, const QFont& font) {
    // The slot's previous setting, or a default FontSetting when there was none, goes to SettingOf
    // together with the chosen font.
    data_.SetFont(slot, SettingOf(font, data_.Font(slot).value_or(FontSetting())));
    ShowFont(slot);
}

void TfrmOptions::accept() {
    TakeValues();
    std::string problem = data_.Problem();
    // Folders are created only when the values pass the check, so a rejected value never leaves
    // folders behind.
    if (problem.empty()) problem = data_.CreateFolders(Locations().AppDir);
    if (!problem.empty()) {
        // The warning returns without closing, so the user can correct the value and press OK
        // again.
        prompter_.Ask("Options", problem, PromptButtons::Ok, PromptIcon::Warning);
        return;
    }
    try {
        IniFile ini(Locations().OptionsFile);
        data_.Save(ini);
        ini.UpdateFile();
    } catch (const std::exception& e) {
        // A failed write also returns early, so the dialog stays open and changes_ keeps its
        // previous contents.
        ReportError(e.what());
        return;
    }
    // Taken only after the file was written, so Changes() describes exactly what was saved.
    changes_ = data_.Changes();
    QDialog::accept();
}
