// Stands in for the personal-data choosers until their windows are built: choosing
// nothing, as a cancelled dialog does.
#include "ui/personal/PersonalDialogs.h"

bool BrowseForContacts(QWidget*, std::string&) { return false; }
bool ChooseSignature(QWidget*, std::string&) { return false; }
