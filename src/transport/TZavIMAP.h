// IMAP client (IMAP4rev1, RFC 3501, with what IMAP4rev2, RFC 9051, made standard where the
// server offers it) for one connection on the user-interface thread: connect (TLS from
// the start or STARTTLS), log in, select a folder, find and fetch messages by UID in
// batches, change flags, remove messages, list folders, append, wait for new mail (IDLE,
// RFC 2177). Every wait calls `pump` at least every 50 ms.
//
// Errors: an operation that fails closes the connection, sets ErrorFlag and fires OnError
// once with a code and a text, then returns false. Codes: 3001 login refused (or refused
// over plain text), 3002 LOGOUT, 3003 STORE/EXPUNGE, 3004 FETCH/SEARCH, 3005
// SELECT/EXAMINE, 3006 LIST/APPEND/ENABLE refused, 3007 the server said BYE; a failure of
// the connection itself carries its TransportErrorCode (10061, 11001, -1 time-out, -5 a
// line, response or literal past Limits or an unreadable response, -7 a literal past
// MaxMessageSize). Calls made without a connection throw ETransportError. One object
// serves one connection; after Logout or an error it is discarded.
//
// Folder names are UTF-8 here and modified UTF-7 on the wire (ImapFolderNames.h).
// Literals: a size is checked against MaxMessageSize before a byte of it is held; a
// response may not exceed Limits.ListingBytes beside its literals.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/Desktop.h"
#include "transport/ImapCommands.h"
#include "transport/ImapResponses.h"
#include "transport/ProtocolClient.h"
#include "transport/TransportSecurity.h"

inline constexpr int kImapErrLogin = 3001;
inline constexpr int kImapErrLogout = 3002;
inline constexpr int kImapErrStore = 3003;
inline constexpr int kImapErrFetch = 3004;
inline constexpr int kImapErrSelect = 3005;
inline constexpr int kImapErrCommand = 3006;
inline constexpr int kImapErrBye = 3007;

// The state of the selected folder as SELECT/EXAMINE and later responses told it.
struct TImapFolderState {
    std::string Name;  // UTF-8
    uint32_t UidValidity = 0;
    uint32_t UidNext = 0;
    uint64_t HighestModSeq = 0;  // 0: the server keeps no modification sequences here
    uint32_t Exists = 0;
    bool ReadOnly = false;
};

// One message as a FETCH response gave it; what was not asked for stays empty.
struct TImapMessage {
    uint32_t Uid = 0;
    uint64_t Size = 0;  // RFC822.SIZE
    uint64_t ModSeq = 0;
    bool HasFlags = false;
    std::vector<std::string> Flags;  // as sent ("\Seen", "$Forwarded")
    bool HasBody = false;
    std::string Body;  // BODY[] or BODY[HEADER], with its CR LF line ends
    // From ENVELOPE: the fields the preview lists.
    std::string Subject, From, Date, MessageId;

    bool HasFlag(std::string_view flag) const;
};

// A folder of LIST: its UTF-8 name and attributes (special use included: "\Sent").
struct TImapFolder {
    std::string Name;
    char Delimiter = '\0';
    std::vector<std::string> Attributes;
    bool Has(std::string_view attribute) const;
};

class TZavIMAP : public TProtocolClient<TZavIMAP> {
  public:
    using TNotifyEvent = std::function<void(TZavIMAP& sender)>;
    using TOnError = std::function<void(TZavIMAP& sender, int error, const std::string& msg)>;
    using TToFromSocketEvent = std::function<void(TZavIMAP& sender, const std::string& s)>;
    using TOnMessage = std::function<void(TImapMessage&& message)>;

    TZavIMAP() = default;
    TZavIMAP(const TZavIMAP&) = delete;
    TZavIMAP& operator=(const TZavIMAP&) = delete;

    // Settings, read by Connect and Login.
    std::string UserId;
    std::string UserPasswd;
    std::string Port = "993";  // not a number: 993 with Security Tls, else 143
    std::string Host;
    TransportSecurity Security = TransportSecurity::Tls;
    std::string TrustedCAFile;
    // The user chose a connection without TLS: only then are the password and LOGIN sent
    // over plain text.
    bool AllowPlainTextLogin = false;
    int ReplyTimeOut = 90000;  // ms without data before a wait fails
    int ConnectTimeOut = 30000;
    // ms one response may take in all; a literal adds a minute for every 4 MB.
    int CommandTimeOut = 600000;
    uint64_t MaxMessageSize = uint64_t{256} << 20;  // the largest literal held
    size_t FetchBatch = 100;                        // UIDs in one UID FETCH
    Pump pump;

    TNotifyEvent OnLookup;
    TNotifyEvent OnConnecting;
    TNotifyEvent OnConnect;
    TNotifyEvent OnQuit;
    TOnError OnError;
    // A command sent, with its CR LF; passwords and SASL data are masked.
    TToFromSocketEvent OnSendTextToSocket;
    // A line received, with its CR LF (literals are not shown, only their size).
    TToFromSocketEvent OnReceiveTextFromSocket;

