// What the windows say about themselves: exact titles on real windows, the tray hint, the
// count texts, and the fetch window's caption, percent figure and end of a run.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QWindow>
#include <QtTest>

#include "support/ScriptedPrompter.h"
#include "ui/MainWindowFixture.h"
#include "ui/compose/TfrmRedirectEmail.h"
#include "ui/runs/RunWindows.h"
#include "ui/startup/AppIdentity.h"
#include "ui/widgets/TfrmErrorDialog.h"

namespace {

// Counts the paint events of one widget.
class PaintCounter : public QObject {
  public:
    // Qt removes the filter on its own when the counter is destroyed, so the counter may live on
    // the stack while the widget lives longer.
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        // Returning false only observes the event: the widget still receives and handles every
        // paint.
        return false;
    }
    int paints = 0;
};

}  // namespace

// Each test gets a fresh main-window fixture through SetUp and TearDown.
class WindowTextsTest : public QObject, protected MainWindowFixture {
    Q_OBJECT
  private slots:
    void init() { SetUp(); }
    void cleanup() { TearDown(); }

    void windowsShowExactlyTheTitleTheyWereGiven() {
        SetApplicationIdentity();
        QCOMPARE(QApplication::applicationName(), QStringLiteral("Post Rider"));
        // Qt's window systems append the display name, when one was set, to every title
        // that does not end with it. None is set: the display name follows the plain name.
        QApplication::setApplicationName(QStringLiteral("probe"));
        QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("probe"));
        SetApplicationIdentity();

