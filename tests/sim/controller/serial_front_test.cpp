// The maintenance port, read as the window programs read a serial line: every run of text
// followed by 250 ms of silence is one text, and a command's texts are joined. The port
// serves a line of this process on the test clock, so its bursts and pauses cost no real
// time; one test runs it on its pty.
#include <gtest/gtest.h>

#include "platform/base/settings.h"
#include "platform/serial/serial_port.h"
#include "platform/serial/virtual_serial_line.h"
#include "sim/controller/serial_front.h"
#include "sim/controller/state_file.h"
#include "tests/sim/controller/reply_lines.h"
#include "tests/support/test_support.h"

using namespace kxsim;
using simtest::cutLines;
using simtest::wordsOf;

namespace {

struct Line {
    explicit Line(SerialFrontOptions o = {}, Subsystem s = defaultKxr59Subsystem())
        : pair(std::make_shared<ControllerPair>(std::move(s))), front(pair, 0, o) {
        EXPECT_TRUE(platform::attachVirtualSerialLine("COM8", front.startVirtual()));
        EXPECT_EQ(port.open("COM8"), 0);
    }
    ~Line() {
        port.close();
        front.stop();
        platform::detachVirtualSerialLine("COM8");
    }
    // Sends the command with its carriage return and collects texts until `quiet` passes
    // without a byte (the first text is waited for up to `first`).
    std::vector<std::string> command(const std::string& text, int firstMs = 2000, int quietMs = 450) {
        EXPECT_EQ(port.write(text + "\r"), 0);
        std::vector<std::string> texts;
        std::string current;
        platform::Millis deadline = platform::tickCount() + firstMs;
        char buf[512];
        for (;;) {
            const platform::SerialRead r = port.read(buf, sizeof buf, 250);
            if (r.count > 0) {
                current.append(buf, r.count);
                deadline = platform::tickCount() + quietMs;
                continue;
            }
            if (!current.empty()) texts.push_back(current);  // 250 ms of silence ends a text
            current.clear();
            if (platform::tickCount() >= deadline) break;
        }
        return texts;
    }
    std::string joined(const std::string& text) {
        std::string all;
        for (const auto& t : command(text)) all += t;
        return all;
    }
    kxtest::ManualClockScope clock;  // first in, last out: every wait below runs on it
    std::shared_ptr<ControllerPair> pair;
    SerialFront front;
    platform::SerialPort port;
};

}  // namespace

TEST(SerialFront, ShoThisSplitsIntoTheLinesTheParserReads) {
    Line line;
    const std::string reply = line.joined("sho this");
    const auto lines = simtest::nonEmpty(cutLines(reply));
    ASSERT_GT(lines.size(), 10u);
    EXPECT_EQ(lines[0], "sho this");  // the echo
    auto ctl = std::find(lines.begin(), lines.end(), "Controller:");
    ASSERT_NE(ctl, lines.end());
    const auto id = wordsOf(*(ctl + 1));
    EXPECT_EQ(id, (std::vector<std::string>{"KXR59", "ZG80900183", "Firmware", "V86P-0,", "Hardware", "E01"}));
    EXPECT_EQ(lines.back(), "KXR59>");
    EXPECT_EQ(reply.substr(reply.size() - 7), "KXR59> ");
    // What came over the line is the pair's reply after the echo.
    EXPECT_EQ(reply, "sho this\r\n" + *line.pair->execute(0, "sho this"));
}

TEST(SerialFront, ChangesShowInTheNextScanAndRefusalsChangeNothing) {
    Line line;
    auto free = [&] {
        for (const auto& l : cutLines(line.joined("sho device full"))) {
            const auto w = wordsOf(l);
            if (!w.empty() && w[0] == "DISK20100") return w.size() == 5;
        }
        return false;
    };
    EXPECT_TRUE(free());
    EXPECT_EQ(line.joined("add spare DISK20100").find("Error"), std::string::npos);
    EXPECT_FALSE(free());
    const std::string before = stateText(line.pair->snapshot());
    const std::string refused = line.joined("add unit D9 DISK20100");
    EXPECT_NE(refused.find("\r\nError 2030: DISK20100 is already used by SPARESET\r\n"), std::string::npos);
    EXPECT_EQ(stateText(line.pair->snapshot()), before);
    const auto record = line.pair->commands();
    ASSERT_EQ(record.size(), 4u);
    EXPECT_EQ(record[1].text, "add spare DISK20100");
    EXPECT_EQ(record[1].front, "serial");
}

