/*
 * Reads and writes mail accounts as ini sections. Their passwords and refresh token go into the
 * desktop keyring when it takes them, else scrambled into the accounts file. ReadPassword and
 * WritePassword choose between the two places per key, with the keyring keyed by the accounts
 * file's folder, the account and the key. ClearSecrets and MoveSecrets keep the keyring in step
 * when an account is deleted or renamed. Every cAccounts operation opens the file anew, and those
 * that change it run inside ReportFailures, so file errors become reports and false.
 */
#include "personal/cAccounts.h"

#include <filesystem>
#include <optional>

#include "app/ErrorLog.h"
#include "app/IniFile.h"
#include "app/PasswordScrambling.h"
#include "app/Utils.h"
#include "personal/PasswordStore.h"
#include "personal/ReportFailures.h"
#include "personal/SectionNames.h"

namespace {

const char kAccountExists[] = "An account with the same name already exists!";
// Only the two passwords are listed here: PasswordInFile checks these keys, and the refresh token
// is left out.
const char* const kPasswordKeys[] = {"Password", "SMTPPassword"};
const char kRefreshTokenKey[] = "OAuth2RefreshToken";
// Every secret kept as passwords are: removed and renamed with the account.
const char* const kSecretKeys[] = {"Password", "SMTPPassword", kRefreshTokenKey};

std::string SettingsFolder(const std::string& accountsFile) {
    std::error_code ec;
    // Resolving the path lets two spellings of the same folder (relative, through "..", or through
    // links) give the same keyring key. When that fails, the plain absolute path is used.
    std::filesystem::path folder = std::filesystem::weakly_canonical(accountsFile, ec);
    if (ec) folder = std::filesystem::absolute(accountsFile, ec);
    return folder.parent_path().string();
}

TSecretKey SecretKeyOf(const std::string& accountsFile, const std::string& account,
                       const char* key) {
    return {SettingsFolder(accountsFile), account, key};
}

// The file's password when it holds one, else the keyring's. A password reaches the file
// only when the keyring could not take it, and a stored one leaves the file, so the file's
// is never older than the keyring's.
std::string ReadPassword(const IniFile& ini, const std::string& account, const char* key) {
    // A key present in the file wins even when its value is empty, so the keyring is not asked.
    if (ini.ValueExists(account, key))
        return UnscramblePassword(ini.ReadString(account, key, ""), -1);
    if (TPasswordStore* keyring = DesktopKeyring()) {
        if (auto password = keyring->Lookup(SecretKeyOf(ini.FileName(), account, key))) {
            return *password;
        }
    }
    return {};
}

// Into the keyring when it takes it, and then out of the file; else scrambled into the
// file, and out of the keyring so that an older password there cannot win.
void WritePassword(IniFile& ini, const std::string& account, const char* key,
                   const std::string& password) {
    if (TPasswordStore* keyring = DesktopKeyring()) {
        const TSecretKey where = SecretKeyOf(ini.FileName(), account, key);
        // An empty password clears the keyring entry instead of storing an empty one. Either way,
        // success removes the file's copy.
        if (password.empty() ? keyring->Clear(where) : keyring->Store(where, password)) {
            ini.DeleteKey(account, key);
            return;
        }
        keyring->Clear(where);
    }
    // This is also reached with no keyring at all. An empty password is then written scrambled
    // too, and ReadPassword later finds the key and returns empty without asking a keyring.
    ini.WriteString(account, key, ScramblePassword(password, -1));
}

void ClearSecrets(const std::string& accountsFile, const std::string& account) {
    TPasswordStore* keyring = DesktopKeyring();
    for (const char* key : kSecretKeys) {
        // Failures of Clear are ignored. Without a keyring nothing happens, and the file's keys go
        // with the erased section.
        if (keyring) keyring->Clear(SecretKeyOf(accountsFile, account, key));
    }
}

void MoveSecrets(const std::string& accountsFile, const std::string& from, const std::string& to) {
    TPasswordStore* keyring = DesktopKeyring();
    if (SameText(from, to)) return;  // the keyring already files it under either spelling
    for (const char* key : kSecretKeys) {
        if (!keyring) return;
        const TSecretKey old = SecretKeyOf(accountsFile, from, key);
        const std::optional<std::string> password = keyring->Lookup(old);
        // The old entry is cleared only after the new one was stored, so a failed Store leaves the
        // secret under the old name rather than losing it. A key with no entry is skipped.
        if (password && keyring->Store(SecretKeyOf(accountsFile, to, key), *password)) {
            keyring->Clear(old);
        }
    }
}

}  // namespace

