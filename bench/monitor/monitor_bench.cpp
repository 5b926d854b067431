// The agent's monitor under load: torvel monitoring 64 emulated subsystems (one kxsim each),
// each polled about once a second, for 60 s. Prints torvel's CPU time as a share of one core
// and its peak resident memory; the aim is under 5 % and under 64 MB. Then prints what the
// same number of bare Unix-socket round trips costs, the least any agent could spend here.
//
//   monitor_bench [--subsystems N] [--seconds S]
//
// Runs in a platform root of its own (a temporary folder) and on free loopback ports.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/paths.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Child {
    pid_t pid = -1;
    std::string out;
};

Child spawn(const std::string& program, const std::vector<std::string>& args, const std::string& out) {
    Child c;
    c.out = out;
    c.pid = fork();
    if (c.pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 1);
        dup2(fd, 2);
        std::vector<std::string> copy = args;
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    return c;
}

std::string text(const std::string& path) {
    std::string t;
    platform::readFile(path, t);
    return t;
}

void stop(Child& c) {
    if (c.pid <= 0) return;
    kill(c.pid, SIGTERM);
    waitpid(c.pid, nullptr, 0);
    c.pid = -1;
}

int freePort() {
    // Ports well away from the usual ones, different on each run.
    return 20000 + static_cast<int>(getpid() % 20000);
}

