/*
 * Runs the guided new-account flow as a small state machine over Stage: Form, LookingUp, Confirm
 * and Testing. Next starts TAccountLookup on worker_. Its steps and final result reach the
 * window's thread through queued invokeMethod calls to ShowStep and ShowFound. From Confirm, Next
 * either starts TAccountTest on the same worker_ or first asks TSetupSignIn for a browser sign-in,
 * whose SignedIn signal starts the test. Each start and each result handler joins worker_ before
 * reusing it, and the destructor cancels and joins. An OAuth2 account is stored before its test
 * and deleted when the test fails; any other account is stored only after the test passes.
 */
#include "ui/personal/TfrmAccountSetup.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/Locations.h"
#include "personal/cAccounts.h"
#include "runs/AccountTest.h"
#include "runs/AccountTokens.h"
#include "ui/personal/AccountWindowParts.h"
#include "ui/personal/OAuth2SignInPanel.h"
#include "ui/personal/SetupSignIn.h"
#include "ui/personal/TfrmAddAccount.h"
#include "ui/widgets/UiText.h"

namespace {

// Hands the look-up's steps, reported on the worker thread, to the window's thread.
struct PostingObserver : ILookupObserver {
    // OnStep is called on the look-up's worker thread. The callback passed in StartLookup only
    // queues the step to the window, so no widget is touched there.
    explicit PostingObserver(std::function<void(TLookupStep)> show) : show_(std::move(show)) {}
    void OnStep(const TLookupStep& step) override { show_(step); }
    std::function<void(TLookupStep)> show_;
};

QString StepLine(const TLookupStep& step) {
    // step.state is used directly as an index into this table, so the text shown follows the
    // numeric order of the state values.
    static const char* const kStates[] = {"...", "found", "nothing", "failed"};
    QString line = ToQ(step.What) + QStringLiteral(": ") + QString::fromLatin1(kStates[step.state]);
    // The detail is appended only when present, as in "What: found (Detail)". Without a detail the
    // line ends after the state word.
    if (!step.Detail.empty()) line += QStringLiteral(" (") + ToQ(step.Detail) + QStringLiteral(")");
    return line;
}

QString Lines(const std::vector<std::string>& lines) {
    QStringList all;
    for (const std::string& line : lines) all << ToQ(line);
    return all.join(QLatin1Char('\n'));
}

}  // namespace

