// Opening a local file with the program the desktop chooses for its kind.
#pragma once

#include <QString>

// Hands `path` to the desktop's opener (xdg-open) and returns at once. When the opener
// says that nothing could open the file (no program is installed or set for files of its
// kind, or the opener itself is missing), that is reported (ReportError) when it has
// ended; a program that opens the file may outlive every window.
void OpenFileOnDesktop(const QString& path);
