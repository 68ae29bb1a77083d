// postrider-cli: a headless companion over the same core, for scripts, cron and tests.
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "app/Locations.h"
#include "app/Utils.h"
#include "cli/Commands.h"

namespace {

// Printed on standard output for --help, which ends the program with exit code 0 before any
// command runs.
const char kUsage[] =
    "Usage: postrider-cli [--home DIR] COMMAND [ARGS...]\n"
    "\n"
    "Commands:\n"
    "  parse FILE.eml... [--json]            read Internet messages\n"
    "  account add NAME --email ADDR --pop3 HOST[:PORT] --smtp HOST[:PORT] --user ID\n"
    "        [--name TEXT] [--pop3-security 0|1|2] [--smtp-security 0|1|2] [--smtp-auth]\n"
    "        (or --imap HOST[:PORT] [--imap-security 0|1|2] [--sent-copy] for --pop3;\n"
    "        port 993 with TLS, else STARTTLS, unless --imap-security says otherwise)\n"
    "        [--trusted-ca FILE] [--leave-on-server] [--default]\n"
    "        (password from POSTRIDER_PASSWORD, else standard input; kept in the\n"
    "        desktop keyring when one runs, unless POSTRIDER_NO_KEYRING is set)\n"
    "        or, instead of a password, [--oauth2 ISSUER|PROVIDER] [--client-id ID]\n"
    "        [--client-secret S] [--scopes S] [--mechanism xoauth2|oauthbearer]: signs in\n"
    "        in the browser (the address is printed) and keeps the refresh token\n"
    "  account signin NAME                   sign an OAuth2 account in again\n"
    "  account list [--json]\n"
    "  account find ADDRESS [--json]         look the settings of an address up (exit 1: none)\n"
    "  qdb dump FILE [--json]                list the items of an item database\n"
    "  qdb put FILE KEY [--compress] < BYTES add or replace an item\n"
    "  qdb get FILE KEY > BYTES              read an item\n"
    "  qdb del FILE KEY                      delete an item\n"
    "  mailbox list MAILBOX [--json]\n"
    "  mailbox show MAILBOX KEY [--json]\n"
    "        (every mailbox command takes [--password-file FILE]: the first line of FILE,\n"
    "        else POSTRIDER_MAILBOX_PASSWORD, is the password of a protected mailbox)\n"
    "  mailbox import MAILBOX FILE.eml...\n"
    "  mailbox compress MAILBOX\n"
    "  mailbox salvage MAILBOX JOURNAL NEW_MAILBOX\n"
    "        a new mailbox with MAILBOX's messages and the later changes that a damaged\n"
    "        journal (MAILBOX.qdj.damaged) still holds\n"
    "  mailbox import-mbox MAILBOX FILE.mbox [--mboxo] | import-maildir MAILBOX DIR\n"
    "  mailbox export-mbox MAILBOX FILE.mbox [--mboxo] | export-eml MAILBOX DIR\n"
    "  fetch [--account NAME]                one fetch run, log on standard output\n"
    "  send                                  send everything in \"Unsent\"\n"
    "  find TEXT [--case] [--mailbox M]... [--json] [--scan]\n"
    "        the messages whose subject, sender or body hold TEXT, in every mailbox of the\n"
    "        mail folder (or those named), answered from the search index where it is in step\n"
    "        (--scan: reading every message instead)\n"
    "  index [--mailbox M]...                bring the search index in step with the mailboxes\n"
    "\n"
    "Options:\n"
    "  --home DIR   the settings folder (else POSTRIDER_HOME, else the program's folder\n"
    "               when it holds PR35_Options.ini, else ~/.config/postrider)\n"
    "  --help       this text\n";

// Commands are chosen by exact name. An exception thrown by any of them becomes exit code 1, and
// an unknown name becomes usage exit code 2.
int RunCommand(const std::string& command, const CliArgs& rest) {
    try {
        if (command == "parse") return RunParseCommand(rest);
        if (command == "account") return RunAccountCommand(rest);
        if (command == "qdb") return RunQdbCommand(rest);
        if (command == "mailbox") return RunMailboxCommand(rest);
        if (command == "fetch") return RunFetchCommand(rest);
        if (command == "send") return RunSendCommand(rest);
        if (command == "find") return RunFindCommand(rest);
        if (command == "index") return RunIndexCommand(rest);
    } catch (const std::exception& e) {
        return CliFailure(e.what());
    }
    return CliUsageError("unknown command '" + command + "'");
}

}  // namespace

// The message is printed as given, while CliFailure escapes control codes in its message.
int CliUsageError(const std::string& message) {
    std::cerr << "postrider-cli: " << message << "\n(see postrider-cli --help)\n";
    return 2;
}

int CliFailure(const std::string& message) {
    // Failure messages can carry file names, item keys and message text, so control codes are
    // escaped before they reach the terminal.
    std::cerr << "postrider-cli: " << EscapeControls(message) << '\n';
    return 1;
}

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string home;
    size_t i = 0;
    // Only options that come before the command are read here. Example: "--home /x qdb dump f
    // --json" gives home "/x", the command "qdb" and the arguments {"dump", "f", "--json"}.
    while (i < args.size() && args[i].rfind("--", 0) == 0) {
        if (args[i] == "--help" || args[i] == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (args[i] == "--home") {
            // A missing or empty folder after --home is a usage error.
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                return CliUsageError("--home needs a folder");
            }
            home = args[i + 1];
            // Programs this one starts see the same settings folder.
            ::setenv("POSTRIDER_HOME", home.c_str(), 1);
            // Skips both --home and its folder.
            i += 2;
            continue;
        }
        return CliUsageError("unknown option '" + args[i] + "'");
    }
    if (i >= args.size()) return CliUsageError("no command given");
    // Locations are set up once, before any command runs; home is empty when no --home was given.
    InitLocations(home);
    const std::string command = args[i];
    CliArgs rest(args.begin() + static_cast<long>(i) + 1, args.end());
    int code = RunCommand(command, rest);
    // Output that never arrived (a full disk, a closed pipe) is a failure too.
    std::cout.flush();
    // A write failure only replaces a success, so a command that already failed keeps its own exit
    // code.
    if (!std::cout && code == 0) code = CliFailure("cannot write to standard output");
    return code;
}
