/*
 * Probes a mail server by opening a POP3 or SMTP client with the caller's host, port, security and
 * CA file. One time-out is used for the connection, each reply and each whole command. QUIT is
 * said only when Connect succeeded, and no login is tried. On failure the result carries the text
 * of the client's last OnError.
 */
#include "transport/ServerProbe.h"
#include "transport/TZavPOP.h"
#include "transport/TZavSMTP.h"

namespace {

template <class Client>
TProbeResult Try(Client& client, const Pump& pump, const std::function<bool()>& stopWhen) {
    // The client calls this while it waits. It runs the caller's pump first, then cancels the
    // client as soon as StopWhen answers true, so Connect returns false.
    client.pump = [&client, &pump, &stopWhen] {
        if (pump) pump();
        if (stopWhen && stopWhen()) client.Cancel();
    };
    TProbeResult result;
    client.OnError = [&result](Client&, int, const std::string& text) { result.text = text; };
    result.ok = client.Connect();
    if (result.ok) client.Quit();
    return result;
}

}  // namespace

TProbeResult SocketServerProbe::Probe(TMailProtocol protocol, const std::string& host, int port,
                                      TransportSecurity security, int timeoutMs) {
    if (protocol == TMailProtocol::Pop3) {
        TZavPOP pop;
        pop.Host = host;
        pop.Port = std::to_string(port);
        pop.Security = security;
        pop.TrustedCAFile = TrustedCAFile;
        pop.ConnectTimeOut = pop.ReplyTimeOut = pop.CommandTimeOut = timeoutMs;
        return Try(pop, pump, StopWhen);
    }
    TZavSMTP smtp;
    smtp.Host = host;
    smtp.Port = std::to_string(port);
    smtp.Security = security;
    smtp.TrustedCAFile = TrustedCAFile;
    smtp.ConnectTimeOut = smtp.TimeOut = smtp.CommandTimeOut = timeoutMs;
    return Try(smtp, pump, StopWhen);
}
