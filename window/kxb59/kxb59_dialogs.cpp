/*
 * Adapts the shared dialogs to this window and supplies the look-up object that creates its pages
 * and dialogs. The dialog classes change single steps of their base classes, such as a hidden
 * choice, a different cancel or a refused load. CAppletHelper overrides the base's factory
 * methods, so shared code that asks for a page, a sheet or the code load dialog receives this
 * family's type through a base class pointer, and the caller owns it.
 */
#include "window/kxb59/kxb59_dialogs.h"


#include "platform/ui/effects.h"
#include "window/kxb59/kxb59_controller_sheet.h"
#include "window/kxb59/kxb59_sheets.h"
#include "window/kxb59/kxb59_wizard.h"
#include "window/ui/ids/connection_selection_ids.h"

namespace kxb59 {

namespace ui = platform::ui;

bool CConnectionSelectionDlg::OnInitDialog() {
    // The shared set-up runs first, so nothing it does can bring the choice back after it is
    // hidden below.
    kxwin::CConnectionSelectionDlg::OnInitDialog();
    if (ui::Window* scsi = item(kxwin::connection_selection_ids::IDC_SCSI)) scsi->show(false);
    return true;
}

// Calls the root dialog class directly and so skips the cancel step of kxwin::CConnectSerialDlg.
void CConnectSerialDlg::OnCancel() { ui::Dialog::OnCancel(); }

// Only the OK button gives true; any other way out of the box counts as a no.
bool CCodeLoadDlg::ConfirmStart() {
    return ui::messageBox(this,
                          "All I/O to the subsystem should be HALTED during firmware update. Also, before "
                          "preceeding, ensure that there are no controller, cache or drive errors that would "
                          "prevent the controller from restarting.",
                          "Start Update", ui::MB_ICONWARNING | ui::MB_OKCANCEL) == ui::IDOK;
}

// The path, the stream and the patch flag are ignored: the load is refused before the file is
// read.
void CCodeLoadDlg::LoadOverScsi(const std::string&, std::istream&, bool) {
    Refuse("Serial Port version of 'Update Firmware' is not supported.", 0);
}

bool CAppletHelper::RunWizard() { return RunAddVirtualDiskWizard(); }

std::unique_ptr<kxwin::CPDgenralPage> CAppletHelper::MakeDeviceGeneralPage() { return std::make_unique<CPDgenralPage>(); }

std::unique_ptr<kxm59::CVDGenralPage> CAppletHelper::MakeVdGeneralPage() { return std::make_unique<CVDGenralPage>(); }

std::unique_ptr<kxwin::CVirtualDiskPage> CAppletHelper::MakeVdSettingsPage() { return std::make_unique<CVDSettingsPage>(); }

std::unique_ptr<kxm59::controllerSheet> CAppletHelper::MakeControllerSheet() { return std::make_unique<controllerSheet>(); }

// Each page brings its own page number from its constructor, and that number, not the position in
// this list, is what SendFromPage compares with the last visited page.
std::vector<std::unique_ptr<ui::PropertyPage>> CAppletHelper::MakeControllerPages() {
    std::vector<std::unique_ptr<ui::PropertyPage>> pages;
    pages.push_back(std::make_unique<CGenralPage>());
    pages.push_back(std::make_unique<CBHostportPage>());
    pages.push_back(std::make_unique<CB59HostportPage2>());
    pages.push_back(std::make_unique<CControllerCache>());
    return pages;
}

std::unique_ptr<kxwin::CCodeLoadDlg> CAppletHelper::MakeCodeLoadDialog(kxwin::CSubsystemSession& session,
                                                                      ui::Window* parent) {
    return std::make_unique<CCodeLoadDlg>(session, parent);
}

}  // namespace kxb59
