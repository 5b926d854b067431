/*
 * Supplies a Settings page that fills all the transfer boxes, and the helper that creates it.
 */
#include "window/kxr38/kxr38_settings_page.h"

namespace kxr38 {

// The flag stays unnamed because both fill steps run whatever it says.
void CVDSettingsPage::FillTransferBoxes(const kxwin::CUnitRecord& unit, bool) {
    FillMaxTransferBox(unit);
    FillReadWriteTransferBoxes(unit);
}

std::unique_ptr<kxwin::CVDSettingsPage> CAppletHelper::MakeVdSettingsPage() {
    return std::make_unique<CVDSettingsPage>();
}

}  // namespace kxr38
