// Starting the program again once it has ended, for settings that are read only at start
// (the mail folder). The request is kept until the process ends; the start sequence
// starts the new process after this one has closed its windows and left the socket of
// the running instance, so the new one does not hand itself over to the old.
#pragma once

#include <QStringList>

void RequestRestart(bool wanted = true);
bool RestartRequested();

// The arguments of the new process: the settings folder in use ("--home" AppDir), and
// nothing of the first start's command line, so a file or mail link is not handled twice.
QStringList RestartArguments();
// Starts this program again, detached, with RestartArguments(); false when it could not be
// started.
bool StartAgain();
