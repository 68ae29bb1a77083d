// Copies of sent mail for an IMAP account's Sent folder: gathered while a send runs, put
// on the server (APPEND, marked read) at its end, in the folder the server marks \Sent
// (RFC 6154), else one named "Sent". A copy that cannot be put there is reported; the
// message itself was sent and is filed locally as always.
#pragma once

#include <string>
#include <vector>

#include "app/Desktop.h"
#include "personal/cAccounts.h"

class TZavMsg;

class TImapSentCopies {
  public:
    explicit TImapSentCopies(cAccount account) : account_(std::move(account)) {}

    // The text of a message just sent (its Message-Id and Date as sent).
    void Add(TZavMsg& sent);
    size_t Count() const { return texts_.size(); }
    // Puts every copy on the server; an empty text when all went, else what failed.
    std::string Deliver(const Pump& pump);

  private:
    cAccount account_;
    std::vector<std::string> texts_;
};

// The message of `lines` (dot-stuffed as SMTP sends them) as plain CR LF text.
std::string UnstuffedMessageText(const std::vector<std::string>& lines);
