// What a composition window needs from the program around it: the data module that owns
// the open mailboxes, the files of the special mailboxes, the send runs and the questions.
#pragma once

#include <string>

#include "compose/SendQueue.h"

class IPrompter;
class TDataMain;

// Its SendStoredMessage queues the stored item for its account's send run and starts sending.
class ICompositionHost : public ISendQueue {
  public:
    virtual ~ICompositionHost() = default;
    virtual TDataMain& Data() = 0;
    // The file of the special mailbox with that picture number (npUnsent, npUnfinished).
    virtual std::string SpecialMailboxFile(int picture) const = 0;
    virtual IPrompter& Prompter() = 0;
};
