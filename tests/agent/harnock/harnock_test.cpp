// harnock as other programs use it: loaded as a shared library, called through its exports.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/eventlog/eventlog.h"
#include "tests/agent/agent_fixture.h"
#include "tests/support/loaded_library.h"

namespace {

// The tests call through these pointer types, so each must match the signature of the export that
// load() binds to it.
struct Harnock : kxtest::LoadedLibrary {
    int (*createByService)(const char*, const char*);
    int (*createByPort)(int*, const char*);
    int (*connectByService)(const char*, const char*);
    int (*connectByPort)(const char*, int);
    int (*accept)(int, char**, char*);
    int (*close)(int);
    int (*read)(int, char*, int);
    int (*write)(int, const char*, int);
    int (*endianLittle)(int);
    void (*endianSwap)(void*, int, int);

    // The pointers have no initial value, so no export may be called before this has run.
    void load() {
        openLibrary("agent/harnock/libharnock.so");
        get(createByService, "socketCreateByService");
        get(createByPort, "socketCreateByPort");
        get(connectByService, "socketConnectByService");
        get(connectByPort, "socketConnectByPort");
        get(accept, "socketAccept");
        get(close, "socketClose");
        get(read, "socketRead");
        get(write, "socketWrite");
        get(endianLittle, "endianLittle");
        get(endianSwap, "endianSwap");
    }
};

class HarnockTest : public ::testing::Test {
protected:
    void SetUp() override {
        install_ = kxtest::makeAgentInstall();
        h_.load();
    }
    // Accepts one connection on `listening` and reads until `expected` bytes arrived.
    std::thread receiver(int listening, std::string& peer, std::string& address, std::string& got,
                         std::size_t expected) {
        // The thread writes into the caller's strings by reference, so they must outlive it and be
        // read after join().
        return std::thread([=, this, &peer, &address, &got] {
            char* name = nullptr;
            char dotted[16] = {};
            int s = h_.accept(listening, &name, dotted);
            // A failed accept leaves the strings empty, so the test's comparisons report it.
            if (s < 0) return;
            peer = name ? name : "";
            std::free(name);
            address = dotted;
            char buf[4096];
            // A stream read may return any part of what was sent, and 10000 bytes need at least
            // three reads of 4096.
            while (got.size() < expected) {
                int n = h_.read(s, buf, sizeof buf);
                if (n <= 0) break;
                got.append(buf, static_cast<std::size_t>(n));
            }
            h_.close(s);
        });
    }
    kxtest::AgentInstall install_;
    Harnock h_;
};

std::string pattern(std::size_t n) {
    std::string s(n, '\0');
    // Letters step by 7 (A, H, O), and i / 251 shifts the sequence every 251 bytes. At i = 251 the
    // sum is 1758, which modulo 26 is 16 and gives Q, where the plain step would give P. This
    // helps a misplaced block show up.
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('A' + (i * 7 + i / 251) % 26);
    return s;
}

TEST_F(HarnockTest, ServesAndConnectsByServiceNameAndMovesTenThousandBytesWhole) {
    int listening = h_.createByService("vnagent", "tcp");
    ASSERT_GE(listening, 0);
    const std::string sent = pattern(10000);
    std::string peer, address, got;
    std::thread t = receiver(listening, peer, address, got, sent.size());
    int c = h_.connectByService("localhost", "vnagent");
    ASSERT_GE(c, 0);
    EXPECT_EQ(h_.write(c, sent.data(), static_cast<int>(sent.size())), 10000);
    // The receiver stops on the byte count, not on the end of the stream, so c can stay open until
    // it has finished.
    t.join();
    h_.close(c);
    h_.close(listening);
    EXPECT_EQ(got, sent);
    EXPECT_EQ(address, "127.0.0.1");
    EXPECT_FALSE(peer.empty());
}

TEST_F(HarnockTest, ServesAndConnectsByPort) {
    int port = kxtest::freeTcpPort();
    int listening = h_.createByPort(&port, "tcp");
    ASSERT_GE(listening, 0);
    std::string peer, address, got;
    std::thread t = receiver(listening, peer, address, got, 5);
    int c = h_.connectByPort("127.0.0.1", port);
    ASSERT_GE(c, 0);
    EXPECT_EQ(h_.write(c, "hello", 5), 5);
    t.join();
    h_.close(c);
    h_.close(listening);
    EXPECT_EQ(got, "hello");
}

TEST_F(HarnockTest, PortZeroTakesTheFirstFreePortFrom1025) {
    int first = 0;
    // The port argument goes both ways: zero asks for a search, and the port chosen is stored back
    // into it.
    int a = h_.createByPort(&first, "tcp");
    ASSERT_GE(a, 0);
    EXPECT_GE(first, 1025);
    EXPECT_LE(first, 4999);
    // While the first is held, the next one is another port of the range.
    int second = 0;
    int b = h_.createByPort(&second, "tcp");
    ASSERT_GE(b, 0);
    EXPECT_NE(second, first);
    EXPECT_GE(second, 1025);
    EXPECT_LE(second, 4999);
    // The port really listens.
    int c = h_.connectByPort("127.0.0.1", second);
    EXPECT_GE(c, 0);
    h_.close(c);
    h_.close(a);
    h_.close(b);
}

TEST_F(HarnockTest, FailuresReturnTheirCodeAndWriteOneWarning) {
    namespace ev = platform::eventlog;
    int port = kxtest::freeTcpPort();  // nobody listens there
    // The calls run while the array is initialised, in element order, so event i belongs to case
    // i.
    struct Case {
        int result;
        int expected;
        const char* text;
    } cases[] = {
        {h_.createByService("nosuch", "tcp"), -1,
         "WARNING:  - Cannot find service: nosuch, error="},
        {h_.connectByPort("127.0.0.1", port), -4, "WARNING: Socket error - connect(): Error="},
        {h_.connectByPort("no-such-host.invalid", port), -3,
         "WARNING: Socket error - gethostbyname(): Error="},
    };
    auto events = ev::readEvents(ev::Log::application);
    // Exactly one event per failure; this must hold before events[i] is indexed below.
    ASSERT_EQ(events.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(cases[i].result, cases[i].expected) << i;
        EXPECT_EQ(events[i].source, "torvel");
        EXPECT_EQ(events[i].type, ev::EventType::warning);
        EXPECT_EQ(events[i].eventId, 0x80000005u);
        EXPECT_EQ(events[i].category, 2);
        // rfind with position 0 is a prefix test, which leaves the error details after the prefix
        // open.
        EXPECT_EQ(events[i].text.rfind(cases[i].text, 0), 0u) << events[i].text;
    }
    EXPECT_NE(events[0].text.find("(getservbyname())"), std::string::npos);
    EXPECT_NE(events[1].text.find("(VN_SOCKET: socketConnectByPort)"), std::string::npos);

    // A busy port cannot be bound; connecting by service to a port without a listener
    // names the host and the service.
    int held = 0;
    int a = h_.createByPort(&held, "tcp");
    ASSERT_GE(a, 0);
    // A copy goes in because the export takes a pointer and may write to it.
    int again = held;
    EXPECT_EQ(h_.createByPort(&again, "tcp"), -4);
    EXPECT_EQ(h_.connectByService("localhost", "vnagent"), -4);
    events = ev::readEvents(ev::Log::application);
    // Just the newest event is checked, since the busy port above may have logged its own before
    // it.
    ASSERT_FALSE(events.empty());
    EXPECT_NE(events.back().text.find("Unable to connect to localhost (vnagent) - service unavailable"),
              std::string::npos);
    h_.close(a);
}

TEST_F(HarnockTest, ByteOrderExports) {
    unsigned char b[4] = {1, 2, 3, 4};
    // The second argument is the element width and the third the count: one 4-byte element turns
    // 1,2,3,4 round, while four 1-byte elements would stay as they are.
    h_.endianSwap(b, 4, 1);
    EXPECT_EQ(b[0], 4);
    EXPECT_EQ(b[3], 1);
    int one = 1;
    // The expected value comes from the host itself: the lowest-addressed byte of an int 1 is 1 on
    // a little-endian machine.
    EXPECT_EQ(h_.endianLittle(1), *reinterpret_cast<unsigned char*>(&one) == 1 ? 1 : 0);
}

}  // namespace
