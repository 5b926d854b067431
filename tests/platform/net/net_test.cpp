/*
 * Exercises the socket layer over the machine's loopback: services read from a file, address
 * parsing, host names, TCP and UDP traffic, and the translation of system errors to socket
 * numbers. A failed call returns an empty or invalid value and leaves its reason in
 * lastSocketError, so a number has to be read before the next call that may change it. TCP tests
 * take a free port, listen, connect and then accept, mostly on one thread, as the system finishes
 * a loopback connection before it is accepted. The bulk transfer needs a second thread, because
 * its sender blocks until someone reads.
 */
#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/base/paths.h"
#include "platform/base/process.h"
#include "platform/base/settings.h"
#include "platform/net/net.h"
#include "tests/support/test_support.h"

using namespace platform::net;

namespace {

// Mixes tabs, blanks, an alias, comments and an indented line with two entries that must not be
// found: a port that is no number, and 99999, which is above 65535.
const char* kServicesFixture =
    "# services of the suite\n"
    "echo            7/tcp\n"
    "vnagent\t\t5990/tcp   vn-agent   # agent requests\n"
    "vnagent         5990/udp\n"
    "   vngui        5991/tcp\n"
    "broken          notaport/tcp\n"
    "vnother         99999/tcp\n";

// Writes the file to a scratch folder and points the lookup at it, so the result does not depend
// on the machine's own services. A failed assertion leaves only this helper, not the calling test.
void useServicesFixture() {
    std::string path = platform::joinPath(kxtest::scratchFolder("etc"), "services");
    ASSERT_TRUE(platform::writeFileAtomic(path, kServicesFixture));
    platform::overrideSetting("KX_SERVICES_FILE", path);
}

}  // namespace

TEST(Services, FixtureResolvesTheSuitesEntriesAndReportsMissingOnes) {
    useServicesFixture();
    // The name has a tcp and a udp line; without a protocol the tcp one, which comes first, is
    // returned.
    auto agent = findService("vnagent");
    ASSERT_TRUE(agent);
    EXPECT_EQ(agent->port, 5990);
    EXPECT_EQ(agent->protocol, "tcp");
    EXPECT_EQ(agent->aliases, std::vector<std::string>{"vn-agent"});

    auto gui = findService("vngui", "TCP");  // the agent asks in capitals
    ASSERT_TRUE(gui);
    EXPECT_EQ(gui->port, 5991);
    auto alias = findService("vn-agent");
    ASSERT_TRUE(alias);
    // A lookup by alias returns the entry under its main name.
    EXPECT_EQ(alias->name, "vnagent");
    auto udp = findService("vnagent", "udp");
    ASSERT_TRUE(udp);
    EXPECT_EQ(udp->protocol, "udp");

    // Besides the unknown name and the two bad ports, these are words that occur in the file only
    // as part of a comment or as a protocol, and the empty name.
    for (const char* missing : {"nosuch", "broken", "vnother", "agent", "tcp", ""}) {
        // Cleared first, so that the number found afterwards comes from this lookup and not from
        // the one before.
        setLastSocketError(0);
        EXPECT_FALSE(findService(missing)) << missing;
        EXPECT_EQ(lastSocketError(), kErrNoData) << missing;
    }
    // The name exists, but only for tcp; the protocol has to match too.
    EXPECT_FALSE(findService("vngui", "udp"));
}

TEST(Services, AMissingServicesFileIsAMissingEntry) {
    platform::overrideSetting("KX_SERVICES_FILE", kxtest::root() + "/no/such/services");
    EXPECT_FALSE(findService("vnagent"));
    EXPECT_EQ(lastSocketError(), kErrNoData);
}

