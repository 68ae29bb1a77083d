// What the fetch and send runs and their windows need of the program that starts them: the
// data module, the "Unsent" mailbox, the status panels and tray picture, the offline state,
// and a new account when there is none. The program implements it; a test can stand in
// for it.
#pragma once

#include <QString>
#include <string>

class TDataMain;

class IRunHost {
  public:
    virtual ~IRunHost() = default;
    virtual TDataMain& Data() = 0;
    // The file of the "Unsent" mailbox; empty when there is none.
    virtual std::string UnsentMailboxFile() const = 0;
    // Status bar panels 0 (fetch) and 1 (send).
    virtual void SetFetchStatus(const QString& text) = 0;
    virtual void SetSendStatus(const QString& text) = 0;
    virtual void SetTrayState(int picture, const QString& tooltip) = 0;
    // Sends every message of "Unsent"; whether anything was queued.
    virtual bool SendUnsent() = 0;
    virtual bool WorkOffline() const = 0;
    // Asks to go online; true when online afterwards.
    virtual bool PromptGoOnline() = 0;
    // Offers to create an account ("Create new account"), for a fetch asked for without one.
    virtual void OfferNewAccount() = 0;
};
