/*
 * Overrides the choices the inherited repaint asks for: which units get a row, how controller
 * cells are placed and which battery picture is drawn. Each answer is read from the model's text
 * fields at the time of asking, and nothing is kept between repaints.
 */
#include "window/classic/classic_view_updater.h"

#include <cstdio>
#include <string_view>

#include "platform/base/ascii_text.h"
#include "window/profile/program_profile.h"
#include "window/ui/applet_view.h"
#include "window/ui/ids/applet_form_ids.h"

namespace classic {

using platform::iequals;

bool HasTemperatureSensor(const kxwin::CSubsystemModel& model) {
    const kxwin::CControllerRecord* self = model.ThisController();
    // Text order decides: "70" passes, "40" and an empty family do not.
    return self && self->Get("Controller_Family") >= std::string_view("48");
}

bool CViewUpdater::ListsUnit(kxwin::CSubsystemModel& model, int unitIndex) {
    const std::string& container =
        model.units[static_cast<std::size_t>(unitIndex)].Get(Profile().fields.unitUses);
    // A prefix is enough, so "CD100" is dropped as well as "CD".
    for (std::string_view other : {"TAPE", "CD", "LDR", "PASS"})
        if (container.rfind(other, 0) == 0) return false;
    return true;
}

void CViewUpdater::FillVirtualDiskList(kxwin::CSubsystemModel* model) {
    // The inherited fill runs even for a null model; only the caption needs both view and model.
    kxm59::CViewUpdater::FillVirtualDiskList(model);
    kxwin::CAppletView* view = AppletView();
    if (!view || !model) return;
    char text[64];
    std::snprintf(text, sizeof text, "Devices (%i):", static_cast<int>(model->devices.size()));
    view->setItemText(kxwin::applet_form_ids::IDC_PHYSICAL_CAPTION, text);
}

bool CViewUpdater::SwapsControllerCells(const kxwin::CControllerRecord* self) const {
    return self && self->Get("Controller_Family") == "48";
}

int CViewUpdater::BatteryVerdict(const kxwin::CControllerRecord& controller) const {
    const std::string& battery = controller.Get("Controller_Cache_Battery");
    // An empty field counts as good, so it raises no warning.
    if (battery.empty() || iequals(battery, "GOOD")) return kBatteryGood;
    if (iequals(battery, "LOW")) return kBatteryLow;
    if (iequals(battery, "FAILED")) return kBatteryFailed;
    return kBatteryOther;
}

}  // namespace classic
