// "&Add Virtual Disk..." of KxbWindow: Kxm59Window's run over the generation's wizard, each run
// starting from what the last one left.
#include "window/classic/classic_openers.h"
#include "window/classic/classic_wizard.h"

namespace classic {

void CAppletHelper::AddVirtualDisk() {
    kxm59::RunAddVirtualDisk(*this, [this] { return RunWizard(); }, kxm59::AvdRunStart::LastResult);
}

bool CAppletHelper::RunWizard() { return RunAddVirtualDiskWizard(); }

}  // namespace classic
