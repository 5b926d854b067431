// tandle as other programs use it: loaded with dlopen and called through its exports, its
// socket notices arriving on a window of the program's own window system.
#include <dirent.h>
#include <fcntl.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "platform/base/clock.h"
#include "platform/eventlog/eventlog.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/window.h"
#include "tests/agent/agent_fixture.h"
#include "tests/protocol/password/passkey_vectors.h"
#include "tests/support/loaded_library.h"

namespace {

namespace ui = platform::ui;
namespace ev = platform::eventlog;

// Loads the tandle library into the test process, looks up its exports by name and calls them
// through function pointers. The socket tests connect a client to a server over localhost; notices
// reach a NoticeWindow only while waitFor pumps the message queue, and accept and receive follow
// the notice that announces them. Results below 10,000 are sockets or byte counts, higher ones
// error numbers, and several tests guard that border. The rest compares password results with
// shared vectors and reads back the events vnerror logged.
constexpr const char* kLibrary = "agenttools/tandle/libtandle.so";
std::string libraryPath() { return kxtest::builtProgram(kLibrary); }

// The signatures are written out by hand and a lookup by name cannot check them, so a change to an
// export must be repeated here. No pointer may be called before load() has run.
struct Tandle : kxtest::LoadedLibrary {
    // This one returns unsigned while the other socket calls return int, which is why its results
    // are compared with constants such as 10061u.
    unsigned (*open)(const char*, const char*);
    int (*server)(int, unsigned, const char*);
    int (*accept)(int);
    int (*send)(int, const char*, int);
    int (*receive)(int, char*, int);
    int (*close)(int);
    int (*clean)();
    int (*vnerror)(char*, const char*, const char*, const char*, const char*);
    int (*vn_passwd)(const char*, char*);
    void (*createPasskey)(const char*, unsigned, char*);
    int (*passgen)(char*, unsigned, char*);
    int (*endianLittle)(int);
    void (*endianSwap)(void*, int, int);

    void load() {
        openLibrary(kLibrary);
        get(open, "net_open");
        get(server, "net_server");
        get(accept, "net_accept");
        get(send, "net_send");
        get(receive, "net_receive");
        get(close, "net_close");
        get(clean, "net_clean");
        get(vnerror, "vnerror");
        get(vn_passwd, "vn_passwd");
        get(createPasskey, "CreatePasskey");
        get(passgen, "passgen");
        get(endianLittle, "endianLittle");
        get(endianSwap, "endianSwap");
    }
};

// The same number goes to net_server and to the window's handler; if they differed, no notice
// would be recorded.
constexpr int kSocketMessage = ui::WM_USER + 7;

// A window of the program that hears the socket notices: (socket, event, error).
struct NoticeWindow : ui::Window {
    struct Notice {
        int socket, event, error;
    };
    std::vector<Notice> notices;
    NoticeWindow() {
        onMessage(kSocketMessage, [this](ui::WParam w, ui::LParam l) -> ui::LParam {
            // The wParam carries the socket; the lParam carries the event in its low 16 bits and
            // the error in the next 16. For example 0x274D0008 splits into event 8 and error
            // 10061.
            notices.push_back({static_cast<int>(w), static_cast<int>(l & 0xFFFF),
                               static_cast<int>((l >> 16) & 0xFFFF)});
            return 0;
        });
    }
    // Pumps the queue until a notice of `event` on `socket` came; false after 5 s.
    bool waitFor(int socket, int event) {
        // Recorded notices are searched before each pump and are never removed, so one that
        // arrived during an earlier wait still counts. For the same reason a second wait for the
        // same socket and event returns at once. The error part is not looked at.
        for (int i = 0; i < 100; ++i) {
            for (const auto& n : notices)
                if (n.socket == socket && n.event == event) return true;
            ui::MessageQueue::instance().pumpOne(50);
        }
        return false;
    }
};

class TandleTest : public ::testing::Test {
protected:
    void SetUp() override {
        install_ = kxtest::makeAgentInstall();
        t_.load();
    }
    void TearDown() override {
        // This also runs when an assertion ended the test early. After a test that called
        // net_clean itself it is a second call.
        if (t_.clean) t_.clean();
    }
    // Declared before t_, so it is destroyed after it and the install outlasts the library object.
    kxtest::AgentInstall install_;
    Tandle t_;
};

// The count includes "." and ".." and the descriptor opendir itself uses, so only the difference
// between two calls means anything.
std::size_t openDescriptors() {
    std::size_t n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d)) ++n;
        closedir(d);
    }
    return n;
}

