// The composition that a start of the program asks for (command line or hand-off).
#pragma once

#include "app/CommandLine.h"
#include "personal/CompositionRequest.h"

// A new message with the request's recipients, subject, body lines and file to attach.
// Text that is not valid UTF-8 (a link's percent-escapes may carry any bytes) is taken
// as Windows-1252; the file name is kept as it is.
cCompositionRequest CompositionFromStartup(const StartupRequest& request);
