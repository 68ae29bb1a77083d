// The whole start of the program, driven offscreen: each test answers the windows
// that come up as a user would, and checks how the program ends and what it wrote.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <map>

#include "app/AtomicFile.h"
#include "app/Locations.h"
#include "app/PasswordScrambling.h"
#include "app/Utils.h"
#include "app/XdgMailClient.h"
#include "support/TempDir.h"
#include "ui/main/TfrmMain.h"
#include "ui/startup/StartupSequence.h"

namespace {

using Answer = std::function<void(QWidget*)>;

// Answers each window named in `answers` once, when it is shown, and records the
// names of every window that came up.
class Responder {
  public:
    // Polls every 20 ms for as long as the Responder lives. timer_ is a member, so the polling
    // stops when it is destroyed at the end of the test.
    explicit Responder(std::map<QString, Answer> answers) : answers_(std::move(answers)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start(20);
    }
    // Object names in the order their windows first became visible, including windows without an
    // answer.
    QStringList seen;

  private:
    void Poll() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            // A name counts once: a second window with the same name is neither recorded nor
            // answered.
            if (!w->isVisible() || seen.contains(w->objectName())) continue;
            seen << w->objectName();
            auto it = answers_.find(w->objectName());
            // Names not in answers are only recorded, which lets tests assert that no other window
            // came up.
            if (it != answers_.end()) it->second(w);
        }
    }
    std::map<QString, Answer> answers_;
    QTimer timer_;
};

void Click(QWidget* window, const char* button) {
    QTest::mouseClick(window->findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
}

// Starts on the settings folder "config" of `dir`, for which this test program is
// already the mail client, so no start asks to become it.
QStringList HomeArgs(const TempDir& dir) {
    // Registers this test program as mail client for that folder in the private XDG folders. The
    // folder itself is not created, as the wizard test checks.
    RegisterMailClient(XdgDirs::FromEnvironment(),
                       QCoreApplication::applicationFilePath().toStdString(), dir.file("config"));
    return {QStringLiteral("--home"), QString::fromStdString(dir.file("config"))};
}

}  // namespace

class StartupSequenceTest : public QObject {
    Q_OBJECT
  private:
    TempDir xdg_;

