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

protected:
    bool OnInitDialog() override;
    bool OnApply() override;
    // The helper's state words, a free, copying or spare disk by its own status, the command
    // LUN by the controller's picture; a state code the family lacks shows nothing.
    void ShowState(const kxwin::CDeviceRecord& device, int stateCode) override;
    // The local/remote list where the disk names its attachment; no capacity for the command LUN.
    void ShowOwnFields(const kxwin::CDeviceRecord& device) override;
};

class CPDmemberPage : public kxwin::CPDmemberPage {
protected:
    bool OnInitDialog() override;
};

// The General page's dialog with the local/remote list.
void RegisterDeviceSheetResources();

}  // namespace kxm59
