// torvel's subsystem monitor as it runs: torvel and kxsim as processes, the hardware changed
// through kxsim's control socket, the agent's notices caught by a TCP listener standing for
// a client host and by snmptrapd.
#include <signal.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <sstream>

#include "agent/vn_agent/agent_files.h"
#include "platform/eventlog/eventlog.h"
#include "tests/agent/agent_client.h"
#include "tests/agent/agent_fixture.h"
#include "tests/agent/agent_process.h"
#include "tests/agent/vn_monitor/trap_receiver.h"
#include "tests/protocol/password/passkey_vectors.h"

namespace {

namespace ev = platform::eventlog;
using kxtest::Client;
using kxtest::eventually;
using kxtest::kEoM;

// One vector serves both ends of the login: its stored form goes into the agent's configuration in
// SetUp, its password is what forcePoll logs in with. The two must come from the same vector.
const kxtest::PasskeyVector& kVector = kxtest::kPasskeyVectors[2];

// Matches a substring, so a test can count a whole line or just a tag that several lines share.
// The count covers the log so far, not what was added since the last call.
std::vector<std::string> events(const std::string& part) {
    std::vector<std::string> out;
    for (const auto& e : ev::readEvents(ev::Log::application))
        if (e.source == "torvel" && e.text.find(part) != std::string::npos) out.push_back(e.text);
    return out;
}

std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// This host's first IPv4 address, as the traps carry it.
std::string hostAddress() {
    namespace net = platform::net;
    auto name = net::localHostName();
    auto entry = name ? net::lookUpHostByName(*name) : std::nullopt;
    // Empty when the host's own name cannot be found or resolved.
    return entry ? entry->addresses.front().toString() : std::string();
}

// A test creates its emulators first, since row() needs their device names, then calls
// startAgent() and firstPollDone(). It changes the hardware with control(), calls forcePoll(), and
// waits for the outcome in notices(), the status file, the event log or the trap log. A trap
// receiver is created before the agent, because a UDP trap sent with nobody listening is lost.
class TorvelMonitor : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("KX_SCSI_SG", "off", 1);
        // An interval of n waits n + 1 sleeps, so at 20 ms a sleep a row with interval 1 polls
        // about every 40 ms plus the poll itself.
        setenv("KX_WAIT_AGENT_MONITOR_SLEEP", "20", 1);
        // Chosen here because the agent and the trap receiver must agree on the port, whichever of
        // them a test starts first.
        trapPort_ = kxtest::freeTcpPort();
        setenv("KX_SNMP_TRAP_PORT", std::to_string(trapPort_).c_str(), 1);
        install_ = kxtest::makeAgentInstall();
        // The last line is the enterprise OID; the traps extend it, so .1.3.6.1.4.1.36 shows up as
        // .1.3.6.1.4.1.36.2.15.21.
        EXPECT_TRUE(platform::writeFileAtomic(install_.config,
                                  "Agent configuration\n" + install_.install + "\n" + kVector.stored +
                                      "\nTest Maker\n1.3.6.1.4.1.36\n",
                                  0600));
        EXPECT_TRUE(platform::writeFileAtomic(install_.etc("client.ini"),
                                  "localhost|3|2|" + std::to_string(listener_.port()) + "\n"));
    }
    void TearDown() override {
        // The environment outlives the test, and SetUp does not set this variable again as it does
        // the others.
        unsetenv("KX_WAIT_AGENT_SCSI_TIMEOUT");
        if (agent_) agent_->stop();
        for (auto& e : emulators_) {
            // One test leaves an emulator stopped by SIGSTOP, and a stopped process does not act
            // on SIGTERM until it is continued. For a running one SIGCONT changes nothing.
            kill(e->child->pid(), SIGCONT);
            e->child->stop();
        }
    }

    kxtest::Emulator& emulator(std::vector<std::string> args = {}) {
        // The state file is numbered by the emulators made so far, so two in one test do not share
        // one.
        args.insert(args.begin(), {"--fresh", "--state",
                                   platform::joinPath(kxtest::scratchFolder("kxsim"),
                                                      std::to_string(emulators_.size()) + ".state")});
        // Held by pointer so that the reference returned stays good when a second emulator makes
        // the vector grow.
        emulators_.push_back(std::make_unique<kxtest::Emulator>(args));
        kxtest::Emulator& e = *emulators_.back();
        EXPECT_TRUE(e.ready) << e.child->output();
        EXPECT_EQ(e.commandLuns.size(), 2u);
        return e;
    }
    // A storage.ini row for the pair: its first command LUN as access device, the rest as
    // further access devices.
    static std::string row(const kxtest::Emulator& e, const std::string& name, int interval, int cabinet) {
        // The first command LUN is written twice, then come the number of further devices and
        // their names. With two LUNs and three drives that number is 4: the second LUN and the
        // drives.
        std::string r = name + "|" + std::to_string(interval) + "|30|10|" + std::to_string(cabinet) +
                        "|ZG80900183|ZG80900190|V86P|" + e.commandLuns[0] + "|" + e.commandLuns[0] + "|";
        std::vector<std::string> devices(e.commandLuns.begin() + 1, e.commandLuns.end());
        devices.insert(devices.end(), e.drives.begin(), e.drives.end());
        r += std::to_string(devices.size()) + "|";
        for (const auto& d : devices) r += d + "|";
        return r + "\n";
    }
    void startAgent(const std::string& rows, std::vector<std::string> args = {}) {
        // The rows are written before the process starts, so its first poll already sees them. The
        // ASSERT below leaves just this helper; the test itself runs on and fails at its next
        // check.
        EXPECT_TRUE(platform::writeFileAtomic(install_.etc("storage.ini"), rows));
        agent_ = std::make_unique<kxtest::Child>("agent/torvel/torvel", args);
        ASSERT_TRUE(eventually([&] { return kxtest::listening(install_.port); })) << agent_->output();
    }
    // No value means the file is absent, which is how a test shows that no poll ran; an empty file
    // gives an empty vector.
    std::optional<std::vector<std::string>> statusFile(const std::string& name) const {
        std::string text;
        if (!platform::readFile(install_.data(name + ".tvl"), text)) return std::nullopt;
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }
    std::string statusLine(const std::string& name) const {
        auto f = statusFile(name);
        return f && !f->empty() ? (*f)[0] : std::string();
    }
    // Is satisfied by whatever status file is there, even an old one. To wait for a later poll,
    // remove the file first.
    bool firstPollDone(const std::string& name) {
        return eventually([&] { return !statusLine(name).empty(); });
    }
    // Request 250 at level 2.
    void forcePoll(const std::string& name) {
        // The first call logs in, and the connection is kept for the rest of the test; tests also
        // use client_ directly afterwards.
        if (!client_) {
            client_ = std::make_unique<Client>(install_.port);
            auto r = client_->login(2, kVector.password);
            ASSERT_TRUE(r && r->find("Validation successful") != std::string::npos) << r.value_or("none");
        }
        // The bare end mark acknowledges the request, not a finished poll. Callers have to wait
        // for the poll's effects themselves.
        EXPECT_EQ(client_->request("250|" + name + "|"), std::optional<std::string>(kEoM));
    }
    // The notices so far, once there are `count`.
    std::vector<std::string> notices(std::size_t count) {
        // Waits for at least `count` but returns whatever has arrived, so a test that allows no
        // extra notice checks the size too.
        EXPECT_TRUE(eventually([&] { return listener_.notices().size() >= count; }))
            << "notices: " << listener_.notices().size();
        return listener_.notices();
    }
    std::unique_ptr<kxtest::TrapReceiver> trapReceiver() {
        if (kxtest::snmptrapdProgram().empty()) return nullptr;
        auto r = std::make_unique<kxtest::TrapReceiver>(trapPort_);
        EXPECT_TRUE(r->ready()) << r->text();
        return r;
    }

    int trapPort_ = 0;
    kxtest::AgentInstall install_;
    // Listens from construction, before SetUp writes its port into client.ini, so an early notice
    // finds it ready.
    kxtest::NoticeListener listener_;
    std::vector<std::unique_ptr<kxtest::Emulator>> emulators_;
    std::unique_ptr<kxtest::Child> agent_;
    std::unique_ptr<Client> client_;
};

