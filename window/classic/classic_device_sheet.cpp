/*
 * Adapts how the shared physical device page shows a device's state and its transfer rate.
 * ShowState takes the place of the shared step, while SelectTransferRate trims the list and then
 * lets the shared step choose from it.
 */
#include "window/classic/classic_device_sheet.h"

#include "platform/ui/list_controls.h"
#include "window/command/subsystem_helper.h"
#include "window/ui/applet_view.h"
#include "window/ui/ids/pd_general_ids.h"
#include "window/ui/main_frame.h"
#include "window/ui/view_updater.h"

namespace classic {

namespace ui = platform::ui;
namespace ids = kxwin::pd_general_ids;

namespace {
constexpr const char* kFastestRate = "20 MHz";
constexpr const char* kFirstFamilyAtFastestRate = "48";
}  // namespace

void CPDgenralPage::ShowState(const kxwin::CDeviceRecord& device, int stateCode) {
    kxwin::CMainFrame* frame = Frame();
    if (!frame) return;
    const kxwin::CSubsystemHelper& helper = frame->GetHelper();
    // Picture 0 stays for a state code that has no case below.
    int image = 0;
    switch (stateCode) {
    case kxwin::kDeviceFailed: image = 1; break;
    case kxwin::kDeviceUnused: image = 3; break;
    case kxwin::kDeviceCopying: image = 2; break;
    case kxwin::kDeviceSpare: image = 4; break;
    default: break;
    }
    setItemText(ids::IDC_STATE,
                helper.DisplayState(stateCode == kxwin::kDeviceFailed ? "bad" : device.Get("Device_Status")));
    // The pictures belong to the applet view, so with another view active the text changes but the
    // icon does not.
    if (auto* view = dynamic_cast<kxwin::CAppletView*>(frame->GetActiveView()))
        label(ids::IDC_ICON).setIcon(&view->m_deviceLarge, image);
}

void CPDgenralPage::SelectTransferRate(const kxwin::CDeviceRecord& device) {
    const kxwin::CSubsystemModel* model = Model();
    const kxwin::CControllerRecord* self = model ? model->ThisController() : nullptr;
    // Without a this controller the family is empty, which sorts before "48", so the fastest rate
    // is removed.
    const std::string family = self ? self->Get("Controller_Family") : std::string();
    ui::ComboBox& rate = combo(ids::IDC_TRANSFER_RATE);
    // The page fills itself again after each apply: the list loses the rate only once.
    if (family < kFirstFamilyAtFastestRate && rate.count() > 0 && rate.itemText(0) == kFastestRate)
        rate.deleteString(0);
    // Must come after the removal, which shifts the remaining entries up by one.
    kxwin::CPDgenralPage::SelectTransferRate(device);
}

}  // namespace classic
