// Kxb59Window's repaint: Kxm59Window's with the family's differences. The device label counts
// disks only (or the BLN devices when there are any), a single controller with SCSI ID 8 is
// placed like one with ID 7, a unit on anything but a disk gets no row, and the status bar's
// one picture is the cache battery's: the status word's other characters show nothing.
#pragma once

#include "window/kxm59/kxm59_view_updater.h"

namespace kxb59 {

class CViewUpdater : public kxm59::CViewUpdater {
public:
    void FillPhysicalView(kxwin::CSubsystemModel* model) override;

protected:
    bool ListsUnit(kxwin::CSubsystemModel& model, int unitIndex) override;
    void ShowStatusWordIcons(const std::string&) override {}
    std::string PlacementId(const std::string& id, bool single) const override;
};

}  // namespace kxb59
