/*
 * Widgets shared by the account dialogs. TSecurityPort binds a security combo to a port edit and
 * rewrites the port through PortAfterSecurityChoice and PortAfterProtocolChoice unless the user
 * typed one. TSmtpLoginFields moves the SMTP login between a cAccount and its controls and keeps
 * the enabling consistent. TAccountTester runs a TAccountTest on a std::thread and posts each line
 * back to the GUI thread with queued calls. The last two functions build the CA file chooser and
 * the password-place note.
 */
#include "ui/personal/AccountFields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "app/Locations.h"
#include "personal/PasswordStore.h"
#include "runs/AccountTest.h"
#include "ui/widgets/UiText.h"

TSecurityPort::TSecurityPort(TMailServerKind kind, QLineEdit* port, const char* objectName,
                             QWidget* parent)
    : QObject(parent), kind_(kind), port_(port), combo_(new QComboBox(parent)) {
    combo_->setObjectName(QString::fromLatin1(objectName));
    combo_->addItem(QStringLiteral("No security"));
    // The combo index is the stored security value: 0 none, 1 the in-protocol upgrade (its caption
    // depends on the kind), 2 TLS from the start.
    combo_->addItem(kind == TMailServerKind::Pop3 ? QStringLiteral("STLS")
                                                  : QStringLiteral("STARTTLS"));
    combo_->addItem(QStringLiteral("TLS from the start"));
    // Only a user's own typing counts as typed; the fill-in below uses setText.
    connect(port_, &QLineEdit::textEdited, this, [this] { typed_ = true; });
    // activated fires only on a user's choice, not on setCurrentIndex, which is why SetSecurity
    // leaves the port alone.
    connect(combo_, &QComboBox::activated, this, [this](int security) {
        port_->setText(ToQ(PortAfterSecurityChoice(kind_, security, ToStd(port_->text()), typed_)));
    });
}

int TSecurityPort::Security() const { return combo_->currentIndex(); }

void TSecurityPort::SetSecurity(int security) {
    // Any other value, such as -1 or 3, shows as no security.
    combo_->setCurrentIndex(security == 1 || security == 2 ? security : 0);
}

void TSecurityPort::SetKind(TMailServerKind kind) {
    if (kind == kind_) return;
    port_->setText(
        ToQ(PortAfterProtocolChoice(kind_, kind, Security(), ToStd(port_->text()), typed_)));
    // Set after the call, because PortAfterProtocolChoice needs both the old and the new kind.
    kind_ = kind;
}

TSmtpLoginFields::TSmtpLoginFields(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("grpSMTPLogin"));
    chkSMTPAuth = new QCheckBox(QStringLiteral("My SMTP server requires a login"), this);
    chkSMTPAuth->setObjectName(QStringLiteral("chkSMTPAuth"));
    rbSMTPSameLogin =
        new QRadioButton(QStringLiteral("with the POP3 user name and password"), this);
    rbSMTPSameLogin->setObjectName(QStringLiteral("rbSMTPSameLogin"));
    rbSMTPOwnLogin = new QRadioButton(QStringLiteral("with its own:"), this);
    rbSMTPOwnLogin->setObjectName(QStringLiteral("rbSMTPOwnLogin"));
    rbSMTPSameLogin->setChecked(true);
    edtSMTPUserName = new QLineEdit(this);
    edtSMTPUserName->setObjectName(QStringLiteral("edtSMTPUserName"));
    edtSMTPPassword = new QLineEdit(this);
    edtSMTPPassword->setObjectName(QStringLiteral("edtSMTPPassword"));
    edtSMTPPassword->setEchoMode(QLineEdit::Password);
    auto* own = new QFormLayout;
    own->addRow(QStringLiteral("User name"), edtSMTPUserName);
    own->addRow(QStringLiteral("Password"), edtSMTPPassword);
    // The 24-pixel left margin indents the user name and password under the "with its own:" radio.
    own->setContentsMargins(24, 0, 0, 0);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(chkSMTPAuth);
    layout->addWidget(rbSMTPSameLogin);
    layout->addWidget(rbSMTPOwnLogin);
    layout->addLayout(own);
    // rbSMTPSameLogin needs no connection: both radios share a parent and are auto-exclusive, so
    // any change also toggles rbSMTPOwnLogin.
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(chkSMTPAuth),
                               static_cast<QAbstractButton*>(rbSMTPOwnLogin)}) {
        connect(b, &QAbstractButton::toggled, this, [this] { UpdateEnabled(); });
    }
    UpdateEnabled();
}

void TSmtpLoginFields::Load(const cAccount& account) {
    chkSMTPAuth->setChecked(account.SMTPAuth);
    // A separate SMTP login is inferred only from a non-empty SMTPUserID.
    const bool own = !account.SMTPUserID.empty();
    (own ? rbSMTPOwnLogin : rbSMTPSameLogin)->setChecked(true);
    edtSMTPUserName->setText(ToQ(account.SMTPUserID));
    edtSMTPPassword->setText(ToQ(account.SMTPPassword));
    // Called explicitly because setChecked emits no toggled signal when the state does not change.
    UpdateEnabled();
}

void TSmtpLoginFields::Store(cAccount& account) const {
    account.SMTPAuth = chkSMTPAuth->isChecked();
    const bool own = rbSMTPOwnLogin->isChecked();
    account.SMTPUserID = own ? ToStd(edtSMTPUserName->text()) : std::string();
    account.SMTPPassword = own ? ToStd(edtSMTPPassword->text()) : std::string();
}