// A macro because GTEST_SKIP returns from the function it stands in; inside a helper it would
// leave the helper and let the test go on.
#define NEED_SNMPTRAPD(receiver) \
    if (!(receiver)) GTEST_SKIP() << "needs the Debian package snmptrapd"

TEST_F(TorvelMonitor, FailedDiskIsReportedInTheStatusFileTheEventLogANoticeAndATrap) {
    auto traps = trapReceiver();
    NEED_SNMPTRAPD(traps);
    auto& e = emulator();
    startAgent(row(e, "sub1", 0, 0));
    ASSERT_TRUE(firstPollDone("sub1"));
    EXPECT_EQ(statusLine("sub1"), "0 0 0 0 0 0 0 0 0 0 0 ");

    ASSERT_EQ(e.control("fail DISK20100"), "ok DISK20100 failed");
    forcePoll("sub1");
    auto n = notices(1);
    ASSERT_EQ(n.size(), 1u);
    const std::string computer = agent::currentHostIdentity().computerName;
    // The digits follow the order OVRL, DISK, POWR, FAN, BATT, TEMP, THIS, COMM, OTHR, EXT, LUN.
    // OVRL is the state itself, 1 for a fault; in the others 2 means turned on, 1 turned off and 0
    // unchanged. So 12000000000 is a new disk fault, and 01000000000 after the restore is its end.
    // The status file holds plain states instead, hence "1 1 0 ...".
    EXPECT_EQ(n[0], computer + " sub1 12000000000 KXR59 disks(disk20100:2)");
    EXPECT_EQ(statusLine("sub1"), "1 1 0 0 0 0 0 0 0 0 0 ");
    EXPECT_EQ(events("A subsystem change has been detected: " + computer +
                     " sub1 OVRL=1DISK=2POWR=0 FAN=0BATT=0TEMP=0THIS=0COMM=0OTHR=0 EXT=0 LUN=0")
                  .size(), 1u);
    EXPECT_EQ(events(" sub1 12000000000 KXR59 disks(disk20100:2)").size(), 1u);
    EXPECT_EQ(events("(VN_MONITOR: MonitorSubsys)").size(), 2u)
        << ::testing::PrintToString(events("(VN_MONITOR: MonitorSubsys)"));

    // The trap passes through UDP and snmptrapd's log, so it can show up later than the TCP
    // notice.
    ASSERT_TRUE(eventually([&] { return traps->traps(1).size() == 1; })) << traps->text();
    const std::string t = traps->traps(1)[0];
    const std::string oid = ".1.3.6.1.4.1.36.2.15.21";
    EXPECT_NE(t.find("enterprise=" + oid + " "), std::string::npos) << t;
    EXPECT_NE(t.find("agent=" + hostAddress() + " "), std::string::npos) << t;
    EXPECT_NE(t.find("generic=6 "), std::string::npos) << t;
    for (const std::string& b : {oid + ".1.4 = STRING: \"" + computer + "\"",
                                oid + ".3.2.1.2 = STRING: \"sub1\"",
                                oid + ".3.2.1.28 = STRING: \"disk20100\"", oid + ".3.2.1.33 = INTEGER: 0",
                                oid + ".3.2.1.35 = INTEGER: 2", oid + ".3.2.1.36 = INTEGER: 1"})
        EXPECT_NE(t.find(b), std::string::npos) << b << " in " << t;

    ASSERT_EQ(e.control("restore DISK20100"), "ok DISK20100 good");
    forcePoll("sub1");
    n = notices(2);
    EXPECT_EQ(n[1], computer + " sub1 01000000000 KXR59 disks(disk20100:1)");
    EXPECT_EQ(statusLine("sub1"), "0 0 0 0 0 0 0 0 0 0 0 ");
    EXPECT_TRUE(eventually([&] { return traps->traps(2).size() == 1; })) << traps->text();
    // The repair gave trap 2 without a second trap 1.
    EXPECT_EQ(traps->traps(1).size(), 1u);
}

