/*
 * Brings up torvel over an emulated controller pair and talks to it as a client over loopback TCP.
 * Startup is a chain in which each step feeds the next: the temporary root is made first, kxsim's
 * printed LUNs go into storage.ini, and torvel is spawned once that file exists. Clients then
 * share one reply reader, which login and request both use. The settings go into this process's
 * own environment, so two emulators alive in one process would overwrite each other's.
 */
#include "bench/support/agent_bench.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <thread>

#include "protocol/password/vn_passwd.h"
#include "platform/base/paths.h"
#include "platform/base/process.h"
#include "platform/net/net.h"

namespace kxbench {

namespace net = platform::net;

namespace {

// The result of the read is dropped: callers look for a marker in the text and take its absence as
// "not yet".
std::string text(const std::string& path) {
    std::string t;
    platform::readFile(path, t);
    return t;
}

// The condition is tested before the clock, so one that already holds succeeds even with a zero
// limit. The steady clock keeps the limit unaffected by changes to the system time.
bool eventually(const std::function<bool()>& done, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace

Program spawnProgram(const std::string& relative, const std::vector<std::string>& args, const std::string& output) {
    Program p;
    p.output = output;
    platform::RunOptions options;
    options.parentDeathSignal = SIGKILL;
    // Both streams share one descriptor and so one file offset; two separate opens would overwrite
    // each other's output.
    options.stdoutFd = options.stderrFd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    p.pid = platform::spawnProgram(std::string(KX_BUILD_DIR) + "/" + relative, args, options);
    if (options.stdoutFd >= 0) close(options.stdoutFd);
    return p;
}

// The guard matters because kill() with 0 or -1 addresses a process group or every reachable
// process. Resetting the pid after the child is reaped makes a second call do nothing.
void stopProgram(Program& p) {
    if (p.pid <= 0) return;
    kill(p.pid, SIGTERM);
    waitpid(p.pid, nullptr, 0);
    p.pid = -1;
}

// The agent stops before the emulator it uses, and both before their files are removed. The
// error_code overload keeps a failed removal from throwing out of the destructor; an empty root
// means no folder was made.
AgentOverEmulator::~AgentOverEmulator() {
    stopProgram(torvel);
    stopProgram(sim);
    std::error_code ec;
    if (!root.empty()) std::filesystem::remove_all(root, ec);
}

bool AgentOverEmulator::start() {
    std::string why;
    const bool up = bringUp(why);
    if (!up) std::fprintf(stderr, "%s\n", why.c_str());
    return up;
}

bool AgentOverEmulator::bringUp(std::string& why) {
    // mkdtemp replaces the X's in place, so this must be a writable string; afterwards it holds
    // the real folder name.
    std::string pattern = (std::filesystem::temp_directory_path() / "kxbench.XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        why = "no temporary folder";
        return false;
    }
    // Set as soon as the folder exists, so the destructor also cleans up after a later step fails.
    root = pattern;
    const std::string install = root + "/install";
    platform::ensureFolder(install + "/etc");
    platform::ensureFolder(install + "/data");
    setenv("KX_PLATFORM_ROOT", root.c_str(), 1);
    setenv("KX_SCSI_SG", "off", 1);
    port = net::freeLoopbackPort();
    // The chain stops at the first failed write. torvel.cfg is readable by its owner alone because
    // it holds the stored password.
    if (!platform::writeFileAtomic(root + "/services.txt", "vnagent\t" + std::to_string(port) + "/tcp\n") ||
        !platform::writeFileAtomic(root + "/torvel.cfg",
                                   "Benchmark\n" + install + "\n" + kStored + "\nBench\n1.3.6.1.4.1.36\n", 0600) ||
        !platform::writeFileAtomic(install + "/etc/client.ini", "localhost|0|2\n")) {
        why = "cannot write the installation's files";
        return false;
    }
    setenv("KX_SERVICES_FILE", (root + "/services.txt").c_str(), 1);

    sim = spawnProgram("sim/kxsim/kxsim", {"--fresh", "--no-serial", "--no-save", "--state", root + "/pair.state"},
                       root + "/kxsim.txt");
    if (!eventually([&] { return text(sim.output).find("kxsim: ready") != std::string::npos; },
                    std::chrono::seconds(30))) {
        why = "kxsim did not start:\n" + text(sim.output);
        return false;
    }
    const std::string out = text(sim.output);
    // Takes the words between the first colon after "SCSI port " and the end of that line. "SCSI
    // port 2: BLN0 BLN1 PhysicalDrive3" would give two command LUNs and one drive.
    const std::size_t at = out.find("SCSI port ");
    const std::size_t colon = out.find(':', at);
    std::istringstream line(out.substr(colon + 1, out.find('\n', at) - colon - 1));
    for (std::string w; line >> w;) {
        if (w.rfind("BLN", 0) == 0) commandLuns.push_back(w);
        if (w.rfind("PhysicalDrive", 0) == 0) drives.push_back(w);
    }
    // Exactly two are needed, since the row below indexes both.
    if (commandLuns.size() != 2) {
        why = "kxsim serves no pair:\n" + out;
        return false;
    }
    // The count covers the second controller's LUN and the drives that follow it: with three
    // drives it is 1 + 3 = 4. Every field, the last included, ends in a bar.
    std::string row = std::string(kSubsystem) + "|-1|30|10|0|ZG80900183|ZG80900190|V86P|" + commandLuns[0] + "|" +
                      commandLuns[0] + "|" + std::to_string(1 + drives.size()) + "|" + commandLuns[1] + "|";
    for (const auto& d : drives) row += d + "|";
    if (!platform::writeFileAtomic(install + "/etc/storage.ini", row + "\n")) {
        why = "cannot write storage.ini";
        return false;
    }
    torvel = spawnProgram("agent/torvel/torvel", {}, root + "/torvel.txt");
    // Asks whether this very child listens on the port, so no client connection is used up on the
    // test.
    if (!eventually([&] { return platform::processListensOnTcp(torvel.pid, port); }, std::chrono::seconds(30))) {
        why = "torvel did not start:\n" + text(torvel.output);
        return false;
    }
    return true;
}

int AgentOverEmulator::login(int level) const {
    std::string why;
    const int s = connectAndLogin(port, level, kStored, why);
    if (s < 0) std::fprintf(stderr, "login at level %d: %s\n", level, why.c_str());
    return s;
}

// The whole text is searched after each receive, so a marker split across two receives is still
// found. The wait applies to each receive, not to the whole reply, and a partial reply is
// discarded on failure.
std::optional<std::string> readReply(int socket, long waitMs) {
    std::string r;
    while (r.find("<EoM>\n") == std::string::npos) {
        if (net::waitReadable(socket, waitMs) <= 0) return std::nullopt;
        char buffer[16384];
        const long n = net::receiveSome(socket, buffer, sizeof buffer);
        if (n <= 0) return std::nullopt;
        r.append(buffer, static_cast<std::size_t>(n));
    }
    return r;
}

// The agent speaks first, and its greeting carries the challenge for the passkey. Each failure
// after connecting closes the socket; on success the caller owns it.
int connectAndLogin(int port, int level, const std::string& stored, std::string& why) {
    const int s = net::connectTcp("127.0.0.1", port);
    if (s < 0) {
        why = "cannot connect";
        return -1;
    }
    auto greeting = readReply(s);
    unsigned challenge = 0;
    int granted = 0;
    if (!greeting || std::sscanf(greeting->c_str(), "GENERAL: %d %u", &granted, &challenge) != 2) {
        why = "no greeting: " + greeting.value_or("(none)");
        net::closeSocket(s);
        return -1;
    }
    // From level 2 up the answer is the level, a space and the passkey; level 1 sends just "1". No
    // line end is added.
    const std::string answer = level >= 2 ? std::to_string(level) + " " + kxpass::passkey(stored, challenge)
                                          : std::to_string(level);
    auto login = net::sendAll(s, answer.data(), answer.size()) == static_cast<long>(answer.size())
                     ? readReply(s)
                     : std::nullopt;
    if (!login || login->find("Validation successful") == std::string::npos) {
        why = "login refused: " + login.value_or("(no answer)");
        net::closeSocket(s);
        return -1;
    }
    return s;
}

// The text goes out as given, with no terminator added. A failure leaves the socket open for the
// caller to close.
std::optional<std::string> request(int socket, const std::string& text) {
    if (net::sendAll(socket, text.data(), text.size()) != static_cast<long>(text.size())) return std::nullopt;
    return readReply(socket);
}

// Skips the six characters of "VmHWM:"; atol passes the blanks and stops at the unit, so "VmHWM:
// 5120 kB" gives 5120. Read it before stopProgram, as a reaped process has no status file.
long peakResidentKb(pid_t pid) {
    std::istringstream in(text("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

}  // namespace kxbench
