/*
 * Each function builds its dialog on the stack, runs it modally with exec, and reports whether it
 * was accepted; the dialog is destroyed when the function returns.
 */
#include "ui/personal/AccountDialogs.h"

#include "ui/personal/TfrmAccountProperties.h"
#include "ui/personal/TfrmAccountSetup.h"
#include "ui/personal/TfrmAccounts.h"

bool CreateNewAccount(QWidget* parent) {
    TfrmAccountSetup dialog(parent);
    return dialog.exec() == QDialog::Accepted;
}

bool EditAccountProperties(QWidget* parent, const std::string& accountName) {
    TfrmAccountProperties dialog(accountName, parent);
    return dialog.exec() == QDialog::Accepted;
}

void ManageAccounts(QWidget* parent) {
    TfrmAccounts window(parent);
    window.exec();
}
