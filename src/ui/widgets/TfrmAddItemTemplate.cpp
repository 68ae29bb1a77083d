/*
 * Builds the shared one-line prompt and its variants. The base constructor lays out a question
 * picture, a title, a description, a line edit and OK/Cancel, with OK enabled only while the edit
 * is non-empty. Each subclass passes its own texts and an object name, and TfrmPOP3Prompt adds a
 * label to the edit row. Text returns the edit's content after exec.
 */
#include "ui/widgets/TfrmAddItemTemplate.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TfrmAddItemTemplate::TfrmAddItemTemplate(const QString& caption, const QString& title,
                                         const QString& description, bool masked, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(caption);
    auto* picture = new QLabel(this);
    // The picture is the style's question icon at 32 pixels.
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    lblTitle = new QLabel(title, this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont bold = lblTitle->font();
    bold.setBold(true);
    lblTitle->setFont(bold);
    lblDescription = new QLabel(description, this);
    lblDescription->setObjectName(QStringLiteral("lblDescription"));
    // Long descriptions wrap, because the width is fixed further down.
    lblDescription->setWordWrap(true);
    edtName = new QLineEdit(this);
    edtName->setObjectName(QStringLiteral("edtName"));
    // A masked prompt hides the characters as they are typed.
    if (masked) edtName->setEchoMode(QLineEdit::Password);
    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    // OK stays disabled until the edit holds text, so the OK button cannot accept an empty edit.
    btnOK->setEnabled(false);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto* head = new QHBoxLayout;
    head->addWidget(picture, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->addWidget(lblTitle);
    texts->addWidget(lblDescription);
    head->addLayout(texts, 1);
    // The button and edit rows are kept as members so that subclasses can add widgets after the
    // base layout is built.
    buttonRow_ = new QHBoxLayout;
    buttonRow_->addStretch();
    buttonRow_->addWidget(btnOK);
    buttonRow_->addWidget(btnCancel);
    editRow_ = new QHBoxLayout;
    editRow_->addWidget(edtName, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addLayout(editRow_);
    layout->addLayout(buttonRow_);
    // The width is fixed at 380, and the height follows the content.
    setFixedWidth(380);

    connect(edtName, &QLineEdit::textChanged, this,
            [this](const QString& text) { btnOK->setEnabled(!text.isEmpty()); });
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString TfrmAddItemTemplate::Text() const { return edtName->text(); }

// Each variant supplies only the caption, title, description and masking, plus its own object
// name.
TfrmAddMailbox::TfrmAddMailbox(QWidget* parent)
    : TfrmAddItemTemplate(
          QStringLiteral("Add new mailbox"), QStringLiteral("Add new mailbox"),
          QStringLiteral("Please enter the name of the new mailbox in the editbox here-below"),
          false, parent) {
    setObjectName(QStringLiteral("frmAddMailbox"));
}

// Unlike the mailbox prompt, this one has a caption and a title that differ.
TfrmAddFolder::TfrmAddFolder(QWidget* parent)
    : TfrmAddItemTemplate(
          QStringLiteral("Add new folder"), QStringLiteral("Create new folder"),
          QStringLiteral("Please write the name of the folder in the textbox here below."), false,
          parent) {
    setObjectName(QStringLiteral("frmAddFolder"));
}

TfrmPasswordPrompt::TfrmPasswordPrompt(QWidget* parent)
    : TfrmAddItemTemplate(QStringLiteral("Password required"),
                          QStringLiteral("Password-protected folder"),
                          QStringLiteral("This folder is protected by a password which you need "
                                         "to enter now to access it"),
                          true, parent) {
    setObjectName(QStringLiteral("frmPasswordPrompt"));
    // Caps the password at 255 characters.
    edtName->setMaxLength(255);
}

TfrmPOP3Prompt::TfrmPOP3Prompt(const QString& accountName, QWidget* parent)
    : TfrmAddItemTemplate(QStringLiteral("POP3 Prompt"), QStringLiteral("Enter POP3 Password"),
                          QStringLiteral("You haven't specified a pop3 password for this "
                                         "account, you must enter one now."),
                          true, parent) {
    setObjectName(QStringLiteral("frmPOP3Prompt"));
    // With several accounts fetched in one run, the user must know whose password it is.
    lblAccount = new QLabel(accountName, this);
    lblAccount->setObjectName(QStringLiteral("lblAccount"));
    // Plain text format shows an account name that contains markup exactly as typed.
    lblAccount->setTextFormat(Qt::PlainText);
    QFont bold = lblAccount->font();
    bold.setBold(true);
    lblAccount->setFont(bold);
    // Index 0 places the account name to the left of the edit.
    editRow_->insertWidget(0, lblAccount);
}
