/*
 * Runs the family's shared wizard routine with this program's wizard, starting from empty records.
 */
#include "window/kxm/kxm_helper.h"

#include "window/kxm/kxm_wizard.h"

namespace kxm {

void CSubsystemHelper::AddVirtualDisk() {
    kxm59::RunAddVirtualDisk(*this, [] { return kxm::RunWizard(); }, kxm59::AvdRunStart::EmptyRecords);
}

}  // namespace kxm
