// Where a composition goes to be sent: the send runs of the program. The send registry
// implements it; tests hand in their own.
#pragma once

#include <string>

class ISendQueue {
  public:
    virtual ~ISendQueue() = default;
    // Queues the stored item `key` of the mailbox at `path` for its account's send run and
    // starts sending. Failures are reported.
    virtual void SendStoredMessage(const std::string& path, const std::string& key) = 0;
};
