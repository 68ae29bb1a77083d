#include "cli/Commands.h"

int RunSendCommand(const CliArgs&) { return CliFailure("'send' is not available yet"); }
