// Runs the private POP3/IMAP and SMTP test servers on 127.0.0.1 for trying the program by
// hand: delivers the given message files to the POP3 mailbox, adds an account for both
// servers to a profile's accounts file, and reports every message the SMTP server
// accepts until it is interrupted (Ctrl+C) or standard input closes.
//
//   pr-test-servers --profile CONFIGDIR [MESSAGE.eml ...]
#include <poll.h>
#include <unistd.h>

#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "support/TestAccount.h"
#include "transport/fixtures/DovecotFixture.h"
#include "transport/fixtures/FixtureSupport.h"
#include "transport/fixtures/SmtpServerFixture.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;

void Stop(int) { g_stop = 1; }

void AddAccount(const std::string& configDir, const DovecotFixture& pop3,
                const SmtpServerFixture& smtp) {
    TestAccount account;
    account.name = "Local test";
    account.fullName = "Local Tester";
    account.email = "tester@example.org";
    account.pop3Port = pop3.Pop3Port();
    account.user = pop3.User();
    account.password = pop3.Password();
    account.smtpPort = smtp.Port();
    WriteTestAccount(account, configDir + "/PR35_Accounts.ini");
}

// Waits a second for standard input; false once it is closed.
bool InputOpen() {
    pollfd in{STDIN_FILENO, POLLIN, 0};
    if (poll(&in, 1, 1000) <= 0) return true;
    char buffer[256];
    return read(STDIN_FILENO, buffer, sizeof buffer) > 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() < 2 || args[0] != "--profile") {
        std::cerr << "usage: pr-test-servers --profile CONFIGDIR [MESSAGE.eml ...]\n";
        return 2;
    }
    std::signal(SIGINT, Stop);
    std::signal(SIGTERM, Stop);
    try {
        DovecotFixture pop3;
        SmtpServerFixture smtp;
        for (size_t i = 2; i < args.size(); ++i) pop3.AddMessage(fixture::ReadFile(args[i]));
        AddAccount(args[1], pop3, smtp);
        std::cout << "POP3 127.0.0.1:" << pop3.Pop3Port() << " (" << pop3.MessageCount()
                  << " messages; the same over IMAP on 127.0.0.1:" << pop3.ImapPort() << ", IMAPS "
                  << pop3.ImapsPort() << "), SMTP 127.0.0.1:" << smtp.Port()
                  << "; account \"Local test\" written" << std::endl;
        size_t reported = 0;
        while (!g_stop && InputOpen()) {
            const std::vector<SmtpServerFixture::Stored> received = smtp.Received();
            for (; reported < received.size(); ++reported) {
                const auto& m = received[reported];
                std::cout << "SMTP accepted from <" << m.mailFrom << "> to " << m.rcptTos.size()
                          << " recipient(s), " << m.data.size() << " bytes" << std::endl;
            }
        }
        std::cout << "POP3 still holds " << pop3.MessageCount() << " messages" << std::endl;
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 0;
}
