// The server preview: the headers of every message waiting on one account's POP3
// server (TOP n 0), erasing ticked messages on the server, and choosing messages for a
// fetch run restricted to them. The "Preview Mail" window shows a session; failures are
// reported through ReportError with the window's fixed texts.
//
// Each row keeps the number the message had when the headers were fetched, whatever
// order the window shows. Erased messages leave the server at QUIT, when the server
// numbers the rest afresh; so when messages were erased in the connection, choosing
// messages for download first lists the server again and hands over the numbers the
// chosen messages have now.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class IPrompter;
class TZavPOP;

struct TPreviewRow {
    uint32_t Number = 0;  // the message's number when the headers were fetched
    bool Ticked = false;
    std::string Subject;
    std::string From;
    std::string To;
    double Date = 0;  // ParseInternetDate of the Date header (0 when unreadable)
    int64_t Size = 0;
};

class IPreviewObserver {
  public:
    virtual ~IPreviewObserver() = default;
    // `StatusLabel`.
    virtual void StatusChanged(const std::string& /*text*/) {}
    // The rows were added, removed or ticked: show Rows() again.
    virtual void RowsChanged() {}
    // Connecting: the account list and "&Fetch headers" are disabled, "&Stop" enabled.
    virtual void Connecting() {}
    // The connection is open: "&Disconnect" enabled.
    virtual void Connected() {}
    // Every header was listed: "&Stop" disabled, download and erase enabled.
    virtual void HeadersListed() {}
    // The connection was closed: back to the disconnected buttons.
    virtual void Disconnected() {}
    // Lets pending window events run (Stop) while the server is awaited.
    virtual void Pump() {}
};

class TPreviewSession {
  public:
    // Not owned; must outlive the session.
    explicit TPreviewSession(IPreviewObserver& observer);
    ~TPreviewSession();
    TPreviewSession(const TPreviewSession&) = delete;
    TPreviewSession& operator=(const TPreviewSession&) = delete;

    // The account names of the accounts file; with none, reports "Cannot preview mail -
    // no accounts present!" and gives an empty list (the window closes).
    std::vector<std::string> AccountNames() const;

    // Opens a fresh connection for `account` and lists the header of every message.
    // False when the account lacks a server, user or password, on a POP3 error, or on
    // Stop; the connection stays open after a complete listing.
    bool FetchHeaders(const std::string& account);
    void Stop();

    const std::vector<TPreviewRow>& Rows() const { return rows_; }
    // Toggles the tick of a row (index into Rows()); TickAll ticks every row.
    void ToggleTick(size_t row);
    void TickAll();

    // Asks "Delete Confirmation" through `prompter`; on Yes sends DELE for each ticked
    // row in list order and removes it; a refused DELE ends the connection and the
    // erasing. Returns the number of messages erased.
    int EraseTicked(IPrompter& prompter);
    // The numbers (as texts) the ticked messages have on the server now, for a fetch
    // run of this account; the connection is closed. Empty with the report "No messages
    // selected for download!" when nothing is ticked.
    std::vector<std::string> ChooseForDownload();

    // QUIT when connected ("Disconnecting...", "Disconnected").
    void Disconnect();
    // Disconnect, then hang up the dial-up connection (there is none on this platform).
    void HangUp();
    bool IsConnected() const;
    const std::string& Account() const { return account_; }

  private:
    bool LoadPreviewAccount(const std::string& account, TZavPOP& pop) const;
    bool Interrupted();
    bool ListHeaders();
    std::vector<uint32_t> RenumberAfterErase(const std::vector<uint32_t>& chosen);
    // Lists the server afresh and replaces `chosen` by the numbers the messages with
    // these unique ids have now; false when that cannot be told.
    bool ListAgain(const std::vector<std::string>& uids, std::vector<uint32_t>& chosen);

    IPreviewObserver& observer_;
    std::unique_ptr<TZavPOP> pop_;
    std::vector<TPreviewRow> rows_;
    std::vector<uint32_t> erased_;  // numbers erased in this connection
    std::string account_;
    bool stopRequested_ = false;
};
