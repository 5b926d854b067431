// Kxm59Window's repaint: the shared one with the family's virtual-disk list (units on tape,
// CD, BLN and loader devices left out; no remote copy or snapshot names) and its device
// label, which counts the command LUN devices when there are any.
#pragma once

#include "window/ui/view_updater.h"

namespace kxm59 {

class CViewUpdater : public kxwin::CViewUpdater {
public:
    void FillPhysicalView(kxwin::CSubsystemModel* model) override;
    // A unit whose container the model lacks is listed as failed and the list goes on.
    void FillVirtualDiskList(kxwin::CSubsystemModel* model) override;
};

}  // namespace kxm59
