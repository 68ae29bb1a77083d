// The "Test" of an account's settings: connects and logs in to its POP3 (or IMAP) server, then to
// its SMTP server, and says in plain words which step failed (name lookup, connection,
// the secure connection and its certificate, login) together with the server's own
// reply. Nothing is fetched or sent; each server gets QUIT.
//
// Threads: Run may be called on any one thread (the account window runs it on a worker
// so it never waits on the network); Cancel may be called from any thread.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "personal/cAccounts.h"

// The step at which a server test stopped; None when it succeeded.
enum class TAccountTestStep { None, Settings, Lookup, Connection, Certificate, Login, Cancelled };

struct TServerTestResult {
    std::string Server;  // "POP3" (or "IMAP") or "SMTP"
    TAccountTestStep FailedStep = TAccountTestStep::None;
    std::string Reply;    // the last line the server sent (without CR LF), if any
    std::string Message;  // one plain sentence for the user, the reply included

    bool Ok() const { return FailedStep == TAccountTestStep::None; }
};

class TAccountTest {
  public:
    // `progress` (may be empty) receives a line before each server is tried, on the
    // thread that runs the test.
    using TProgress = std::function<void(const std::string& text)>;

    // The settings are taken as given (the window passes what its edits hold, saved or
    // not); SMTP logs in with SMTPUserID/SMTPPassword, or UserID/Password when
    // SMTPUserID is empty.
    explicit TAccountTest(cAccount account, TProgress progress = {});

    // Tests POP3 (IMAP for an IMAP account), then SMTP; one result each, in that order.
    std::vector<TServerTestResult> Run();
    // Ends the running wait; the running step then reports Cancelled.
    void Cancel() { cancelled_ = true; }

    // Time-outs of the connection and of each reply, in ms.
    int TimeOut = 15000;

  private:
    TServerTestResult TestPop3();
    TServerTestResult TestSmtp();

    cAccount account_;
    TProgress progress_;
    std::atomic<bool> cancelled_{false};
};

// The whole outcome as lines for a window: one sentence a server.
std::string AccountTestSummary(const std::vector<TServerTestResult>& results);
