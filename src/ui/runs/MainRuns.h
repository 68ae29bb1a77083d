// Starts the fetch and send runs for a host window: a fetch in its window (at most one at a
// time), the send registry and a send window for each send run. It keeps every run window
// it made until the window is gone, so the host can end them all before it closes.
#pragma once

#include <QPointer>
#include <memory>
#include <string>
#include <vector>

#include "runs/RunObserver.h"
#include "runs/RunPrompts.h"
#include "runs/SendRegistry.h"

class IPrompter;
class IRunHost;
class QWidget;
class TfrmGetMail;
class TfrmSendMail;

class TMainRuns : public ISendWindows, public IOnlineState {
  public:
    // Neither is owned; both outlive this object.
    TMainRuns(IRunHost& host, IPrompter& prompter);
    ~TMainRuns() override;

    // Shows the running fetch window, or starts a fetch of `account` (empty: all), of only
    // the server messages `numbers` when given; the window of a run that is over closes.
    void StartGetMail(const std::string& account, bool hidden, bool askOnline,
                      const std::vector<std::string>& numbers = {});
    bool SendUnsentMessages();
    void SendNow(const std::string& path, const std::vector<std::string>& keys);
    // Opens the mailbox, queues its item and starts sending.
    void SendStored(const std::string& path, const std::string& key) {
        registry_.DoSendMessage(path, key);
    }
    // Brings the fetch window, when there is one, to the front.
    void ShowFetchWindow();
    // Asks every run window to stop and close; true when none is left. A run closes only
    // once its connection is done, so a caller asks again later.
    bool EndRunWindows();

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
