// torvel finds the controllers of emulators running as processes of their own (kxsim,
// reached through the platform root's SCSI device map) and writes storage.ini from them.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <sstream>
#include <thread>

#include "platform/base/paths.h"
#include "platform/net/net.h"
#include "sim/controller/state_file.h"
#include "tests/agent/agent_fixture.h"
#include "tests/agent/agent_process.h"

namespace {

using kxtest::Child;
using kxtest::Emulator;
using kxtest::eventually;
using kxtest::listening;

std::string storage(const kxtest::AgentInstall& install) {
    std::string t;
    platform::readFile(install.etc("storage.ini"), t);
    return t;
}

}  // namespace

TEST(TorvelScan, FindsTheEmulatedSubsystemsAndKeepsTheirNamesOnAForcedRescan) {
    // Set in the environment because the agent and the emulators are separate processes, which a
    // setting overridden inside this one would not reach.
    setenv("KX_SCSI_SG", "off", 1);
    auto install = kxtest::makeAgentInstall();
    std::remove(install.etc("storage.ini").c_str());

    kxsim::Subsystem kxm = kxsim::defaultKxr59Subsystem();
    kxm.redundancy = kxsim::Redundancy::Single;
    kxm.controllers[0].model = "KXM59";
    kxm.controllers[0].serial = "ZG64100176";
    kxm.controllers[0].firmware = "V87S-0";
    // Units move to controller 0, the one that remains once the subsystem is single.
    for (auto& u : kxm.units) u.onlineTo = 0;
    const std::string kxmState = platform::joinPath(kxtest::scratchFolder("kxsim"), "kxm.state");
    // The emulator process gets its subsystem from this file, so it must be written before that
    // process starts.
    ASSERT_TRUE(kxsim::saveStateFile(kxm, kxmState));

    Emulator pair({"--fresh", "--state",
                   platform::joinPath(kxtest::scratchFolder("kxsim"), "pair.state")});
    ASSERT_TRUE(pair.ready) << pair.child->output();
    Emulator single({"--state", kxmState});
    ASSERT_TRUE(single.ready) << single.child->output();
    // The expected rows are built from what each emulator reports, so the LUN counts are checked
    // first.
    ASSERT_EQ(pair.commandLuns.size(), 2u);
    ASSERT_EQ(single.commandLuns.size(), 1u);

    // The head holds the user's fields and the tail the fixed identity; the device names depend on
    // the running emulator and are added last.
    auto row = [](const std::string& head, const std::string& tail, const Emulator& e) {
        return head + tail + kxtest::deviceFields(e);
    };
    const std::string pairTail = "|10|0|ZG80900183|ZG80900190|V86P|";
    const std::string singleTail = "|9|0|ZG64100176|N/A|V87S|";

    // A bus scan at start-up may take a minute on a busy machine with two cores.
    const auto scanned = std::chrono::seconds(100);
    {
        // No subsystem list yet: torvel scans the buses at start-up.
        Child agent("agent/torvel/torvel", {});
        // An open port is taken as the sign that start-up is over, so storage.ini is compared
        // straight after it.
        ASSERT_TRUE(eventually([&] { return listening(install.port); }, scanned)) << agent.output();
        EXPECT_EQ(storage(install), row("subsys1|300|30", pairTail, pair) +
                                        row("subsys2|300|30", singleTail, single));
        // The first agent must be gone before the file is rewritten and a second agent takes the
        // same port.
        EXPECT_EQ(agent.stop(), 0);
    }

    EXPECT_TRUE(platform::writeFileAtomic(install.etc("storage.ini"),
                              row("lab|120|30", pairTail, pair) +
                                  row("tape room|600|30", singleTail, single)));
    {
        // The option forces a scan even though storage.ini now lists both subsystems.
        Child agent("agent/torvel/torvel", {"-s"});
        ASSERT_TRUE(eventually([&] { return listening(install.port); }, scanned)) << agent.output();
        // The rows are expected to stay the same, so the file alone could not show that a scan
        // took place; the agent's output does.
        EXPECT_NE(agent.output().find("GetStgParms>> Scanning the bus for devices"),
                  std::string::npos);
        EXPECT_EQ(storage(install), row("lab|120|30", pairTail, pair) +
                                        row("tape room|600|30", singleTail, single));
        EXPECT_EQ(agent.stop(), 0);
    }
    // The emulators are stopped last because both agents scan them.
    EXPECT_EQ(pair.child->stop(), 0);
    EXPECT_EQ(single.child->stop(), 0);
}
