// Run-time control commands on an emulated pair: each changes what the controllers show,
// and bad commands are refused with a reason and change nothing.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <utility>

#include "sim/control/control.h"
#include "sim/control/control_server.h"

namespace kxsim {
namespace {

TEST(RunTimeControl, CommandsChangeThePair) {
    ControllerPair pair;
    // Both lambdas look the value up again on each call and return a copy, so a check made after a
    // command sees what that command did.
    auto disk = [&] { return pair.with([](Subsystem& s) { return s.findDevice("DISK20100")->failed; }); };
    auto charge = [&](int c) { return pair.with([c](Subsystem& s) { return s.controllers[c].batteryCharge; }); };

    // The disk's name is taken in any case, and the reply gives it in capitals.
    EXPECT_EQ(runControlCommand(pair, "fail disk20100"), "ok DISK20100 failed");
    EXPECT_TRUE(disk());
    EXPECT_EQ(runControlCommand(pair, "restore DISK20100"), "ok DISK20100 good");
    EXPECT_FALSE(disk());

    EXPECT_EQ(runControlCommand(pair, "gone 0"), "ok controller 0 command LUN gone");
    EXPECT_TRUE(pair.faults(0).accessDeviceGone);
    EXPECT_EQ(runControlCommand(pair, "return 0"), "ok controller 0 command LUN back");
    EXPECT_FALSE(pair.faults(0).accessDeviceGone);

    EXPECT_EQ(runControlCommand(pair, "battery 1 low"), "ok controller 1 battery low");
    EXPECT_EQ(charge(1), kBatteryLowText);
    // The change must also reach the command line: controller 0 shows the battery text of
    // controller 1 as that of its partner. Dereferencing the reply relies on controller 0 running.
    EXPECT_NE(pair.execute(0, "sho other")->find(kBatteryLowText), std::string::npos);
    EXPECT_EQ(runControlCommand(pair, "battery 1 failed"), "ok controller 1 battery failed");
    EXPECT_EQ(charge(1), kBatteryFailedText);

    // The refused command is matched without regard to case and is stored for one controller: the
    // same initialize on controller 1 must not meet this refusal.
    EXPECT_EQ(runControlCommand(pair, "refuse 0 Initialize"), "ok controller 0 refuses initialize");
    EXPECT_NE(pair.execute(0, "initialize DISK10000")->find("Error"), std::string::npos);
    // Looks for the text of the injected refusal instead of "Error", so the check holds even if
    // the disk can't be initialized for some other reason.
    EXPECT_EQ(pair.execute(1, "initialize DISK10000")->find("Command refused"), std::string::npos);
    EXPECT_EQ(runControlCommand(pair, "accept 0"), "ok controller 0 takes every command");
    EXPECT_EQ(pair.faults(0).refusedCommand, "");
    EXPECT_EQ(runControlCommand(pair, "reserve 1"), "ok controller 1 reserved");
    EXPECT_TRUE(pair.faults(1).reservationConflict);
    EXPECT_FALSE(pair.faults(0).reservationConflict);
    EXPECT_EQ(runControlCommand(pair, "unreserve 1"), "ok controller 1 not reserved");
    EXPECT_FALSE(pair.faults(1).reservationConflict);

    EXPECT_EQ(runControlCommand(pair, "stop 1"), "ok controller 1 stopped");
    EXPECT_EQ(pair.state(1), RunState::ShutDown);
    // Starting a controller that already runs leaves it running. The stopped one, below, goes to
    // Restarting first and is not Running at once.
    EXPECT_EQ(runControlCommand(pair, "start 0"), "ok controller 0 running");
    EXPECT_EQ(pair.state(0), RunState::Running);
    EXPECT_EQ(runControlCommand(pair, "start 1"), "ok controller 1 starting");
    EXPECT_EQ(pair.state(1), RunState::Restarting);
}

TEST(RunTimeControl, BadCommandsAreRefused) {
    ControllerPair pair;
    const Subsystem before = pair.snapshot();
    for (const char* line : {"", "fail", "fail DISK90900", "gone 2", "gone x", "battery 0",
                             "battery 0 purple", "explode 0", "stop"}) {
        const std::string reply = runControlCommand(pair, line);
        // rfind with position 0 tests for a prefix: it gives 0 only when the reply starts with
        // "error: ".
        EXPECT_EQ(reply.rfind("error: ", 0), 0u) << line << ": " << reply;
    }
    EXPECT_EQ(pair.snapshot().controllers[0].batteryCharge, before.controllers[0].batteryCharge);
    EXPECT_EQ(pair.state(0), RunState::Running);
}

// A client of the control socket, as a test script or another program is.
class ControlClient {
public:
    // A constructor can't return a failure, so the outcome is kept for connected(), which tests
    // must check before they send. The copy takes in the terminating null, so the path must be
    // shorter than sun_path.
    explicit ControlClient(const std::string& path) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        connected_ = fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~ControlClient() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool connected() const { return connected_; }
    // With MSG_NOSIGNAL, sending to a closed connection fails this assertion instead of ending the
    // test process with SIGPIPE.
    void send(const std::string& text) { ASSERT_EQ(::send(fd_, text.data(), text.size(), MSG_NOSIGNAL), ssize_t(text.size())); }
    // The next reply line without its end, or what came before the server closed (or fell
    // silent for 5 s).
    std::string line() {
        for (;;) {
            // Text already received is searched before the socket is read, because one read may
            // bring several lines or part of one. The line end is erased along with the line.
            if (const std::size_t end = pending_.find('\n'); end != std::string::npos) {
                std::string out = pending_.substr(0, end);
                pending_.erase(0, end + 1);
                return out;
            }
            pollfd p{fd_, POLLIN, 0};
            // On timeout or error the unfinished text is handed out and pending_ is left empty, so
            // the same text is not returned twice. The end of the connection, where read gives 0,
            // is treated alike.
            if (::poll(&p, 1, 5000) <= 0) return std::exchange(pending_, {});
            char buffer[256];
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0) return std::exchange(pending_, {});
            pending_.append(buffer, static_cast<std::size_t>(n));
        }
    }
    // What arrived without a line end asked for.
    std::string unasked() {
        // The zero timeout looks only at what has already arrived and never waits. The bytes read
        // here are not put into pending_, so a later line() won't see them; call this after the
        // expected replies have been taken.
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0) return pending_;
        char buffer[256];
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        return pending_ + (n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : "");
    }

private:
    int fd_ = -1;
    bool connected_ = false;
    std::string pending_;
};

