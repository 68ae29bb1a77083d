// The "Create new account" window reaching a working account from a name, an address and
// a password: the settings are looked up from a local autoconfig server, shown, tested
// against Dovecot and the test SMTP server, and stored; a provider that signs in with
// OAuth2 through the local identity provider, the browser played by the test.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <memory>
#include <thread>

#include "app/IniFile.h"
#include "app/Locations.h"
#include "personal/cAccounts.h"
#include "support/CollectingErrorSink.h"
#include "support/ScriptedPrompter.h"
#include "support/TempDir.h"
#include "transport/fixtures/DovecotFixture.h"
#include "transport/fixtures/LookupFixtures.h"
#include "transport/fixtures/OAuthProviderFixture.h"
#include "transport/fixtures/SmtpServerFixture.h"
#include "ui/personal/DesktopSignIn.h"
#include "ui/personal/OAuth2SignInPanel.h"
#include "ui/personal/SetupSignIn.h"
#include "ui/personal/TfrmAccountSetup.h"
#include "ui/personal/TfrmAddAccount.h"

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Builds one incomingServer or outgoingServer element, always at 127.0.0.1. For example,
// Server("incoming", "pop3", 1100, "SSL", "%EMAILLOCALPART%") gives type "pop3", port 1100,
// socketType SSL and authentication password-cleartext.
std::string Server(const char* side, const char* type, int port, const char* socket,
                   const char* user, const char* auth = "password-cleartext") {
    return std::string("<") + side + "Server type=\"" + type +
           "\"><hostname>127.0.0.1</hostname><port>" + std::to_string(port) +
           "</port><socketType>" + socket + "</socketType><username>" + user +
           "</username><authentication>" + auth + "</authentication></" + side + "Server>";
}

// Wraps the servers in a clientConfig with an enable instruction, which the first test expects as
// a link in lblVisit. more appends further elements, such as the oAuth2 block for token.test.
std::string Config(const std::string& servers, const std::string& more = "") {
    return "<clientConfig version=\"1.1\"><emailProvider id=\"local.test\">" + servers +
           "<enable visiturl=\"https://mail.local.test/settings\"><instruction>Turn on POP3 "
           "access in your web settings first</instruction></enable>" +
           more + "</emailProvider></clientConfig>";
}

// Plays the user's browser on a thread of its own while the window waits for the redirect.
struct PlayedBrowser {
    // Replaces the panel's browser opener. Each URL is played on a new thread, after joining the
    // previous one, so at most one player runs at a time, and opened counts the calls.
    PlayedBrowser() {
        TOAuth2SignInPanel::SetBrowser([this](const std::string& url) {
            if (player.joinable()) player.join();
            ++opened;
            // The play runs off the GUI thread so the event loop keeps running while the window
            // waits for the redirect. url is captured by value because the opener's argument does
            // not outlive the call.
            player = std::thread(
                [this, url] { status = OAuthProviderFixture::PlayBrowser(url).status; });
            return true;
        });
    }
    // The opener is cleared before joining, so no later call reaches this destroyed object.
    ~PlayedBrowser() {
        TOAuth2SignInPanel::SetBrowser({});
        if (player.joinable()) player.join();
    }
    std::thread player;
    int opened = 0;
    // Written by the player thread and read by the test thread, hence atomic.
    std::atomic<int> status{0};
};

}  // namespace

class AccountSetupWindowTest : public QObject {
    Q_OBJECT
  private:
    // dir_ and sink_ are made fresh for each test in init. The fixtures below are built once in
    // initTestCase and shared by all tests.
    std::unique_ptr<TempDir> dir_;
    std::unique_ptr<CollectingErrorSink> sink_;
    std::unique_ptr<DovecotFixture> pop3_;
    std::unique_ptr<SmtpServerFixture> smtp_;
    std::unique_ptr<HttpFilesFixture> files_;
    std::unique_ptr<DnsServerFixture> dns_;
    std::unique_ptr<OAuthProviderFixture> provider_;
    std::unique_ptr<SmtpServerFixture> relay_;
    std::unique_ptr<DovecotFixture> tokenServer_;  // takes access tokens only

    // The password is the Dovecot fixture's. initTestCase gives the SMTP fixture the same
    // credentials, so one password passes both server tests.
    void Type(TfrmAccountSetup& window, const std::string& address) {
        QTest::keyClicks(window.edtName, QStringLiteral("Tess Ter"));
        QTest::keyClicks(window.edtEMail, Q(address));
        QTest::keyClicks(window.edtPassword, Q(pop3_->Password()));
    }

