// Receivers of the agent's change notices for tests: a TCP listener standing for a client
// host's notification port, and the system's snmptrapd on a loopback UDP port with a
// throw-away configuration, logging one line per trap.
#pragma once
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/paths.h"
#include "platform/net/net.h"
#include "tests/agent/agent_process.h"
#include "tests/support/test_support.h"

namespace kxtest {

// A background thread takes one connection at a time and stores all it received as one notice, so
// the number of notices is the number of connections accepted. The mutex guards the list, which
// the test reads while the thread adds to it.
class NoticeListener {
public:
    // Members are initialised in the order they are declared, so port_ must stay ahead of socket_.
    // The thread starts in the body, when everything it uses exists.
    NoticeListener() : port_(freeTcpPort()), socket_(platform::net::listenTcp(port_)) {
        thread_ = std::thread([this] { run(); });
    }
    ~NoticeListener() {
        // The thread is joined before the socket is closed, so it never waits on a closed one. An
        // idle thread sees the flag within about 50 ms.
        stop_ = true;
        thread_.join();
        platform::net::closeSocket(socket_);
    }
    int port() const { return port_; }
    std::vector<std::string> notices() const {
        std::lock_guard g(m_);
        return notices_;
    }

private:
    void run() {
        namespace net = platform::net;
        while (!stop_) {
            if (net::waitReadable(socket_, 50) <= 0) continue;
            const net::Socket s = net::acceptConnection(socket_);
            if (s == net::kInvalidSocket) continue;
            std::string text;
            char buffer[1024];
            // A notice may arrive in pieces; it ends when the sender closes, or after 5 seconds of
            // silence.
            while (net::waitReadable(s, 5000) > 0) {
                const long n = net::receiveSome(s, buffer, sizeof buffer);
                if (n <= 0) break;
                text.append(buffer, static_cast<std::size_t>(n));
            }
            net::closeSocket(s);
            // Locked after the reading is done, so a slow sender does not block notices().
            std::lock_guard g(m_);
            notices_.push_back(text);
        }
    }

    int port_;
    platform::net::Socket socket_;
    std::atomic<bool> stop_{false};
    mutable std::mutex m_;
    std::vector<std::string> notices_;
    std::thread thread_;
};

// Debian's snmptrapd; empty when it is not installed.
inline std::string snmptrapdProgram() {
    // Looks in fixed places rather than in PATH, which often lacks the sbin folders for ordinary
    // users.
    for (const char* p : {"/usr/sbin/snmptrapd", "/usr/bin/snmptrapd", "/usr/local/sbin/snmptrapd"})
        if (access(p, X_OK) == 0) return p;
    return {};
}

class TrapReceiver {
public:
    // Each logged trap is one line: "TRAP enterprise=... agent=... generic=... specific=...
    // bindings=OID = TYPE: value| OID = ..."
    explicit TrapReceiver(int port) {
        const std::string folder = scratchFolder("snmptrapd");
        const std::string persist = platform::joinPath(folder, "persist");
        platform::ensureFolder(persist);
        const std::string config = platform::joinPath(folder, "trapd.conf");
        // Without this or an access rule, snmptrapd drops the traps it receives.
        EXPECT_TRUE(platform::writeFileAtomic(config, "disableAuthorization yes\n"));
        log_ = platform::joinPath(folder, "traps.log");
        // -f keeps snmptrapd in the foreground, so pid_ is the daemon itself and the destructor
        // stops the right process. -On prints OIDs as numbers, which the tests search for. The
        // format puts spaces around the fields, and traps(code) relies on them.
        std::vector<std::string> args = {
            snmptrapdProgram(), "-f", "-n", "-On", "-C", "-c", config, "-m", "", "-M", persist,
            "-Lf", log_, "-F",
            "TRAP enterprise=%N agent=%a generic=%w specific=%q bindings=%V| %v\n",
            "udp:127.0.0.1:" + std::to_string(port)};
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);  // gone with the test, even one ended by a time-out
            setenv("SNMP_PERSISTENT_DIR", persist.c_str(), 1);
            setenv("SNMPCONFPATH", persist.c_str(), 1);
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            // Reached when execv fails. _exit leaves without running the test program's exit
            // handlers in the child, and the parent finds ready() false.
            _exit(127);
        }
        // The banner in the log is the sign that snmptrapd has started.
        ready_ = eventually([&] { return text().find("NET-SNMP version") != std::string::npos; });
    }
    ~TrapReceiver() {
        // After a failed fork pid_ is -1, and kill(-1) would signal every process the user may
        // signal. The waitpid below leaves no zombie behind.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool ready() const { return ready_; }
    // Reads the whole log anew at each call, so polling it sees new traps; the text is empty while
    // there is no log.
    std::string text() const {
        std::string t;
        platform::readFile(log_, t);
        return t;
    }
    std::vector<std::string> traps() const {
        std::vector<std::string> out;
        std::istringstream in(text());
        // Keeps the lines made by the -F format and passes over the banner and other messages.
        for (std::string line; std::getline(in, line);)
            if (line.rfind("TRAP ", 0) == 0) out.push_back(line);
        return out;
    }
    // The traps whose specific code is `code`.
    std::vector<std::string> traps(int code) const {
        // The space after the code keeps 1 from matching 12. The code may be printed with or
        // without a leading dot, so both forms are tried.
        std::vector<std::string> out;
        for (const auto& t : traps())
            if (t.find(" specific=" + std::to_string(code) + " ") != std::string::npos ||
                t.find(" specific=." + std::to_string(code) + " ") != std::string::npos)
                out.push_back(t);
        return out;
    }

private:
    pid_t pid_ = -1;
    std::string log_;
    bool ready_ = false;
};

}  // namespace kxtest
