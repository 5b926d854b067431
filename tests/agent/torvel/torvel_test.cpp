// torvel as it runs: a real process in a temporary platform root and installation.
#include <fcntl.h>
#include <signal.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/eventlog/eventlog.h"
#include "agent/vn_agent/agent_files.h"
#include "platform/net/net.h"
#include "platform/service/service.h"
#include "tests/agent/agent_fixture.h"
#include "tests/agent/agent_process.h"

namespace {

namespace ev = platform::eventlog;

// Starts the real torvel program as a child process and checks it from outside: by its exit code,
// its printed output, its port, its service status and its event log entries. Each test first
// makes an installation, which has to exist before the process starts and last as long as it runs.
// TorvelProcess forks and runs the program with its output going to a file, waits for the exit
// with a time limit, and kills and collects a child that is still running when the object goes
// away. Where the agent changes state in its own time, the tests poll with eventually.
class TorvelProcess {
public:
    explicit TorvelProcess(const std::vector<std::string>& args) {
        out_ = platform::joinPath(kxtest::scratchFolder("torvel"), "stdout.txt");
        std::string program = kxtest::builtProgram("agent/torvel/torvel");
        pid_ = fork();
        if (pid_ == 0) {
            // Both output streams go to one file, so messages stand in the order they were written
            // and the parent can read them while the child runs.
            int fd = open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, 1);
            dup2(fd, 2);
            std::vector<char*> argv{program.data()};
            // execv wants pointers to writable characters, so the arguments are copied. The copy
            // has to stay alive and unchanged until the call, because argv points into it.
            std::vector<std::string> copy = args;
            for (auto& a : copy) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            // Reached only if execv failed. _exit ends the child without running the test
            // program's exit handlers a second time, and 127 does not clash with a code the tests
            // expect.
            _exit(127);
        }
    }
    ~TorvelProcess() {
        // A child that has been collected must not be signalled, since the system may have given
        // its number to another process. Otherwise it is killed and then waited for, so no zombie
        // remains.
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    // The exit code, or -1000 when it did not end within the time.
    int waitExit(std::chrono::seconds limit = std::chrono::seconds(60)) {
        auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            int st = 0;
            // WNOHANG makes this a poll every 20 ms, which is what allows the time limit. Success
            // also collects the child, and that is noted for the destructor.
            if (waitpid(pid_, &st, WNOHANG) == pid_) {
                exited_ = true;
                // Only eight bits of an exit code survive, so the cast brings negative codes back:
                // 255 becomes -1. A death by signal gives -2000, which no exit code can equal.
                return WIFEXITED(st) ? static_cast<signed char>(WEXITSTATUS(st)) : -2000;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1000;
    }
    bool running() { return waitpid(pid_, nullptr, WNOHANG) == 0; }
    void signal(int sig) { kill(pid_, sig); }
    std::string output() const {
        std::string t;
        platform::readFile(out_, t);
        return t;
    }

private:
    pid_t pid_ = -1;
    bool exited_ = false;
    std::string out_;
};

using kxtest::eventually;

bool logged(const std::string& text) {
    for (const auto& e : ev::readEvents(ev::Log::application))
        if (e.source == "torvel" && e.text == text) return true;
    return false;
}

TEST(Torvel, RunsWritesSysinfoLogsItsStartAndEndsOnSigterm) {
    auto install = kxtest::makeAgentInstall();
    TorvelProcess agent({});
    // Started: it listens on the "vnagent" port.
    ASSERT_TRUE(eventually([&] {
        // A connection that is accepted proves that the listener is up. It is closed at once, as
        // only the attempt matters.
        int s = platform::net::connectTcp("127.0.0.1", install.port);
        if (s < 0) return false;
        platform::net::closeSocket(s);
        return true;
    })) << agent.output();
    EXPECT_TRUE(agent.running());

    std::string sysinfo;
    // No waiting is needed here: the file is written during start-up, before the agent begins to
    // listen.
    ASSERT_TRUE(platform::readFile(install.data("sysinfo.tvl"), sysinfo));
    utsname u{};
    uname(&u);
    auto lines = agent::splitLines(sysinfo);
    // A wrong number of lines has to stop the test, because the checks below reach up to index 13.
    ASSERT_EQ(lines.size(), 14u) << sysinfo;
    EXPECT_EQ(lines[0], "Test Maker");
    EXPECT_EQ(lines[3], u.nodename);
    EXPECT_EQ(lines[9], u.sysname);
    EXPECT_EQ(lines[12], "1");
    EXPECT_EQ(lines[13], "sub1");

    // With no options given, the defaults are failover on and normal bus scanning.
    EXPECT_TRUE(logged("torveld config: Device Failover enabled"));
    EXPECT_TRUE(logged("torveld config: Bus Scanning in normal mode"));
    EXPECT_TRUE(logged("Agent Version: 2.3.2 (Build 85)"));
    EXPECT_NE(agent.output().find("Agent Version: 2.3.2 (Build 85)\n"), std::string::npos);

    agent.signal(SIGTERM);
    // The signal leads to an orderly end with code 0. Had it killed the process outright, waitExit
    // would have returned -2000.
    EXPECT_EQ(agent.waitExit(), 0) << agent.output();
    EXPECT_TRUE(logged("INFORMATION:  - terminateEvent activated (SV_AGENT: ServiceMain)"));
}

TEST(Torvel, PauseAndContinueAfterStartUpAndSigintStops) {
    namespace svc = platform::service;
    auto install = kxtest::makeAgentInstall();
    TorvelProcess agent({});
    svc::ServiceStatus st;
    ASSERT_TRUE(eventually([&] {
        // The service can report that it is running before start-up is over, so this alone is not
        // enough to go on to the pause.
        return svc::queryServiceStatus("Torvel", st) == 0 && st.state == svc::kRunning;
    })) << agent.output();
    // Start-up (which reads each subsystem's identity over SCSI) has ended once it listens.
    auto listening = [&] {
        int s = platform::net::connectTcp("127.0.0.1", install.port);
        if (s < 0) return false;
        platform::net::closeSocket(s);
        return true;
    };
    ASSERT_TRUE(eventually(listening)) << agent.output();
    // A return of 0 means that the request was delivered. The state follows later, so it is polled
    // for.
    EXPECT_EQ(svc::controlService("Torvel", svc::kControlPause), 0);
    EXPECT_TRUE(eventually([&] {
        return svc::queryServiceStatus("Torvel", st) == 0 && st.state == svc::kPaused;
    }));
    // The agent goes on listening while paused.
    EXPECT_TRUE(eventually(listening));
    EXPECT_EQ(svc::controlService("Torvel", svc::kControlContinue), 0);
    EXPECT_TRUE(eventually([&] {
        return svc::queryServiceStatus("Torvel", st) == 0 && st.state == svc::kRunning;
    }));
    agent.signal(SIGINT);
    EXPECT_EQ(agent.waitExit(), 0) << agent.output();
    EXPECT_TRUE(logged("INFORMATION:  - terminateEvent activated (SV_AGENT: ServiceMain)"));
    // The process has ended by now, so its final state can be read once without polling. The
    // service's entry outlives the process.
    ASSERT_EQ(svc::queryServiceStatus("Torvel", st), 0);
    EXPECT_EQ(st.state, svc::kStopped);
}

TEST(Torvel, EachBrokenStartUpEndsWithTheExitCodeOfItsStepAndNamesItsCause) {
    // A listener of another program on the agent's port, held for the case that needs it.
    int taker = -1;
    // Each case damages a fresh installation in one place and lists the exit code, the printed
    // line and the pieces of text that must follow it. Codes 1 to 4 each belong to one step. Both
    // listener failures give 10 with the same line, so only the cause tells them apart.
    struct Case {
        const char* what;
        std::function<void(const kxtest::AgentInstall&)> breakIt;
        bool withVnagent;
        int code;
        const char* printed;
        // The console's next line names the cause the event log has; "{services}" stands for
        // the services file's path.
        std::vector<std::string> cause;
    } cases[] = {
        {"missing torvel.cfg", [](auto& i) { std::remove(i.config.c_str()); }, true, 1,
         "Error getting configuration information. Exiting...",
         {"\nCause: CRITICAL: Aborting.... - GC>> fopen(): No such file or directory - file: /",
          "/torvel.cfg (VN_CONFIG: GetConfig)\n"}},
        {"bad client.ini", [](auto& i) { EXPECT_TRUE(platform::writeFileAtomic(i.etc("client.ini"), "hostA|x|2\n")); },
         true, 2, "Error getting client information. Exiting...",
         {"\nCause: CRITICAL: Aborting.... - client.ini line 1 is malformed (GetClientData())"}},
        {"empty storage.ini", [](auto& i) { EXPECT_TRUE(platform::writeFileAtomic(i.etc("storage.ini"), "")); }, true,
         3, "No subsystems found in 'storage.ini'. Exiting...", {}},
        {"unwritable data folder",
         [](auto& i) {
             // An ordinary file takes the place of the folder, so nothing can be created below it,
             // whatever rights the test runs with. Taking away write permission would not stop
             // root.
             std::string data = platform::joinPath(i.install, "data");
             rmdir(data.c_str());
             EXPECT_TRUE(platform::writeFileAtomic(data, "not a folder"));
         },
         true, 4, "Error getting system information. Exiting...", {"\nCause: "}},
        {"no vnagent service", [](auto&) {}, false, 10,
         ">>  Agent exiting because vnagent service does not exist.",
         {"\n>>  Cause: WARNING:  - Cannot find service: vnagent", "; the services file {services} has no \"vnagent\" tcp "
          "entry\n"}},
        {"port taken",
         [&taker](auto& i) {
             // The socket is stored outside the lambda because it has to hold the port until the
             // agent has tried to bind it and ended.
             taker = ::socket(AF_INET, SOCK_STREAM, 0);
             sockaddr_in a{};
             a.sin_family = AF_INET;
             a.sin_port = htons(static_cast<std::uint16_t>(i.port));
             // The address was zeroed, which means every local address, so the agent's bind
             // collides whichever one it uses.
             ASSERT_EQ(::bind(taker, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
             ASSERT_EQ(::listen(taker, 1), 0);
         },
         true, 10, ">>  Agent exiting because vnagent service does not exist.",
         {"\n>>  Cause: WARNING: Socket error - bind(): ", "in use"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto install = kxtest::makeAgentInstall(c.withVnagent);
        // The damage is done before the process starts, since the agent reads these files as it
        // comes up.
        c.breakIt(install);
        TorvelProcess agent({});
        EXPECT_EQ(agent.waitExit(), c.code) << agent.output();
        const std::string out = agent.output();
        const auto at = out.find(c.printed);
        ASSERT_NE(at, std::string::npos) << out;
        // Only the text after the printed line is searched, so a cause that came earlier in the
        // output does not count.
        const std::string after = out.substr(at + std::strlen(c.printed));
        for (std::string part : c.cause) {
            // The part is a copy, so the placeholder can be replaced without touching the table.
            // Its length is the 10 given here, braces included.
            if (const auto p = part.find("{services}"); p != std::string::npos) part.replace(p, 10, install.services);
            EXPECT_NE(after.find(part), std::string::npos) << part << "\n" << out;
        }
        if (!c.cause.empty()) {
            // rfind with position 0 asks whether the text begins with the part. The first part
            // starts with a line break, so nothing may stand between the message and its cause.
            EXPECT_EQ(after.rfind(c.cause[0], 0), 0u) << "the cause stands on the next line\n" << out;
        }
        // The port is released only after the agent has ended. Setting -1 afterwards keeps a later
        // round from closing the same number again.
        if (taker >= 0) ::close(taker);
        taker = -1;
    }
}

// What torvel does not take ends it with its help lines before it starts anything.
TEST(Torvel, AnOptionItDoesNotTakeGetsTheUsageAndNothingStarts) {
    auto install = kxtest::makeAgentInstall();
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--bogus"}, {"-x"}, {"-s", "more"}}) {
        SCOPED_TRACE(args[0]);
        TorvelProcess agent(args);
        // 64 is none of the codes of a failed start-up, so a refused command line can be told from
        // a broken installation.
        EXPECT_EQ(agent.waitExit(), 64) << agent.output();
        EXPECT_EQ(agent.output().rfind("torvel: ", 0), 0u) << agent.output();
        EXPECT_NE(agent.output().find("Torvel -S                to disable automatic bus scan\n"), std::string::npos);
        // The version line is printed at start-up, so its absence shows that the agent got no
        // further than its arguments.
        EXPECT_EQ(agent.output().find("Agent Version"), std::string::npos) << agent.output();
    }
    TorvelProcess help({"--help"});
    // Asking for help is no error: the code is 0, and the output opens with the help text itself
    // instead of a "torvel: " complaint.
    EXPECT_EQ(help.waitExit(), 0);
    EXPECT_EQ(help.output().rfind("Torvel -install          to install the service\n", 0), 0u) << help.output();
}

TEST(Torvel, HelpInstallAndRemove) {
    // One installation serves all the blocks below, and their order matters: each finds the
    // service as the one before left it. Each block's process has ended before the next begins.
    auto install = kxtest::makeAgentInstall();
    {
        TorvelProcess help({"/HELP"});
        EXPECT_EQ(help.waitExit(), 0);
        EXPECT_NE(help.output().find("Torvel -install          to install the service\n"),
                  std::string::npos);
        EXPECT_NE(help.output().find("Torvel -S                to disable automatic bus scan\n"),
                  std::string::npos);
    }
    {
        TorvelProcess inst({"-INSTALL"});
        EXPECT_EQ(inst.waitExit(), 0);
        EXPECT_EQ(inst.output(), "Zelt Agent for KX Series Controllers service installed.\n");
    }
    {
        TorvelProcess again({"-install"});
        // A failed installation also ends with 0, so only the printed text tells the outcomes
        // apart. Just its beginning is compared, as the rest describes the system's error.
        EXPECT_EQ(again.waitExit(), 0);
        EXPECT_EQ(again.output().rfind("CreateService failed - ", 0), 0u) << again.output();
    }
    {
        TorvelProcess rem({"/remove"});
        EXPECT_EQ(rem.waitExit(), 0);
        EXPECT_EQ(rem.output(), "Zelt Agent for KX Series Controllers service removed.\n");
    }
    {
        TorvelProcess rem({"-remove"});
        // The service was removed in the block before, so opening it fails, and again the exit
        // code stays 0.
        EXPECT_EQ(rem.waitExit(), 0);
        EXPECT_EQ(rem.output().rfind("OpenService failed - ", 0), 0u) << rem.output();
    }
}

TEST(Torvel, OptionLettersAreLoggedAndPrinted) {
    auto install = kxtest::makeAgentInstall(false);  // ends at the listener, after start-up
    // Both letters share one word: F turns failover off and s forces the first scan. The missing
    // service makes the agent end by itself with code 10, so no signal is needed.
    TorvelProcess agent({"-Fs"});
    EXPECT_EQ(agent.waitExit(), 10) << agent.output();
    EXPECT_TRUE(logged("torveld config: Device Failover disabled"));
    EXPECT_TRUE(logged("torveld config: Bus Scanning enabled, forcing initial scan"));
    EXPECT_NE(agent.output().find("GetStgParms>> Scanning the bus for devices\n"), std::string::npos);
    // Nothing was found on the buses, so the list stands as it was.
    std::string storage;
    platform::readFile(install.etc("storage.ini"), storage);
    EXPECT_EQ(storage, kxtest::kStorageRow);
}

}  // namespace
