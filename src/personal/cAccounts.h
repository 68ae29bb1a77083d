// Mail accounts: one section per account in the accounts file, the section name being
// the account name; the options file names the default account.
#pragma once

#include <string>
#include <vector>

#include "personal/NamedSections.h"
#include "personal/OAuth2Settings.h"

class IniFile;

// How an account receives: "IncomingProtocol" 0 (POP3, the default) or 1 (IMAP). An IMAP
// account's server, port and security are kept under the same keys as a POP3 server's
// ("POP3Server", "POP3Port", "POP3Security"), the incoming server's.
enum class TIncomingProtocol { Pop3 = 0, Imap = 1 };

// One account as the accounts file holds it. Passwords are clear text here; they are kept
// in the desktop's keyring when one can be used (see DesktopKeyring), else scrambled in
// the file.
struct cAccount {
    std::string AccountName;  // the section name
    std::string Name;         // the user's display name
    std::string Email;
    std::string ReplyAddress;
    std::string Organization;
    std::string POP3Server;
    std::string SMTPServer;
    std::string UserID;
    std::string Password;          // empty: the fetch run asks each time
    std::string POP3Port = "110";  // kept as typed; see POP3PortNumber
    std::string SMTPPort = "25";
    bool LeaveMailOnServer = false;
    bool DoNotCheckMail = false;  // left out when all accounts are checked
    std::string SignatureToUse;   // empty: the default signature
    int POP3Security = 0;         // 0 none, 1 STLS, 2 TLS from the start
    int SMTPSecurity = 0;         // 0 none, 1 STARTTLS, 2 TLS from the start
    bool SMTPAuth = false;
    std::string SMTPUserID;  // empty: UserID and Password serve for SMTP too
    std::string SMTPPassword;
    std::string TrustedCAFile;  // an extra CA certificate to trust
    // Sign in with OAuth2 ("SignIn" 1) instead of the password, to POP3 and to SMTP.
    bool OAuth2SignIn = false;
    TOAuth2Settings OAuth2;
    TIncomingProtocol IncomingProtocol = TIncomingProtocol::Pop3;
    // IMAP: a copy of each sent message goes to the server's Sent folder ("IMAPSentCopy").
    bool ImapSentCopy = false;
    // Megabytes: a larger message is left on the server (and reported) by a fetch.
    int MaxMessageSizeMB = kDefaultMaxMessageSizeMB;
    static constexpr int kDefaultMaxMessageSizeMB = 256;

    // The address the account list shows: Email, or ReplyAddress when Email is empty.
    const std::string& ListEmail() const { return Email.empty() ? ReplyAddress : Email; }
    bool IsImap() const { return IncomingProtocol == TIncomingProtocol::Imap; }
    // The ports as numbers; a value that is not a number gives 110 (993 for IMAP) and 25.
    int POP3PortNumber() const;
    int SMTPPortNumber() const;
};

// Reads the account `name`; a missing key reads as its default. A password comes from the
// file when it holds one (it is there only when the keyring could not take it), else from
// the keyring's entry for this settings folder and account.
// "DoNotCheckMail" (and every boolean) is true for any non-zero number, "-1" included.
// Without `withPasswords` both passwords read as empty and the keyring is not asked
// (lists that show only names and addresses).
cAccount ReadAccount(const IniFile& ini, const std::string& name, bool withPasswords = true);
// Writes every key of the account into its section (texts kept on one line). A password
// goes into the keyring when it takes it, and the section then keeps none (an older one is
// removed); else it is written scrambled. The caller saves `ini`.
void WriteAccount(IniFile& ini, const cAccount& account);

// Nothing is held in memory: every call reads or writes the files. The operations that
// return bool report refusals and failures through ReportError and give false; the others
// throw EFileError for a file that exists but cannot be read or saved (a missing file
// reads as empty). Main thread only.
class cAccounts {
  public:
    cAccounts(std::string accountsFile, std::string optionsFile);

    // Account names in file order.
    std::vector<std::string> Names() const;
    bool Exists(const std::string& name) const;
    cAccount Read(const std::string& name, bool withPasswords = true) const;

    // Stores a new account under account.AccountName; a name already in use (in any
    // letter case) is refused with "An account with the same name already exists!".
    // With `makeDefault` it becomes the default account.
    bool AddAccount(const cAccount& account, bool makeDefault);
    // Rewrites an existing account's keys (the properties dialog).
    bool UpdateAccount(const cAccount& account);
    // Erases the account and its keyring passwords; the default account setting is left
    // as it is.
    bool DeleteAccount(const std::string& name);
    // Renames the account at `index` (file order), keeping the default account's name in
    // step and moving its keyring passwords; an empty or unusable name, or one another
    // account has, is refused.
    bool RenameAccount(size_t index, const std::string& newName);
    // Whether the file holds a password of the account (the keyring could not take it,
    // or the file was written without one).
    bool PasswordInFile(const std::string& name) const;
    // The account's OAuth2 refresh token (the keyring's, else the file's); empty when none.
    std::string RefreshToken(const std::string& name) const;
    // Keeps (or, when empty, removes) the refresh token as passwords are kept.
    bool SetRefreshToken(const std::string& name, const std::string& token);
    // Writes "DoNotCheckMail" as the account list does: "-1" for true, "0" for false.
    bool SetDoNotCheckMail(const std::string& name, bool doNotCheck);

    // "Accounts"/"DefaultAccount" of the options file; empty when missing. It may name
    // an account that no longer exists.
    std::string GetDefaultAccount() const;
    void SetDefaultAccount(const std::string& name);
    // The default account when it exists, else the first account, else empty.
    std::string EffectiveDefaultAccount() const;
    // The account's "SignatureToUse"; empty when missing.
    std::string GetAccountSignature(const std::string& name) const;

  private:
    cNamedSections sections_;
};

// What an account window says of where a password is kept: that the accounts file keeps
// it (`keptInFile`), or that no keyring can be used for a new one; empty when the desktop's
// keyring keeps it.
std::string PasswordPlaceNote(bool keptInFile, bool keyringUsable);
