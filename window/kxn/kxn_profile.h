// KxnWindow's profile: the older generation's (KxbWindow's) with the KXN program's identity:
// its OLE server, document string, Help Topics file "brkxn.hlp" (context help stays
// "brkxm.hlp"), applet key and value "KXN", window classes and About texts.
#pragma once

#include "window/profile/program_profile.h"

namespace kxn {

const kxwin::ProgramProfile& kxnProfile();

}  // namespace kxn