TEST_F(TorvelMonitor, AccessDeviceThatGoesAndReturnsTurnsCommOnAndOff) {
    auto traps = trapReceiver();
    NEED_SNMPTRAPD(traps);
    auto& e = emulator();
    startAgent(row(e, "sub1", 0, 0), {"-F"});
    ASSERT_TRUE(firstPollDone("sub1"));

    ASSERT_EQ(e.control("gone 0"), "ok controller 0 command LUN gone");
    forcePoll("sub1");
    auto n = notices(1);
    // The eighth digit is COMM, and its 2 goes with trap 12; the 1 after the device's return goes
    // with trap 13.
    EXPECT_EQ(words(n[0]).at(2), "10000002000") << n[0];
    EXPECT_TRUE(eventually([&] { return traps->traps(12).size() == 1; })) << traps->text();
    // A second poll while it stays away changes nothing.
    forcePoll("sub1");
    ASSERT_TRUE(eventually([&] { return events("CRITICAL: Unable to open device - " + e.commandLuns[0]).size() == 1; }));
    // Eight flags of two characters each, up to and including COMM; the three after it are left
    // open.
    EXPECT_EQ(statusLine("sub1").substr(0, 16), "1 0 0 0 0 0 0 1 ");

    ASSERT_EQ(e.control("return 0"), "ok controller 0 command LUN back");
    forcePoll("sub1");
    n = notices(2);
    // Exactly two: the poll made while the device stayed away sent no notice.
    ASSERT_EQ(n.size(), 2u);
    const std::string digits = words(n[1]).at(2);
    EXPECT_EQ(digits[0], '0') << n[1];
    EXPECT_EQ(digits[7], '1') << n[1];
    EXPECT_TRUE(eventually([&] { return traps->traps(13).size() == 1; })) << traps->text();
    // Still one line after both polls without the device, so the failed open is logged when it
    // begins and not repeated.
    EXPECT_EQ(events("CRITICAL: Unable to open device").size(), 1u);
    EXPECT_EQ(statusLine("sub1"), "0 0 0 0 0 0 0 0 0 0 0 ");
}

