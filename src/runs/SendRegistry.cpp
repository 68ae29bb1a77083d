/*
 * Holds the send runs and drives them. A new item goes to the first run of its account that still
 * accepts items, or else to a new run. The runs not yet started then run one after another, and
 * each is unregistered when its Run returns. Unregistering tells ISendWindows to release the run's
 * window. Failures while queuing are reported with the mailbox's file name and the key.
 */
#include "runs/SendRegistry.h"

#include <algorithm>

#include "app/ErrorLog.h"
#include "app/IniFile.h"
#include "qdb/TQDB.h"
#include "runs/RunPrompts.h"
#include "runs/SendRun.h"
#include "store/TDataMain.h"

struct TSendRegistry::TEntry {
    std::shared_ptr<TSendRun> run;
};

namespace {

// Only '/' counts as a separator. A path without one is returned whole.
std::string FileNameOfPath(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

TSendRegistry::TSendRegistry(TDataMain& data, IPrompter& prompter, ISendWindows* windows,
                             IOnlineState* online)
    : data_(data), prompter_(prompter), windows_(windows), online_(online) {}

// Unregisters the runs one by one, so each window is released as well.
TSendRegistry::~TSendRegistry() {
    while (!runs_.empty()) Unregister(runs_.front().run);
}

std::vector<std::shared_ptr<TSendRun>> TSendRegistry::Runs() const {
    std::vector<std::shared_ptr<TSendRun>> runs;
    for (const TEntry& entry : runs_) runs.push_back(entry.run);
    return runs;
}

TSendRun& TSendRegistry::GetSendWindow(const std::string& account) {
    for (const TEntry& entry : runs_) {
        // A run past the end of its queue would strand a new item: a new run takes it.
        if (SameText(entry.run->Account(), account) && entry.run->AcceptsItems()) {
            return *entry.run;
        }
    }
    auto run = std::make_shared<TSendRun>(account, data_, prompter_);
    // The observer is set before the run is stored or queued, so it sees the run's first events.
    // Without windows, nothing is shown.
    run->SetObserver(windows_ ? windows_->CreateSendWindow(run) : nullptr);
    runs_.push_back({run});
    return *run;
}

void TSendRegistry::Unregister(const std::shared_ptr<TSendRun>& run) {
    const auto it = std::find_if(runs_.begin(), runs_.end(),
                                 [&](const TEntry& entry) { return entry.run == run; });
    if (it == runs_.end()) return;
    // Copied before the erase, so the run stays alive while its window is told to release it.
    const std::shared_ptr<TSendRun> held = it->run;
    runs_.erase(it);
    if (windows_) windows_->ReleaseSendWindow(held);
}

void TSendRegistry::StartAllSendWindows() {
    // Runs go one after the other; a call made from inside a running run (a window
    // event) leaves the new runs to the loop below.
    if (starting_) return;
    starting_ = true;
    // Searched afresh on every pass, because window events during Run can add or unregister runs.
    for (;;) {
        const auto it = std::find_if(runs_.begin(), runs_.end(),
                                     [](const TEntry& entry) { return !entry.run->Started(); });
        if (it == runs_.end()) break;
        const std::shared_ptr<TSendRun> run = it->run;
        run->Run();
        Unregister(run);
    }
    starting_ = false;
}

// Acts only on the first run of the account.
void TSendRegistry::CloseSendWindow(const std::string& account) {
    for (const TEntry& entry : runs_) {
        if (!SameText(entry.run->Account(), account)) continue;
        const std::shared_ptr<TSendRun> run = entry.run;
        if (run->Started() && !run->Finished()) {
            run->Stop();  // the loop that runs it takes it out when it ends
        } else {
            Unregister(run);
        }
        return;
    }
}

void TSendRegistry::DoSendMessageExt(const std::string& path, const std::string& key, TQDB& mailbox,
                                     bool start) {
    try {
        // When offline, a call that only queues does nothing. A starting call goes on only if the
        // user agrees to go online.
        if (online_ && online_->WorksOffline() && (!start || !online_->AskGoOnline())) return;
        cPR3Message rec;
        if (!data_.FetchMessage(mailbox, key, -1, true, rec)) return;
        GetSendWindow(rec.Account).EnqueueMessage(path, key, std::move(rec));
        if (start) StartAllSendWindows();
    } catch (const std::exception& e) {
        ReportError(QuoteFailure(e.what()) +
                    " has occured unitSendMailSupport -> DoSendMessageExt. mailbox " +
                    FileNameOfPath(path) + " (key: " + key + ")");
    }
}

void TSendRegistry::DoSendMessage(const std::string& path, const std::string& key) {
    try {
        TQDBRef mailbox;
        if (!data_.OpenMailbox(path, "SendMailWindow", mailbox)) return;
        DoSendMessageExt(path, key, *mailbox, true);
        // DoSendMessageExt catches its own exceptions, so the mailbox is closed after a failed
        // send as well.
        data_.CloseMailbox(mailbox);
    } catch (const std::exception& e) {
        ReportError(QuoteFailure(e.what()) +
                    " has occured unitSendMailSupport -> DoSendMessage. mailbox " +
                    FileNameOfPath(path) + " (key: " + key + ")");
    }
}

bool TSendRegistry::SendUnsentMessages(const std::string& unsentPath) {
    TQDBRef mailbox;
    if (!data_.OpenMailbox(unsentPath, "SendUnsentMessages", mailbox)) return false;
    std::vector<std::string> keys;
    try {
        keys = mailbox->GetKeyList();
    } catch (const std::exception& e) {
        ReportError(QuoteFailure(e.what()) + " has occured while sending unsent messages");
    }
    for (size_t i = 0; i < keys.size(); ++i) {
        // Only the last key starts the runs, so every message is queued before any sending begins.
        DoSendMessageExt(unsentPath, keys[i], *mailbox, i + 1 == keys.size());
    }
    data_.CloseMailbox(mailbox);
    // True when the mailbox had at least one key, whether or not each one could be queued. A
    // failed key listing leaves the list empty, which gives false.
    return !keys.empty();
}
