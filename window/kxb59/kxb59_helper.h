// The look-up object of Kxb59Window: the KXM59 family's one (its look-ups, its display
// table); its pending wizard records are in the KXB59 layouts and its help file is the
// profile's, both through the frame's profile.
#pragma once

#include "window/kxm59/kxm59_helper.h"

namespace kxb59 {

class CSubsystemHelper : public kxm59::CSubsystemHelper {
public:
    using kxm59::CSubsystemHelper::CSubsystemHelper;
};

}  // namespace kxb59
