// What the window programs make of a controller's answers over SCSI: status and sense data
// with their retries, inquiry text and serial number, mode pages, the lock page and the
// pieces of a CLI reply, and the device list, from a unit that answers whatever the input
// says (ScriptedScsiUnit).
#include <string>
#include <vector>

#include "platform/fuzzing/scripted_scsi_unit.h"
#include "window/link/scsi_device.h"

namespace {

constexpr std::size_t kNameBuffer = 4096;

std::string check(kxfuzz::Input input) {
    const kxfuzz::ScriptedScsiPort& port = kxfuzz::scriptedPort(input);
    const auto& names = port.registration().names;
    if (names.empty()) return "the scripted unit got no name";
    kxwin::CScsiDevice device;
    if (device.Open(names.front().name) == 0) {
        std::string text;
        // Only that the inquiry runs safely counts here, whatever it answers.
        static_cast<void>(device.Inquiry(text));
        std::vector<std::uint8_t> page;
        if (device.ModeSense(0x20, page) == kxwin::CScsiDevice::kOk && page.size() > 255 + 2)
            return "a mode page longer than the data read";
        const std::string reply = device.ExecCli("show this_controller full");
        if (reply.size() >= kxwin::CScsiDevice::kReplyBufferSize) return "a reply past its buffer";
        device.Close();
    }
    std::vector<kxwin::ScsiDeviceEntry> list;
    kxwin::CScsiDevice lister;
    lister.EnumerateDevices(list, kNameBuffer);
    for (const kxwin::ScsiDeviceEntry& e : list)
        if (e.vendor.size() > 8 || e.product.size() > 16 || e.revision.size() > 4)
            return "an inquiry field longer than its place";
    return {};
}

}  // namespace

const kxfuzz::Target kxfuzz::kTarget{"scsi_window", check, kxfuzz::setUpScsiTarget};
