// The program's start: locations, first-run wizard, command line, start-up password,
// the main window, the message loop, and a clean end.
#pragma once

#include <QStringList>

// Runs the program with `arguments` (without the program name; Qt's own options
// already removed) and returns the exit code. Needs a QApplication.
int RunPostRider(const QStringList& arguments);
