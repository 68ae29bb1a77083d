// The progress window of an import or export: runs the work on a thread of its own,
// shows how far it got, lets the user cancel, and says at the end what was done.
#pragma once

#include <QDialog>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

#include "app/ErrorLog.h"
#include "exchange/ExchangeTypes.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// The work: it reports to and checks for cancelling through the observer it is given.
// Runs on the window's thread; an exception it lets out ends the run as a failure.
using TExchangeJob = std::function<TExchangeSummary(IExchangeProgress&)>;

// While the work runs, reports made on its thread (ReportError) are collected and listed
// in the window instead of opening dialogs from a thread that has no windows; reports of
// the window's own thread still go to the sink that was installed before.
class TfrmExchangeProgress : public QDialog, private IErrorSink {
    Q_OBJECT
  public:
    // `importing` chooses the words of the summary ("Imported"/"Exported").
    TfrmExchangeProgress(const QString& title, bool importing, TExchangeJob job,
                         QWidget* parent = nullptr);
    // Asks a running job to stop and waits for it.
    ~TfrmExchangeProgress() override;

    // Starts the work; exec() also starts it when it has not been started.
    void Start();
    int exec() override;
    bool Finished() const { return finished_; }
    const TExchangeSummary& Summary() const { return summary_; }

    // "Imported 12 messages." and what else the user must know: skipped messages, a
    // cancel (what was stored is kept), a failure.
    static QString SummaryText(const TExchangeSummary& summary, bool importing);

  signals:
    void JobFinished();

  private:
    class Observer;
    void ShowError(const std::string& text) override;
    void ShowProgress(int done, double fraction);
    void Finish(const TExchangeSummary& summary);
    void CancelOrClose();

    QProgressBar* pbProgress;
    QLabel* lblStatus;
    QPlainTextEdit* memProblems;
    QPushButton* btnCancel;

    bool importing_;
    TExchangeJob job_;
    std::unique_ptr<Observer> observer_;
    std::thread worker_;
    std::atomic<bool> cancel_{false};
    bool started_ = false;
    bool finished_ = false;
    TExchangeSummary summary_;
    IErrorSink* previousSink_ = nullptr;
    std::mutex reportsLock_;
    std::vector<std::string> reports_;
};
