#include "cli/Commands.h"

int RunParseCommand(const CliArgs&) { return CliFailure("'parse' is not available yet"); }
