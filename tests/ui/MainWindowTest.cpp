// The main window driven offscreen over real mailbox files: folder selection, the
// mark-read timer, delete, move, drag and drop, read marks and the close sequence.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTreeView>
#include <QtTest>

#include "app/Utils.h"
#include "personal/cAccounts.h"
#include "support/ScriptedPrompter.h"
#include "transport/fixtures/DovecotFixture.h"
#include "ui/MainWindowFixture.h"
#include "ui/main/FolderTreeModel.h"
#include "ui/main/MainAutoCommit.h"
#include "ui/main/MessageView.h"
#include "ui/runs/RunWindows.h"

namespace {

// Reads the whole file so that two snapshots can be compared byte for byte; a test uses this to
// show that a mailbox file was not rewritten.
std::string FileBytes(const std::string& path) { return ReadWholeFile(path); }

}  // namespace

// QtTest runs each private slot as one test function, with init() before it and cleanup() after
// it.
class MainWindowTest : public QObject, protected MainWindowFixture {
    Q_OBJECT
  private slots:
    // Each test function gets a new temporary profile and a new error sink.
    void init() { SetUp(); }
    // TearDown destroys the window first and then fails the test if any reported error text is
    // left in `sink_`, so a test that expects an error clears `sink_->texts` itself.
    void cleanup() { TearDown(); }

    // A mailbox that does not open leaves nothing of it behind: the root is the one
    // selected and highlighted, the list is empty and the status bar counts the root.
    void aWrongMailboxPasswordShowsTheRootAndNothingOfTheMailbox() {
        // The Inbox gets three unread messages so the status bar shows a nonzero count first, and
        // the later return to 0 can be seen.
        Store("Inbox", 3, false);
        ScriptedPrompter prompter;
        // The program is built by hand instead of through Open() so that it gets the scripted
        // prompter, which answers the password question.
        window_ = std::make_unique<TProgram>(TProgramParts{&prompter});
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        // The locked mailbox is added through the shown window's tree, so the folder view has a
        // row for it.
        TFolderNode* locked = AddProtectedMailbox("Locked", 7, "secret");
        QVERIFY(locked);
        Select(npInbox);
        auto* status = window_->findChild<QLabel*>(QStringLiteral("StatusPanel3"));
        QCOMPARE(status->text(), QStringLiteral(" A total of 3 messages, 3 unread."));
        auto* folders = window_->findChild<QTreeView*>(QStringLiteral("lstFolders"));
        // The tree is expanded so the row of "Locked" has a visual rect to click.
        folders->expandAll();
        const auto* model = qobject_cast<const TFolderTreeModel*>(folders->model());
        const QModelIndex lockedIndex = model->IndexOf(locked);
        const QModelIndex rootIndex = model->IndexOf(window_->Tree().Root());

        // The prompter's only answer, which does not match "secret".
        prompter.texts = {"wrong"};
        QTest::mouseClick(folders->viewport(), Qt::LeftButton, {},
                          folders->visualRect(lockedIndex).center());
        // The wrong password is asked for exactly once; the window does not ask again.
        QCOMPARE(prompter.asked.size(), size_t(1));
        // QTRY polls because the selection may move back to the root only after further events are
        // processed.
        QTRY_COMPARE(folders->selectionModel()->selectedIndexes(), QModelIndexList{rootIndex});
        QCOMPARE(folders->currentIndex(), rootIndex);
        QCOMPARE(window_->SelectedNode(), window_->Tree().Root());
        QCOMPARE(Model().rowCount(), 0);
        QCOMPARE(status->text(), QStringLiteral(" A total of 0 messages, 0 unread."));
        // The failed open reports exactly one error; it is removed here so TearDown does not fail
        // the test.
        QCOMPARE(sink_->texts.size(), size_t(1));
        sink_->texts.clear();
    }

