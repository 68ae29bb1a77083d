#include "cli/Commands.h"

int RunFetchCommand(const CliArgs&) { return CliFailure("'fetch' is not available yet"); }
