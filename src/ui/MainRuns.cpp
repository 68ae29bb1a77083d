/*
 * Ties the main window to its fetch and send runs. The fetch window is held by a QPointer, so a
 * fetch window that closed itself reads as null and a new fetch may start. Send windows are made
 * and released only when the send registry asks through ISendWindows; windows_ pairs each run with
 * its window.
 */
#include "ui/MainRuns.h"

#include <QTimer>

#include "app/Locations.h"
#include "personal/cAccounts.h"
#include "runs/FetchRun.h"
#include "store/FolderTree.h"
#include "ui/RunWindows.h"
#include "ui/TfrmMain.h"

TMainRuns::TMainRuns(TfrmMain& main, IPrompter& prompter)
    : main_(main), prompter_(prompter), registry_(main.Data(), prompter, this, this) {}

TMainRuns::~TMainRuns() {
    // A send window is only told it is released here, not deleted; its QPointer is null when the
    // window has already gone.
    for (auto& [run, window] : windows_) {
        if (window) window->Released();
    }
    if (fetch_) delete fetch_.data();
}

void TMainRuns::StartGetMail(const std::string& account, bool hidden, bool askOnline) {
    // A fetch already running is brought to the front instead of starting a second one.
    if (fetch_) {
        fetch_->show();
        fetch_->raise();
        return;
    }
    // When offline, a fetch starts only if the caller allows asking and the user agrees to go
    // online.
    if (main_.WorkOffline() && (!askOnline || !main_.PromptGoOnline())) return;
    if (cAccounts(Locations().AccountsFile, Locations().OptionsFile).Names().empty()) return;
    auto* window = new TfrmGetMail(main_, prompter_);
    fetch_ = window;
    main_.AddRunWindow(window);
    if (!hidden) window->show();
    // Run starts from the event loop after this call returns; with the window as context, the call
    // is dropped if the window is destroyed first.
    QTimer::singleShot(0, window, [window, account] { window->Run(account); });
}

bool TMainRuns::SendUnsentMessages() {
    const TFolderNode* unsent = main_.Tree().SpecialNode(npUnsent);
    return unsent && registry_.SendUnsentMessages(unsent->Info.Path);
}

void TMainRuns::SendNow(const std::string& path, const std::vector<std::string>& keys) {
    const TQDBRef mailbox = main_.Data().CurrentMailbox();
    if (!mailbox) return;
    for (size_t i = 0; i < keys.size(); ++i) {
        // Only the last key gets true: with three keys the flags are false, false, true.
        registry_.DoSendMessageExt(path, keys[i], *mailbox, i + 1 == keys.size());
    }
}

ISendObserver* TMainRuns::CreateSendWindow(const std::shared_ptr<TSendRun>& run) {
    auto* window = new TfrmSendMail(main_, run);
    windows_.emplace_back(run, window);
    main_.AddRunWindow(window);
    return &window->Observer();
}

void TMainRuns::ReleaseSendWindow(const std::shared_ptr<TSendRun>& run) {
    for (auto it = windows_.begin(); it != windows_.end(); ++it) {
        if (it->first != run) continue;
        if (it->second) it->second->Released();
        // The iterator is invalid after erase, so the loop ends at once; a run has at most one
        // entry.
        windows_.erase(it);
        return;
    }
}

bool TMainRuns::WorksOffline() const { return main_.WorkOffline(); }

bool TMainRuns::AskGoOnline() { return main_.PromptGoOnline(); }