// Another host's reservation makes the device's open fail on its TEST UNIT READY: the sweep
// marks the node then and passes it over from the next poll on.
TEST_F(TorvelMonitor, AnAccessDeviceThatAnswersReservedIsMarkedAndNotSweptAgain) {
    auto& e = emulator();
    // Reserved before the agent starts, so that the very first sweep meets it.
    ASSERT_EQ(e.control("reserve 1"), "ok controller 1 reserved");
    startAgent(row(e, "sub1", 0, 0));
    ASSERT_TRUE(firstPollDone("sub1"));
    const std::string reserved = "Device " + e.commandLuns[1] + " is reserved and cannot be statused by torveld.";
    // Unreachable in the first poll: LUN and OVRL.
    EXPECT_EQ(statusLine("sub1"), "1 0 0 0 0 0 0 0 0 0 1 ");
    EXPECT_EQ(events(reserved).size(), 2u) << ::testing::PrintToString(events(reserved));

    forcePoll("sub1");
    // With the marked node passed over, nothing counts as unreachable and the flags clear. The
    // unchanged count of event lines below shows that the device was not tried again.
    ASSERT_TRUE(eventually([&] { return statusLine("sub1") == "0 0 0 0 0 0 0 0 0 0 0 "; })) << statusLine("sub1");
    EXPECT_EQ(events(reserved).size(), 2u) << ::testing::PrintToString(events(reserved));
}