    // Opens the connection (TLS or STARTTLS as Security says), reads the greeting and the
    // capabilities.
    bool Connect();
    // AUTHENTICATE PLAIN where offered, else LOGIN. Refused (3001, nothing sent) on a
    // connection without TLS unless AllowPlainTextLogin, and when the server says
    // LOGINDISABLED.
    bool Login();
    // SASL with a bearer token: "XOAUTH2" or "OAUTHBEARER" (the initial response sent
    // with the command where SASL-IR is offered). Refused as Login over plain text.
    bool LoginWithToken(const std::string& mechanism, const std::string& token);
    // Turns on CONDSTORE and QRESYNC where offered (ENABLE, RFC 5161); the others are
    // left out. True when the command went well or there was nothing to enable.
    bool EnableSync();
    bool HasCapability(std::string_view name) const;
    bool LoggedIn() const { return loggedIn_; }
    bool QresyncEnabled() const { return enabled_.count("QRESYNC") != 0; }
    bool CondstoreEnabled() const { return enabled_.count("CONDSTORE") != 0 || QresyncEnabled(); }

    // SELECT, or EXAMINE with `readOnly`.
    bool Select(const std::string& folder, bool readOnly = false);
    const TImapFolderState& Folder() const { return folder_; }
    // The UIDs of the selected folder from `firstUid` on, in order (UID SEARCH).
    bool SearchUids(uint32_t firstUid, std::vector<uint32_t>& uids);
    // UID FETCH of `uids` in batches of FetchBatch, with `items` (e.g. "(UID FLAGS
    // RFC822.SIZE BODY.PEEK[])"); each message goes to `take` as its response is read.
    // A message the server no longer has is simply not given.
    bool FetchUids(const std::vector<uint32_t>& uids, const std::string& items,
                   const TOnMessage& take);
    // The flags of every message with a UID from `firstUid` on whose flags changed after
    // `changedSince` (CONDSTORE), or of all of them with `changedSince` 0.
    bool FetchFlags(uint32_t firstUid, uint64_t changedSince, const TOnMessage& take);
    // UID STORE of `flags` ("\Seen \Flagged") added (`add`) or taken away.
    bool StoreFlags(const std::vector<uint32_t>& uids, const std::string& flags, bool add);
    // Removes `uids` for good: UID EXPUNGE where UIDPLUS is offered; else they are marked
    // \Deleted and EXPUNGE is sent only when no other message is marked \Deleted (another
    // client's deletion is never applied by us). `expunged` tells whether they are gone.
    bool RemoveUids(const std::vector<uint32_t>& uids, bool& expunged);
    // UIDs the server said are gone since the last call (EXPUNGE and VANISHED of the
    // selected folder). EXPUNGE names a sequence number: it is mapped when the UID is known.
    std::vector<uint32_t> TakeVanished();
    // Every folder (LIST "" "*", with SPECIAL-USE attributes where offered).
    bool List(std::vector<TImapFolder>& folders);
    // APPEND of `message` (CR LF line ends) with `flags` to `folder`.
    bool Append(const std::string& folder, const std::string& flags, const std::string& message);
    // Waits for news of the selected folder (IDLE) up to `maxMs` or until StopIdle: true in
    // `newMail` when the server announced more messages. Ends IDLE with DONE in any case.
    bool Idle(int maxMs, bool& newMail);
    // Ends a running Idle from the pump.
    void StopIdle() { stopIdle_ = true; }
    // LOGOUT and close; does nothing without a connection.
    bool Logout();

  private:
    using TOnResponse = std::function<void(ImapResponse& response)>;
    void OpenConnection();
    bool AskCapabilities();
    void SetCapabilities(const std::vector<std::string>& words);
    void StartDeadline(uint64_t literalBytes = 0);
    // The next response, read whole (literals included) within the limits; an untagged
    // BYE (unless logging out) ends the connection with its text.
    ImapResponse ReadResponse();
    std::string ReadLineWhole(size_t& bytes);
    // Notes what a response says of the connection or the selected folder.
    void Absorb(const ImapResponse& response);
    void Expunged(uint32_t sequence);
    void NoteVanished(const ImapResponse& response);
    void NoteSequence(const ImapResponse& response);
    // Sends a command (a literal part goes as a literal, waiting for the go-ahead unless
    // LITERAL+ is offered) and reads up to its tagged reply; untagged responses go to
    // `untagged`. True for OK. `logText` replaces the command in the log.
    bool Command(const std::vector<TImapPart>& parts, const std::string& logText = {},
                 const TOnResponse& untagged = {});
    bool Command(const std::string& text, const std::string& logText = {},
                 const TOnResponse& untagged = {});
    std::string NextTag();
    bool WaitForContinuation(const std::string& tag);
    bool FinishCommand(const std::string& tag, const TOnResponse& untagged);
    void TakeStatus(const ImapResponse& response);
    static std::string UnexpectedTag(const ImapResponse& response);
    bool Authenticate(const std::string& mechanism, const std::string& initial);
    bool LoggedInIf(bool ok);
    bool PlainTextRefused();
    void Fail(int code);
    bool FetchBatchOf(const std::vector<uint32_t>& sortedUids, const std::string& items,
                      const TOnMessage& take);
    TImapMessage MessageOf(ImapResponse& response) const;
    bool SearchCommand(const std::string& criteria, uint32_t firstUid, std::vector<uint32_t>& uids);

    std::set<std::string> capabilities_;  // upper case
    std::set<std::string> enabled_;
    TImapFolderState folder_;
    std::map<uint32_t, uint32_t> sequenceUids_;  // sequence number -> UID, where known
    std::vector<uint32_t> vanished_;
    bool loggedIn_ = false;
    bool preauth_ = false;
    bool stopIdle_ = false;
    bool byeExpected_ = false;
    bool existsGrew_ = false;
    bool lastCodeCapability_ = false;
    unsigned tagCounter_ = 0;
};
