/*
 * Gives each mail server kind its usual port for a security choice, and works out the port text
 * after the user changes the security or the incoming protocol. A typed, non-blank port is kept,
 * and so is any port that is not one of the usual ports of the old kind; anything else becomes the
 * usual port of the new choice.
 */
#include "personal/AccountPorts.h"

#include "app/Utils.h"
#include "personal/SectionNames.h"

namespace {

// Indexed by security: 0 none, 1 STARTTLS, 2 TLS from the start. POP3 and IMAP use the same port
// for none and STARTTLS.
const int kPop3Ports[] = {110, 110, 995};
const int kSmtpPorts[] = {25, 587, 465};
const int kImapPorts[] = {143, 143, 993};

bool IsUsualPort(TMailServerKind kind, int port) {
    for (int security = 0; security < 3; ++security) {
        if (UsualPort(kind, security) == port) return true;
    }
    return false;
}

}  // namespace

int UsualPort(TMailServerKind kind, int security) {
    // Any other value, such as -1 or 5, reads as index 0, the no-security port.
    const int index = security == 1 || security == 2 ? security : 0;
    switch (kind) {
        case TMailServerKind::Pop3:
            return kPop3Ports[index];
        case TMailServerKind::Imap:
            return kImapPorts[index];
        default:
            return kSmtpPorts[index];
    }
}

std::string PortAfterSecurityChoice(TMailServerKind kind, int security, const std::string& port,
                                    bool typedByUser) {
    const std::string trimmed = TrimName(port);
    if (typedByUser && !trimmed.empty()) return port;
    // Text that does not parse becomes -1, which is never a usual port, so it is kept. For SMTP,
    // "2525" stays as it is, while "587" becomes "465" when TLS is picked.
    if (!trimmed.empty() && !IsUsualPort(kind, StrToIntOr(trimmed, -1))) return port;
    return std::to_string(UsualPort(kind, security));
}

std::string PortAfterProtocolChoice(TMailServerKind from, TMailServerKind to, int security,
                                    const std::string& port, bool typedByUser) {
    const std::string trimmed = TrimName(port);
    if (typedByUser && !trimmed.empty()) return port;
    if (!trimmed.empty() && !IsUsualPort(from, StrToIntOr(trimmed, -1))) return port;
    return std::to_string(UsualPort(to, security));
}
