/*
 * A POP3 client that runs one connection through numbered commands. Every command goes through
 * Command, which first reads whatever an earlier pipelined write still owes. That is the replies
 * to sent deletions and any message requested ahead by Prefetch. It then sends the queued
 * deletions and the command in one write and reads their replies in order. ListMessages learns
 * PIPELINING and the SASL mechanisms from CAPA, and fills listed_ with sizes and ids that later
 * retrievals, Prefetch and GetUidl use instead of a round trip. Each public operation's body runs
 * inside Guarded and returns its result.
 */
#include "transport/TZavPOP.h"

#include <algorithm>
#include <cctype>
#include <climits>

#include "transport/ProtocolReplies.h"
#include "transport/TransportError.h"

namespace {

constexpr int kErrLogin = 2001;
constexpr int kErrQuit = 2002;
constexpr int kErrDele = 2003;
constexpr int kErrRetrieve = 2004;
constexpr int kErrStat = 2006;
// RFC 5034 4: an AUTH command line is at most 255 octets; a longer initial response
// follows the continuation instead.
constexpr size_t kMaxAuthCommand = 255;
// No more than this is reserved up front on the word of a server's LIST reply.
constexpr uint64_t kMaxReserve = 64 << 20;
// A message's announced size adds this many bytes per second to its command's deadline.
constexpr uint64_t kSlowestBytesPerSecond = 64 * 1024;

// Only whole mebibytes are shown as MB: 268435456 gives "256 MB", while 1500000 or anything under
// 1 MiB gives a byte count.
std::string SizeText(uint64_t bytes) {
    if (bytes >= (1 << 20) && bytes % (1 << 20) == 0) return std::to_string(bytes >> 20) + " MB";
    return std::to_string(bytes) + " bytes";
}

// A size of 0 means none is known and is left out, as when the limit is found exceeded while
// reading: TooLargeText(3, 256 MiB) gives "Message 3 is larger than the limit of 256 MB; it stays
// on the server."
std::string TooLargeText(uint32_t msgIndex, uint64_t limit, uint64_t size = 0) {
    const std::string sized = size > 0 ? " (" + SizeText(size) + ")" : "";
    return "Message " + std::to_string(msgIndex) + sized + " is larger than the limit of " +
           SizeText(limit) + "; it stays on the server.";
}

// Whether a CAPA line names `name` (capabilities are compared without regard to case).
bool IsCapability(std::string_view line, std::string_view name) {
    // Only the first blank-separated word counts (npos takes the whole line), and only the line's
    // characters are upper-cased, so `name` must be given in upper case.
    const std::string_view word = line.substr(0, line.find(' '));
    return word.size() == name.size() &&
           std::equal(word.begin(), word.end(), name.begin(), [](char a, char b) {
               return std::toupper(static_cast<unsigned char>(a)) == b;
           });
}

// Whether a blank-separated word of `line` is `word` (without regard to case).
bool HasWord(std::string_view line, std::string_view word) {
    // Splits on single blanks. For "SASL PLAIN OAUTHBEARER" the words tried are "SASL" at 0,
    // "PLAIN" at 5, then "OAUTHBEARER" at 11. A doubled blank yields an empty word that matches
    // nothing.
    for (size_t at = 0; at < line.size();) {
        const size_t end = std::min(line.find(' ', at), line.size());
        if (IsCapability(line.substr(at, end - at), word)) return true;
        at = end + 1;
    }
    return false;
}

}  // namespace

// Reads one status line and records its status, text and error flag. It echoes the line with the
// CR LF restored and returns whether the server said OK.
bool TZavPOP::ReceiveReply() {
    std::string_view line = socket_.ReadLine(ReplyTimeOut, Limits.LineBytes);
    Pop3Reply reply = ParsePop3Reply(line);
    lastStatus_ = reply.Status;
    lastReplyText_ = reply.Text;
    errorFlag_ = !reply.Ok;
    if (OnReceiveTextFromSocket) OnReceiveTextFromSocket(*this, std::string(line) + "\r\n");
    return reply.Ok;
}

