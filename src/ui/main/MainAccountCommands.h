// The main window's account commands: "Manage accounts".
#pragma once

#include <vector>

#include "ui/widgets/ActionTable.h"

class QWidget;

// The rows of the account commands; their windows open over `window`.
std::vector<TActionRow> AccountCommandRows(QWidget& window);
