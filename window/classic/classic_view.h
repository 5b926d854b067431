// KxbWindow's main view: Kxm59Window's (one splitter at 80, a question before each
// initialize and each virtual disk delete, the higher rows first), whose Add Devices takes
// the configuration lock before it asks the user to insert the devices, rescans once after
// "run config" and initializes only disks that came without a size; a device delete whose
// last question was answered No ends without "Nothing selected to Delete!". Remove Member
// judges the set by its own state text, "&Cabinet" is never offered and the Legend shows
// the temperature only for the families "48" and above.
#pragma once

#include "window/kxm59/kxm59_view.h"

namespace classic {

class CKxbView : public kxm59::CKxm59View {
public:
    CKxbView();
    // From the family "48" on (compared as text).
    bool LegendShowsTemperature() const override;

protected:
    bool IsUnknownDevice(const kxwin::CDeviceRecord& device) const override;
    // A member of a mirrorset, raid10 or raidset whose "Set_State" reads "NORMAL" (case
    // ignored): the look-up's state of the generation's sets is always good.
    bool AllowsMemberRemoval(const kxwin::CStorageSetRecord& set, int type, int state) const override;
};

}  // namespace classic