// SettlePrefetch goes first so a reply owed from earlier is not taken for this command's. After
// the send, the replies to deletions batched with it come before its own. If one of those is
// refused, the command's reply is never read.
bool TZavPOP::Command(const std::string& text, const std::string& logText) {
    if (!SettlePrefetch()) return false;
    SendWithQueued(text, logText);
    StartDeadline();
    return ReadOwedDeletes() && ReceiveReply();
}

// With CommandTimeOut 600000 and 8 MiB announced: 8388608 * 1000 / 65536 = 128000, giving 728000
// ms. The announcement is capped at MaxMessageSize and the sum at INT_MAX. A CommandTimeOut of 0
// or less passes 0.
void TZavPOP::StartDeadline(uint64_t announcedBytes) {
    const uint64_t bytes = std::min(announcedBytes, MaxMessageSize);
    const uint64_t ms =
        static_cast<uint64_t>(std::max(CommandTimeOut, 0)) + bytes * 1000 / kSlowestBytesPerSecond;
    socket_.SetReplyDeadline(CommandTimeOut > 0 ? static_cast<int>(std::min<uint64_t>(ms, INT_MAX))
                                                : 0);
}

void TZavPOP::SendWithQueued(const std::string& text, const std::string& logText) {
    // The queued deletions go out with this command in one write, and their replies come
    // first: one wait serves them all.
    std::string batch;
    // Each deletion is echoed on its own, since the log text handed to SendCommand covers only
    // `text`.
    for (uint32_t n : queuedDeletes_) {
        batch += DeleCommand(n) + "\r\n";
        if (OnSendTextToSocket) OnSendTextToSocket(*this, DeleCommand(n) + "\r\n");
    }
    SendCommand(batch + text, logText.empty() ? text : logText, ReplyTimeOut);
    // Appended in send order, so ReadOwedDeletes can pair each reply with its number.
    owedDeletes_.insert(owedDeletes_.end(), queuedDeletes_.begin(), queuedDeletes_.end());
    queuedDeletes_.clear();
}

bool TZavPOP::ReadOwedDeletes() {
    // Taken out before any reading, so a refusal or a throw leaves nothing owed for the next
    // command. The clear() gives a defined empty state after the move. OnDelete fires only for
    // replies that were accepted; numbers after the first refusal are dropped.
    const std::vector<uint32_t> owed = std::move(owedDeletes_);
    owedDeletes_.clear();
    for (uint32_t n : owed) {
        if (!ReceiveReply()) {
            Fail(kErrDele);
            return false;
        }
        if (OnDelete) OnDelete(*this, n);
    }
    return true;
}

bool TZavPOP::SettlePrefetch() {
    if (owedDeletes_.empty() && prefetched_ == 0) return true;
    // The prefetched message's body may follow the deletion replies, so the deadline allows for
    // the largest message permitted.
    StartDeadline(prefetched_ != 0 ? MaxMessageSize : 0);
    if (!ReadOwedDeletes()) return false;
    if (prefetched_ == 0) return true;
    // prefetched_ is cleared before the reading, so a failure partway through leaves nothing owed.
    const uint32_t ahead = prefetched_;
    prefetched_ = 0;
    // A message sent ahead that nobody asked for after all is read and let go.
    if (ReceiveReply()) {
        TPop3Message unused;
        ReadMessageLines(unused, ahead);
    }
    return true;
}

void TZavPOP::Prefetch(uint32_t msgIndex) {
    if (!pipelining_ || prefetched_ != 0 || !connected_) return;
    // Only a message known to be within the limit is sent for before its turn.
    const auto listed = listed_.find(msgIndex);
    // Size 0 is treated as unknown, so only a message with a listed size within the limit
    // qualifies. That is why Fetch need not check the size of a prefetched message.
    if (listed == listed_.end() || listed->second.Size == 0 || listed->second.Size > MaxMessageSize)
        return;
    // Queued deletions ride along and become owed ahead of this RETR. No reply is read now, and
    // prefetched_ is set only once the send has returned.
    Guarded([&] {
        SendWithQueued("RETR " + std::to_string(msgIndex), {});
        prefetched_ = msgIndex;
        return true;
    });
}

