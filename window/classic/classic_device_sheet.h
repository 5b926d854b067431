// KxbWindow's physical device pages on the reference sheet: the General page names every
// state but a failed one by the device's own status and offers no "20 MHz" below family
// "48"; the Membership page takes its pictures from the virtual-disk lists, six to a state.
// The Support Information page is the reference one.
#pragma once

#include "window/ui/device_sheet.h"

namespace classic {

class CPDgenralPage : public kxwin::CPDgenralPage {
protected:
    void ShowState(const kxwin::CDeviceRecord& device, int stateCode) override;
    void SelectTransferRate(const kxwin::CDeviceRecord& device) override;
};

class CPDmemberPage : public kxwin::CPDmemberPage {
protected:
    int RowImage(int type, int state) const override { return type + 6 * state; }
};

}  // namespace classic
