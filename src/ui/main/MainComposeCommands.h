// The main window's commands that open a composition: new message, reply, reply quoted,
// reply all, forward, redirect, edit as new and continue editing; and the composition
// windows' host, which the main window installs as the program's composition opener.
#pragma once

#include <vector>

#include "ui/widgets/ActionTable.h"

class TfrmMain;

// The rows of the commands above, for the main window's actions table.
std::vector<TActionRow> ComposeCommandRows(TfrmMain& main);
// Makes the main window the host of every composition window and installs the opener
// that OpenComposition uses (start-up requests, hand-offs, contacts, templates) unless
// one is installed already. The host lives as long as the main window; composition
// windows left then are deleted, and the opener it installed is removed.
void InstallCompositionWindows(TfrmMain& main);
// "Continue Editing" for the focused message when the selected mailbox is "Unfinished"
// or "Unsent" (the double-click there); false elsewhere.
bool ContinueEditingInPlace(TfrmMain& main);
