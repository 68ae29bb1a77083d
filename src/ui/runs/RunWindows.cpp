/*
 * Builds the windows that watch a fetch or a send run and forwards each run report to them.
 * TRunWindow holds the shared controls; TRunWindowObserver turns observer calls into calls on it,
 * and each window's private TObserver adds what only that kind of run reports, mostly passing
 * status text to the host's panels and tray. A window owns its observer and its run; the run
 * reports through the observer while it works, and Pump() lets Qt handle events between reports.
 * When a run ends, RunFinished decides between the Errors page and a timed close.
 */
#include "ui/runs/RunWindows.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "runs/FetchRun.h"
#include "runs/SendRun.h"
#include "ui/runs/RunHost.h"
#include "ui/widgets/TfrmAddItemTemplate.h"
#include "ui/widgets/UiPictures.h"
#include "ui/widgets/UiText.h"

namespace {

QIcon TaskPicture(int image) {
    // An index outside 0 to 3 falls back to the first picture.
    static const int pictures[] = {15, 29, 28, 31};
    return SmallPicture(pictures[image >= 0 && image <= 3 ? image : 0]);
}

QColor LogColour(TLogColour colour) {
    switch (colour) {
        case TLogColour::Green:
            return QColor(0, 128, 0);
        case TLogColour::Blue:
            return QColor(0, 0, 255);
        case TLogColour::Red:
            return QColor(255, 0, 0);
        case TLogColour::Black:
            break;
    }
    // Black, and any value not listed above.
    return QColor(0, 0, 0);
}

QLabel* Named(const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

}  // namespace

TRunWindow::TRunWindow(IRunHost& host, const QString& caption, QWidget* parent)
    : QWidget(parent, Qt::Window), host_(host) {
    setWindowTitle(caption);
    // Closing the window deletes it, which also destroys the observer and run it owns.
    setAttribute(Qt::WA_DeleteOnClose);
    lblDescription = Named("lblDescription", this);
    lblDescription->setWordWrap(true);
    lstTasks = new QTreeWidget(this);
    lstTasks->setObjectName(QStringLiteral("lstTasks"));
    lstTasks->setHeaderHidden(true);
    lstTasks->setRootIsDecorated(false);
    CommLogEdit = new QTextEdit(this);
    CommLogEdit->setObjectName(QStringLiteral("CommLogEdit"));
    CommLogEdit->setReadOnly(true);
    ErrorList = new QListWidget(this);
    ErrorList->setObjectName(QStringLiteral("ErrorList"));
    pages_ = new QTabWidget(this);
    pages_->addTab(lstTasks, QStringLiteral("Tasks"));
    pages_->addTab(CommLogEdit, QStringLiteral("Log"));
    pages_->addTab(ErrorList, QStringLiteral("Errors"));
    CurrOperationLabel = Named("CurrOperationLabel", this);
    ConnectionStatusLabel = Named("ConnectionStatusLabel", this);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setTextVisible(false);
    lblPercent = Named("lblPercent", this);
    lblPercent->setText(QStringLiteral("0%"));
    // The label is kept wide enough for "100%" so the bar doesn't shift as the figure grows.
    lblPercent->setMinimumWidth(
        lblPercent->fontMetrics().horizontalAdvance(QStringLiteral("100%")));
    btnHide = new QPushButton(QStringLiteral("&Hide"), this);
    btnHide->setObjectName(QStringLiteral("btnHide"));
    btnStop = new QPushButton(QStringLiteral("&Stop"), this);
    btnStop->setObjectName(QStringLiteral("btnStop"));
    auto* status = new QHBoxLayout;
    status->addWidget(CurrOperationLabel, 1);
    status->addWidget(ConnectionStatusLabel);
    auto* progress = new QHBoxLayout;
    progress->addWidget(ProgressBar, 1);
    progress->addWidget(lblPercent);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnHide);
    buttons->addWidget(btnStop);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblDescription);
    layout->addWidget(pages_, 1);
    layout->addLayout(status);
    layout->addLayout(progress);
    layout->addLayout(buttons);
    resize(460, 340);
}

