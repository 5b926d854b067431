/*
 * Fills the main window's lists and captions from the subsystem model and adapts them to devices
 * of type BLN, which the code calls command LUNs. On finding one, UpdateViews first trims the menu
 * and switches to the grid view, then lets the shared updater do the drawing. The overrides for
 * kind and cell state feed that drawing, and FillPhysicalView corrects the caption afterwards. The
 * virtual disk list is built entirely here.
 */
#include "window/kxm59/kxm59_view_updater.h"

#include <cstdio>

#include "platform/viewctl/physical_view_control.h"
#include "window/profile/program_profile.h"
#include "platform/ui/menu.h"
#include "window/ui/applet_app.h"
#include "window/ui/applet_resources.h"
#include "window/ui/applet_view.h"
#include "window/ui/ids/applet_form_ids.h"
#include "window/ui/main_frame.h"

namespace kxm59 {

namespace {

// BLN anywhere in the type is enough for this test, while GetDeviceKind wants the type to be
// exactly that.
bool isBln(const kxwin::CDeviceRecord& device) { return device.Get("Device_Type").find("BLN") != std::string::npos; }

constexpr std::int32_t kDiskKind = 0x10000;
// Used both as a kind and, in DeviceCellState, as a state.
constexpr std::int32_t kCommandLunKind = 0x50000;

// The change commands a subsystem reached through its command LUN does without.
constexpr int kChangeCommands[] = {kxwin::ID_ADD_VIRTUAL_DISK, kxwin::ID_VIEW_CABINET, kxwin::ID_CHANGE_VIEW,
                                   kxwin::ID_REMOVE_MEMBER,    kxwin::ID_CONFIG_SAVE_INPLACE, kxwin::ID_VIRTUAL_DISK_DELETE,
                                   kxwin::ID_REMOVE_SPARE,     kxwin::ID_DEVICE_ADD,  kxwin::ID_DEVICE_DELETE,
                                   kxwin::ID_CONFIG_LOAD,      kxwin::ID_CONFIG_SAVE, kxwin::ID_CONFIG_LOAD_INPLACE,
                                   kxwin::ID_CONFIG_OPEN,      kxwin::ID_LOCATE_SELECTION, kxwin::ID_LOCATE,
                                   kxwin::ID_MAKE_SPARE};
// The handle of the main frame whose menu was trimmed: a handle is never given again, while a
// later frame may take a gone one's address.
int g_trimmedFrame = 0;

}  // namespace

void CViewUpdater::UpdateViews(kxwin::CSubsystemModel* model) {
    kxwin::CMainFrame* frame = kxwin::CMainFrame::Get();
    kxwin::CAppletApp* app = kxwin::CAppletApp::Get();
    // The menu and the view are changed once for each frame. Later updates skip this block, so a
    // view the user has chosen since then is kept.
    if (model && frame && app && g_trimmedFrame != frame->handle()) {
        for (const kxwin::CDeviceRecord& d : model->devices) {
            if (!isBln(d)) continue;
            g_trimmedFrame = frame->handle();
            // A command may occur in more than one place in the menu, so each id is removed until
            // removeCommand finds no more.
            if (platform::ui::Menu* menu = frame->menu())
                for (int id : kChangeCommands)
                    while (menu->removeCommand(id)) {
                    }
            CViewUpdater().SetViewFile(app->m_gridViewFile);
            app->SelectGridView();
            // Only the two lowest bits are set; the other view flags stay as they are.
            app->m_viewFlags |= 3;
            break;
        }
    }
    kxwin::CViewUpdater::UpdateViews(model);
}

std::int32_t CViewUpdater::GetDeviceKind(kxwin::CSubsystemModel* model, int deviceIndex) {
    // The index is checked before it is used. With no model or an index out of range, the question
    // goes to the shared updater.
    if (model && deviceIndex >= 0 && static_cast<std::size_t>(deviceIndex) < model->devices.size() &&
        model->devices[static_cast<std::size_t>(deviceIndex)].Get("Device_Type") == "BLN")
        return kCommandLunKind;
    return kxwin::CViewUpdater::GetDeviceKind(model, deviceIndex);
}

// A command LUN is drawn in a disk's cell; what sets it apart is the state that DeviceCellState
// returns for it.
std::int32_t CViewUpdater::DeviceCellKind(kxwin::CSubsystemModel* model, int deviceIndex) {
    const std::int32_t kind = GetDeviceKind(model, deviceIndex);
    return kind == kCommandLunKind ? kDiskKind : kind;
}

std::int32_t CViewUpdater::DeviceCellState(kxwin::CSubsystemModel* model, int deviceIndex) {
    return GetDeviceKind(model, deviceIndex) == kCommandLunKind ? kCommandLunKind
                                                                : kxwin::CViewUpdater::DeviceCellState(model, deviceIndex);
}

void CViewUpdater::FillPhysicalView(kxwin::CSubsystemModel* model) {
    // The shared version runs first because the caption set below has to replace its text.
    kxwin::CViewUpdater::FillPhysicalView(model);
    kxwin::CMainFrame* frame = kxwin::CMainFrame::Get();
    kxwin::CAppletView* view = AppletView();
    if (!frame || !view || !PhysicalView() || !model || frame->m_viewFiles.empty()) return;
    int bln = 0;
    for (std::size_t i = 0; i < model->devices.size(); ++i)
        if (GetDeviceKind(model, static_cast<int>(i)) == kCommandLunKind) ++bln;
    char text[64];
    // If there are command LUNs, only they are counted: twelve devices with one among them give
    // "Devices (1):", and twelve without any give "Devices (12):".
    std::snprintf(text, sizeof text, "Devices (%i):", bln > 0 ? bln : static_cast<int>(model->devices.size()));
    view->setItemText(kxwin::applet_form_ids::IDC_PHYSICAL_CAPTION, text);
}

// A unit is left out when the name of its container begins with one of four prefixes; the same
// letters further along do not count. The index is not checked, so the caller must pass a valid
// one.
bool CViewUpdater::ListsUnit(kxwin::CSubsystemModel& model, int unitIndex) {
    const std::string& container =
        model.units[static_cast<std::size_t>(unitIndex)].Get(Profile().fields.unitUses);
    return !(container.rfind("TAPE", 0) == 0 || container.rfind("CD", 0) == 0 || container.rfind("BLN", 0) == 0 ||
             container.rfind("LDR", 0) == 0);
}

void CViewUpdater::FillVirtualDiskList(kxwin::CSubsystemModel* model) {
    // The list is cleared before the checks, so a null model leaves it empty instead of showing
    // old units.
    ClearVirtualDiskList();
    kxwin::CAppletView* view = AppletView();
    if (!view || !model) return;
    const kxwin::ProfileFieldNames& names = Profile().fields;
    // Starts from all units and drops by one for each that is left out: five units with one on
    // tape give "Virtual disks (4):".
    int shown = static_cast<int>(model->units.size());
    int problems = 0;
    for (std::size_t i = 0; i < model->units.size(); ++i) {
        const kxwin::CUnitRecord& unit = model->units[i];
        if (!ListsUnit(*model, static_cast<int>(i))) {
            --shown;
            continue;
        }
        int type = kxwin::kSetNone;
        int state = UnitState(*model, static_cast<int>(i), true, problems, type);
        // A unit whose state cannot be told is shown as a failed disk without a set type and
        // counts as a problem.
        if (state < 0) {
            state = kxwin::kDiskFailed;
            type = kxwin::kSetNone;
            ++problems;
        }
        // The image number joins type and state, with six types to each state: type 2 in state 1
        // gives 8. A type of 6 or more would run into the images of the next state.
        view->AddVirtualDiskItem(0, type + 6 * state, 0, unit.Get(names.unitName), FormatCapacity(unit.Get("Unit_Size")),
                                 type, state);
    }
    // Set anew on each fill, so the mark goes away once no unit has a problem.
    m_attention = problems > 0 ? 1 : 0;
    view->VirtualDiskList().arrange();
    char text[64];
    std::snprintf(text, sizeof text, "Virtual disks (%i):", shown);
    view->setItemText(kxwin::applet_form_ids::IDC_VIRTUAL_DISK_CAPTION, text);
}

}  // namespace kxm59
