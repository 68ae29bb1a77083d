// DNS look-ups for setting up an account: SRV records of the mail services (RFC 6186,
// RFC 8314) and the MX hosts of a domain. The interface lets tests ask a local server;
// the real client (CaresResolver) is c-ares, asked with a bounded time.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/Desktop.h"

struct SrvRecord {
    uint16_t priority = 0;
    uint16_t weight = 0;
    uint16_t port = 0;
    std::string target;  // "." (or empty): the service is not offered (RFC 2782)
};

struct MxRecord {
    uint16_t preference = 0;
    std::string host;
};

// A query that got no usable answer: no server answered in time, the server failed or
// refused. A name that does not exist or has no records of the type is no error: the
// answer is an empty list.
class EDnsError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class IDnsResolver {
  public:
    virtual ~IDnsResolver() = default;
    // Records in the order the answer gave them. Throw EDnsError.
    virtual std::vector<SrvRecord> QuerySrv(const std::string& name, int timeoutMs) = 0;
    virtual std::vector<MxRecord> QueryMx(const std::string& domain, int timeoutMs) = 0;
};

// c-ares on the system's resolver configuration (/etc/resolv.conf), or on the servers
// named by SetServers. Each query waits at most its time-out in all, calling the pump
// while it waits.
class CaresResolver : public IDnsResolver {
  public:
    CaresResolver() = default;
    // "host:port" entries separated by commas ("127.0.0.1:5353"); empty: the system's.
    void SetServers(std::string servers) { servers_ = std::move(servers); }
    void SetPump(Pump pump) { pump_ = std::move(pump); }

    std::vector<SrvRecord> QuerySrv(const std::string& name, int timeoutMs) override;
    std::vector<MxRecord> QueryMx(const std::string& domain, int timeoutMs) override;

  private:
    std::string servers_;
    Pump pump_;
};
