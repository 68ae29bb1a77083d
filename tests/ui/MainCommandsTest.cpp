// Commands of the main window driven offscreen over real mailbox files: the hang-up
// strip, the full-screen reading view and its keys, printing to PDF, saving a message as
// text, and sending "Unsent" through a real SMTP server with the send window.
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

#include "personal/cAccounts.h"
#include "transport/fixtures/SmtpServerFixture.h"
#include "ui/MainWindowFixture.h"
#include "ui/main/MessageView.h"
#include "ui/runs/RunWindows.h"
#include "ui/widgets/UiText.h"

namespace {

// Expected strip text with the given seconds left. For example, HangUpText(5) is the text right
// after a countdown starts.
QString HangUpText(int seconds) {
    return QStringLiteral("Hanging up in %1 seconds... (click to preserve connection)")
        .arg(seconds);
}

// Converts each string with ToStd, in order; an empty list gives an empty TLineList.
TLineList Lines(const QStringList& list) {
    TLineList lines;
    for (const QString& s : list) lines.push_back(ToStd(s));
    return lines;
}

// The page objects of a PDF file (its page tree nodes are "/Pages").
int PdfPageCount(const QByteArray& pdf) {
    // The negative lookahead skips "/Type /Pages", so a one-page file with its single page tree
    // node counts as 1. Converting from Latin-1 maps each byte to one character, so binary content
    // cannot break the match.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?!s)"));
    int count = 0;
    // Each next() moves past one match, so count ends as the number of page objects found.
    for (auto it = page.globalMatch(QString::fromLatin1(pdf)); it.hasNext(); it.next()) ++count;
    return count;
}

// Every entry of a folder, hidden ones included.
QStringList Entries(const std::string& folder) {
    // Used to snapshot a folder before and after a failed save. Any file left behind, hidden ones
    // included, changes the list.
    return QDir(ToQ(folder))
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Counts the send windows that were shown while it lives.
class SendWindowWatch : public QObject {
  public:
    // An application-wide filter sees the Show event of every widget. Removing it in the
    // destructor stops counting once the watch goes out of scope.
    SendWindowWatch() { qApp->installEventFilter(this); }
    ~SendWindowWatch() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Always returns false, so every event continues normally and the filter only counts.
        if (event->type() == QEvent::Show && qobject_cast<TfrmSendMail*>(watched)) ++shown;
        return false;
    }
    int shown = 0;
};

// Send windows that currently exist as top-level widgets, shown or hidden. The list becomes empty
// only after they are destroyed, which the send tests wait for.
QList<TfrmSendMail*> SendWindows() {
    QList<TfrmSendMail*> windows;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* send = qobject_cast<TfrmSendMail*>(w)) windows.append(send);
    }
    return windows;
}

// A message of the account "Test" as it waits in "Unsent".
cPR3Message Outgoing(const std::string& subject, const std::string& to) {
    // pr3m_Init runs first, so every field not set below keeps its initial value. The account,
    // sender and addresses make the message ready to go out from account "Test".
    cPR3Message rec;
    pr3m_Init(rec);
    rec.Account = "Test";
    rec.Subject = subject;
    rec.SendTo = to;
    rec.From = "Me <me@example.org>";
    rec.FromName = "Me";
    rec.FromEmail = "me@example.org";
    rec.Date = 45000;
    rec.IsRead = true;
    rec.Body = {"Body of " + subject};
    return rec;
}

}  // namespace

// As in the other UI test, init and cleanup give each test function and data row a fresh fixture
// and window.
class MainCommandsTest : public QObject, protected MainWindowFixture {
    Q_OBJECT
  private slots:
    void init() { SetUp(); }
    void cleanup() { TearDown(); }

