/*
 * Copies an account's server settings into the POP3, IMAP and SMTP clients. The IMAP client takes
 * the account's POP3 host, port and security fields. For OAuth2 accounts, the POP3 and SMTP
 * clients also get a pointer to the account's token source.
 */
#include "runs/AccountClients.h"

#include "runs/AccountTokens.h"
#include "transport/TZavIMAP.h"
#include "transport/TZavPOP.h"
#include "transport/TZavSMTP.h"

void ApplyPop3Settings(TZavPOP& pop, const cAccount& a) {
    pop.Host = a.POP3Server;
    pop.UserId = a.UserID;
    pop.UserPasswd = a.Password;
    pop.Port = a.POP3Port;
    pop.Security = TransportSecurityFromInt(a.POP3Security);
    pop.TrustedCAFile = a.TrustedCAFile;
    // Widening before the shift keeps large sizes from overflowing. For example, 5 becomes 5 << 20
    // = 5242880 bytes.
    pop.MaxMessageSize = static_cast<uint64_t>(a.MaxMessageSizeMB) << 20;
    if (a.OAuth2SignIn) {
        pop.OAuthTokens = &AccountTokenSource(a);
        pop.OAuthMechanism = a.OAuth2.Mechanism;
    }
}

void ApplyImapSettings(TZavIMAP& imap, const cAccount& a) {
    imap.Host = a.POP3Server;
    imap.UserId = a.UserID;
    imap.UserPasswd = a.Password;
    imap.Port = a.POP3Port;
    imap.Security = TransportSecurityFromInt(a.POP3Security);
    imap.AllowPlainTextLogin = imap.Security == TransportSecurity::None;
    imap.TrustedCAFile = a.TrustedCAFile;
    imap.MaxMessageSize = static_cast<uint64_t>(a.MaxMessageSizeMB) << 20;
}

void ApplySmtpSettings(TZavSMTP& smtp, const cAccount& a) {
    smtp.Host = a.SMTPServer;
    smtp.Port = a.SMTPPort;
    smtp.Security = TransportSecurityFromInt(a.SMTPSecurity);
    smtp.TrustedCAFile = a.TrustedCAFile;
    smtp.UseAuth = a.SMTPAuth;
    // An empty SMTP user id makes the POP3 user and password serve for the SMTP login.
    const bool ownLogin = !a.SMTPUserID.empty();
    smtp.AuthUserId = ownLogin ? a.SMTPUserID : a.UserID;
    smtp.AuthPassword = ownLogin ? a.SMTPPassword : a.Password;
    if (a.OAuth2SignIn) {
        // The providers that want a token take no mail unsigned: the token always goes.
        smtp.UseAuth = true;
        smtp.OAuthTokens = &AccountTokenSource(a);
        smtp.OAuthMechanism = a.OAuth2.Mechanism;
    }
}