// Each bad line on the control socket gets exactly one reply line naming what is wrong, and
// changes nothing; the connection goes on serving good lines after it.
TEST(RunTimeControl, BadLinesOnTheSocketGetOneLineEach) {
    // The test keeps its own pointer to the pair, so it can look at the controllers directly while
    // the server changes them.
    auto pair = std::make_shared<ControllerPair>();
    const Subsystem before = pair->snapshot();
    ControlServer server(pair);
    ASSERT_EQ(server.start(), 0);
    ControlClient client(server.path());
    ASSERT_TRUE(client.connected());

    struct Case {
        const char* line;
        const char* reply;
    };
    // Blanks, a tab or a lone carriage return count as an empty line. The number of arguments is
    // checked before their values: "battery 0" lacks its state although controller 0 exists, and
    // "stop 0 now" is refused although "stop 0" would be valid.
    const Case cases[] = {
        {"", "error: empty line (help lists the commands)"},
        {"   \t", "error: empty line (help lists the commands)"},
        {"\r", "error: empty line (help lists the commands)"},
        {"x", "error: unknown command x (help lists the commands)"},
        {"explode 0", "error: unknown command explode (help lists the commands)"},
        {"fail", "error: missing argument: fail DISKpttll"},
        {"restore", "error: missing argument: restore DISKpttll"},
        {"stop", "error: missing argument: stop N"},
        {"battery", "error: missing argument: battery N good|low|failed"},
        {"battery 0", "error: missing argument: battery N good|low|failed"},
        {"stop 0 now", "error: too many arguments: stop N"},
        {"help me", "error: too many arguments: help"},
        {"fail DISK90900", "error: no disk DISK90900"},
        {"gone 2", "error: no controller 2 (0 or 1)"},
        {"gone x", "error: no controller x (0 or 1)"},
        {"battery 0 purple", "error: no battery state purple: battery N good|low|failed"},
    };
    for (const Case& c : cases) {
        // Each line is answered before the next is sent. A second reply to one line would be read
        // as the answer to the following line and fail there; after the last line, unasked() would
        // find it.
        client.send(std::string(c.line) + "\n");
        EXPECT_EQ(client.line(), c.reply) << "line \"" << c.line << "\"";
    }
    EXPECT_EQ(client.unasked(), "") << "one reply line a line";

    EXPECT_EQ(pair->snapshot().controllers[0].batteryCharge, before.controllers[0].batteryCharge);
    EXPECT_EQ(pair->state(0), RunState::Running);
    EXPECT_EQ(pair->state(1), RunState::Running);
    client.send("stop 1\n");
    EXPECT_EQ(client.line(), "ok controller 1 stopped");
}

// A line longer than any command is refused with a reason before the connection is dropped.
TEST(RunTimeControl, OverlongLineIsRefusedWithAReason) {
    auto pair = std::make_shared<ControllerPair>();
    ControlServer server(pair);
    ASSERT_EQ(server.start(), 0);
    ControlClient client(server.path());
    ASSERT_TRUE(client.connected());
    // There is no line end in these 2000 bytes, so the server has to refuse on length alone,
    // without waiting for the line to finish.
    client.send(std::string(2000, 'a'));
    EXPECT_EQ(client.line(), "error: line longer than 1024 bytes");
    EXPECT_EQ(client.line(), "") << "the connection ends";
}

}  // namespace
}  // namespace kxsim
