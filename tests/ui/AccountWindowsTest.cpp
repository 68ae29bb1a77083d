// The account windows driven offscreen over a private profile: the list's check column
// and in-place rename, the new-account dialog, the properties dialog and its "Test".
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

#include "app/AtomicFile.h"
#include "app/IniFile.h"
#include "app/Locations.h"
#include "personal/cAccounts.h"
#include "support/CollectingErrorSink.h"
#include "support/ScriptedPrompter.h"
#include "support/TempDir.h"
#include "transport/fixtures/DovecotFixture.h"
#include "transport/fixtures/FixtureSupport.h"
#include "ui/personal/AccountFields.h"
#include "ui/personal/SignInFields.h"
#include "ui/personal/TfrmAccountProperties.h"
#include "ui/personal/TfrmAccounts.h"
#include "ui/personal/TfrmAddAccount.h"

namespace {

QString Q(const char* text) { return QString::fromUtf8(text); }

// Clicks the centre of one cell on the viewport, as the mouse would, so the list's own click
// handling runs. The window must be shown so that the cell has a place to click.
void Click(QTreeWidget* list, int row, int column) {
    const QRect rect = list->visualRect(list->model()->index(row, column));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

// Clears first so that the keystrokes replace the default or earlier text instead of adding to it.
// Typing key by key raises the user-edit signals, such as textEdited, that setText alone would
// not.
void Type(QLineEdit* edit, const char* text) {
    edit->clear();
    QTest::keyClicks(edit, Q(text));
}

}  // namespace

// Each test gets a fresh temporary profile in init and loses it in cleanup. The helpers reopen the
// files on every call, so what they return is what the windows last wrote.
class AccountWindowsTest : public QObject {
    Q_OBJECT
  private:
    // Owns the temporary directory that holds the accounts and options files. It is reset last in
    // cleanup, after the locations stop pointing into it.
    std::unique_ptr<TempDir> dir_;
    // Gathers the error texts raised by the code under test. Most tests end by requiring it to be
    // empty; the duplicate-name test checks its exact contents.
    std::unique_ptr<CollectingErrorSink> sink_;

    // Builds a new cAccounts over the current profile's files on each call, so a read made after a
    // window saved sees the saved state.
    cAccounts Accounts() const {
        return cAccounts(Locations().AccountsFile, Locations().OptionsFile);
    }
    // Returns "(missing)" for an absent key, so a check can tell a key that was never written from
    // one written empty.
    std::string Key(const char* section, const char* key) const {
        return IniFile(Locations().AccountsFile).ReadString(section, key, "(missing)");
    }
    // Column 1 of each top-level row holds the account name. The rows come out in the file's
    // section order, Work then Home as init writes them.
    static QStringList Names(const TfrmAccounts& window) {
        QStringList names;
        for (int i = 0; i < window.AccountList->topLevelItemCount(); ++i)
            names << window.AccountList->topLevelItem(i)->text(1);
        return names;
    }
    // The default account is the row whose name cell has image 1 in kImageRole. The result is -1
    // when no row has it, for example after the default account is deleted.
    static int DefaultRow(const TfrmAccounts& window) {
        for (int i = 0; i < window.AccountList->topLevelItemCount(); ++i) {
            if (window.AccountList->topLevelItem(i)->data(1, TfrmAccounts::kImageRole).toInt() == 1)
                return i;
        }
        return -1;
    }

  private slots:
    // No keyring: every password goes to the accounts file, as on a desktop without one.
    void initTestCase() { qputenv("POSTRIDER_NO_KEYRING", "1"); }

    void init() {
        dir_ = std::make_unique<TempDir>();
        // The locations are pointed at the new directory before the file is written, so the
        // accounts file lands inside it. Work has no DoNotCheckMail key; Home has it set to 0.
        DataLocations loc = MakeLocations(dir_->path() + "/");
        SetLocations(loc);
        WriteTestFile(loc.AccountsFile,
                      "[Work]\r\nEmail=w@example.org\r\n"
                      "[Home]\r\nReplyAddress=h@example.org\r\nDoNotCheckMail=0\r\n");
        sink_ = std::make_unique<CollectingErrorSink>();
    }
    // Tears down in the reverse order of init, so nothing is left pointing at a directory that is
    // gone.
    void cleanup() {
        sink_.reset();
        SetLocations({});
        dir_.reset();
    }

