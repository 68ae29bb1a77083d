// POP3 client (RFC 1939, STLS from RFC 2595) for one connection on the user-interface
// thread: connect, log in, count, list unique ids, retrieve whole messages or their
// headers, delete, quit. Every wait calls `pump` at least every 50 ms.
//
// Errors: an operation that fails closes the connection, sets ErrorFlag and fires
// OnError once with a code and a text, then returns false / nullptr. Codes: 2001
// USER/PASS refused, 2002 QUIT, 2003 DELE, 2004 RETR/TOP, 2006 STAT refused; a failure
// of the connection itself carries its TransportErrorCode (10061 refused, 11001 host
// not found, -1 reply time-out "A timeout has occured." or an answer past
// CommandTimeOut, -5 a line or listing past Limits, -7 a message past MaxMessageSize,
// ...). Only a refused UIDL and a message announced over MaxMessageSize leave the
// connection open (ErrorFlag set, no event). Calls made without a
// connection throw ETransportError. One object serves one connection; after Quit or
// an error it is discarded.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/Desktop.h"
#include "mime/TZavMsg.h"
#include "transport/ProtocolClient.h"
#include "transport/SaslOAuth.h"
#include "transport/TransportSecurity.h"

// A message as the server sent it, ready for the parser: the lines without the status
// line and the terminating ".", with byte-stuffing undone, in one buffer the parser
// reads in place.
struct TPop3Message {
    std::string Raw;  // every line followed by LF
    // The lines of Raw, each on its own.
    std::vector<std::string> Lines() const;
    uint64_t Size = 0;  // the size LIST announced (100 when it announced none)
    std::string Uidl;   // filled when GetUIDLsOnRetrieve is set
};

class TZavPOP : public TProtocolClient<TZavPOP> {
  public:
    using TNotifyEvent = std::function<void(TZavPOP& sender)>;
    using TOnError = std::function<void(TZavPOP& sender, int error, const std::string& msg)>;
    using TOnMsgIndex = std::function<void(TZavPOP& sender, uint32_t msgIndex)>;
    using TOnCodeProgressEvent = std::function<void(TZavPOP& sender, uint16_t percent)>;
    using TToFromSocketEvent = std::function<void(TZavPOP& sender, const std::string& s)>;

    TZavPOP() = default;
    ~TZavPOP() = default;
    TZavPOP(const TZavPOP&) = delete;
    TZavPOP& operator=(const TZavPOP&) = delete;

    // Settings, read by Connect.
    std::string UserId;
    std::string UserPasswd;
    // Set: Login signs in with an OAuth2 access token from here (AUTH, RFC 5034) instead
    // of USER/PASS; a refused token is renewed and tried once more. Not owned.
    IAccessTokenSource* OAuthTokens = nullptr;
    TOAuthMechanism OAuthMechanism = TOAuthMechanism::Auto;
    std::string Port = "110";  // not a number: 110 (995 with Security Tls)
    std::string Host;          // name, dotted IPv4 or IPv6 address
    uint16_t RetrieveProgressStep = 10;
    bool GetUIDLsOnRetrieve = false;
    TransportSecurity Security = TransportSecurity::None;
    std::string TrustedCAFile;  // an extra CA (PEM) to trust besides the system's store
    int ReplyTimeOut = 90000;   // ms without data before a wait fails
    int ConnectTimeOut = 30000;
    // ms: no answer may take longer in all, however steadily its bytes come; a message
    // gets this plus a minute for every 4 MB it announced (up to MaxMessageSize).
    int CommandTimeOut = 600000;
    // Bytes: a larger message is not retrieved (TooLarge), or, when the server announced
    // less, its retrieval fails with TransportErrorCode::TooLarge.
    uint64_t MaxMessageSize = uint64_t{256} << 20;
    Pump pump;

    // Events.
    TNotifyEvent OnConnect;
    TNotifyEvent OnQuit;
    TOnError OnError;
    TOnMsgIndex OnBeforeRetrieve;
    TNotifyEvent OnAfterRetrieve;
    TOnCodeProgressEvent OnRetrieveProgress;
    TOnMsgIndex OnDelete;
    TNotifyEvent OnLookup;
    TNotifyEvent OnConnecting;
    // A command sent, with its CR LF; the password of PASS and AUTH data are masked.
    TToFromSocketEvent OnSendTextToSocket;
    // A line received, with its CR LF.
    TToFromSocketEvent OnReceiveTextFromSocket;

