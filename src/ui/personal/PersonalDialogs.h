// Dialogs of the personal data that other windows open to pick something.
#pragma once

#include <string>

class QWidget;

// Shows the contact browser; on OK sets `addresses` to the chosen addresses joined by ","
// and returns true.
bool BrowseForContacts(QWidget* parent, std::string& addresses);
// Shows the signature chooser; on OK sets `name` to the chosen signature and returns true.
bool ChooseSignature(QWidget* parent, std::string& name);
