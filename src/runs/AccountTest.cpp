/*
 * Tests an account by connecting to its incoming server (IMAP or POP3) and then its SMTP server,
 * giving one TServerTestResult for each. Each client takes the account's settings through
 * AccountClients. Watch then hooks the client's events into a TAttempt and its waits to the cancel
 * flag. On failure, StepOf turns the attempt's error code and login flag into a failed step, and
 * Failure words the message for that step. AccountTestSummary joins the messages for display.
 */
#include "runs/AccountTest.h"

#include "app/Utils.h"
#include "personal/SectionNames.h"
#include "runs/AccountClients.h"
#include "transport/TZavIMAP.h"
#include "transport/TZavPOP.h"
#include "transport/TZavSMTP.h"
#include "transport/TransportError.h"

namespace {

// This is the POP3 client's error code that TestIncoming counts as a refused login.
constexpr int kPop3LoginRefused = 2001;

// What one client reported while it was tried.
struct TAttempt {
    bool failed = false;
    int code = 0;
    std::string text;        // the error text the client gave
    std::string reply;       // the last line the server sent
    bool loggingIn = false;  // a login command was sent
};

std::string WithoutLineEnd(std::string line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return line;
}

// Hooks a client's events to `attempt`, and its waits to the cancel flag.
template <typename Client>
void Watch(Client& client, TAttempt& attempt, const std::atomic<bool>& cancelled) {
    // The lambdas hold references to client, attempt and cancelled, so all three must outlive
    // every call the client makes while it is watched.
    client.pump = [&client, &cancelled] {
        if (cancelled) client.Cancel();
    };
    client.OnError = [&attempt](Client&, int code, const std::string& text) {
        attempt.failed = true;
        attempt.code = code;
        attempt.text = text;
    };
    client.OnSendTextToSocket = [&attempt](Client&, const std::string& line) {
        // rfind at position 0 is a prefix test, so only lines starting with AUTH or USER set the
        // flag.
        if (line.rfind("AUTH", 0) == 0 || line.rfind("USER", 0) == 0) attempt.loggingIn = true;
    };
    client.OnReceiveTextFromSocket = [&attempt](Client&, const std::string& line) {
        attempt.reply = WithoutLineEnd(line);
    };
}

// The port a client connects to: the text as a number, else the usual one.
int PortShown(const std::string& text, int usual) {
    // Any text that is not a number from 1 to 65535, such as "abc", "0" or "70000", gives the
    // usual port. Here the value only words the messages.
    const int port = StrToIntOr(text, -1);
    return port > 0 && port < 65536 ? port : usual;
}

TAccountTestStep StepOf(const TAttempt& a) {
    switch (a.code) {
        case TransportErrorCode::HostNotFound:
            return TAccountTestStep::Lookup;
        case TransportErrorCode::Cancelled:
            return TAccountTestStep::Cancelled;
        case TransportErrorCode::TlsFailed:
            return TAccountTestStep::Certificate;
        default:
            // Any other error counts as a login failure once a login line has gone out, and
            // otherwise as a connection failure.
            return a.loggingIn ? TAccountTestStep::Login : TAccountTestStep::Connection;
    }
}

std::string ConnectionFailure(const TAttempt& a, const std::string& where) {
    switch (a.code) {
        case TransportErrorCode::ConnectionRefused:
            return "Could not connect to the " + where +
                   ": nothing is listening there (connection refused).";
        case TransportErrorCode::Timeout:
            return "Could not connect to the " + where + ": it did not answer in time.";
        default:
            break;
    }
    std::string text = "The connection to the " + where + " failed: " + a.text;
    // The server's reply is added only for a positive error code with a non-empty last line.
    if (a.code > 0 && !a.reply.empty()) text += " The server replied: \"" + a.reply + "\".";
    return text;
}

// The result of a failed attempt, in words.
TServerTestResult Failure(const std::string& server, const std::string& host, int port,
                          const std::string& user, const TAttempt& a) {
    // The last server line is kept in the result whatever the step, and the message is filled in
    // below.
    TServerTestResult r{server, StepOf(a), a.reply, {}};
    const std::string where = server + " server " + host + ":" + std::to_string(port);
    switch (r.FailedStep) {
        case TAccountTestStep::Lookup:
            r.Message =
                "The " + server + " server \"" + host + "\" was not found: the name lookup failed.";
            break;
        case TAccountTestStep::Certificate:
            r.Message = "The secure connection to the " + where + " failed: " + a.text;
            break;
        case TAccountTestStep::Login:
            r.Message = "The " + where + " refused the login of \"" + user +
                        "\". The server replied: \"" + a.reply + "\".";
            break;
        case TAccountTestStep::Cancelled:
            r.Message = "The test of the " + server + " server was stopped.";
            break;
        default:
            r.Message = ConnectionFailure(a, where);
            break;
    }
    return r;
}

TServerTestResult MissingServer(const std::string& server) {
    return {server, TAccountTestStep::Settings, {}, "No " + server + " server is set."};
}

}  // namespace

