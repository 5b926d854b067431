// The termios image of a set of line settings, kept apart so that it can be checked
// without a real serial line (a pty always reports 8 data bits and no parity).
#pragma once
#include <termios.h>

#include "platform/serial/serial_port.h"

namespace platform {

// Edits t in place; 0, or kErrorInvalidParameter for settings the line cannot take.
int makeSerialTermios(termios& t, const SerialSettings& settings);
// 0 when the line can take the settings, else kErrorInvalidParameter.
int makeSerialTermiosCheck(const SerialSettings& settings);

}  // namespace platform
