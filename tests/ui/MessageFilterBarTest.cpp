// The filter bar above the message list: typing narrows the shown mailbox, the status bar
// counts what is shown, Escape and another mailbox show every message again.
#include <QLabel>
#include <QLineEdit>

#include "store/StoreTestSupport.h"
#include "ui/MainWindowFixture.h"

// The fixture is inherited publicly here.
class MessageFilterBarTest : public QObject, public MainWindowFixture {
    Q_OBJECT

    QLineEdit* Edit() { return window_->findChild<QLineEdit*>(QStringLiteral("edtFilter")); }
    // The label that counts the rows shown against the mailbox total.
    QLabel* Count() { return window_->findChild<QLabel*>(QStringLiteral("lblFilterCount")); }

  private slots:
    void init() { SetUp(); }
    void cleanup() { TearDown(); }

    void typingNarrowsTheListAndEscapeShowsItAll() {
        Store("Inbox", 30, false);
        Open();
        Select(npInbox);
        QCOMPARE(Model().rowCount(), 30);
        QVERIFY(Edit());
        List()->setFocus();
        // A slash typed in the list moves the focus to the filter edit.
        QTest::keyClick(List(), Qt::Key_Slash);
        QVERIFY(Edit()->hasFocus());
        // The lowercase text matches "Subject …", so the match ignores case.
        QTest::keyClicks(Edit(), QStringLiteral("subject 1"));
        // "Subject 1" and "Subject 10" to "Subject 19".
        QTRY_COMPARE_WITH_TIMEOUT(Model().rowCount(), 11, 2000);
        QVERIFY(Count()->isVisible());
        QCOMPARE(Count()->text(), QStringLiteral("11 of 30 messages"));
        // Adding "7" narrows the list to "Subject 17" alone.
        QTest::keyClicks(Edit(), QStringLiteral("7"));
        QTRY_COMPARE_WITH_TIMEOUT(Model().rowCount(), 1, 2000);
        QCOMPARE(Cell(0, mcSubject), QStringLiteral("Subject 17"));
        // Escape clears the text, brings back all 30 rows and hides the count.
        QTest::keyClick(Edit(), Qt::Key_Escape);
        QCOMPARE(Model().rowCount(), 30);
        QVERIFY(Edit()->text().isEmpty());
        QVERIFY(!Count()->isVisible());
    }

    void anotherMailboxEndsTheNarrowing() {
        Store("Inbox", 12, false);
        Store("Trash", 3, false);
        Open();
        Select(npInbox);
        // Ctrl+Shift+K, typed on the window, also gives the filter edit the focus.
        QTest::keyClick(window_.get(), Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(Edit()->hasFocus());
        QTest::keyClicks(Edit(), QStringLiteral("nothing like it"));
        QTRY_COMPARE_WITH_TIMEOUT(Model().rowCount(), 0, 2000);
        // Choosing another mailbox clears the filter, so Trash and then the Inbox show all their
        // rows.
        Select(npTrash);
        QCOMPARE(Model().rowCount(), 3);
        QVERIFY(Edit()->text().isEmpty());
        Select(npInbox);
        QCOMPARE(Model().rowCount(), 12);
    }
};

QTEST_MAIN(MessageFilterBarTest)
#include "MessageFilterBarTest.moc"
