// KxmWindow's look-up object: the older generation's (KxbWindow's, with its sheet openers)
// with the family's Add Virtual Disk run.
#pragma once

#include "window/classic/classic_openers.h"

namespace kxm {

class CSubsystemHelper : public classic::CAppletHelper {
public:
    using classic::CAppletHelper::CAppletHelper;

    // Kxm59Window's run (offline or refused access: nothing; the configuration lock around
    // the wizard, given back after Cancel too; the set and unit; the rescan) with this
    // program's wizard.
    void AddVirtualDisk() override;
};

}  // namespace kxm
