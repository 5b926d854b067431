// Programs of this tree run as child processes of a test: the agent, and the controller
// emulator kxsim with the access-device names its SCSI port line gives.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/paths.h"
#include "platform/net/net.h"
#include "tests/support/test_support.h"

namespace kxtest {

// A program of this tree run as a child process with its output in a file.
class Child {
public:
    // `folder`: the child's current folder (empty: this process's).
    Child(const std::string& relative, std::vector<std::string> args,
          const std::string& folder = {}) {
        out_ = platform::joinPath(kxtest::scratchFolder("child"),
                                  std::to_string(++count_) + ".txt");
        std::string program = kxtest::builtProgram(relative);
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);  // gone with the test, even one ended by a time-out
            if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(126);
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
    // Waits for the child to end by itself: its exit code, or -1 when a signal ended it.
    int wait() {
        if (pid_ <= 0) return -1;
        int st = 0;
        waitpid(pid_, &st, 0);
        pid_ = -1;
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    // Waits at most `limit` for the child to end by itself: its exit code, -1 when a signal
    // ended it, -2 when it did not end in time (it is killed then).
    int waitAtMost(std::chrono::seconds limit) {
        if (pid_ <= 0) return -1;
        const auto end = std::chrono::steady_clock::now() + limit;
        int st = 0;
        while (waitpid(pid_, &st, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() >= end) {
                stop(SIGKILL);
                return -2;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        pid_ = -1;
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    pid_t pid() const { return pid_; }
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

// Polls until f() holds. The bound is generous: a busy machine with two cores may take many
// seconds to start a process or scan its buses, and an idle one never waits long.
inline bool eventually(const std::function<bool()>& f,
                       std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (f()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// A run-time control command to the kxsim whose control socket is at `path`; its reply line.
inline std::string controlCommand(const std::string& path, const std::string& command) {
    int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    std::string reply;
    if (::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const std::string line = command + "\n";
        if (::write(s, line.data(), line.size()) == static_cast<ssize_t>(line.size())) {
            char c;
            while (::read(s, &c, 1) == 1 && c != '\n') reply += c;
        }
    }
    ::close(s);
    return reply;
}

// A running kxsim and the names its SCSI port line gives: "SCSI port N on PATH: BLN...
// (controller 0) BLN... (controller 1) PhysicalDriveK ...".
struct Emulator {
    explicit Emulator(std::vector<std::string> args) {
        args.insert(args.end(), {"--no-serial", "--no-save"});
        child = std::make_unique<Child>("sim/kxsim/kxsim", args);
        ready = eventually([&] { return child->output().find("kxsim: ready") != std::string::npos; });
        std::string out = child->output();
        if (std::size_t c = out.find("kxsim: control socket "); c != std::string::npos)
            controlPath = out.substr(c + 22, out.find('\n', c) - c - 22);
        std::size_t at = out.find("SCSI port ");
        if (at == std::string::npos) return;
        std::istringstream line(out.substr(out.find(':', at) + 1, out.find('\n', at)));
        std::string word;
        while (line >> word) {
            if (word.rfind("BLN", 0) == 0) commandLuns.push_back(word);
            if (word.rfind("PhysicalDrive", 0) == 0) drives.push_back(word);
        }
    }
    // A run-time control command ("fail DISK20100", "stop 1", ...); its reply line.
    std::string control(const std::string& command) const { return controlCommand(controlPath, command); }

    std::unique_ptr<Child> child;
    bool ready = false;
    std::vector<std::string> commandLuns, drives;
    std::string controlPath;
};

// The access devices that follow an emulator's first command LUN: its other command LUN,
// then its units as physical drives.
inline std::vector<std::string> otherDevices(const Emulator& e) {
    std::vector<std::string> d(e.commandLuns.begin() + 1, e.commandLuns.end());
    d.insert(d.end(), e.drives.begin(), e.drives.end());
    return d;
}

// The device fields of a subsystem's row in storage.ini or scandata.tvl as the bus scan
// finds an emulator: device and BLN (its first command LUN), the count, then its other
// command LUN and its units as physical drives, each with its "|", and the line end.
inline std::string deviceFields(const Emulator& e) {
    std::string r = e.commandLuns[0] + "|" + e.commandLuns[0] + "|";
    const auto devices = otherDevices(e);
    r += std::to_string(devices.size()) + "|";
    for (const auto& d : devices) r += d + "|";
    return r + "\n";
}

inline bool listening(int port) {
    int s = platform::net::connectTcp("127.0.0.1", port);
    if (s < 0) return false;
    platform::net::closeSocket(s);
    return true;
}

}  // namespace kxtest
