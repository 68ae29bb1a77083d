// Logging in with an OAuth2 access token over SASL: XOAUTH2 (the form the big providers
// introduced) and OAUTHBEARER (RFC 7628), for the POP3 AUTH command (RFC 5034) and the
// SMTP AUTH command (RFC 4954). What differs between the two protocols (how a line is
// sent and what a reply means) is a callback; the exchange itself is written once here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

// The mechanism an account asks for; Auto takes OAUTHBEARER when the server offers it,
// else XOAUTH2.
enum class TOAuthMechanism { Auto, XOAuth2, OAuthBearer };

// Whoever holds the sign-in hands out access tokens through this.
class IAccessTokenSource {
  public:
    virtual ~IAccessTokenSource() = default;
    // The token to log in with. `renew`: the server refused the last one, so a fresh
    // one is wanted. Throws ETokenUnavailable when no token can be had.
    virtual std::string AccessToken(bool renew) = 0;
};

// No access token could be had (a sign-in is needed, the provider did not answer); the
// text says so in words for the user.
class ETokenUnavailable : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Base64 (RFC 4648 alphabet, with padding) of `data`, on one line.
std::string Base64Line(std::string_view data);

// The mechanism to use: the account's choice, or for Auto what the server offers.
TOAuthMechanism ChooseOAuthMechanism(TOAuthMechanism wanted, bool offersOAuthBearer);
const char* OAuthMechanismName(TOAuthMechanism mechanism);

// The client's first message, before Base64: "user=U^Aauth=Bearer T^A^A" for XOAUTH2;
// "n,a=U,^Ahost=H^Aport=P^Aauth=Bearer T^A^A" for OAUTHBEARER (the user name with "," and
// "=" escaped as RFC 5801 wants).
std::string OAuthInitialResponse(TOAuthMechanism mechanism, const std::string& user,
                                 const std::string& token, const std::string& host, uint16_t port);

// What the server said to one line of the exchange.
struct TSaslReply {
    enum Kind { Accepted, Continue, Refused } kind = Refused;
    int code = 0;  // SMTP: the reply code; POP3: 0
};
// Sends one line (without CR LF) and reads the reply; `logLine` is what the log shows.
using TSaslSend = std::function<TSaslReply(const std::string& line, const std::string& logLine)>;

// Runs "AUTH MECH response": the response goes with the command when the whole line
// (with CR LF) fits in `maxCommandBytes`, else after the server's empty continuation. An
// error continuation gets the dummy answer (an empty line for XOAUTH2, "AQ==" for
// OAUTHBEARER, RFC 7628 3.2.3) so that the final refusal can be read. A further
// continuation is cancelled with "*". Tokens are logged as "****".
TSaslReply RunOAuthSasl(const TSaslSend& send, TOAuthMechanism mechanism,
                        const std::string& initialResponse, std::size_t maxCommandBytes);
