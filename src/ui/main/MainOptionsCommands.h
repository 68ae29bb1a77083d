// The main window's "Options" command and the Help menu's web pages.
#pragma once

#include <vector>

#include "ui/widgets/ActionTable.h"

class TfrmMain;
struct OptionChanges;

// The rows of "Options", "&Visit Home Page", "&Tech support list" and "&Be notified of
// updates".
std::vector<TActionRow> OptionsCommandRows(TfrmMain& window);

// After the options dialog's OK: the window follows the new values, and a new mail
// folder asks to restart now (Yes closes the window and starts the program again).
void ApplyOptionChanges(TfrmMain& window, const OptionChanges& changes);

// The addresses the Help menu opens.
inline constexpr char kHomePageUrl[] = "https://postrider.example.org/";
inline constexpr char kTechSupportUrl[] = "https://postrider.example.org/support/";
inline constexpr char kUpdatesUrl[] = "https://postrider.example.org/updates/";
