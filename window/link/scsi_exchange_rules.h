// How a program's CLI exchange over a drive's diagnostic page runs, as data: whether the
// controller-resident lock is taken around it, whether every reply piece must come from the
// same controller, whether the command text is padded to whole 4-byte words, and the size of
// the pieces that WRITE BUFFER carries. The defaults are the link's own (the later
// generation's); a program whose controllers know none of it sets its own in its profile.
#pragma once

#include <cstddef>

namespace kxwin {

struct ScsiExchangeRules {
    bool controllerLock = true;
    bool sameControllerCheck = true;
    bool padCommand = true;
    std::size_t writeBufferPiece = 512;
};

}  // namespace kxwin
