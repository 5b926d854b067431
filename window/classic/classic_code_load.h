// KxbWindow's "Controller Software Patch Load" (dialog 134): Kxm59Window's load (the agent's
// 211 and 212, or over direct SCSI one controller after the other with WRITE BUFFER or the
// PTLD utility, the restart waits and the preferred IDs handed over and back) with the
// generation's template and its own rules: the agent's configuration lock given back when the
// load request fails and when the load ends, and restart waits that end when "sho this" gets
// no reply and read serial numbers and revisions by what they hold. The main frame's Controller Software command opens it (a serial connection is refused
// before, as Kxm59Window's frame does) and rescans when it closes with IDOK.
#pragma once

#include <memory>

#include "window/classic/ids/code_load_ids.h"
#include "window/kxm59/kxm59_code_load.h"
#include "window/ui/ids/code_load_ids.h"

namespace classic {

class CCodeLoadDlg : public kxm59::CCodeLoadDlg {
public:
    static_assert(code_load_ids::IDC_FILE == kxwin::code_load_ids::IDC_FILE &&
                  code_load_ids::IDC_STATUS == kxwin::code_load_ids::IDC_STATUS &&
                  code_load_ids::IDC_CONTROLLERS == kxwin::code_load_ids::IDC_THIS_SERIAL &&
                  code_load_ids::IDC_REVISION == kxwin::code_load_ids::IDC_THIS_REVISION &&
                  code_load_ids::IDC_OTHER_CONTROLLER == kxwin::code_load_ids::IDC_OTHER_SERIAL &&
                  code_load_ids::IDC_BROWSE == kxwin::code_load_ids::IDC_BROWSE &&
                  code_load_ids::IDC_START_UPDATE == kxwin::code_load_ids::IDC_START_UPDATE);

    using kxm59::CCodeLoadDlg::CCodeLoadDlg;

    // Template 134 as this program shows it; registered after the shared resources, whose
    // template of the same number it replaces.
    static void RegisterResources();

protected:
    ScsiLoadProfile ScsiProfile() const override;
};

// What the frame's look-up object hands the Controller Software command.
std::unique_ptr<kxwin::CCodeLoadDlg> MakeCodeLoadDialog(kxwin::CSubsystemSession& session,
                                                        platform::ui::Window* parent);

}  // namespace classic
