// KxbWindow's look-up object as its main frame makes it: the generation's look-ups with the
// openers of its sheets and the Add Virtual Disk run over the generation's wizard. Its
// controller sheet, "Controller", holds General, the QL host port page, the cache page with
// the cache policy and, for the family "48", the Communications LUN; a program built on these
// classes puts its own host port or cache page in. The device and virtual disk sheets make
// each page by a step a later program of the generation replaces.
#pragma once

#include <memory>
#include <string>

#include "window/classic/classic_helper.h"
#include "window/ui/controller_sheet.h"

namespace kxwin {
class CPDgenralPage;
class CPDmemberPage;
class CVirtualDiskPage;
}  // namespace kxwin

namespace classic {

class CAppletHelper : public CSubsystemHelper {
public:
    using CSubsystemHelper::CSubsystemHelper;

    void ShowControllerProperties() override;
    // Nothing while a file is viewed, without modify access or the agent's configuration
    // lock; the wizard; after Finish the set, then the unit under "Please wait...", the
    // rescan and the repaint whatever came, the program's end on a lost agent; the lock back
    // after Finish and Cancel alike.
    void AddVirtualDisk() override;
    // The wizard run modally; true when it ended with Finish.
    virtual bool RunWizard();
    // "Unknown device." for an empty slot; else the sheet "Physical Device <name>" with
    // General, Membership and Support Information.
    void ShowDeviceProperties(int port, int target) override;
    // "Unknown Virtual Disk." for a name the model lacks; else the sheet "Virtual Disk <name>"
    // with General, Settings and Membership.
    void ShowVirtualDiskProperties(const std::string& unitName) override;

    virtual std::unique_ptr<kxwin::CPDgenralPage> MakeDeviceGeneralPage();
    virtual std::unique_ptr<kxwin::CPDmemberPage> MakeDeviceMemberPage();
    virtual std::unique_ptr<kxwin::CVirtualDiskPage> MakeVdGeneralPage();
    virtual std::unique_ptr<kxwin::CVirtualDiskPage> MakeVdSettingsPage();

protected:
    // The first three pages of the controller sheet.
    virtual std::unique_ptr<kxwin::CControllerPage> MakeGeneralPage();
    virtual std::unique_ptr<kxwin::CControllerPage> MakeHostPortPage();
    virtual std::unique_ptr<kxwin::CControllerPage> MakeCachePage();
};

}  // namespace classic
