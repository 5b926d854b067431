// KxbWindow's look-up object as its main frame makes it: the generation's look-ups with the
// openers of its sheets and the Add Virtual Disk run over the generation's wizard. Its
// controller sheet, "Controller", holds General, the QL host port page, the cache page with
// the cache policy and, for the family "48", the Communications LUN; a program built on these
// classes puts its own host port or cache page in.
#pragma once

#include <memory>

#include "window/classic/classic_helper.h"
#include "window/ui/controller_sheet.h"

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

protected:
    // The second and third pages of the controller sheet.
    virtual std::unique_ptr<kxwin::CControllerPage> MakeHostPortPage();
    virtual std::unique_ptr<kxwin::CControllerPage> MakeCachePage();
};

}  // namespace classic
