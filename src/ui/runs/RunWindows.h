// The windows of the fetch and send runs: a task list with pictures, the communication
// log in colour, the Errors page, progress, "&Hide" and "&Stop". They only show what the
// runs report (RunObserver.h) and pass the runs' effects on to their host (RunHost.h).
#pragma once

#include <QDialog>
#include <QWidget>
#include <memory>
#include <string>

#include "runs/RunObserver.h"
#include "runs/RunPrompts.h"

class IPrompter;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTextEdit;
class QTreeWidget;
class IRunHost;
class TFetchRun;
class TSendRun;

// The controls both windows share and what they do with the reports.
class TRunWindow : public QWidget {
    Q_OBJECT
  public:
    TRunWindow(IRunHost& host, const QString& caption, QWidget* parent = nullptr);

    void AddTask(int index, const std::string& text);
    void SetTaskImage(int index, int image);
    void SetOperation(const std::string& text);
    void SetConnection(const std::string& text);
    void AddLog(const std::string& text, TLogColour colour);
    void AddError(const std::string& text);
    void SetProgress(int percent);
    // The end of a run with errors: the errors page, shown, and "&Stop" disabled.
    void ShowErrorsPage();

    QTreeWidget* lstTasks;
    QTextEdit* CommLogEdit;
    QListWidget* ErrorList;
    QProgressBar* ProgressBar;
    QLabel* lblPercent;
    QLabel* CurrOperationLabel;
    QLabel* ConnectionStatusLabel;
    QLabel* lblDescription;
    QPushButton* btnHide;
    QPushButton* btnStop;

  protected:
    IRunHost& host_;
    QTabWidget* pages_;
    bool sendPanel_ = false;  // status texts go to the host's send panel
};

// Forwards the reports every run makes to a TRunWindow.
template <class Observer>
class TRunWindowObserver : public Observer {
  public:
    explicit TRunWindowObserver(TRunWindow& window) : window_(window) {}
    void TaskAdded(int index, const std::string& text) override { window_.AddTask(index, text); }
    void TaskImageChanged(int index, int image) override { window_.SetTaskImage(index, image); }
    void OperationChanged(const std::string& text) override { window_.SetOperation(text); }
    void ConnectionStatusChanged(const std::string& text) override { window_.SetConnection(text); }
    void LogLine(const std::string& text, TLogColour colour) override {
        window_.AddLog(text, colour);
    }
    void ErrorAdded(const std::string& text) override { window_.AddError(text); }
    void ProgressChanged(int percent) override { window_.SetProgress(percent); }
    void Pump() override;
    void ShowRun() override;

  protected:
    TRunWindow& window_;
};

class TfrmGetMail : public TRunWindow, public IRunPrompter {
    Q_OBJECT
  public:
    TfrmGetMail(IRunHost& host, IPrompter& prompter);
    ~TfrmGetMail() override;
    // Runs the fetch (returns when it is over); the window then closes or stays on its
    // Errors page. `numbers` (server message numbers) restricts it to those messages.
    void Run(const std::string& account, const std::vector<std::string>& numbers = {});
    // The run is over: the window only shows its outcome now.
    bool Finished() const { return finished_; }

    bool AskPop3Password(const std::string& account, std::string& password) override;
    TSizeLimitChoice AskExceedingSize(const TExceedingSizeInfo& info) override;

    // How long a clean run's window stays in sight before it closes.
    static constexpr int kClosingDelayMs = 800;
    // The account being checked; the caption stays the program's.
    QLabel* CurrentAccountLabel;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    class TObserver;
    std::unique_ptr<TObserver> observer_;
    std::unique_ptr<TFetchRun> run_;
    bool finished_ = false;
};

class TfrmSendMail : public TRunWindow {
    Q_OBJECT
  public:
    TfrmSendMail(IRunHost& host, std::shared_ptr<TSendRun> run);
    ~TfrmSendMail() override;
    ISendObserver& Observer();
    // The run has been released by the registry: nothing will report any more.
    void Released() { released_ = true; }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    class TObserver;
    std::unique_ptr<TObserver> observer_;
    std::shared_ptr<TSendRun> run_;
    bool released_ = false;
};

// The size-limit question: "Skip it" (default), "Fetch", "Erase from server".
class TfrmExceedingSizePrompt : public QDialog {
    Q_OBJECT
  public:
    TfrmExceedingSizePrompt(const TExceedingSizeInfo& info, QWidget* parent = nullptr);
    TSizeLimitChoice Choice() const { return choice_; }

  private:
    TSizeLimitChoice choice_ = TSizeLimitChoice::SkipIt;
};
