// Finds the settings of a mail account from its address alone. The steps, in order, the
// first answer winning:
//   1. the provider table shipped with the program (ProviderTable.h);
//   2. the provider's autoconfig file: https://autoconfig.<domain>/mail/config-v1.1.xml
//      ?emailaddress=..., then https://<domain>/.well-known/autoconfig/mail/
//      config-v1.1.xml, then the first URL over plain http;
//   3. the same two for the domain of the address's MX host (the host without its first
//      label; the table also for every domain above the host);
//   4. SRV records (RFC 6186, RFC 8314): _pop3s._tcp, then _pop3._tcp for POP3,
//      _submissions._tcp, then _submission._tcp for SMTP;
//   5. a guess: pop., pop3., mail. on 995 (TLS), then on 110 (STARTTLS); smtp., mail.
//      on 465 (TLS), then on 587 (STARTTLS). A server that answers only without TLS is
//      never guessed.
// Each step waits a short time at most and is reported to the observer as it starts and
// ends. A redirect of an autoconfig URL is followed only on the same host; one to another
// host is reported and not followed. What came over plain HTTP or DNS is marked
// NeedsConfirmation. Nothing here saves anything: the caller shows the result.
//
// Threads: Run on any one thread; Cancel from any thread ends it at the next step.
#pragma once

#include <atomic>
#include <optional>
#include <string>

#include "personal/FoundSettings.h"
#include "transport/DnsResolver.h"
#include "transport/HttpClient.h"
#include "transport/ServerProbe.h"

struct TLookupStep {
    enum State { Started, Found, NothingFound, Failed };
    std::string What;  // "https://autoconfig.example.com/...", "SRV _pop3s._tcp.example.com"
    State state = Started;
    std::string Detail;  // what was found, or why nothing was
};

class ILookupObserver {
  public:
    virtual ~ILookupObserver() = default;
    virtual void OnStep(const TLookupStep& step) = 0;
};

struct TLookupTimeouts {
    int HttpMs = 5000;   // each autoconfig URL
    int DnsMs = 3000;    // each DNS question
    int ProbeMs = 4000;  // each guessed server
};

class TAccountLookup {
  public:
    TAccountLookup(IHttpClient& http, IDnsResolver& dns, IServerProbe& probe,
                   ILookupObserver* observer = nullptr);

    // The settings for `address`, or none when no step found any (or the address has no
    // usable domain, or the look-up was cancelled).
    std::optional<TFoundSettings> Run(const std::string& address);
    void Cancel() { cancelled_ = true; }
    // For the pumps of the clients, so that a wait in progress ends too.
    bool Cancelled() const { return cancelled_; }

    TLookupTimeouts Timeouts;

  private:
    std::optional<TFoundSettings> FromTable(const std::string& domain);
    std::optional<TFoundSettings> FromAutoconfig(const std::string& domain, bool withWellKnown);
    std::optional<TFoundSettings> FromUrl(const std::string& url);
    std::optional<TFoundSettings> FromMx(const std::string& domain);
    std::optional<TFoundSettings> FromSrv(const std::string& domain);
    std::optional<SrvRecord> BestSrv(const std::string& name);
    std::optional<TFoundSettings> FromGuess(const std::string& domain);
    std::optional<TFoundServer> GuessServer(TMailProtocol protocol, const std::string& domain);
    void Report(const std::string& what, TLookupStep::State state, const std::string& detail = {});

    IHttpClient& http_;
    IDnsResolver& dns_;
    IServerProbe& probe_;
    ILookupObserver* observer_;
    std::string address_;
    std::atomic<bool> cancelled_{false};
};
