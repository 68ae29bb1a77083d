// The program's start: locations, first-run wizard, command line, start-up password,
// the main window, the message loop, and a clean end.
#pragma once

#include <QStringList>

#include "ui/startup/Program.h"

// Runs the program with `arguments` (without the program name; Qt's own options
// already removed), built with `parts`, and returns the exit code. Needs a QApplication.
int RunPostRider(const QStringList& arguments, const TProgramParts& parts = {});
