// Quenwick's profile: the older generation's values with the terminal's own. Serial replies
// wait 3 s for every text, the first included; agent replies start with 75,000 bytes; the
// model carries the later families' identifiers and host access; the scan never stops: each
// of its five show commands is parsed whatever came back.
#pragma once

#include "window/profile/program_profile.h"

namespace quenwick {

const kxwin::ProgramProfile& quenwickProfile();
// The classic layouts with "Controller_Identifier" behind the controller's keys and
// "Identifier" and "Host_Access" behind the unit's.
const kxwin::ModelLayouts& quenwickLayouts();

}  // namespace quenwick
