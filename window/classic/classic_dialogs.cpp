/*
 * Fills the SCSI Setup list with the host's fixed drives and reduces the accepted line to its
 * drive name.
 */
#include "window/classic/classic_dialogs.h"

#include "platform/ui/list_controls.h"
#include "window/classic/classic_fixed_drives.h"
#include "window/ui/ids/scsi_setup_ids.h"

namespace classic {

namespace {
// A drive line begins with the drive's letter and colon.
constexpr std::size_t kDriveName = 2;
}  // namespace

bool CScsiSetupDlg::OnInitDialog() {
    kxwin::CScsiSetupDlg::OnInitDialog();
    platform::ui::ComboBox& devices = combo(kxwin::scsi_setup_ids::IDC_DEVICE);
    // Drops entries the shared dialog may have added.
    devices.resetContent();
    for (const std::string& line : ListFixedDrives()) devices.addString(line);
    devices.setCurSel(0);
    return true;
}

void CScsiSetupDlg::OnOK() {
    kxwin::CScsiSetupDlg::OnOK();
    // Runs last to replace the shared result: "C:   DISK" becomes "C:".
    m_deviceName = m_deviceText.substr(0, kDriveName);
}

}  // namespace classic