void TRunWindow::AddTask(int index, const std::string& text) {
    // A new task starts with the waiting picture until the run changes it.
    auto* item = new QTreeWidgetItem(QStringList(ToQ(text)));
    item->setIcon(0, TaskPicture(tiWaiting));
    lstTasks->insertTopLevelItem(index, item);
}

void TRunWindow::SetTaskImage(int index, int image) {
    // An index with no item is ignored.
    if (QTreeWidgetItem* item = lstTasks->topLevelItem(index)) item->setIcon(0, TaskPicture(image));
}

void TRunWindow::SetOperation(const std::string& text) { CurrOperationLabel->setText(ToQ(text)); }

void TRunWindow::SetConnection(const std::string& text) {
    ConnectionStatusLabel->setText(ToQ(text));
    // Only TfrmSendMail sets sendPanel_, so fetch windows feed panel 0 and send windows panel 1.
    if (sendPanel_) {
        host_.SetSendStatus(ToQ(text));
    } else {
        host_.SetFetchStatus(ToQ(text));
    }
}

void TRunWindow::AddLog(const std::string& text, TLogColour colour) {
    // The colour is set first so it applies to the line about to be appended.
    CommLogEdit->setTextColor(LogColour(colour));
    CommLogEdit->append(ToQ(text));
}

void TRunWindow::AddError(const std::string& text) {
    ErrorList->addItem(new QListWidgetItem(SmallPicture(31), ToQ(text)));
}

void TRunWindow::SetProgress(int percent) {
    ProgressBar->setValue(percent);
    lblPercent->setText(QStringLiteral("%1%").arg(percent));
    // The bar paints itself at once, even while a message streams in without a pause for
    // the event loop; the figure beside it must keep up.
    if (lblPercent->isVisible()) lblPercent->repaint();
}

void TRunWindow::ShowErrorsPage() {
    // Only the end of a run shows its errors: nothing is left to stop.
    btnStop->setEnabled(false);
    // The Errors tab becomes current and the window is shown and brought forward, even if Hide had
    // hidden it.
    pages_->setCurrentWidget(ErrorList);
    show();
    raise();
}

template <class Observer>
void TRunWindowObserver<Observer>::Pump() {
    // Handles pending events for at most 20 ms, so the window repaints and Hide and Stop respond
    // while a run keeps control between reports.
    QApplication::processEvents(QEventLoop::AllEvents, 20);
}

template <class Observer>
void TRunWindowObserver<Observer>::ShowRun() {
    window_.show();
}

// --- fetch ---

class TfrmGetMail::TObserver : public TRunWindowObserver<IFetchObserver> {
  public:
    TObserver(TfrmGetMail& window, IRunHost& host)
        : TRunWindowObserver<IFetchObserver>(window), host_(host) {}
    // Unlike the base forward, the operation also goes to the host's fetch status panel.
    void OperationChanged(const std::string& text) override {
        window_.SetOperation(text);
        host_.SetFetchStatus(ToQ(text));
    }
    void MainStatusChanged(const std::string& text) override { host_.SetFetchStatus(ToQ(text)); }
    void TrayStateChanged(int image, const std::string& hint) override {
        host_.SetTrayState(image, ToQ(hint));
    }
    void SummaryChanged(const std::string& from, const std::string& subject) override {
        // With both empty the label is cleared; otherwise it shows from, a spaced dash, then
        // subject, even when one of the two is empty.
        window_.lblDescription->setText(from.empty() && subject.empty()
                                            ? QString()
                                            : ToQ(from) + QStringLiteral(" - ") + ToQ(subject));
    }
    void CurrentAccountChanged(const std::string& account) override {
        // window_ is the TfrmGetMail that built this observer, so the cast reaches its account
        // label.
        static_cast<TfrmGetMail&>(window_).CurrentAccountLabel->setText(ToQ(account));
    }
    bool SendUnsentAfterFetch() override { return host_.SendUnsent(); }
    // Only recorded here: TfrmGetMail::Run reads it once the run has returned.
    void RunFinished(bool keepOpen) override { keepOpen_ = keepOpen; }
    bool keepOpen_ = false;

