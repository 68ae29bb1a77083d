/*
 * Collects a new mail account on two tab pages and stores it in the accounts file when Done is
 * pressed. Account() turns the edits into a cAccount; both Done and the connection tester use it,
 * the tester through a callback, so each reads the edits as they are at that moment. Fill does the
 * reverse, putting a cAccount into the edits. If AddAccount refuses, the dialog stays open on the
 * General page with the name focused.
 */
#include "ui/personal/TfrmAddAccount.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/Locations.h"
#include "ui/personal/AccountFields.h"
#include "ui/personal/AccountWindowParts.h"
#include "ui/widgets/UiText.h"

TfrmAddAccount::TfrmAddAccount(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmAddAccount"));
    setWindowTitle(QStringLiteral("Create new account"));
    pcPages = new QTabWidget(this);
    pcPages->setObjectName(QStringLiteral("pcPages"));
    // The pages are built first because the connect on edtAccountName below needs the edit that
    // GeneralPage creates.
    pcPages->addTab(GeneralPage(), QStringLiteral("General"));
    pcPages->addTab(ServerPage(), QStringLiteral("Server settings"));
    chkMakeDefault =
        new QCheckBox(QStringLiteral("Send new mail with this account by default"), this);
    chkMakeDefault->setObjectName(QStringLiteral("chkMakeDefault"));
    // Starts checked, so a new account becomes the default unless the box is cleared.
    chkMakeDefault->setChecked(true);
    // The tester receives a callback rather than an account, so every test uses the current edits.
    tester = new TAccountTester(this, [this] { return Account(); });
    btnTest = tester->Button();
    lblTestResult = tester->Result();
    btnDone = NewButton(this, "btnDone", QStringLiteral("&Done"));
    // As the default button, Done also answers the Enter key.
    btnDone->setDefault(true);
    btnCancel = NewButton(this, "btnCancel", QStringLiteral("&Cancel"));
    connect(btnDone, &QPushButton::clicked, this, [this] { Done(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Done is disabled while the name is empty or only spaces. The name starts filled in, so Done
    // starts enabled.
    connect(edtAccountName, &QLineEdit::textChanged, this,
            [this](const QString& text) { btnDone->setEnabled(!text.trimmed().isEmpty()); });
    auto* layout = new QVBoxLayout(this);
    // The window cannot be made smaller than its layout needs.
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    layout->addWidget(WindowHeading(
        this, QStringLiteral("Create new account window"),
        QStringLiteral("To create a new account, fill in the required information and press "
                       "\"Done\".")));
    layout->addWidget(pcPages);
    layout->addWidget(chkMakeDefault);
    layout->addLayout(TestRow(btnTest, tester->ResultArea()));
    layout->addLayout(ButtonRow({btnDone, btnCancel}));
}

QWidget* TfrmAddAccount::GeneralPage() {
    auto* page = new QWidget(this);
    // Only the account name has starting text. The other texts are placeholders, which text() does
    // not return, so Account() reads them as empty until typed.
    edtAccountName = NewEdit(page, "edtAccountName", QStringLiteral("My mail account"));
    edtName = NewEdit(page, "edtName");
    edtName->setPlaceholderText(QStringLiteral("Jane Doe"));
    edtEMail = NewEdit(page, "edtEMail");
    edtEMail->setPlaceholderText(QStringLiteral("jane.doe@example.com"));
    edtUserID = NewEdit(page, "edtUserID");
    edtUserID->setPlaceholderText(QStringLiteral("jane.doe"));
    edtPassword = NewEdit(page, "edtPassword");
    edtPassword->setEchoMode(QLineEdit::Password);
    auto* form = new QFormLayout(page);
    form->addRow(QStringLiteral("Account name"), edtAccountName);
    form->addRow(QStringLiteral("Your name"), edtName);
    form->addRow(QStringLiteral("Your e-mail"), edtEMail);
    form->addRow(QStringLiteral("User ID"), edtUserID);
    form->addRow(QStringLiteral("Password"), edtPassword);
    // The label starts with no text.
    lblPasswordPlace = NewPasswordPlaceLabel(page, "");
    form->addRow(lblPasswordPlace);
    return page;
}

QWidget* TfrmAddAccount::ServerPage() {
    auto* page = new QWidget(this);
    edtPOP3Server = NewEdit(page, "edtPOP3Server");
    edtPOP3Server->setPlaceholderText(QStringLiteral("pop.example.com"));
    // The ports start at 110 and 25, the values the form's labels call usual.
    edtPOP3Port = NewEdit(page, "edtPOP3Port", QStringLiteral("110"));
    edtSMTPServer = NewEdit(page, "edtSMTPServer");
    edtSMTPServer->setPlaceholderText(QStringLiteral("smtp.example.com"));
    edtSMTPPort = NewEdit(page, "edtSMTPPort", QStringLiteral("25"));
    // Each security chooser is handed its own port edit.
    pop3Security = new TSecurityPort(TMailServerKind::Pop3, edtPOP3Port, "cboPOP3Security", page);
    smtpSecurity = new TSecurityPort(TMailServerKind::Smtp, edtSMTPPort, "cboSMTPSecurity", page);
    chkLeaveMailOnServer = new QCheckBox(
        QStringLiteral("Do not delete messages when fetching mail from this account"), page);
    chkLeaveMailOnServer->setObjectName(QStringLiteral("chkLeaveMailOnServer"));
    smtpLogin = new TSmtpLoginFields(page);
    auto* form = new QFormLayout(page);
    form->addRow(QStringLiteral("POP3 mail server"), edtPOP3Server);
    form->addRow(QStringLiteral("Port: (110 usually)"), PortRow(edtPOP3Port, pop3Security));
    form->addRow(QStringLiteral("SMTP mail server"), edtSMTPServer);
    form->addRow(QStringLiteral("Port: (25 usually)"), PortRow(edtSMTPPort, smtpSecurity));
    form->addRow(QStringLiteral("SMTP login"), smtpLogin);
    // edtTrustedCAFile is handed to the chooser to be set; Account and Fill read it afterwards.
    form->addRow(QStringLiteral("Trusted CA certificate"),
                 NewCAFileChooser(edtTrustedCAFile, page));
    form->addRow(chkLeaveMailOnServer);
    return page;
}

void TfrmAddAccount::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Each showing starts on General with the name focused, whichever page was open before.
    pcPages->setCurrentIndex(0);
    edtAccountName->setFocus();
}

cAccount TfrmAddAccount::Account() const {
    cAccount a;
    a.AccountName = ToStd(edtAccountName->text());
    a.Name = ToStd(edtName->text());
    a.Email = ToStd(edtEMail->text());
    a.UserID = ToStd(edtUserID->text());
    a.Password = ToStd(edtPassword->text());
    a.POP3Server = ToStd(edtPOP3Server->text());
    // Ports are kept as typed text and are not checked here.
    a.POP3Port = ToStd(edtPOP3Port->text());
    a.SMTPServer = ToStd(edtSMTPServer->text());
    a.SMTPPort = ToStd(edtSMTPPort->text());
    a.LeaveMailOnServer = chkLeaveMailOnServer->isChecked();
    a.POP3Security = pop3Security->Security();
    a.SMTPSecurity = smtpSecurity->Security();
    a.TrustedCAFile = ToStd(edtTrustedCAFile->text());
    // The SMTP login fields write their own settings into the account.
    smtpLogin->Store(a);
    return a;
}

// Fill mirrors Account field by field but leaves chkMakeDefault as it is.
void TfrmAddAccount::Fill(const cAccount& a) {
    edtAccountName->setText(ToQ(a.AccountName));
    edtName->setText(ToQ(a.Name));
    edtEMail->setText(ToQ(a.Email));
    edtUserID->setText(ToQ(a.UserID));
    edtPassword->setText(ToQ(a.Password));
    edtPOP3Server->setText(ToQ(a.POP3Server));
    edtPOP3Port->setText(ToQ(a.POP3Port));
    edtSMTPServer->setText(ToQ(a.SMTPServer));
    edtSMTPPort->setText(ToQ(a.SMTPPort));
    pop3Security->SetSecurity(a.POP3Security);
    smtpSecurity->SetSecurity(a.SMTPSecurity);
    edtTrustedCAFile->setText(ToQ(a.TrustedCAFile));
    chkLeaveMailOnServer->setChecked(a.LeaveMailOnServer);
    smtpLogin->Load(a);
}

void TfrmAddAccount::Done() {
    // This opens the accounts and options files of the current locations.
    cAccounts accounts(Locations().AccountsFile, Locations().OptionsFile);
    // A refused account, such as one whose name is in use, returns to General with the name
    // focused and keeps the dialog open.
    if (!accounts.AddAccount(Account(), chkMakeDefault->isChecked())) {
        pcPages->setCurrentIndex(0);
        edtAccountName->setFocus();
        return;
    }
    // The dialog is accepted only after the account has been stored.
    accept();
}
