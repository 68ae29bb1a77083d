// The main window keeps what the user did: read marks and the sort order reach the disk
// a short while after the change (no close needed), mailboxes and folders look
// different, and a message saved as a .eml file is the message itself.
#include <QDrag>
#include <QHeaderView>
#include <QIcon>

#include "app/ColumnLayout.h"
#include "store/StoreTestSupport.h"
#include "ui/MainWindowFixture.h"
#include "ui/main/FolderTreeModel.h"
#include "ui/main/MainAutoCommit.h"
#include "ui/main/MainViews.h"
#include "ui/widgets/UiText.h"

class MainOrganiseTest : public QObject, public MainWindowFixture {
    Q_OBJECT

    static ColumnSort SortOnDisk(int column) {
        // Reads the layout back from the options file, not from the window, so the test sees only
        // what has already been written.
        const IniFile ini(Locations().OptionsFile);
        std::vector<ColumnState> columns(mcColumnCount);
        // The names are filled in first so that LoadColumnLayout can match the stored entries to
        // columns. A column with no stored entry counts as unsorted.
        for (int c = 0; c < mcColumnCount; ++c) columns[size_t(c)].name = MessageColumnName(c);
        for (const ColumnState& state : LoadColumnLayout(ini, opt::kMessageListColumns, columns)) {
            if (state.name == MessageColumnName(column)) return state.sort;
        }
        return ColumnSort::None;
    }
    static QImage PictureOf(const QModelIndex& index) {
        // Renders the row's icon at 16×16 so that two pictures can be compared pixel by pixel.
        return index.data(Qt::DecorationRole).value<QIcon>().pixmap(16, 16).toImage();
    }

  private slots:
    // Every test function gets a fresh fixture from SetUp and gives it up in TearDown.
    void init() { SetUp(); }
    void cleanup() { TearDown(); }

    void readMarksAndSortReachTheDiskWithoutAClose() {
        Store("Inbox", 5, false);
        Open();
        Select(npInbox);
        QCOMPARE(Model().rowCount(), 5);
        auto* autoCommit = window_->findChild<TMainAutoCommit*>(QStringLiteral("autoCommit"));
        QVERIFY(autoCommit);
        SelectRows({0, 1, 2, 3, 4});
        // Marking five messages read and changing the sort make one run of changes. The commit
        // waits for the timer, so the disk still shows 0 read right after.
        window_->MarkSelectedMessages(true);
        List()->header()->setSortIndicator(mcSubject, Qt::AscendingOrder);
        QVERIFY(autoCommit->Pending());
        QCOMPARE(CommittedReadCount(MailboxFile("Inbox")),
                 0);  // not at once: a run of changes costs one commit
        // Within three delays, the single commit has written both the read marks and the sort
        // direction.
        QTRY_COMPARE_WITH_TIMEOUT(CommittedReadCount(MailboxFile("Inbox")), 5,
                                  3 * TMainAutoCommit::kDelayMs);
        QCOMPARE(SortOnDisk(mcSubject), ColumnSort::Up);
        QVERIFY(!autoCommit->Pending());

        // A change and then a move of the focus: written without waiting.
        SelectRows({2});
        window_->MarkSelectedMessages(false);
        QVERIFY(autoCommit->Pending());
        // The window is made active first, because Qt sends focus events only inside the active
        // window, and the focus move below must reach the auto-commit.
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        window_->findChild<QWidget*>(QStringLiteral("lstFolders"))->setFocus();
        // Moving the focus from the folder list to the message list writes the pending unread mark
        // well within half the delay.
        List()->setFocus();
        QTRY_COMPARE_WITH_TIMEOUT(CommittedReadCount(MailboxFile("Inbox")), 4,
                                  TMainAutoCommit::kDelayMs / 2);
    }

    void mailboxesAndFoldersHaveDifferentPictures() {
        QVERIFY(!Store("Work", TestMessage(1, true)).empty());
        Open();
        TFolderTreeModel& model = window_->FolderModel();
        const QModelIndex root = model.index(0, 0);
        QImage mailbox, folder, inbox;
        // Each child is classed by the picture number it reports, and its icon is kept for
        // comparison.
        for (int row = 0; row < model.rowCount(root); ++row) {
            const QModelIndex child = model.index(row, 0, root);
            const int picture = child.data(frPicture).toInt();
            if (picture == npMailbox) mailbox = PictureOf(child);
            if (picture == npFolder) folder = PictureOf(child);
            if (picture == npInbox) inbox = PictureOf(child);
        }
        QVERIFY(!mailbox.isNull() && !folder.isNull());
        QVERIFY(mailbox != folder);
        QVERIFY(inbox != folder);
    }

    void aQuickPullOffItsRowStartsTheMailboxDrag() {
        QVERIFY(!Store("Work", TestMessage(1, true)).empty());
        Open();
        auto* view = window_->findChild<TFolderTreeView*>(QStringLiteral("lstFolders"));
        TFolderNode* work = window_->Tree().FindMailboxNode(MailboxFile("Work"));
        QVERIFY(view && work);
        const QRect row = view->visualRect(window_->FolderModel().IndexOf(work));
        bool started = false;
        const auto before = view->DragStarted;
        // Keeps the existing handler and runs it first, then records the start.
        view->DragStarted = [&] {
            before();
            started = true;
            // The drag's own loop waits for a drop that no one makes here.
            QTimer::singleShot(0, [] { QDrag::cancel(); });
        };
        // The press is at the row's centre. The move of two row heights leaves the row in one
        // step.
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, row.center());
        // One move, already two rows away: the pull has left the row at once.
        QTest::mouseMove(view->viewport(), row.center() - QPoint(0, 2 * row.height()));
        QTRY_VERIFY_WITH_TIMEOUT(started, 2000);
        // The release lets go of the button again after the drag has been cancelled.
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, row.center());
    }

    void saveAsChoosesTheMessageFileByItsExtension() {
        cPR3Message rec = TestMessage(1, true);
        rec.Headers = {"From: Ann <ann@example.org>",
                       "Subject: =?UTF-8?B?R3LDvMOfZQ==?=", "Message-ID: <m1@example.org>"};
        rec.Subject =
            "Gr\xc3\xbc\xc3\x9f"
            "e";
        QVERIFY(!Store("Inbox", rec).empty());
        Open();
        Select(npInbox);
        // The upper-case ".EML" still selects the raw message format, so the extension is matched
        // regardless of case.
        const std::string eml = dir_->file("saved.EML");
        const std::string txt = dir_->file("saved.txt");
        QVERIFY(window_->SaveFocusedMessageAs(ToQ(eml)));
        QVERIFY(window_->SaveFocusedMessageAs(ToQ(txt)));
        const std::string message = ReadWholeFile(eml);
        // The .eml file holds the header lines as stored, the encoded subject included, with CRLF
        // line ends. The .txt file holds the decoded subject from rec.Subject.
        QVERIFY(message.find("Subject: =?UTF-8?B?R3LDvMOfZQ==?=\r\n") != std::string::npos);
        QVERIFY(message.find("Body of message 1\r\n") != std::string::npos);
        QVERIFY(ReadWholeFile(txt).find("Subject: Gr\xc3\xbc\xc3\x9f"
                                        "e\r\n") != std::string::npos);
    }
};

QTEST_MAIN(MainOrganiseTest)
#include "MainOrganiseTest.moc"
