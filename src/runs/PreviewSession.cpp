/*
 * Lets a user browse the message headers on a POP3 server, delete chosen messages and pick
 * messages to download. FetchHeaders opens a new connection, and ListHeaders reads each header
 * into rows_, telling the observer at each step. ToggleTick, TickAll and EraseTicked act on those
 * rows over the same connection. ChooseForDownload ends the session and turns ticked rows into
 * numbers that hold once the deletions are applied. Interrupted is checked after each server step,
 * so a Stop or a server error quits the session.
 */
#include "runs/PreviewSession.h"

#include <algorithm>

#include "app/Desktop.h"
#include "app/ErrorLog.h"
#include "app/IniFile.h"
#include "app/Locations.h"
#include "mime/InternetDate.h"
#include "mime/TZavMsg.h"
#include "personal/cAccounts.h"
#include "runs/AccountClients.h"
#include "runs/RasSupport.h"
#include "transport/TZavPOP.h"

TPreviewSession::TPreviewSession(IPreviewObserver& observer) : observer_(observer) {}

TPreviewSession::~TPreviewSession() {
    if (pop_) pop_->Disconnect();
}

std::vector<std::string> TPreviewSession::AccountNames() const {
    std::vector<std::string> names = IniFile(Locations().AccountsFile).ReadSections();
    // The error is reported, but the empty list is still returned to the caller.
    if (names.empty()) ReportError("Cannot preview mail - no accounts present!");
    return names;
}

bool TPreviewSession::IsConnected() const { return pop_ && pop_->Connected(); }

bool TPreviewSession::LoadPreviewAccount(const std::string& account, TZavPOP& pop) const {
    const cAccount a = ReadAccount(IniFile(Locations().AccountsFile), account);
    // An empty password is accepted only for an account that signs in with OAuth2.
    if (a.POP3Server.empty() || a.UserID.empty() || (a.Password.empty() && !a.OAuth2SignIn)) {
        ReportError(account + " has missing vital info, cannot continue.");
        return false;
    }
    ApplyPop3Settings(pop, a);
    // The callbacks capture this, so a client holding them must not outlive the session; pop_ is a
    // member and ListAgain's client is local.
    pop.pump = [this] { observer_.Pump(); };
    pop.OnConnecting = [this](TZavPOP&) { observer_.Connecting(); };
    pop.OnConnect = [this](TZavPOP&) { observer_.Connected(); };
    pop.OnQuit = [this](TZavPOP&) { observer_.Disconnected(); };
    pop.OnError = [](TZavPOP&, int code, const std::string& text) {
        ReportError("POP3 Error: #" + std::to_string(code) + ":" + text);
    };
    return true;
}

bool TPreviewSession::Interrupted() {
    // Returns false only while connected with no error and no stop; otherwise it sends QUIT if
    // still connected and returns true, so the caller gives up.
    if (pop_->Connected() && !pop_->ErrorFlag() && !stopRequested_) return false;
    if (pop_->Connected()) pop_->Quit();
    return true;
}

bool TPreviewSession::FetchHeaders(const std::string& account) {
    stopRequested_ = false;
    // Any earlier connection is dropped with Disconnect, not Quit.
    if (pop_) pop_->Disconnect();
    auto pop = std::make_unique<TZavPOP>();
    // On failure pop_, account_ and rows_ still hold the earlier session.
    if (!LoadPreviewAccount(account, *pop)) return false;
    pop_ = std::move(pop);
    account_ = account;
    rows_.clear();
    erased_.clear();
    observer_.RowsChanged();
    observer_.StatusChanged("Connecting...");
    if (!pop_->Connect() || Interrupted()) return false;
    observer_.StatusChanged("Connected, authorizing...");
    if (!pop_->Login() || Interrupted()) return false;
    observer_.StatusChanged("Retrieving message count");
    if (!pop_->Stat() || Interrupted()) return false;
    return ListHeaders();
}

bool TPreviewSession::ListHeaders() {
    const uint32_t count = pop_->MessageCount();
    for (uint32_t k = 1; k <= count; ++k) {
        if (Interrupted()) return false;
        observer_.StatusChanged("Fetching header #" + std::to_string(k) + " out of " +
                                std::to_string(count));
        std::unique_ptr<TZavMsg> msg = pop_->RetrieveHeaders(k);
        if (!msg || Interrupted()) return false;
        // The row keeps the server's number k, which EraseTicked and ChooseForDownload rely on.
        rows_.push_back({k, false, msg->Subject, msg->From, msg->SendTo,
                         ParseInternetDate(msg->Date), msg->Size});
        observer_.RowsChanged();
    }
    observer_.StatusChanged("All headers retrieved.");
    observer_.HeadersListed();
    return true;
}

void TPreviewSession::Stop() { stopRequested_ = true; }

void TPreviewSession::ToggleTick(size_t row) {
    if (row >= rows_.size()) return;
    rows_[row].Ticked = !rows_[row].Ticked;
    observer_.RowsChanged();
}

