// Kxm59Window's repaint: the shared one with the family's virtual-disk list (units on tape,
// CD, BLN and loader devices left out; no remote copy or snapshot names) and its device
// label, which counts the command LUN devices when there are any, a menu without change
// commands for a subsystem seen through its command LUN, and a battery pane for a missing
// charge text.
#pragma once

#include "window/ui/view_updater.h"

namespace kxm59 {

class CViewUpdater : public kxwin::CViewUpdater {
public:
    // A subsystem with a BLN device (the command LUN) first takes the change commands out
    // of the main menu, once, and shows the grid view.
    void UpdateViews(kxwin::CSubsystemModel* model) override;
    void FillPhysicalView(kxwin::CSubsystemModel* model) override;
    // A unit whose container the model lacks is listed as failed and the list goes on.
    void FillVirtualDiskList(kxwin::CSubsystemModel* model) override;
    // "BLN" (the command LUN) gives the controller kind 0x50000.
    std::int32_t GetDeviceKind(kxwin::CSubsystemModel* model, int deviceIndex) override;

protected:
    // The command LUN shows in the disk numbering with the controller's picture.
    std::int32_t DeviceCellKind(kxwin::CSubsystemModel* model, int deviceIndex) override;
    std::int32_t DeviceCellState(kxwin::CSubsystemModel* model, int deviceIndex) override;
    // Whether the virtual-disk list shows the unit: not one on a tape, CD, BLN or loader (by
    // the name its "Unit_UsedBy" begins with).
    virtual bool ListsUnit(kxwin::CSubsystemModel& model, int unitIndex);
};

}  // namespace kxm59
