// Kxb59Window's device and virtual disk pages: Kxm59Window's with what this family lacks or
// adds (no local/remote attachment of a disk).
#pragma once

#include "window/kxm59/kxm59_device_sheet.h"

namespace kxb59 {

// The KXM59 General page whose local/remote controls never show and whose apply writes no
// attachment: the family's disks are all local.
class CPDgenralPage : public kxm59::CPDgenralPage {
public:
    void RefreshFromModel() override;

protected:
    bool OnApply() override;
};

}  // namespace kxb59