    // Starting shows the strip at 5 seconds. Each text from 4 down to 1 must appear within 5 s
    // while the strip stays visible. After that the strip hides and the one-second timer is
    // stopped, not left ticking.
    void hangUpStripCountsDownAndEndsAtZero() {
        Open();
        // The repeating timer must exist before any countdown starts, since the helper finds it
        // among the window's children.
        QVERIFY(HangUpTimer());
        window_->StartHangUpCountdown();
        QVERIFY(Strip()->isVisible());
        QCOMPARE(StripText()->text(), HangUpText(5));
        QVERIFY(HangUpTimer()->isActive());
        for (int n = 4; n >= 1; --n) {
            // QTRY_COMPARE_WITH_TIMEOUT keeps the event loop running until the text matches or
            // 5000 ms pass. That leaves room around a one-second tick.
            QTRY_COMPARE_WITH_TIMEOUT(StripText()->text(), HangUpText(n), 5000);
            QVERIFY(Strip()->isVisible());
        }
        QTRY_VERIFY_WITH_TIMEOUT(!Strip()->isVisible(), 5000);
        // The hang-up happens once: nothing keeps ticking.
        QVERIFY(!HangUpTimer()->isActive());
    }

    // The two ways of stopping a countdown: a call from the window, or a click on the strip's
    // label.
    void hangUpStripStopsWithoutHangingUp_data() {
        QTest::addColumn<bool>("click");
        QTest::newRow("the window stops it") << false;
        QTest::newRow("a click on its text") << true;
    }
    void hangUpStripStopsWithoutHangingUp() {
        QFETCH(bool, click);
        Open();
        window_->StartHangUpCountdown();
        // Waiting for 4 seconds left proves the timer has ticked once, so the stop happens
        // mid-countdown.
        QTRY_COMPARE_WITH_TIMEOUT(StripText()->text(), HangUpText(4), 5000);
        if (click) {
            QTest::mouseClick(StripText(), Qt::LeftButton);
        } else {
            window_->StopHangUpCountdown();
        }
        QVERIFY(!Strip()->isVisible());
        QVERIFY(!HangUpTimer()->isActive());
        // A new countdown starts over.
        window_->StartHangUpCountdown();
        QVERIFY(Strip()->isVisible());
        QCOMPARE(StripText()->text(), HangUpText(5));
        window_->StopHangUpCountdown();
    }

    // Sent Items is empty, so neither the toolbar command nor Return in the list may enter full
    // screen.
    void fullScreenViewNeedsAMessage() {
        Open();
        Select(npSentItems);
        QCOMPARE(Model().rowCount(), 0);
        QVERIFY(!window_->tbViewFullScreen->isEnabled());
        QTest::keyClick(List(), Qt::Key_Return);
        QVERIFY(!window_->View().FullScreen());
    }

    void fullScreenViewStepsThroughTheListAndReturns() {
        Store("Inbox", 3, true);
        Open();
        // Keyboard checks need an active window; otherwise focus and key events would not reach
        // the list.
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        Select(npInbox);
        TMessageView& view = window_->View();
        List()->setFocus();
        QCOMPARE(FocusedRow(), 0);
        QTest::keyClick(List(), Qt::Key_Return);
        QVERIFY(view.FullScreen());
        // The body panel covers the window; the strip follows "Show headers when maximized".
        QVERIFY(!view.isAncestorOf(view.BodyPanel()));
        QVERIFY(view.BodyPanel()->isVisible());
        QVERIFY(!List()->isVisible());
        QVERIFY(!HeadersStrip()->isVisible());
        QTRY_VERIFY(view.Viewer()->hasFocus());

        // Display order is newest first: row r shows message 2 - r. The ends stop the steps.
        struct Step {
            Qt::Key key;
            int row;
        };
        // Starting at row 0 (message 2), Down goes to row 1 (message 1) and then row 2 (message
        // 0). A third Down stays at 2, Up returns to 1 and then 0, and a last Up stays at 0.
        const Step steps[] = {{Qt::Key_Down, 1}, {Qt::Key_Down, 2}, {Qt::Key_Down, 2},
                              {Qt::Key_Up, 1},   {Qt::Key_Up, 0},   {Qt::Key_Up, 0}};
        for (const Step& step : steps) {
            // Keys go to whichever widget has focus, as a user's keys would.
            QTest::keyClick(QApplication::focusWidget(), step.key, Qt::AltModifier);
            const int n = 2 - step.row;
            QCOMPARE(FocusedRow(), step.row);
            QCOMPARE(view.SubjectText(), QStringLiteral("Subject %1").arg(n));
            QVERIFY(
                view.Viewer()->toPlainText().contains(QStringLiteral("Body of message %1").arg(n)));
            QVERIFY(view.FullScreen());
        }

        // Checking the option must show the header strip in full screen as well.
        view.actShowHeadersMax->setChecked(true);
        QVERIFY(HeadersStrip()->isVisible());
        // The keys still work after a click into the header strip (to select its text).
        auto* subject = HeadersStrip()->findChild<QLabel*>(QStringLiteral("lnlPnlHeaders_Subject"));
        QTest::mouseClick(subject, Qt::LeftButton);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down, Qt::AltModifier);
        QCOMPARE(FocusedRow(), 1);
        QCOMPARE(view.SubjectText(), QStringLiteral("Subject 1"));
        // Escape leaves full screen, puts the body panel back into the view and returns focus to
        // the list.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!view.FullScreen());
        QVERIFY(view.isAncestorOf(view.BodyPanel()));
        QVERIFY(List()->isVisible());
        QVERIFY(HeadersStrip()->isVisible());
        QTRY_VERIFY(List()->hasFocus());

