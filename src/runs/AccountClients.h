// An account's server settings put into the protocol clients, the one place the fetch,
// send and preview runs and the account test take them from.
#pragma once

#include "personal/cAccounts.h"

class TZavPOP;
class TZavSMTP;

// Server, port, security, trusted CA file, user and password of the POP3 server; an
// account that signs in with OAuth2 gets its token source instead of the password.
void ApplyPop3Settings(TZavPOP& pop, const cAccount& account);
// Server, port, security, trusted CA file and login of the SMTP server (its own user and
// password when it has one, else the POP3 ones).
void ApplySmtpSettings(TZavSMTP& smtp, const cAccount& account);
