/*
 * Default PlaySound: passes the name and flag straight to PlayEventSound.
 */
#include "runs/RunObserver.h"

#include "app/Shell.h"

void IRunObserver::PlaySound(const std::string& name, bool byFile) { PlayEventSound(name, byFile); }
