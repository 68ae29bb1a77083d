#include "personal/cAccounts.h"

#include "app/ErrorLog.h"
#include "app/IniFile.h"
#include "app/PasswordScrambling.h"
#include "app/Utils.h"
#include "personal/ReportFailures.h"
#include "personal/SectionNames.h"

namespace {

const char kAccountExists[] = "An account with the same name already exists!";

}  // namespace

int cAccount::POP3PortNumber() const { return StrToIntOr(POP3Port, 110); }
int cAccount::SMTPPortNumber() const { return StrToIntOr(SMTPPort, 25); }

cAccount ReadAccount(const IniFile& ini, const std::string& name) {
    cAccount a;
    auto text = [&](const char* key) { return ini.ReadString(name, key, ""); };
    a.AccountName = name;
    a.Name = text("Name");
    a.Email = text("Email");
    a.ReplyAddress = text("ReplyAddress");
    a.Organization = text("Organization");
    a.POP3Server = text("POP3Server");
    a.SMTPServer = text("SMTPServer");
    a.UserID = text("UserID");
    a.Password = UnscramblePassword(text("Password"), -1);
    a.POP3Port = ini.ReadString(name, "POP3Port", "110");
    a.SMTPPort = ini.ReadString(name, "SMTPPort", "25");
    a.LeaveMailOnServer = ini.ReadBool(name, "LeaveMailOnServer", false);
    a.DoNotCheckMail = ini.ReadBool(name, "DoNotCheckMail", false);
    a.SignatureToUse = text("SignatureToUse");
    a.POP3Security = static_cast<int>(ini.ReadInteger(name, "POP3Security", 0));
    a.SMTPSecurity = static_cast<int>(ini.ReadInteger(name, "SMTPSecurity", 0));
    a.SMTPAuth = ini.ReadBool(name, "SMTPAuth", false);
    a.SMTPUserID = text("SMTPUserID");
    a.SMTPPassword = UnscramblePassword(text("SMTPPassword"), -1);
    a.TrustedCAFile = text("TrustedCAFile");
    return a;
}

void WriteAccount(IniFile& ini, const cAccount& a) {
    const std::string& s = a.AccountName;
    auto text = [&](const char* key, const std::string& value) {
        ini.WriteString(s, key, KeepEnds(SingleLine(value)));
    };
    text("Name", a.Name);
    text("Email", a.Email);
    text("ReplyAddress", a.ReplyAddress);
    text("Organization", a.Organization);
    text("POP3Server", a.POP3Server);
    text("SMTPServer", a.SMTPServer);
    text("UserID", a.UserID);
    ini.WriteString(s, "Password", ScramblePassword(a.Password, -1));
    text("POP3Port", a.POP3Port);
    text("SMTPPort", a.SMTPPort);
    ini.WriteBool(s, "LeaveMailOnServer", a.LeaveMailOnServer);
    ini.WriteBool(s, "DoNotCheckMail", a.DoNotCheckMail);
    text("SignatureToUse", a.SignatureToUse);
    ini.WriteInteger(s, "POP3Security", a.POP3Security);
    ini.WriteInteger(s, "SMTPSecurity", a.SMTPSecurity);
    ini.WriteBool(s, "SMTPAuth", a.SMTPAuth);
    text("SMTPUserID", a.SMTPUserID);
    ini.WriteString(s, "SMTPPassword", ScramblePassword(a.SMTPPassword, -1));
    text("TrustedCAFile", a.TrustedCAFile);
}

cAccounts::cAccounts(std::string accountsFile, std::string optionsFile)
    : sections_(std::move(accountsFile), {std::move(optionsFile), "Accounts", "DefaultAccount"}) {}

std::vector<std::string> cAccounts::Names() const { return sections_.Names(); }

bool cAccounts::Exists(const std::string& name) const { return sections_.Exists(name); }

cAccount cAccounts::Read(const std::string& name) const {
    return ReadAccount(IniFile(sections_.FileName()), name);
}

bool cAccounts::AddAccount(const cAccount& account, bool makeDefault) {
    return ReportFailures("adding an account", [&] {
        IniFile ini(sections_.FileName());
        if (!CheckNewName(account.AccountName, ini.ReadSections(), kAccountExists)) return false;
        cAccount stored = account;
        stored.AccountName = TrimName(account.AccountName);
        WriteAccount(ini, stored);
        ini.UpdateFile();
        if (makeDefault) SetDefaultAccount(stored.AccountName);
        return true;
    });
}

bool cAccounts::UpdateAccount(const cAccount& account) {
    return ReportFailures("saving an account", [&] {
        IniFile ini(sections_.FileName());
        if (!ini.SectionExists(account.AccountName)) return false;
        WriteAccount(ini, account);
        ini.UpdateFile();
        return true;
    });
}

bool cAccounts::DeleteAccount(const std::string& name) {
    return ReportFailures("deleting an account", [&] {
        sections_.Erase(name, false);
        return true;
    });
}

bool cAccounts::RenameAccount(size_t index, const std::string& newName) {
    return ReportFailures("renaming an account",
                          [&] { return sections_.Rename(index, newName, kAccountExists); });
}

bool cAccounts::SetDoNotCheckMail(const std::string& name, bool doNotCheck) {
    return ReportFailures("saving an account", [&] {
        IniFile ini(sections_.FileName());
        ini.WriteString(name, "DoNotCheckMail", doNotCheck ? "-1" : "0");
        ini.UpdateFile();
        return true;
    });
}

std::string cAccounts::GetDefaultAccount() const { return sections_.DefaultName().Get(); }

void cAccounts::SetDefaultAccount(const std::string& name) { sections_.DefaultName().Set(name); }

std::string cAccounts::EffectiveDefaultAccount() const { return sections_.EffectiveDefault(); }

std::string cAccounts::GetAccountSignature(const std::string& name) const {
    return IniFile(sections_.FileName()).ReadString(name, "SignatureToUse", "");
}
