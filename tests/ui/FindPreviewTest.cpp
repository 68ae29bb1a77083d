// The find window and the preview window, driven offscreen over real mailbox files and a
// real POP3 server: searching while the window stays usable, opening what was found, and
// previewing a server mailbox (list, sort, erase ticked, download chosen).
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include "mime/TZavMsg.h"
#include "store/MessageConversion.h"
#include "support/ScriptedPrompter.h"
#include "transport/fixtures/DovecotFixture.h"
#include "ui/MainWindowFixture.h"
#include "ui/find/TfrmFindMessage.h"
#include "ui/runs/PreviewListModel.h"
#include "ui/runs/TfrmPreviewMail.h"
#include "ui/widgets/UiText.h"

namespace {

// Parses raw text and converts it into a stored record, so its headers and encoded body are
// decoded as they would be for received mail.
cPR3Message Parsed(const std::string& raw) {
    TZavMsg msg;
    msg.ParseRaw(raw);
    return ConvertMessage(std::move(msg), "Test").Record;
}

// Builds a complete CRLF message in which only the subject varies, so the preview's subject column
// tells the messages apart.
std::string ServerMessage(const std::string& subject) {
    return "From: Ann <ann@example.org>\r\nTo: me@example.org\r\nSubject: " + subject +
           "\r\nDate: Mon, 7 Dec 2026 10:00:00 +0000\r\n\r\nHello.\r\n";
}

QStringList Texts(std::initializer_list<const char*> texts) {
    QStringList out;
    for (const char* t : texts) out << QString::fromUtf8(t);
    return out;
}

// Reads one column of each top-level row in the model's row order. On a sorting view model, it
// therefore returns the sorted order.
QStringList Column(const QAbstractItemModel& model, int column, int role = Qt::DisplayRole) {
    QStringList out;
    for (int r = 0; r < model.rowCount(); ++r) {
        out << model.index(r, column).data(role).toString();
    }
    return out;
}

}  // namespace

class FindPreviewTest : public QObject, public MainWindowFixture {
    Q_OBJECT

    TfrmFindMessage* OpenFind() {
        // The window is found as a child after the command. The first test shows that a second
        // trigger returns the same window.
        window_->Actions().Action("mnuFindMessage")->trigger();
        return window_->findChild<TfrmFindMessage*>();
    }
    static void Search(TfrmFindMessage& find, const QString& text) {
        find.edtCriteria->setText(text);
        QTest::mouseClick(find.btnBeginSearch, Qt::LeftButton);
        // The search runs in the background, so the helper waits up to 10 s for it to end before
        // the results are read.
        QTRY_VERIFY_WITH_TIMEOUT(!find.Searching(), 10000);
    }

  private slots:
    void init() { SetUp(); }
    void cleanup() { TearDown(); }

    void beginSearchNeedsTextAndAField() {
        Open();
        TfrmFindMessage* find = OpenFind();
        QVERIFY(find);
        QCOMPARE(find->windowTitle(), QStringLiteral("Find Message"));
        // Begin stays disabled until there is text and at least one field ticked. Subject is the
        // field ticked at first.
        QVERIFY(!find->btnBeginSearch->isEnabled());
        find->edtCriteria->setText(QStringLiteral("x"));
        QVERIFY(find->btnBeginSearch->isEnabled());
        find->chkSearchSubject->setChecked(false);
        QVERIFY(!find->btnBeginSearch->isEnabled());
        find->chkSearchBody->setChecked(true);
        QVERIFY(find->btnBeginSearch->isEnabled());
        // One window at a time: the command brings the open one forward.
        QCOMPARE(OpenFind(), find);
        QCOMPARE(window_->findChildren<TfrmFindMessage*>().size(), 1);
    }