void TZavPOP::Fail(int code) {
    // A refusal already reported (a queued deletion's) closed the connection.
    if (connected_) SignalError(code);
}

std::string TZavPOP::DeleCommand(uint32_t msgIndex) { return "DELE " + std::to_string(msgIndex); }

void TZavPOP::OpenConnection() {
    uint16_t port = PortNumber(Port, Security == TransportSecurity::Tls ? 995 : 110);
    OpenSocket(port, ConnectTimeOut, ReplyTimeOut);
    StartDeadline();
    ReceiveReply();  // the greeting's status decides nothing; Login will tell
    // STLS is sent in the clear after the greeting, and the handshake starts only on an OK reply.
    if (Security == TransportSecurity::StartTls) {
        if (!Command("STLS"))
            throw ESocketError(TransportErrorCode::TlsFailed,
                               "The server refused STLS: " + lastReplyText_);
        socket_.StartTls(Host, ReplyTimeOut);
    }
}

bool TZavPOP::Connect() {
    // The flags are reset before connecting, and errorFlag_ again afterwards, because a refusing
    // greeting sets it.
    errorFlag_ = false;
    loggedIn_ = false;
    return Guarded([&] {
        OpenConnection();
        errorFlag_ = false;
        return true;
    });
}

bool TZavPOP::Login() {
    if (!connected_) throw ETransportError("Invalid Op. Not connected.");
    if (OAuthTokens) return LoginWithToken();
    return Guarded([&] {
        // A refused USER skips PASS. The password goes to the log masked as "PASS ****".
        if (!Command("USER " + UserId) || !Command("PASS " + UserPasswd, "PASS ****")) {
            Fail(kErrLogin);
            return false;
        }
        loggedIn_ = true;
        return true;
    });
}

// Sends directly, bypassing Command's handling of queued deletions and prefetches. A non-OK line
// that starts with '+' is a SASL continuation, not a refusal.
TSaslReply TZavPOP::SaslStep(const std::string& line, const std::string& logLine) {
    SendCommand(line, logLine, ReplyTimeOut);
    StartDeadline();
    const std::string_view received = socket_.ReadLine(ReplyTimeOut, Limits.LineBytes);
    if (OnReceiveTextFromSocket) OnReceiveTextFromSocket(*this, std::string(received) + "\r\n");
    const Pop3Reply reply = ParsePop3Reply(received);
    lastStatus_ = reply.Status;
    lastReplyText_ = reply.Text;
    errorFlag_ = !reply.Ok;
    if (reply.Ok) return {TSaslReply::Accepted};
    return {received.starts_with('+') ? TSaslReply::Continue : TSaslReply::Refused};
}

bool TZavPOP::LoginWithToken() {
    return Guarded([&] {
        // CAPA tells whether OAUTHBEARER is offered, which ChooseOAuthMechanism weighs.
        AskCapabilities();
        const TOAuthMechanism mechanism = ChooseOAuthMechanism(OAuthMechanism, offersOAuthBearer_);
        const uint16_t port = PortNumber(Port, Security == TransportSecurity::Tls ? 995 : 110);
        const TSaslSend send = [this](const std::string& line, const std::string& log) {
            return SaslStep(line, log);
        };
        // The first attempt asks for the token as held and the second for a renewed one.
        // ETokenUnavailable stops the attempts, and its text becomes the reply text reported by
        // Fail.
        for (int attempt = 0; attempt < 2; ++attempt) {
            std::string token;
            try {
                token = OAuthTokens->AccessToken(attempt > 0);
            } catch (const ETokenUnavailable& e) {
                lastReplyText_ = e.what();
                break;
            }
            const std::string response = OAuthInitialResponse(mechanism, UserId, token, Host, port);
            if (RunOAuthSasl(send, mechanism, response, kMaxAuthCommand).kind ==
                TSaslReply::Accepted) {
                loggedIn_ = true;
                return true;
            }
        }
        Fail(kErrLogin);
        return false;
    });
}

