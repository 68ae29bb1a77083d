// The program's fetch and send runs: a fetch in its window (at most one at a time), the send
// registry and a send window for each send run; their status goes to the host. It keeps
// every run window it made until the window is gone, so they can all be ended before the
// program closes.
#pragma once

#include <QPointer>
#include <memory>
#include <string>
#include <vector>

#include "runs/RunObserver.h"
#include "runs/RunPrompts.h"
#include "runs/SendRegistry.h"
#include "ui/runs/MailRuns.h"

class IPrompter;
class IRunHost;
class QWidget;
class TfrmGetMail;
class TfrmSendMail;

class TMainRuns : public IMailRuns, public ISendWindows, public IOnlineState {
  public:
    // Neither is owned; both outlive this object.
    TMainRuns(IRunHost& host, IPrompter& prompter);
    ~TMainRuns() override;

    void StartGetMail(const std::string& account, bool hidden, bool askOnline,
                      const std::vector<std::string>& numbers) override;
    bool SendUnsentMessages() override;
    void SendNow(const std::string& path, const std::vector<std::string>& keys) override;
    void SendStored(const std::string& path, const std::string& key) override {
        registry_.DoSendMessage(path, key);
    }
    void ShowFetchWindow() override;
    bool EndRunWindows() override;

    ISendObserver* CreateSendWindow(const std::shared_ptr<TSendRun>& run) override;
    void ReleaseSendWindow(const std::shared_ptr<TSendRun>& run) override;
    bool WorksOffline() const override;
    bool AskGoOnline() override;

  private:
    IRunHost& host_;
    IPrompter& prompter_;
    TSendRegistry registry_;
    QPointer<TfrmGetMail> fetch_;
    std::vector<std::pair<std::shared_ptr<TSendRun>, QPointer<TfrmSendMail>>> windows_;
    std::vector<QPointer<QWidget>> runWindows_;
};