    void findsAcrossAFolderInDecodedBodiesAndOpensTheMessage() {
        // Three Inbox messages are stored, plus one in the nested folder Old.FLD/Deep whose body
        // is quoted-printable UTF-8.
        Store("Inbox", 3, false);
        const std::string key =
            Store("Old.FLD/Deep", Parsed("From: Bob <bob@example.org>\r\nSubject: Summer plans\r\n"
                                         "Content-Type: text/plain; charset=UTF-8\r\n"
                                         "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
                                         "Un bel =C3=A9t=C3=A9 au lac, SUBJECT 1 aside.\r\n"));
        QVERIFY(!key.empty());
        Open();
        TfrmFindMessage* find = OpenFind();
        // The search starts at the tree root by default, which covers every folder.
        QCOMPARE(find->lstFolders->currentItem()->text(0), ToQ(window_->Tree().Root()->Text));
        find->chkSearchBody->setChecked(true);
        // Upper-case "ÉTÉ" must match the decoded "été" in the body, so the body is decoded and
        // compared without case by default.
        Search(*find, QStringLiteral("ÉTÉ"));
        QCOMPARE(find->windowTitle(), QStringLiteral("Find Message - Search Done"));
        // Only the Deep message is found. Its row shows the folder's last name part, the subject
        // and the sender's display name.
        QCOMPARE(find->ResultsList->topLevelItemCount(), 1);
        QTreeWidgetItem* row = find->ResultsList->topLevelItem(0);
        QCOMPARE(row->text(0), QStringLiteral("Deep"));
        QCOMPARE(row->text(1), QStringLiteral("Summer plans"));
        QCOMPARE(row->text(2), QStringLiteral("Bob"));

        // Without case the subject and the body both find "subject 1"; with case only
        // the subjects do. The list stays sorted by folder, descending.
        Search(*find, QStringLiteral("subject 1"));
        // Two hits: the Inbox message by its subject and the Deep message by its body, which
        // contains "SUBJECT 1".
        QCOMPARE(find->ResultsList->topLevelItemCount(), 2);
        QCOMPARE(find->ResultsList->topLevelItem(0)->text(0), QStringLiteral("Inbox"));
        QCOMPARE(find->ResultsList->topLevelItem(1)->text(0), QStringLiteral("Deep"));
        find->chkCaseSensitive->setChecked(true);
        Search(*find, QStringLiteral("Subject 1"));
        // The case-sensitive "Subject 1" misses the upper-case body text, leaving only the Inbox
        // subject.
        QCOMPARE(find->ResultsList->topLevelItemCount(), 1);

        // Double-clicking a result selects its mailbox node and focuses the message in the list.
        emit find->ResultsList->itemDoubleClicked(find->ResultsList->topLevelItem(0), 0);
        QCOMPARE(window_->SelectedNode(), Node(npInbox));
        QVERIFY(FocusedRow() >= 0);
        QCOMPARE(Model().Row(FocusedRow()).Subject, std::string("Subject 1"));

        find->resize(500, 520);
        find->close();
        QTRY_VERIFY(window_->findChildren<TfrmFindMessage*>().isEmpty());
        // Closing stores the width in the options file under FindWnd. QTRY waits until the window
        // has left the main window's children.
        QCOMPARE(IniFile(Locations().OptionsFile).ReadInteger("FindWnd", "Width", 0), 500);

        // Esc closes it the same way.
        find = OpenFind();
        find->resize(520, 520);
        QTest::keyClick(find, Qt::Key_Escape);
        QTRY_VERIFY(window_->findChildren<TfrmFindMessage*>().isEmpty());
        QCOMPARE(IniFile(Locations().OptionsFile).ReadInteger("FindWnd", "Width", 0), 520);
    }

    // Mailboxes made after the window opened are searched; a protected one asks for its
    // password and, without one, is left out with a note instead of an error.
    void aNewMailboxIsSearchedAndAProtectedOneAsksForItsPassword() {
        Store("Inbox", 2, false);
        // The window is rebuilt with a scripted prompter, so password prompts are recorded and
        // answered from its texts.
        ScriptedPrompter prompter;
        window_ = std::make_unique<TProgram>(TProgramParts{&prompter});
        window_->show();
        TfrmFindMessage* find = OpenFind();
        TFolderNode& root = *window_->Tree().Root();
        // Later and Locked are both added after the find window opened. Locked holds message 7
        // behind the password "secret".
        QVERIFY(window_->Tree().AddMailbox(root, "Later"));
        QVERIFY(!Store("Later", TestMessage(5, false)).empty());
        TFolderNode* locked = AddProtectedMailbox("Locked", 7, "secret");
        QVERIFY(locked);
        const auto subjects = [find] {
            QStringList out;
            for (int i = 0; i < find->ResultsList->topLevelItemCount(); ++i)
                out << find->ResultsList->topLevelItem(i)->text(1);
            out.sort();
            return out;
        };

        Search(*find, QStringLiteral("Subject"));
        // With no scripted text, the prompt gives no password. Locked is skipped and named in the
        // note rather than reported as an error.
        QCOMPARE(prompter.asked, std::vector<std::string>{"Locked - password"});
        QCOMPARE(subjects(), Texts({"Subject 0", "Subject 1", "Subject 5"}));
        QVERIFY(find->lblNotSearched->isVisibleTo(find));
        QCOMPARE(find->lblNotSearched->text(),
                 QStringLiteral(
                     "The mailbox 'Locked' is protected by a password and was not searched."));

        // Once the password is given, the second search also finds Subject 7 and hides the note.
        prompter.texts = {"secret"};
        Search(*find, QStringLiteral("Subject"));
        QCOMPARE(subjects(), Texts({"Subject 0", "Subject 1", "Subject 5", "Subject 7"}));
        QVERIFY(!find->lblNotSearched->isVisibleTo(find));
        find->close();
    }

