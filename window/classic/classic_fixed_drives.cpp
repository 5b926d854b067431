/*
 * Builds a display line for each fixed drive by opening it as a SCSI device and asking for its
 * inquiry text.
 */
#include "window/classic/classic_fixed_drives.h"

#include "platform/scsi/scsi_registry.h"
#include "window/link/scsi_device.h"

namespace classic {

namespace {
constexpr std::size_t kInquiryShown = 21;
}  // namespace

std::vector<std::string> ListFixedDrives() {
    std::vector<std::string> entries;
    for (const platform::LogicalDrive& drive : platform::logicalDrives()) {
        if (drive.type != platform::DriveType::Fixed) continue;
        // Turns a root such as "C:\" into "C:".
        const std::string name = drive.root.substr(0, 2);
        kxwin::CScsiDevice device;
        std::string inquiry;
        if (device.Open(name) == 0) {
            // Discards partial text, leaving the name and three blanks.
            if (device.Inquiry(inquiry) != kxwin::CScsiDevice::kOk) inquiry.clear();
            device.Close();
        }
        entries.push_back(name + "   " + inquiry.substr(0, kInquiryShown));
    }
    return entries;
}

}  // namespace classic
