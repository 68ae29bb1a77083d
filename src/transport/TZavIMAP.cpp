// The IMAP connection: reading responses within the limits, sending tagged commands
// (literals included), the greeting, STARTTLS, capabilities and logging in.
#include "transport/TZavIMAP.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <stdexcept>

#include "transport/ProtocolReplies.h"
#include "transport/SaslOAuth.h"
#include "transport/TransportError.h"

namespace {

// A literal adds this many bytes per second to the time its response may take.
constexpr uint64_t kSlowestBytesPerSecond = 64 * 1024;
// No more than this is reserved up front on the word of a literal's announcement.
constexpr uint64_t kMaxReserve = 64 << 20;

// Upper-cases byte by byte. The cast to unsigned char keeps bytes above 127, as in UTF-8, from
// reaching toupper as negative values.
std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

// Compares flags without regard to case, so asking for "\SEEN" finds "\Seen".
bool TImapMessage::HasFlag(std::string_view flag) const {
    return std::any_of(Flags.begin(), Flags.end(),
                       [&](const std::string& f) { return Upper(f) == Upper(std::string(flag)); });
}

bool TImapFolder::Has(std::string_view attribute) const {
    return std::any_of(Attributes.begin(), Attributes.end(), [&](const std::string& a) {
        return Upper(a) == Upper(std::string(attribute));
    });
}

// capabilities_ is kept upper case by SetCapabilities, so only the asked name needs upper-casing
// here.
bool TZavIMAP::HasCapability(std::string_view name) const {
    return capabilities_.count(Upper(std::string(name))) != 0;
}

// The deadline is CommandTimeOut plus the time the literal bytes take at 64 KiB/s, with the bytes
// capped at MaxMessageSize and the sum capped at INT_MAX. For example, 600000 ms with a 4 MiB
// literal gives 600000 + 4194304*1000/65536 = 664000 ms. A CommandTimeOut of 0 or less sets 0, the
// same value Idle sets while it waits.
void TZavIMAP::StartDeadline(uint64_t literalBytes) {
    const uint64_t bytes = std::min(literalBytes, MaxMessageSize);
    const uint64_t ms =
        static_cast<uint64_t>(std::max(CommandTimeOut, 0)) + bytes * 1000 / kSlowestBytesPerSecond;
    socket_.SetReplyDeadline(CommandTimeOut > 0 ? static_cast<int>(std::min<uint64_t>(ms, INT_MAX))
                                                : 0);
}

// Reads one line in parts of at most Limits.LineBytes until it is complete. `bytes` is shared by
// every line of one response, and each part is charged its size plus 2 for CR LF. The whole
// response beside its literals is therefore held to Limits.ListingBytes, and the check fires
// before the part is appended.
std::string TZavIMAP::ReadLineWhole(size_t& bytes) {
    std::string line;
    for (bool complete = false; !complete;) {
        const std::string_view part =
            socket_.ReadLinePart(ReplyTimeOut, Limits.LineBytes, complete);
        bytes += part.size() + 2;
        if (bytes > Limits.ListingBytes) {
            throw ESocketError(TransportErrorCode::Protocol,
                               "The server's response is longer than " +
                                   std::to_string(Limits.ListingBytes) + " bytes.");
        }
        line += part;
    }
    // The log sees each line with CR LF added back. Literal bytes never pass through here.
    if (OnReceiveTextFromSocket) OnReceiveTextFromSocket(*this, line + "\r\n");
    return line;
}

ImapResponse TZavIMAP::ReadResponse() {
    ImapRawResponse raw;
    size_t bytes = 0;
    uint64_t literalBytes = 0;
    // The first line is read, and then each line that announces a literal is followed by its bytes
    // and the next line.
    raw.Lines.push_back(ReadLineWhole(bytes));
    while (const auto size = AnnouncedLiteral(raw.Lines.back())) {
        // Checked before a byte of it is held: a server's word is no reason to allocate.
        if (*size > MaxMessageSize || literalBytes + *size > MaxMessageSize) {
            // The first test alone also bounds the sum, so it cannot wrap. With a limit of 256
            // MiB, two literals of 200 MiB each fail on the second one, because 400 MiB exceeds
            // the limit.
            throw ESocketError(TransportErrorCode::TooLarge,
                               "The server announced " + std::to_string(*size) +
                                   " bytes, more than the limit of " +
                                   std::to_string(MaxMessageSize) + " bytes.");
        }
        literalBytes += *size;
        // The deadline is restarted with the total of all literals so far, so a response with
        // several large literals gets time for all of them.
        StartDeadline(literalBytes);
        std::string literal;
        // At most 64 MiB is reserved. A larger literal grows the string as its bytes arrive.
        literal.reserve(static_cast<size_t>(std::min(*size, kMaxReserve)));
        socket_.ReadBytes(static_cast<size_t>(*size), ReplyTimeOut, literal);
        raw.Literals.push_back(std::move(literal));
        // After a literal the response goes on in the next line, which may announce another
        // literal.
        raw.Lines.push_back(ReadLineWhole(bytes));
    }
    ImapResponse response;
    // A parser failure becomes a Protocol error of the connection.
    try {
        response = ParseImapResponse(std::move(raw));
    } catch (const std::runtime_error& e) {
        throw ESocketError(TransportErrorCode::Protocol, e.what());
    }
    // Every response read passes through Absorb, whichever command it came with, so capability and
    // folder news are never lost.
    Absorb(response);
    // An untagged BYE is expected only after Logout sets byeExpected_. Any other BYE ends the
    // operation with code 3007 and the server's text.
    if (response.IsUntagged() && response.Status == "BYE" && !byeExpected_)
        throw ESocketError(kImapErrBye, "The server ended the connection: " + response.Text);
    return response;
}

// Bracketed response codes are taken from any response, tagged or untagged. Untagged data is read
// only when the response has no status. For example, "* OK [UIDNEXT 42] ..." sets UidNext to 42
// and then returns at the status check.
void TZavIMAP::Absorb(const ImapResponse& r) {
    if (r.Code == "CAPABILITY") SetCapabilities(SplitWords(r.CodeArgs));
    if (r.Code == "UIDVALIDITY") folder_.UidValidity = NumberOr(r.CodeArgs, 0);
    if (r.Code == "UIDNEXT") folder_.UidNext = NumberOr(r.CodeArgs, 0);
    if (r.Code == "HIGHESTMODSEQ") folder_.HighestModSeq = NumberOr64(r.CodeArgs, 0);
    if (r.Code == "NOMODSEQ") folder_.HighestModSeq = 0;
    if (r.Code == "READ-ONLY") folder_.ReadOnly = true;
    if (!r.IsUntagged() || !r.Status.empty()) return;
    if (r.Name == "CAPABILITY") {
        std::vector<std::string> words;
        for (const ImapValue& v : r.Values) words.push_back(v.Text());
        SetCapabilities(words);
    } else if (r.Name == "ENABLED") {
        for (const ImapValue& v : r.Values) enabled_.insert(Upper(v.Text()));
    } else if (r.Name == "EXISTS" && r.Number) {
        // A count above UINT32_MAX is clamped. Only a rise sets existsGrew_, which is what ends a
        // running Idle; a drop just updates Exists.
        const auto count = static_cast<uint32_t>(std::min<uint64_t>(*r.Number, UINT32_MAX));
        if (count > folder_.Exists) existsGrew_ = true;
        folder_.Exists = count;
    } else if (r.Name == "EXPUNGE" && r.Number) {
        Expunged(static_cast<uint32_t>(std::min<uint64_t>(*r.Number, UINT32_MAX)));
    } else if (r.Name == "VANISHED") {
        NoteVanished(r);
    } else if (r.Name == "FETCH" && r.Number) {
        NoteSequence(r);
    }
}

// A new capability list replaces the old one entirely rather than adding to it.
void TZavIMAP::SetCapabilities(const std::vector<std::string>& words) {
    capabilities_.clear();
    for (const std::string& word : words) capabilities_.insert(Upper(word));
}

// Tags run A1, A2, ... for the life of the object.
std::string TZavIMAP::NextTag() { return "A" + std::to_string(++tagCounter_); }

bool TZavIMAP::Command(const std::string& text, const std::string& logText,
                       const TOnResponse& untagged) {
    return Command(std::vector<TImapPart>{{text, false}}, logText, untagged);
}

bool TZavIMAP::Command(const std::vector<TImapPart>& parts, const std::string& logText,
                       const TOnResponse& untagged) {
    // Each part is appended to the line. At a literal, the line so far is sent ending in "{n}" or
    // "{n+}" and the literal bytes follow. The remaining text starts a new line, which is empty
    // when the literal comes last; sending it ends the command. For example, APPEND of 10 bytes
    // without LITERAL+ sends "A5 APPEND ... {10}", waits for "+", writes the 10 bytes, then sends
    // the empty rest.
    if (!connected_) throw ETransportError("Not connected.");
    const std::string tag = NextTag();
    StartDeadline();
    std::string line = tag + " ";
    // The log text goes with the first piece sent only; later pieces are logged as "****" when
    // logging was asked for.
    std::string log = logText.empty() ? std::string() : tag + " " + logText;
    for (const TImapPart& part : parts) {
        if (!part.Literal) {
            line += part.Text;
            continue;
        }
        // LITERAL+ (or LITERAL- for small ones) lets the bytes follow without a go-ahead.
        const bool nonWaiting =
            HasCapability("LITERAL+") || (HasCapability("LITERAL-") && part.Text.size() <= 4096);
        line += "{" + std::to_string(part.Text.size()) + (nonWaiting ? "+}" : "}");
        SendCommand(line, log.empty() ? std::string() : log, ReplyTimeOut);
        log = logText.empty() ? std::string() : "****";
        // A tagged reply instead of "+" means the command was refused. Its status is already
        // taken, and the literal is never written.
        if (!nonWaiting && !WaitForContinuation(tag)) return false;
        socket_.Write(part.Text, ReplyTimeOut);
        line.clear();
    }
    SendCommand(line, log, ReplyTimeOut);
    return FinishCommand(tag, untagged);
}

// Untagged responses are absorbed and dropped while waiting. A reply tagged for another command is
// a protocol error.
bool TZavIMAP::WaitForContinuation(const std::string& tag) {
    for (;;) {
        const ImapResponse r = ReadResponse();
        if (r.IsContinuation()) return true;
        if (r.Tag == tag) {
            TakeStatus(r);
            return false;
        }
        if (!r.IsUntagged()) throw ESocketError(TransportErrorCode::Protocol, UnexpectedTag(r));
    }
}

// lastCodeCapability_ tells LoggedInIf whether the reply carried the capabilities. A reply with no
// text, like "A3 NO", leaves "NO" as lastReplyText_.
void TZavIMAP::TakeStatus(const ImapResponse& r) {
    lastCodeCapability_ = r.Code == "CAPABILITY";
    lastStatus_ = r.Status;
    lastReplyText_ = r.Text.empty() ? r.Status : r.Text;
    errorFlag_ = r.Status != "OK";
}

std::string TZavIMAP::UnexpectedTag(const ImapResponse& r) {
    return "The server sent a response to a command it was not given (\"" + r.Tag + "\").";
}

// Untagged responses go to `untagged` until the reply with this tag arrives. Only OK counts as
// success.
bool TZavIMAP::FinishCommand(const std::string& tag, const TOnResponse& untagged) {
    for (;;) {
        ImapResponse r = ReadResponse();
        if (r.Tag == tag) {
            TakeStatus(r);
            return r.Status == "OK";
        }
        if (!r.IsUntagged()) throw ESocketError(TransportErrorCode::Protocol, UnexpectedTag(r));
        if (untagged) untagged(r);
    }
}

// An error is signalled only while a connection is open.
void TZavIMAP::Fail(int code) {
    if (connected_) SignalError(code);
}

void TZavIMAP::OpenConnection() {
    // A Port that is not a number falls back to 993 with Tls and 143 otherwise.
    const uint16_t port = PortNumber(Port, Security == TransportSecurity::Tls ? 993 : 143);
    OpenSocket(port, ConnectTimeOut, ReplyTimeOut);
    StartDeadline();
    const ImapResponse greeting = ReadResponse();
    if (greeting.Status != "OK" && greeting.Status != "PREAUTH")
        throw ESocketError(TransportErrorCode::Protocol,
                           "The server's greeting is no IMAP greeting.");
    // With PREAUTH the server has already authenticated the session, so Connect marks it logged
    // in.
    preauth_ = greeting.Status == "PREAUTH";
    if (Security == TransportSecurity::StartTls) {
        // A session begun before TLS cannot be trusted with anything.
        if (preauth_ || !Command("STARTTLS"))
            throw ESocketError(TransportErrorCode::TlsFailed,
                               "The server refused STARTTLS: " + lastReplyText_);
        socket_.StartTls(Host, ReplyTimeOut);
        capabilities_.clear();  // what was said before TLS is forgotten
    }
    // The greeting may have carried [CAPABILITY ...], which Absorb has stored; in that case the
    // command is not sent.
    if (capabilities_.empty()) AskCapabilities();
}

bool TZavIMAP::AskCapabilities() { return Command("CAPABILITY"); }

bool TZavIMAP::Connect() {
    // Both flags are reset before and after connecting, so a failure leaves the object not logged
    // in.
    errorFlag_ = false;
    loggedIn_ = false;
    return Guarded([&] {
        OpenConnection();
        loggedIn_ = preauth_;
        errorFlag_ = false;
        return true;
    });
}

// Returns true after setting the reason and failing with 3001, and nothing is sent to the server.
// A server that says LOGINDISABLED but offers AUTH=PLAIN is still tried.
bool TZavIMAP::PlainTextRefused() {
    if (!socket_.IsSecure() && !AllowPlainTextLogin) {
        lastReplyText_ =
            "The connection is not encrypted: the password is not sent over it. Choose TLS or "
            "STARTTLS for this account.";
    } else if (HasCapability("LOGINDISABLED") && !HasCapability("AUTH=PLAIN")) {
        lastReplyText_ = "The server takes no login over this connection.";
    } else {
        return false;
    }
    Fail(kImapErrLogin);
    return true;
}

bool TZavIMAP::Login() {
    if (!connected_) throw ETransportError("Invalid Op. Not connected.");
    return Guarded([&] {
        if (PlainTextRefused()) return false;
        const bool ok =
            HasCapability("AUTH=PLAIN")
                ? Authenticate("PLAIN", std::string(1, '\0') + UserId + '\0' + UserPasswd)
                : Command({{"LOGIN ", false},
                           ImapAstring(UserId),
                           {" ", false},
                           ImapAstring(UserPasswd)},
                          "LOGIN " + UserId + " ****");
        return LoggedInIf(ok);
    });
}

bool TZavIMAP::LoginWithToken(const std::string& mechanism, const std::string& token) {
    if (!connected_) throw ETransportError("Invalid Op. Not connected.");
    return Guarded([&] {
        if (PlainTextRefused()) return false;
        // The mechanism must be offered as "AUTH=" plus its upper-cased name. Any name other than
        // XOAUTH2 is encoded as OAUTHBEARER.
        const std::string name = Upper(mechanism);
        if (!HasCapability("AUTH=" + name)) {
            lastReplyText_ = "The server does not offer " + name + ".";
            Fail(kImapErrLogin);
            return false;
        }
        // The port is derived as OpenConnection derives it and goes into the token's initial
        // response.
        const uint16_t port = PortNumber(Port, Security == TransportSecurity::Tls ? 993 : 143);
        const std::string initial = OAuthInitialResponse(
            name == "XOAUTH2" ? TOAuthMechanism::XOAuth2 : TOAuthMechanism::OAuthBearer, UserId,
            token, Host, port);
        return LoggedInIf(Authenticate(name, initial));
    });
}

// A refusal fails with 3001. On success the capabilities are asked again unless the tagged reply
// already carried them.
bool TZavIMAP::LoggedInIf(bool ok) {
    if (!ok) {
        Fail(kImapErrLogin);
        return false;
    }
    loggedIn_ = true;
    // The tagged reply may have told the capabilities after login; else they are asked.
    if (lastCodeCapability_) return true;
    return AskCapabilities();
}

// The initial response is base64-encoded once. With SASL-IR it rides in the command. Otherwise the
// command is sent, the server's "+" is awaited, and the encoded line follows, logged as "****".
bool TZavIMAP::Authenticate(const std::string& mechanism, const std::string& initial) {
    const std::string encoded = Base64Line(initial);
    if (HasCapability("SASL-IR"))
        return Command("AUTHENTICATE " + mechanism + " " + encoded,
                       "AUTHENTICATE " + mechanism + " ****");
    const std::string tag = NextTag();
    StartDeadline();
    SendCommand(tag + " AUTHENTICATE " + mechanism, {}, ReplyTimeOut);
    if (!WaitForContinuation(tag)) return false;
    SendCommand(encoded, "****", ReplyTimeOut);
    for (;;) {
        const ImapResponse r = ReadResponse();
        if (r.Tag == tag) {
            TakeStatus(r);
            return r.Status == "OK";
        }
        // A refused token comes back as a challenge with the reason: answered empty.
        if (r.IsContinuation()) SendCommand("", {}, ReplyTimeOut);
    }
}

// Only offered extensions are asked for. enabled_ is filled solely from the server's ENABLED
// response through Absorb, so a refused ENABLE leaves it empty while this still returns true.
bool TZavIMAP::EnableSync() {
    if (!connected_) throw ETransportError("Not connected.");
    std::string wanted;
    for (const char* name : {"CONDSTORE", "QRESYNC"})
        if (HasCapability(name)) wanted += std::string(" ") + name;
    if (wanted.empty() || !HasCapability("ENABLE")) return true;
    // A refusal leaves both off: the caller then reads flags without them.
    return Guarded([&] {
        Command("ENABLE" + wanted);
        return true;
    });
}

bool TZavIMAP::Logout() {
    if (!connected_) return true;
    return Guarded([&] {
        // Set before LOGOUT so the server's BYE does not end the operation as an error.
        byeExpected_ = true;
        if (!Command("LOGOUT")) {
            Fail(kImapErrLogout);
            return false;
        }
        CloseSocket();
        // The pump runs once more after closing, so the interface sees the closed connection.
        if (pump) pump();
        return true;
    });
}
