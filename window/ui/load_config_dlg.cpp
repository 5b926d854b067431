/*
 * Asks whether a configuration load should also initialize the virtual disks, and supplies the
 * dialog's template and the prompts of the configuration commands. RegisterResources has to run
 * before a dialog is opened, since the constructor passes on just the template id. OnInitDialog
 * then selects the choice that keeps data, and OnOK turns the selected button into m_loadOnly for
 * the caller to read.
 */
#include "window/ui/load_config_dlg.h"

#include "platform/ui/resources.h"
#include "window/ui/applet_help.h"
#include "window/ui/applet_resources.h"
#include "window/ui/ids/load_config_ids.h"

namespace kxwin {

namespace ui = platform::ui;

namespace {
ui::Rect r(int x, int y, int w, int h) { return ui::Rect::xywh(x, y, w, h); }
}  // namespace

CLoadConfigDlg::CLoadConfigDlg(ui::Window* parent) : Dialog(kTemplateId, parent) {
    // The two choices are read when OK is pressed; a click alone changes nothing.
    onCommand(load_config_ids::IDC_LOAD_ONLY, [] {});
    onCommand(load_config_ids::IDC_LOAD_AND_INITIALIZE, [] {});
}

bool CLoadConfigDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    using namespace load_config_ids;
    // The first two arguments bound the radio group and the third is the one to select, so the two
    // ids must stay neighbours (1151, 1152). Load only is preselected because the other choice
    // loses data.
    checkRadioButton(IDC_LOAD_ONLY, IDC_LOAD_AND_INITIALIZE, IDC_LOAD_ONLY);
    // The member stays 0 until OK, although load only is already selected on screen. After Cancel
    // it is 0 as well, the same value as for load and initialize, so a caller must check the
    // dialog's result first.
    m_loadOnly = 0;
    return true;
}

void CLoadConfigDlg::OnOK() {
    // The button is read before EndDialog, while the dialog's controls still exist.
    m_loadOnly = isDlgButtonChecked(load_config_ids::IDC_LOAD_ONLY) ? 1 : 0;
    EndDialog(ui::IDOK);
}

bool CLoadConfigDlg::OnHelpInfo() {
    openWindowHelp(kTemplateId);
    return true;
}

void CLoadConfigDlg::RegisterResources() {
    using namespace load_config_ids;
    ui::DialogTemplate t(kTemplateId, "Load Configuration", r(0, 0, 337, 134));
    t.icon(IDC_ICON, r(10, 10, 20, 20));
    t.label(IDC_WARNING,
            "WARNING: Loading a configuration results in a virtual disk/device map being written "
            "to the controller.",
            r(40, 10, 285, 18));
    t.label(IDC_STATIC,
            "If restoring an existing configuration, select the option to load the configuration "
            "only.",
            r(40, 32, 285, 18));
    t.label(IDC_STATIC,
            "If loading a configuration to a new subsystem, select the option to initialize the "
            "virtual disks. Initializing the virtual disks will result in a loss of data.",
            r(40, 54, 285, 26));
    // The group flag here and the next one on OK enclose the two radio buttons, so they exclude
    // each other and nothing else joins them.
    t.radio(IDC_LOAD_ONLY, "Load configuration &only", r(40, 86, 200, 10), ui::kGroup);
    t.radio(IDC_LOAD_AND_INITIALIZE, "Load configuration and &initialize virtual disks", r(40, 100, 200, 10));
    t.defaultButton(ui::IDOK, "OK", r(220, 113, 50, 14), ui::kGroup);
    t.button(ui::IDCANCEL, "Cancel", r(280, 113, 50, 14));
    // The template is moved away here, so controls have to be added above this line.
    ui::Resources::addDialog(std::move(t));

    ui::Resources::addString(ID_CONFIG_SAVE, "Save current controller configuration to file");
    ui::Resources::addString(ID_CONFIG_SAVE_INPLACE, "Save current controller configuration to file");
    ui::Resources::addString(ID_CONFIG_OPEN, "Open controller configuration file for viewing");
    ui::Resources::addString(ID_CONFIG_LOAD, "Restore controller configuration from file");
    ui::Resources::addString(ID_CONFIG_LOAD_INPLACE, "Restore controller configuration from file");
}

}  // namespace kxwin
