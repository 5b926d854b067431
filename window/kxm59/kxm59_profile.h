// Kxm59Window's profile: the window program for KXM59 controllers (two SCSI host ports).
#pragma once

#include "window/kxm59/kxm59_tables.h"
#include "window/profile/program_profile.h"

namespace kxm59 {

const kxwin::ProgramProfile& kxm59Profile();
// The show commands of a scan of a KXM59 subsystem.
kxwin::ScanSeries kxm59ScanSeries();

}  // namespace kxm59
