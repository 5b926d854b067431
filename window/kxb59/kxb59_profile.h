// Kxb59Window's profile: the window program for KXB59 controllers (two QL host ports per
// controller), reached over a serial line or through the host agent, never over direct SCSI.
#pragma once

#include "window/kxb59/kxb59_tables.h"
#include "window/profile/program_profile.h"

namespace kxb59 {

const kxwin::ProgramProfile& kxb59Profile();
// The show commands of a scan of a KXB59 subsystem.
kxwin::ScanSeries kxb59ScanSeries();
// This program's explanations of the socket error numbers.
const kxwin::SocketErrorTexts& kxb59SocketErrors();

}  // namespace kxb59
