/*
 * Copies the fields of a TestAccount into a cAccount and writes it into an accounts ini file,
 * which is the default accounts file when no path is given.
 */
#include "support/TestAccount.h"

#include "app/IniFile.h"
#include "app/Locations.h"
#include "personal/cAccounts.h"

void WriteTestAccount(const TestAccount& t, const std::string& accountsFile) {
    cAccount a;
    a.AccountName = t.name;
    a.Name = t.fullName;
    a.Email = t.email;
    a.POP3Server = t.pop3Server;
    // A port of 0 leaves the account's own default in place; the SMTP port is handled the same
    // way.
    if (t.pop3Port != 0) a.POP3Port = std::to_string(t.pop3Port);
    a.UserID = t.user;
    a.Password = t.password;
    a.SMTPServer = t.smtpServer;
    if (t.smtpPort != 0) a.SMTPPort = std::to_string(t.smtpPort);
    a.LeaveMailOnServer = t.leaveOnServer;
    a.DoNotCheckMail = t.doNotCheckMail;
    // The imap flag chooses between the two incoming protocols; POP3Security holds the incoming
    // security setting for either.
    a.IncomingProtocol = t.imap ? TIncomingProtocol::Imap : TIncomingProtocol::Pop3;
    a.POP3Security = t.incomingSecurity;
    a.TrustedCAFile = t.trustedCAFile;
    IniFile ini(accountsFile.empty() ? Locations().AccountsFile : accountsFile);
    WriteAccount(ini, a);
    ini.UpdateFile();
}
