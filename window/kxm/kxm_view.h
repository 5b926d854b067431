// KxmWindow's main view: the older generation's (KxbWindow's: the configuration lock before
// Add Devices asks for the new devices, one rescan after "run config", a member removal
// judged by the set's own state, the Legend's temperature from the family "48" on) with
// the cabinet view offered and checked while it shows, every device that comes without a
// size offered for initializing, the added devices repainted before the lock goes back,
// and "Nothing selected to Delete!" whenever no device delete went through.
#pragma once

#include "window/classic/classic_view.h"

namespace kxm {

class CKxmView : public classic::CKxbView {
public:
    CKxmView();

protected:
    bool QuietAfterLastNo() const override { return false; }
    bool RepaintsAddedDevicesUnderLock() const override { return true; }
    bool IsUnknownDevice(const kxwin::CDeviceRecord& device) const override;
};

}  // namespace kxm
