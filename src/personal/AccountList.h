// What the account list window shows: one row per account in file order, its check
// (taking part when all accounts are checked), name, address and whether it is the
// default account.
#pragma once

#include <string>
#include <vector>

class cAccounts;

struct TAccountListRow {
    bool Checked = true;  // false when "DoNotCheckMail" is set
    std::string Name;
    std::string Email;       // "Email", or "ReplyAddress" when "Email" is empty
    bool IsDefault = false;  // the name equals "DefaultAccount" exactly
};

// Throws EFileError for a file that exists but cannot be read.
std::vector<TAccountListRow> AccountListRows(const cAccounts& accounts);