    void previewListsSortsErasesTickedAndDownloadsChosen() {
        DovecotFixture server;
        // Messages are added out of order on purpose. The preview must first list them in server
        // order, starting with m3.
        for (const char* s : {"m3", "m1", "m5", "m2", "m4"}) server.AddMessage(ServerMessage(s));
        AddAccount(server.Pop3Port(), server.User(), server.Password(), 0);
        Open();
        // Yes answers the erase confirmation.
        ScriptedPrompter prompter(PromptAnswer::Yes);
        {
            TfrmPreviewMail preview(prompter);
            QVERIFY(preview.HasAccounts());
            preview.show();
            QVERIFY(QTest::qWaitForWindowExposed(&preview));
            // Checks the preview model's consistency while rows are fetched, sorted and erased.
            QAbstractItemModelTester tester(&preview.Model());
            QTest::mouseClick(preview.btnFetchHeaders, Qt::LeftButton);
            QCOMPARE(preview.StatusLabel->text(), QStringLiteral("All headers retrieved."));
            QAbstractItemModel& view = *preview.lstEmails->model();
            QCOMPARE(Column(view, pcSubject), Texts({"m3", "m1", "m5", "m2", "m4"}));
            QCOMPARE(Column(view, pcFrom).first(), QStringLiteral("Ann <ann@example.org>"));
            // Sorting happens in the view's model, so from here on the view rows differ from the
            // server order.
            preview.lstEmails->sortByColumn(pcSubject, Qt::DescendingOrder);
            QCOMPARE(Column(view, pcSubject), Texts({"m5", "m4", "m3", "m2", "m1"}));
            // Ticking view rows 0 and 2 (m5, m3) erases messages 3 and 1.
            for (int r : {0, 2}) {
                // A click on a row's subject cell ticks that row. The tick column's sort role then
                // reads "1" for view rows 0 and 2.
                const QRect rect = preview.lstEmails->visualRect(view.index(r, pcSubject));
                QTest::mouseClick(preview.lstEmails->viewport(), Qt::LeftButton, {}, rect.center());
            }
            QCOMPARE(Column(view, pcTick, kPreviewSortRole), Texts({"1", "0", "1", "0", "0"}));
            QTest::mouseClick(preview.btnDeleteSelectedMessages, Qt::LeftButton);
            // The erase asks for one confirmation in total, not one per message.
            QCOMPARE(prompter.asked.size(), size_t(1));
            // m5 and m3 are gone, and the descending order is kept.
            QCOMPARE(Column(view, pcSubject), Texts({"m4", "m2", "m1"}));
            QCOMPARE(preview.StatusLabel->text(), QStringLiteral("Done erasing flagged emails."));
            QTest::mouseClick(preview.btnDisconnect, Qt::LeftButton);
            // A POP3 server removes marked messages only when the session ends, so the count is
            // checked after Disconnect.
            QCOMPARE(server.MessageCount(), size_t(3));
        }

        // Through the main window's command: choose m2 and m4 and they are fetched.
        bool chose = false;
        // The preview opens modal and the trigger below blocks until it closes. The clicks
        // therefore run from a zero-delay timer inside that modal loop.
        QTimer::singleShot(0, this, [&] {
            auto* preview = qobject_cast<TfrmPreviewMail*>(QApplication::activeModalWidget());
            QVERIFY(preview);
            QTest::mouseClick(preview->btnFetchHeaders, Qt::LeftButton);
            // After the erase the server order is m1, m2, m4, so ticking rows 1 and 2 chooses m2
            // and m4.
            QCOMPARE(Column(preview->Model(), pcSubject), Texts({"m1", "m2", "m4"}));
            preview->Session().ToggleTick(1);
            preview->Session().ToggleTick(2);
            QTest::mouseClick(preview->btnDownloadSelected, Qt::LeftButton);
            chose = true;
        });
        Select(npInbox);
        window_->Actions().Action("mnuPreviewMail")->trigger();
        // chose confirms that the timer body ran before the modal call returned.
        QVERIFY(chose);
        // Downloading finishes in the background, so the test waits up to 20 s for both rows to
        // reach the Inbox.
        QTRY_COMPARE_WITH_TIMEOUT(Model().rowCount(), 2, 20000);
        std::vector<std::string> fetched = {Model().Row(0).Subject, Model().Row(1).Subject};
        // The subjects are sorted because the test does not fix the order in which the two
        // messages arrive.
        std::sort(fetched.begin(), fetched.end());
        QCOMPARE(fetched, (std::vector<std::string>{"m2", "m4"}));
        // close() is retried until the window accepts closing.
        QTRY_VERIFY_WITH_TIMEOUT(window_->close(), 10000);
    }

    void aMessageWithoutDateShowsNoDate() {
        DovecotFixture server;
        server.AddMessage(ServerMessage("dated"));
        // This message has no Date header at all.
        server.AddMessage("From: ann@example.org\r\nSubject: undated\r\n\r\nHello.\r\n");
        AddAccount(server.Pop3Port(), server.User(), server.Password(), 0);
        Open();
        ScriptedPrompter prompter(PromptAnswer::Yes);
        TfrmPreviewMail preview(prompter);
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        QTest::mouseClick(preview.btnFetchHeaders, Qt::LeftButton);
        QCOMPARE(Column(preview.Model(), pcSubject), Texts({"dated", "undated"}));
        const QStringList dates = Column(preview.Model(), pcDate);
        QVERIFY(!dates[0].isEmpty());
        // The missing date shows as an empty cell, with no placeholder text.
        QCOMPARE(dates[1], QString());
        QTest::mouseClick(preview.btnDisconnect, Qt::LeftButton);
    }
};

QTEST_MAIN(FindPreviewTest)
#include "FindPreviewTest.moc"
