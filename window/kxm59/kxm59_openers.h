// Kxm59Window's look-up object as its main frame makes it: the family's look-ups with the
// openers of its device, virtual disk and controller sheets, its Add Virtual Disk wizard and
// the code load dialog.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "window/kxm59/kxm59_helper.h"
#include "window/ui/code_load_dlg.h"
#include "window/ui/device_sheet.h"
#include "window/kxm59/kxm59_virtual_disk_sheet.h"

namespace kxm59 {

class controllerSheet;

class CAppletHelper : public CSubsystemHelper {
public:
    using CSubsystemHelper::CSubsystemHelper;

    void ShowDeviceProperties(int port, int target) override;
    void AddVirtualDisk() override;
    // The wizard run modally; true when it ended with Finish.
    virtual bool RunWizard();
    // The General page of the device sheet.
    virtual std::unique_ptr<kxwin::CPDgenralPage> MakeDeviceGeneralPage();
    // The General and Settings pages of the virtual disk sheet.
    virtual std::unique_ptr<CVDGenralPage> MakeVdGeneralPage();
    virtual std::unique_ptr<kxwin::CVirtualDiskPage> MakeVdSettingsPage();
    // The family's controller sheet with its pages, run modally.
    void ShowControllerProperties() override;
    // The controller sheet, and its pages in their order: here the family's five.
    virtual std::unique_ptr<controllerSheet> MakeControllerSheet();
    virtual std::vector<std::unique_ptr<platform::ui::PropertyPage>> MakeControllerPages();
    void ShowVirtualDiskProperties(const std::string& unitName) override;
    // The code load dialog of "&Update Controller Software..." (the frame has refused serial
    // connections and the offline state); a load that reports success rescans and repaints.
    virtual void UpdateControllerSoftware();

protected:
    virtual std::unique_ptr<kxwin::CCodeLoadDlg> MakeCodeLoadDialog(kxwin::CSubsystemSession& session,
                                                                    platform::ui::Window* parent);
};

}  // namespace kxm59
