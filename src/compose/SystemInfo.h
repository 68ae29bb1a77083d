// The system information text a composition can append (for support requests).
#pragma once

#include "app/Locations.h"
#include "store/cPR3Message.h"

// In order: an empty line, the distribution and kernel, an empty line, "PostRider folder
// locations:" with the program, mail, contacts, signatures and attachments folders, an
// empty line, the processor count, the memory, the uptime in hours, an empty line.
TLineList SystemInfoLines(const DataLocations& locations);
