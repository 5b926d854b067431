#include "window/kxb59/kxb59_dialogs.h"

#include <initializer_list>

#include "platform/ui/effects.h"
#include "window/kxb59/kxb59_controller_sheet.h"
#include "window/kxb59/kxb59_sheets.h"
#include "window/kxb59/kxb59_wizard.h"
#include "window/ui/ids/connection_selection_ids.h"

namespace kxb59 {

namespace ui = platform::ui;

bool CConnectionSelectionDlg::OnInitDialog() {
    kxwin::CConnectionSelectionDlg::OnInitDialog();
    if (ui::Window* scsi = item(kxwin::connection_selection_ids::IDC_SCSI)) scsi->show(false);
    return true;
}

void CConnectSerialDlg::OnCancel() { ui::Dialog::OnCancel(); }

bool CCodeLoadDlg::ConfirmStart() {
    return ui::messageBox(this,
                          "All I/O to the subsystem should be HALTED during firmware update. Also, before "
                          "preceeding, ensure that there are no controller, cache or drive errors that would "
                          "prevent the controller from restarting.",
                          "Start Update", ui::MB_ICONWARNING | ui::MB_OKCANCEL) == ui::IDOK;
}

bool CAppletHelper::RunWizard() { return RunAddVirtualDiskWizard(); }

std::unique_ptr<kxwin::CPDgenralPage> CAppletHelper::MakeDeviceGeneralPage() { return std::make_unique<CPDgenralPage>(); }

std::unique_ptr<kxm59::CVDGenralPage> CAppletHelper::MakeVdGeneralPage() { return std::make_unique<CVDGenralPage>(); }

std::unique_ptr<kxwin::CVirtualDiskPage> CAppletHelper::MakeVdSettingsPage() { return std::make_unique<CVDSettingsPage>(); }

void CAppletHelper::ShowControllerProperties() {
    controllerSheet sheet;
    sheet.SetTitle("Controller", ui::kPropTitle);
    CGenralPage general;
    CBHostportPage port1;
    CB59HostportPage2 port2;
    CControllerCache cache;
    for (ui::PropertyPage* p : std::initializer_list<ui::PropertyPage*>{&general, &port1, &port2, &cache})
        sheet.AddPage(p);
    // The sheet's pages send their changes themselves as they are applied.
    static_cast<void>(sheet.DoModal());
}

std::unique_ptr<kxwin::CCodeLoadDlg> CAppletHelper::MakeCodeLoadDialog(kxwin::CSubsystemSession& session,
                                                                      ui::Window* parent) {
    return std::make_unique<CCodeLoadDlg>(session, parent);
}

}  // namespace kxb59
