// The DNS client against local servers: a question nobody answers ends within its time,
// a name without records is an empty answer, a failing server an error.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "transport/DnsResolver.h"
#include "transport/fixtures/LookupFixtures.h"

TEST(DnsResolver, ASilentServerEndsTheQuestionWithinItsTime) {
    // A UDP socket that is bound but never read: queries arrive, but no answer comes.
    const int silent = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Binding to port 0 lets the kernel pick a port, and getsockname reads back which one it
    // chose.
    socklen_t length = sizeof address;
    ::getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length);
    CaresResolver resolver;
    resolver.SetServers("127.0.0.1:" + std::to_string(ntohs(address.sin_port)));
    int pumped = 0;
    // More than two pump calls within one 400 ms query show that the resolver keeps calling it
    // while it waits.
    resolver.SetPump([&pumped] { ++pumped; });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(resolver.QuerySrv("_pop3s._tcp.example.test", 400), EDnsError);
    const auto took = std::chrono::steady_clock::now() - start;
    // The silence must end in EDnsError, not an empty answer, and well within 1.5 s.
    EXPECT_LT(took, std::chrono::milliseconds(1500));
    EXPECT_GT(pumped, 2);
    ::close(silent);
}

TEST(DnsResolver, MissingRecordsAreAnEmptyAnswerAndAFailingServerAnError) {
    DnsServerFixture dns({{"mail.example.test", {{"MX", {{10, "mx.example.test."}}}}},
                          {"broken.example.test", {{"RCODE", 2}}}});
    CaresResolver resolver;
    resolver.SetServers(dns.Servers());
    // A name without records, and a name holding only MX records asked for SRV, both give empty
    // answers rather than errors.
    EXPECT_TRUE(resolver.QuerySrv("_pop3s._tcp.none.example.test", 2000).empty());
    EXPECT_TRUE(resolver.QuerySrv("mail.example.test", 2000).empty());
    const std::vector<MxRecord> mx = resolver.QueryMx("mail.example.test", 2000);
    ASSERT_EQ(mx.size(), 1u);
    // The trailing dot of the served name is dropped.
    EXPECT_EQ(mx[0].host, "mx.example.test");
    // RCODE 2 is a server failure, reported as EDnsError.
    EXPECT_THROW(resolver.QueryMx("broken.example.test", 2000), EDnsError);
}