bool TZavPOP::Stat() {
    return Guarded([&] {
        if (!Command("STAT")) {
            Fail(kErrStat);
            return false;
        }
        // The count is clamped to 32 bits, and a reply without a number gives 0.
        messageCount_ = static_cast<uint32_t>(
            std::min<uint64_t>(WordAsNumber(lastReplyText_, 0, 0), UINT32_MAX));
        return true;
    });
}

std::vector<std::string> TPop3Message::Lines() const {
    std::vector<std::string> lines;
    for (size_t start = 0; start < Raw.size();) {
        const size_t end = Raw.find('\n', start);
        lines.emplace_back(Raw, start, end - start);
        start = end + 1;
    }
    return lines;
}

std::unique_ptr<TPop3Message> TZavPOP::RetrieveRaw(uint32_t msgIndex) {
    return Fetch(msgIndex, true);
}

std::unique_ptr<TPop3Message> TZavPOP::RetrieveHeadersRaw(uint32_t msgIndex) {
    return Fetch(msgIndex, false);
}

std::unique_ptr<TZavMsg> TZavPOP::Retrieve(uint32_t msgIndex) {
    return Parsed(RetrieveRaw(msgIndex));
}

std::unique_ptr<TZavMsg> TZavPOP::RetrieveHeaders(uint32_t msgIndex) {
    return Parsed(RetrieveHeadersRaw(msgIndex));
}

// nullptr passes through. Size is clamped to what an int32_t holds.
std::unique_ptr<TZavMsg> TZavPOP::Parsed(std::unique_ptr<TPop3Message> raw) {
    if (!raw) return nullptr;
    auto message = std::make_unique<TZavMsg>();
    message->Size = static_cast<int32_t>(std::min<uint64_t>(raw->Size, INT32_MAX));
    message->Uidl = std::move(raw->Uidl);
    message->ParseRaw(raw->Raw);
    return message;
}

// The size comes from ListMessages first, or is 100 for a message already requested ahead.
// Otherwise it comes from the second word of a LIST n reply ("3 4096" gives 4096), with 100 when
// there is none. The LIST status is not checked.
std::unique_ptr<TPop3Message> TZavPOP::Fetch(uint32_t msgIndex, bool whole) {
    if (!connected_) throw ETransportError("Not connected.");
    if (OnBeforeRetrieve) OnBeforeRetrieve(*this, msgIndex);
    auto message = std::make_unique<TPop3Message>();
    // Reset so that TooLarge describes this call only.
    tooLarge_ = false;
    bool ok = Guarded([&] {
        // Only RETR can use a prefetch. A TOP of the prefetched number goes through Command, which
        // reads and discards the prefetched message first.
        const bool ahead = whole && prefetched_ == msgIndex;
        const auto listed = listed_.find(msgIndex);
        if (listed != listed_.end() && listed->second.Size > 0) {
            message->Size = listed->second.Size;
        } else if (ahead) {
            message->Size = 100;
        } else {
            Command("LIST " + std::to_string(msgIndex));  // only the size matters here
            message->Size = WordAsNumber(lastReplyText_, 1, 100);
        }
        // Headers alone are fetched whatever the whole message's size.
        if (whole && !ahead && RefuseOversize(msgIndex, message->Size)) return false;
        bool accepted = false;
        // The RETR is already sent, so only the owed deletion replies and its status are read.
        if (ahead) {
            prefetched_ = 0;
            StartDeadline(message->Size);
            accepted = ReadOwedDeletes() && ReceiveReply();
        } else {
            const std::string number = std::to_string(msgIndex);
            accepted = Command(whole ? "RETR " + number : "TOP " + number + " 0");
            // Command timed only the status line. This restarts the clock with the announced size
            // for the body.
            StartDeadline(message->Size);
        }
        if (!accepted) {
            Fail(kErrRetrieve);
            return false;
        }
        ReadMessageLines(*message, msgIndex);
        return true;
    });
    if (!ok) return nullptr;
    if (GetUIDLsOnRetrieve) {
        message->Uidl = GetUidl(msgIndex);
        // A failed id lookup that lost the connection discards the message.
        if (!connected_) return nullptr;
    }
    if (OnAfterRetrieve) OnAfterRetrieve(*this);
    return message;
}

