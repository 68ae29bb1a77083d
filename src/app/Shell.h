// Opening web addresses and playing event sounds through the desktop (IShell).
#pragma once

#include <string>

class IShell;

// Installs `shell` (not owned; nullptr: addresses and sounds go nowhere) and returns
// the previous one. The program installs its desktop shell at start.
IShell* SetShell(IShell* shell);

// Opens `address`: with "Options"/"Advanced_UseCostumBrowser" set, starts the program
// named by "Options"/"Advanced_Browser" with the address as its only argument (never
// through a command shell); otherwise hands it to the desktop's default handler.
void OpenURL(const std::string& address);

// byFile: plays the file `name` as it stands. Otherwise plays the file named by the
// key `name` of the options section "Sounds", with "$APPDIR" expanded. Never waits,
// never reports; an empty name plays nothing.
void PlayEventSound(const std::string& name, bool byFile);

// For the tree-list routines: the row that "focus the row near `index`" lands on in a
// list of `rowCount` rows: `index` itself, the last row when `index` is beyond it,
// -1 when the list is empty.
int NodeIndexNear(int index, int rowCount);
