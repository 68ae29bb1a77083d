// The usual ports of the mail servers for each kind of transport security, and the port an
// account's port edit should hold after the user picks a security.
#pragma once

#include <string>

enum class TMailServerKind { Pop3, Smtp, Imap };

// The usual port for `security` (the values of "POP3Security"/"SMTPSecurity": 0 none,
// 1 STLS/STARTTLS, 2 TLS from the start): POP3 110, 110, 995; SMTP 25, 587, 465; IMAP 143,
// 143, 993. An
// unknown value counts as none.
int UsualPort(TMailServerKind kind, int security);

// The port text after the user picked `security`. A port the user typed is kept (a
// server may well take STARTTLS on 25); an empty port or one that is one of the usual
// ports of that kind of server is replaced by the usual port of the new choice; any
// other port (a custom one read from the file) is kept.
std::string PortAfterSecurityChoice(TMailServerKind kind, int security, const std::string& port,
                                    bool typedByUser);

// The port text after the incoming server's protocol changed from `from` to `to`: a port
// the user typed, or one that is not usual for `from`, is kept; else the usual port of
// `to` for `security` takes its place.
std::string PortAfterProtocolChoice(TMailServerKind from, TMailServerKind to, int security,
                                    const std::string& port, bool typedByUser);
