// The main window's "Preview mail...." and "&Find message..." commands: their rows of
// the actions table, and showing a message the find window found.
#pragma once

#include <string>
#include <vector>

#include "ui/widgets/ActionTable.h"

class TfrmMain;

std::vector<TActionRow> FindPreviewCommandRows(TfrmMain& main);

// Selects the mailbox `path` in the main window and focuses its message `key`; false when
// the mailbox is no longer in the folder tree or the message no longer in it.
bool ShowFoundMessage(TfrmMain& main, const std::string& path, const std::string& key);
