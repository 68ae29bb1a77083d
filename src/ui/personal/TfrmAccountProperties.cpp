/*
 * Builds the account properties dialog from four tab pages whose widgets are kept as members. Load
 * fills them once from the account read through cAccounts, and Account reads them back into a copy
 * of that loaded account, so settings the window does not show are written back unchanged. The
 * pages must exist before Load runs, because Load writes straight into their widgets. The tester
 * and the sign-in fields both call Account, so they work on the edits as they stand, not as saved.
 * OK calls Save; Cancel rejects without writing anything.
 */
#include "ui/personal/TfrmAccountProperties.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/ErrorLog.h"
#include "app/Locations.h"
#include "personal/cSignatures.h"
#include "ui/personal/AccountFields.h"
#include "ui/personal/AccountWindowParts.h"
#include "ui/personal/SignInFields.h"
#include "ui/widgets/UiText.h"

namespace {

// A page: its heading, then `body`.
QWidget* Page(QWidget* parent, const QString& title, const QString& text, QLayout* body) {
    // The heading sits above the body, and the trailing stretch takes up any extra height so the
    // rows stay at the top of a taller page.
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(WindowHeading(page, title, text));
    layout->addLayout(body);
    layout->addStretch();
    return page;
}

}  // namespace

TfrmAccountProperties::TfrmAccountProperties(const std::string& accountName, QWidget* parent)
    : QDialog(parent), accountName_(accountName) {
    setObjectName(QStringLiteral("frmAccountProperties"));
    setWindowTitle(QStringLiteral("Account properties"));
    pcPages = new QTabWidget(this);
    pcPages->setObjectName(QStringLiteral("pcPages"));
    pcPages->addTab(PersonalPage(), QStringLiteral("Personal info"));
    pcPages->addTab(ServerPage(), QStringLiteral("Server"));
    pcPages->addTab(AdvancedPage(), QStringLiteral("Advanced"));
    pcPages->addTab(SignaturePage(), QStringLiteral("Signature"));
    // The tester gets a callback rather than an account, so each test uses whatever the edits hold
    // at that moment.
    tester = new TAccountTester(this, [this] { return Account(); });
    btnTest = tester->Button();
    lblTestResult = tester->Result();
    btnOK = NewButton(this, "btnOK", QStringLiteral("&OK"));
    btnOK->setDefault(true);
    btnCancel = NewButton(this, "btnCancel", QStringLiteral("&Cancel"));
    connect(btnOK, &QPushButton::clicked, this, [this] { Save(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    // With SetMinimumSize the dialog cannot be shrunk below what its pages and rows need.
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    layout->addWidget(pcPages);
    layout->addLayout(TestRow(btnTest, tester->ResultArea()));
    layout->addLayout(ButtonRow({btnOK, btnCancel}));
    // A failure while loading is reported, not propagated, so the dialog still opens and shows
    // whichever fields Load had set before the exception.
    try {
        Load();
    } catch (const std::exception& e) {
        ReportError(QuoteFailure(e.what()) + " has occured while loading the account " +
                    QuoteFailure(accountName));
    }
    // The dialog always opens on the first page.
    pcPages->setCurrentIndex(0);
}

QWidget* TfrmAccountProperties::PersonalPage() {
    auto* form = new QFormLayout;
    edtName = NewEdit(this, "edtName");
    edtEMail = NewEdit(this, "edtEMail");
    edtReplyAddress = NewEdit(this, "edtReplyAddress");
    edtOrganization = NewEdit(this, "edtOrganization");
    form->addRow(QStringLiteral("Your name"), edtName);
    form->addRow(QStringLiteral("Your e-mail"), edtEMail);
    form->addRow(QStringLiteral("Reply address"), edtReplyAddress);
    form->addRow(QStringLiteral("Organization"), edtOrganization);
    return Page(this, QStringLiteral("Personal information page"),
                QStringLiteral("Use this window to fill in personal information about yourself."),
                form);
}

QWidget* TfrmAccountProperties::ServerPage() {
    auto* form = new QFormLayout;
    edtPOP3Server = NewEdit(this, "edtPOP3Server");
    edtSMTPServer = NewEdit(this, "edtSMTPServer");
    form->addRow(QStringLiteral("POP3 Server"), edtPOP3Server);
    form->addRow(QStringLiteral("SMTP Server"), edtSMTPServer);
    auto* connectAs = new QGroupBox(QStringLiteral("&Connect as:"), this);
    auto* login = new QFormLayout(connectAs);
    edtUserName = NewEdit(connectAs, "edtUserName");
    edtPassword = NewEdit(connectAs, "edtPassword");
    edtPassword->setEchoMode(QLineEdit::Password);
    login->addRow(QStringLiteral("User name"), edtUserName);
    login->addRow(QStringLiteral("Password"), edtPassword);
    // The label is built from the account name given to the constructor, not from anything typed.
    lblPasswordPlace = NewPasswordPlaceLabel(connectAs, accountName_);
    login->addRow(lblPasswordPlace);
    form->addRow(connectAs);
    auto* smtpBox = new QGroupBox(QStringLiteral("SMTP login"), this);
    smtpLogin = new TSmtpLoginFields(smtpBox);
    (new QVBoxLayout(smtpBox))->addWidget(smtpLogin);
    form->addRow(smtpBox);
    auto* signInBox = new QGroupBox(QStringLiteral("Sign in with"), this);
    // The sign-in reads the account through Account(), so it uses the server and other edits as
    // they stand, including unsaved changes.
    signInFields = new TSignInFields(signInBox, [this] { return Account(); });
    (new QVBoxLayout(signInBox))->addWidget(signInFields);
    form->addRow(signInBox);
    return Page(this, QStringLiteral("Server settings page"),
                QStringLiteral("Using this page, fill in all the required server info."), form);
}

QWidget* TfrmAccountProperties::AdvancedPage() {
    auto* ports = new QGroupBox(QStringLiteral(" Server ports "), this);
    auto* portForm = new QFormLayout(ports);
    edtPOP3Port = NewEdit(ports, "edtPOP3Port");
    edtSMTPPort = NewEdit(ports, "edtSMTPPort");
    // Each security control is tied to its port edit. The POP3 one starts as POP3 and is switched
    // to IMAP by the protocol choice or by Load.
    pop3Security = new TSecurityPort(TMailServerKind::Pop3, edtPOP3Port, "cboPOP3Security", ports);
    smtpSecurity = new TSecurityPort(TMailServerKind::Smtp, edtSMTPPort, "cboSMTPSecurity", ports);
    portForm->addRow(QStringLiteral("POP3 server port"), PortRow(edtPOP3Port, pop3Security));
    cboIncomingProtocol = new QComboBox(ports);
    cboIncomingProtocol->setObjectName(QStringLiteral("cboIncomingProtocol"));
    cboIncomingProtocol->addItems({QStringLiteral("POP3"), QStringLiteral("IMAP")});
    // activated is emitted only when the user picks an item, not on setCurrentIndex. Load
    // therefore sets the security kind itself. Index 1 is IMAP, following the item order above.
    connect(cboIncomingProtocol, &QComboBox::activated, this, [this](int index) {
        pop3Security->SetKind(index == 1 ? TMailServerKind::Imap : TMailServerKind::Pop3);
    });
    // insertRow(0) places the protocol choice above the POP3 port row, even though it is created
    // after that row.
    portForm->insertRow(0, QStringLiteral("Incoming mail by"), cboIncomingProtocol);
    chkImapSentCopy =
        new QCheckBox(QStringLiteral("Keep a copy of sent mail in the server's Sent folder"), this);
    chkImapSentCopy->setObjectName(QStringLiteral("chkImapSentCopy"));
    portForm->addRow(QStringLiteral("SMTP server port"), PortRow(edtSMTPPort, smtpSecurity));
    auto* form = new QFormLayout;
    form->addRow(ports);
    form->addRow(QStringLiteral("Trusted CA certificate"),
                 NewCAFileChooser(edtTrustedCAFile, this));
    chkLeaveMailOnServer = new QCheckBox(QStringLiteral("&Leave mail on server"), this);
    chkLeaveMailOnServer->setObjectName(QStringLiteral("chkLeaveMailOnServer"));
    chkDoNotCheckMail = new QCheckBox(QStringLiteral("&Do not check mail on this server"), this);
    chkDoNotCheckMail->setObjectName(QStringLiteral("chkDoNotCheckMail"));
    form->addRow(chkLeaveMailOnServer);
    form->addRow(chkDoNotCheckMail);
    form->addRow(chkImapSentCopy);
    return Page(this, QStringLiteral("Advanced settings page"),
                QStringLiteral("Here you will be able to specify advanced mail settings."), form);
}

QWidget* TfrmAccountProperties::SignaturePage() {
    auto* layout = new QVBoxLayout;
    cboSignatureToUse = new QComboBox(this);
    cboSignatureToUse->setObjectName(QStringLiteral("cboSignatureToUse"));
    // The combo is editable, so a signature name that is not in the list can be typed. Account
    // stores currentText as it is, including an empty text.
    cboSignatureToUse->setEditable(true);
    auto* note = new QLabel(
        QStringLiteral("If no signature is specified, the default one or the one specified for "
                       "the specific contact (if applies) is used."),
        this);
    note->setWordWrap(true);
    layout->addWidget(cboSignatureToUse);
    layout->addWidget(note);
    return Page(this, QStringLiteral("Signature"),
                QStringLiteral("Use the following signature on this account:"), layout);
}

void TfrmAccountProperties::Load() {
    // loaded_ keeps the whole account as read, including fields this window never shows. Account
    // starts from it.
    loaded_ = cAccounts(Locations().AccountsFile, Locations().OptionsFile).Read(accountName_);
    const cAccount& a = loaded_;
    cboIncomingProtocol->setCurrentIndex(a.IsImap() ? 1 : 0);
    // The kind is set explicitly because setCurrentIndex on the line above does not emit
    // activated.
    pop3Security->SetKind(a.IsImap() ? TMailServerKind::Imap : TMailServerKind::Pop3);
    chkImapSentCopy->setChecked(a.ImapSentCopy);
    edtName->setText(ToQ(a.Name));
    edtEMail->setText(ToQ(a.Email));
    edtReplyAddress->setText(ToQ(a.ReplyAddress));
    edtOrganization->setText(ToQ(a.Organization));
    edtPOP3Server->setText(ToQ(a.POP3Server));
    edtSMTPServer->setText(ToQ(a.SMTPServer));
    edtUserName->setText(ToQ(a.UserID));
    edtPassword->setText(ToQ(a.Password));
    smtpLogin->Load(a);
    signInFields->Load(a);
    edtPOP3Port->setText(ToQ(a.POP3Port));
    edtSMTPPort->setText(ToQ(a.SMTPPort));
    pop3Security->SetSecurity(a.POP3Security);
    smtpSecurity->SetSecurity(a.SMTPSecurity);
    edtTrustedCAFile->setText(ToQ(a.TrustedCAFile));
    chkLeaveMailOnServer->setChecked(a.LeaveMailOnServer);
    chkDoNotCheckMail->setChecked(a.DoNotCheckMail);
    // The combo lists the names from the signatures store. The account's own choice is then set as
    // text, so it shows even when it is not among those names.
    const DataLocations& loc = Locations();
    for (const std::string& name :
         cSignatures(loc.SignaturesFile, loc.SignaturesDir, loc.OptionsFile).Names()) {
        cboSignatureToUse->addItem(ToQ(name));
    }
    cboSignatureToUse->setCurrentText(ToQ(a.SignatureToUse));
}

cAccount TfrmAccountProperties::Account() const {
    // Starting from loaded_ keeps every field the window does not edit, including those
    // TSignInFields leaves as loaded.
    cAccount a = loaded_;
    a.IncomingProtocol = cboIncomingProtocol->currentIndex() == 1 ? TIncomingProtocol::Imap
                                                                  : TIncomingProtocol::Pop3;
    a.ImapSentCopy = chkImapSentCopy->isChecked();
    // The name is always the one the window was opened with; this dialog cannot rename an account.
    a.AccountName = accountName_;
    a.Name = ToStd(edtName->text());
    a.Email = ToStd(edtEMail->text());
    a.ReplyAddress = ToStd(edtReplyAddress->text());
    a.Organization = ToStd(edtOrganization->text());
    a.POP3Server = ToStd(edtPOP3Server->text());
    a.SMTPServer = ToStd(edtSMTPServer->text());
    a.UserID = ToStd(edtUserName->text());
    a.Password = ToStd(edtPassword->text());
    // The SMTP login and sign-in fields write their own settings into a. Everything else comes
    // from the edits on this window.
    smtpLogin->Store(a);
    signInFields->Store(a);
    a.POP3Port = ToStd(edtPOP3Port->text());
    a.SMTPPort = ToStd(edtSMTPPort->text());
    a.POP3Security = pop3Security->Security();
    a.SMTPSecurity = smtpSecurity->Security();
    a.TrustedCAFile = ToStd(edtTrustedCAFile->text());
    a.LeaveMailOnServer = chkLeaveMailOnServer->isChecked();
    a.DoNotCheckMail = chkDoNotCheckMail->isChecked();
    a.SignatureToUse = ToStd(cboSignatureToUse->currentText());
    return a;
}

void TfrmAccountProperties::Save() {
    // With an empty account name the dialog closes as accepted and nothing is written.
    if (accountName_.empty()) return accept();
    // If UpdateAccount returns false the dialog stays open, so the user can correct the edits and
    // press OK again.
    if (cAccounts(Locations().AccountsFile, Locations().OptionsFile).UpdateAccount(Account()))
        accept();
}
