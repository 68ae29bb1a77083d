#include "runs/RasSupport.h"

namespace {
bool rasAvailable = false;
}  // namespace

bool RasAvailable() { return rasAvailable; }

void InitDialUpSupport() { rasAvailable = false; }

void HangUpAfterOperation() {
    // Without a dial-up library there is no connection to end, whatever the options say.
    if (!rasAvailable) return;
}

void HangUpNow() {
    if (!rasAvailable) return;
}
