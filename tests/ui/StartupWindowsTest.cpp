// The start-up windows driven offscreen: the first-run wizard, the start-up password
// prompt and the error dialog.
#include <sys/stat.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QtTest>

#include "app/AtomicFile.h"
#include "app/ErrorLog.h"
#include "app/Locations.h"
#include "app/Utils.h"
#include "support/CollectingErrorSink.h"
#include "support/TempDir.h"
#include "ui/startup/TfrmFirstRunWizard.h"
#include "ui/startup/TfrmStartupPasswdPrompt.h"
#include "ui/widgets/TfrmErrorDialog.h"

namespace {

// Returns only the permission bits, so a directory with mode 040700 yields 0700. A path that
// cannot be stat'ed yields 0, which fails every mode comparison below instead of passing by
// accident.
unsigned ModeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

// Converts std::string to QString so that QCOMPARE can compare both sides as QString and print
// them readably when they differ.
QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

class StartupWindowsTest : public QObject {
    Q_OBJECT
  private slots:
    // Each test gets a new temporary directory, with the global locations rebuilt from a "config"
    // path inside it that does not exist yet. No test sees files or settings left by another.
    void init() {
        dir_ = std::make_unique<TempDir>();
        SetLocations(MakeLocations(dir_->file("config")));
    }
    // The locations are cleared before the directory is removed, so nothing global still points at
    // deleted paths once the test ends.
    void cleanup() {
        SetLocations({});
        dir_.reset();
    }

    // With a folder already filled in, Next is enabled from the start. Cancel must still leave no
    // config file, no data folder and no mail directory behind.
    void wizardCancelWritesNothing() {
        TfrmFirstRunWizard wizard(Q(dir_->file("data")));
        wizard.show();
        auto* next = wizard.findChild<QPushButton*>(QStringLiteral("btnNext"));
        QVERIFY(next && next->isEnabled());
        QTest::mouseClick(wizard.findChild<QPushButton*>(QStringLiteral("btnCancel")),
                          Qt::LeftButton);
        QCOMPARE(wizard.result(), int(QDialog::Rejected));
        QVERIFY(!FileExists(dir_->file("config")));
        QVERIFY(!FileExists(dir_->file("data")));
        QVERIFY(Locations().MailDir.empty());
    }

    // The wizard starts with no folder, so Next stays disabled until a path is typed. The typed
    // path ends in a slash, and each written location is that base plus the subfolder name and a
    // slash.
    void wizardNextWritesTheFourLocationsAndMakesTheFolders() {
        TfrmFirstRunWizard wizard(QString{});
        wizard.show();
        auto* edit = wizard.findChild<QLineEdit*>(QStringLiteral("edtFolder"));
        auto* next = wizard.findChild<QPushButton*>(QStringLiteral("btnNext"));
        QVERIFY(!next->isEnabled());
        QTest::keyClicks(edit, Q(dir_->file("deep/data/")));
        QVERIFY(next->isEnabled());
        QTest::mouseClick(next, Qt::LeftButton);
        QCOMPARE(wizard.result(), int(QDialog::Accepted));

        const std::string base = dir_->file("deep/data/");
        // The options file is expected to use CRLF line endings and to list the four locations in
        // this order under one section.
        QCOMPARE(Q(ReadWholeFile(Locations().OptionsFile)),
                 Q("[Locations]\r\nMail=" + base + "Mail/\r\nAttachments=" + base +
                   "Attachments/\r\nSignatures=" + base + "Signatures/\r\nContacts=" + base +
                   "Contacts/\r\n"));
        // The options file must be readable only by its owner (0600), and the config folder and
        // each created data subfolder must be 0700.
        QCOMPARE(ModeOf(Locations().OptionsFile), 0600u);
        QCOMPARE(ModeOf(dir_->file("config")), 0700u);
        for (const char* sub : {"Mail", "Attachments", "Signatures", "Contacts"}) {
            QCOMPARE(ModeOf(base + sub), 0700u);
        }
        QCOMPARE(Q(Locations().MailDir), Q(base + "Mail/"));
    }

    // The given path is an existing regular file. Clicking Next must report exactly one error,
    // keep the wizard open with its result still Rejected, and write no options file.
    void wizardRefusesAPathThatIsNoFolder() {
        WriteTestFile(dir_->file("plain"), "");
        CollectingErrorSink sink;
        TfrmFirstRunWizard wizard(Q(dir_->file("plain")));
        wizard.show();
        QTest::mouseClick(wizard.findChild<QPushButton*>(QStringLiteral("btnNext")),
                          Qt::LeftButton);
        QCOMPARE(sink.texts.size(), size_t(1));
        QCOMPARE(Q(sink.texts[0]), QStringLiteral("The path does not lead to a valid folder!"));
        QVERIFY(wizard.isVisible());
        QCOMPARE(wizard.result(), int(QDialog::Rejected));
        QVERIFY(!FileExists(Locations().OptionsFile));
    }

    // OK is disabled while the password is empty, and the field masks its input. After a click,
    // Password() returns exactly what was typed.
    void passwordPromptNeedsTextForOk() {
        TfrmStartupPasswdPrompt prompt;
        prompt.show();
        auto* edit = prompt.findChild<QLineEdit*>(QStringLiteral("edtPassword"));
        auto* ok = prompt.findChild<QPushButton*>(QStringLiteral("btnOK"));
        QVERIFY(!ok->isEnabled());
        QCOMPARE(edit->echoMode(), QLineEdit::Password);
        QTest::keyClicks(edit, QStringLiteral("Secret"));
        QVERIFY(ok->isEnabled());
        QTest::mouseClick(ok, Qt::LeftButton);
        QCOMPARE(prompt.result(), int(QDialog::Accepted));
        QCOMPARE(prompt.Password(), QStringLiteral("Secret"));
    }

    // The text mixes a CRLF break and a plain LF. Both must split it, giving three blocks, and
    // block 1 must read "second" with no stray carriage return from the CRLF.
    void errorDialogShowsEveryLine() {
        TfrmErrorDialog dialog(QStringLiteral("first\r\nsecond\nthird"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Post Rider - Error"));
        auto* memo = dialog.findChild<QPlainTextEdit*>(QStringLiteral("ErrorLabel"));
        QVERIFY(memo && memo->isReadOnly());
        QCOMPARE(memo->document()->blockCount(), 3);
        QCOMPARE(memo->document()->findBlockByNumber(1).text(), QStringLiteral("second"));
    }

  private:
    // Owned by the test object: created in init and released in cleanup, so every test gets its
    // own directory.
    std::unique_ptr<TempDir> dir_;
};

QTEST_MAIN(StartupWindowsTest)
#include "StartupWindowsTest.moc"
