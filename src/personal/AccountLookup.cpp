/*
 * Finds POP3 and SMTP server settings for an address by trying sources in turn: the built-in
 * provider table, the domain's autoconfig, the MX host's domains, SRV records, and finally probing
 * guessed hosts and ports. Each attempt reports Started and then Found, NothingFound or Failed to
 * the optional observer. The first source that gives settings wins. cancelled_ is checked between
 * steps, SRV queries and probes, so a cancel stops further network work. Settings reached through
 * MX or SRV are marked NeedsConfirmation.
 */
#include "personal/AccountLookup.h"

#include <algorithm>
#include <functional>
#include <span>

#include "app/Utils.h"

#include "personal/MailDomain.h"
#include "personal/ProviderTable.h"

namespace {

// Guessed hosts and ports, the ones with TLS from the first byte first (RFC 8314).
struct GuessPort {
    int port;
    TransportSecurity security;
};
// Each array is walked front to back, so implicit-TLS ports are probed before STARTTLS ones.
const GuessPort kPop3Ports[] = {{995, TransportSecurity::Tls}, {110, TransportSecurity::StartTls}};
const GuessPort kSmtpPorts[] = {{465, TransportSecurity::Tls}, {587, TransportSecurity::StartTls}};
const char* const kPop3Hosts[] = {"pop.", "pop3.", "mail."};
const char* const kSmtpHosts[] = {"smtp.", "mail."};

std::string HostPort(const TFoundServer& server) {
    return server.Host + ":" + std::to_string(server.Port);
}

TFoundServer FoundServer(const SrvRecord& record, TransportSecurity security,
                         const std::string& address) {
    std::string host = record.target;
    // DNS names may end in a root dot: "mail.example.com." becomes "mail.example.com".
    if (!host.empty() && host.back() == '.') host.pop_back();
    return {host, record.port, security, address, true, false};
}

}  // namespace

TAccountLookup::TAccountLookup(IHttpClient& http, IDnsResolver& dns, IServerProbe& probe,
                               ILookupObserver* observer)
    : http_(http), dns_(dns), probe_(probe), observer_(observer) {}

void TAccountLookup::Report(const std::string& what, TLookupStep::State state,
                            const std::string& detail) {
    if (observer_) observer_->OnStep({what, state, detail});
}

std::optional<TFoundSettings> TAccountLookup::Run(const std::string& address) {
    // Reset for each run so an earlier cancel does not stop this one. address_ is stored for the
    // settings every step builds.
    cancelled_ = false;
    address_ = address;
    const std::string domain = AddressDomain(address);
    if (domain.empty()) {
        Report("address " + address, TLookupStep::Failed, "the address has no usable domain");
        return std::nullopt;
    }
    // The steps are lambdas so the loop can check cancellation before starting each one. The order
    // here is the order of preference.
    const std::function<std::optional<TFoundSettings>()> steps[] = {
        [&] { return FromTable(domain); }, [&] { return FromAutoconfig(domain, true); },
        [&] { return FromMx(domain); }, [&] { return FromSrv(domain); },
        [&] { return FromGuess(domain); }};
    for (const auto& step : steps) {
        if (cancelled_) break;
        if (std::optional<TFoundSettings> found = step()) return found;
    }
    // A cancel is reported once, after the loop. Steps that ran out of results report on their
    // own.
    if (cancelled_) Report("look-up", TLookupStep::Failed, "cancelled");
    return std::nullopt;
}

std::optional<TFoundSettings> TAccountLookup::FromTable(const std::string& domain) {
    const std::string what = "built-in table: " + domain;
    Report(what, TLookupStep::Started);
    const TProviderRow* row = FindProviderRow(domain);
    if (!row) {
        Report(what, TLookupStep::NothingFound);
        return std::nullopt;
    }
    Report(what, TLookupStep::Found, row->Name);
    return SettingsFromRow(*row, address_);
}

// The table for the MX host's domains, then the autoconfig file of the domain above the
// host. What the MX record led to came over DNS.
std::optional<TFoundSettings> TAccountLookup::FromMx(const std::string& domain) {
    const std::string what = "MX " + domain;
    Report(what, TLookupStep::Started);
    std::vector<MxRecord> records;
    try {
        records = dns_.QueryMx(domain, Timeouts.DnsMs);
    } catch (const EDnsError& e) {
        Report(what, TLookupStep::Failed, e.what());
        return std::nullopt;
    }
    // The lowest preference wins. An empty answer leaves best at end() and gives an empty host.
    auto best = std::min_element(records.begin(), records.end(), [](const auto& a, const auto& b) {
        return a.preference < b.preference;
    });
    std::string host = best == records.end() ? "" : LowerCase(best->host);
    if (!host.empty() && host.back() == '.') host.pop_back();
    if (!IsHostName(host)) {
        Report(what, TLookupStep::NothingFound);
        return std::nullopt;
    }
    Report(what, TLookupStep::Found, host);
    std::optional<TFoundSettings> found;
    const std::vector<std::string> parents = ParentDomains(host);
    // Tries the table for the MX host's parent domains in the order ParentDomains gives them. It
    // stops at the first hit, or on reaching the address's own domain, which FromTable already
    // tried in Run.
    for (size_t i = 0; i < parents.size() && !found && parents[i] != domain; ++i)
        found = FromTable(parents[i]);
    // Autoconfig is tried only for the first parent, and never when that parent is the address's
    // own domain.
    if (!found && !parents.empty() && parents.front() != domain)
        found = FromAutoconfig(parents.front(), false);
    if (found) found->NeedsConfirmation = true;
    return found;
}

