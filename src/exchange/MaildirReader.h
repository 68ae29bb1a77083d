// Reads a Maildir folder: the messages of "cur" and then "new", each in name order.
#pragma once

#include <string>
#include <vector>

#include "exchange/MailSource.h"

// A message in "cur" is read when the flags after ":2," in its name hold "S"; a message
// in "new" has not been seen. "tmp" holds deliveries in progress and is left alone, as
// are names beginning with "." and entries that are not regular files (noted).
class TMaildirReader : public IMailSource {
  public:
    // Throws EExchangeFile when `dir` has neither "cur" nor "new", or one cannot be listed.
    explicit TMaildirReader(const std::string& dir);

    bool Next(TSourceMessage& message) override;
    double Fraction() const override;
    const std::vector<std::string>& Problems() const override { return problems_; }

  private:
    struct TEntry {
        std::string Path;
        bool IsRead;
    };
    void List(const std::string& sub, bool cur);

    std::vector<TEntry> entries_;
    size_t next_ = 0;
    std::vector<std::string> problems_;
};

// The read flag of a Maildir file name: "S" among the flags after ":2,".
bool MaildirNameIsRead(const std::string& name);
