// The "Create new account" window reaching a working account from a name, an address and
// a password: the settings are looked up from a local autoconfig server, shown, tested
// against Dovecot and the test SMTP server, and stored.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "app/IniFile.h"
#include "app/Locations.h"
#include "personal/cAccounts.h"
#include "support/CollectingErrorSink.h"
#include "support/TempDir.h"
#include "transport/fixtures/DovecotFixture.h"
#include "transport/fixtures/LookupFixtures.h"
#include "transport/fixtures/SmtpServerFixture.h"
#include "ui/personal/TfrmAccountSetup.h"
#include "ui/personal/TfrmAddAccount.h"

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

std::string Server(const char* side, const char* type, int port, const char* socket,
                   const char* user) {
    return std::string("<") + side + "Server type=\"" + type +
           "\"><hostname>127.0.0.1</hostname><port>" + std::to_string(port) +
           "</port><socketType>" + socket + "</socketType><username>" + user +
           "</username><authentication>password-cleartext</authentication></" + side + "Server>";
}

std::string Config(const std::string& servers) {
    return "<clientConfig version=\"1.1\"><emailProvider id=\"local.test\">" + servers +
           "<enable visiturl=\"https://mail.local.test/settings\"><instruction>Turn on POP3 "
           "access in your web settings first</instruction></enable></emailProvider>"
           "</clientConfig>";
}

}  // namespace

class AccountSetupWindowTest : public QObject {
    Q_OBJECT
  private:
    std::unique_ptr<TempDir> dir_;
    std::unique_ptr<CollectingErrorSink> sink_;
    std::unique_ptr<DovecotFixture> pop3_;
    std::unique_ptr<SmtpServerFixture> smtp_;
    std::unique_ptr<HttpFilesFixture> files_;
    std::unique_ptr<DnsServerFixture> dns_;

    void Type(TfrmAccountSetup& window, const std::string& address) {
        QTest::keyClicks(window.edtName, QStringLiteral("Tess Ter"));
        QTest::keyClicks(window.edtEMail, Q(address));
        QTest::keyClicks(window.edtPassword, Q(pop3_->Password()));
    }

  private slots:
    void initTestCase() {
        qputenv("POSTRIDER_NO_KEYRING", "1");
        pop3_ = std::make_unique<DovecotFixture>();
        SmtpServerFixture::Options options;
        options.startTls = true;
        options.authUser = pop3_->User();
        options.authPassword = pop3_->Password();
        smtp_ = std::make_unique<SmtpServerFixture>(options);
        files_ = std::make_unique<HttpFilesFixture>();
        dns_ = std::make_unique<DnsServerFixture>(nlohmann::json::object());
        // The servers' own certificates stand for the system's store.
        const std::string bundle = pop3_->CertFile() + ".both";
        fixture::WriteFile(
            bundle, fixture::ReadFile(pop3_->CertFile()) + fixture::ReadFile(smtp_->CertFile()));
        qputenv("SSL_CERT_FILE", QByteArray::fromStdString(bundle));
        files_->Put(
            "https://autoconfig.local.test/mail/config-v1.1.xml",
            Config(Server("incoming", "pop3", pop3_->Pop3sPort(), "SSL", "%EMAILLOCALPART%") +
                   Server("outgoing", "smtp", smtp_->Port(), "STARTTLS", "%EMAILLOCALPART%")));
        files_->Put(
            "https://autoconfig.plain.test/mail/config-v1.1.xml",
            Config(Server("incoming", "pop3", pop3_->Pop3Port(), "plain", "%EMAILLOCALPART%") +
                   Server("outgoing", "smtp", smtp_->Port(), "STARTTLS", "%EMAILLOCALPART%")));
    }
    void cleanupTestCase() { qunsetenv("SSL_CERT_FILE"); }

    void init() {
        dir_ = std::make_unique<TempDir>();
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
        TfrmAccountSetup window(nullptr, {&http, &dns, &probe});
        window.show();
        Type(window, pop3_->User() + "@local.test");
        QSignalSpy looked(&window, &TfrmAccountSetup::LookupFinished);
        QTest::mouseClick(window.btnNext, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(looked.size(), 1, 20000);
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
        QTRY_COMPARE_WITH_TIMEOUT(window.result(), int(QDialog::Accepted), 30000);
        const cAccount saved =
            cAccounts(Locations().AccountsFile, Locations().OptionsFile).Read("tester@local.test");
        QCOMPARE(saved.Name, std::string("Tess Ter"));
        QCOMPARE(saved.UserID, pop3_->User());
        QCOMPARE(saved.Password, pop3_->Password());
        QCOMPARE(saved.POP3PortNumber(), int(pop3_->Pop3sPort()));
        QCOMPARE(saved.POP3Security, 2);
        QCOMPARE(saved.SMTPPortNumber(), int(smtp_->Port()));
        QCOMPARE(saved.SMTPSecurity, 1);
        QVERIFY(saved.SMTPAuth);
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
        QVERIFY(!window.btnNext->isEnabled());
        QVERIFY(window.btnManualSetup->isEnabled());
        QVERIFY2(window.lblStatus->text().contains(QStringLiteral("no TLS")),
                 qPrintable(window.lblStatus->text()));
        QVERIFY(cAccounts(Locations().AccountsFile, Locations().OptionsFile).Names().empty());
        // "Manual setup" opens every field, filled with what was found.
        QString server, port, user;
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
        QVERIFY(window.isVisible());
    }
};

QTEST_MAIN(AccountSetupWindowTest)
#include "AccountSetupWindowTest.moc"