// The record to use: the lowest priority, then the highest weight (RFC 2782). None when
// there is none or the service is declared absent (target ".").
std::optional<SrvRecord> TAccountLookup::BestSrv(const std::string& name) {
    const std::string what = "SRV " + name;
    Report(what, TLookupStep::Started);
    std::vector<SrvRecord> records;
    try {
        records = dns_.QuerySrv(name, Timeouts.DnsMs);
    } catch (const EDnsError& e) {
        Report(what, TLookupStep::Failed, e.what());
        return std::nullopt;
    }
    auto best = std::min_element(records.begin(), records.end(), [](const auto& a, const auto& b) {
        // Orders by lower priority, then by larger weight; min_element keeps the first of equal
        // records. For {10,5}, {10,60} and {20,100}, {10,60} is chosen.
        return a.priority != b.priority ? a.priority < b.priority : a.weight > b.weight;
    });
    // Rejects an empty answer, a target that is empty or ".", a target that is not a host name
    // once its root dot is removed, and port 0.
    if (best == records.end() || best->target.empty() || best->target == "." ||
        !IsHostName(best->target.back() == '.' ? best->target.substr(0, best->target.size() - 1)
                                               : best->target) ||
        best->port == 0) {
        Report(what, TLookupStep::NothingFound);
        return std::nullopt;
    }
    Report(what, TLookupStep::Found, best->target + ":" + std::to_string(best->port));
    return *best;
}

std::optional<TFoundSettings> TAccountLookup::FromSrv(const std::string& domain) {
    std::optional<TFoundServer> incoming, outgoing;
    // A slot already filled is skipped, so "_submission" is queried only when "_submissions" gave
    // nothing, and "_pop3" only when "_pop3s" gave nothing.
    const struct {
        const char* service;
        TransportSecurity security;
        std::optional<TFoundServer>& into;
    } services[] = {{"_pop3s._tcp.", TransportSecurity::Tls, incoming},
                    {"_submissions._tcp.", TransportSecurity::Tls, outgoing},
                    {"_submission._tcp.", TransportSecurity::StartTls, outgoing},
                    {"_pop3._tcp.", TransportSecurity::StartTls, incoming}};
    for (const auto& s : services) {
        // On cancel, `continue` skips every remaining query without leaving the loop early.
        if (s.into || cancelled_) continue;
        if (std::optional<SrvRecord> record = BestSrv(s.service + domain))
            s.into = FoundServer(*record, s.security, address_);
    }
    // Both servers are needed; one found alone gives no settings.
    if (!incoming || !outgoing) return std::nullopt;
    TFoundSettings found;
    found.Source = TLookupSource::Srv;
    found.Where = HostPort(*incoming) + ", " + HostPort(*outgoing);
    found.Incoming = *incoming;
    found.Outgoing = *outgoing;
    found.NeedsConfirmation = true;
    return found;
}

std::optional<TFoundServer> TAccountLookup::GuessServer(TMailProtocol protocol,
                                                        const std::string& domain) {
    const bool pop3 = protocol == TMailProtocol::Pop3;
    // Ports form the outer loop and hosts the inner one: POP3 tries pop., pop3. and mail. on 995,
    // then the same hosts on 110.
    for (const GuessPort& port :
         pop3 ? std::span<const GuessPort>(kPop3Ports) : std::span<const GuessPort>(kSmtpPorts)) {
        for (const char* prefix : pop3 ? std::span<const char* const>(kPop3Hosts)
                                       : std::span<const char* const>(kSmtpHosts)) {
            if (cancelled_) return std::nullopt;
            TFoundServer server{prefix + domain, port.port, port.security, address_, true, false};
            const std::string what = (pop3 ? "POP3 " : "SMTP ") + HostPort(server) + " (" +
                                     SecurityName(port.security) + ")";
            Report(what, TLookupStep::Started);
            const TProbeResult result =
                probe_.Probe(protocol, server.Host, server.Port, server.Security, Timeouts.ProbeMs);
            Report(what, result.ok ? TLookupStep::Found : TLookupStep::NothingFound, result.text);
            // The first server whose probe succeeds is used, and the remaining combinations are
            // not probed.
            if (result.ok) return server;
        }
    }
    return std::nullopt;
}

std::optional<TFoundSettings> TAccountLookup::FromGuess(const std::string& domain) {
    std::optional<TFoundServer> incoming = GuessServer(TMailProtocol::Pop3, domain);
    // SMTP is probed only when a POP3 server was found, since settings need both.
    std::optional<TFoundServer> outgoing =
        incoming ? GuessServer(TMailProtocol::Smtp, domain) : std::nullopt;
    if (!incoming || !outgoing) return std::nullopt;
    TFoundSettings found;
    found.Source = TLookupSource::Guess;
    found.Where = HostPort(*incoming) + ", " + HostPort(*outgoing);
    found.Incoming = *incoming;
    found.Outgoing = *outgoing;
    return found;
}
