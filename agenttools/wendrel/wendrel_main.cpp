// wendrel: identifies the controller behind one access device (the second argument; the
// first is not used) and prints one line: model type, this and other serial, firmware,
// cabinet monitor type and command LUN. A device it cannot open or identify gives the
// unknown line; the exit code is 0 then, 2 only when memory ran out, 64 for a command line it
// does not take (an option, or more than two arguments).
#include <cstdio>
#include <new>
#include <string>

#include "agent/scan/pelmore.h"
#include "agent/scsi_win/scsi_layer.h"
#include "platform/base/command_line.h"

namespace {

constexpr const char* kUnknownLine = "0 unk unk unk 0 unk\n";

// The line for the device, or the unknown line.
std::string identify(const std::string& device) {
    agent::ScsiInitLock();
    agent::SubsystemRecord scratch;
    scratch.currentDevice = device;
    if (agent::ScsiDevOpen(scratch) == nullptr) return kUnknownLine;
    agent::InquiryData inq;
    if (agent::ScsiInquiry(scratch, inq) != agent::kScsiGood) {
        agent::ScsiDevClose(scratch);
        return kUnknownLine;
    }
    const agent::ControllerInquiry c = agent::ParseControllerInquiry(inq);
    if (c.type == -1) {
        agent::ScsiDevClose(scratch);
        return kUnknownLine;
    }
    std::string thisSerial, otherSerial;
    // Serials that cannot be read are shown as "N/A".
    static_cast<void>(agent::ReadControllerSerials(scratch, thisSerial, otherSerial));
    const char* bln = "none";
    if (c.type >= 8 && c.type <= 10) bln = c.commandLun ? device.c_str() : "unknown";
    const int cabinet = agent::ReadCabinetMonitorType(scratch);
    agent::ScsiDevClose(scratch);

    return std::to_string(c.type) + " " + thisSerial + " " + otherSerial + " " + c.revision +
           " " + std::to_string(cabinet) + " " + bln + "\n";
}

}  // namespace

int main(int argc, char** argv) {
    platform::ProgramOptions options;
    options.program = "wendrel";
    options.usage = "Usage: wendrel ANY DEVICE\n"
                    "Prints one line on the controller behind the access device DEVICE (the first\n"
                    "argument is not used): model type, this and other serial, firmware, cabinet\n"
                    "monitor type and command LUN; \"0 unk unk unk 0 unk\" for a device it cannot\n"
                    "identify. Exit codes: 0, 2 memory ran out, 64 a command line it does not take.\n";
    options.maxOperands = 2;
    options.usageCode = platform::kExitUsageTaken;
    if (auto code = platform::settleCommandLine(options, platform::argumentsOf(argc, argv))) return *code;
    try {
        // Without a device there is nothing to identify.
        const std::string line = argc < 3 ? std::string(kUnknownLine) : identify(argv[2]);
        std::fputs(line.c_str(), stdout);
    } catch (const std::bad_alloc&) {
        std::fputs(kUnknownLine, stdout);
        return 2;
    }
    return 0;
}
