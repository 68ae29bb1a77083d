// What the main window starts of the fetch and send runs: a fetch, the sending of
// "Unsent" or of some of its messages, the sending of one stored message, the fetch
// window brought forward, and the end of every run window before the program closes.
#pragma once

#include <string>
#include <vector>

class IMailRuns {
  public:
    virtual ~IMailRuns() = default;
    // Shows the running fetch window, or starts a fetch of `account` (empty: all), of only
    // the server messages `numbers` when any are given. `hidden` keeps the window hidden,
    // `askOnline` asks to go online (and to create an account when there is none).
    virtual void StartGetMail(const std::string& account, bool hidden, bool askOnline,
                              const std::vector<std::string>& numbers) = 0;
    // Sends every message of "Unsent"; whether anything was queued.
    virtual bool SendUnsentMessages() = 0;
    // Sends the messages `keys` of the open mailbox `path` ("Unsent") now.
    virtual void SendNow(const std::string& path, const std::vector<std::string>& keys) = 0;
    // Opens the mailbox, queues its item and starts sending (a composition's "Send Now",
    // a redirect).
    virtual void SendStored(const std::string& path, const std::string& key) = 0;
    // Brings the fetch window, when there is one, to the front.
    virtual void ShowFetchWindow() = 0;
    // Asks every run window to stop and close; true when none is left. A run closes only
    // once its connection is done, so a caller asks again later.
    virtual bool EndRunWindows() = 0;
};