  private slots:
    void initTestCase() {
        // Set before any fixture or window exists. The OAuth2 test expects the refresh token in
        // the accounts file.
        qputenv("POSTRIDER_NO_KEYRING", "1");
        pop3_ = std::make_unique<DovecotFixture>();
        SmtpServerFixture::Options options;
        // STARTTLS and the Dovecot user's credentials match the outgoing entry that the local.test
        // and plain.test configs name.
        options.startTls = true;
        options.authUser = pop3_->User();
        options.authPassword = pop3_->Password();
        smtp_ = std::make_unique<SmtpServerFixture>(options);
        files_ = std::make_unique<HttpFilesFixture>();
        // The DNS fixture gets an empty record set.
        dns_ = std::make_unique<DnsServerFixture>(nlohmann::json::object());
        provider_ = std::make_unique<OAuthProviderFixture>();
        relay_ = std::make_unique<SmtpServerFixture>();
        DovecotFixture::Options tokens;
        // The token server checks tokens at the provider's introspection URL and hands submitted
        // mail to relay_.
        tokens.introspectionUrl = provider_->IntrospectionUrl();
        tokens.relayPort = relay_->Port();
        tokenServer_ = std::make_unique<DovecotFixture>(tokens);
        // The servers' own certificates stand for the system's store.
        const std::string bundle = pop3_->CertFile() + ".both";
        fixture::WriteFile(bundle, fixture::ReadFile(pop3_->CertFile()) +
                                       fixture::ReadFile(smtp_->CertFile()) +
                                       fixture::ReadFile(tokenServer_->CertFile()));
        qputenv("SSL_CERT_FILE", QByteArray::fromStdString(bundle));
        // local.test offers POP3 over TLS and SMTP with STARTTLS, which the first test accepts.
        // plain.test offers plain POP3, which the second test leaves to manual setup. token.test
        // signs in with OAuth2 through the provider's endpoints.
        files_->Put(
            "https://autoconfig.local.test/mail/config-v1.1.xml",
            Config(Server("incoming", "pop3", pop3_->Pop3sPort(), "SSL", "%EMAILLOCALPART%") +
                   Server("outgoing", "smtp", smtp_->Port(), "STARTTLS", "%EMAILLOCALPART%")));
        files_->Put(
            "https://autoconfig.plain.test/mail/config-v1.1.xml",
            Config(Server("incoming", "pop3", pop3_->Pop3Port(), "plain", "%EMAILLOCALPART%") +
                   Server("outgoing", "smtp", smtp_->Port(), "STARTTLS", "%EMAILLOCALPART%")));
        files_->Put("https://autoconfig.token.test/mail/config-v1.1.xml",
                    Config(Server("incoming", "pop3", tokenServer_->Pop3sPort(), "SSL",
                                  "%EMAILLOCALPART%", "OAuth2") +
                               Server("outgoing", "smtp", tokenServer_->SubmissionPort(),
                                      "STARTTLS", "%EMAILLOCALPART%", "OAuth2"),
                           "<oAuth2><issuer>127.0.0.1</issuer><scope>mail</scope><authURL>" +
                               provider_->AuthorizationUrl() + "</authURL><tokenURL>" +
                               provider_->TokenUrl() + "</tokenURL></oAuth2>"));
    }
    // Undoes the environment change made in initTestCase.
    void cleanupTestCase() { qunsetenv("SSL_CERT_FILE"); }

    void init() {
        dir_ = std::make_unique<TempDir>();
        // Every test gets a new empty directory as its locations, so no account carries over.
        // cleanup releases them in the reverse order.
        SetLocations(MakeLocations(dir_->path() + "/"));
        sink_ = std::make_unique<CollectingErrorSink>();
    }
    void cleanup() {
        sink_.reset();
        SetLocations({});
        dir_.reset();
    }

