// The import window runs in the background, can be cancelled, and keeps and names what
// was stored before the cancel.
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "exchange/ExchangeTypes.h"
#include "store/TDataMain.h"
#include "support/TempDir.h"
#include "ui/exchange/ExchangeJobs.h"
#include "ui/exchange/TfrmExchangeProgress.h"

class ExchangeWindowTest : public QObject {
    Q_OBJECT
  private slots:
    void CancelledImportKeepsWhatItStored();
};

void ExchangeWindowTest::CancelledImportKeepsWhatItStored() {
    TempDir dir;
    std::string file;
    // Twenty thousand messages make the import last long enough for the cancel to land mid-run.
    // Each message starts with its own "From " separator line.
    for (int i = 0; i < 20000; ++i) {
        file += "From a@example.org Mon Jan  1 09:05:00 2024\nSubject: msg " + std::to_string(i) +
                "\n\nbody\n\n";
    }
    WriteTestFile(dir.file("in.mbox"), file);
    const std::string mailbox = dir.file("box.prm");
    TfrmExchangeProgress window(
        QStringLiteral("Import"), true,
        ImportJob(TExchangeKind::MboxFile, dir.file("in.mbox"), mailbox, dir.file("att")));
    QSignalSpy finished(&window, &TfrmExchangeProgress::JobFinished);
    window.show();
    window.Start();
    auto* cancel = window.findChild<QPushButton*>(QStringLiteral("btnCancel"));
    auto* status = window.findChild<QLabel*>(QStringLiteral("lblStatus"));
    QVERIFY(cancel && status);
    // Waiting for the first progress text ensures some messages are stored before the cancel,
    // which the Done > 0 check below needs.
    QTRY_VERIFY_WITH_TIMEOUT(status->text().startsWith(QStringLiteral("Imported")), 30000);
    QTest::mouseClick(cancel, Qt::LeftButton);
    // The wait can return false if the signal came before it began, and count() == 1 covers that
    // case.
    QVERIFY(finished.wait(60000) || finished.count() == 1);
    const TExchangeSummary& summary = window.Summary();
    QVERIFY(summary.Cancelled);
    // Done must fall strictly between 0 and 20000: some messages were stored, but not all of them.
    QVERIFY(summary.Done > 0 && summary.Done < 20000);
    QVERIFY(status->text().contains(
        QStringLiteral("Cancelled: the %1 messages stored before are kept").arg(summary.Done)));
    QCOMPARE(cancel->text(), QStringLiteral("Close"));

    // A fresh data object reopens the mailbox read-only and counts its messages, and the count
    // must equal what the summary reports.
    TDataMain data;
    TQDBRef engine;
    QVERIFY(data.OpenMailbox(mailbox, "check", engine, TQDBOpenMode::ReadOnly));
    int stored = 0;
    QVERIFY(data.ListMessages(*engine, [&](const std::string&, cPR3Message&) { ++stored; }));
    QCOMPARE(stored, summary.Done);
    data.CloseAllMailboxes();
}

QTEST_MAIN(ExchangeWindowTest)
#include "ExchangeWindowTest.moc"