    // The list uses the room the window has: the subject fills the width the other columns
    // leave (no empty room, no scroll bar), and a taller window shows more rows.
    void theMessageListFillsTheWindow() {
        // Forty rows are more than the list can show, so its height limits how many rows are
        // visible.
        Store("Inbox", 40, true);
        Open();
        Select(npInbox);
        QHeaderView* header = List()->header();
        // The subject column is first narrowed to 180 px; at each window size it must grow past
        // that to fill the room.
        header->resizeSection(mcSubject, 180);
        // The sum of the widths of the shown columns; when it equals the viewport width, the list
        // has no empty room and no overflow.
        const auto columnsWidth = [header] {
            int width = 0;
            for (int c = 0; c < header->count(); ++c) {
                if (!header->isSectionHidden(c)) width += header->sectionSize(c);
            }
            return width;
        };
        int listHeight = 0;
        // The smaller size comes first, and each size must make the list more than 100 px taller
        // than before. With listHeight starting at 0, the first size needs only a height above
        // 100.
        for (const QSize size : {QSize(1024, 700), QSize(1920, 1080)}) {
            window_->resize(size);
            // The wait is fixed rather than a condition because several nested layouts react to
            // the resize.
            QTest::qWait(50);  // the layouts settle
            QVERIFY2(!List()->horizontalScrollBar()->isVisible(),
                     qPrintable(QStringLiteral("%1 wide").arg(size.width())));
            QCOMPARE(columnsWidth(), List()->viewport()->width());
            QVERIFY(header->sectionSize(mcSubject) > 180);
            QVERIFY2(List()->height() > listHeight + 100,
                     qPrintable(QStringLiteral("%1 high: a list of %2, before %3")
                                    .arg(size.height())
                                    .arg(List()->height())
                                    .arg(listHeight)));
            listHeight = List()->height();
        }
    }

    void tabGoesFromTheFoldersToTheMessages() {
        Open();
        // The window must be active before focus given to a child is real and shows in
        // QApplication::focusWidget().
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        auto* folders = window_->findChild<QTreeView*>(QStringLiteral("lstFolders"));
        folders->setFocus();
        QTRY_VERIFY(folders->hasFocus());
        QTest::keyClick(folders, Qt::Key_Tab);
        // The cast is needed because List() returns a QTreeView*, not a QWidget*.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(List()));
    }

    void sentItemsShowsRecipients() {
        Store("Sent Items", 1, true);
        Open();
        Select(npSentItems);
        QCOMPARE(Header(mcFrom), QStringLiteral("To"));
        // Row 0 shows the SendTo of TestMessage 0 under the "To" header, not its sender.
        QCOMPARE(Cell(0, mcFrom), QStringLiteral("rcpt0@example.org"));
        // The only message is shown in the view as soon as the mailbox is selected.
        QCOMPARE(window_->View().SubjectText(), QStringLiteral("Subject 0"));
        Select(npInbox);
        QCOMPARE(Header(mcFrom), QStringLiteral("From"));
        // The Inbox is empty: the view empties with the list.
        QCOMPARE(window_->View().SubjectText(), QString());
    }