// The fallback port matches ReadAccount's default for the protocol.
int cAccount::POP3PortNumber() const { return StrToIntOr(POP3Port, IsImap() ? 993 : 110); }
int cAccount::SMTPPortNumber() const { return StrToIntOr(SMTPPort, 25); }

cAccount ReadAccount(const IniFile& ini, const std::string& name, bool withPasswords) {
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
    if (withPasswords) a.Password = ReadPassword(ini, name, "Password");
    // This is read before the ports and security, whose defaults depend on IsImap. Any value other
    // than 1 means POP3.
    a.IncomingProtocol = ini.ReadInteger(name, "IncomingProtocol", 0) == 1
                             ? TIncomingProtocol::Imap
                             : TIncomingProtocol::Pop3;
    a.ImapSentCopy = ini.ReadBool(name, "IMAPSentCopy", false);
    a.POP3Port = ini.ReadString(name, "POP3Port", a.IsImap() ? "993" : "110");
    a.SMTPPort = ini.ReadString(name, "SMTPPort", "25");
    a.LeaveMailOnServer = ini.ReadBool(name, "LeaveMailOnServer", false);
    a.DoNotCheckMail = ini.ReadBool(name, "DoNotCheckMail", false);
    a.SignatureToUse = text("SignatureToUse");
    // Without the key, an IMAP account defaults to 2 (TLS from the start) and a POP3 account to 0.
    a.POP3Security = static_cast<int>(ini.ReadInteger(name, "POP3Security", a.IsImap() ? 2 : 0));
    a.SMTPSecurity = static_cast<int>(ini.ReadInteger(name, "SMTPSecurity", 0));
    a.SMTPAuth = ini.ReadBool(name, "SMTPAuth", false);
    a.SMTPUserID = text("SMTPUserID");
    if (withPasswords) a.SMTPPassword = ReadPassword(ini, name, "SMTPPassword");
    a.TrustedCAFile = text("TrustedCAFile");
    a.OAuth2SignIn = ini.ReadInteger(name, "SignIn", 0) == 1;
    a.OAuth2 = ReadOAuth2Settings(ini, name);
    const int64_t limit =
        ini.ReadInteger(name, "MaxMessageSize", cAccount::kDefaultMaxMessageSizeMB);
    // The accepted range is 1 to 1048576 MB. A value of 0, a negative number or 2000000 falls back
    // to 256.
    a.MaxMessageSizeMB = limit > 0 && limit <= (1 << 20) ? static_cast<int>(limit)
                                                         : cAccount::kDefaultMaxMessageSizeMB;
    return a;
}

void WriteAccount(IniFile& ini, const cAccount& a) {
    const std::string& s = a.AccountName;
    auto text = [&](const char* key, const std::string& value) {
        // Texts are flattened to one line, then quoted where needed so their blanks and quotes
        // survive a read. Passwords bypass this and go through WritePassword.
        ini.WriteString(s, key, KeepEnds(SingleLine(value)));
    };
    text("Name", a.Name);
    text("Email", a.Email);
    text("ReplyAddress", a.ReplyAddress);
    text("Organization", a.Organization);
    text("POP3Server", a.POP3Server);
    text("SMTPServer", a.SMTPServer);
    text("UserID", a.UserID);
    WritePassword(ini, s, "Password", a.Password);
    text("POP3Port", a.POP3Port);
    text("SMTPPort", a.SMTPPort);
    ini.WriteBool(s, "LeaveMailOnServer", a.LeaveMailOnServer);
    ini.WriteBool(s, "DoNotCheckMail", a.DoNotCheckMail);
    text("SignatureToUse", a.SignatureToUse);
    ini.WriteInteger(s, "POP3Security", a.POP3Security);
    ini.WriteInteger(s, "SMTPSecurity", a.SMTPSecurity);
    ini.WriteBool(s, "SMTPAuth", a.SMTPAuth);
    text("SMTPUserID", a.SMTPUserID);
    WritePassword(ini, s, "SMTPPassword", a.SMTPPassword);
    text("TrustedCAFile", a.TrustedCAFile);
    ini.WriteInteger(s, "MaxMessageSize", a.MaxMessageSizeMB);
    ini.WriteInteger(s, "SignIn", a.OAuth2SignIn ? 1 : 0);
    WriteOAuth2Settings(ini, s, a.OAuth2);
    // This is written as the enum's number, 0 or 1, which ReadAccount maps back.
    ini.WriteInteger(s, "IncomingProtocol", static_cast<int>(a.IncomingProtocol));
    ini.WriteBool(s, "IMAPSentCopy", a.ImapSentCopy);
}

