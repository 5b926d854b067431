// Kxr38Window's virtual disk Settings page and the look-up object that opens the sheet with
// it: which transfer boxes show still follows the firmware level, but all three are filled.
#pragma once

#include <memory>

#include "window/ui/applet_helper.h"
#include "window/ui/virtual_disk_sheet.h"

namespace kxr38 {

class CVDSettingsPage : public kxwin::CVDSettingsPage {
protected:
    // The one maximum, the read and the write maximum, at every firmware level.
    void FillTransferBoxes(const kxwin::CUnitRecord& unit, bool separate) override;
};

class CAppletHelper : public kxwin::CAppletHelper {
public:
    using kxwin::CAppletHelper::CAppletHelper;
    std::unique_ptr<kxwin::CVDSettingsPage> MakeVdSettingsPage() override;
};

}  // namespace kxr38