    // SetUp set the mark-read timeout to one second.
    void firstMessageBecomesReadAfterTheTimeoutButNotWithTwoSelected() {
        Store("Inbox", 2, false);
        Open();
        Select(npInbox);
        QCOMPARE(Model().rowCount(), 2);
        QCOMPARE(Node(npInbox)->Info.UnreadCount, 2);
        // Newest first: the focused row is message 1.
        List()->selectionModel()->select(Model().index(1, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // The wait of 1600 ms is longer than the one-second timeout, so a mark made by the timer
        // would have happened by now.
        QTest::qWait(1600);
        QVERIFY(!StoredRead(Model().Row(0).Key));
        QVERIFY(!StoredRead(Model().Row(1).Key));
        // ClearAndSelect leaves row 1 as the only selected row and the current one, so the timer
        // now runs for that row alone.
        List()->selectionModel()->setCurrentIndex(
            Model().index(1, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // QTRY polls until the timer fires. Only row 1 becomes read, and the Inbox counter goes
        // from 2 to 1.
        QTRY_VERIFY(StoredRead(Model().Row(1).Key));
        QVERIFY(!StoredRead(Model().Row(0).Key));
        QCOMPARE(Node(npInbox)->Info.UnreadCount, 1);
        QCOMPARE(Model().Row(1).IsRead, true);
    }

    void deleteMovesToTrashAndDeletesForGoodInTrash() {
        Store("Inbox", 3, true);
        Open();
        Select(npInbox);
        // The key of row 0 is kept so the test can look for the same record in Trash.
        const std::string key = Model().Row(0).Key;
        List()->setFocus();
        window_->mnuDelete->trigger();
        QCOMPARE(Model().rowCount(), 2);
        QCOMPARE(Model().RowOfKey(key), -1);
        Select(npTrash);
        QCOMPARE(Model().rowCount(), 1);
        QCOMPARE(Model().Row(0).Key, key);
        List()->setFocus();
        window_->mnuDelete->trigger();
        QCOMPARE(Model().rowCount(), 0);
        // The window is closed before the files are opened directly, so the counts are read from
        // disk after the window has let go of them.
        window_->close();
        TQDB trash;
        trash.Open(Locations().MailDir + "Trash.prm", TQDBOpenMode::ReadOnly);
        // Trash is empty, so the second delete removed the record instead of moving it again.
        QCOMPARE(trash.ItemCount(), 0);
        TQDB inbox;
        inbox.Open(Locations().MailDir + "Inbox.prm", TQDBOpenMode::ReadOnly);
        // The Inbox keeps 2 of its 3 records.
        QCOMPARE(inbox.ItemCount(), 2);
    }

    void aMessageMovedAwayByARunLeavesTheViewOnTheRowThatTookItsPlace() {
        Store("Inbox", 3, true);
        Open();
        Select(npInbox);
        // The key of row 0, whose subject the view shows.
        const std::string shown = Model().Row(0).Key;
        QCOMPARE(window_->View().SubjectText(), Cell(0, mcSubject));
        // What a send run does with a sent message of the shown mailbox.
        QVERIFY(window_->Data().MoveSingleMessage(Locations().MailDir + "Inbox.prm",
                                                  Locations().MailDir + "Sent Items.prm", true,
                                                  shown));
        QCOMPARE(Model().rowCount(), 2);
        QCOMPARE(Model().RowOfKey(shown), -1);
        // The view now shows the row that moved up into row 0.
        QCOMPARE(window_->View().SubjectText(), Cell(0, mcSubject));
    }

    void movingThreeUnreadMessagesMovesBothCounters() {
        Store("Inbox", 4, false);
        TFolderNode* work = nullptr;
        Open();
        // "Work" is added under the Inbox after the window opens, so the node belongs to the
        // window's tree and has its own counter.
        work = window_->Tree().AddMailbox(*Node(npInbox), "Work");
        QVERIFY(work);
        Select(npInbox);
        SelectRows({0, 1, 2});
        TQDBRef engine;
        // The target is opened through the window's own data module, and MoveSelectedMessages
        // writes into that engine.
        QVERIFY(window_->Data().OpenMailbox(work->Info.Path, "test", engine));
        window_->MoveSelectedMessages(*engine, true);
        // All three moved messages arrive. The counters then read Inbox 4 − 3 = 1 and Work 3.
        QCOMPARE(engine->ItemCount(), 3);
        window_->Data().CloseMailbox(engine);
        QCOMPARE(Model().rowCount(), 1);
        QCOMPARE(Node(npInbox)->Info.UnreadCount, 1);
        QCOMPARE(work->Info.UnreadCount, 3);
    }

    void messagesAreDroppedOnOtherMailboxesOnly() {
        Store("Inbox", 3, false);
        Open();
        TFolderNode* work = window_->Tree().AddMailbox(*Node(npInbox), "Work");
        // Child 5 of the root is taken to be the folder "Old" that SetUp created; this depends on
        // the order of the root's children.
        TFolderNode* old = &window_->Tree().Root()->Child(5);  // the folder "Old"
        QVERIFY(work && old);
        Select(npInbox);
        SelectRows({0, 1});
        // The caller owns the QMimeData that mimeData() returns, so it is held in a unique_ptr.
        std::unique_ptr<QMimeData> mime(
            Model().mimeData(List()->selectionModel()->selectedIndexes()));
        // Selected messages may not be dropped on their own mailbox or on a folder; they may be
        // dropped only on another mailbox.
        QVERIFY(!window_->CanDropOn(mime.get(), Node(npInbox)));
        QVERIFY(!window_->CanDropOn(mime.get(), old));
        QVERIFY(window_->CanDropOn(mime.get(), work));
        // Through the folder tree's own drop handling, at the row of "Work".
        auto* tree = window_->findChild<QTreeView*>(QStringLiteral("lstFolders"));
        // The row is scrolled into view and events are processed so that its visual rect is valid
        // before it is used as the drop point.
        tree->scrollTo(window_->FolderModel().IndexOf(work));
        QCoreApplication::processEvents();
        const QPoint at = tree->visualRect(window_->FolderModel().IndexOf(work)).center();
        // A drop reaches only the widget that took the drag's entry.
        QDragEnterEvent enter(at, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree->viewport(), &enter);
        QDragMoveEvent move(at, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree->viewport(), &move);
        // The move must be accepted, or the view would not take the drop that follows.
        QVERIFY(move.isAccepted());
        QDropEvent drop(at, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree->viewport(), &drop);
        QVERIFY(drop.isAccepted());
        // Two of the three messages moved: the list keeps 1 row, Work counts 2 unread and the
        // Inbox 1.
        QCOMPARE(Model().rowCount(), 1);
        QCOMPARE(work->Info.UnreadCount, 2);
        QCOMPARE(Node(npInbox)->Info.UnreadCount, 1);
    }

    void userMailboxesAreDroppedOnOtherFoldersOnly() {
        Open();
        TFolderNode* root = window_->Tree().Root();
        TFolderNode* old = &root->Child(5);
        // The kind is checked because the rest of the test relies on Child(5) being the folder
        // "Old".
        QCOMPARE(old->Info.Kind, int(nkFolder));
        TFolderNode* work = window_->Tree().AddMailbox(*old, "Work");
        QVERIFY(work);
        // Builds the drag data a mailbox drag carries: the mailbox path under kMailboxPathMime.
        // The raw `new` is wrapped in a unique_ptr at once.
        const auto mimeOf = [](const TFolderNode* n) {
            auto* m = new QMimeData;
            m->setData(QString::fromLatin1(kMailboxPathMime),
                       QByteArray::fromStdString(n->Info.Path));
            return std::unique_ptr<QMimeData>(m);
        };
        auto workMime = mimeOf(work);
        // A mailbox may not be dropped on its own folder, on a mailbox, or, as for the Inbox,
        // anywhere at all if it is a special mailbox; it may be dropped on another folder such as
        // the root.
        QVERIFY(!window_->CanDropOn(workMime.get(), old));            // its own folder
        QVERIFY(!window_->CanDropOn(workMime.get(), Node(npInbox)));  // a mailbox
        QVERIFY(window_->CanDropOn(workMime.get(), root));
        auto inboxMime = mimeOf(Node(npInbox));
        QVERIFY(!window_->CanDropOn(inboxMime.get(), old));  // special mailboxes stay
        // After the drop, the file is expected under the mail root and no longer inside Old.FLD,
        // and the node is expected under the root.
        window_->DropOn(workMime.get(), root);
        QVERIFY(QFile::exists(QString::fromStdString(Locations().MailDir + "Work.prm")));
        QVERIFY(!QFile::exists(QString::fromStdString(Locations().MailDir + "Old.FLD/Work.prm")));
        QCOMPARE(work->Parent(), root);
    }

    void markAsReadOnReadMessagesRewritesNothing() {
        Store("Inbox", 3, true);
        const std::string path = Locations().MailDir + "Inbox.prm";
        // The snapshot is taken before the window opens anything.
        const std::string before = FileBytes(path);
        Open();
        Select(npInbox);
        List()->selectAll();
        window_->mnuMarkAsRead->trigger();
        QCOMPARE(Node(npInbox)->Info.UnreadCount, 0);
        // The window is closed before the comparison, so any write made on close would already be
        // on disk.
        window_->close();
        QCOMPARE(FileBytes(path), before);
    }

    void closeWritesBoldedFoldersAndPositions() {
        Open();
        TFolderNode* work = window_->Tree().AddMailbox(*Node(npInbox), "Work");
        {
            // The braces release the engine before the window is closed.
            TQDBRef engine;
            QVERIFY(window_->Data().OpenMailbox(work->Info.Path, "test", engine));
            // Work gets one unread message; on close, its path is expected in kBoldedFolders.
            QVERIFY(window_->Data().AddMessage(*engine, TestMessage(1, false), ""));
            window_->Data().CloseMailbox(engine);
        }
        // This size is expected back in kPositions as Width and Height.
        window_->resize(700, 500);
        QVERIFY(window_->close());
        const IniFile ini(Locations().OptionsFile);
        QVERIFY(ini.ReadBool(opt::kBoldedFolders, work->Info.Path, false));
        QCOMPARE(ini.ReadInteger(opt::kPositions, "Width", 0), 700);
        QCOMPARE(ini.ReadInteger(opt::kPositions, "Height", 0), 500);
        QVERIFY(ini.ValueExists(opt::kPositions, "LeftPaneWidth"));
        QVERIFY(ini.ValueExists(opt::kMessageListColumns, "Column0_Name"));
    }

    void fetchFillsTheShownInboxList() {
        // A live POP3 server fixture holding three messages.
        DovecotFixture server;
        for (int i = 0; i < 3; ++i) {
            server.AddMessage(
                "From: Ann <ann@example.org>\r\nTo: me@example.org\r\nSubject: "
                "Fetched " +
                std::to_string(i) + "\r\n\r\nHello " + std::to_string(i) + "\r\n");
        }
        // An smtpPort of 0 selects the default port.
        AddAccount(server.Pop3Port(), server.User(), server.Password(), 0);
        Open();
        Select(npInbox);
        QCOMPARE(Model().rowCount(), 0);
        QVERIFY(window_->mnuCheckMail->isVisible());
        window_->mnuCheckMail->trigger();
        // The timeouts of 20 s allow for real network round trips.
        QTRY_COMPARE_WITH_TIMEOUT(Model().rowCount(), 3, 20000);
        // The server count falls to 0, so the fetched messages were removed from the server.
        QTRY_COMPARE_WITH_TIMEOUT(server.MessageCount(), size_t(0), 20000);
        // Nothing was selected for the user, so the mark-read timer marks nothing.
        QCOMPARE(FocusedRow(), -1);
        QTest::qWait(1500);
        QCOMPARE(Node(npInbox)->Info.UnreadCount, 3);
        // The window closes by itself after a clean run; closing the main window waits for it.
        QTRY_VERIFY_WITH_TIMEOUT(window_->close(), 10000);
    }

    // After a run that ended with errors, its window stays on them; checking again is a
    // new run that reaches the server, and the finished window goes.
    void checkingMailAfterAFetchWithErrorsStartsANewFetch() {
        DovecotFixture server;
        server.AddMessage("From: a@example.org\r\nSubject: waiting\r\n\r\nx\r\n");
        // The first run uses a wrong password, so it ends with errors.
        AddAccount(server.Pop3Port(), server.User(), "wrong password", 0);
        Open();
        Select(npInbox);
        window_->mnuCheckMail->trigger();
        // The QPointer turns null when the failed window is destroyed; the test checks this at the
        // end.
        QPointer<TfrmGetMail> failed;
        // Waits for a visible fetch window whose Stop button is disabled, which marks the run as
        // finished.
        QTRY_VERIFY_WITH_TIMEOUT((failed = FetchWindow()) && !failed->btnStop->isEnabled(), 20000);
        QVERIFY(failed->isVisible());
        QVERIFY(failed->ErrorList->count() > 0);
        // The account is rewritten with the right password before the second check.
        AddAccount(server.Pop3Port(), server.User(), server.Password(), 0);
        window_->mnuCheckMail->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(Model().rowCount(), 1, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(server.MessageCount(), size_t(0), 20000);
        // The finished window from the failed run goes away once the new run has finished.
        QTRY_VERIFY(failed.isNull());
        QTRY_VERIFY_WITH_TIMEOUT(window_->close(), 10000);
    }

    // The window commits the shown Inbox a short while after a change and when the focus
    // moves, also while a fetch stores into it, even as a new row comes in: what it
    // commits carries the record that those messages were fetched, so a program killed
    // right then fetches none of them again.
    void theWindowsCommitDuringAFetchCarriesTheRecordOfWhatWasFetched() {
        DovecotFixture server;
        for (int i = 0; i < 6; ++i) {
            server.AddMessage("From: a@example.org\r\nSubject: m" + std::to_string(i) +
                              "\r\n\r\nx\r\n");
        }
        AddAccount(server.Pop3Port(), server.User(), server.Password(), 0);
        Open();
        Select(npInbox);
        // The auto-commit object is found by its object name.
        auto* autoCommit = window_->findChild<TMainAutoCommit*>(QStringLiteral("autoCommit"));
        QVERIFY(autoCommit);
        // A value of −1 means the handler has not run its check yet. The guard below lets that
        // check run only once, at the moment the third row is inserted.
        int committed = -1;
        std::string pending;
        connect(&Model(), &QAbstractItemModel::rowsInserted, this, [&] {
            if (committed >= 0 || Model().rowCount() != 3) return;
            // Forces a commit in the middle of the fetch, exactly when the third message has come
            // in.
            autoCommit->CommitNow();
            // What a restart would find now.
            TDataMain other;
            TQDBRef inbox;
            if (other.OpenMailbox(MailboxFile("Inbox"), "test", inbox, TQDBOpenMode::ReadOnly)) {
                committed = inbox->ItemCount();
                other.CloseMailbox(inbox);
            }
            bool found = false;
            // Reads the text of the pending-deletions file; `found` is not used after this call.
            pending = ReadFileIfExists(Locations().PendingDeletionsFile, found);
        });
        window_->mnuCheckMail->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(server.MessageCount(), size_t(0), 20000);
        // Three records are committed, and the pending file has three newline-terminated entries.
        QCOMPARE(committed, 3);
        QCOMPARE(std::count(pending.begin(), pending.end(), '\n'), 3);
        QTRY_VERIFY_WITH_TIMEOUT(window_->close(), 10000);
    }

    // The bar beside "Retrieving message #n out of m" shows how far the account is, and
    // all of it once every task is done.
    void fetchProgressFollowsTheMessageCount() {
        DovecotFixture server;
        // Each message is about 300000 bytes, so the bar changes several times while one message
        // is retrieved.
        constexpr int kMessages = 4;
        for (int i = 0; i < kMessages; ++i) {
            server.AddMessage("From: a@example.org\r\nSubject: big " + std::to_string(i) +
                              "\r\n\r\n" + std::string(300000, 'x') + "\r\n");
        }
        AddAccount(server.Pop3Port(), server.User(), server.Password(), 0);
        Open();
        window_->mnuCheckMail->trigger();
        // The fetch window is looked up straight after the trigger, and the handler is connected
        // to its bar.
        TfrmGetMail* fetch = FetchWindow();
        QVERIFY(fetch);
        QStringList wrong;
        int shown = 0;
        // Each bar value shown while the label reads "Retrieving message #n out of m" must lie
        // between (n−1)·100/m and n·100/m, using integer division. For example, n = 2 and m = 4
        // allows 25 to 50.
        connect(fetch->ProgressBar, &QProgressBar::valueChanged, fetch, [&, fetch](int value) {
            ++shown;
            const QString text = fetch->CurrOperationLabel->text();
            const QRegularExpressionMatch m =
                QRegularExpression(QStringLiteral("^Retrieving message #(\\d+) out of (\\d+)$"))
                    .match(text);
            // Bar changes that come with any other label text are not checked.
            if (!m.hasMatch()) return;
            const int n = m.captured(1).toInt();
            const int of = m.captured(2).toInt();
            if (value < (n - 1) * 100 / of || value > n * 100 / of) {
                wrong << QStringLiteral("%1 at %2%").arg(text).arg(value);
            }
        });
        QTRY_COMPARE_WITH_TIMEOUT(fetch->CurrOperationLabel->text(),
                                  QStringLiteral("All tasks completed."), 20000);
        QCOMPARE(wrong, QStringList());
        // More updates than messages shows that the bar moved within messages as well as between
        // them.
        QVERIFY(shown > kMessages);
        QCOMPARE(fetch->lblPercent->text(), QStringLiteral("100%"));
        QTRY_VERIFY_WITH_TIMEOUT(window_->close(), 10000);
    }

    void checkingMailWithNoAccountOffersOneAndCancelChangesNothing() {
        Open();
        QStringList offered;
        // The dialog is modal, so the answer comes from a timer that fires every 20 ms inside the
        // dialog's event loop.
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&offered] {
            QWidget* dialog = QApplication::activeModalWidget();
            // Modal widgets other than the add-account dialog are left alone.
            if (!dialog || dialog->objectName() != QStringLiteral("frmAddAccount")) return;
            offered << dialog->objectName();
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btnCancel")),
                              Qt::LeftButton);
        });
        answer.start(20);
        window_->mnuCheckMail->trigger();
        // The dialog was offered exactly once, and Cancel wrote no accounts file.
        QCOMPARE(offered, QStringList{QStringLiteral("frmAddAccount")});
        QVERIFY(!FileExists(Locations().AccountsFile));
        QVERIFY(window_->isVisible());
    }

  private:
    // The fetch window of the main window's last check, if one is open.
    static TfrmGetMail* FetchWindow() {
        // Keeps the last visible fetch window in the order of topLevelWidgets(), or returns null
        // if none is visible.
        TfrmGetMail* found = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* fetch = qobject_cast<TfrmGetMail*>(w);
            if (fetch && fetch->isVisible()) {
                found = fetch;
            }
        }
        return found;
    }
};

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
