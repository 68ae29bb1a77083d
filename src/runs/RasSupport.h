// Dial-up hang-up. This platform has no dial-up library: RasAvailable is false, and
// every hang-up request does nothing.
#pragma once

// Whether a dial-up library was loaded at start-up.
bool RasAvailable();
// Start-up: looks for the dial-up library (there is none here).
void InitDialUpSupport();
// End of a fetch with no sending after it, or of a send that closed without errors:
// hangs up as "HangUpAfterOp" and "WaitBeforeHangup" say, when a library is present.
void HangUpAfterOperation();
// Ends the active dial-up connection, when a library is present.
void HangUpNow();