TEST(Addresses, DottedQuadsOnly) {
    EXPECT_EQ(IpAddress::parse("127.0.0.1"), IpAddress::loopback());
    EXPECT_EQ(IpAddress::parse("10.20.255.0")->toString(), "10.20.255.0");
    // Covers too few and too many parts, a part above 255, an empty one, letters, a trailing blank
    // and a part of five digits. A host name is refused as well, since parsing looks nothing up.
    for (const char* bad : {"", "1.2.3", "1.2.3.4.5", "256.1.1.1", "1..2.3", "a.b.c.d",
                            "1.2.3.4 ", "01234.1.1.1", "localhost"})
        EXPECT_FALSE(IpAddress::parse(bad)) << bad;
}

TEST(Hosts, LoopbackHasANameBothWaysAndInvalidNamesAreNotFound) {
    auto byName = lookUpHostByName("localhost");
    ASSERT_TRUE(byName);
    EXPECT_EQ(byName->addresses.front(), IpAddress::loopback());
    auto byAddr = lookUpHostByAddress(IpAddress::loopback());
    ASSERT_TRUE(byAddr);
    EXPECT_EQ(byAddr->officialName, "localhost");
    auto dotted = lookUpHostByName("127.0.0.1");
    ASSERT_TRUE(dotted);
    EXPECT_EQ(dotted->addresses.front(), IpAddress::loopback());
    EXPECT_TRUE(localHostName().has_value());

    // The top-level name invalid is reserved and does not resolve, so this fails with or without a
    // network.
    EXPECT_FALSE(lookUpHostByName("no-such-host.invalid"));
    EXPECT_EQ(lastSocketError(), kErrHostNotFound);
}

TEST(Tcp, ConnectErrorsCarryTheSocketNumbers) {
    int port = kxtest::freeTcpPort();
    // Nothing listens on the port yet, so the connection is refused.
    EXPECT_EQ(connectTcp("127.0.0.1", port), kInvalidSocket);
    EXPECT_EQ(lastSocketError(), kErrConnectionRefused);
    EXPECT_EQ(socketErrorText(kErrConnectionRefused), "Connection refused");

    // A failed name lookup is reported through the same call, with the resolver's number in place
    // of a connection error.
    EXPECT_EQ(connectTcp("controller-host.invalid", port), kInvalidSocket);
    EXPECT_EQ(lastSocketError(), kErrHostNotFound);

    int listening = listenTcp(port);
    ASSERT_NE(listening, kInvalidSocket) << lastSocketError();
    // The first listener still holds the port, so a second one must be turned away.
    EXPECT_EQ(listenTcp(port), kInvalidSocket);
    EXPECT_EQ(lastSocketError(), kErrAddressInUse);
    EXPECT_TRUE(closeSocket(listening));

    // Closing twice is reported as an error. Nothing here opens a descriptor in between, which
    // could be given the same number.
    EXPECT_FALSE(closeSocket(listening));
    EXPECT_EQ(lastSocketError(), kErrNotSocket);
    char c;
    EXPECT_EQ(receiveSome(listening, &c, 1), -1);
    EXPECT_EQ(lastSocketError(), kErrNotSocket);
}

TEST(Tcp, ConnectionCarriesBulkDataAndNamesItsPeer) {
    int port = kxtest::freeTcpPort();
    Socket listening = listenTcp(port);
    ASSERT_NE(listening, kInvalidSocket);
    EXPECT_EQ(localPort(listening), port);

    // More than the socket buffers hold, so sendAll must go round several times.
    std::string data(4 << 20, '\0');
    // The term 7i repeats every 256 bytes; adding i/4096 shifts the pattern in each 4096-byte
    // block, so a lost or swapped block does not go unnoticed.
    for (size_t i = 0; i < data.size(); ++i) data[i] = char(i * 7 + i / 4096);
    std::string got;
    std::thread client([&] {
        Socket c = connectTcp("localhost", port);
        // A failed assertion only leaves the lambda; the test itself goes on.
        ASSERT_NE(c, kInvalidSocket);
        EXPECT_EQ(sendAll(c, data.data(), data.size()), long(data.size()));
        closeSocket(c);
    });
    IpAddress peer;
    Socket s = acceptConnection(listening, &peer);
    ASSERT_NE(s, kInvalidSocket);
    EXPECT_EQ(peer, IpAddress::loopback());
    EXPECT_EQ(peerHostName(s).value_or("?"), "localhost");
    char buf[65536];
    long n;
    while ((n = receiveSome(s, buf, sizeof buf)) > 0) got.append(buf, size_t(n));
    // Zero means an orderly end of the stream, while an error would have ended the loop with -1.
    EXPECT_EQ(n, 0);  // the peer closed
    client.join();
    // Compared as a truth value, so a mismatch does not print two strings of four megabytes.
    EXPECT_TRUE(got == data);
    closeSocket(s);
    closeSocket(listening);
}

