/*
 * Builds the modal start-up password dialog and checks what is typed in it. The constructor lays
 * out a title, an explanation, a masked line edit and OK/Cancel. CheckStartupPassword runs the
 * dialog and hands the typed text to StartupPasswordMatches. OK stays disabled while the edit is
 * empty, so an accepted dialog always carries a non-empty password.
 */
#include "ui/startup/TfrmStartupPasswdPrompt.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/Startup.h"

TfrmStartupPasswdPrompt::TfrmStartupPasswdPrompt(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("frmStartupPasswdPrompt"));
    setWindowTitle(QStringLiteral("Startup password"));
    setModal(true);

    auto* title = new QLabel(QStringLiteral("Startup password"), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto* text = new QLabel(QStringLiteral("A password is required in order to start Post Rider. "
                                           "Please enter it in the textbox here-below."),
                            this);
    text->setWordWrap(true);

    edtPassword_ = new QLineEdit(this);
    edtPassword_->setObjectName(QStringLiteral("edtPassword"));
    edtPassword_->setEchoMode(QLineEdit::Password);
    edtPassword_->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));  // '*'

    auto* btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnOK->setEnabled(false);
    auto* btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Without auto-default, Enter still goes to OK while Cancel has the focus.
    btnCancel->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(text);
    layout->addWidget(edtPassword_);
    layout->addLayout(buttons);
    setFixedWidth(380);

    // The lambda holds the OK button's pointer. That button is a child of the dialog, and the
    // dialog is also the connection's context, so both end together.
    connect(edtPassword_, &QLineEdit::textChanged, this,
            [btnOK](const QString& t) { btnOK->setEnabled(!t.isEmpty()); });
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString TfrmStartupPasswdPrompt::Password() const { return edtPassword_->text(); }

bool CheckStartupPassword() {
    TfrmStartupPasswdPrompt prompt;
    // Cancel or Esc returns false here, before any comparison is made.
    if (prompt.exec() != QDialog::Accepted) return false;
    // toStdString yields UTF-8, so the comparison sees the typed text in that encoding.
    return StartupPasswordMatches(prompt.Password().toStdString());
}
