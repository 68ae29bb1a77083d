#include "cli/Commands.h"

int RunAccountCommand(const CliArgs&) { return CliFailure("'account' is not available yet"); }
