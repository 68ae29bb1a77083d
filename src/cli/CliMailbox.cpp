#include "cli/Commands.h"

int RunMailboxCommand(const CliArgs&) { return CliFailure("'mailbox' is not available yet"); }
