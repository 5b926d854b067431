// How a program's CLI exchange over a drive's diagnostic page runs, as data: whether the
// controller-resident lock is taken around it, whether every reply piece must come from the
// same controller, whether the command text is padded to whole 4-byte words, the size of
// the pieces that WRITE BUFFER carries, which statuses are tried again and how much an
// INQUIRY transfers. The defaults are the link's own (the later
// generation's); a program whose controllers know none of it sets its own in its profile.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kxwin {

struct ScsiExchangeRules {
    bool controllerLock = true;
    bool sameControllerCheck = true;
    bool padCommand = true;
    std::size_t writeBufferPiece = 512;
    // Whether every status but GOOD is tried again (a pause before each try and after the
    // last), up to the pass-through's tries; otherwise a CHECK CONDITION other than UNIT
    // ATTENTION fails at once.
    bool retriesEveryStatus = false;
    // The data length of an INQUIRY's transfer (its allocation length stays 255).
    std::uint16_t inquiryDataLength = 255;
};

}  // namespace kxwin
