// The send runs of the program: at most one per account (names compared without
// regard to case), and the entry points that queue messages from a mailbox.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "compose/SendQueue.h"
#include "runs/RunObserver.h"

class IPrompter;
class IOnlineState;
class TDataMain;
class TQDB;
class TSendRun;

class TSendRegistry : public ISendQueue {
  public:
    // Not owned; all must outlive the registry. `windows` (may be null) makes the
    // observer of each new run; `online` (may be null: always online) says whether the
    // program works offline.
    TSendRegistry(TDataMain& data, IPrompter& prompter, ISendWindows* windows = nullptr,
                  IOnlineState* online = nullptr);
    ~TSendRegistry() override;
    TSendRegistry(const TSendRegistry&) = delete;
    TSendRegistry& operator=(const TSendRegistry&) = delete;

    // Opens the mailbox, queues the item and starts every run. Failures are reported.
    void DoSendMessage(const std::string& path, const std::string& key);
    // The same, for a composition sent now.
    void SendStoredMessage(const std::string& path, const std::string& key) override {
        DoSendMessage(path, key);
    }
    // Queues the item of an open mailbox; starts every run when `start` is set. When the
    // program works offline the item is queued only when `start` is set and the user
    // agrees to go online.
    void DoSendMessageExt(const std::string& path, const std::string& key, TQDB& mailbox,
                          bool start);
    // The registered run of the account, or a new one (not started) registered under
    // that name.
    TSendRun& GetSendWindow(const std::string& account);
    // Runs every registered run that has not started, one after the other; a run ends
    // unregistered. Called again from inside a running run (through a window event) it
    // only lets the outer call pick up the new runs.
    void StartAllSendWindows();
    // Queues every item of the mailbox in key order and starts the runs with the last.
    // Returns whether anything was queued.
    bool SendUnsentMessages(const std::string& unsentPath);
    // Takes a run out of the registry (its window was closed); a running run is
    // stopped first and leaves when it ends.
    void CloseSendWindow(const std::string& account);

    // The runs registered now, in the order they were made.
    std::vector<std::shared_ptr<TSendRun>> Runs() const;

  private:
    struct TEntry;
    void Unregister(const std::shared_ptr<TSendRun>& run);

    TDataMain& data_;
    IPrompter& prompter_;
    ISendWindows* windows_;
    IOnlineState* online_;
    std::vector<TEntry> runs_;
    bool starting_ = false;
};
