// The main window's commands that open a composition: new message, reply, reply quoted,
// reply all, forward, redirect, edit as new and continue editing.
#pragma once

#include <vector>

#include "ui/widgets/ActionTable.h"

class TfrmMain;

// The rows of the commands above, for the main window's actions table.
std::vector<TActionRow> ComposeCommandRows(TfrmMain& main);
// Places the commands in the main window's menu, toolbar and message popup, and says once
// the program runs which compositions of an earlier run were recovered.
void InstallCompositionCommands(TfrmMain& main);
// "Continue Editing" for the focused message when the selected mailbox is "Unfinished"
// or "Unsent" (the double-click there); false elsewhere.
bool ContinueEditingInPlace(TfrmMain& main);