TEST(TandleLibrary, ExportsExactlyItsThirteenNames) {
    // RTLD_NOW resolves every function at load time, so an unresolved one fails here and not at
    // some later call.
    void* lib = dlopen(libraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    std::FILE* p = popen(("nm -D --defined-only " + libraryPath()).c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::set<std::string> names;
    char line[512];
    while (std::fgets(line, sizeof line, p)) {
        char address[64], kind[8], name[256];
        // A defined symbol is printed as address, kind and name; lines without all three are
        // passed over. The widths are one less than the arrays to leave room for the terminating
        // null.
        if (std::sscanf(line, "%63s %7s %255s", address, kind, name) == 3) names.insert(name);
    }
    // A failed nm shows up here as a non-zero status, not as a puzzling empty set of names.
    ASSERT_EQ(pclose(p), 0);
    EXPECT_EQ(names, (std::set<std::string>{"CreatePasskey", "endianLittle", "endianSwap",
                                            "net_accept", "net_clean", "net_close", "net_open",
                                            "net_receive", "net_send", "net_server", "passgen",
                                            "vn_passwd", "vnerror"}));
    dlclose(lib);
}

TEST_F(TandleTest, ServesConnectsAndMovesTwentyThousandBytesWholeInPiecesBelowTenThousand) {
    NoticeWindow window;
    const int listening = t_.server(window.handle(), kSocketMessage, "vnagent");
    ASSERT_GE(listening, 0);
    ASSERT_LT(listening, 10000);
    const unsigned client = t_.open("localhost", "vnagent");
    ASSERT_LT(client, 10000u);

    // Event 8 on the listening socket announces the waiting connection, so accept is called only
    // after it.
    ASSERT_TRUE(window.waitFor(listening, 8));
    const int served = t_.accept(listening);
    ASSERT_GE(served, 0);
    ASSERT_LT(served, 10000);

    std::string sent(20000, '\0');
    // The letters run a, h, o, v, c and so on, repeating every 26 bytes. A full piece of 9,999
    // bytes is no multiple of 26, so a piece lost or out of place breaks the pattern.
    for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>('a' + i * 7 % 26);
    std::vector<int> pieces;
    // One call may take less than it is offered, so the loop goes on from where the last piece
    // ended. 20,000 bytes need at least three calls, for example 9,999, 9,999 and 2.
    for (std::size_t done = 0; done < sent.size();) {
        const int n = t_.send(static_cast<int>(client), sent.data() + done,
                              static_cast<int>(sent.size() - done));
        ASSERT_GT(n, 0);
        ASSERT_LT(n, 10000);
        pieces.push_back(n);
        done += static_cast<std::size_t>(n);
    }
    EXPECT_EQ(pieces.front(), 9999);

    // The accepted connection notifies the same window.
    ASSERT_TRUE(window.waitFor(served, 1));
    std::string got;
    std::vector<char> buffer(sent.size());
    // Received pieces need not match the sent ones, so they are joined until the full length is
    // there. This also empties the connection, so that the receive after the close can return 0.
    while (got.size() < sent.size()) {
        const int n = t_.receive(served, buffer.data(), static_cast<int>(buffer.size()));
        ASSERT_GT(n, 0);
        ASSERT_LE(n, 9999);
        got.append(buffer.data(), static_cast<std::size_t>(n));
    }
    EXPECT_EQ(got, sent);

    // The peer's close reads as a receive of 0.
    EXPECT_EQ(t_.close(static_cast<int>(client)), 0);
    EXPECT_EQ(t_.receive(served, buffer.data(), 10), 0);
    EXPECT_EQ(t_.close(served), 0);
    EXPECT_EQ(t_.close(listening), 0);
    EXPECT_EQ(t_.clean(), 0);
}

TEST_F(TandleTest, FailuresReturnErrorNumbersAndLeaveNoSocketBehind) {
    NoticeWindow window;
    // Taken after the window exists, so descriptors opened for the window are not mistaken for
    // leaked sockets.
    const std::size_t before = openDescriptors();
    EXPECT_GE(t_.open("localhost", "nosuch"), 10000u);
    EXPECT_GE(t_.server(window.handle(), kSocketMessage, "nosuch"), 10000);
    // vngui is listed but nobody listens there.
    EXPECT_EQ(t_.open("localhost", "vngui"), 10061u);
    EXPECT_GE(t_.open("no-such-host.invalid", "vnagent"), 10000u);
    EXPECT_GE(t_.accept(-1), 10000);
    char b[4];
    EXPECT_GE(t_.receive(-1, b, 4), 10000);
    EXPECT_GE(t_.send(-1, "x", 1), 10000);
    EXPECT_GE(t_.close(-1), 10000);
    EXPECT_EQ(openDescriptors(), before);
}

TEST_F(TandleTest, ASocketNumberedTenThousandOrMoreIsClosedAndReportedAsTooManySockets) {
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < 10100)
        GTEST_SKIP() << "descriptor limit " << limit.rlim_max;
    // Only the soft limit is changed; this copy restores it at the end, as the limit holds for the
    // whole test process.
    const rlimit saved = limit;
    limit.rlim_cur = 10100;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
    // Every number below 10,000 is taken.
    const int null = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(null, 0);
    std::vector<int> held;
    // dup gives the lowest free number, so repeating it fills every gap below 10,000 and the
    // library's next socket must land above.
    for (int fd = dup(null); fd >= 0 && fd < 10000; fd = dup(null)) held.push_back(fd);
    const int next = dup(null);
    ASSERT_GE(next, 10000);
    ::close(next);

    EXPECT_EQ(t_.open("localhost", "vnagent"), 10024u);
    NoticeWindow window;
    EXPECT_EQ(t_.server(window.handle(), kSocketMessage, "vnagent"), 10024);
    // As dup takes the lowest free number, a socket left open by either call would occupy `next`
    // and this number would be higher.
    const int again = dup(null);
    EXPECT_EQ(again, next);  // the sockets were closed
    ::close(again);

    for (int fd : held) ::close(fd);
    ::close(null);
    setrlimit(RLIMIT_NOFILE, &saved);
}

TEST_F(TandleTest, PasswordSchemeGivesTheSharedVectors) {
    for (const auto& v : kxtest::kPasskeyVectors) {
        std::string text = v.password;
        // Only passwords of 1 to 16 characters without a space go through vn_passwd; the others
        // are checked by the two passkey calls below.
        if (text.size() <= 16 && text.find(' ') == std::string::npos && !text.empty()) {
            char stored[17] = {};
            EXPECT_EQ(t_.vn_passwd(v.password, stored), 1);
            EXPECT_STREQ(stored, v.stored) << v.password;
        }
        char key[33] = {};
        // The passkey is made twice, here from the stored form and below from the clear password,
        // and both must give the same vector.
        t_.createPasskey(v.stored, v.challenge, key);
        EXPECT_STREQ(key, v.passkey) << v.password;
        char clear[64] = {};
        // passgen takes a pointer to writable characters, so it gets a copy and not the shared
        // vector.
        std::snprintf(clear, sizeof clear, "%s", v.password);
        char fromClear[33] = {};
        EXPECT_EQ(t_.passgen(clear, v.challenge, fromClear), 1);
        EXPECT_STREQ(fromClear, v.passkey) << v.password;
    }
    unsigned char b[4] = {1, 2, 3, 4};
    // The bytes 1 2 3 4 become 2 1 4 3: each pair is reversed and the pairs keep their places.
    // Both arguments are 2, so this case does not tell their order apart.
    t_.endianSwap(b, 2, 2);
    EXPECT_EQ(std::string(b, b + 4), std::string("\x02\x01\x04\x03"));
    const int one = 1;
    // The first byte of an int holding 1 is 1 on a little-endian host and 0 on a big-endian one,
    // so the expected value fits either.
    EXPECT_EQ(t_.endianLittle(1), *reinterpret_cast<const unsigned char*>(&one));
}

TEST_F(TandleTest, VnerrorWritesItsTextWithoutSeverityUnderItsOwnCategories) {
    // With a detail the text is the message, the detail and the last argument in brackets; with an
    // empty detail the brackets go too.
    struct Case {
        const char* severity;
        const char* detail;
        const char* text;
        ev::EventType type;
        unsigned id;
        int category;
    } cases[] = {
        {"INFORMATION", "started", "Agent note started (TANDLE: test)", ev::EventType::information,
         0x40000004u, 1},
        {"WARNING", "", "Agent note TANDLE: test", ev::EventType::warning, 0x80000005u, 2},
        {"CRITICAL", "lost", "Agent note lost (TANDLE: test)", ev::EventType::error, 0xC0000006u, 3},
    };
    for (const auto& c : cases) {
        char out[256];
        EXPECT_EQ(t_.vnerror(out, c.severity, "Agent note", c.detail, "TANDLE: test"), 1);
        EXPECT_STREQ(out, c.text);
    }
    char out[256];
    // The severity must be in capitals: in small letters the call returns 0 and logs no event, yet
    // still writes the text.
    EXPECT_EQ(t_.vnerror(out, "warning", "Agent note", "", "TANDLE: test"), 0);
    EXPECT_STREQ(out, "Agent note TANDLE: test");
    // A text longer than the caller's buffer is cut there; the event keeps it whole.
    const std::string longDetail(400, 'x');
    // The full text has 2 + 400 + 4 = 406 characters. The buffer receives 255 and a null at index
    // 255, so the filler at index 256 must survive.
    char guarded[300];
    std::fill(std::begin(guarded), std::end(guarded), '#');
    EXPECT_EQ(t_.vnerror(guarded, "WARNING", "m", longDetail.c_str(), "t"), 1);
    EXPECT_EQ(std::string(guarded).size(), 255u);
    EXPECT_EQ(guarded[256], '#');

    auto events = ev::readEvents(ev::Log::application);
    // Three cases and the long text make four events; the small-letter call adds none. The count
    // is asserted because the loop below indexes by it.
    ASSERT_EQ(events.size(), std::size(cases) + 1);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(events[i].source, "torvel");
        EXPECT_EQ(events[i].text, cases[i].text);
        EXPECT_EQ(events[i].type, cases[i].type);
        EXPECT_EQ(events[i].eventId, cases[i].id);
        EXPECT_EQ(events[i].category, cases[i].category);
    }
    EXPECT_EQ(events.back().text, "m " + longDetail + " (t)");
}

}  // namespace