TEST(SerialFront, BurstsCloserThan250MsMakeOneTextAndLongerGapsSplitIt) {
    SerialFrontOptions o;
    o.burstBytes = 200;
    o.burstGap = 30;
    Line line(o);
    const auto one = line.command("show release_version");
    EXPECT_EQ(one.size(), 1u);

    o.burstGap = 400;
    line.front.setOptions(o);
    const auto texts = line.command("sho connection full");
    EXPECT_GT(texts.size(), 1u);
    std::string all;
    for (const auto& t : texts) all += t;
    EXPECT_EQ(all, "sho connection full\r\n" + *line.pair->execute(0, "sho connection full"));

    // Without echo and prompt only the reply itself comes.
    o = SerialFrontOptions{};
    o.echo = false;
    o.prompt = false;
    line.front.setOptions(o);
    EXPECT_EQ(line.joined("show release_version"), "Release V86P\r\n\r\n");
}

TEST(SerialFront, InjectedFaultsAreSeenOnTheLine) {
    platform::overrideSetting("KX_WAIT_SimControllerRestart", "1500");
    Line line;
    Faults f;
    f.silent = true;
    line.pair->setFaults(0, f);
    EXPECT_TRUE(line.command("sho this", 600, 300).empty());

    f = Faults{};
    f.cutShort = true;
    line.pair->setFaults(0, f);
    std::string cut;
    for (const auto& t : line.command("sho this", 2000, 300)) cut += t;
    EXPECT_NE(cut.find("Controller:"), std::string::npos);
    EXPECT_EQ(cut.find("KXR59> "), std::string::npos);
    EXPECT_EQ(cut.find("Battery:"), std::string::npos);

    // A restart: the line is quiet until the controller runs again.
    line.pair->setFaults(0, Faults{});
    const auto restart = line.command("restart this", 2000, 300);
    ASSERT_EQ(restart.size(), 1u);
    EXPECT_EQ(restart[0], "restart this\r\n");
    EXPECT_TRUE(line.command("sho this", 100, 100).empty());
    platform::sleepMs(1500);
    EXPECT_NE(line.joined("sho this").find("Controller:"), std::string::npos);

    // A restart that never comes back.
    f = Faults{};
    f.neverReturns = true;
    line.pair->setFaults(0, f);
    line.command("restart this", 300, 100);
    platform::sleepMs(1600);
    EXPECT_TRUE(line.command("sho this", 300, 100).empty());
    EXPECT_EQ(line.pair->state(0), RunState::Dead);
    EXPECT_EQ(line.pair->commands().back().text, "sho this");
}

// The port as kxsim runs it, on its pty in real time: echo, reply and prompt come back.
TEST(SerialFront, OnItsPtyTheCommandIsEchoedAndAnswered) {
    auto pair = std::make_shared<ControllerPair>(defaultKxr59Subsystem());
    SerialFrontOptions o;
    o.burstBytes = 4096;
    o.burstGap = 0;
    SerialFront front(pair, 0, o);
    ASSERT_EQ(front.start(), 0);
    platform::SerialPort port;
    ASSERT_EQ(port.open(front.devicePath()), 0);
    ASSERT_EQ(port.write("sho this\r"), 0);
    std::string got;
    const std::string want = "sho this\r\n" + *pair->execute(0, "sho this");
    char buf[512];
    while (got.size() < want.size()) {
        const platform::SerialRead r = port.read(buf, sizeof buf, 5000);
        if (r.count == 0) break;
        got.append(buf, r.count);
    }
    EXPECT_EQ(got, want);
    port.close();
    front.stop();
}
