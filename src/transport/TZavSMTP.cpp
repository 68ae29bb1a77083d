#include "transport/TZavSMTP.h"

#include <netdb.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

#include "transport/ProtocolReplies.h"
#include "transport/TransportError.h"

namespace {

constexpr int kAny2xx = 200;  // as an expected code: any positive completion reply
constexpr int kErrNoAuthMethod = -7;
constexpr int kAuthRefused = 535;
// RFC 5321 4.5.3.1.4 and RFC 4954 4: a command line is at most 512 octets; a longer
// initial response follows the 334 continuation instead.
constexpr size_t kMaxAuthCommand = 512;

bool Positive(int code, int wanted) { return wanted == kAny2xx ? code / 100 == 2 : code == wanted; }

// The name EHLO announces: the fully qualified host name, or the address literal of
// the local end when the machine has none (RFC 5321 4.1.4).
std::string GreetingName(const ClientSocket& socket) {
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) == 0 && name[0]) {
        addrinfo hints{};
        hints.ai_flags = AI_CANONNAME;
        addrinfo* found = nullptr;
        std::string canonical = name;
        if (::getaddrinfo(name, nullptr, &hints, &found) == 0) {
            if (found && found->ai_canonname) canonical = found->ai_canonname;
            ::freeaddrinfo(found);
        }
        if (canonical.find('.') != std::string::npos && canonical.back() != '.') return canonical;
    }
    return socket.LocalAddressLiteral();
}

// An address that would change the dialogue (a line break, a bracket, a blank, a
// control character) is refused before anything is sent.
void CheckAddress(const std::string& address) {
    bool bad = std::any_of(address.begin(), address.end(), [](char c) {
        auto u = static_cast<unsigned char>(c);
        return u <= ' ' || u == 0x7f || c == '<' || c == '>';
    });
    if (bad) throw ETransportError("Invalid address: \"" + address + "\".");
}

bool HasEightBitByte(const std::vector<std::string>& lines) {
    return std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return std::any_of(line.begin(), line.end(),
                           [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    });
}

}  // namespace

int TZavSMTP::ReceiveReply(int timeOut) {
    reply_.Clear();
    reply_.SetLimits(Limits);
    socket_.SetReplyDeadline(std::max(timeOut, CommandTimeOut));
    for (;;) {
        std::string_view line = socket_.ReadLine(timeOut, Limits.LineBytes);
        bool last = reply_.Add(line);
        if (OnReceiveTextFromSocket) OnReceiveTextFromSocket(*this, std::string(line) + "\r\n");
        if (last) break;
    }
    lastStatus_ = reply_.Status();
    lastReplyText_ = reply_.Text();
    return reply_.Code();
}

// Sends `command` (nothing when empty) and reads the reply; a reply other than
// `wanted` ends the connection with the reply's code.
bool TZavSMTP::Expect(const std::string& command, int wanted, const std::string& logText) {
    if (!command.empty()) SendCommand(command, logText, TimeOut);
    int code = ReceiveReply(TimeOut);
    if (Positive(code, wanted)) return true;
    SignalError(code);
    return false;
}

bool TZavSMTP::Greet() {
    const std::string& name = greetingName_;
    SendCommand("EHLO " + name, {}, TimeOut);
    int code = ReceiveReply(TimeOut);
    if (code == 250) {
        caps_ = ParseEhloReply(reply_.Lines());
        return true;
    }
    caps_ = {};
    return Expect("HELO " + name, 250);
}

bool TZavSMTP::UpgradeToTls() {
    if (!caps_.StartTls)
        throw ESocketError(TransportErrorCode::TlsFailed, "The server does not offer STARTTLS.");
    if (!Expect("STARTTLS", 220)) return false;
    socket_.StartTls(Host, TimeOut);
    return Greet();  // what the server offered before the upgrade no longer counts
}

bool TZavSMTP::AuthenticateWithToken() {
    const TOAuthMechanism mechanism = ChooseOAuthMechanism(OAuthMechanism, caps_.AuthOAuthBearer);
    const uint16_t port = PortNumber(Port, Security == TransportSecurity::Tls ? 465 : 25);
    const TSaslSend send = [this](const std::string& line, const std::string& log) {
        SendCommand(line, log, TimeOut);
        const int code = ReceiveReply(TimeOut);
        if (code == 235) return TSaslReply{TSaslReply::Accepted, code};
        return TSaslReply{code == 334 ? TSaslReply::Continue : TSaslReply::Refused, code};
    };
    int code = kAuthRefused;
    for (int attempt = 0; attempt < 2 && code == kAuthRefused; ++attempt) {
        std::string token;
        try {
            token = OAuthTokens->AccessToken(attempt > 0);
        } catch (const ETokenUnavailable& e) {
            lastReplyText_ = e.what();
            break;
        }
        const std::string response = OAuthInitialResponse(mechanism, AuthUserId, token, Host, port);
        const TSaslReply reply = RunOAuthSasl(send, mechanism, response, kMaxAuthCommand);
        if (reply.kind == TSaslReply::Accepted) return true;
        code = reply.code;
    }
    SignalError(code);
    return false;
}

