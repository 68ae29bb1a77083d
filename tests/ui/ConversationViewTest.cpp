// The conversation view of the main window: the View command per mailbox, threads with
// the user's own answers, the keys, and a message that arrives while it shows.
#include <QAbstractItemModelTester>
#include <QAction>
#include <QTreeView>
#include <QtTest>

#include "MainWindowFixture.h"
#include "ui/main/ConversationModel.h"
#include "ui/main/MainConversations.h"
#include "ui/main/MessageView.h"

namespace {

// TestMessage n with the id "<n@x>", answering "<parent@x>" when parent >= 0.
cPR3Message Threaded(int n, int parent, bool read) {
    // Ids follow the "<n@x>" form, so a parent number matches the id built for that message; for
    // example, Threaded(3, 2, …) points at "<2@x>".
    cPR3Message rec = TestMessage(n, read);
    rec.MessageId = "<" + std::to_string(n) + "@x>";
    // Both headers get the same single parent id and no longer chain is built, so each message
    // records only its direct parent.
    if (parent >= 0) rec.InReplyTo = rec.References = "<" + std::to_string(parent) + "@x>";
    return rec;
}

}  // namespace

class ConversationViewTest : public QObject, public MainWindowFixture {
    Q_OBJECT
  private:
    // The tree is looked up by object name on each call. findChild returns null if the window has
    // no such child.
    QTreeView* Threads() { return window_->findChild<QTreeView*>(QStringLiteral("lstThreads")); }
    QAction* Command() {
        return window_->findChild<QAction*>(QStringLiteral("mnuConversationView"));
    }
    TConversationModel& Conversations() { return window_->Conversations().Model(); }
    QString Text(const QModelIndex& index) { return index.data().toString().trimmed(); }
    // The event goes straight to the threads tree through sendEvent, so it does not depend on
    // keyboard focus. text is given for printable keys such as '*' and 'n'.
    void Press(Qt::Key key, const QString& text = QString()) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(Threads(), &press);
    }
    // Inbox: 1 (unread) answered from Sent Items by 2, answered by 3; 4 (unread) alone.
    void OpenThreadedInbox() {
        // Message 2 sits in Sent Items yet answers 1, and 3 answers 2, so the Inbox thread holds
        // three messages with only 1 unread. This is where "(3, 1 unread)" comes from.
        QVERIFY(!Store("Inbox", Threaded(1, -1, false)).empty());
        QVERIFY(!Store("Sent Items", Threaded(2, 1, true)).empty());
        QVERIFY(!Store("Inbox", Threaded(3, 2, true)).empty());
        QVERIFY(!Store("Inbox", Threaded(4, -1, false)).empty());
        Open();
        Select(1);
    }

  private slots:
    void init() { SetUp(); }
    void cleanup() { TearDown(); }

    // The flat list shows by default, and the threads tree appears only after the command is
    // triggered.
    void commandShowsThreadsAndIsKeptPerMailbox() {
        OpenThreadedInbox();
        QVERIFY(!Threads()->isVisible());
        QVERIFY(List()->isVisible());
        Command()->trigger();
        QVERIFY(Threads()->isVisible());
        QVERIFY(!List()->isVisible());
        QVERIFY(Command()->isChecked());
        // The tester checks the model's consistency for as long as it lives and reports any
        // failure through QtTest.
        QAbstractItemModelTester tester(&Conversations(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        // There are two top-level rows: row 0 is the lone message 4 and row 1 is the thread
        // started by 1. The thread's subject adds its size and unread count.
        QCOMPARE(Conversations().rowCount(), 2);
        QCOMPARE(Text(Conversations().index(0, mcSubject)), QStringLiteral("Subject 4"));
        const QModelIndex thread = Conversations().index(1, mcSubject);
        QCOMPARE(Text(thread), QStringLiteral("Subject 1  (3, 1 unread)"));
        QCOMPARE(Conversations().rowCount(thread), 3);
        // The thread's second child is message 2, the answer stored in Sent Items, which the model
        // flags through crFromSent.
        QVERIFY(Conversations().index(1, 0, thread).data(crFromSent).toBool());

        Select(5);  // Trash: the flat list, as it was never switched there
        QVERIFY(!Threads()->isVisible());
        QVERIFY(!Command()->isChecked());
        Select(1);
        QVERIFY(Threads()->isVisible());
        // The choice is stored per mailbox under ConversationView, keyed by the file name. Turning
        // the view off removes the key rather than writing false.
        QVERIFY(IniFile(Locations().OptionsFile).ReadBool("ConversationView", "Inbox.prm", false));
        Command()->trigger();
        QVERIFY(List()->isVisible());
        QVERIFY(!IniFile(Locations().OptionsFile).ValueExists("ConversationView", "Inbox.prm"));
    }

    void keysExpandCollapseAndFindTheNextUnread() {
        OpenThreadedInbox();
        Command()->trigger();
        // Row 1, column 0, is the thread of message 1. The three keys below act on this same
        // index.
        const QModelIndex thread = Conversations().index(1, 0);
        Threads()->setCurrentIndex(thread);
        // Right expands the thread, Left collapses it, and '*' expands it again, all on the same
        // index.
        Press(Qt::Key_Right);
        QVERIFY(Threads()->isExpanded(thread));
        Press(Qt::Key_Left);
        QVERIFY(!Threads()->isExpanded(thread));
        Press(Qt::Key_Asterisk, QStringLiteral("*"));
        QVERIFY(Threads()->isExpanded(thread));

        // Choosing a message of the mailbox focuses it in the message list.
        Threads()->setCurrentIndex(Conversations().index(0, 0));
        QCOMPARE(Cell(FocusedRow(), mcSubject), QStringLiteral("Subject 4"));
        // 'n' moves to the next unread message. From message 4 it reaches the thread's first
        // child, message 1, and the message list follows it.
        Press(Qt::Key_N, QStringLiteral("n"));
        QCOMPARE(Threads()->currentIndex(), Conversations().index(0, 0, thread));
        QCOMPARE(Cell(FocusedRow(), mcSubject), QStringLiteral("Subject 1"));

        // The user's own answer opens from "Sent Items" and leaves the message list.
        Threads()->setCurrentIndex(Conversations().index(1, 0, thread));
        // Message 2 is not in the Inbox list, so no row is focused, yet the viewer still shows its
        // body.
        QCOMPARE(FocusedRow(), -1);
        QVERIFY(window_->View().Viewer()->toPlainText().contains(QStringLiteral("message 2")));
    }

    void arrivingAnswerJoinsItsThread() {
        OpenThreadedInbox();
        Command()->trigger();
        // AddMessage on the open mailbox stands for mail that arrives while the threads are
        // showing.
        const TQDBRef inbox = window_->Data().CurrentMailbox();
        QVERIFY(window_->Data().AddMessage(*inbox, Threaded(5, 4, false), ""));
        // Message 5 answers 4, so no new top-level row appears. The lone 4 becomes a thread of two
        // unread messages, now at row 0.
        QCOMPARE(Conversations().rowCount(), 2);
        const QModelIndex thread = Conversations().index(0, mcSubject);
        QCOMPARE(Text(thread), QStringLiteral("Subject 4  (2, 2 unread)"));
        QCOMPARE(Text(Conversations().index(1, mcSubject, thread)), QStringLiteral("Subject 5"));
    }
};

QTEST_MAIN(ConversationViewTest)
#include "ConversationViewTest.moc"
