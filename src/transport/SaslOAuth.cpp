/*
 * Builds the OAuth2 initial response for XOAUTH2 or OAUTHBEARER and drives the AUTH exchange
 * through a caller-supplied send callback, so the same steps serve POP3 and SMTP. The caller picks
 * the mechanism with ChooseOAuthMechanism, builds the message with OAuthInitialResponse and hands
 * it to RunOAuthSasl, which encodes it with Base64Line.
 */
#include "transport/SaslOAuth.h"

#include <openssl/evp.h>

namespace {

// RFC 5801's "saslname": a user name may not carry a bare "," or "=".
std::string SaslName(const std::string& user) {
    // For example, "a,b=c" becomes "a=2Cb=3Dc".
    std::string out;
    for (char c : user) {
        if (c == ',')
            out += "=2C";
        else if (c == '=')
            out += "=3D";
        else
            out += c;
    }
    return out;
}

}  // namespace

std::string Base64Line(std::string_view data) {
    // EVP_EncodeBlock writes 4 bytes per started 3 plus a terminating NUL, hence the extra byte,
    // and the returned length drops it: 5 bytes need 9, and 8 remain.
    std::string out(4 * ((data.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(data.data()),
                                  static_cast<int>(data.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

TOAuthMechanism ChooseOAuthMechanism(TOAuthMechanism wanted, bool offersOAuthBearer) {
    if (wanted != TOAuthMechanism::Auto) return wanted;
    return offersOAuthBearer ? TOAuthMechanism::OAuthBearer : TOAuthMechanism::XOAuth2;
}

const char* OAuthMechanismName(TOAuthMechanism mechanism) {
    return mechanism == TOAuthMechanism::OAuthBearer ? "OAUTHBEARER" : "XOAUTH2";
}

std::string OAuthInitialResponse(TOAuthMechanism mechanism, const std::string& user,
                                 const std::string& token, const std::string& host, uint16_t port) {
    const std::string bearer = "auth=Bearer " + token + "\x01\x01";
    if (mechanism != TOAuthMechanism::OAuthBearer) return "user=" + user + "\x01" + bearer;
    return "n,a=" + SaslName(user) + ",\x01host=" + host + "\x01port=" + std::to_string(port) +
           "\x01" + bearer;
}

TSaslReply RunOAuthSasl(const TSaslSend& send, TOAuthMechanism mechanism,
                        const std::string& initialResponse, std::size_t maxCommandBytes) {
    const std::string command = std::string("AUTH ") + OAuthMechanismName(mechanism);
    const std::string encoded = Base64Line(initialResponse);
    TSaslReply reply;
    // The whole line counts the space and CR LF: "AUTH XOAUTH2" with 100 encoded bytes needs 12 +
    // 1 + 100 + 2 = 115.
    if (command.size() + 1 + encoded.size() + 2 <= maxCommandBytes) {
        reply = send(command + " " + encoded, command + " ****");
    } else {
        // Too long for one command line: the response follows the empty continuation.
        reply = send(command, command);
        if (reply.kind != TSaslReply::Continue) return reply;
        reply = send(encoded, "****");
    }
    if (reply.kind != TSaslReply::Continue) return reply;
    // An error continuation: the server tells why in it and wants one more line before
    // it refuses.
    const std::string dummy = mechanism == TOAuthMechanism::OAuthBearer ? "AQ==" : "";
    // The dummy carries no secret, so it is logged as sent. A second continuation is cancelled
    // with "*", and a third is taken as a refusal.
    reply = send(dummy, dummy);
    if (reply.kind == TSaslReply::Continue) reply = send("*", "*");
    if (reply.kind == TSaslReply::Continue) reply.kind = TSaslReply::Refused;
    return reply;
}
