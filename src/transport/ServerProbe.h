// Whether a mail server answers on a host and port with a kind of transport security:
// the guess of account settings tries likely hosts with it. The interface lets tests
// point the guess at local servers; the real probe (SocketServerProbe) connects with the
// POP3 or SMTP client, reads the greeting, upgrades to TLS as asked (the certificate
// must verify), and says QUIT. Nobody logs in.
#pragma once

#include <functional>
#include <string>

#include "app/Desktop.h"
#include "transport/TransportSecurity.h"

enum class TMailProtocol { Pop3, Smtp };

struct TProbeResult {
    bool ok = false;
    std::string text;  // why it failed: the client's error text
};

class IServerProbe {
  public:
    virtual ~IServerProbe() = default;
    virtual TProbeResult Probe(TMailProtocol protocol, const std::string& host, int port,
                               TransportSecurity security, int timeoutMs) = 0;
};

class SocketServerProbe : public IServerProbe {
  public:
    // An extra CA certificate file (PEM) trusted beside the system's store.
    std::string TrustedCAFile;
    Pump pump;
    // Asked while a probe waits: true ends the probe at once (a failure).
    std::function<bool()> StopWhen;

    TProbeResult Probe(TMailProtocol protocol, const std::string& host, int port,
                       TransportSecurity security, int timeoutMs) override;
};
