// KxbWindow's repaint: Kxm59Window's (a unit whose device the model lacks is listed failed and
// the list goes on; every unit is judged on its own) with the generation's differences: units
// on tapes, CD-ROMs, loaders and pass-through devices ("TAPE", "CD", "LDR", "PASS") get no
// row, the family "48" places SCSI ID 7 in the first controller cell, and the cache battery's
// picture comes from "Controller_Cache_Battery" ("LOW" warns, "FAILED" fails); a set
// "RECONSTRUCTING" is reconstructing wherever a unit's state is asked, and the list's fill
// counts the devices in the physical view's caption.
#pragma once

#include "window/kxm59/kxm59_view_updater.h"

namespace classic {

// Whether the pair's controllers report their temperature: the families "48" and above
// (compared as text), as the first controller record names its family.
bool HasTemperatureSensor(const kxwin::CSubsystemModel& model);

class CViewUpdater : public kxm59::CViewUpdater {
    void FillVirtualDiskList(kxwin::CSubsystemModel* model) override;

protected:
    bool ListsUnit(kxwin::CSubsystemModel& model, int unitIndex) override;
    bool SwapsControllerCells(const kxwin::CControllerRecord* self) const override;
    int BatteryVerdict(const kxwin::CControllerRecord& controller) const override;
};

}  // namespace classic
