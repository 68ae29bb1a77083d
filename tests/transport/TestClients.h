// Clients set up the way the tests use them: pointed at a fixture, short time-outs,
// and every event they fire collected.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "transport/TZavIMAP.h"
#include "transport/TZavPOP.h"
#include "transport/TZavSMTP.h"

// code holds a reply code such as 550, or a TransportErrorCode value.
struct ErrorEvent {
    int code;
    std::string text;
};

// Watches one client: errors, the communication log, progress and pump calls.
template <typename Client>
struct Watched {
    // The handlers set in the constructor capture this. A copied or moved Watched would keep
    // writing into the original object's members.
    Client client;
    std::vector<ErrorEvent> errors;
    // Sent text is prefixed "> " and received text "< ", each with its own CR LF. Tests search for
    // whole exchanges such as "> AUTH PLAIN ****\r\n".
    std::string log;  // sent and received text, in order
    std::vector<int> progress;
    // Counts each call the client makes to its pump hook.
    int pumps = 0;

    Watched(const std::string& host, uint16_t port, TransportSecurity security) {
        client.Host = host;
        // The client takes the port as text, so the number is converted.
        client.Port = std::to_string(port);
        client.Security = security;
        client.ConnectTimeOut = 5000;
        client.pump = [this] { ++pumps; };
        client.OnError = [this](Client&, int code, const std::string& text) {
            errors.push_back({code, text});
        };
        client.OnSendTextToSocket = [this](Client&, const std::string& s) { log += "> " + s; };
        client.OnReceiveTextFromSocket = [this](Client&, const std::string& s) { log += "< " + s; };
    }
};

struct PopClient : Watched<TZavPOP> {
    PopClient(uint16_t port, TransportSecurity security = TransportSecurity::None,
              const std::string& host = "127.0.0.1")
        : Watched(host, port, security) {
        // Reply time-out of 10000 ms, long enough that only scripted delays hit it.
        client.ReplyTimeOut = 10000;
        client.OnRetrieveProgress = [this](TZavPOP&, uint16_t p) { progress.push_back(p); };
    }
};

struct SmtpClient : Watched<TZavSMTP> {
    SmtpClient(uint16_t port, TransportSecurity security = TransportSecurity::None,
               const std::string& host = "127.0.0.1")
        : Watched(host, port, security) {
        // SMTP has a single TimeOut property, set to 10000 ms here. Tests override it, or
        // DataTimeOut, when they need a shorter limit.
        client.TimeOut = 10000;
        client.OnSendProgress = [this](TZavSMTP&, uint16_t p) { progress.push_back(p); };
    }
};

struct ImapClient : Watched<TZavIMAP> {
    ImapClient(uint16_t port, TransportSecurity security = TransportSecurity::None,
               const std::string& host = "127.0.0.1")
        : Watched(host, port, security) {
        client.ReplyTimeOut = 10000;
        // Plain-text login is allowed only for TransportSecurity::None; every other mode leaves it
        // false.
        client.AllowPlainTextLogin = security == TransportSecurity::None;
        client.UserId = "tester";
        client.UserPasswd = "Secret-Pass";
    }
};