cAccounts::cAccounts(std::string accountsFile, std::string optionsFile)
    : sections_(std::move(accountsFile), {std::move(optionsFile), "Accounts", "DefaultAccount"}) {}

std::vector<std::string> cAccounts::Names() const { return sections_.Names(); }

bool cAccounts::Exists(const std::string& name) const { return sections_.Exists(name); }

cAccount cAccounts::Read(const std::string& name, bool withPasswords) const {
    return ReadAccount(IniFile(sections_.FileName()), name, withPasswords);
}

bool cAccounts::AddAccount(const cAccount& account, bool makeDefault) {
    return ReportFailures("adding an account", [&] {
        IniFile ini(sections_.FileName());
        // The check runs on the untrimmed name against the file's sections, and the account is
        // then stored under the trimmed name.
        if (!CheckNewName(account.AccountName, ini.ReadSections(), kAccountExists)) return false;
        cAccount stored = account;
        stored.AccountName = TrimName(account.AccountName);
        WriteAccount(ini, stored);
        ini.UpdateFile();
        // The default is set only after the account was saved, so a save that throws never makes
        // it the default.
        if (makeDefault) SetDefaultAccount(stored.AccountName);
        return true;
    });
}

bool cAccounts::UpdateAccount(const cAccount& account) {
    return ReportFailures("saving an account", [&] {
        IniFile ini(sections_.FileName());
        // A missing section gives false without a report, so an account removed meanwhile is not
        // recreated by a save.
        if (!ini.SectionExists(account.AccountName)) return false;
        WriteAccount(ini, account);
        ini.UpdateFile();
        return true;
    });
}

bool cAccounts::DeleteAccount(const std::string& name) {
    return ReportFailures("deleting an account", [&] {
        sections_.Erase(name, false);
        // Secrets are cleared after the section is erased, so a throw from Erase leaves them in
        // place.
        ClearSecrets(sections_.FileName(), name);
        return true;
    });
}

bool cAccounts::RenameAccount(size_t index, const std::string& newName) {
    return ReportFailures("renaming an account", [&] {
        // The old names are taken before renaming, since afterwards the index holds the new name
        // and the keyring entries would be looked up under it.
        const std::vector<std::string> names = sections_.Names();
        if (!sections_.Rename(index, newName, kAccountExists)) return false;
        // This guards the lookup by index. The keyring entries move to the trimmed new name.
        if (index < names.size())
            MoveSecrets(sections_.FileName(), names[index], TrimName(newName));
        return true;
    });
}

bool cAccounts::PasswordInFile(const std::string& name) const {
    const IniFile ini(sections_.FileName());
    for (const char* key : kPasswordKeys) {
        // Any non-empty raw value counts, and the refresh token is not checked.
        if (!ini.ReadString(name, key, "").empty()) return true;
    }
    return false;
}

std::string cAccounts::RefreshToken(const std::string& name) const {
    return ReadPassword(IniFile(sections_.FileName()), name, kRefreshTokenKey);
}

bool cAccounts::SetRefreshToken(const std::string& name, const std::string& token) {
    return ReportFailures("saving an account", [&] {
        IniFile ini(sections_.FileName());
        if (!ini.SectionExists(name)) return false;
        WritePassword(ini, name, kRefreshTokenKey, token);
        // When the keyring could not clear an empty token, WritePassword leaves a scrambled empty
        // value. Deleting the key keeps the file from holding one.
        if (token.empty()) ini.DeleteKey(name, kRefreshTokenKey);
        ini.UpdateFile();
        return true;
    });
}

bool cAccounts::SetDoNotCheckMail(const std::string& name, bool doNotCheck) {
    return ReportFailures("saving an account", [&] {
        IniFile ini(sections_.FileName());
        // The value is written as text so that it is exactly "-1" or "0". Unlike the other
        // setters, this one does not check that the section exists first.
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

std::string PasswordPlaceNote(bool keptInFile, bool keyringUsable) {
    // The file's note takes precedence: with `keptInFile` true, `keyringUsable` is not looked at.
    if (keptInFile) {
        return "The password is kept in the accounts file, only scrambled, not in the desktop's "
               "keyring.";
    }
    if (!keyringUsable) {
        return "No desktop keyring can be used: the password is kept in the accounts file, only "
               "scrambled.";
    }
    return {};
}
