#include "window/kxb59/kxb59_view_updater.h"

#include <cstdio>

#include "window/command/subsystem_helper.h"
#include "window/profile/program_profile.h"
#include "window/ui/applet_view.h"
#include "window/ui/ids/applet_form_ids.h"
#include "window/ui/main_frame.h"

namespace kxb59 {

void CViewUpdater::FillPhysicalView(kxwin::CSubsystemModel* model) {
    kxm59::CViewUpdater::FillPhysicalView(model);
    kxwin::CMainFrame* frame = kxwin::CMainFrame::Get();
    kxwin::CAppletView* view = AppletView();
    if (!frame || !view || !PhysicalView() || !model || frame->m_viewFiles.empty()) return;
    int bln = 0, disks = 0;
    for (const kxwin::CDeviceRecord& d : model->devices) {
        const std::string& type = d.Get("Device_Type");
        if (type.find("BLN") != std::string::npos) ++bln;
        if (type == "disk") ++disks;
    }
    char text[64];
    std::snprintf(text, sizeof text, "Devices (%i):", bln > 0 ? bln : disks);
    view->setItemText(kxwin::applet_form_ids::IDC_PHYSICAL_CAPTION, text);
}

bool CViewUpdater::ListsUnit(kxwin::CSubsystemModel& model, int unitIndex) {
    kxwin::CMainFrame* frame = kxwin::CMainFrame::Get();
    if (!frame) return true;
    kxwin::CSubsystemHelper& helper = frame->GetHelper();
    int type = 0, state = 0;
    if (helper.GetUnitSet(model, unitIndex, type, state) >= 0) return true;
    // On a device: only a disk holds a virtual disk. A device the model lacks is listed (as
    // failed) and the list goes on: ending the fill there would hide every later unit and
    // leave the label counting what an earlier scan had.
    const kxwin::CUnitRecord& unit = model.units[static_cast<std::size_t>(unitIndex)];
    const int d = helper.FindDevice(model, unit.Get(Profile().fields.unitUses));
    return d < 0 || model.devices[static_cast<std::size_t>(d)].Get("Device_Type") == "disk";
}

std::string CViewUpdater::PlacementId(const std::string& id, bool single) const {
    return single && id == "8" ? std::string("7") : id;
}

}  // namespace kxb59
