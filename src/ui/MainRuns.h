// Connects the main window with the fetch and send runs: starts a fetch in its window
// (at most one at a time), keeps the send registry, and makes a send window for each
// send run.
#pragma once

#include <QPointer>
#include <memory>
#include <string>
#include <vector>

#include "runs/RunObserver.h"
#include "runs/RunPrompts.h"
#include "runs/SendRegistry.h"

class IPrompter;
class TfrmMain;
class TfrmGetMail;
class TfrmSendMail;

class TMainRuns : public ISendWindows, public IOnlineState {
  public:
    // Neither is owned; both outlive this object.
    TMainRuns(TfrmMain& main, IPrompter& prompter);
    ~TMainRuns() override;

    // Shows the running fetch window, or starts a fetch of `account` (empty: all).
    void StartGetMail(const std::string& account, bool hidden, bool askOnline);
    bool SendUnsentMessages();
    void SendNow(const std::string& path, const std::vector<std::string>& keys);

    ISendObserver* CreateSendWindow(const std::shared_ptr<TSendRun>& run) override;
    void ReleaseSendWindow(const std::shared_ptr<TSendRun>& run) override;
    bool WorksOffline() const override;
    bool AskGoOnline() override;

  private:
    TfrmMain& main_;
    IPrompter& prompter_;
    TSendRegistry registry_;
    QPointer<TfrmGetMail> fetch_;
    std::vector<std::pair<std::shared_ptr<TSendRun>, QPointer<TfrmSendMail>>> windows_;
};
