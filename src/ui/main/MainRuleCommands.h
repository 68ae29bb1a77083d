// The main window's rule commands: a rule from the focused message, and the two rules
// windows ("&Block sender" is TfrmMain::BlockSelectedSender).
#pragma once

#include <vector>

#include "ui/widgets/ActionTable.h"

class TfrmMain;

std::vector<TActionRow> RuleCommandRows(TfrmMain& window);