        Open();
        Select(npInbox);
        TfrmErrorDialog error(QStringLiteral("boom"));
        error.show();
        QVERIFY(QTest::qWaitForWindowExposed(&error));
        const std::pair<QWidget*, QString> windows[] = {
            {window_.get(), QStringLiteral("Halvorn Post Rider v3.56 - [Inbox]")},
            {&error, QStringLiteral("Post Rider - Error")}};
        // Both the widget title and the native window's title are compared, because a suffix added
        // by the window system would appear only in the latter.
        for (const auto& [widget, title] : windows) {
            QCOMPARE(widget->windowTitle(), title);
            QCOMPARE(widget->windowHandle()->title(), title);
        }
    }

    void promptsCarryTheirCaptionTitleAndDescription() {
        TfrmRedirectEmail redirect;
        TfrmPOP3Prompt pop3(QStringLiteral("work"));
        TfrmPasswordPrompt password;
        // All three prompts share the TfrmAddItemTemplate base. One table therefore checks the
        // window caption, the bold title label and the description of each.
        const struct {
            TfrmAddItemTemplate* prompt;
            const char* caption;
            const char* title;
            const char* description;
        } cases[] = {
            {&redirect, "Redirect email", "Redirect email to another address",
             "Enter the email where the email will be resent preserving all its fields."},
            {&pop3, "POP3 Prompt", "Enter POP3 Password",
             "You haven't specified a pop3 password for this account, you must enter one now."},
            {&password, "Password required", "Password-protected folder",
             "This folder is protected by a password which you need to enter now to access it"},
        };
        for (const auto& c : cases) {
            QCOMPARE(c.prompt->windowTitle(), QString::fromUtf8(c.caption));
            QCOMPARE(c.prompt->lblTitle->text(), QString::fromUtf8(c.title));
            QVERIFY(c.prompt->lblTitle->font().bold());
            QCOMPARE(c.prompt->lblDescription->text(), QString::fromUtf8(c.description));
        }
        QCOMPARE(pop3.lblAccount->text(), QStringLiteral("work"));  // whose password it is
        QCOMPARE(pop3.edtName->echoMode(), QLineEdit::Password);
        // Redirect: "Put in Unsent" is the prompt's OK; both ways out wait for an address.
        QCOMPARE(redirect.btnPutInUnsent->text(), QStringLiteral("Put in Unsent"));
        QVERIFY(redirect.btnPutInUnsent->isDefault());
        // With no address, both buttons are disabled. Setting any text enables both, and clicking
        // Send now records SendNow as the choice.
        QVERIFY(!redirect.btnSendNow->isEnabled() && !redirect.btnPutInUnsent->isEnabled());
        redirect.edtName->setText(QStringLiteral("a@example.org"));
        QVERIFY(redirect.btnSendNow->isEnabled() && redirect.btnPutInUnsent->isEnabled());
        redirect.btnSendNow->click();
        QCOMPARE(redirect.Chosen(), TfrmRedirectEmail::Choice::SendNow);
    }

    void trayHintIsTheApplicationTitleAndCountsTakeTheSingular() {
        // The tray icon option is saved to the options file before the window opens.
        IniFile ini(Locations().OptionsFile);
        WriteOption(ini, opt::DoNotShowSysTrayIcon, false);
        ini.UpdateFile();
        Store("Inbox", 1, false);
        Open();
        auto* tray = window_->findChild<QSystemTrayIcon*>();
        QVERIFY(tray);
        QCOMPARE(tray->toolTip(), QStringLiteral("Post Rider"));
        // This puts a new-mail text in the tray tooltip. Focusing the unread message at row 0 must
        // bring the tooltip back to the plain title.
        window_->SetTrayState(30, QStringLiteral("1 new email(s) - Halvorn Post Rider"));
        // Showing an unread message ends the new-mail notice.
        Select(npInbox);
        QCOMPARE(FocusedRow(), 0);
        QCOMPARE(tray->toolTip(), QStringLiteral("Post Rider"));
        // With one message, the status text uses the singular "message".
        QCOMPARE(window_->findChild<QLabel*>(QStringLiteral("StatusPanel3"))->text(),
                 QStringLiteral(" A total of 1 message, 1 unread."));
    }

    void percentFigureIsPaintedWithTheBar() {
        Open();
        TRunWindow window(window_.Program(), QStringLiteral("run"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The counter is installed only after the window is exposed, so it counts only paints
        // caused by SetProgress. A nonzero count proves the label repaints without an event loop
        // running.
        PaintCounter counter(window.lblPercent);
        // No event loop runs between the steps, as while a message streams in.
        window.SetProgress(40);
        QCOMPARE(window.ProgressBar->value(), 40);
        QCOMPARE(window.lblPercent->text(), QStringLiteral("40%"));
        QVERIFY(counter.paints > 0);
    }

    // No account is set up, so a run with an empty argument ends cleanly. The caption stays
    // unchanged, and the window is still shown 200 ms before the closing delay.
    void aCleanFetchKeepsItsCaptionAndClosesAfterAMoment() {
        Open();
        ScriptedPrompter prompter;
        QPointer<TfrmGetMail> fetch = new TfrmGetMail(window_.Program(), prompter);
        fetch->show();
        fetch->Run(std::string());
        QCOMPARE(fetch->windowTitle(), QStringLiteral("Get Mail - Halvorn Post Rider"));
        QCOMPARE(fetch->CurrOperationLabel->text(), QStringLiteral("All tasks completed."));
        QTest::qWait(TfrmGetMail::kClosingDelayMs - 200);
        QVERIFY(fetch && fetch->isVisible());
        // QPointer turns null only when the window is deleted, so this proves the window deletes
        // itself rather than merely hiding.
        QTRY_VERIFY_WITH_TIMEOUT(fetch.isNull(), 5000);
    }

    void aFetchWithErrorsNamesItsAccountBesideTheCaptionAndStaysOpen() {
        // The connection fails. The run must end with errors listed and the account label filled
        // in.
        AddAccount(1, "user", "secret", 0);  // nothing listens on port 1
        Open();
        ScriptedPrompter prompter;
        QPointer<TfrmGetMail> fetch = new TfrmGetMail(window_.Program(), prompter);
        fetch->Run(std::string());
        QCOMPARE(fetch->windowTitle(), QStringLiteral("Get Mail - Halvorn Post Rider"));
        QCOMPARE(fetch->CurrentAccountLabel->text(), QStringLiteral("Test"));
        QCOMPARE(fetch->CurrOperationLabel->text(), QStringLiteral("Finished with errors."));
        // Run makes the window visible even though show() was never called.
        QVERIFY(fetch->isVisible());
        QVERIFY(fetch->ErrorList->count() > 0);
        QTest::qWait(TfrmGetMail::kClosingDelayMs + 200);
        QVERIFY(fetch && fetch->isVisible());
        // The window stays open past the closing delay and is never deleted by itself, so the test
        // deletes it before teardown.
        delete fetch.data();
    }
};

QTEST_MAIN(WindowTextsTest)
#include "WindowTextsTest.moc"
