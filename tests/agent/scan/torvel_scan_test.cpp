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

namespace {

// A program of this tree run as a child process with its output in a file.
class Child {
public:
    Child(const std::string& relative, std::vector<std::string> args) {
        out_ = platform::joinPath(kxtest::scratchFolder("child"),
                                  std::to_string(++count_) + ".txt");
        std::string program = kxtest::builtProgram(relative);
        pid_ = fork();
        if (pid_ == 0) {
            int fd = open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, 1);
            dup2(fd, 2);
            std::vector<char*> argv{program.data()};
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
    }
    ~Child() { stop(SIGKILL); }
    int stop(int signal = SIGTERM) {
        if (pid_ <= 0) return -1;
        kill(pid_, signal);
        int st = 0;
        waitpid(pid_, &st, 0);
        pid_ = -1;
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    std::string output() const {
        std::string t;
        platform::readFile(out_, t);
        return t;
    }

private:
    static inline int count_ = 0;
    pid_t pid_ = -1;
    std::string out_;
};

bool eventually(const std::function<bool()>& f) {
    for (int i = 0; i < 1000; ++i) {
        if (f()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// A running kxsim and the names its SCSI port line gives: "SCSI port N on PATH: BLN...
// (controller 0) BLN... (controller 1) PhysicalDriveK ...".
struct Emulator {
    explicit Emulator(std::vector<std::string> args) {
        args.insert(args.end(), {"--no-serial", "--no-save"});
        child = std::make_unique<Child>("sim/kxsim/kxsim", args);
        ready = eventually([&] { return child->output().find("kxsim: ready") != std::string::npos; });
        std::string out = child->output();
        std::size_t at = out.find("SCSI port ");
        if (at == std::string::npos) return;
        std::istringstream line(out.substr(out.find(':', at) + 1, out.find('\n', at)));
        std::string word;
        while (line >> word) {
            if (word.rfind("BLN", 0) == 0) commandLuns.push_back(word);
            if (word.rfind("PhysicalDrive", 0) == 0) drives.push_back(word);
        }
    }
    std::unique_ptr<Child> child;
    bool ready = false;
    std::vector<std::string> commandLuns, drives;
};

bool listening(int port) {
    int s = platform::net::connectTcp("127.0.0.1", port);
    if (s < 0) return false;
    platform::net::closeSocket(s);
    return true;
}

std::string storage(const kxtest::AgentInstall& install) {
    std::string t;
    platform::readFile(install.etc("storage.ini"), t);
    return t;
}

}  // namespace

TEST(TorvelScan, FindsTheEmulatedSubsystemsAndKeepsTheirNamesOnAForcedRescan) {
    setenv("KX_SCSI_SG", "off", 1);
    auto install = kxtest::makeAgentInstall();
    std::remove(install.etc("storage.ini").c_str());

    kxsim::Subsystem kxm = kxsim::defaultKxr59Subsystem();
    kxm.redundancy = kxsim::Redundancy::Single;
    kxm.controllers[0].model = "KXM59";
    kxm.controllers[0].serial = "ZG64100176";
    kxm.controllers[0].firmware = "V87S-0";
    for (auto& u : kxm.units) u.onlineTo = 0;
    const std::string kxmState = platform::joinPath(kxtest::scratchFolder("kxsim"), "kxm.state");
    ASSERT_TRUE(kxsim::saveStateFile(kxm, kxmState));

    Emulator pair({"--fresh", "--state",
                   platform::joinPath(kxtest::scratchFolder("kxsim"), "pair.state")});
    ASSERT_TRUE(pair.ready) << pair.child->output();
    Emulator single({"--state", kxmState});
    ASSERT_TRUE(single.ready) << single.child->output();
    ASSERT_EQ(pair.commandLuns.size(), 2u);
    ASSERT_EQ(single.commandLuns.size(), 1u);

    auto row = [](const std::string& head, const std::string& tail, const Emulator& e) {
        std::string r = head + tail + e.commandLuns[0] + "|" + e.commandLuns[0] + "|";
        std::vector<std::string> devices(e.commandLuns.begin() + 1, e.commandLuns.end());
        devices.insert(devices.end(), e.drives.begin(), e.drives.end());
        r += std::to_string(devices.size()) + "|";
        for (const auto& d : devices) r += d + "|";
        return r + "\n";
    };
    const std::string pairTail = "|10|0|ZG80900183|ZG80900190|V86P|";
    const std::string singleTail = "|9|0|ZG64100176|N/A|V87S|";

    {
        // No subsystem list yet: torvel scans the buses at start-up.
        Child agent("agent/torvel/torvel", {});
        ASSERT_TRUE(eventually([&] { return listening(install.port); })) << agent.output();
        EXPECT_EQ(storage(install), row("subsys1|300|30", pairTail, pair) +
                                        row("subsys2|300|30", singleTail, single));
        EXPECT_EQ(agent.stop(), 0);
    }

    platform::writeFileAtomic(install.etc("storage.ini"),
                              row("lab|120|30", pairTail, pair) +
                                  row("tape room|600|30", singleTail, single));
    {
        Child agent("agent/torvel/torvel", {"-s"});
        ASSERT_TRUE(eventually([&] { return listening(install.port); })) << agent.output();
        EXPECT_NE(agent.output().find("GetStgParms>> Scanning the bus for devices"),
                  std::string::npos);
        EXPECT_EQ(storage(install), row("lab|120|30", pairTail, pair) +
                                        row("tape room|600|30", singleTail, single));
        EXPECT_EQ(agent.stop(), 0);
    }
    EXPECT_EQ(pair.child->stop(), 0);
    EXPECT_EQ(single.child->stop(), 0);
}
