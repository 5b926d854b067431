// CLI commands back to back through the host agent against the same commands over direct
// SCSI: twenty "sho device full" as request 200 on one logged-in connection to torvel, and
// twenty as the window programs run them on a direct-SCSI connection (the device opened, the
// command on diagnostic page 0x80 under the controller's lock, the device closed), both
// against one emulated pair. Prints the time of each road (the median of the rounds) and
// their ratio; the aim is at most 3.
//
//   agent_cli_bench [--commands N] [--rounds R] [--command "sho device full"]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/support/agent_bench.h"
#include "platform/net/net.h"
#include "window/link/scsi_device.h"

namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

}  // namespace

int main(int argc, char** argv) {
    int commands = 20, rounds = 5;
    std::string command = "sho device full";
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--commands") == 0) commands = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--command") == 0) command = argv[i + 1];
    }
    if (commands < 1 || rounds < 1) {
        std::fprintf(stderr, "usage: agent_cli_bench [--commands N] [--rounds R] [--command TEXT]\n");
        return 1;
    }
    kxbench::AgentOverEmulator bench;
    if (!bench.start()) return 2;
    const int s = bench.login(2);
    if (s < 0) return 3;
    const std::string request = "200|" + std::string(kxbench::AgentOverEmulator::kSubsystem) + "|" + command;
    const std::string device = bench.drives.front();

    std::vector<double> agentTimes, directTimes;
    std::size_t agentBytes = 0, directBytes = 0;
    for (int r = 0; r < rounds; ++r) {
        auto t0 = Clock::now();
        for (int i = 0; i < commands; ++i) {
            auto reply = kxbench::request(s, request);
            if (!reply || reply->size() < 100) {
                std::fprintf(stderr, "request 200 failed: %s\n", reply.value_or("(no reply)").c_str());
                return 4;
            }
            agentBytes = reply->size();
        }
        agentTimes.push_back(seconds(t0));

        t0 = Clock::now();
        for (int i = 0; i < commands; ++i) {
            kxwin::CScsiDevice scsi;
            if (scsi.Open(device) != 0) {
                std::fprintf(stderr, "cannot open %s: %s\n", device.c_str(), scsi.GetErrorText().c_str());
                return 5;
            }
            const std::string reply = scsi.ExecCli(command + "\r");
            scsi.Close();
            if (reply.size() < 100) {
                std::fprintf(stderr, "direct SCSI command failed: %s\n", scsi.GetErrorText().c_str());
                return 5;
            }
            directBytes = reply.size();
        }
        directTimes.push_back(seconds(t0));
    }
    platform::net::closeSocket(s);

    const double agent = median(agentTimes), direct = median(directTimes);
    std::printf("%d x \"%s\", median of %d rounds\n", commands, command.c_str(), rounds);
    std::printf("through torvel (request 200)  %8.1f ms  (%.2f ms a command, %zu bytes a reply)\n", agent * 1e3,
                agent * 1e3 / commands, agentBytes);
    std::printf("direct SCSI                   %8.1f ms  (%.2f ms a command, %zu bytes a reply)\n", direct * 1e3,
                direct * 1e3 / commands, directBytes);
    std::printf("ratio                         %8.2f  (aim: at most 3)\n", agent / direct);
    return 0;
}
