// The Errors list and the communication log of one run, shared by the fetch and send
// runs: every line goes to the observer, the log lines are kept for the POP3 or SMTP
// log file, and each error is appended to the error log when "LogErrors" is on.
#pragma once

#include <string>
#include <vector>

#include "runs/RunObserver.h"

class TRunLog {
  public:
    // `observer` is not owned and must outlive the log.
    explicit TRunLog(IRunObserver& observer) : observer_(observer) {}

    // A line of the Errors list; with [Logging] "LogErrors" on, also a two-line entry
    // (the line `header`, then the text) in the error log.
    void AddError(const std::string& text, const std::string& header);
    // A line of the run itself.
    void Line(const std::string& text, TLogColour colour);
    // Text the client sent (blue) or received (green), one line with its CR LF. A sent
    // command that starts with "pass" (any case) is shown as "PASS <PASSWORD>".
    void Sent(const std::string& text);
    void Received(const std::string& text);
    // Appends every line so far to the log at `path` as one entry.
    void AppendTo(const std::string& path) const;

    const std::vector<std::string>& Errors() const { return errors_; }
    const std::vector<std::string>& Lines() const { return lines_; }

  private:
    IRunObserver& observer_;
    std::vector<std::string> errors_;
    std::vector<std::string> lines_;
};

// Connects (or, with `attach` false, disconnects) the two communication-log events of a
// POP3 or SMTP client to `log`, which must outlive the connection.
template <class Client>
void AttachCommLog(Client* client, TRunLog& log, bool attach) {
    if (!client) return;
    if (!attach) {
        client->OnSendTextToSocket = nullptr;
        client->OnReceiveTextFromSocket = nullptr;
        return;
    }
    client->OnSendTextToSocket = [&log](Client&, const std::string& s) { log.Sent(s); };
    client->OnReceiveTextFromSocket = [&log](Client&, const std::string& s) { log.Received(s); };
}
