/*
 * Implements IPrompter with Qt dialogs. Ask and AskWithDefault go through Show, which maps the
 * prompt enums to a QMessageBox and maps its result back. AskText uses the one-line
 * TfrmAddItemTemplate, and AskWithCheckBox builds a Yes/No box with a check box. Every box is
 * modal and parented to parent_, which may be null.
 */
#include "ui/widgets/QtPrompter.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "ui/widgets/TfrmAddItemTemplate.h"
#include "ui/widgets/UiText.h"

namespace {

QMessageBox::StandardButtons ButtonsOf(PromptButtons buttons) {
    switch (buttons) {
        case PromptButtons::Ok:
            return QMessageBox::Ok;
        case PromptButtons::OkCancel:
            return QMessageBox::Ok | QMessageBox::Cancel;
        case PromptButtons::YesNo:
            return QMessageBox::Yes | QMessageBox::No;
        case PromptButtons::YesNoCancel:
            return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    // Reached only for a value outside the enum; the fallbacks in IconOf and ButtonOf work the
    // same way.
    return QMessageBox::Ok;
}

QMessageBox::Icon IconOf(PromptIcon icon) {
    switch (icon) {
        case PromptIcon::Information:
            return QMessageBox::Information;
        case PromptIcon::Warning:
            return QMessageBox::Warning;
        case PromptIcon::Error:
            return QMessageBox::Critical;
        case PromptIcon::Question:
            return QMessageBox::Question;
        case PromptIcon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButton ButtonOf(PromptAnswer answer) {
    switch (answer) {
        case PromptAnswer::Ok:
            return QMessageBox::Ok;
        case PromptAnswer::Cancel:
            return QMessageBox::Cancel;
        case PromptAnswer::Yes:
            return QMessageBox::Yes;
        case PromptAnswer::No:
            return QMessageBox::No;
    }
    return QMessageBox::NoButton;
}

}  // namespace

PromptAnswer TQtPrompter::Ask(const std::string& caption, const std::string& text,
                              PromptButtons buttons, PromptIcon icon) {
    return Show(caption, text, buttons, icon, QMessageBox::NoButton);
}

PromptAnswer TQtPrompter::AskWithDefault(const std::string& caption, const std::string& text,
                                         PromptButtons buttons, PromptIcon icon,
                                         PromptAnswer defaultAnswer) {
    // The answer is mapped to a standard button here, so Show needs only an int.
    return Show(caption, text, buttons, icon, ButtonOf(defaultAnswer));
}

PromptAnswer TQtPrompter::Show(const std::string& caption, const std::string& text,
                               PromptButtons buttons, PromptIcon icon, int defaultButton) {
    QMessageBox box(IconOf(icon), ToQ(caption), ToQ(text), ButtonsOf(buttons), parent_);
    // With NoButton, the default is left to Qt.
    if (defaultButton != QMessageBox::NoButton) {
        box.setDefaultButton(static_cast<QMessageBox::StandardButton>(defaultButton));
    }
    switch (box.exec()) {
        case QMessageBox::Ok:
            return PromptAnswer::Ok;
        case QMessageBox::Yes:
            return PromptAnswer::Yes;
        case QMessageBox::No:
            return PromptAnswer::No;
        default:
            // Cancel, and any other way of closing, lands here. A Yes/No box has no Cancel, so it
            // answers No.
            return buttons == PromptButtons::YesNo ? PromptAnswer::No : PromptAnswer::Cancel;
    }
}

bool TQtPrompter::AskText(const std::string& caption, const std::string& label, std::string& value,
                          bool secret) {
    TfrmAddItemTemplate prompt(ToQ(caption),
                               secret ? QStringLiteral("Password-protected folder") : ToQ(caption),
                               ToQ(label), secret, parent_);
    // setText emits textChanged, which enables OK when the preset is non-empty. An empty preset
    // leaves OK disabled until something is typed.
    prompt.edtName->setText(ToQ(value));
    // On cancel, value keeps its previous content.
    if (prompt.exec() != QDialog::Accepted) return false;
    value = ToStd(prompt.Text());
    return true;
}

PromptAnswer TQtPrompter::AskWithCheckBox(const std::string& caption, const std::string& text,
                                          const std::string& checkLabel, bool& checked) {
    QMessageBox box(QMessageBox::Question, ToQ(caption), ToQ(text), QMessageBox::NoButton, parent_);
    box.setObjectName(QStringLiteral("frmQuestionWithCheckBox"));
    // When the application has an icon, it replaces the question icon at 48 pixels.
    if (!QApplication::windowIcon().isNull())
        box.setIconPixmap(QApplication::windowIcon().pixmap(48));
    QPushButton* yes = box.addButton(QStringLiteral("&Yes"), QMessageBox::YesRole);
    yes->setObjectName(QStringLiteral("btnYes"));
    QPushButton* no = box.addButton(QStringLiteral("&No"), QMessageBox::NoRole);
    no->setObjectName(QStringLiteral("btnNo"));
    box.setDefaultButton(yes);
    // Esc and closing the window count as a click on No.
    box.setEscapeButton(no);
    // The box owns the check box, so it can still be read after exec.
    auto* check = new QCheckBox(ToQ(checkLabel), &box);
    check->setObjectName(QStringLiteral("chkDontAsk"));
    check->setChecked(checked);
    box.setCheckBox(check);
    // With custom buttons, exec's return value is not a standard button, so the answer is taken
    // from clickedButton.
    box.exec();
    // The check box state is copied back whichever button was pressed.
    checked = check->isChecked();
    return box.clickedButton() == yes ? PromptAnswer::Yes : PromptAnswer::No;
}
