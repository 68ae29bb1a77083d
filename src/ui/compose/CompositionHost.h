// What a composition window needs from the program around it: the data module that owns
// the open mailboxes, the files of the special mailboxes, the send runs, the questions, the
// signature manager and address book it opens, and the window it opens over.
#pragma once

#include <string>

#include "compose/SendQueue.h"

class IPrompter;
class QWidget;
class TDataMain;

// Its SendStoredMessage queues the stored item for its account's send run and starts sending.
class ICompositionHost : public ISendQueue {
  public:
    virtual ~ICompositionHost() = default;
    virtual TDataMain& Data() = 0;
    // The file of the special mailbox with that picture number (npUnsent, npUnfinished).
    virtual std::string SpecialMailboxFile(int picture) const = 0;
    virtual IPrompter& Prompter() = 0;
    // "Manage signatures" and "Address book" of the composition window's Tools menu.
    virtual void ShowSignatures() = 0;
    virtual void ShowAddressBook() = 0;
    // The window a new composition is centred over: the main window while it is shown,
    // else null (the screen).
    virtual QWidget* CentreOver() const = 0;
};