TAccountTest::TAccountTest(cAccount account, TProgress progress)
    : account_(std::move(account)), progress_(std::move(progress)) {}

// Both servers are always tried, the incoming one first. A missing server gives a Settings result
// without connecting.
std::vector<TServerTestResult> TAccountTest::Run() { return {TestPop3(), TestSmtp()}; }

namespace {

// Connects and logs in to the incoming server with `client` (POP3 or IMAP), then says
// goodbye with `leave`.
template <typename Client, typename Leave>
TServerTestResult TestIncoming(Client& client, const cAccount& a, const std::string& server,
                               int usualPort, int loginRefused, Leave leave,
                               const TAccountTest::TProgress& progress,
                               const std::atomic<bool>& cancelled) {
    // This replaces the host set by ApplyImapSettings or ApplyPop3Settings with its trimmed form.
    client.Host = TrimName(a.POP3Server);
    const int port = PortShown(a.POP3Port, usualPort);
    if (progress) progress("Connecting to the " + server + " server " + client.Host + "...");
    TAttempt attempt;
    Watch(client, attempt, cancelled);
    // Success needs both steps, and Login is not tried when Connect fails.
    if (client.Connect() && client.Login()) {
        leave(client);
        return {server, TAccountTestStep::None, attempt.reply,
                server + " server " + client.Host + ":" + std::to_string(port) +
                    ": connected and logged in as \"" + a.UserID + "\"."};
    }
    // A login command that starts with neither AUTH nor USER leaves loggingIn unset, so the
    // client's login-refused code marks the login step instead.
    if (attempt.code == loginRefused) attempt.loggingIn = true;
    return Failure(server, client.Host, port, a.UserID, attempt);
}

}  // namespace

TServerTestResult TAccountTest::TestPop3() {
    const cAccount& a = account_;
    const std::string server = a.IsImap() ? "IMAP" : "POP3";
    if (TrimName(a.POP3Server).empty()) return MissingServer(server);
    // Only TLS security picks the ports 993 and 995; any other value picks 143 and 110.
    const bool tls = TransportSecurityFromInt(a.POP3Security) == TransportSecurity::Tls;
    if (a.IsImap()) {
        TZavIMAP imap;
        ApplyImapSettings(imap, a);
        imap.ConnectTimeOut = imap.ReplyTimeOut = TimeOut;
        return TestIncoming(
            imap, a, server, tls ? 993 : 143, kImapErrLogin, [](TZavIMAP& c) { c.Logout(); },
            progress_, cancelled_);
    }
    TZavPOP pop;
    ApplyPop3Settings(pop, a);
    pop.ConnectTimeOut = pop.ReplyTimeOut = TimeOut;
    return TestIncoming(
        pop, a, server, tls ? 995 : 110, kPop3LoginRefused, [](TZavPOP& c) { c.Quit(); }, progress_,
        cancelled_);
}

TServerTestResult TAccountTest::TestSmtp() {
    const cAccount& a = account_;
    if (TrimName(a.SMTPServer).empty()) return MissingServer("SMTP");
    TZavSMTP smtp;
    ApplySmtpSettings(smtp, a);
    // This must come after ApplySmtpSettings, which sets the untrimmed host.
    smtp.Host = TrimName(a.SMTPServer);
    smtp.ConnectTimeOut = smtp.TimeOut = TimeOut;
    const int port = PortShown(a.SMTPPort, smtp.Security == TransportSecurity::Tls ? 465 : 25);
    if (progress_) progress_("Connecting to the SMTP server " + smtp.Host + "...");
    TAttempt attempt;
    Watch(smtp, attempt, cancelled_);
    // The success text mentions a login only when UseAuth is set, which ApplySmtpSettings forces
    // for OAuth2 accounts.
    if (smtp.Connect()) {
        smtp.Quit();
        const std::string where = "SMTP server " + smtp.Host + ":" + std::to_string(port);
        return {"SMTP", TAccountTestStep::None, attempt.reply,
                smtp.UseAuth ? where + ": connected and logged in as \"" + smtp.AuthUserId + "\"."
                             : where + ": connected (the account does not log in to it)."};
    }
    return Failure("SMTP", smtp.Host, port, smtp.AuthUserId, attempt);
}

std::string AccountTestSummary(const std::vector<TServerTestResult>& results) {
    std::string text;
    for (const TServerTestResult& r : results) {
        // Messages are joined by single line feeds, and an empty result list gives an empty
        // string.
        if (!text.empty()) text += "\n";
        text += r.Message;
    }
    return text;
}