    // Opens the connection (with TLS or STLS as Security says) and reads the greeting.
    bool Connect();
    bool Login();
    // Sets MessageCount from the reply.
    bool Stat();
    // The whole message (RETR), parsed; the caller owns it. nullptr on failure.
    std::unique_ptr<TZavMsg> Retrieve(uint32_t msgIndex);
    // The header lines only (TOP n 0), parsed.
    std::unique_ptr<TZavMsg> RetrieveHeaders(uint32_t msgIndex);
    // The same as the lines received, not parsed.
    std::unique_ptr<TPop3Message> RetrieveRaw(uint32_t msgIndex);
    std::unique_ptr<TPop3Message> RetrieveHeadersRaw(uint32_t msgIndex);
    // Lists the size (LIST) and the unique id (UIDL) of every message once, so that the
    // retrievals and GetUidl calls after it need no round trip of their own. A server that
    // refuses UIDL is not asked for ids again on this connection. Only the messages the
    // server lists are kept (STAT's count is only its claim); a listing past Limits ends
    // the connection (Protocol). False when the connection was lost (or LIST was refused).
    bool ListMessages();
    // Sends RETR for `msgIndex` ahead of time when the server offers PIPELINING (learnt by
    // ListMessages), so that the message is on its way while the caller works on the one
    // before; Retrieve of that message then reads it. Any other command first reads it and
    // lets it go. Does nothing without PIPELINING, with a message already on its way, or
    // for a message not listed with a size within MaxMessageSize.
    void Prefetch(uint32_t msgIndex);
    // The id ListMessages found for `msgIndex`, or nullptr; never asks the server.
    const std::string* ListedUidl(uint32_t msgIndex) const;
    // The numbers the LIST of ListMessages named, in order.
    std::vector<uint32_t> ListedNumbers() const;
    // Whether the last Retrieve or RetrieveRaw returned nothing because the message is
    // larger than MaxMessageSize by the size the server announced. The connection stays
    // open; ErrorFlag is set and LastReplyText says so; no error event.
    bool TooLarge() const { return tooLarge_; }
    // The unique id, or empty with ErrorFlag set when the server refused (now or, after
    // ListMessages, once for the whole connection).
    std::string GetUidl(uint32_t msgIndex);
    // Marks a message for deletion. A server that offers PIPELINING (learnt by
    // ListMessages) gets the command with the next one, which reads its reply first.
    bool Dele(uint32_t msgIndex);
    // Sends QUIT so the server applies the deletions, then closes. Without a
    // connection it does nothing and returns true.
    bool Quit();

    bool LoggedIn() const { return loggedIn_; }
    uint32_t MessageCount() const { return messageCount_; }

  private:
    bool ReceiveReply();
    // Sends `text` (after any queued deletions) and reads its reply; false when refused.
    // What a prefetch left owed is read first.
    bool Command(const std::string& text, const std::string& logText = {});
    // Sends the queued deletions and `text` in one write; the deletions are owed then.
    void SendWithQueued(const std::string& text, const std::string& logText);
    // Reads the replies owed for deletions; a refusal is reported (2003) and closes.
    bool ReadOwedDeletes();
    // Reads what a prefetch left owed; a message nobody took is let go.
    bool SettlePrefetch();
    // Reports a refusal with `code` unless the connection is already closed by one.
    void Fail(int code);
    static std::string DeleCommand(uint32_t msgIndex);
    // Asks CAPA whether the server takes several commands in one write, and which SASL
    // mechanisms it offers.
    void AskCapabilities();
    // Login with an access token; a refusal is tried once more with a renewed one.
    bool LoginWithToken();
    TSaslReply SaslStep(const std::string& line, const std::string& logLine);
    void OpenConnection();
    static std::unique_ptr<TZavMsg> Parsed(std::unique_ptr<TPop3Message> raw);
    // RETR (`whole`) or TOP n 0, read into one buffer.
    std::unique_ptr<TPop3Message> Fetch(uint32_t msgIndex, bool whole);
    void ReadMessageLines(TPop3Message& message, uint32_t msgIndex);
    // Whether the message's announced size is over the limit (then TooLarge is set).
    bool RefuseOversize(uint32_t msgIndex, uint64_t size);
    // Starts the time a command's whole answer may take.
    void StartDeadline(uint64_t announcedBytes = 0);
    // The lines of a multi-line reply up to the ".", unstuffed, within the listing limits.
    template <typename F>
    void ReadMultiline(F&& take);
    // The same for lines "number rest" naming a message: `take` gets the number and the rest.
    template <typename F>
    void ReadListing(F&& take);

    bool loggedIn_ = false;
    uint32_t messageCount_ = 0;
    // Filled by ListMessages: only what the server listed (its count is only a claim).
    struct TListed {
        uint64_t Size = 0;
        std::string Uidl;
    };
    std::map<uint32_t, TListed> listed_;
    bool tooLarge_ = false;
    bool uidlRefused_ = false;
    bool pipelining_ = false;
    bool offersOAuthBearer_ = false;
    // Deletions not sent yet: they go out with the next command (QUIT at the latest).
    std::vector<uint32_t> queuedDeletes_;
    // Deletions sent whose replies are not read yet, and the message sent ahead (0: none).
    std::vector<uint32_t> owedDeletes_;
    uint32_t prefetched_ = 0;
};