// Firmware below the level the monitor reads ('V' and a second character before '0'): the
// subsystem is served, its monitoring is disabled with four lines, and no poll ever runs.
TEST_F(TorvelMonitor, FirmwareBelowTheRequiredLevelGetsNoMonitor) {
    auto& e = emulator();
    std::string r = row(e, "old", 0, 0);
    // The bars on both sides tie the match to the firmware field. '.' is 0x2E, just below '0' at
    // 0x30, which puts V.5P under the required level.
    r.replace(r.find("|V86P|"), 6, "|V.5P|");
    startAgent(r);
    for (const std::string& line : {std::string("Main>> the firmware version of this controller"),
                                    std::string("       (V.5P) is below the required level for"),
                                    std::string("       this application. Hence, fault monitoring"),
                                    std::string("       for subsystem \"old\" has been disabled!!")})
        EXPECT_EQ(events(line).size(), 1u) << line;
    // The request is accepted although no monitor will act on it. It also logs client_ in for the
    // next line, where eleven nines stand in the place of the status digits.
    forcePoll("old");
    EXPECT_EQ(client_->request("103|old"), std::optional<std::string>("99999999999" + std::string(kEoM)));
    EXPECT_FALSE(statusFile("old"));
}

TEST_F(TorvelMonitor, BothBatteriesLowGiveOneNoticeAndTwoTraps) {
    auto traps = trapReceiver();
    NEED_SNMPTRAPD(traps);
    auto& e = emulator();
    startAgent(row(e, "sub1", 0, 0));
    ASSERT_TRUE(firstPollDone("sub1"));
    ASSERT_EQ(e.control("battery 0 low"), "ok controller 0 battery low");
    ASSERT_EQ(e.control("battery 1 low"), "ok controller 1 battery low");
    forcePoll("sub1");
    auto n = notices(1);
    // Emulator controllers 0 and 1 appear as 7 and 6. Both share the single BATT digit, so there
    // is one notice, while the list gives a trap for each battery in its own order.
    EXPECT_NE(n[0].find(" sub1 10002000000 KXR59 batt(7:low 6:low)"), std::string::npos) << n[0];
    ASSERT_TRUE(eventually([&] { return traps->traps(8).size() == 2; })) << traps->text();
    const std::string controller = ".1.3.6.1.4.1.36.2.15.21.3.2.1.31 = INTEGER: ";
    EXPECT_NE(traps->traps(8)[0].find(controller + "7"), std::string::npos) << traps->text();
    EXPECT_NE(traps->traps(8)[1].find(controller + "6"), std::string::npos) << traps->text();
}

TEST_F(TorvelMonitor, WithAClassicCabinetTheOtherControllerStoppingTurnsOthrOn) {
    auto traps = trapReceiver();
    NEED_SNMPTRAPD(traps);
    auto& e = emulator({"--cabinet", "classic"});
    startAgent(row(e, "sub1", 0, 1));
    ASSERT_TRUE(firstPollDone("sub1"));
    ASSERT_EQ(e.control("stop 1"), "ok controller 1 stopped");
    forcePoll("sub1");
    auto n = notices(1);
    // OTHR is the ninth digit; its 2 goes with trap 14.
    EXPECT_EQ(words(n[0]).at(2), "10000000200") << n[0];
    EXPECT_EQ(statusLine("sub1"), "1 0 0 0 0 0 0 0 1 0 0 ");
    EXPECT_TRUE(eventually([&] { return traps->traps(14).size() == 1; })) << traps->text();
}