bool TZavSMTP::Authenticate() {
    if (OAuthTokens) return AuthenticateWithToken();
    if (caps_.AuthPlain) {
        std::string token = Base64Line(std::string(1, '\0') + AuthUserId + '\0' + AuthPassword);
        return Expect("AUTH PLAIN " + token, 235, "AUTH PLAIN ****");
    }
    if (caps_.AuthLogin) {
        return Expect("AUTH LOGIN", 334) && Expect(Base64Line(AuthUserId), 334, "****") &&
               Expect(Base64Line(AuthPassword), 235, "****");
    }
    lastReplyText_ = "The server offers no supported login method (AUTH PLAIN or LOGIN).";
    SignalError(kErrNoAuthMethod);
    return false;
}

bool TZavSMTP::Connect() {
    errorFlag_ = false;
    caps_ = {};
    return Guarded([&] {
        OpenSocket(PortNumber(Port, Security == TransportSecurity::Tls ? 465 : 25), ConnectTimeOut,
                   TimeOut);
        greetingName_ = GreetingName(socket_);
        if (!Expect({}, 220) || !Greet()) return false;
        if (Security == TransportSecurity::StartTls && !UpgradeToTls()) return false;
        return !UseAuth || Authenticate();
    });
}

bool TZavSMTP::SendMail(const std::string& sender, const std::vector<std::string>& recipients,
                        const std::vector<std::string>& lines) {
    if (!connected_) throw ETransportError("Not connected.");
    if (sender.empty()) throw ETransportError("\"From\" field not specified.");
    std::vector<std::string> to;
    for (const std::string& r : recipients)
        if (!r.empty()) to.push_back(r);
    if (to.empty()) throw ETransportError("\"SendTo\" field not specified.");
    CheckAddress(sender);
    std::for_each(to.begin(), to.end(), CheckAddress);

    if (OnBeforeSend) OnBeforeSend(*this);
    lastSendPercent_ = 0;
    bool sent = Guarded([&] { return Transaction(sender, to, lines); });
    if (lastSendPercent_ < 100 && OnSendProgress) OnSendProgress(*this, 100);
    if (OnAfterSend) OnAfterSend(*this);
    return sent;
}

bool TZavSMTP::Transaction(const std::string& sender, const std::vector<std::string>& recipients,
                           const std::vector<std::string>& lines) {
    std::string body = caps_.EightBitMime && HasEightBitByte(lines) ? " BODY=8BITMIME" : "";
    if (!Expect("MAIL FROM:<" + sender + ">" + body, kAny2xx)) return false;
    for (const std::string& recipient : recipients)
        if (!Expect("RCPT TO:<" + recipient + ">", kAny2xx)) return false;
    if (!Expect("DATA", 354)) return false;
    SendLines(lines);
    // Each line already ended with CR LF, so the message ends with one empty line.
    socket_.Write("\r\n.\r\n", TimeOut);
    if (OnSendTextToSocket) OnSendTextToSocket(*this, "\r\n.\r\n");
    // A large message may take the server minutes to accept; giving up earlier would
    // count an accepted message as failed and send it again.
    int code = ReceiveReply(DataTimeOut);
    if (!Positive(code, kAny2xx)) {
        SignalError(code);
        return false;
    }
    // The transaction is complete; RSET only starts the next one clean, so its answer
    // cannot undo this message (a refusal shows at the next MAIL).
    SendCommand("RSET", {}, TimeOut);
    ReceiveReply(TimeOut);
    return true;
}

void TZavSMTP::SendLines(const std::vector<std::string>& lines) {
    constexpr size_t kBatch = 64 * 1024;
    const size_t n = lines.size();
    const uint16_t step = SendProgressStep;
    uint32_t threshold = step;
    std::string batch;
    for (size_t i = 0; i < n; ++i) {
        batch += lines[i];
        batch += "\r\n";
        if (batch.size() >= kBatch || i + 1 == n) {
            socket_.Write(batch, TimeOut);
            batch.clear();
        }
        auto percent = static_cast<uint32_t>(((i + 1) * 100 + n / 2) / n);
        if (step > 0 && percent >= threshold) {
            lastSendPercent_ = percent;
            if (OnSendProgress) OnSendProgress(*this, static_cast<uint16_t>(percent));
            threshold += step;
        }
    }
}

void TZavSMTP::Quit() {
    if (!connected_) return;
    bool flagBefore = errorFlag_;
    Guarded([&] { return Expect("QUIT", 221); });
    errorFlag_ = flagBefore;
    CloseSocket();
}