    // Both passes work on the same file. Work starts without the key, so it shows checked, and the
    // first click writes -1. The second window reads -1 as unchecked, and its click writes 0.
    void checkColumnWritesDoNotCheckMailAndReadsBack() {
        // Each value is what this pass's click must write. It also sets the state the pass expects
        // to find at the start, because the previous pass's value is still in the file.
        for (const char* written : {"-1", "0"}) {
            TfrmAccounts window;
            window.show();
            QCOMPARE(Names(window), (QStringList{Q("Work"), Q("Home")}));
            // Home has only a ReplyAddress, and that is the text shown in column 2.
            QCOMPARE(window.AccountList->topLevelItem(1)->text(2), Q("h@example.org"));
            const Qt::CheckState before = window.AccountList->topLevelItem(0)->checkState(0);
            QCOMPARE(before, std::string(written) == "-1" ? Qt::Checked : Qt::Unchecked);
            Click(window.AccountList, 0, 0);
            // The click writes the key at once, with no OK step.
            QCOMPARE(Key("Work", "DoNotCheckMail"), std::string(written));
            QCOMPARE(window.AccountList->topLevelItem(0)->checkState(0),
                     before == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        }
        // After the second pass the key holds 0, so Work reads as checking mail again.
        QVERIFY(!Accounts().Read("Work").DoNotCheckMail);
        QVERIFY(sink_->texts.empty());
    }

    void newAccountIsStoredAndMadeDefault() {
        // Work is the default beforehand, so the final checks show that the new account takes the
        // default over.
        Accounts().SetDefaultAccount("Work");
        TfrmAddAccount dialog;
        dialog.show();
        QCOMPARE(dialog.edtAccountName->text(), Q("My mail account"));
        QCOMPARE(dialog.edtPOP3Port->text(), Q("110"));
        QCOMPARE(dialog.edtSMTPPort->text(), Q("25"));
        QVERIFY(dialog.chkMakeDefault->isChecked());
        // An empty name disables Done, so the dialog cannot be accepted without one.
        dialog.edtAccountName->clear();
        QVERIFY(!dialog.btnDone->isEnabled());
        Type(dialog.edtAccountName, "Club");
        Type(dialog.edtEMail, "me@club.org");
        Type(dialog.edtPassword, "pa ss");
        // A security choice fills in its usual port; a port typed by hand stays.
        dialog.pop3Security->Combo()->setCurrentIndex(2);
        // setCurrentIndex does not emit activated, so the signal is emitted by hand to run the
        // handler that fills in the port. Index 2 on POP3 gives 995 and index 1 on SMTP gives 587.
        emit dialog.pop3Security->Combo()->activated(2);
        QCOMPARE(dialog.edtPOP3Port->text(), Q("995"));
        dialog.smtpSecurity->Combo()->setCurrentIndex(1);
        emit dialog.smtpSecurity->Combo()->activated(1);
        QCOMPARE(dialog.edtSMTPPort->text(), Q("587"));
        Type(dialog.edtSMTPPort, "25");
        // The same choice is made again after 25 was typed by hand, and this time it leaves the
        // port alone.
        emit dialog.smtpSecurity->Combo()->activated(1);
        QCOMPARE(dialog.edtSMTPPort->text(), Q("25"));
        QTest::mouseClick(dialog.btnDone, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // chkMakeDefault was left at its checked default, so Done moves the default from Work to
        // Club.
        QCOMPARE(Accounts().GetDefaultAccount(), std::string("Club"));
        const cAccount club = Accounts().Read("Club");
        QCOMPARE(club.Email, std::string("me@club.org"));
        // The space inside the password is stored as typed.
        QCOMPARE(club.Password, std::string("pa ss"));
        QCOMPARE(club.POP3Port, std::string("995"));
        QCOMPARE(club.POP3Security, 2);
        QCOMPARE(club.SMTPPort, std::string("25"));
        QCOMPARE(club.SMTPSecurity, 1);
        TfrmAccounts window;
        // Club is added after Work and Home, so the default marker sits on row 2.
        QCOMPARE(DefaultRow(window), 2);
    }

    void duplicateOrEmptyNamesAreRefusedWithAMessage() {
        const std::string before = ReadWholeFile(Locations().AccountsFile);
        TfrmAddAccount dialog;
        dialog.show();
        // "work" differs from the existing Work only by case and is still refused, so the name
        // check ignores case.
        Type(dialog.edtAccountName, "work");
        QTest::mouseClick(dialog.btnDone, Qt::LeftButton);
        // A refused name keeps the dialog open, and the accounts file stays byte for byte as it
        // was.
        QVERIFY(dialog.isVisible());
        QCOMPARE(sink_->texts,
                 std::vector<std::string>{"An account with the same name already exists!"});
        QCOMPARE(ReadWholeFile(Locations().AccountsFile), before);
        // In place: a duplicate and an empty name are refused and the old name comes back.
        TfrmAccounts window;
        // "HOME" clashes with Home when case is ignored. " " stands for a blank name.
        for (const char* name : {"HOME", " "}) {
            sink_->texts.clear();
            // Setting the item text plays the part of an in-place edit. The old name can come back
            // after this call returns, so the next check polls with QTRY_COMPARE.
            window.AccountList->topLevelItem(0)->setText(1, Q(name));
            QTRY_COMPARE(Names(window), (QStringList{Q("Work"), Q("Home")}));
            // Each refused name raises exactly one message.
            QCOMPARE(sink_->texts.size(), size_t(1));
        }
        QCOMPARE(ReadWholeFile(Locations().AccountsFile), before);
    }

    void renameInPlaceKeepsTheDefaultInStep() {
        Accounts().SetDefaultAccount("Home");
        TfrmAccounts window;
        QCOMPARE(DefaultRow(window), 1);
        // Renaming a row that is not the default leaves the default setting untouched.
        window.AccountList->topLevelItem(0)->setText(1, Q("Office"));  // not the default
        QTRY_COMPARE(Names(window), (QStringList{Q("Office"), Q("Home")}));
        QCOMPARE(Accounts().GetDefaultAccount(), std::string("Home"));
        // Renaming the default row also rewrites the default setting to the new name, and the
        // marker stays on that row.
        window.AccountList->topLevelItem(1)->setText(1, Q("House"));
        QTRY_COMPARE(Names(window), (QStringList{Q("Office"), Q("House")}));
        QCOMPARE(Accounts().GetDefaultAccount(), std::string("House"));
        QCOMPARE(DefaultRow(window), 1);
        // The renamed section keeps its keys: Work's Email is now under Office.
        QCOMPARE(Key("Office", "Email"), std::string("w@example.org"));
        QVERIFY(sink_->texts.empty());
    }

    void deleteAsksFirstAndLeavesTheDefaultNamingNothing() {
        Accounts().SetDefaultAccount("Work");
        ScriptedPrompter prompter;
        // The answers are used in order: No to the first click, Yes to the second.
        prompter.answers = {PromptAnswer::No, PromptAnswer::Yes};
        TfrmAccounts window(nullptr, &prompter);
        // Nothing is selected by hand, and the final names show that the deletion hits the first
        // row, Work.
        QTest::mouseClick(window.btnDelete, Qt::LeftButton);
        QCOMPARE(Names(window), (QStringList{Q("Work"), Q("Home")}));
        QTest::mouseClick(window.btnDelete, Qt::LeftButton);
        QCOMPARE(prompter.asked,
                 std::vector<std::string>(
                     2, "Confirmation: Are you certain you wish to delete this account?"));
        QCOMPARE(Names(window), QStringList{Q("Home")});
        // The default setting still names the deleted Work, and no row matches it, so DefaultRow
        // returns -1.
        QCOMPARE(Accounts().GetDefaultAccount(), std::string("Work"));
        QCOMPARE(DefaultRow(window), -1);
        // Delete stays enabled while Home remains.
        QVERIFY(window.btnDelete->isEnabled());
        QVERIFY(sink_->texts.empty());
    }

    // A server with a certificate of its own is set up and tested from the first dialog.
    void aNewAccountTrustsTheServersOwnCertificate() {
        // The fixture runs a local mail server with its own certificate, user and password.
        DovecotFixture server;
        TfrmAddAccount dialog;
        dialog.show();
        Type(dialog.edtAccountName, "Own");
        Type(dialog.edtUserID, server.User().c_str());
        Type(dialog.edtPassword, server.Password().c_str());
        Type(dialog.edtPOP3Server, "127.0.0.1");
        // Index 2 is the security choice that filled in 995 above. The port is then overwritten
        // with the fixture's POP3S port.
        dialog.pop3Security->Combo()->setCurrentIndex(2);
        emit dialog.pop3Security->Combo()->activated(2);
        dialog.edtPOP3Port->setText(QString::number(server.Pop3sPort()));
        // The trusted CA file is the server's own certificate, so the secure connection can be
        // checked against it.
        Type(dialog.edtTrustedCAFile, server.CertFile().c_str());
        // The spy is attached before the click, so a Finished signal raised early is not missed.
        QSignalSpy finished(dialog.tester, &TAccountTester::Finished);
        QTest::mouseClick(dialog.btnTest, Qt::LeftButton);
        // The test runs without blocking the dialog. The check polls for up to 20 seconds for
        // Finished.
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
        const QString result = dialog.lblTestResult->text();
        QVERIFY2(result.contains(Q("connected and logged in as \"tester\"")), qPrintable(result));
        QTest::mouseClick(dialog.btnDone, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // Done stores the trusted CA file path with the new account.
        QCOMPARE(Accounts().Read("Own").TrustedCAFile, server.CertFile());
        QVERIFY(sink_->texts.empty());
    }

    // A result of any length scrolls in its place: the pages keep their size and the
    // button stays under the mouse.
    void aTestResultMovesNothing() {
        TfrmAddAccount added;
        // Both dialogs are built over the same profile, and the loop checks each in turn.
        TfrmAccountProperties properties("Work");
        for (QDialog* dialog :
             {static_cast<QDialog*>(&added), static_cast<QDialog*>(&properties)}) {
            dialog->show();
            QVERIFY(QTest::qWaitForWindowExposed(dialog));
            // The widgets are found by object name, so both dialog classes must name them btnTest,
            // pcPages and lblTestResult.
            auto* button = dialog->findChild<QPushButton*>(Q("btnTest"));
            auto* pages = dialog->findChild<QTabWidget*>(Q("pcPages"));
            const QPoint at = button->mapTo(dialog, QPoint());
            const QRect pagesAt = pages->geometry();
            const QSize size = dialog->size();
            QStringList lines;
            // Eight long lines need far more room than the label's place has.
            for (int i = 0; i < 8; ++i) {
                lines << Q(
                    "The secure connection to the POP3 server mail.example.org:995 "
                    "failed: the certificate was not trusted by this computer.");
            }
            dialog->findChild<QLabel*>(Q("lblTestResult"))->setText(lines.join(Q("\n")));
            // The button takes the text it has while a test runs. Its new width must not move it
            // or the pages.
            button->setText(Q("&Stop"));
            QTest::qWait(50);  // the layouts settle
            QCOMPARE(button->mapTo(dialog, QPoint()), at);
            QCOMPARE(pages->geometry(), pagesAt);
            QCOMPARE(dialog->size(), size);
        }
    }

    // With no keyring to take it, the windows say that the password is kept in the file.
    void theWindowsSayWhenTheFileKeepsThePassword() {
        cAccount work = Accounts().Read("Work");
        work.Password = "pw";
        // POSTRIDER_NO_KEYRING is set, so the saved password goes into the accounts file. Home
        // never had a password, so its check is false.
        QVERIFY(Accounts().UpdateAccount(work));
        QVERIFY(Accounts().PasswordInFile("Work"));
        QVERIFY(!Accounts().PasswordInFile("Home"));
        TfrmAccountProperties properties("Work");
        // isVisible is false for any widget on a tab that is not shown. isHidden looks only at the
        // label's own flag.
        QVERIFY(!properties.lblPasswordPlace->isHidden());  // on a page not shown yet
        QCOMPARE(properties.lblPasswordPlace->text(),
                 Q("The password is kept in the accounts file, only scrambled, not in the "
                   "desktop's keyring."));
        TfrmAddAccount added;
        // The add dialog shows its note before any password has been typed.
        QVERIFY(!added.lblPasswordPlace->isHidden());
        QVERIFY2(added.lblPasswordPlace->text().startsWith(Q("No desktop keyring can be used")),
                 qPrintable(added.lblPasswordPlace->text()));
    }

    // The incoming protocol is chosen in the properties, and what the window does not
    // show (the message size limit) is written back as it was.
    void propertiesChooseImapAndKeepWhatTheyDoNotShow() {
        // The file is rewritten with Work alone, plus a MaxMessageSize key that no field in the
        // window shows.
        WriteTestFile(Locations().AccountsFile,
                      "[Work]\r\nEmail=w@example.org\r\nMaxMessageSize=12\r\n");
        TfrmAccountProperties dialog("Work");
        dialog.show();
        // Index 0 is POP3, with its port 110.
        QCOMPARE(dialog.cboIncomingProtocol->currentIndex(), 0);
        QCOMPARE(dialog.edtPOP3Port->text(), Q("110"));
        dialog.cboIncomingProtocol->setCurrentIndex(1);
        // As above, activated is emitted by hand because setCurrentIndex does not raise it.
        emit dialog.cboIncomingProtocol->activated(1);
        QCOMPARE(dialog.edtPOP3Port->text(), Q("143"));  // the usual port follows
        dialog.chkImapSentCopy->setChecked(true);
        QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const cAccount saved = Accounts().Read("Work");
        QVERIFY(saved.IsImap() && saved.ImapSentCopy);
        // The IMAP port is stored in the same POP3Port field and read back as 143.
        QCOMPARE(saved.POP3PortNumber(), 143);
        // The key the window never showed survives the save.
        QCOMPARE(saved.MaxMessageSizeMB, 12);
        // A second dialog reads the saved choice back from the file.
        TfrmAccountProperties again("Work");
        QCOMPARE(again.cboIncomingProtocol->currentIndex(), 1);
        QVERIFY(again.chkImapSentCopy->isChecked());
    }

    void propertiesKeepEveryPageAndTestWithoutFreezing() {
        cAccount work = Accounts().Read("Work");
        work.SMTPAuth = true;
        work.SMTPUserID = "smtp-user";
        // Both servers point at the local machine, so the test ends with connection errors instead
        // of reaching the network.
        work.POP3Server = work.SMTPServer = "127.0.0.1";
        QVERIFY(Accounts().UpdateAccount(work));
        TfrmAccountProperties dialog("Work");
        dialog.show();
        QCOMPARE(dialog.edtEMail->text(), Q("w@example.org"));
        // SMTPAuth with its own user id shows as the own-login choice.
        QVERIFY(dialog.smtpLogin->rbSMTPOwnLogin->isChecked());
        // The same free local port is used for both servers, so each connection fails. The result
        // must then say "nothing is listening there" twice, once per server.
        const std::string port = std::to_string(fixture::FreeLocalPort());
        dialog.edtPOP3Port->setText(QString::fromStdString(port));
        dialog.edtSMTPPort->setText(QString::fromStdString(port));
        QSignalSpy finished(dialog.tester, &TAccountTester::Finished);
        QTest::mouseClick(dialog.btnTest, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
        const QString result = dialog.lblTestResult->text();
        QVERIFY2(result.count(Q("nothing is listening there")) == 2, qPrintable(result));
        // Use the POP3 login for SMTP: the own user is dropped on OK.
        dialog.smtpLogin->rbSMTPSameLogin->setChecked(true);
        dialog.edtTrustedCAFile->setText(Q("/etc/ssl/ca.pem"));
        QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const cAccount saved = Accounts().Read("Work");
        QVERIFY(saved.SMTPAuth);
        // Choosing the same login keeps SMTPAuth on but stores an empty SMTP user id.
        QCOMPARE(saved.SMTPUserID, std::string());
        // The port typed for the test is the one saved by OK.
        QCOMPARE(saved.POP3Port, port);
        QCOMPARE(saved.TrustedCAFile, std::string("/etc/ssl/ca.pem"));
        QVERIFY(sink_->texts.empty());
    }

    // The sign-in method shows and stores as the account holds it; what the window does not
    // show (the OAuth2 secret and scopes, the size limit) outlives an "OK".
    void propertiesKeepTheSignInAndWhatTheyDoNotShow() {
        cAccount work = Accounts().Read("Work");
        work.OAuth2SignIn = true;
        work.OAuth2.Provider = "google";
        work.OAuth2.ClientId = "client-1";
        work.OAuth2.ClientSecret = "secret-1";
        work.OAuth2.Scopes = "scope-1";
        work.MaxMessageSizeMB = 12;
        QVERIFY(Accounts().UpdateAccount(work));
        {
            TfrmAccountProperties dialog("Work");
            TSignInFields& fields = *dialog.signInFields;
            // Index 1 is the OAuth2 sign-in, and the provider is kept as item data rather than as
            // the shown text.
            QCOMPARE(fields.cboSignIn->currentIndex(), 1);
            QCOMPARE(fields.cboOAuth2Provider->currentData().toString(), Q("google"));
            QCOMPARE(fields.edtOAuth2ClientID->text(), Q("client-1"));
            const QString note = fields.lblOAuth2Note->text();
            QVERIFY2(note.contains(Q("client id")) && note.contains(Q("app password")),
                     qPrintable(note));
            // OK is pressed with nothing changed, so the secret, the scopes and the size limit
            // must come back as stored.
            QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        }
        cAccount saved = Accounts().Read("Work");
        QVERIFY(saved.OAuth2SignIn);
        QCOMPARE(saved.OAuth2.Provider, std::string("google"));
        QCOMPARE(saved.OAuth2.ClientId, std::string("client-1"));
        QCOMPARE(saved.OAuth2.ClientSecret, std::string("secret-1"));
        QCOMPARE(saved.OAuth2.Scopes, std::string("scope-1"));
        QCOMPARE(saved.MaxMessageSizeMB, 12);
        // An issuer of its own, then the password again.
        {
            TfrmAccountProperties dialog("Work");
            TSignInFields& fields = *dialog.signInFields;
            // The last provider entry is an issuer of the account's own. Saving it stores an empty
            // provider, the typed token URL and empty scopes.
            fields.cboOAuth2Provider->setCurrentIndex(fields.cboOAuth2Provider->count() - 1);
            Type(fields.edtOAuth2AuthorizationURL, "https://id.example.org/authorize");
            Type(fields.edtOAuth2TokenURL, "https://id.example.org/token");
            QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
        }
        saved = Accounts().Read("Work");
        QCOMPARE(saved.OAuth2.Provider, std::string());
        QCOMPARE(saved.OAuth2.TokenUrl, std::string("https://id.example.org/token"));
        QCOMPARE(saved.OAuth2.Scopes, std::string());
        {
            TfrmAccountProperties dialog("Work");
            // Index 0 turns the OAuth2 sign-in off, so the account uses its password again.
            dialog.signInFields->cboSignIn->setCurrentIndex(0);
            QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
        }
        QVERIFY(!Accounts().Read("Work").OAuth2SignIn);
        QVERIFY(sink_->texts.empty());
    }
};

// QTEST_MAIN creates the application and runs each private slot, with init and cleanup around
// every test.
QTEST_MAIN(AccountWindowsTest)
#include "AccountWindowsTest.moc"
