// What the agent makes of a controller's answers over SCSI: status and sense data of every
// command, inquiry data, the lock page, the pieces of a CLI reply, and the bus scan's
// inquiry data and mode pages, from a unit that answers whatever the input says
// (ScriptedScsiUnit).
#include <cstdio>
#include <string>

#include "agent/ctlparse/ctl_parser.h"
#include "agent/scan/pelmore.h"
#include "agent/scsi_win/scsi_cli.h"
#include "agent/scsi_win/scsi_layer.h"
#include "platform/fuzzing/scripted_scsi_unit.h"

namespace {

using namespace agent;

void setUp() {
    kxfuzz::setUpScsiTarget();
    ScsiInitLock();
    ScsiSetDeviceFailover(false);
}

std::string check(kxfuzz::Input input) {
    const kxfuzz::ScriptedScsiPort& port = kxfuzz::scriptedPort(input);
    SubsystemRecord rec;
    char name[32];
    std::snprintf(name, sizeof name, "BLN%d:00:05:01", port.registration().port);
    rec.currentDevice = name;
    rec.modelType = 10;
    if (ScsiDevOpen(rec, false) != nullptr) {
        InquiryData inq;
        static_cast<void>(ScsiInquiry(rec, inq));
        if (auto reply = ScsiExecCli(rec, "show this_controller full")) {
            ControllerRecord r;
            ParseControllerReply(*reply, rec.modelType, rec.currentDevice, r);
            if (ReleasePrefix(*reply).size() > 3) return "a release prefix longer than 3";
        }
        std::string streamed;
        const int result = ScsiExecCli(
            [&](const char* d, int n) {
                streamed.append(d, static_cast<std::size_t>(n));
                return n;
            },
            rec, "show other_controller full");
        if (result == 0 && (streamed.size() < 6 || streamed.substr(streamed.size() - 6) != "<EoM>\n"))
            return "a complete reply without its end marker";
        ModeBuffer page;
        static_cast<void>(ScsiModeSense(rec, 0x3C, page));
        static_cast<void>(ScsiTUR(rec));
        ScsiDevClose(rec);
    }
    for (const auto& found : Pelmore()) {
        if (found->modelType == -1) return "a bus scan kept an unrecognised controller";
        if (!found->blnDevice && found->devices.empty()) return "a subsystem without a device";
        if (found->thisSerial.size() > kSerialChars || found->otherSerial.size() > kSerialChars ||
            found->productId.size() > kProductChars || found->firmware.size() > kFirmwareChars)
            return "an inquiry or mode page field longer than its place";
    }
    return {};
}

}  // namespace

const kxfuzz::Target kxfuzz::kTarget{"scsi_agent", check, setUp};
