/*
 * Adapts the inherited view to this generation by narrowing which device counts as unknown, which
 * set may give up a member and when the Legend lists the temperature.
 */
#include "window/classic/classic_view.h"

#include "window/classic/classic_view_updater.h"

#include "platform/base/ascii_text.h"
#include "platform/ui/window.h"
#include "window/command/subsystem_helper.h"
#include "window/ui/applet_resources.h"

namespace classic {

CKxbView::CKxbView() {
    // No cabinet view is drawn by this program: its item stays disabled.
    onUpdateCommand(kxwin::ID_VIEW_CABINET, [](platform::ui::CommandUpdate& u) { u.enable(false); });
}

bool CKxbView::LegendShowsTemperature() const {
    // Without a model the Legend leaves the temperature out.
    const kxwin::CSubsystemModel* model = Model();
    return model && HasTemperatureSensor(*model);
}

bool CKxbView::IsUnknownDevice(const kxwin::CDeviceRecord& device) const {
    // The prefix test respects case, so an unknown device of another type is not taken.
    return kxm59::CKxm59View::IsUnknownDevice(device) && device.Get("Device_Type").rfind("disk", 0) == 0;
}

bool CKxbView::AllowsMemberRemoval(const kxwin::CStorageSetRecord& set, int type, int) const {
    return (type == kxwin::kSetMirrorset || type == kxwin::kSetRaid10 || type == kxwin::kSetRaidset) &&
           platform::iequals(set.Get("Set_State"), "NORMAL");
}

}  // namespace classic
