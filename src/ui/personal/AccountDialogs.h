// The account dialogs as the rest of the program opens them, each modal and for one use.
#pragma once

#include <string>

class IPrompter;
class QWidget;

// The new-account window (name, address and password; "Manual setup" for every field);
// true when an account was stored.
bool CreateNewAccount(QWidget* parent);
// The properties of `accountName`; true when it closed with "&OK" (the account was
// rewritten).
bool EditAccountProperties(QWidget* parent, const std::string& accountName);
// The account list window, for "Manage accounts".
void ManageAccounts(QWidget* parent);
