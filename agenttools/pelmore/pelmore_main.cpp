// pelmore: scans the host's SCSI buses for controllers as the agent does and writes what it
// found to the scan data file named on the command line, or prints a report without one.
// Exit codes: 0 done (also when nothing was recognised), 1 the log or the data file cannot
// be created, 2 the host has no candidate device, 3 memory ran out.
#include <cstdio>
#include <new>
#include <string>

#include "agent/scan/pelmore.h"
#include "agent/scsi_win/scsi_layer.h"
#include "agenttools/pelmore/pelmore_report.h"
#include "agenttools/scandata/scan_data.h"
#include "platform/base/paths.h"

namespace {

constexpr const char* kLogName = "pelmore.log";
constexpr const char* kTerminated = "pelmore program terminated.\n";

int run(int argc, char** argv, std::FILE* log) {
    agent::ScsiInitLock();
    agent::ScanOutcome outcome;
    agent::SubsystemList found = agent::Pelmore(outcome);
    if (outcome.outOfMemory) throw std::bad_alloc();
    if (outcome.candidates == 0) {
        std::fputs("pelmore: unable to obtain list of devices.\n", log);
        std::fputs(kTerminated, log);
        return 2;
    }
    if (argc > 1) {
        std::string data;
        for (const auto& f : found) data += agenttools::formatScanDataLine(*f);
        // Written whole, so that a reader never sees half a scan.
        if (!platform::writeFileAtomic(argv[1], data)) {
            std::fprintf(log, "pelmore: file open error (%s).\n", argv[1]);
            std::fputs("pelmore program terminated\n", log);
            return 1;
        }
    } else {
        for (const auto& f : found) std::fputs(agenttools::formatPelmoreReport(*f).c_str(), stdout);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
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
        code = 3;
    }
    std::fclose(log);
    return code;
}