    void aNameAnAddressAndAPasswordMakeAWorkingAccount() {
        MappedHttpClient http(files_->Port());
        CaresResolver dns;
        dns.SetServers(dns_->Servers());
        MappedProbe probe;
        // http, dns and probe are passed by address. Declared before window, they are destroyed
        // after it.
        TfrmAccountSetup window(nullptr, {&http, &dns, &probe});
        window.show();
        // The local part becomes the user name through %EMAILLOCALPART%. It is shown as "user
        // tester" and is the name the account is stored under.
        Type(window, pop3_->User() + "@local.test");
        QSignalSpy looked(&window, &TfrmAccountSetup::LookupFinished);
        QTest::mouseClick(window.btnNext, Qt::LeftButton);
        // The lookup runs asynchronously; its single LookupFinished signal is awaited for up to 20
        // s.
        QTRY_COMPARE_WITH_TIMEOUT(looked.size(), 1, 20000);
        // Item 1, the second lookup step listed, must report the config as found.
        QVERIFY(window.lstLookupSteps->item(1)->text().contains(QStringLiteral("found")));
        const QString shown = window.lblFound->text();
        QVERIFY2(shown.contains(Q("POP3: 127.0.0.1:" + std::to_string(pop3_->Pop3sPort()) +
                                  ", TLS, user tester, sign-in password")),
                 qPrintable(shown));
        QCOMPARE(window.lblVisit->text(),
                 QStringLiteral("<a href=\"https://mail.local.test/settings\">Turn on POP3 access "
                                "in your web settings first</a>"));
        QVERIFY(window.btnNext->isEnabled());
        QTest::mouseClick(window.btnNext, Qt::LeftButton);
        // The second Next tests the settings against both servers and stores the account.
        // Acceptance of the dialog marks success.
        QTRY_COMPARE_WITH_TIMEOUT(window.result(), int(QDialog::Accepted), 30000);
        const cAccount saved =
            cAccounts(Locations().AccountsFile, Locations().OptionsFile).Read("tester@local.test");
        QCOMPARE(saved.Name, std::string("Tess Ter"));
        QCOMPARE(saved.UserID, pop3_->User());
        QCOMPARE(saved.Password, pop3_->Password());
        QCOMPARE(saved.POP3PortNumber(), int(pop3_->Pop3sPort()));
        // These are the values stored for the config's SSL POP3 entry and STARTTLS SMTP entry.
        QCOMPARE(saved.POP3Security, 2);
        QCOMPARE(saved.SMTPPortNumber(), int(smtp_->Port()));
        QCOMPARE(saved.SMTPSecurity, 1);
        QVERIFY(saved.SMTPAuth);
        // No error reached the sink during setup or testing.
        QVERIFY(sink_->texts.empty());
    }

