/*
 * Builds the account list rows by reading each named account in order and marking the one whose
 * name equals the default name.
 */
#include "personal/AccountList.h"

#include "personal/cAccounts.h"

std::vector<TAccountListRow> AccountListRows(const cAccounts& accounts) {
    const std::string defaultName = accounts.GetDefaultAccount();
    std::vector<TAccountListRow> rows;
    for (const std::string& name : accounts.Names()) {
        const cAccount a = accounts.Read(name, false);
        rows.push_back({!a.DoNotCheckMail, name, a.ListEmail(), name == defaultName});
    }
    return rows;
}