  private slots:
    // The desktop of these starts: private XDG folders.
    void initTestCase() {
        // Each variable names a folder of the same name inside xdg_; only the runtime folder is
        // created.
        for (const char* name : {"XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
            qputenv(name, QByteArray::fromStdString(xdg_.file(name)));
        }
        ForceDirectories(xdg_.file("XDG_RUNTIME_DIR"));
    }

    // Cancel in the wizard still exits with 0, no other window comes, and the settings folder is
    // never made.
    void cancellingTheWizardEndsWithNothingWritten() {
        TempDir dir;
        Responder r(
            {{QStringLiteral("frmFirstRunWizard"), [](QWidget* w) { Click(w, "btnCancel"); }}});
        QCOMPARE(RunPostRider(HomeArgs(dir)), 0);
        QCOMPARE(r.seen, QStringList{QStringLiteral("frmFirstRunWizard")});
        QVERIFY(!FileExists(dir.file("config")));
    }

    // Next in the wizard writes the options file and offers an account. Cancelling that still
    // reaches the main window and writes no accounts file.
    void aFirstStartOffersAnAccountAndCancellingLeavesTheProgramUsable() {
        TempDir dir;
        Responder r({{QStringLiteral("frmFirstRunWizard"), [](QWidget* w) { Click(w, "btnNext"); }},
                     {QStringLiteral("frmAddAccount"), [](QWidget* w) { Click(w, "btnCancel"); }},
                     {QStringLiteral("frmMain"), [](QWidget* w) { w->close(); }}});
        QCOMPARE(RunPostRider(HomeArgs(dir)), 0);
        QCOMPARE(r.seen, (QStringList{QStringLiteral("frmFirstRunWizard"),
                                      QStringLiteral("frmAddAccount"), QStringLiteral("frmMain")}));
        QVERIFY(FileExists(dir.file("config/PR35_Options.ini")));
        QVERIFY(!FileExists(dir.file("config/PR35_Accounts.ini")));
    }

    void aKnownMailFolderGoesStraightToTheMainWindowAndEndsCleanly() {
        TempDir dir;
        ForceDirectories(dir.file("config"));
        ForceDirectories(dir.file("Mail"));
        // The trailing slash is kept as given and comes back unchanged in MailDir.
        const std::string mail = dir.file("Mail/");
        // Without a tray to come back from, "StartInTray" still shows the window; with no
        // account, "-checkmail" starts nothing.
        WriteTestFile(dir.file("config/PR35_Options.ini"),
                      "[Locations]\r\nMail=" + mail + "\r\n[Options]\r\nStartInTray=1\r\n");
        QString shownMailbox;
        // The main window is shown, and the Inbox of the mail folder is its current mailbox.
        Responder r({{QStringLiteral("frmMain"), [&shownMailbox](QWidget* w) {
                          shownMailbox = QString::fromStdString(
                              static_cast<TfrmMain*>(w)->Data().CurrentMailboxFile());
                          w->close();
                      }}});
        QCOMPARE(RunPostRider(HomeArgs(dir) << QStringLiteral("-checkmail")), 0);
        QCOMPARE(r.seen, QStringList{QStringLiteral("frmMain")});
        // Locations() is still set after RunPostRider returns; cleanup clears it for the next
        // test.
        QCOMPARE(Locations().MailDir, mail);
        QCOMPARE(shownMailbox, QString::fromStdString(mail + "Inbox.prm"));
    }

    void aMissingMailFolderIsReportedAndTheMainWindowStillComes() {
        TempDir dir;
        ForceDirectories(dir.file("config"));
        // A configured mail folder never brings the wizard, even when it does not exist.
        WriteTestFile(dir.file("config/PR35_Options.ini"),
                      "[Locations]\r\nMail=" + dir.file("gone/Mail/") + "\r\n");
        Responder r({{QStringLiteral("frmErrorDialog"), [](QWidget* w) { Click(w, "btnClose"); }},
                     {QStringLiteral("frmMain"), [](QWidget* w) { w->close(); }}});
        QCOMPARE(RunPostRider(HomeArgs(dir)), 0);
        QCOMPARE(r.seen,
                 (QStringList{QStringLiteral("frmErrorDialog"), QStringLiteral("frmMain")}));
        // Reporting the missing folder does not create it.
        QVERIFY(!FileExists(dir.file("gone")));
    }

    // The stored startup password is the scrambled "right". Typing "wrong" brings an error, and
    // closing it ends the program with exit code 0 and no main window.
    void aWrongStartupPasswordIsReportedAndEndsTheProgram() {
        TempDir dir;
        ForceDirectories(dir.file("config"));
        const std::string options =
            "[Locations]\r\nMail=/m/\r\n[Options]\r\nPromptStartupPwd=1\r\n"
            "StartupPwd=" +
            ScramblePassword("right") + "\r\n";
        WriteTestFile(dir.file("config/PR35_Options.ini"), options);
        Responder r({{QStringLiteral("frmStartupPasswdPrompt"),
                      [](QWidget* w) {
                          QTest::keyClicks(w->findChild<QLineEdit*>(QStringLiteral("edtPassword")),
                                           QStringLiteral("wrong"));
                          Click(w, "btnOK");
                      }},
                     {QStringLiteral("frmErrorDialog"), [](QWidget* w) { Click(w, "btnClose"); }}});
        QCOMPARE(RunPostRider(HomeArgs(dir)), 0);
        QCOMPARE(r.seen, (QStringList{QStringLiteral("frmStartupPasswdPrompt"),
                                      QStringLiteral("frmErrorDialog")}));
        // The options file must be byte for byte what was written, so a failed start changes no
        // settings.
        QCOMPARE(QString::fromStdString(ReadWholeFile(dir.file("config/PR35_Options.ini"))),
                 QString::fromStdString(options));
    }

    // QtTest calls cleanup after every test slot, so each start begins with no Locations left from
    // the one before.
    void cleanup() { SetLocations({}); }
};

QTEST_MAIN(StartupSequenceTest)
#include "StartupSequenceTest.moc"
