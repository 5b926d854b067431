/*
 * Provides the generation's own template for the software load dialog and its changes to the rules
 * of a SCSI load. The template is registered once by the application's constructor; the frame then
 * gets the dialog from MakeCodeLoadDialog, and the load itself runs in the inherited class.
 */
#include "window/classic/classic_code_load.h"

#include "platform/ui/resources.h"
#include "window/session/subsystem_session.h"
#include "window/ui/applet_resources.h"

namespace classic {

namespace ui = platform::ui;

void CCodeLoadDlg::RegisterResources() {
    using namespace code_load_ids;
    auto r = [](int x, int y, int w, int h) { return ui::Rect::xywh(x, y, w, h); };
    ui::DialogTemplate t(kTemplateId, "Controller Software Patch Load", r(0, 0, 371, 290));
    t.label(kxwin::IDC_STATIC, "Load patch to controllers:", r(10, 10, 110, 10));
    t.edit(IDC_CONTROLLERS, r(125, 8, 110, 12), ui::kReadOnly);
    t.edit(IDC_OTHER_CONTROLLER, r(245, 8, 110, 12), ui::kReadOnly);
    t.label(kxwin::IDC_STATIC, "Current software revision:", r(10, 26, 110, 10));
    t.edit(IDC_REVISION, r(125, 24, 110, 12), ui::kReadOnly);
    t.groupBox(kxwin::IDC_STATIC, "Specify Software Patch Load File", r(10, 44, 351, 50));
    t.label(kxwin::IDC_STATIC, "Software file to load:", r(18, 58, 80, 10));
    // The only edit that can be typed in; the others are read-only and filled by the program.
    t.edit(IDC_FILE, r(100, 56, 190, 12));
    t.button(IDC_BROWSE, "&Browse...", r(298, 55, 55, 14));
    t.button(IDC_START_UPDATE, "&Start Update", r(298, 74, 55, 14));
    t.groupBox(kxwin::IDC_STATIC, "Patch Load Status", r(10, 100, 351, 164));
    t.edit(IDC_STATUS, r(18, 114, 335, 144), ui::kReadOnly | ui::kMultiLine);
    // Close returns IDCANCEL, the one result after which the frame does not rescan.
    t.button(ui::IDCANCEL, "&Close", r(306, 268, 55, 14));
    // The template is moved from here, so t must not be used afterwards.
    ui::Resources::addDialog(std::move(t));
}

CCodeLoadDlg::ScsiLoadProfile CCodeLoadDlg::ScsiProfile() const {
    // Kxm59Window's load, except that answers are judged by what they hold and a restart wait
    // ends when "sho this" gets no reply.
    ScsiLoadProfile profile = kxm59::CCodeLoadDlg::ScsiProfile();
    // Only these two settings differ; the rest follow the base profile, including later changes to
    // it.
    profile.judgesByContainment = true;
    profile.silenceEndsWait = true;
    return profile;
}

std::unique_ptr<kxwin::CCodeLoadDlg> MakeCodeLoadDialog(kxwin::CSubsystemSession& session, ui::Window* parent) {
    return std::make_unique<CCodeLoadDlg>(session, parent);
}

}  // namespace classic
