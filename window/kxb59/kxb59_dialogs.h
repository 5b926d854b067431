// Kxb59Window's own forms of the shared dialogs: Connection Selection without "&SCSI",
// Connect Serial whose Cancel goes back to the connect routine's cancel rule, the code load
// through the agent only, and the look-up object that opens it.
#pragma once

#include "window/kxm59/kxm59_code_load.h"
#include "window/kxm59/kxm59_openers.h"
#include "window/ui/code_load_dlg.h"
#include "window/ui/connection_dialogs.h"

namespace kxb59 {

class CConnectionSelectionDlg : public kxwin::CConnectionSelectionDlg {
public:
    using kxwin::CConnectionSelectionDlg::CConnectionSelectionDlg;

protected:
    bool OnInitDialog() override;
};

class CConnectSerialDlg : public kxwin::CConnectSerialDlg {
public:
    using kxwin::CConnectSerialDlg::CConnectSerialDlg;

protected:
    // Closes the dialog: the connect routine keeps a live connection or ends the program.
    void OnCancel() override;
};

// "Controller Software Code Load": Kxm59Window's agent load (no controller is left for the
// user to restart) after one warning. Any other connection is refused as a serial line is;
// a refused file or connection goes to the error box alone.
class CCodeLoadDlg : public kxm59::CCodeLoadDlg {
public:
    using kxm59::CCodeLoadDlg::CCodeLoadDlg;
    void LoadOverScsi(const std::string& path, std::istream& file, bool patch) override;

protected:
    bool ConfirmStart() override;
    bool SendsPatchByLines() override { return false; }
};

// The family's look-up object as the frame makes it: the KXM59 family's openers with this
// family's wizard, device and virtual disk pages, controller sheet and code load.
class CAppletHelper : public kxm59::CAppletHelper {
public:
    using kxm59::CAppletHelper::CAppletHelper;
    bool RunWizard() override;
    std::unique_ptr<kxwin::CPDgenralPage> MakeDeviceGeneralPage() override;
    std::unique_ptr<kxm59::CVDGenralPage> MakeVdGeneralPage() override;
    std::unique_ptr<kxwin::CVirtualDiskPage> MakeVdSettingsPage() override;
    // The family's controller sheet, with four pages.
    std::unique_ptr<kxm59::controllerSheet> MakeControllerSheet() override;
    std::vector<std::unique_ptr<platform::ui::PropertyPage>> MakeControllerPages() override;

protected:
    std::unique_ptr<kxwin::CCodeLoadDlg> MakeCodeLoadDialog(kxwin::CSubsystemSession& session,
                                                            platform::ui::Window* parent) override;
};

}  // namespace kxb59
