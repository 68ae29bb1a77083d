// File > Import... and Export...: mail moved into and out of the selected mailbox.
#pragma once

#include <vector>

#include "ui/widgets/ActionTable.h"

class TfrmMain;

// The rows of mnuImport and mnuExport for the main window's actions table; both work on
// the selected mailbox.
std::vector<TActionRow> ExchangeCommandRows(TfrmMain& main);
