// Kxr59Window's profile: the reference window program for KXR59 controllers at firmware
// level V85 and above.
#pragma once

#include "window/kxr59/kxr59_tables.h"
#include "window/profile/program_profile.h"

namespace kxwin {

const ProgramProfile& kxr59Profile();
// The show commands of a scan of a KXR59 subsystem.
ScanSeries kxr59ScanSeries();
const SocketErrorTexts& kxr59SocketErrors();

}  // namespace kxwin
