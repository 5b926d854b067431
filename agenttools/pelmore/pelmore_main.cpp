// pelmore: scans the host's SCSI buses for controllers as the agent does and writes what it
// found to the scan data file named on the command line, or prints a report without one.
// Exit codes: 0 done (also when nothing was recognised), 1 the log or the data file cannot
// be created, 2 the host has no candidate device, 3 memory ran out, 64 a command line it
// does not take (before it writes anything).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "agent/scan/pelmore.h"
#include "agent/scsi_win/scsi_layer.h"
#include "agenttools/pelmore/pelmore_report.h"
#include "agenttools/scandata/scan_data.h"
#include "platform/base/command_line.h"
#include "platform/base/paths.h"
#include "platform/scsi/scsi_registry.h"

namespace {

constexpr const char* kLogName = "pelmore.log";
constexpr const char* kTerminated = "pelmore program terminated.\n";

platform::ProgramOptions options() {
    platform::ProgramOptions o;
    o.program = "pelmore";
    o.usage = "Usage: pelmore [DATAFILE]\n"
              "Scans the host's SCSI buses for controllers; writes what it found to DATAFILE, or\n"
              "prints a report of each subsystem without one. Errors go to pelmore.log and the\n"
              "terminal. Exit codes: 0 done, 1 the log or DATAFILE cannot be written, 2 no\n"
              "candidate device, 3 memory ran out, 64 a command line it does not take.\n";
    o.maxOperands = 1;
    o.usageCode = platform::kExitUsageTaken;
    return o;
}

int run(int argc, char** argv, std::FILE* log) {
    agent::ScsiInitLock();
    agent::ScanOutcome outcome;
    agent::SubsystemList found = agent::Pelmore(outcome);
    if (outcome.outOfMemory) throw std::bad_alloc();
    if (outcome.candidates == 0) {
        std::fputs("pelmore: unable to obtain list of devices.\n", log);
        std::fputs(kTerminated, log);
        // Not only in the log: the person who ran it sees why nothing was scanned.
        std::fprintf(stderr, "pelmore: unable to obtain list of devices: no SCSI device to scan (none in the SCSI device map %s%s).\n%s",
                     platform::scsiDeviceMapPath().c_str(), platform::scsiGenericEnabled() ? " nor as /dev/sg*" : "; /dev/sg* not used",
                     kTerminated);
        return 2;
    }
    if (argc > 1) {
        std::string data;
        for (const auto& f : found) data += agenttools::formatScanDataLine(*f);
        // Written whole, so that a reader never sees half a scan.
        if (!platform::writeFileAtomic(argv[1], data)) {
            const int error = errno;
            const char* why = error != 0 ? std::strerror(error) : "cannot be written";
            std::fprintf(log, "pelmore: file open error (%s).\n", argv[1]);
            std::fprintf(log, "pelmore: %s: %s\n", argv[1], why);
            std::fputs("pelmore program terminated\n", log);
            // The person who ran it learns it too, with the system's reason.
            std::fprintf(stderr, "pelmore: file open error (%s): %s\n%s", argv[1], why, kTerminated);
            return 1;
        }
    } else {
        for (const auto& f : found) std::fputs(agenttools::formatPelmoreReport(*f).c_str(), stdout);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (auto code = platform::settleCommandLine(options(), platform::argumentsOf(argc, argv))) return *code;
    std::FILE* log = std::fopen(kLogName, "w");
    if (log == nullptr) {
        std::printf("pelmore: file open error (%s).\n%s", kLogName, kTerminated);
        return 1;
    }
    int code = 0;
    try {
        code = run(argc, argv, log);
    } catch (const std::bad_alloc&) {
        std::fputs("pelmore: malloc error - unable to obtain necessary space.\n", log);
        std::fputs(kTerminated, log);
        std::fputs("pelmore: malloc error - unable to obtain necessary space.\n", stderr);
        code = 3;
    }
    std::fclose(log);
    return code;
}
