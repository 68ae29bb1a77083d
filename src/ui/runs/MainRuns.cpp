/*
 * Starts and tracks the main window's fetch and send runs. One fetch window at a time is kept in
 * fetch_. The registry is given this object twice, as its callback targets. It creates send
 * windows through CreateSendWindow, and each one is paired with its run in windows_. runWindows_
 * holds guarded pointers to every run window, so EndRunWindows can close them and report whether
 * any is still open. ReleaseSendWindow and the destructor tell a send window that its run no
 * longer holds it.
 */
#include "ui/runs/MainRuns.h"

#include <QApplication>
#include <QTimer>

#include "app/Locations.h"
#include "personal/cAccounts.h"
#include "runs/FetchRun.h"
#include "store/FolderTree.h"
#include "store/TDataMain.h"
#include "ui/runs/RunHost.h"
#include "ui/runs/RunWindows.h"

TMainRuns::TMainRuns(IRunHost& host, IPrompter& prompter)
    : host_(host), prompter_(prompter), registry_(host.Data(), prompter, this, this) {}

TMainRuns::~TMainRuns() {
    for (auto& [run, window] : windows_) {
        if (window) window->Released();
    }
    // fetch_ is a guarded pointer, so the window is deleted only if it still exists.
    if (fetch_) delete fetch_.data();
}

void TMainRuns::StartGetMail(const std::string& account, bool hidden, bool askOnline,
                             const std::vector<std::string>& numbers) {
    // While a fetch is unfinished, a new request only brings its window forward instead of
    // starting a second fetch.
    if (fetch_ && !fetch_->Finished()) {
        fetch_->show();
        fetch_->raise();
        return;
    }
    // When offline, a request without askOnline returns silently; with askOnline it goes on only
    // if the user agrees to go online.
    if (host_.WorkOffline() && (!askOnline || !host_.PromptGoOnline())) return;
    // The account list is read from the files on every request, so a newly created account counts
    // at once.
    if (cAccounts(Locations().AccountsFile, Locations().OptionsFile).Names().empty()) {
        // Only a check the user asked for offers an account; a timed one stays quiet.
        if (askOnline) host_.OfferNewAccount();
        return;
    }
    if (fetch_) {
        // A run that is over (its errors on show, or about to close): a new check is a
        // new run, in a new window.
        fetch_->close();
        fetch_ = nullptr;
    }
    auto* window = new TfrmGetMail(host_, prompter_);
    fetch_ = window;
    runWindows_.emplace_back(window);
    if (!hidden) window->show();
    // Run is posted to the next event-loop turn so StartGetMail returns and the window can show
    // first. The lambda captures copies of account and numbers, and with the window as context the
    // call is dropped if the window is destroyed first.
    QTimer::singleShot(0, window, [window, account, numbers] { window->Run(account, numbers); });
}

bool TMainRuns::SendUnsentMessages() {
    const std::string unsent = host_.UnsentMailboxFile();
    // An empty Unsent path gives false without calling the registry.
    return !unsent.empty() && registry_.SendUnsentMessages(unsent);
}

void TMainRuns::SendNow(const std::string& path, const std::vector<std::string>& keys) {
    const TQDBRef mailbox = host_.Data().CurrentMailbox();
    if (!mailbox) return;
    for (size_t i = 0; i < keys.size(); ++i) {
        // Only the last key gets true for the final flag; for 3 keys the flags are false, false,
        // true.
        registry_.DoSendMessageExt(path, keys[i], *mailbox, i + 1 == keys.size());
    }
}

void TMainRuns::ShowFetchWindow() {
    if (!fetch_) return;
    fetch_->show();
    fetch_->raise();
    fetch_->activateWindow();
}

bool TMainRuns::EndRunWindows() {
    // Destroyed windows are dropped first so close() is never called through a null pointer.
    std::erase_if(runWindows_, [](const QPointer<QWidget>& w) { return w.isNull(); });
    for (const QPointer<QWidget>& w : runWindows_) w->close();
    // A window that refused to close stays visible and is kept, so the caller sees false and asks
    // again later.
    std::erase_if(runWindows_,
                  [](const QPointer<QWidget>& w) { return w.isNull() || !w->isVisible(); });
    return runWindows_.empty();
}

ISendObserver* TMainRuns::CreateSendWindow(const std::shared_ptr<TSendRun>& run) {
    auto* window = new TfrmSendMail(host_, run);
    windows_.emplace_back(run, window);
    runWindows_.emplace_back(window);
    // The registry gets the observer that belongs to the new window.
    return &window->Observer();
}

void TMainRuns::ReleaseSendWindow(const std::shared_ptr<TSendRun>& run) {
    for (auto it = windows_.begin(); it != windows_.end(); ++it) {
        // Only the first entry paired with this run is released and erased.
        if (it->first != run) continue;
        if (it->second) it->second->Released();
        windows_.erase(it);
        return;
    }
}

bool TMainRuns::WorksOffline() const { return host_.WorkOffline(); }

bool TMainRuns::AskGoOnline() { return host_.PromptGoOnline(); }