void TSmtpLoginFields::UpdateEnabled() {
    const bool auth = chkSMTPAuth->isChecked();
    rbSMTPSameLogin->setEnabled(auth);
    rbSMTPOwnLogin->setEnabled(auth);
    const bool own = auth && rbSMTPOwnLogin->isChecked();
    edtSMTPUserName->setEnabled(own);
    edtSMTPPassword->setEnabled(own);
}

TAccountTester::TAccountTester(QWidget* dialog, std::function<cAccount()> settings)
    : QObject(dialog),
      button_(new QPushButton(QStringLiteral("&Test"), dialog)),
      result_(new QLabel),
      settings_(std::move(settings)) {
    button_->setObjectName(QStringLiteral("btnTest"));
    // As wide as its other caption, so "&Stop" does not change the row either.
    button_->setMinimumWidth(std::max(button_->sizeHint().width(),
                                      QPushButton(QStringLiteral("&Stop")).sizeHint().width()));
    result_->setObjectName(QStringLiteral("lblTestResult"));
    result_->setWordWrap(true);
    result_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    result_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Room for a sentence a server from the start; a longer result scrolls in place.
    auto* area = new QScrollArea(dialog);
    area->setObjectName(QStringLiteral("scrTestResult"));
    area->setWidget(result_);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Four text lines plus 4 pixels of slack.
    area->setFixedHeight(result_->fontMetrics().lineSpacing() * 4 + 4);
    area_ = area;
    connect(button_, &QPushButton::clicked, this, [this] { Running() ? Stop() : Start(); });
}

TAccountTester::~TAccountTester() {
    // Cancel comes first so Run returns and the join does not wait on the network; queued lines
    // still pending are dropped by Qt, since this object is their context.
    if (test_) test_->Cancel();
    if (worker_.joinable()) worker_.join();
}

void TAccountTester::Start() {
    // A finished earlier worker is still joinable, and assigning over a joinable std::thread calls
    // std::terminate.
    if (worker_.joinable()) worker_.join();
    // Called from the test's and the worker's threads; the text is converted to a QString before
    // the call is queued onto this object's thread.
    auto post = [this](const std::string& text, bool finished) {
        QMetaObject::invokeMethod(
            this, [this, t = ToQ(text), finished] { Show(t, finished); }, Qt::QueuedConnection);
    };
    // settings_ runs on the GUI thread at the start, so the test works on a snapshot of the
    // dialog's fields.
    test_ = std::make_shared<TAccountTest>(settings_(),
                                           [post](const std::string& text) { post(text, false); });
    // Cleared before the thread starts, so Running() is true from this point.
    done_ = false;
    button_->setText(QStringLiteral("&Stop"));
    result_->setText(QStringLiteral("Testing..."));
    // The worker holds its own shared_ptr, so the test stays alive even after a later Start
    // replaces test_.
    worker_ = std::thread([test = test_, post] { post(AccountTestSummary(test->Run()), true); });
}

void TAccountTester::Stop() {
    // Only cancels; the button returns to "&Test" when the final summary arrives in Show.
    if (test_) test_->Cancel();
}

void TAccountTester::Show(const QString& text, bool finished) {
    if (done_) return;  // a line of a test already over
    result_->setText(text);
    if (!finished) return;
    // Only the final summary resets the button and emits Finished.
    done_ = true;
    button_->setText(QStringLiteral("&Test"));
    emit Finished();
}

QWidget* NewCAFileChooser(QLineEdit*& edit, QWidget* parent) {
    auto* box = new QWidget(parent);
    edit = new QLineEdit(box);
    edit->setObjectName(QStringLiteral("edtTrustedCAFile"));
    edit->setPlaceholderText(QStringLiteral("the system's certificates only"));
    auto* browse = new QPushButton(QStringLiteral("..."), box);
    browse->setObjectName(QStringLiteral("btnBrowseCAFile"));
    browse->setMaximumWidth(32);
    QLineEdit* target = edit;
    // With box as the connection's context, the connection ends when box is destroyed; target is a
    // copy, because the lambda must not keep the reference parameter.
    QObject::connect(browse, &QPushButton::clicked, box, [box, target] {
        const QString file = QFileDialog::getOpenFileName(
            box, QStringLiteral("Trusted CA certificate"), target->text(),
            QStringLiteral("Certificates (*.pem *.crt *.cer);;All files (*)"));
        // A cancelled chooser returns an empty string and leaves the edit unchanged.
        if (!file.isEmpty()) target->setText(file);
    });
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(edit);
    layout->addWidget(browse);
    return box;
}

QLabel* NewPasswordPlaceLabel(QWidget* parent, const std::string& accountName) {
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("lblPasswordPlace"));
    label->setWordWrap(true);
    // A new account (empty name) never opens the accounts file and counts as not in the file.
    const bool inFile =
        !accountName.empty() &&
        cAccounts(Locations().AccountsFile, Locations().OptionsFile).PasswordInFile(accountName);
    label->setText(ToQ(PasswordPlaceNote(inFile, DesktopKeyring() != nullptr)));
    // Hidden whenever PasswordPlaceNote returns no text.
    label->setVisible(!label->text().isEmpty());
    return label;
}
