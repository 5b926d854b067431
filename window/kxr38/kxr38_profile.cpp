#include "window/kxr38/kxr38_profile.h"

#include "window/kxr59/kxr59_profile.h"
#include "window/link/scsi_device.h"

namespace kxr38 {

bool listsKxr38Device(const kxwin::ScsiDeviceEntry& entry) {
    const std::string text = entry.vendor + entry.product + entry.revision + entry.field1 + entry.field2;
    return text.find("KXR38") != std::string::npos;
}

const kxwin::ProgramProfile& kxr38Profile() {
    static const kxwin::ProgramProfile profile = [] {
        kxwin::ProgramProfile p = kxwin::kxr59Profile();
        p.progId = "QuillaneWindow.KXR38.1";
        p.serverClassId = "{6F1A3C20-5B2E-4D7A-9C11-0A59E8510501}";
        p.interfaceId = "{6F1A3C20-5B2E-4D7A-9C11-0A59E8510502}";
        p.appletModel = "KXR38";
        p.appletModelText = "KXR38";
        p.windowHelpFile = "brkxr38.hlp";
        p.aboutLine = "Quillane KXR38 Tessaly  V2.4.0.11";
        // A KXR38 controller on a serial line starts answering within two minutes; each
        // further text keeps the reference wait.
        p.waits.serialFirstText.defaultMs = 120000;
        p.buffers.scsiDeviceNames = 65536;
        p.listsScsiDevice = listsKxr38Device;
        // The reference program's rule values, every one.
        p.traits = kxwin::kxr59Profile().traits;
        return p;
    }();
    return profile;
}

}  // namespace kxr38