TfrmAccountSetup::TfrmAccountSetup(QWidget* parent, TLookupNetwork network)
    : QDialog(parent), network_(network) {
    // The window that "Create new account" opens, first of the two that set an account up.
    setObjectName(QStringLiteral("frmAddAccount"));
    setWindowTitle(QStringLiteral("Create new account"));
    edtName = NewEdit(this, "edtName");
    edtName->setPlaceholderText(QStringLiteral("Jane Doe"));
    edtEMail = NewEdit(this, "edtEMail");
    edtEMail->setPlaceholderText(QStringLiteral("jane.doe@example.com"));
    edtPassword = NewEdit(this, "edtPassword");
    edtPassword->setEchoMode(QLineEdit::Password);
    lstLookupSteps = new QListWidget(this);
    lstLookupSteps->setObjectName(QStringLiteral("lstLookupSteps"));
    lblFound = new QLabel(this);
    lblFound->setObjectName(QStringLiteral("lblFound"));
    // Plain text means names and addresses received from the network are shown literally and never
    // interpreted as markup.
    lblFound->setTextFormat(Qt::PlainText);  // texts from the network
    lblFound->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblVisit = new QLabel(this);
    lblVisit->setObjectName(QStringLiteral("lblVisit"));
    // This label is rich text so the link can be clicked. ShowFound escapes the URL and its text
    // before inserting them.
    lblVisit->setTextFormat(Qt::RichText);
    lblVisit->setOpenExternalLinks(true);
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setTextFormat(Qt::PlainText);
    lblStatus->setWordWrap(true);
    signIn = new TSetupSignIn(this);
    // Once the browser sign-in succeeds, the test starts right away without another press of Next.
    connect(signIn, &TSetupSignIn::SignedIn, this, [this] { StartTest(); });
    // While the browser sign-in runs, only its Stop button and Cancel act.
    connect(signIn->panel, &TOAuth2SignInPanel::RunningChanged, this, [this](bool running) {
        // btnNext and btnManualSetup are assigned below this connect. That is fine, because the
        // lambda reads the members only when the signal fires.
        for (QWidget* w : std::initializer_list<QWidget*>{edtName, edtEMail, edtPassword, btnNext,
                                                          btnManualSetup})
            w->setEnabled(!running);
    });
    btnManualSetup = NewButton(this, "btnManualSetup", QStringLiteral("&Manual setup"));
    btnNext = NewButton(this, "btnNext", QStringLiteral("&Next"));
    btnNext->setDefault(true);
    btnCancel = NewButton(this, "btnCancel", QStringLiteral("&Cancel"));
    connect(btnNext, &QPushButton::clicked, this, [this] { NextClick(); });
    connect(btnManualSetup, &QPushButton::clicked, this, [this] { ManualSetup(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    Arrange();
    // The Form stage hides the step list, the found settings, the link and the sign-in panel until
    // a look-up runs.
    SetStage(Stage::Form);
}

void TfrmAccountSetup::Arrange() {
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Your name"), edtName);
    form->addRow(QStringLiteral("Your e-mail"), edtEMail);
    form->addRow(QStringLiteral("Password"), edtPassword);
    auto* layout = new QVBoxLayout(this);
    // The window grows with what is shown, wrapped lines included, instead of squeezing it.
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    layout->addWidget(WindowHeading(
        this, QStringLiteral("Create new account window"),
        QStringLiteral("Type your name, your e-mail address and its password, and press "
                       "\"Next\": the servers are looked up for you.")));
    layout->addLayout(form);
    layout->addWidget(lstLookupSteps);
    layout->addWidget(lblFound);
    layout->addWidget(lblVisit);
    layout->addWidget(signIn);
    layout->addWidget(lblStatus);
    layout->addLayout(ButtonRow({btnManualSetup, btnNext, btnCancel}));
}

TfrmAccountSetup::~TfrmAccountSetup() {
    // Cancelling first lets the worker's waits end early, so the Join below does not wait for a
    // full look-up or test.
    if (lookup_) lookup_->Cancel();
    if (test_) test_->Cancel();
    Join();
}

void TfrmAccountSetup::Join() {
    if (worker_.joinable()) worker_.join();
}

void TfrmAccountSetup::SetStage(Stage stage) {
    stage_ = stage;
    const bool busy = stage == Stage::LookingUp || stage == Stage::Testing;
    for (QLineEdit* edit : {edtName, edtEMail, edtPassword}) edit->setEnabled(!busy);
    btnNext->setEnabled(!busy);
    btnManualSetup->setEnabled(!busy);
    lstLookupSteps->setVisible(stage != Stage::Form);
    lblFound->setVisible(stage == Stage::Confirm || stage == Stage::Testing);
    // The link is shown only alongside the found settings, and only when they carry a URL to
    // visit.
    lblVisit->setVisible(lblFound->isVisible() && found_ && !found_->VisitUrl.empty());
    // The sign-in panel appears only at Confirm or Testing, and only when the found settings and
    // typed password call for OAuth2.
    signIn->setVisible(lblFound->isVisible() && OAuth2());
    signIn->setEnabled(!busy);
}

bool TfrmAccountSetup::OAuth2() const {
    return found_ && SignsInWithOAuth2(*found_, ToStd(edtPassword->text()));
}

void TfrmAccountSetup::NextClick() {
    // Next starts a fresh look-up unless the window is at Confirm with settings that need no
    // manual setup. In that case it tests directly when OAuth2 is not used or a grant already
    // exists, and otherwise opens the browser sign-in first.
    if (stage_ != Stage::Confirm || !found_ || !WhyManualSetup(*found_).empty())
        StartLookup();
    else if (!OAuth2() || signIn->Grant())
        StartTest();
    else
        signIn->SignIn();
}

void TfrmAccountSetup::StartLookup() {
    // worker_ is joined before it is reassigned, because assigning to a std::thread that is still
    // joinable calls std::terminate.
    Join();
    MakeNetwork();
    // The step is captured by value, so the queued call does not depend on the observer's copy
    // outliving the worker.
    observer_ = std::make_unique<PostingObserver>([this](TLookupStep step) {
        QMetaObject::invokeMethod(
            this, [this, step] { ShowStep(step); }, Qt::QueuedConnection);
    });
    // The previous look-up has been joined above, so replacing lookup_ cannot destroy an object
    // that a worker is still using.
    lookup_ = std::make_unique<TAccountLookup>(*network_.http, *network_.dns, *network_.probe,
                                               observer_.get());
    found_.reset();
    lstLookupSteps->clear();
    lblStatus->setText(QStringLiteral("Looking up the settings..."));
    SetStage(Stage::LookingUp);
    worker_ =
        std::thread([this, lookup = lookup_.get(), address = ToStd(edtEMail->text().trimmed())] {
            std::optional<TFoundSettings> found = lookup->Run(address);
            QMetaObject::invokeMethod(
                this, [this, found] { ShowFound(found); }, Qt::QueuedConnection);
        });
}

// The real clients, unless the window was handed others; their waits end soon after the
// look-up is cancelled (the pumps run on the look-up's thread).
void TfrmAccountSetup::MakeNetwork() {
    // The clients are created on the first look-up and reused after that. The pump and StopWhen
    // read lookup_ when they run, so they always follow the current look-up.
    if (!network_.http) {
        auto http = std::make_unique<CurlHttpClient>();
        http->SetPump([this, client = http.get()] {
            if (lookup_ && lookup_->Cancelled()) client->Cancel();
        });
        network_.http = (ownHttp_ = std::move(http)).get();
    }
    if (!network_.dns) network_.dns = (ownDns_ = std::make_unique<CaresResolver>()).get();
    if (!network_.probe) {
        auto probe = std::make_unique<SocketServerProbe>();
        probe->StopWhen = [this] { return lookup_ && lookup_->Cancelled(); };
        network_.probe = (ownProbe_ = std::move(probe)).get();
    }
}

void TfrmAccountSetup::ShowStep(const TLookupStep& step) {
    // A Started step adds a line, and any later state rewrites the last line, so each step's
    // result replaces its "..." entry. A non-start step that arrives while the list is empty is
    // dropped.
    if (step.state == TLookupStep::Started) {
        lstLookupSteps->addItem(StepLine(step));
    } else if (lstLookupSteps->count() > 0) {
        lstLookupSteps->item(lstLookupSteps->count() - 1)->setText(StepLine(step));
    }
    lstLookupSteps->scrollToBottom();
}

void TfrmAccountSetup::ShowFound(std::optional<TFoundSettings> found) {
    // ShowFound is the worker's last queued call, so this join returns almost at once.
    Join();
    found_ = std::move(found);
    // When nothing is found the window returns to Form but keeps the step list visible, so the
    // user can see what was tried.
    if (!found_) {
        SetStage(Stage::Form);
        lstLookupSteps->setVisible(true);
        lblStatus->setText(QStringLiteral(
            "No settings were found for this address. Choose \"Manual setup\" to type them."));
        emit LookupFinished();
        return;
    }
    lblFound->setText(Lines(FoundSettingsLines(*found_)));
    lblVisit->setText(
        QStringLiteral("<a href=\"%1\">%2</a>")
            .arg(ToQ(found_->VisitUrl).toHtmlEscaped(), ToQ(found_->VisitText).toHtmlEscaped()));
    const std::string why = WhyManualSetup(*found_);
    // The sign-in panel is prepared with the account built from the found settings and the typed
    // name, address and password.
    if (OAuth2()) signIn->Show(FoundAccount());
    lblStatus->setText(!why.empty() ? ToQ(why)
                       : OAuth2()   ? QStringLiteral("Press \"Sign in\" (or \"Next\") to sign in "
                                                       "with your provider in your browser; the "
                                                       "account is then tested and created.")
                                    : QStringLiteral("Press \"Next\" to test these settings and "
                                                       "create the account."));
    SetStage(Stage::Confirm);
    adjustSize();  // room for the wrapped lines shown now
    // SetStage has just enabled Next. This disables it again when the found settings require
    // manual setup.
    btnNext->setEnabled(why.empty());
    emit LookupFinished();
}

cAccount TfrmAccountSetup::FoundAccount() const {
    const std::string address = ToStd(edtEMail->text().trimmed());
    return AccountFromFound(*found_, address, ToStd(edtName->text()), address,
                            ToStd(edtPassword->text()));
}

cAccount TfrmAccountSetup::NewAccount() const {
    const cAccount found = FoundAccount();
    // After a browser sign-in, the sign-in's account, with its client id, replaces the one built
    // from the look-up. Without a grant, the found account is used.
    return found.OAuth2SignIn && signIn->Grant() ? signIn->Account() : found;
}

bool TfrmAccountSetup::Store(const cAccount& account) {
    cAccounts accounts(Locations().AccountsFile, Locations().OptionsFile);
    // The new account becomes the default only when no effective default account exists yet.
    const bool makeDefault = accounts.EffectiveDefaultAccount().empty();
    // A refusal (an account of that name exists) has been reported; the window stays.
    if (!accounts.AddAccount(account, makeDefault)) return false;
    // Tokens are handed over only for OAuth2 with a grant, and are kept under the account's name
    // and files.
    if (account.OAuth2SignIn && signIn->Grant())
        TAccountTokens::Instance().Adopt(Locations().AccountsFile, Locations().OptionsFile, account,
                                         *signIn->Grant());
    return true;
}

void TfrmAccountSetup::StartTest() {
    Join();
    const cAccount account = NewAccount();
    // The test signs in with the account's tokens, which are kept under its name.
    if (account.OAuth2SignIn && !Store(account)) return;
    // The worker captures its own shared_ptr, so the test object stays alive while it runs even if
    // test_ is replaced.
    test_ = std::make_shared<TAccountTest>(account);
    lblStatus->setText(QStringLiteral("Testing the account..."));
    SetStage(Stage::Testing);
    worker_ = std::thread([this, test = test_] {
        const std::vector<TServerTestResult> results = test->Run();
        bool ok = true;
        // ok is true only when every result passes. An empty result list counts as a pass.
        for (const TServerTestResult& r : results) ok = ok && r.Ok();
        const QString summary = ToQ(AccountTestSummary(results));
        QMetaObject::invokeMethod(
            this, [this, ok, summary] { ShowTest(ok, summary); }, Qt::QueuedConnection);
    });
}

void TfrmAccountSetup::ShowTest(bool ok, const QString& summary) {
    Join();
    // Returning to Confirm re-enables Next, so a failed test can be retried. The edits were
    // disabled during the test, so NewAccount below matches the account that was tested.
    SetStage(Stage::Confirm);
    lblStatus->setText(summary);
    emit TestFinished();
    const cAccount account = NewAccount();
    if (account.OAuth2SignIn) {
        if (ok) return accept();
        // The failed OAuth2 account was stored before its test, so it is removed here and the
        // window stays open.
        cAccounts(Locations().AccountsFile, Locations().OptionsFile)
            .DeleteAccount(account.AccountName);
        return;
    }
    if (ok && Store(account)) accept();
}

void TfrmAccountSetup::ManualSetup() {
    const std::string address = ToStd(edtEMail->text().trimmed());
    // The account starts from the found settings when there are any. The typed name, address and
    // password then override them. The address becomes the account name, or "My mail account" when
    // empty, and it is also the user id unless the found settings supplied one.
    cAccount account;
    if (found_) account = FoundAccount();
    account.AccountName = address.empty() ? std::string("My mail account") : address;
    account.Name = ToStd(edtName->text());
    account.Email = address;
    account.Password = ToStd(edtPassword->text());
    if (account.UserID.empty()) account.UserID = address;
    TfrmAddAccount manual(this);
    manual.Fill(account);
    // The manual dialog runs modally. This window closes as accepted only when that dialog is
    // accepted.
    if (manual.exec() == QDialog::Accepted) accept();
}
