// The probe of a guessed server: a server that greets is found, one that never greets
// ends the probe within its time, or at once when the caller stops it.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "transport/ServerProbe.h"
#include "transport/fixtures/DovecotFixture.h"

namespace {

// A port that takes connections (the kernel's backlog) and never says a word.
struct SilentPort {
    SilentPort() {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(fd, 4);
        socklen_t length = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
    }
    ~SilentPort() { ::close(fd); }
    int fd = -1;
    int port = 0;
};

}  // namespace

TEST(ServerProbe, AGreetingServerIsFoundAndASilentOneEndsInTimeOrWhenStopped) {
    DovecotFixture dovecot;
    SocketServerProbe probe;
    probe.TrustedCAFile = dovecot.CertFile();
    EXPECT_TRUE(probe
                    .Probe(TMailProtocol::Pop3, "127.0.0.1", dovecot.Pop3sPort(),
                           TransportSecurity::Tls, 5000)
                    .ok);
    EXPECT_TRUE(probe
                    .Probe(TMailProtocol::Pop3, "127.0.0.1", dovecot.Pop3Port(),
                           TransportSecurity::StartTls, 5000)
                    .ok);

    SilentPort silent;
    using Clock = std::chrono::steady_clock;
    auto start = Clock::now();
    EXPECT_FALSE(
        probe.Probe(TMailProtocol::Smtp, "127.0.0.1", silent.port, TransportSecurity::None, 300)
            .ok);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));

    start = Clock::now();
    probe.StopWhen = [&start] { return Clock::now() - start > std::chrono::milliseconds(200); };
    const TProbeResult stopped =
        probe.Probe(TMailProtocol::Pop3, "127.0.0.1", silent.port, TransportSecurity::None, 30000);
    EXPECT_FALSE(stopped.ok);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2)) << stopped.text;
}
