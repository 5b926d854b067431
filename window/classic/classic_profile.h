// The older generation's profile: KxbWindow's values, which the programs built on its
// classes (KxnWindow, KxmWindow, Quenwick) take over and change where theirs differ. Serial
// replies wait 10 s for their first text and 10 s for each further one; agent replies start
// with 30,000 bytes and SCSI replies with 100,000; the scan sends the five show commands
// once each; a direct-SCSI exchange takes no controller lock, checks no serial number,
// sends the command text as it is and writes software in pieces of 8,192 bytes.
#pragma once

#include "window/classic/classic_tables.h"
#include "window/profile/program_profile.h"

namespace classic {

const kxwin::ProgramProfile& classicProfile();
// The show commands of a scan of the older generation.
kxwin::ScanSeries classicScanSeries();
// The socket error texts of the generation's main frame, for the lost-agent box.
const kxwin::SocketErrorTexts& classicSocketErrors();
// The SCSI exchange rules of the generation's controllers.
kxwin::ScsiExchangeRules classicScsiExchange();

}  // namespace classic
