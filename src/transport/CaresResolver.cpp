/*
 * Looks up SRV and MX records with c-ares, opening a fresh channel for each query. Query starts
 * ares_query with TakeAnswer writing into an Answer on its stack. Drive then polls the channel's
 * sockets, calling the pump between slices, until the answer arrives or the deadline cancels the
 * query. The final status becomes raw answer bytes, an empty result or an EDnsError. QuerySrv and
 * QueryMx parse those bytes into records and free the parsed list.
 */
#include <ares.h>
#include <arpa/nameser.h>
#include <poll.h>

#include <chrono>
#include <memory>
#include <mutex>

#include "transport/DnsResolver.h"

namespace {

// call_once makes concurrent first callers share a single ares_library_init for the whole process.
void InitOnce() {
    static std::once_flag once;
    std::call_once(once, [] { ares_library_init(ARES_LIB_INIT_ALL); });
}

struct Answer {
    bool done = false;
    int status = ARES_SUCCESS;
    std::string bytes;
};

// The c-ares callback. It copies abuf into answer->bytes so the answer outlives the call, and
// `done` is what ends the loop in Drive.
void TakeAnswer(void* arg, int status, int /*timeouts*/, unsigned char* abuf, int alen) {
    auto* answer = static_cast<Answer*>(arg);
    answer->done = true;
    answer->status = status;
    if (status == ARES_SUCCESS && abuf && alen > 0)
        answer->bytes.assign(reinterpret_cast<const char*>(abuf), static_cast<size_t>(alen));
}

using Channel = std::unique_ptr<ares_channeldata, decltype(&ares_destroy)>;

Channel OpenChannel(const std::string& servers, int timeoutMs) {
    InitOnce();
    ares_options options{};
    // The budget is split over two tries: 3000 ms gives 1500 ms per try, and anything up to 2 ms
    // gives 1 ms.
    options.timeout = timeoutMs > 2 ? timeoutMs / 2 : 1;  // per try
    options.tries = 2;
    ares_channel channel = nullptr;
    if (ares_init_options(&channel, &options, ARES_OPT_TIMEOUTMS | ARES_OPT_TRIES) != ARES_SUCCESS)
        throw EDnsError("The name resolver could not start.");
    // The channel is owned before the server list is set, so a throw on a bad list still destroys
    // it.
    Channel owned(channel, ares_destroy);
    // servers is a comma-separated list. An empty string leaves the channel's default servers in
    // place.
    if (!servers.empty() && ares_set_servers_ports_csv(channel, servers.c_str()) != ARES_SUCCESS)
        throw EDnsError("Bad name server list: " + servers);
    return owned;
}

// Waits for the channel's sockets until the answer came or `timeoutMs` passed.
void Drive(ares_channel channel, const Answer& answer, int timeoutMs, const Pump& pump) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!answer.done) {
        ares_socket_t socks[ARES_GETSOCK_MAXNUM];
        // The socket set is fetched again on every pass, because c-ares may open or close sockets
        // between rounds.
        const int mask = ares_getsock(channel, socks, ARES_GETSOCK_MAXNUM);
        pollfd fds[ARES_GETSOCK_MAXNUM];
        nfds_t count = 0;
        for (int i = 0; i < ARES_GETSOCK_MAXNUM; ++i) {
            short events = (ARES_GETSOCK_READABLE(mask, i) ? POLLIN : 0) |
                           (ARES_GETSOCK_WRITABLE(mask, i) ? POLLOUT : 0);
            if (events) fds[count++] = {socks[i], events, 0};
        }
        // ares_cancel completes the query through TakeAnswer, which sets `done`. Query then sees
        // ARES_ECANCELLED and reports it as a time-out.
        if (std::chrono::steady_clock::now() >= deadline) {
            ares_cancel(channel);  // calls TakeAnswer with ARES_ECANCELLED
            return;
        }
        ::poll(fds, count, 50);
        if (pump) pump();
        bool any = false;
        for (nfds_t i = 0; i < count; ++i) {
            if (!fds[i].revents) continue;
            any = true;
            // Errors and hang-ups are handed over as readable, so c-ares finds the failure when it
            // reads.
            ares_process_fd(
                channel,
                fds[i].revents & (POLLIN | POLLERR | POLLHUP) ? fds[i].fd : ARES_SOCKET_BAD,
                fds[i].revents & POLLOUT ? fds[i].fd : ARES_SOCKET_BAD);
        }
        if (!any) ares_process_fd(channel, ARES_SOCKET_BAD, ARES_SOCKET_BAD);  // time-outs
    }
}

// The answer's bytes; empty when the name has no records of the type.
std::string Query(const std::string& servers, const Pump& pump, const std::string& name, int type,
                  int timeoutMs) {
    Answer answer;  // outlives the channel, whose end would still call back
    Channel channel = OpenChannel(servers, timeoutMs);
    ares_query(channel.get(), name.c_str(), ns_c_in, type, TakeAnswer, &answer);
    Drive(channel.get(), answer, timeoutMs, pump);
    // No data and an unknown name both mean "no records", so they return empty bytes rather than
    // throw.
    switch (answer.status) {
        case ARES_SUCCESS:
            return answer.bytes;
        case ARES_ENODATA:
        case ARES_ENOTFOUND:
            return {};
        case ARES_ECANCELLED:
        case ARES_ETIMEOUT:
            throw EDnsError("No name server answered in time for " + name + ".");
        default:
            throw EDnsError("The look-up of " + name + " failed: " + ares_strerror(answer.status));
    }
}

const unsigned char* Bytes(const std::string& answer) {
    return reinterpret_cast<const unsigned char*>(answer.data());
}

}  // namespace

std::vector<SrvRecord> CaresResolver::QuerySrv(const std::string& name, int timeoutMs) {
    const std::string bytes = Query(servers_, pump_, name, ns_t_srv, timeoutMs);
    std::vector<SrvRecord> records;
    // Empty bytes come only from ARES_ENODATA or ARES_ENOTFOUND in Query, so the answer is simply
    // "none".
    if (bytes.empty()) return records;
    ares_srv_reply* reply = nullptr;
    const int status = ares_parse_srv_reply(Bytes(bytes), static_cast<int>(bytes.size()), &reply);
    if (status == ARES_ENODATA) return records;
    if (status != ARES_SUCCESS) throw EDnsError("A broken SRV answer for " + name + ".");
    // Records keep the order of the answer and are not sorted by priority here. A missing host
    // becomes an empty string.
    for (ares_srv_reply* r = reply; r; r = r->next)
        records.push_back({r->priority, r->weight, r->port, r->host ? r->host : ""});
    ares_free_data(reply);
    return records;
}

std::vector<MxRecord> CaresResolver::QueryMx(const std::string& domain, int timeoutMs) {
    const std::string bytes = Query(servers_, pump_, domain, ns_t_mx, timeoutMs);
    std::vector<MxRecord> records;
    if (bytes.empty()) return records;
    ares_mx_reply* reply = nullptr;
    const int status = ares_parse_mx_reply(Bytes(bytes), static_cast<int>(bytes.size()), &reply);
    if (status == ARES_ENODATA) return records;
    if (status != ARES_SUCCESS) throw EDnsError("A broken MX answer for " + domain + ".");
    for (ares_mx_reply* r = reply; r; r = r->next)
        records.push_back({r->priority, r->host ? r->host : ""});
    ares_free_data(reply);
    return records;
}
