// The start-up steps that join this process to the desktop: the hand-off to a running
// instance, the default mail client check, and carrying out the requests of later
// starts in the main window.
#pragma once

#include "app/CommandLine.h"

class ICompositionOpener;
class TProgram;
class TSingleInstance;

// Asks (with the desktop's prompts) to make this program file, on the settings folder in
// use, the mailto: handler.
void VerifyDefaultMailClientOnDesktop();

// The requests of later starts, carried out in `program`: check-mail shows the main window
// as the tray's "Show" does and checks all accounts as the toolbar does; compose opens
// the composition that the hand-off file held.
void ServeLaterStarts(TSingleInstance& instance, TProgram& program);

// The composition asked for on this start's own command line, through `opener` once the
// main window is up.
void ComposeOnStart(const StartupRequest& request, ICompositionOpener& opener);
