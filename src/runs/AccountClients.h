// An account's server settings put into the protocol clients, the one place the fetch,
// send and preview runs and the account test take them from.
#pragma once

#include "personal/cAccounts.h"

class TZavPOP;
class TZavIMAP;
class TZavSMTP;

// Server, port, security, trusted CA file, user and password of the POP3 server; an
// account that signs in with OAuth2 gets its token source instead of the password.
void ApplyPop3Settings(TZavPOP& pop, const cAccount& account);
// The same for an IMAP account's server; LOGIN over plain text only when the account
// chose no transport security.
void ApplyImapSettings(TZavIMAP& imap, const cAccount& account);
// Server, port, security, trusted CA file and login of the SMTP server (its own user and
// password when it has one, else the POP3 ones).
void ApplySmtpSettings(TZavSMTP& smtp, const cAccount& account);
