/*
 * Runs an exchange job on a std::thread owned by the dialog and keeps all widget work on the GUI
 * thread. The observer posts progress through queued calls, and the worker posts Finish once the
 * job returns or throws. Start installs the dialog as the error sink, so errors reported from the
 * worker are collected in reports_ under a lock and listed with the summary's problems. Finish, or
 * the destructor when Finish never ran, restores the previous sink. Cancel only sets an atomic
 * flag that the job polls; after Finish the button becomes Close.
 */
#include "ui/exchange/TfrmExchangeProgress.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>
#include <iostream>

#include "ui/widgets/UiText.h"

// Forwards the job's reports to the window's thread; answers cancel questions at once.
class TfrmExchangeProgress::Observer : public IExchangeProgress {
  public:
    explicit Observer(TfrmExchangeProgress& window) : window_(window) {}
    void Progress(int done, double fraction) override {
        // Only counts that are multiples of 20 are posted, such as 20, 40 and 60, so a fast job
        // does not flood the event queue. The final count comes from the summary in Finish.
        if (done % 20 != 0) return;  // the window needs no more
        QMetaObject::invokeMethod(
            &window_, [w = &window_, done, fraction] { w->ShowProgress(done, fraction); },
            Qt::QueuedConnection);
    }
    // Called on the worker thread. cancel_ is atomic, so reading it needs no lock.
    bool CancelRequested() override { return window_.cancel_; }

  private:
    TfrmExchangeProgress& window_;
};

TfrmExchangeProgress::TfrmExchangeProgress(const QString& title, bool importing, TExchangeJob job,
                                           QWidget* parent)
    : QDialog(parent), importing_(importing), job_(std::move(job)) {
    setObjectName(QStringLiteral("frmExchangeProgress"));
    setWindowTitle(title);
    pbProgress = new QProgressBar(this);
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    // The bar counts thousandths, so a fraction of 0.5 is shown as 500.
    pbProgress->setRange(0, 1000);
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setWordWrap(true);
    memProblems = new QPlainTextEdit(this);
    memProblems->setObjectName(QStringLiteral("memProblems"));
    memProblems->setReadOnly(true);
    memProblems->hide();
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblStatus);
    layout->addWidget(pbProgress);
    layout->addWidget(memProblems);
    layout->addWidget(btnCancel, 0, Qt::AlignRight);
    connect(btnCancel, &QPushButton::clicked, this, [this] { CancelOrClose(); });
    observer_ = std::make_unique<Observer>(*this);
    resize(460, 160);
}

TfrmExchangeProgress::~TfrmExchangeProgress() {
    // Setting the flag before the join asks a running job to stop instead of waiting for it to run
    // to the end.
    cancel_ = true;
    if (worker_.joinable()) worker_.join();
    // Finish restores the sink itself, so this is done only when the job started but Finish never
    // ran.
    if (started_ && !finished_) SetErrorSink(previousSink_);
}

void TfrmExchangeProgress::Start() {
    // A second call, such as exec() after Start(), does nothing.
    if (started_) return;
    started_ = true;
    lblStatus->setText(importing_ ? QStringLiteral("Importing...")
                                  : QStringLiteral("Exporting..."));
    // The sink is installed before the thread starts, so reports from the job's first step are
    // already collected.
    previousSink_ = SetErrorSink(this);
    worker_ = std::thread([this] {
        TExchangeSummary summary;
        // Exceptions are caught on the worker and become the Failure text. The summary is captured
        // by value into the queued call because the local ends with the thread.
        try {
            summary = job_(*observer_);
        } catch (const std::exception& e) {
            summary.Failure = e.what();
        }
        QMetaObject::invokeMethod(
            this, [this, summary] { Finish(summary); }, Qt::QueuedConnection);
    });
}

int TfrmExchangeProgress::exec() {
    Start();
    return QDialog::exec();
}

void TfrmExchangeProgress::ShowError(const std::string& text) {
    // Reports made on the GUI thread go straight to the previous sink, or to stderr when there was
    // none. Reports from any other thread are only stored, because only the GUI thread touches
    // widgets.
    if (QThread::currentThread() == thread()) {
        if (previousSink_) {
            previousSink_->ShowError(text);
        } else {
            std::cerr << text << '\n';
        }
        return;
    }
    std::lock_guard<std::mutex> hold(reportsLock_);
    reports_.push_back(text);
}

void TfrmExchangeProgress::ShowProgress(int done, double fraction) {
    // A progress call queued before Finish may arrive after it. This check keeps it from
    // overwriting the final text.
    if (finished_) return;
    pbProgress->setValue(static_cast<int>(fraction * 1000));
    lblStatus->setText((importing_ ? QStringLiteral("Imported %1 messages")
                                   : QStringLiteral("Exported %1 messages"))
                           .arg(done));
}

void TfrmExchangeProgress::Finish(const TExchangeSummary& summary) {
    // Finish is the worker's last posted step, so the join waits only for the thread to leave its
    // lambda.
    if (worker_.joinable()) worker_.join();
    SetErrorSink(previousSink_);
    finished_ = true;
    summary_ = summary;
    // A cancelled run leaves the bar where it stopped; any other run fills it.
    pbProgress->setValue(summary.Cancelled ? pbProgress->value() : 1000);
    lblStatus->setText(SummaryText(summary, importing_));
    std::vector<std::string> lines = summary.Problems;
    {
        std::lock_guard<std::mutex> hold(reportsLock_);
        lines.insert(lines.end(), reports_.begin(), reports_.end());
    }
    for (const std::string& line : lines) memProblems->appendPlainText(ToQ(line));
    memProblems->setVisible(!lines.empty());
    btnCancel->setEnabled(true);
    btnCancel->setText(QStringLiteral("Close"));
    emit JobFinished();
}

void TfrmExchangeProgress::CancelOrClose() {
    // Before the start or after the end, the button closes the dialog. During a run it only
    // requests a stop and stays disabled until Finish enables it again as Close.
    if (finished_ || !started_) {
        accept();
        return;
    }
    cancel_ = true;
    btnCancel->setEnabled(false);
    lblStatus->setText(QStringLiteral("Cancelling..."));
}

QString TfrmExchangeProgress::SummaryText(const TExchangeSummary& summary, bool importing) {
    // For example, 12 messages imported with 2 skipped give "Imported 12 messages. Skipped 2 (see
    // below).".
    QString text = (importing ? QStringLiteral("Imported %1 messages.")
                              : QStringLiteral("Exported %1 messages."))
                       .arg(summary.Done);
    if (summary.Cancelled) {
        text += importing ? QStringLiteral(" Cancelled: the %1 messages stored before are kept.")
                                .arg(summary.Done)
                          : QStringLiteral(" Cancelled: the %1 messages written before are kept.")
                                .arg(summary.Done);
    }
    if (summary.Skipped > 0)
        text += QStringLiteral(" Skipped %1 (see below).").arg(summary.Skipped);
    if (summary.Altered > 0)
        text += QStringLiteral(" %1 not stored as they came (see below).").arg(summary.Altered);
    if (!summary.Failure.empty()) text += QStringLiteral(" Stopped: ") + ToQ(summary.Failure);
    return text;
}