void TPreviewSession::TickAll() {
    for (TPreviewRow& row : rows_) row.Ticked = true;
    observer_.RowsChanged();
}

int TPreviewSession::EraseTicked(IPrompter& prompter) {
    if (prompter.Ask("Delete Confirmation",
                     "Are you certain you wish to delete the selected messages from the server?",
                     PromptButtons::YesNo, PromptIcon::Warning) != PromptAnswer::Yes) {
        return 0;
    }
    int erased = 0;
    // i advances only past unticked rows, since erasing a row moves the next one into place. A
    // lost connection or a failed DELE stops the loop and leaves later ticked rows as they are.
    for (size_t i = 0; i < rows_.size();) {
        if (!rows_[i].Ticked) {
            ++i;
            continue;
        }
        if (!IsConnected()) break;
        const uint32_t number = rows_[i].Number;
        observer_.StatusChanged("Erasing email #" + std::to_string(number));
        if (!pop_->Dele(number)) break;
        // The numbers stay valid for the rest of this session, because POP3 renumbers messages
        // only after QUIT.
        erased_.push_back(number);
        rows_.erase(rows_.begin() + static_cast<long>(i));
        observer_.RowsChanged();
        ++erased;
    }
    observer_.StatusChanged("Done erasing flagged emails.");
    return erased;
}

std::vector<uint32_t> TPreviewSession::RenumberAfterErase(const std::vector<uint32_t>& chosen) {
    // After QUIT the server numbers the remaining messages afresh, in their old order:
    // each message moves up by the number of erased messages before it.
    std::vector<uint32_t> renumbered;
    for (uint32_t number : chosen) {
        // Example: erased {2,5}, chosen {3,7}: 3 has one erased message before it and becomes 2, 7
        // has two and becomes 5.
        const auto before = std::count_if(erased_.begin(), erased_.end(),
                                          [&](uint32_t erased) { return erased < number; });
        renumbered.push_back(number - static_cast<uint32_t>(before));
    }
    return renumbered;
}

bool TPreviewSession::ListAgain(const std::vector<std::string>& uids,
                                std::vector<uint32_t>& chosen) {
    // One non-empty id per chosen message is needed; with no ids read, the caller falls back to
    // renumbering.
    if (uids.empty() || std::find(uids.begin(), uids.end(), "") != uids.end()) return false;
    TZavPOP pop;
    if (!LoadPreviewAccount(account_, pop)) return false;
    // Clearing OnQuit keeps the observer from hearing Disconnected for this second connection.
    pop.OnQuit = nullptr;
    if (!pop.Connect() || !pop.Login() || !pop.Stat()) return false;
    observer_.StatusChanged("Listing the messages again...");
    std::vector<uint32_t> found;
    // The scan stops once every id is found, or at the first message whose id comes back empty.
    for (uint32_t k = 1; k <= pop.MessageCount() && found.size() < uids.size(); ++k) {
        const std::string uid = pop.GetUidl(k);
        if (uid.empty()) break;
        if (std::find(uids.begin(), uids.end(), uid) != uids.end()) found.push_back(k);
    }
    pop.Quit();
    // When any id is not found, this returns false and the caller renumbers by count instead.
    if (found.size() != uids.size()) return false;
    chosen = found;
    return true;
}

std::vector<std::string> TPreviewSession::ChooseForDownload() {
    std::vector<uint32_t> chosen;
    for (const TPreviewRow& row : rows_) {
        if (row.Ticked) chosen.push_back(row.Number);
    }
    if (chosen.empty()) {
        ReportError("No messages selected for download!");
        return {};
    }
    // Sorting keeps the ids in server order, matching the ascending order in which ListAgain finds
    // them.
    std::sort(chosen.begin(), chosen.end());
    std::vector<std::string> uids;
    // Ids are read over the open connection, before its QUIT applies the deletions and renumbers
    // the messages.
    if (!erased_.empty() && IsConnected()) {
        for (uint32_t number : chosen) uids.push_back(pop_->GetUidl(number));
    }
    Disconnect();
    // With no deletions the listed numbers stand; otherwise the messages are found again by id,
    // and renumbering by count is the fallback.
    if (!erased_.empty() && !ListAgain(uids, chosen)) chosen = RenumberAfterErase(chosen);
    erased_.clear();
    std::vector<std::string> numbers;
    for (uint32_t number : chosen) numbers.push_back(std::to_string(number));
    return numbers;
}

void TPreviewSession::Disconnect() {
    // Nothing is sent or reported when there is no open connection.
    if (!IsConnected()) return;
    observer_.StatusChanged("Disconnecting...");
    pop_->Quit();
    observer_.StatusChanged("Disconnected");
}

void TPreviewSession::HangUp() {
    Disconnect();
    // The dial-up line is hung up only after QUIT has been sent.
    HangUpNow();
}
