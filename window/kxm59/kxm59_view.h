// Kxm59Window's main view: the shared one without associations, remote copy, snapshots and
// expansion, laid out by one splitter. Its virtual disks are deleted on a plain question
// each, a member removal the controller refuses names the device, and a device that a
// configuration run finds empty is initialized only when the user agrees, all of Add Devices
// under the configuration lock.
#pragma once

#include <string>
#include <vector>

#include "window/ui/applet_view.h"

namespace kxm59 {

class CKxm59View : public kxwin::CAppletView {
public:
    CKxm59View();
    // One splitter: the list above it, the physical view below, each under its label.
    void RecalcLayout(int width, int height) override;

protected:
    void OnLButtonUp(platform::ui::Point p) override;
    // Locate and Properties only.
    void TrimVirtualDiskMenu(platform::ui::Menu& menu, int row) override;
    // Higher rows first, "Deleting Virtual Disk %s, continue?" for each: Yes deletes, No
    // skips, Cancel ends the walk; a rescan when something was sent.
    void DeleteVirtualDisks(kxwin::CCliCommand& command, const std::vector<int>& rows, LockScope& lock) override;
    // Each device is asked about first, since initializing destroys its data; the subsystem
    // is scanned again when one was initialized.
    bool InitializeNewDevices(kxwin::CSubsystemSession& session, const std::vector<std::string>& names) override;
    // Make and Remove Spare say nothing when no device is selected.
    void ReportNoSpareCandidates(bool) override {}
    bool SendMemberRemoval(kxwin::CSubsystemSession& session, const std::string& command, const std::string& device) override;

private:
    // How much narrower than the view the list is laid out but when a splitter drag ends.
    static constexpr int kListWidthCut = 21;

    bool m_dragEnding = false;
};

}  // namespace kxm59
