// Kxm59Window's physical device pages: the reference General page with the family's state
// texts, its command LUN, and the local or remote attachment of the disk; the reference
// Membership page listing the family's way (units straight on a device, a raid10's mirrorsets).
// The sheet and the Support Information page are the reference ones.
#pragma once

#include "window/ui/device_sheet.h"

namespace kxm59 {

class CPDgenralPage : public kxwin::CPDgenralPage {
public:
    CPDgenralPage();
    void RefreshFromModel() override;

protected:
    bool OnInitDialog() override;
    bool OnApply() override;
};

class CPDmemberPage : public kxwin::CPDmemberPage {
protected:
    bool OnInitDialog() override;
};

// The General page's dialog with the local/remote list.
void RegisterDeviceSheetResources();

}  // namespace kxm59
