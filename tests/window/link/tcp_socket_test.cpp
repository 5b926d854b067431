/*
 * Drives kxwin::CTcpSocket over real loopback connections and checks the result, error text and
 * buffer contents after each step. Where a connection is made, a listening socket exists first,
 * the client connects to it, and the server's end comes from net::acceptConnection, since
 * accepting is left to the net layer. The cases that look a service up by name first point the
 * lookup at a services file of their own. Sockets are plain int handles that the tests close
 * through the object or the net layer.
 */
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/ioctl.h>

#include <cstring>
#include <string>
#include <thread>

#include "platform/base/paths.h"
#include "platform/base/settings.h"
#include "platform/net/net.h"
#include "tests/support/test_support.h"
#include "window/link/tcp_socket.h"

namespace net = platform::net;

namespace {
// A services file of the test's own, naming "vnagent" on a free port.
int useServicesFile() {
    int port = kxtest::freeTcpPort();
    std::string path = platform::joinPath(kxtest::scratchFolder("net"), "services");
    // The udp entry stands beside the tcp one under another name, so a lookup of "vnagent" has to
    // pick its own line.
    EXPECT_TRUE(platform::writeFileAtomic(path, "# fixture\nvnagent " + std::to_string(port) +
                                        "/tcp\nvngui 1/udp\n"));
    platform::overrideSetting("KX_SERVICES_FILE", path);
    return port;
}

// Returns only when a receive gives 0 (end of stream) or an error, so the sending side must be
// closed before anyone joins a thread running this.
std::string readAll(int s) {
    std::string got;
    char buf[4096];
    for (;;) {
        long n = net::receiveSome(s, buf, sizeof buf);
        if (n <= 0) return got;
        got.append(buf, static_cast<size_t>(n));
    }
}
}  // namespace

TEST(TcpSocket, ConnectsByServiceAndExchangesText) {
    int port = useServicesFile();
    kxwin::CTcpSocket server;
    int listening = server.CreateByService("vnagent", "tcp");
    ASSERT_GT(listening, 0) << server.GetErrorText();
    EXPECT_EQ(server.GetOwnSocket(), listening);
    EXPECT_EQ(net::localPort(listening), port);

    kxwin::CTcpSocket client;
    int s = client.ConnectByService("127.0.0.1", "vnagent");
    ASSERT_GT(s, 0) << client.GetErrorText();
    EXPECT_EQ(client.GetPeerAddress(), "127.0.0.1");
    EXPECT_FALSE(client.GetPeerHostName().empty());
    // One thread is enough here: the kernel completes the handshake for a listening socket, so the
    // connect above returns before this accept is called.
    int peer = net::acceptConnection(listening);
    ASSERT_GT(peer, 0);

    EXPECT_EQ(client.Write(s, "102||", 5), 5);
    char buf[64];
    // With the buffer full of 'x', the string comparison holds only if Read itself puts a zero at
    // buf[5], right after the five received bytes.
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(server.Read(peer, buf, sizeof buf), 5);
    EXPECT_STREQ(buf, "102||");

    EXPECT_EQ(client.Close(s), 0);
    EXPECT_EQ(server.Read(peer, buf, sizeof buf), 0);  // the peer closed
    server.Close(peer);
    EXPECT_EQ(server.Close(listening), 0);
    EXPECT_EQ(server.GetOwnSocket(), 0);
    EXPECT_EQ(server.Close(0), 0);
}

TEST(TcpSocket, EachFailedStepHasItsTextAndResult) {
    useServicesFile();
    kxwin::CTcpSocket c;
    // The negative result tells which step of connecting failed: -1 the service lookup, -2 the
    // host lookup, -3 the connect, and -4 (next test) the name lookup for the peer's address.
    EXPECT_EQ(c.ConnectByService("127.0.0.1", "nosuchservice"), -1);
    EXPECT_EQ(c.GetErrorText(), "getservbyname(): Check 'services' file for proper entries.");
    EXPECT_EQ(c.CreateByService("nosuchservice", "tcp"), -1);
    EXPECT_EQ(c.GetErrorText(), "getservbyname(): Check 'services' file for proper entries.");

    // The "invalid" top-level domain is reserved, so this name is never registered in public DNS.
    EXPECT_EQ(c.ConnectByPort("no-such-host.invalid", 4999), -2);
    EXPECT_EQ(c.GetErrorText(), "getservbyaddr()");

    int closedPort = kxtest::freeTcpPort();
    EXPECT_EQ(c.ConnectByPort("127.0.0.1", closedPort), -3);
    EXPECT_EQ(c.GetErrorText(), "connect(): Cannot connect to host");
    EXPECT_EQ(net::lastSocketError(), net::kErrConnectionRefused);
}

// The connection is made, but the peer's address has no name: -4, and the connection is
// not left open behind the caller's back.
TEST(TcpSocket, AnAddressWithoutANameGivesMinusFourAndClosesTheConnection) {
    net::IpAddress nameless{{127, 0, 0, 2}};
    if (net::lookUpHostByAddress(nameless)) GTEST_SKIP() << "127.0.0.2 has a name here";
    int port = kxtest::freeTcpPort();
    int listening = net::listenTcp(port);
    ASSERT_GT(listening, 0);
    kxwin::CTcpSocket c;
    EXPECT_EQ(c.ConnectByPort("127.0.0.2", port), -4);
    EXPECT_EQ(c.GetErrorText(), "gethostbyaddr()");
    EXPECT_EQ(c.GetPeerAddress(), "127.0.0.2");
    int peer = net::acceptConnection(listening);
    ASSERT_GT(peer, 0);
    // Waiting for readability first bounds the test to 2 s; a receive of 0 bytes then means end of
    // stream, which shows that the client's end was closed.
    ASSERT_EQ(net::waitReadable(peer, 2000), 1);
    char b;
    EXPECT_EQ(net::receiveSome(peer, &b, 1), 0);
    net::closeSocket(peer);
    net::closeSocket(listening);
}

