// What the benchmarks of the host agent share: torvel serving an emulated controller pair
// (kxsim) as subsystem "sub0" in a platform root of their own, clients logged in to it, and
// a process's peak resident memory.
#pragma once
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace kxbench {

// A program of the build run as a child process, its output in a file; it ends with the
// benchmark should the benchmark be killed.
struct Program {
    pid_t pid = -1;
    std::string output;
};
Program spawnProgram(const std::string& relative, const std::vector<std::string>& args, const std::string& output);
// SIGTERM, then waits for it.
void stopProgram(Program& p);

// kxsim and torvel in a fresh platform root (removed at the end). The subsystem is not
// monitored, so that only the benchmark's requests reach the pair.
class AgentOverEmulator {
public:
    AgentOverEmulator() = default;
    ~AgentOverEmulator();
    AgentOverEmulator(const AgentOverEmulator&) = delete;
    AgentOverEmulator& operator=(const AgentOverEmulator&) = delete;

    // false, with the reason on standard error, when either program does not come up.
    bool start();

    // A connection logged in at `level`; -1, with the reason on standard error, when the
    // login does not succeed.
    int login(int level) const;

    static constexpr const char* kSubsystem = "sub0";
    // The stored form of the agent's password (torvel.cfg line 3).
    static constexpr const char* kStored = "QUOXTAIL";

    std::string root;
    int port = 0;                          // "vnagent"
    std::vector<std::string> commandLuns;  // the pair's command LUNs, controller 0 first
    std::vector<std::string> drives;       // its units as PhysicalDriveN
    Program sim, torvel;

private:
    bool bringUp(std::string& why);
};

// One reply up to and with the end marker and its line feed; nullopt when the connection
// ends or nothing comes for `waitMs`.
std::optional<std::string> readReply(int socket, long waitMs = 60'000);

// A connection to the agent on 127.0.0.1:`port`, logged in at `level` (2 answers with the
// passkey of `stored`); -1, with the reason, when the login does not succeed.
int connectAndLogin(int port, int level, const std::string& stored, std::string& why);

// Sends a request and reads its reply.
std::optional<std::string> request(int socket, const std::string& text);

// VmHWM of a process in kB, -1 when it cannot be read.
long peakResidentKb(pid_t pid);

}  // namespace kxbench
