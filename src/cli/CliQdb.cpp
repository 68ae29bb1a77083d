#include "cli/Commands.h"

int RunQdbCommand(const CliArgs&) { return CliFailure("'qdb' is not available yet"); }