// A reply written in several sends must not wait for the peer's delayed acknowledgement.
TEST(Tcp, ConnectedAndAcceptedStreamsSendWithoutDelay) {
    int port = kxtest::freeTcpPort();
    Socket listening = listenTcp(port);
    ASSERT_NE(listening, kInvalidSocket);
    Socket c = connectTcp("127.0.0.1", port);
    ASSERT_NE(c, kInvalidSocket);
    Socket s = acceptConnection(listening);
    ASSERT_NE(s, kInvalidSocket);
    // Both ends are checked, as one socket comes from connecting and the other from accepting.
    for (Socket each : {c, s}) {
        // Starts at 0, so a value other than 0 can only come from getsockopt.
        int on = 0;
        socklen_t len = sizeof on;
        ASSERT_EQ(::getsockopt(each, IPPROTO_TCP, TCP_NODELAY, &on, &len), 0);
        EXPECT_NE(on, 0);
    }
    closeSocket(c);
    closeSocket(s);
    closeSocket(listening);
}

TEST(Tcp, AFreeLoopbackPortCanBeServedAndItsListenerIsFoundByProcess) {
    const int port = freeLoopbackPort();
    ASSERT_GT(port, 0);
    // Below the range the system takes outgoing connections' ports from.
    std::string range;
    // The file holds the lower and the upper bound; atoi stops after the first. Where it cannot be
    // read, the comparison is skipped.
    if (platform::readFile("/proc/sys/net/ipv4/ip_local_port_range", range)) {
        EXPECT_LT(port, std::atoi(range.c_str())) << range;
    }
    // Asked before listening as well, so that the later positive answer is due to this listener.
    EXPECT_FALSE(platform::processListensOnTcp(getpid(), port));
    Socket listening = listenTcp(port);
    ASSERT_NE(listening, kInvalidSocket);
    EXPECT_TRUE(platform::processListensOnTcp(getpid(), port));
    // A connected stream on the port is no listener, nor is another process's.
    Socket c = connectTcp("127.0.0.1", port);
    ASSERT_NE(c, kInvalidSocket);
    EXPECT_FALSE(platform::processListensOnTcp(getpid(), localPort(c)));
    // The parent process exists but does not own this listener, so the port alone is not enough
    // for a match.
    EXPECT_FALSE(platform::processListensOnTcp(getppid(), port));
    closeSocket(c);
    closeSocket(listening);
    EXPECT_FALSE(platform::processListensOnTcp(getpid(), port));
}