    // Settings without TLS are shown but only "Manual setup" takes them.
    void aServerWithoutTlsIsLeftToManualSetup() {
        MappedHttpClient http(files_->Port());
        CaresResolver dns;
        dns.SetServers(dns_->Servers());
        MappedProbe probe;
        TfrmAccountSetup window(nullptr, {&http, &dns, &probe});
        window.show();
        Type(window, "tester@plain.test");
        QSignalSpy looked(&window, &TfrmAccountSetup::LookupFinished);
        QTest::mouseClick(window.btnNext, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(looked.size(), 1, 20000);
        // Next stays disabled while Manual setup is offered, and no account is stored.
        QVERIFY(!window.btnNext->isEnabled());
        QVERIFY(window.btnManualSetup->isEnabled());
        QVERIFY2(window.lblStatus->text().contains(QStringLiteral("no TLS")),
                 qPrintable(window.lblStatus->text()));
        QVERIFY(cAccounts(Locations().AccountsFile, Locations().OptionsFile).Names().empty());
        // "Manual setup" opens every field, filled with what was found.
        QString server, port, user;
        // The click below blocks while the modal dialog runs. This handler, queued first, runs
        // inside that dialog's event loop to read its fields and reject it. If no TfrmAddAccount
        // is active, the fields stay empty and the comparisons fail.
        QTimer::singleShot(0, [&] {
            auto* manual = qobject_cast<TfrmAddAccount*>(QApplication::activeModalWidget());
            if (!manual) return;
            server = manual->edtPOP3Server->text();
            port = manual->edtPOP3Port->text();
            user = manual->edtUserID->text();
            manual->reject();
        });
        QTest::mouseClick(window.btnManualSetup, Qt::LeftButton);
        QCOMPARE(server, QStringLiteral("127.0.0.1"));
        QCOMPARE(port, QString::number(pop3_->Pop3Port()));
        QCOMPARE(user, QStringLiteral("tester"));
        // Rejecting the manual dialog leaves the setup window open.
        QVERIFY(window.isVisible());
    }

    // A provider that signs in with OAuth2: the window asks for the client id the provider
    // registered, signs in through the played browser, tests the account with its tokens
    // and keeps the refresh token only where passwords are kept (here the file, scrambled).
    void anOAuth2ProviderSignsInInTheBrowserAndMakesAWorkingAccount() {
        MappedHttpClient http(files_->Port());
        CaresResolver dns;
        dns.SetServers(dns_->Servers());
        MappedProbe probe;
        PlayedBrowser browser;
        TfrmAccountSetup window(nullptr, {&http, &dns, &probe});
        window.show();
        QTest::keyClicks(window.edtName, QStringLiteral("Tess Ter"));
        QTest::keyClicks(window.edtEMail, QStringLiteral("tester@token.test"));
        QSignalSpy looked(&window, &TfrmAccountSetup::LookupFinished);
        QTest::mouseClick(window.btnNext, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(looked.size(), 1, 20000);
        QVERIFY2(window.lblFound->text().contains(QStringLiteral("sign-in OAuth2")),
                 qPrintable(window.lblFound->text()));
        // The lookup found OAuth2 sign-in, so the sign-in part shows the client id field and a
        // note asking for one.
        QVERIFY(window.signIn->isVisible());
        QVERIFY(window.signIn->edtOAuth2ClientID->isVisible());
        QVERIFY(window.signIn->lblOAuth2Note->text().contains(QStringLiteral("client id")));
        // Without a client id the sign-in says so and opens no browser.
        QTest::mouseClick(window.signIn->panel->btnSignIn, Qt::LeftButton);
        QVERIFY2(window.signIn->panel->lblSignIn->text().contains(QStringLiteral("client id")),
                 qPrintable(window.signIn->panel->lblSignIn->text()));
        QCOMPARE(browser.opened, 0);
        QTest::keyClicks(window.signIn->edtOAuth2ClientID, Q(provider_->ClientId()));
        bool nextDuringSignIn = true;
        // Records Next's state when sign-in starts; the value is true until the signal arrives.
        connect(window.signIn->panel, &TOAuth2SignInPanel::RunningChanged, this, [&](bool running) {
            if (running) nextDuringSignIn = window.btnNext->isEnabled();
        });
        QTest::mouseClick(window.signIn->panel->btnSignIn, Qt::LeftButton);
        // Next was disabled while the sign-in ran.
        QVERIFY(!nextDuringSignIn);
        QTRY_COMPARE_WITH_TIMEOUT(window.result(), int(QDialog::Accepted), 30000);
        // The played browser finished its redirect with status 200.
        QCOMPARE(browser.status.load(), 200);
        // Exactly one authorization code was exchanged for tokens.
        QCOMPARE(provider_->Count("authorization_code"), 1);
        QVERIFY(provider_->Count("introspect") >= 1);  // the servers checked the token
        cAccounts accounts(Locations().AccountsFile, Locations().OptionsFile);
        const cAccount saved = accounts.Read("tester@token.test");
        QVERIFY(saved.OAuth2SignIn);
        QCOMPARE(saved.OAuth2.ClientId, provider_->ClientId());
        QCOMPARE(saved.OAuth2.TokenUrl, provider_->TokenUrl());
        // An OAuth2 account stores no password; the refresh token is read through RefreshToken
        // instead.
        QCOMPARE(saved.Password, std::string());
        QVERIFY(!accounts.RefreshToken("tester@token.test").empty());
        const std::string file = fixture::ReadFile(Locations().AccountsFile);
        // No issued token appears verbatim in the accounts file.
        for (const std::string& token : provider_->IssuedTokens())
            QVERIFY(file.find(token) == std::string::npos);
        QVERIFY(sink_->texts.empty());
    }

    // A refused refresh asks once through the prompter, then signs in in the browser; a
    // worker thread, which cannot show windows, is never asked.
    void aNewSignInIsAskedOnceThenRunInTheBrowser() {
        ScriptedPrompter prompter;
        // The first prompt is declined and the second accepted.
        prompter.answers = {PromptAnswer::No, PromptAnswer::Yes};
        TDesktopSignIn desktop(nullptr, &prompter);
        PlayedBrowser browser;
        TOAuth2Settings settings;
        settings.AuthorizationUrl = provider_->AuthorizationUrl();
        settings.TokenUrl = provider_->TokenUrl();
        settings.ClientId = provider_->ClientId();
        std::optional<TTokenGrant> fromWorker = TTokenGrant{};
        // A call from a worker thread returns empty without prompting. fromWorker starts engaged,
        // so the check proves the call really reset it.
        std::thread([&] { fromWorker = desktop.SignInAgain("Token", settings); }).join();
        QVERIFY(!fromWorker);
        QVERIFY(prompter.asked.empty());
        QVERIFY(!desktop.SignInAgain("Token", settings));  // declined
        QCOMPARE(browser.opened, 0);
        // The accepted prompt opens the browser once and yields a grant with a refresh token.
        const std::optional<TTokenGrant> grant = desktop.SignInAgain("Token", settings);
        QVERIFY(grant && !grant->RefreshToken.empty());
        QCOMPARE(browser.opened, 1);
        // Two prompts in all; the first says the stored sign-in was refused.
        QCOMPARE(prompter.asked.size(), size_t(2));
        QVERIFY2(prompter.asked[0].find("no longer takes its sign-in") != std::string::npos,
                 prompter.asked[0].c_str());
    }
};

// The moc include supplies the Q_OBJECT meta code for a class defined in this .cpp file.
QTEST_MAIN(AccountSetupWindowTest)
#include "AccountSetupWindowTest.moc"