bool TZavPOP::RefuseOversize(uint32_t msgIndex, uint64_t size) {
    if (size <= MaxMessageSize) return false;
    tooLarge_ = true;
    errorFlag_ = true;
    lastReplyText_ = TooLargeText(msgIndex, MaxMessageSize, size);
    return true;
}

void TZavPOP::ReadMessageLines(TPop3Message& message, uint32_t msgIndex) {
    // expected is at least 1, so the percentage never divides by zero. An announced size of 16000
    // reserves 17000 bytes, capped by 64 MiB and MaxMessageSize.
    const uint64_t expected = std::max<uint64_t>(message.Size, 1);
    const uint16_t step = RetrieveProgressStep;
    uint64_t received = 0;
    uint32_t threshold = step, percent = 0;
    // The announced size is only a hint (and can be wrong); the buffer still grows, but
    // never past the limit.
    message.Raw.reserve(
        std::min<uint64_t>({expected + expected / 16, kMaxReserve, MaxMessageSize}));
    bool lineStart = true;
    for (;;) {
        // A long line comes in parts, so it is held once (in Raw), not twice.
        bool complete = false;
        std::string_view part = socket_.ReadLinePart(ReplyTimeOut, Limits.LineBytes, complete);
        if (OnReceiveTextFromSocket)
            OnReceiveTextFromSocket(*this, std::string(part) + (complete ? "\r\n" : ""));
        // Only a complete line that is exactly "." at a line start ends the message. Unstuffing
        // applies just to the first part of a line, so ".." is data.
        if (lineStart && complete && part == ".") break;
        message.Raw += lineStart ? UnstuffPop3Line(part) : part;
        if (complete) message.Raw.push_back('\n');
        lineStart = complete;
        // Checked after every part, so a message that announced less than it sends is stopped just
        // past the limit. The buffer is freed before the throw.
        if (message.Raw.size() > MaxMessageSize) {
            message.Raw = std::string();
            throw ESocketError(TransportErrorCode::TooLarge,
                               TooLargeText(msgIndex, MaxMessageSize));
        }
        // Adds 2 for the CR LF the socket removes.
        received += part.size() + (complete ? 2 : 0);
        if (!complete) continue;  // progress is told line by line
        // Capped at 100: a missing or wrong LIST size must not wrap the 16-bit percent.
        percent = static_cast<uint32_t>(
            std::min<uint64_t>((received * 100 + expected / 2) / expected, 100));
        if (step > 0 && percent >= threshold) {
            if (OnRetrieveProgress) OnRetrieveProgress(*this, static_cast<uint16_t>(percent));
            threshold += step;
        }
    }
    // Reports completion unless the last line already reached 100, for instance when the announced
    // size was too high.
    if (percent < 100 && OnRetrieveProgress) OnRetrieveProgress(*this, 100);
}

template <typename F>
void TZavPOP::ReadMultiline(F&& take) {
    size_t bytes = 0;
    for (;;) {
        std::string_view line = socket_.ReadLine(ReplyTimeOut, Limits.LineBytes);
        if (OnReceiveTextFromSocket) OnReceiveTextFromSocket(*this, std::string(line) + "\r\n");
        // Compared before unstuffing, so a stuffed ".." line stays data.
        if (line == ".") return;
        // Every line plus its CR LF counts against Limits.ListingBytes.
        bytes += line.size() + 2;
        if (bytes > Limits.ListingBytes) {
            throw ESocketError(
                TransportErrorCode::Protocol,
                "The server's listing is longer than " + SizeText(Limits.ListingBytes) + ".");
        }
        take(UnstuffPop3Line(line));
    }
}

template <typename F>
void TZavPOP::ReadListing(F&& take) {
    ReadMultiline([&](std::string_view line) {
        const size_t space = line.find(' ');
        if (space == std::string_view::npos) return;
        const uint64_t n = WordAsNumber(line.substr(0, space), 0, 0);
        // Numbers above messageCount_ are skipped. Before Stat that count is 0, so every line is
        // skipped. Queued deletions lower the count as well.
        if (n == 0 || n > messageCount_) return;
        take(static_cast<uint32_t>(n), line.substr(space + 1));
    });
}

