// KxmWindow's profile: the older generation's values (field tables, file order, the scan's
// five show commands once each, a failed scan returned to its caller) with the transports'
// values of Kxm59Window: serial replies wait 50 s for their first text and 7 s for each
// further one, agent replies start with 75,000 bytes, and the SCSI Setup dialog offers the
// controllers whose inquiry names the family.
#pragma once

#include "window/profile/program_profile.h"

namespace kxm {

const kxwin::ProgramProfile& kxmProfile();

}  // namespace kxm
