// SMTP client (RFC 5321) for one connection on the user-interface thread: greeting,
// EHLO (HELO when EHLO is refused), STARTTLS (RFC 3207), AUTH PLAIN or LOGIN
// (RFC 4954) or with an OAuth2 access token (XOAUTH2, OAUTHBEARER), then any number of messages,
// each in one mail transaction, and QUIT. Every wait calls `pump` at least every 50 ms.
//
// Errors: a step that fails closes the connection, sets ErrorFlag (it stays set until
// the next Connect) and fires OnError once: with the SMTP reply code that caused it
// (550 for a refused recipient), or with a TransportErrorCode for a failure of the
// connection itself (10061 refused, 11001 host not found, -1 time-out or a reply past
// CommandTimeOut, -5 a reply past Limits, ...). Calls
// that cannot work (not connected, no sender, no recipient, an address that would
// change the dialogue) throw ETransportError before anything is sent.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/Desktop.h"
#include "transport/ProtocolClient.h"
#include "transport/ProtocolReplies.h"
#include "transport/SaslOAuth.h"
#include "transport/SmtpTimeOuts.h"
#include "transport/TransportSecurity.h"

class TZavMsg;

class TZavSMTP : public TProtocolClient<TZavSMTP> {
  public:
    using TNotifyEvent = std::function<void(TZavSMTP& sender)>;
    using TOnError = std::function<void(TZavSMTP& sender, int error, const std::string& msg)>;
    using TOnSendProgressEvent = std::function<void(TZavSMTP& sender, uint16_t percent)>;
    using TToFromSocketEvent = std::function<void(TZavSMTP& sender, const std::string& s)>;
    using TOnCodeStartEvent =
        std::function<void(TZavSMTP& sender, const std::string& fileName, int64_t bytesCount)>;
    using TOnCodeProgressEvent = std::function<void(TZavSMTP& sender, int percent)>;

    TZavSMTP() = default;
    explicit TZavSMTP(const TSmtpTimeOuts& timeOuts) { SetTimeOuts(timeOuts); }
    TZavSMTP(const TZavSMTP&) = delete;
    TZavSMTP& operator=(const TZavSMTP&) = delete;

    // Settings, read by Connect.
    std::string Port = "25";  // not a number: 25 (465 with Security Tls)
    std::string Host;         // name, dotted IPv4 or IPv6 address
    uint16_t EncodeProgressStep = 10;
    uint16_t SendProgressStep = 10;
    int TimeOut = TSmtpTimeOuts{}.Reply;           // ms, every wait for a reply
    int DataTimeOut = TSmtpTimeOuts{}.Data;        // ms, the reply to the final "."
    int ConnectTimeOut = TSmtpTimeOuts{}.Connect;  // ms
    // ms: no reply may take longer in all, however steadily its bytes come (the final
    // reply: DataTimeOut when that is longer).
    int CommandTimeOut = TSmtpTimeOuts{}.Command;
    // Sets the four time-outs above.
    void SetTimeOuts(const TSmtpTimeOuts& timeOuts) {
        TimeOut = timeOuts.Reply;
        DataTimeOut = timeOuts.Data;
        ConnectTimeOut = timeOuts.Connect;
        CommandTimeOut = timeOuts.Command;
    }
    TransportSecurity Security = TransportSecurity::None;
    std::string TrustedCAFile;  // an extra CA (PEM) to trust besides the system's store
    bool UseAuth = false;       // log in with AUTH PLAIN (preferred) or LOGIN
    std::string AuthUserId;
    std::string AuthPassword;
    // Set (with UseAuth): AUTH with an OAuth2 access token from here for AuthUserId
    // instead of the password; a refused token (535) is renewed and tried once more on
    // the same connection. Not owned.
    IAccessTokenSource* OAuthTokens = nullptr;
    TOAuthMechanism OAuthMechanism = TOAuthMechanism::Auto;
    Pump pump;

    // Events.
    TNotifyEvent OnConnect;
    TNotifyEvent OnQuit;
    TOnError OnError;
    TNotifyEvent OnBeforeSend;
    TNotifyEvent OnAfterSend;
    TOnCodeStartEvent OnEncodeStart;  // an attachment's encoding starts
    TOnCodeProgressEvent OnEncodeProgress;
    TNotifyEvent OnEncodeEnd;
    TOnSendProgressEvent OnSendProgress;
    TNotifyEvent OnLookup;
    TNotifyEvent OnConnecting;
    // A command sent, with its CR LF; AUTH data is masked.
    TToFromSocketEvent OnSendTextToSocket;
    // A reply line received, with its CR LF.
    TToFromSocketEvent OnReceiveTextFromSocket;

    // Opens the connection, reads the greeting, greets, upgrades to TLS and logs in
    // as the settings say. False (with OnError fired) when any step failed.
    bool Connect();
    // Sends one message in one transaction: MAIL FROM `sender`, RCPT TO each of
    // `recipients` (To, CC and BCC alike; empty entries skipped), DATA, every line of
    // `lines` followed by CR LF, and the terminating ".". The lines are sent as given:
    // the message writer has already doubled leading dots. Returns true when the
    // server accepted the message.
    bool SendMail(const std::string& sender, const std::vector<std::string>& recipients,
                  const std::vector<std::string>& lines);
    // Sends `message` as the message writer builds it (8-bit text only when the server
    // offers 8BITMIME), dated now, to every To, CC and BCC address in one transaction,
    // with `envelopeSender` as MAIL FROM whatever the header From says (empty: the
    // address of From). The encoding of each attachment fires OnEncodeStart,
    // OnEncodeProgress and OnEncodeEnd. Throws ETransportError for a missing From or To,
    // and the writer's EFileError for an attachment that cannot be read, before
    // anything is sent.
    bool SendMail(TZavMsg& message, const std::string& envelopeSender = "");
    // Sends QUIT and closes. A reply other than 221 is reported through OnError but
    // leaves ErrorFlag as it was: the messages the server accepted stay accepted.
    void Quit();

    // Whether the server announced 8BITMIME: the writer sends 8-bit bodies only then.
    bool Offers8BitMime() const { return caps_.EightBitMime; }

  private:
    int ReceiveReply(int timeOut);
    bool Expect(const std::string& command, int wanted, const std::string& logText = {});
    bool Greet();
    bool UpgradeToTls();
    bool Authenticate();
    bool AuthenticateWithToken();
    bool Transaction(const std::string& sender, const std::vector<std::string>& recipients,
                     const std::vector<std::string>& lines);
    void SendLines(const std::vector<std::string>& lines);
    SmtpReplyReader reply_;
    SmtpCapabilities caps_;
    std::string greetingName_;  // what EHLO announced: also the host of new Message-Ids
    uint32_t lastSendPercent_ = 0;
};