  private:
    IRunHost& host_;
};

TfrmGetMail::TfrmGetMail(IRunHost& host, IPrompter& prompter)
    : TRunWindow(host, QStringLiteral("Get Mail - Halvorn Post Rider")),
      observer_(std::make_unique<TObserver>(*this, host)) {
    setObjectName(QStringLiteral("frmGetMail"));
    CurrentAccountLabel = Named("CurrentAccountLabel", this);
    // Index 0 puts the account label above the description.
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, CurrentAccountLabel);
    run_ = std::make_unique<TFetchRun>(host.Data(), *observer_, *this, prompter);
    // Hide only hides the window; the run goes on.
    connect(btnHide, &QPushButton::clicked, this, &QWidget::hide);
    connect(btnStop, &QPushButton::clicked, this, [this] {
        if (run_) run_->Stop();
    });
}

TfrmGetMail::~TfrmGetMail() = default;

void TfrmGetMail::Run(const std::string& account, const std::vector<std::string>& numbers) {
    // Returns when the fetch is over; keepOpen_ stays false unless the run reported keeping the
    // window open.
    run_->Run(account, numbers);
    // Set before the outcome is shown, so Finished() is true both for an errors window and during
    // the closing delay.
    finished_ = true;
    if (observer_->keepOpen_) {
        ShowErrorsPage();
        return;
    }
    // "All tasks completed." stays in sight for a moment before the window goes.
    QTimer::singleShot(kClosingDelayMs, this, &QWidget::close);
}

void TfrmGetMail::closeEvent(QCloseEvent* event) {
    // While the fetch runs, the run's RequestClose decides and a refusal keeps the window open; a
    // finished or missing run closes at once.
    if (run_ && run_->Running() && !run_->RequestClose()) {
        event->ignore();
        return;
    }
    event->accept();
}

bool TfrmGetMail::AskPop3Password(const std::string& account, std::string& password) {
    TfrmPOP3Prompt prompt(ToQ(account), this);
    // Cancel leaves password untouched and returns false.
    if (prompt.exec() != QDialog::Accepted) return false;
    password = ToStd(prompt.Text());
    return true;
}

TSizeLimitChoice TfrmGetMail::AskExceedingSize(const TExceedingSizeInfo& info) {
    TfrmExceedingSizePrompt prompt(info, this);
    // The result of exec() isn't needed: a dialog closed without a button keeps its default
    // choice, SkipIt.
    prompt.exec();
    return prompt.Choice();
}

// --- send ---

class TfrmSendMail::TObserver : public TRunWindowObserver<ISendObserver> {
  public:
    // This observer's own delay, longer than the fetch window's kClosingDelayMs of 800 ms.
    static constexpr int kClosingDelayMs = 1200;
    TObserver(TfrmSendMail& window, IRunHost& host)
        : TRunWindowObserver<ISendObserver>(window), host_(host) {}
    void MainStatusChanged(const std::string& text) override { host_.SetSendStatus(ToQ(text)); }
    void TrayStateChanged(int image, const std::string& hint) override {
        host_.SetTrayState(image, ToQ(hint));
    }
    void AccountUsedChanged(const std::string& account) override {
        // Replaces the constructor's text with the same sentence plus the account on a second
        // line.
        window_.lblDescription->setText(
            QStringLiteral("Please wait while Post Rider is sending your e-mail to its "
                           "recipients.\nAccount: ") +
            ToQ(account));
    }
    void QueueLengthChanged(int count) override {
        // Example: a count of 3 gives the tooltip "3 message(s)".
        window_.CurrOperationLabel->setToolTip(QStringLiteral("%1 message(s)").arg(count));
    }
    void RunFinished(bool keepOpen) override {
        // Keeping open shows the Errors page and leaves the window up.
        if (keepOpen) {
            window_.ShowErrorsPage();
        } else {
            // Every task is done: the bar says so with the text.
            window_.SetProgress(100);
            // "All tasks completed." stays in sight for a moment before the window goes.
            QTimer::singleShot(kClosingDelayMs, &window_, &QWidget::close);
        }
    }

