// Kxr38Window's profile: Kxr59Window's with the KXR38 model's names and help file, a shorter
// wait for a serial controller's first text, a larger device-name query and a SCSI Setup list
// of KXR38 controllers only.
#pragma once

#include "window/profile/program_profile.h"

namespace kxr38 {

const kxwin::ProgramProfile& kxr38Profile();

// Whether the SCSI Setup dialog offers the device: its inquiry text (vendor, product,
// revision and the two serial fields) names "KXR38". Physical drives and devices found on a
// SCSI port alike.
bool listsKxr38Device(const kxwin::ScsiDeviceEntry& entry);

}  // namespace kxr38
