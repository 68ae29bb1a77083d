// The main window's commands for signatures and templates: "New message from
// template...", "Message Templates" and "Manage signatures".
#pragma once

#include <vector>

#include "ui/widgets/ActionTable.h"

class ICompositionOpener;
class QToolBar;
class QWidget;

// The rows of the three commands; their windows open over `window`, a message from a
// template through `opener`.
std::vector<TActionRow> TemplateCommandRows(QWidget& window, ICompositionOpener& opener);
// Makes the drop-down "NewMessageDropDown" with "New message from template..." and gives
// it to the toolbar's "&New message" button (the command mnuNewMessage) when the toolbar
// has one.
void AttachTemplateDropDown(QToolBar& toolbar, const TActionTable& table);