  private:
    IRunHost& host_;
};

TfrmSendMail::TfrmSendMail(IRunHost& host, std::shared_ptr<TSendRun> run)
    : TRunWindow(host, QStringLiteral("Halvorn Post Rider - Sending mail")),
      observer_(std::make_unique<TObserver>(*this, host)),
      run_(std::move(run)) {
    setObjectName(QStringLiteral("frmSendMail"));
    // Routes SetConnection's status text to the host's send panel.
    sendPanel_ = true;
    lblDescription->setText(
        QStringLiteral("Please wait while Post Rider is sending your e-mail to its recipients."));
    // Unlike the fetch window, Hide minimises rather than hides.
    connect(btnHide, &QPushButton::clicked, this, &QWidget::showMinimized);
    connect(btnStop, &QPushButton::clicked, this, [this] { run_->Stop(); });
}

TfrmSendMail::~TfrmSendMail() = default;

ISendObserver& TfrmSendMail::Observer() { return *observer_; }

void TfrmSendMail::closeEvent(QCloseEvent* event) {
    // A message in transmission is finished first: the run is stopped and the window
    // closes once the registry has let it go.
    if (!released_ && run_->Started() && !run_->Finished()) {
        run_->Stop();
        event->ignore();
        return;
    }
    event->accept();
}

// --- size-limit prompt ---

TfrmExceedingSizePrompt::TfrmExceedingSizePrompt(const TExceedingSizeInfo& info, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("frmExceedingSizePrompt"));
    setWindowTitle(QStringLiteral("Message size"));
    // The title and size texts come from ExceedingSizeTitle and ExceedingSizeText, given the limit
    // in KB and the size in bytes.
    auto* title = new QLabel(ToQ(ExceedingSizeTitle(info.LimitKB)), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("From:"), new QLabel(ToQ(info.From), this));
    form->addRow(QStringLiteral("Subject:"), new QLabel(ToQ(info.Subject), this));
    form->addRow(QStringLiteral("To:"), new QLabel(ToQ(info.SendTo), this));
    form->addRow(QStringLiteral("Date:"), new QLabel(ToQ(info.Date), this));
    form->addRow(QStringLiteral("Size:"), new QLabel(ToQ(ExceedingSizeText(info.SizeBytes)), this));
    auto* skip = new QPushButton(QStringLiteral("Skip it"), this);
    skip->setObjectName(QStringLiteral("btnSkip"));
    // Skip it is the default button, so Enter skips the message.
    skip->setDefault(true);
    auto* fetch = new QPushButton(QStringLiteral("Fetch"), this);
    fetch->setObjectName(QStringLiteral("btnFetch"));
    auto* erase = new QPushButton(QStringLiteral("Erase from server"), this);
    erase->setObjectName(QStringLiteral("btnErase"));
    // Every button stores its choice and accepts; closing any other way keeps the SkipIt set at
    // construction.
    const auto choose = [this](TSizeLimitChoice c) {
        choice_ = c;
        accept();
    };
    connect(skip, &QPushButton::clicked, this, [=] { choose(TSizeLimitChoice::SkipIt); });
    connect(fetch, &QPushButton::clicked, this, [=] { choose(TSizeLimitChoice::Fetch); });
    connect(erase, &QPushButton::clicked, this, [=] { choose(TSizeLimitChoice::EraseFromServer); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(skip);
    buttons->addWidget(fetch);
    buttons->addWidget(erase);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addLayout(form);
    layout->addLayout(buttons);
}