bool TZavPOP::ListMessages() {
    if (!connected_) throw ETransportError("Not connected.");
    return Guarded([&] {
        // Cleared first, so a failed listing leaves no stale sizes.
        listed_.clear();
        AskCapabilities();
        if (!Command("LIST")) return false;
        ReadListing([&](uint32_t n, std::string_view rest) {
            // A repeated number overwrites its entry without counting against the limit.
            if (listed_.size() >= Limits.ListedMessages && listed_.count(n) == 0) {
                throw ESocketError(TransportErrorCode::Protocol,
                                   "The server lists more than " +
                                       std::to_string(Limits.ListedMessages) + " messages.");
            }
            listed_[n].Size = WordAsNumber(rest, 0, 0);
        });
        if (!Command("UIDL")) {
            // From now on GetUidl returns empty without asking. ListMessages still succeeds.
            uidlRefused_ = true;
            return true;
        }
        ReadListing([&](uint32_t n, std::string_view rest) {
            const auto listed = listed_.find(n);
            // Ids for numbers LIST did not name are dropped.
            if (listed != listed_.end()) listed->second.Uidl = std::string(rest);
        });
        return true;
    });
}

void TZavPOP::AskCapabilities() {
    // A server without CAPA answers -ERR: nothing is pipelined then.
    if (!Command("CAPA")) return;
    ReadMultiline([&](std::string_view line) {
        // pipelining_ is only ever set, never cleared, here. offersOAuthBearer_ follows the last
        // SASL line.
        if (IsCapability(line, "PIPELINING")) pipelining_ = true;
        if (IsCapability(line, "SASL")) offersOAuthBearer_ = HasWord(line, "OAUTHBEARER");
    });
}

std::vector<uint32_t> TZavPOP::ListedNumbers() const {
    std::vector<uint32_t> numbers;
    numbers.reserve(listed_.size());
    for (const auto& entry : listed_) numbers.push_back(entry.first);
    return numbers;
}

const std::string* TZavPOP::ListedUidl(uint32_t msgIndex) const {
    const auto listed = listed_.find(msgIndex);
    if (listed == listed_.end() || listed->second.Uidl.empty()) return nullptr;
    return &listed->second.Uidl;
}

std::string TZavPOP::GetUidl(uint32_t msgIndex) {
    if (uidlRefused_) {
        errorFlag_ = true;
        return {};
    }
    if (const std::string* listed = ListedUidl(msgIndex)) return *listed;
    std::string uidl;
    Guarded([&] {
        if (!Command("UIDL " + std::to_string(msgIndex))) return false;
        // The id follows the first blank: "1 abc" gives "abc". A refusal leaves it empty.
        size_t space = lastReplyText_.find(' ');
        uidl = space == std::string::npos ? std::string() : lastReplyText_.substr(space + 1);
        return true;
    });
    return uidl;
}

bool TZavPOP::Dele(uint32_t msgIndex) {
    if (!connected_) throw ETransportError("Not connected.");
    // Returns true before the server answers, and lowers the count at once. OnDelete and any 2003
    // refusal come when a later command reads the reply.
    if (pipelining_) {
        // Sent with the next command; a refusal is reported there (as code 2003).
        queuedDeletes_.push_back(msgIndex);
        if (messageCount_ > 0) --messageCount_;
        return true;
    }
    return Guarded([&] {
        if (!Command(DeleCommand(msgIndex))) {
            Fail(kErrDele);
            return false;
        }
        if (messageCount_ > 0) --messageCount_;
        if (OnDelete) OnDelete(*this, msgIndex);
        return true;
    });
}

bool TZavPOP::Quit() {
    if (!connected_) return true;
    return Guarded([&] {
        // Queued deletions go out with QUIT, and their replies are read before its own.
        if (!Command("QUIT")) {
            Fail(kErrQuit);
            return false;
        }
        CloseSocket();
        if (pump) pump();
        return true;
    });
}