TEST(Tcp, ResetByPeerAndSendAfterCloseAreReported) {
    int port = kxtest::freeTcpPort();
    Socket listening = listenTcp(port);
    ASSERT_NE(listening, kInvalidSocket);
    Socket c = connectTcp("127.0.0.1", port);
    ASSERT_NE(c, kInvalidSocket);
    Socket s = acceptConnection(listening);
    ASSERT_NE(s, kInvalidSocket);
    // Linger 0 closes with a reset.
    ASSERT_TRUE(setLinger(s, true, 0));
    closeSocket(s);
    // Waits up to five seconds for the reset to arrive, so that the read below finds it.
    EXPECT_EQ(waitReadable(c, 5000), 1);
    char buf[16];
    // A reset makes the read fail; an ordinary close would return 0.
    EXPECT_EQ(receiveSome(c, buf, sizeof buf), -1);
    EXPECT_EQ(lastSocketError(), kErrConnectionReset);
    // Sending to the gone peer must report, not end the process with a signal.
    long r = 0;
    // Tries up to three times and stops at the first failure, as a send may be accepted before the
    // error shows.
    for (int i = 0; i < 3 && r >= 0; ++i) r = sendSome(c, "x", 1);
    EXPECT_EQ(r, -1);
    // The socket numbers start at 10000, so a plain errno value would fail here.
    EXPECT_GE(lastSocketError(), 10000);
    closeSocket(c);
    closeSocket(listening);
}

TEST(Udp, DatagramReachesAReceiverOnLoopback) {
    // The receiver uses the system's calls directly, so only the sending side goes through the
    // layer under test.
    int rx = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still 0, so the system picks a free one, which is read back into the same
    // structure afterwards.
    ASSERT_EQ(::bind(rx, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t len = sizeof a;
    ::getsockname(rx, reinterpret_cast<sockaddr*>(&a), &len);

    Socket tx = openSocket(SocketKind::datagram);
    ASSERT_NE(tx, kInvalidSocket);
    ASSERT_TRUE(bindSocket(tx, 0));
    // The third byte is zero, so the length comes from sizeof minus the terminator, eight bytes;
    // strlen would stop after two.
    const char trap[] = "\x30\x82\x00\x10trap";
    EXPECT_EQ(sendDatagram(tx, trap, sizeof trap - 1, IpAddress::loopback(), ntohs(a.sin_port)),
              long(sizeof trap - 1));
    char buf[64];
    ASSERT_EQ(waitReadable(rx, 5000), 1);
    ssize_t n = ::recv(rx, buf, sizeof buf, 0);
    EXPECT_EQ(std::string(buf, size_t(n)), std::string(trap, sizeof trap - 1));
    // Port 0 is no destination, so the send has to fail.
    EXPECT_EQ(sendDatagram(tx, trap, 1, IpAddress::loopback(), 0), -1);
    closeSocket(tx);
    ::close(rx);
}

TEST(Errors, ErrnoAndResolverErrorsMapToSocketNumbers) {
    // Several system errors share a number: a broken pipe counts as a reset, and a bad descriptor
    // as something that is no socket.
    struct Case { int err; int code; } cases[] = {
        {ECONNREFUSED, 10061}, {ETIMEDOUT, 10060}, {ECONNRESET, 10054}, {EPIPE, 10054},
        {EADDRINUSE, 10048}, {ENOTSOCK, 10038}, {EBADF, 10038}, {ENOTCONN, 10057},
        {EHOSTUNREACH, 10065}, {EWOULDBLOCK, 10035}, {ENOSPC, 10107},
    };
    for (auto& c : cases) EXPECT_EQ(socketErrorFromErrno(c.err), c.code) << c.err;
    EXPECT_EQ(socketErrorFromResolver(EAI_NONAME, 0), 11001);
    EXPECT_EQ(socketErrorFromResolver(EAI_AGAIN, 0), 11002);
    EXPECT_EQ(socketErrorFromResolver(EAI_FAIL, 0), 11003);
    // For EAI_SYSTEM the second argument, an errno value, decides the result: a refused connection
    // gives 10061.
    EXPECT_EQ(socketErrorFromResolver(EAI_SYSTEM, ECONNREFUSED), 10061);
    for (int code : {10004, 10038, 10060, 10061, 11001, 11004}) EXPECT_FALSE(socketErrorText(code).empty());
    // A number without a text gives an empty string.
    EXPECT_TRUE(socketErrorText(10005).empty());
}
