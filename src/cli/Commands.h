// The commands of postrider-cli. Each group lives in its own file and gets the
// arguments that follow its name; it returns the process exit code and writes
// errors to standard error.
#pragma once

#include <string>
#include <vector>

using CliArgs = std::vector<std::string>;

int RunParseCommand(const CliArgs& args);    // parse FILE.eml... [--json]
int RunAccountCommand(const CliArgs& args);  // account add|list|find
// account find ADDRESS [--json] (args[0] is "find")
int RunAccountFindCommand(const CliArgs& args);
int RunQdbCommand(const CliArgs& args);      // qdb dump|put|get|del
int RunMailboxCommand(const CliArgs& args);  // mailbox list|show|import|compress
int RunFetchCommand(const CliArgs& args);    // fetch [--account NAME]
int RunSendCommand(const CliArgs& args);     // send
int RunFindCommand(const CliArgs& args);     // find TEXT [--case] [--mailbox M] [--json]
int RunIndexCommand(const CliArgs& args);    // index [--mailbox M]
// mailbox import-mbox|import-maildir|export-mbox|export-eml MAILBOX PATH [--mboxo]
bool IsExchangeCommand(const std::string& command);
int RunExchangeCommand(const CliArgs& args);

// Prints "postrider-cli: <message>" to standard error and returns the usage exit code 2.
int CliUsageError(const std::string& message);
// Prints "postrider-cli: <message>" to standard error and returns the failure exit code 1.
int CliFailure(const std::string& message);