TEST_F(TorvelMonitor, WithoutACabinetOthrIsByte53OfTheSerialPageAsServed) {
    auto& e = emulator();
    startAgent(row(e, "sub1", 0, 0));
    ASSERT_TRUE(firstPollDone("sub1"));
    ASSERT_EQ(e.control("stop 1"), "ok controller 1 stopped");
    // Without this the wait below would accept the file of the first poll.
    std::remove(install_.data("sub1.tvl").c_str());
    forcePoll("sub1");
    ASSERT_TRUE(firstPollDone("sub1"));
    auto f = statusFile("sub1");
    ASSERT_TRUE(f && f->size() >= 3);
    const auto page2C = words((*f)[2]);  // page 0x2C from byte 16 on
    // Byte 53 is word 53 - 16 = 37 of the line, so at least 38 words are needed.
    ASSERT_GT(page2C.size(), 53u - 16u);
    const int byte53 = std::stoi(page2C[53 - 16], nullptr, 16);
    EXPECT_EQ(byte53, '1');  // the other serial's eighth character, as it is
    // '1' is 0x31, and 0x31 & 4 is 0: OTHR stays 0 here although the other controller has stopped.
    EXPECT_EQ(words((*f)[0]).at(8), std::to_string(byte53 & 4));
}

TEST_F(TorvelMonitor, ForcedPollStartsAtOnceWhenTheIntervalWaitsForNone) {
    auto& e = emulator();
    startAgent(row(e, "sub1", 0, 0));
    ASSERT_TRUE(firstPollDone("sub1"));
    for (int i = 0; i < 3; ++i) {
        // With interval 0 no timed poll can write the file again, so its return proves that the
        // forced one ran. The zero result proves that there was a file to remove.
        ASSERT_EQ(std::remove(install_.data("sub1.tvl").c_str()), 0);
        forcePoll("sub1");
        ASSERT_TRUE(firstPollDone("sub1")) << "forced poll " << i;
    }
}

TEST_F(TorvelMonitor, ASubsystemThatStopsAnsweringDoesNotHoldUpAnother) {
    // A pass-through time-out far longer than the window below: subA can only be rewritten
    // ten times in it while subB's command still hangs, however slowly the machine runs.
    setenv("KX_WAIT_AGENT_SCSI_TIMEOUT", "120000", 1);
    auto& a = emulator();
    auto& b = emulator();
    startAgent(row(a, "subA", 1, 0) + row(b, "subB", 1, 0));
    ASSERT_TRUE(firstPollDone("subA"));
    ASSERT_TRUE(firstPollDone("subB"));
    // The emulator freezes but is not closed, so subB's command gets neither an answer nor an
    // error.
    ASSERT_EQ(kill(b.child->pid(), SIGSTOP), 0);
    // subB's poll hangs in the middle of a command for the pass-through time-out (120 s);
    // subA goes on polling every few tens of milliseconds meanwhile.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The ten rounds share the one 60-second deadline, half of subB's time-out; a separate wait
    // for each round could outlast the hang and prove nothing.
    for (int i = 0; i < 10; ++i) {
        std::remove(install_.data("subA.tvl").c_str());
        bool again = false;
        while (!again && std::chrono::steady_clock::now() < until) {
            again = !statusLine("subA").empty();
            if (!again) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_TRUE(again) << "subA's status file was rewritten only " << i << " times after subB stopped";
    }
}

TEST_F(TorvelMonitor, SixteenClientsReadTheStatusWhileTheMonitorPolls) {
    auto& e = emulator();
    startAgent(row(e, "sub1", 1, 2));
    ASSERT_TRUE(firstPollDone("sub1"));
    std::vector<std::thread> clients;
    std::atomic<int> good{0};
    for (int i = 0; i < 16; ++i)
        clients.emplace_back([&] {
            Client c(install_.port);
            // A client that cannot log in adds nothing to `good`, so the total below falls short
            // and the test fails.
            if (!c.login(0)) return;
            for (int k = 0; k < 40; ++k) {
                auto status = c.request("103|sub1|");
                auto fans = c.request("104|sub1|");
                // Eleven digits and the six characters of the end mark; a cut or mixed answer
                // would have another length or lack the fans' separator.
                if (status && status->size() == 11 + 6 && fans && fans->find(", ") != std::string::npos) ++good;
            }
        });
    for (auto& t : clients) t.join();
    EXPECT_EQ(good.load(), 16 * 40);
    // In a ThreadSanitizer build a race of the texts fails the test with the agent's report.
    EXPECT_EQ(agent_->stop(), 0);
}

}  // namespace