// CPU seconds (user and system) of a process so far.
double cpuSeconds(pid_t pid) {
    std::string stat = text("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream in(stat.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; in >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) {
            stime = std::stoull(field);
            break;
        }
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// A /proc/<pid>/status value in kB ("VmHWM", "VmRSS").
long statusKb(pid_t pid, const std::string& key) {
    std::istringstream in(text("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key + ":", 0) == 0) return std::atol(line.c_str() + key.size() + 1);
    return -1;
}

// The transport alone, for comparison: `subsystems` threads, each with an echo process of
// its own at the other end of a Unix socket, each making `exchanges` round trips of a small
// message about once a second, as many as the monitor's polls make. The share of one core
// that this costs the asking process is the least the monitor can cost through an emulator
// in another process, whatever the agent does around its exchanges.
double bareExchangesShare(int subsystems, int exchanges, int seconds, std::size_t bytes = 300) {
    std::vector<int> ends;
    std::vector<pid_t> echoes;
    for (int i = 0; i < subsystems; ++i) {
        int pair[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) break;
        const pid_t echo = fork();
        if (echo == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            close(pair[0]);
            char b[4096];
            for (ssize_t n; (n = recv(pair[1], b, sizeof b, 0)) > 0;)
                if (send(pair[1], b, static_cast<std::size_t>(n), MSG_NOSIGNAL) != n) break;
            _exit(0);
        }
        close(pair[1]);
        ends.push_back(pair[0]);
        echoes.push_back(echo);
    }
    auto cpuNow = [] {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
        return s(u.ru_utime) + s(u.ru_stime);
    };
    const double cpu0 = cpuNow();
    const auto t0 = Clock::now(), end = t0 + std::chrono::seconds(seconds);
    std::vector<std::thread> threads;
    for (int fd : ends) {
        threads.emplace_back([fd, exchanges, bytes, end] {
            std::vector<char> b(bytes, 1);
            for (auto next = Clock::now(); next < end; next += std::chrono::seconds(1)) {
                for (int i = 0; i < exchanges; ++i) {
                    if (send(fd, b.data(), bytes, MSG_NOSIGNAL) != static_cast<ssize_t>(bytes)) return;
                    for (std::size_t have = 0; have < bytes;) {
                        const ssize_t n = recv(fd, b.data() + have, bytes - have, 0);
                        if (n <= 0) return;
                        have += static_cast<std::size_t>(n);
                    }
                }
                std::this_thread::sleep_until(next + std::chrono::seconds(1));
            }
        });
    }
    for (auto& t : threads) t.join();
    const double share = (cpuNow() - cpu0) / std::chrono::duration<double>(Clock::now() - t0).count();
    for (int fd : ends) close(fd);
    for (pid_t e : echoes) waitpid(e, nullptr, 0);
    return 100.0 * share;
}

}  // namespace

int main(int argc, char** argv) {
    int subsystems = 64;
    int seconds = 60;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--subsystems") == 0) subsystems = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::atoi(argv[i + 1]);
    }
    if (subsystems < 1 || seconds < 1) {
        std::fprintf(stderr, "usage: monitor_bench [--subsystems N] [--seconds S]\n");
        return 1;
    }
    const std::string build = KX_BUILD_DIR;
    const std::string kxsim = build + "/sim/kxsim/kxsim", torvel = build + "/agent/torvel/torvel";

    char pattern[] = "/tmp/kxbench.XXXXXX";
    const std::string root = mkdtemp(pattern);
    const std::string install = root + "/install";
    fs::create_directories(install + "/etc");
    fs::create_directories(install + "/data");
    setenv("KX_PLATFORM_ROOT", root.c_str(), 1);
    setenv("KX_SCSI_SG", "off", 1);
    // Interval 1 with half-second sleeps: a poll about every second.
    setenv("KX_WAIT_AGENT_MONITOR_SLEEP", "500", 1);
    const int port = freePort();
    if (!platform::writeFileAtomic(root + "/services.txt", "vnagent\t" + std::to_string(port) + "/tcp\n") ||
        !platform::writeFileAtomic(root + "/torvel.cfg",
                                   "Benchmark\n" + install + "\nQUOXTAIL\nBench\n1.3.6.1.4.1.36\n", 0600) ||
        !platform::writeFileAtomic(install + "/etc/client.ini", "localhost|0|2\n")) {
        std::fprintf(stderr, "monitor_bench: cannot write the installation's files under %s\n", root.c_str());
        return 1;
    }
    setenv("KX_SERVICES_FILE", (root + "/services.txt").c_str(), 1);

    std::printf("starting %d emulated subsystems...\n", subsystems);
    std::fflush(stdout);
    std::vector<Child> emulators;
    std::string storage;
    for (int i = 0; i < subsystems; ++i) {
        const std::string n = std::to_string(i);
        emulators.push_back(spawn(kxsim, {"--fresh", "--no-serial", "--no-save", "--state", root + "/" + n + ".state"},
                                  root + "/kxsim" + n + ".txt"));
        std::string out;
        for (int t = 0; t < 500 && out.find("kxsim: ready") == std::string::npos; ++t) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            out = text(emulators.back().out);
        }
        const std::size_t at = out.find("SCSI port ");
        if (at == std::string::npos) {
            std::fprintf(stderr, "kxsim %d did not start:\n%s\n", i, out.c_str());
            for (auto& e : emulators) stop(e);
            return 2;
        }
        std::istringstream line(out.substr(out.find(':', at) + 1, out.find('\n', at) - out.find(':', at) - 1));
        std::vector<std::string> luns, drives;
        for (std::string w; line >> w;) {
            if (w.rfind("BLN", 0) == 0) luns.push_back(w);
            if (w.rfind("PhysicalDrive", 0) == 0) drives.push_back(w);
        }
        // The agent's own names ("BLNp:...") can name ports 0 to 9 only: each subsystem is
        // reached by its port's name (the first command LUN's address: path, target and LUN
        // 0) and its units' drive names, which every port has.
        const int scsiPort = std::atoi(out.c_str() + at + 10);
        if (luns.empty() || drives.empty()) {
            std::fprintf(stderr, "kxsim %d named no command LUN or no unit:\n%s\n", i, out.c_str());
            for (auto& e : emulators) stop(e);
            return 2;
        }
        storage += "sub" + n + "|1|30|10|0|ZG80900183|ZG80900190|V86P|Scsi" + std::to_string(scsiPort) + "|" +
                   luns[0] + "|" + std::to_string(drives.size()) + "|";
        for (const auto& d : drives) storage += d + "|";
        storage += "\n";
    }
    if (!platform::writeFileAtomic(install + "/etc/storage.ini", storage)) {
        std::fprintf(stderr, "monitor_bench: cannot write storage.ini\n");
        return 1;
    }

    Child agent = spawn(torvel, {}, root + "/torvel.txt");
    // Counts each subsystem's polls by its status file's changes; a poll was answered when its
    // status says the device could be opened and read (COMM, the eighth value, is 0).
    std::map<int, fs::file_time_type> seen;
    std::vector<long> answered(static_cast<std::size_t>(subsystems), 0), unanswered(answered);
    auto sample = [&] {
        for (int i = 0; i < subsystems; ++i) {
            const std::string file = install + "/data/sub" + std::to_string(i) + ".tvl";
            std::error_code ec;
            const auto t = fs::last_write_time(file, ec);
            if (ec) continue;
            auto it = seen.find(i);
            if (it != seen.end() && it->second == t) continue;
            std::istringstream status(text(file));
            int values[11] = {};
            int n = 0;
            while (n < 11 && status >> std::hex >> values[n]) ++n;
            if (n < 11) continue;  // being written: read again at the next sample
            ++(values[7] == 0 ? answered : unanswered)[static_cast<std::size_t>(i)];
            seen[i] = t;
        }
    };
    // The measurement starts once every subsystem has been polled.
    const auto startWait = Clock::now();
    while (static_cast<int>(seen.size()) < subsystems && Clock::now() - startWait < std::chrono::seconds(60)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        sample();
    }
    if (static_cast<int>(seen.size()) < subsystems) {
        std::fprintf(stderr, "only %zu of %d subsystems were polled:\n%s\n", seen.size(), subsystems,
                     text(agent.out).c_str());
    }
    std::fill(answered.begin(), answered.end(), 0);
    std::fill(unanswered.begin(), unanswered.end(), 0);
    const double cpu0 = cpuSeconds(agent.pid);
    const auto t0 = Clock::now();
    std::printf("measuring torvel for %d s...\n", seconds);
    std::fflush(stdout);
    while (Clock::now() - t0 < std::chrono::seconds(seconds)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        sample();
    }
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    const double cpu = cpuSeconds(agent.pid) - cpu0;
    const long peakKb = statusKb(agent.pid, "VmHWM");

    stop(agent);
    for (auto& e : emulators) stop(e);
    std::error_code ec;
    fs::remove_all(root, ec);

    long polls = 0, failed = 0, fewest = -1;
    int silent = 0;
    for (int i = 0; i < subsystems; ++i) {
        const auto k = static_cast<std::size_t>(i);
        polls += answered[k];
        failed += unanswered[k];
        if (fewest < 0 || answered[k] < fewest) fewest = answered[k];
        if (answered[k] == 0 || unanswered[k] > 0) {
            ++silent;
            std::fprintf(stderr, "sub%d: %ld polls answered, %ld not\n", i, answered[k], unanswered[k]);
        }
    }
    std::printf("subsystems            %d, %d of them answering every poll\n", subsystems, subsystems - silent);
    std::printf("polls per subsystem   %.2f per second (fewest %ld in %d s), %ld polls not answered\n",
                static_cast<double>(polls) / subsystems / wall, fewest, seconds, failed);
    std::printf("torvel CPU time       %.2f s in %.1f s: %.2f %% of one core (aim: under 5 %%)\n", cpu, wall,
                100.0 * cpu / wall);
    std::printf("torvel peak RSS       %.1f MB (aim: under 64 MB)\n", static_cast<double>(peakKb) / 1024.0);
    // A poll's SCSI commands and device opens, each one exchange with the emulator.
    constexpr int kExchangesPerPoll = 91;
    const int bareSeconds = std::min(seconds, 20);
    std::printf("exchanges alone       %.2f %% of one core: %d threads, %d Unix-socket round trips a second each\n",
                bareExchangesShare(subsystems, kExchangesPerPoll, bareSeconds), subsystems, kExchangesPerPoll);
    // Figures of subsystems that were not all polled describe fewer subsystems than asked.
    return silent == 0 ? 0 : 3;
}