TEST(TcpSocket, PortZeroTakesTheFirstFreePortFrom1025) {
    kxwin::CTcpSocket a, b, u;
    // CreateByPort takes the port by reference: 0 asks for a choice, and the chosen number is
    // written back.
    int pa = 0, pb = 0, pu = 0;
    int sa = a.CreateByPort(pa, "tcp");
    ASSERT_GT(sa, 0) << a.GetErrorText();
    ASSERT_GE(pa, 1025);
    ASSERT_LE(pa, 4999);
    EXPECT_EQ(net::localPort(sa), pa);
    int sb = b.CreateByPort(pb, "tcp");
    ASSERT_GT(sb, 0);
    // pa is taken now; other tests may free or take ports of the range meanwhile, so only
    // "another port of the range" is certain.
    EXPECT_NE(pb, pa);
    EXPECT_GE(pb, 1025);
    EXPECT_LE(pb, 4999);
    // A datagram socket is bound, not listening.
    int su = u.CreateByPort(pu, "udp");
    ASSERT_GT(su, 0);
    EXPECT_EQ(net::localPort(su), pu);
    // A given port that is taken fails.
    kxwin::CTcpSocket d;
    // Socket sa still holds pa, so this bind must fail, and the object is left without a socket of
    // its own.
    int taken = pa;
    EXPECT_EQ(d.CreateByPort(taken, "tcp"), -1);
    EXPECT_EQ(d.GetErrorText(), "bind(): Cannot bind to socket");
    EXPECT_EQ(d.GetOwnSocket(), 0);
}

TEST(TcpSocket, ReadKeepsOneByteForTheTerminatingZero) {
    int port = 0;
    kxwin::CTcpSocket server;
    int listening = server.CreateByPort(port, "tcp");
    ASSERT_GT(listening, 0);
    kxwin::CTcpSocket client;
    int s = client.ConnectByPort("127.0.0.1", port);
    ASSERT_GT(s, 0) << client.GetErrorText();
    int peer = net::acceptConnection(listening);
    std::string data(2000, 'a');
    ASSERT_EQ(client.Write(s, data.data(), static_cast<int>(data.size())), 2000);
    // Every byte waits before the read, so only the buffer limits it.
    int waiting = 0;
    // Data may arrive in parts, so the count is polled again, for at most 300 rounds of up to 100
    // ms each.
    for (int i = 0; i < 300 && waiting < 2000; ++i) {
        pollfd p{peer, POLLIN, 0};
        ::poll(&p, 1, 100);
        ASSERT_EQ(::ioctl(peer, FIONREAD, &waiting), 0);
    }
    ASSERT_EQ(waiting, 2000);
    // Read is told 1024 of the 1030 bytes: at most 1023 of data plus the zero, whose last possible
    // place is index 1023. Index 1024 must therefore keep its 'z'.
    std::vector<char> buf(1030, 'z');
    int n = server.Read(peer, buf.data(), 1024);
    EXPECT_GT(n, 0);
    EXPECT_LE(n, 1023);
    EXPECT_EQ(buf[static_cast<size_t>(n)], '\0');
    EXPECT_EQ(buf[1024], 'z');

    // A failing receive leaves the buffer alone.
    std::memset(buf.data(), 'q', buf.size());
    EXPECT_LT(server.Read(-1, buf.data(), 1024), 0);
    EXPECT_EQ(server.GetErrorText(), "recv(): Error while receiving data");
    EXPECT_EQ(buf[0], 'q');
    client.Close(s);
    server.Close(peer);
}

// A send that takes only part of the data is continued with the rest, in order.
TEST(TcpSocket, WriteGoesOnUntilEveryByteIsOut) {
    int port = 0;
    kxwin::CTcpSocket server;
    int listening = server.CreateByPort(port, "tcp");
    ASSERT_GT(listening, 0);
    kxwin::CTcpSocket client;
    int s = client.ConnectByPort("127.0.0.1", port);
    ASSERT_GT(s, 0);
    int peer = net::acceptConnection(listening);
    std::string data(4 << 20, '\0');
    // The pattern repeats every 23 bytes, so a lost or repeated block shows up in the comparison:
    // 4096 % 23 is 2, which would shift the letters by two.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('a' + i % 23);
    std::string got;
    // 4 MiB is more than socket buffers usually hold, so without a concurrent reader a blocking
    // Write could wait forever.
    std::thread reader([&] { got = readAll(peer); });
    EXPECT_EQ(client.Write(s, data.data(), static_cast<int>(data.size())),
              static_cast<int>(data.size()));
    client.Close(s);
    reader.join();
    // Comparing to a bool keeps a failure from printing both 4 MiB strings.
    EXPECT_EQ(got == data, true);
    // Writing to a connection the peer has closed fails with the send text.
    server.Close(peer);
    int s2 = client.ConnectByPort("127.0.0.1", port);
    int peer2 = net::acceptConnection(listening);
    server.Close(peer2);
    int rc = 0;
    // The first writes after the peer's close can still succeed, because the kernel accepts the
    // data before the reset comes back; hence up to 50 tries.
    for (int i = 0; i < 50 && rc >= 0; ++i) rc = client.Write(s2, data.data(), 65536);
    EXPECT_LT(rc, 0);
    EXPECT_EQ(client.GetErrorText(), "send(): Error while sending data");
    EXPECT_GE(net::lastSocketError(), 10000);
    client.Close(s2);
}