        // The toolbar button switches both ways; the strip now shows in full screen too.
        window_->tbViewFullScreen->trigger();
        QVERIFY(view.FullScreen());
        QVERIFY(HeadersStrip()->isVisible());
        window_->tbViewFullScreen->trigger();
        QVERIFY(!view.FullScreen());
        QVERIFY(view.isAncestorOf(view.BodyPanel()));

        // The check of "Show headers when maximized" is kept for the next start.
        QVERIFY(window_->close());
        QVERIFY(ReadOption(opt::ShowHeadersWhenMaximized));
        Open();
        QVERIFY(window_->View().actShowHeadersMax->isChecked());
    }

    void deleteInFullScreenViewMovesTheShownMessageToTrash() {
        Store("Inbox", 3, true);
        Open();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        Select(npInbox);
        window_->tbViewFullScreen->trigger();
        QTRY_VERIFY(window_->View().Viewer()->hasFocus());
        // Delete removes the shown message (row 0, message 2). The list drops to two rows, Trash
        // gets one item, and the view stays in full screen on the next message, Subject 1.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
        QCOMPARE(Model().rowCount(), 2);
        QCOMPARE(ItemCount("Trash"), 1);
        QVERIFY(window_->View().FullScreen());
        QCOMPARE(window_->View().SubjectText(), QStringLiteral("Subject 1"));
    }

    // Plain and HTML bodies, each with 3 lines and with 400 lines. Only the 400-line bodies are
    // expected to need more than one page.
    void printWritesAPdf_data() {
        QTest::addColumn<bool>("html");
        QTest::addColumn<int>("bodyLines");
        QTest::addColumn<bool>("severalPages");
        QTest::newRow("plain text") << false << 3 << false;
        QTest::newRow("plain text longer than a page") << false << 400 << true;
        QTest::newRow("html") << true << 3 << false;
        QTest::newRow("html longer than a page") << true << 400 << true;
    }
    void printWritesAPdf() {
        QFETCH(bool, html);
        QFETCH(int, bodyLines);
        QFETCH(bool, severalPages);
        // Starts from a stored test message and replaces its body with numbered lines. For HTML
        // each line is wrapped in <p>, so each one is its own paragraph.
        cPR3Message rec = TestMessage(1, true);
        rec.IsHtml = html;
        rec.Body.clear();
        for (int i = 0; i < bodyLines; ++i) {
            const std::string line = "Line " + std::to_string(i);
            rec.Body.push_back(html ? "<p>" + line + "</p>" : line);
        }
        QVERIFY(!Store("Inbox", rec).empty());
        Open();
        Select(npInbox);
        const QString file = ToQ(dir_->file("message.pdf"));
        // Prints straight to a PDF file with no print dialog, at high resolution.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        window_->PrintFocusedMessage(printer);
        // ReadPdf returns an empty array if the file cannot be opened, which then fails the %PDF
        // check.
        const QByteArray pdf = ReadPdf(file);
        QVERIFY(pdf.startsWith("%PDF"));
        const int pages = PdfPageCount(pdf);
        QVERIFY2(pages >= 1, qPrintable(QString::number(pages)));
        // Only whether there is more than one page is compared, so the exact page count does not
        // matter.
        QCOMPARE(pages > 1, severalPages);
    }

    void printingToAFileThatCannotBeWrittenIsReported() {
        Store("Inbox", 1, true);
        Open();
        Select(npInbox);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        // The folders in this path do not exist, so the PDF cannot be written and exactly one
        // report must reach the sink.
        printer.setOutputFileName(ToQ(dir_->file("no/such/folder/message.pdf")));
        window_->PrintFocusedMessage(printer);
        QCOMPARE(sink_->texts.size(), size_t(1));
        sink_->texts.clear();
    }

    // The saved file holds each header line, then two empty lines, then each body line, every line
    // ending in CRLF. With no headers the file starts with the two empty lines. A longer existing
    // file must be replaced as a whole.
    void saveAsWritesHeadersTwoEmptyLinesAndTheBody_data() {
        QTest::addColumn<QStringList>("headers");
        QTest::addColumn<QStringList>("body");
        QTest::addColumn<QByteArray>("before");  // the file there already, if any
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("headers and body")
            << QStringList{QStringLiteral("From: Ann <ann@example.org>"),
                           QStringLiteral("Subject: Saved"), QStringLiteral("X-Mailer: Test")}
            << QStringList{QStringLiteral("Dear Bob,"), QString(),
                           QStringLiteral("  Gr") + QChar(0xFC) + QChar(0xDF) + QStringLiteral("e")}
            << QByteArray()
            << QByteArray(
                   "From: Ann <ann@example.org>\r\nSubject: Saved\r\nX-Mailer: Test\r\n"
                   "\r\n\r\n"
                   "Dear Bob,\r\n\r\n  Gr\xc3\xbc\xc3\x9f"
                   "e\r\n");
        QTest::newRow("no stored headers")
            << QStringList() << QStringList{QStringLiteral("Only the body")} << QByteArray()
            << QByteArray("\r\n\r\nOnly the body\r\n");
        // The old file is 4096 bytes, far longer than the new text. The expected bytes have no
        // trailing 'z', so the file must be cut to the new length.
        QTest::newRow("over a longer file")
            << QStringList{QStringLiteral("Subject: Short")} << QStringList{QStringLiteral("x")}
            << QByteArray(4096, 'z') << QByteArray("Subject: Short\r\n\r\n\r\nx\r\n");
    }
    void saveAsWritesHeadersTwoEmptyLinesAndTheBody() {
        QFETCH(QStringList, headers);
        QFETCH(QStringList, body);
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, expected);
        cPR3Message rec = TestMessage(1, true);
        rec.Headers = Lines(headers);
        rec.Body = Lines(body);
        QVERIFY(!Store("Inbox", rec).empty());
        const std::string file = dir_->file("saved.txt");
        // A file is written beforehand only for rows that carry one.
        if (!before.isEmpty()) WriteTestFile(file, before.toStdString());
        Open();
        Select(npInbox);
        QVERIFY(window_->SaveFocusedMessageAs(ToQ(file)));
        QCOMPARE(QByteArray::fromStdString(ReadWholeFile(file)), expected);
    }

    void saveMessageAsProposesTheSubjectAsATextFile() {
        cPR3Message rec = TestMessage(1, true);
        rec.Subject = "Re: a/b?";
        rec.Headers = {"Subject: Re: a/b?"};
        QVERIFY(!Store("Inbox", rec).empty());
        Open();
        Select(npInbox);
        QString proposed;
        QTimer answer;
        // The file dialog is modal and opens inside trigger(), so this timer polls every 20 ms.
        // Once the dialog exists, the timer stops itself, records the proposed name, types a path
        // into the name field and accepts.
        connect(&answer, &QTimer::timeout, this, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            // Ticks before the dialog opens return without doing anything.
            if (!dialog) return;
            answer.stop();
            proposed = dialog->selectedFiles().value(0);
            // Typed as the user does: selectFile() leaves a focused name field alone.
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (!name) {
                dialog->reject();
                return;
            }
            name->setText(ToQ(dir_->file("chosen")));
            // Calls accept through the meta-object by name, the same slot an OK click would reach.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        answer.start(20);
        // The dialog starts in the working folder: keep anything it writes in the test's.
        const QString working = QDir::currentPath();
        QDir::setCurrent(ToQ(dir_->path()));
        window_->mnuSaveMessageAs->trigger();
        QDir::setCurrent(working);
        // The subject without the characters a file name cannot hold, and the text extension,
        // which a chosen name without one gets too.
        QCOMPARE(QFileInfo(proposed).fileName(), QStringLiteral("Re ab.txt"));
        QVERIFY(QFile::exists(ToQ(dir_->file("chosen.txt"))));
        QCOMPARE(ReadWholeFile(dir_->file("chosen.txt")),
                 std::string("Subject: Re: a/b?\r\n\r\n\r\nBody of message 1\r\n"));
    }

    // Three targets that cannot be written: a path that is already a folder, a path through a
    // plain file, and a folder without write permission.
    void saveAsIntoAnUnwritablePlaceReportsAndLeavesNothing_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("the name of a folder") << QStringLiteral("folder");
        QTest::newRow("inside a file") << QStringLiteral("file");
        QTest::newRow("a read-only folder") << QStringLiteral("read-only");
    }
    void saveAsIntoAnUnwritablePlaceReportsAndLeavesNothing() {
        QFETCH(QString, kind);
        // The superuser ignores permission bits, so the read-only row could not fail and is
        // skipped.
        if (kind == QLatin1String("read-only") && ::geteuid() == 0) {
            QSKIP("the superuser writes into read-only folders");
        }
        const std::string place = dir_->file("place");
        // The target is always place/message.txt. The folder row makes a directory of that name,
        // the file row makes place a plain file, and the read-only row sets place to mode 0555.
        std::string target = place + "/message.txt";
        if (kind == QLatin1String("file")) {
            WriteTestFile(place, "a file");
        } else {
            QVERIFY(ForceDirectories(place));
            if (kind == QLatin1String("folder")) QVERIFY(ForceDirectories(target));
            if (kind == QLatin1String("read-only")) QCOMPARE(::chmod(place.c_str(), 0555), 0);
        }
        Store("Inbox", 1, true);
        Open();
        Select(npInbox);
        // Snapshots taken before the save: a failed save must leave both folders exactly as they
        // were.
        const QStringList top = Entries(dir_->path());
        const QStringList inside = Entries(place);
        QVERIFY(!window_->SaveFocusedMessageAs(ToQ(target)));
        ::chmod(place.c_str(), 0755);
        QCOMPARE(sink_->texts.size(), size_t(1));
        const std::string& report = sink_->texts[0];
        // Only the frame of the report is checked, the quoted text at the start and the fixed
        // ending. The error text inside the quotes differs from row to row.
        QVERIFY2(report.starts_with("'") &&
                     report.ends_with("' has occured while saving message to disk."),
                 report.c_str());
        sink_->texts.clear();
        QCOMPARE(Entries(dir_->path()), top);
        QCOMPARE(Entries(place), inside);
    }

    // Full path through a real SMTP server. One message leaves Unsent and arrives with its sender,
    // recipient, subject and body, and it is filed in Sent Items. Exactly one send window is
    // shown; it reports completion at 100% and closes itself. The status panel gives the count.
    void sendUnsentDeliversAndFilesTheMessage() {
        SmtpServerFixture server;
        // The last argument is the local server's port.
        AddAccount(110, "me", "", server.Port());
        QVERIFY(!Store("Unsent", Outgoing("Hello there", "you@example.org")).empty());
        Open();
        Select(npUnsent);
        QCOMPARE(Model().rowCount(), 1);
        SendWindowWatch watch;
        QVERIFY(window_->mnuSendUnsent->isVisible());
        window_->mnuSendUnsent->trigger();
        // The send runs while the event loop turns, so the test polls for up to 20 s.
        QTRY_COMPARE_WITH_TIMEOUT(server.Received().size(), size_t(1), 20000);
        const SmtpServerFixture::Stored stored = server.Received()[0];
        QCOMPARE(stored.mailFrom, std::string("me@example.org"));
        QCOMPARE(stored.rcptTos, std::vector<std::string>{"you@example.org"});
        QVERIFY(stored.data.find("Subject: Hello there\r\n") != std::string::npos);
        QVERIFY(stored.data.find("\r\n\r\nBody of Hello there\r\n") != std::string::npos);
        QTRY_COMPARE_WITH_TIMEOUT(ItemCount("Unsent"), 0, 20000);
        QCOMPARE(ItemCount("Sent Items"), 1);
        QCOMPARE(Model().rowCount(), 0);  // the shown "Unsent" follows
        QCOMPARE(watch.shown, 1);
        // "All tasks completed." with the bar full, then a clean run closes its window.
        QTRY_VERIFY_WITH_TIMEOUT(
            !SendWindows().isEmpty() && SendWindows()[0]->CurrOperationLabel->text() ==
                                            QStringLiteral("All tasks completed."),
            20000);
        QCOMPARE(SendWindows()[0]->lblPercent->text(), QStringLiteral("100%"));
        QTRY_VERIFY_WITH_TIMEOUT(SendWindows().isEmpty(), 10000);
        QCOMPARE(StatusPanel(1), QStringLiteral(" 1 email(s) sent."));
    }

    // The server refuses the recipient. The send window must stay open on its error tab with one
    // error carrying the code. Nothing may arrive at the server, and the message must stay in
    // Unsent and in the shown list.
    void refusedRecipientKeepsTheMessageAndShowsTheError() {
        SmtpServerFixture::Options options;
        options.refusedRecipients = {"nobody@example.org"};
        SmtpServerFixture server(options);
        AddAccount(110, "me", "", server.Port());
        QVERIFY(!Store("Unsent", Outgoing("Refused", "nobody@example.org")).empty());
        Open();
        Select(npUnsent);
        window_->mnuSendUnsent->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(
            SendWindows().size() == 1 && SendWindows()[0]->ErrorList->count() > 0, 20000);
        TfrmSendMail* send = SendWindows()[0];
        QCOMPARE(send->ErrorList->count(), 1);
        QVERIFY2(send->ErrorList->item(0)->text().startsWith(QStringLiteral("Err #550: ")),
                 qPrintable(send->ErrorList->item(0)->text()));
        QVERIFY(send->isVisible());
        QCOMPARE(send->findChild<QTabWidget*>()->currentWidget(), send->ErrorList);
        QCOMPARE(StatusPanel(1), QStringLiteral("Error sending mail"));
        QVERIFY(server.Received().empty());
        QCOMPARE(ItemCount("Unsent"), 1);
        QCOMPARE(ItemCount("Sent Items"), 0);
        QCOMPARE(Model().rowCount(), 1);
        // Closing the main window closes the send window that kept its errors.
        QVERIFY(window_->close());
        QTRY_VERIFY_WITH_TIMEOUT(SendWindows().isEmpty(), 10000);
    }

  private:
    // The strip is found by object name; its text is the first QLabel inside it.
    QWidget* Strip() { return window_->findChild<QWidget*>(QStringLiteral("HangUpPanel")); }
    QLabel* StripText() { return Strip()->findChild<QLabel*>(); }
    // The window's one repeating one-second timer.
    QTimer* HangUpTimer() {
        // Only direct children are searched, so timers deeper in the window are not considered.
        // The first repeating 1000 ms timer is returned, or null if there is none.
        for (QTimer* t : window_->findChildren<QTimer*>(Qt::FindDirectChildrenOnly)) {
            if (!t->isSingleShot() && t->interval() == 1000) return t;
        }
        return nullptr;
    }
    QWidget* HeadersStrip() {
        return window_->findChild<QWidget*>(QStringLiteral("MessageHeadersPanel"));
    }
    // Text of a numbered status label. For example, StatusPanel(1) reads the label named
    // StatusPanel1.
    QString StatusPanel(int n) {
        return window_->findChild<QLabel*>(QStringLiteral("StatusPanel%1").arg(n))->text();
    }
    // Gives an empty array when the file cannot be opened, so callers can check the content
    // without a separate failure path.
    static QByteArray ReadPdf(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// QTEST_MAIN supplies main with an application object. The moc include is needed because the
// Q_OBJECT class and the helper types live in this .cpp.
QTEST_MAIN(MainCommandsTest)
#include "MainCommandsTest.moc"
