// KxmWindow's Add Virtual Disk wizard: the older generation's device page (KxbWindow's, over
// Kxm59Window's: at most 14 devices for RAID 0 and 3/5, 28 for RAID 0+1 and 6 for RAID 1;
// free space in the first 4 places of a container, 8 on family "48"; the result's selection
// fields from the final chosen rows) and Kxm59Window's options and confirmation pages with
// what the one-port KXM controllers take: eight target buttons from the controller's one
// target list, the communications LUN's address taken on family "48"; no read caches, write
// protect or error mode; the host access ID on family "48" only, and no write-back box for a
// transportable JBOD device.
#pragma once

#include <span>
#include <string>
#include <utility>
#include <vector>

#include "window/classic/classic_wizard.h"
#include "window/kxm59/kxm59_wizard.h"

namespace kxm {

// Page 2: the generation's, its seven columns 90 wide each.
class CAvdSelectDevices : public classic::CAvdSelectDevices {
protected:
    std::span<const int, 7> ColumnWidths() const override;
};

// Page 4 (dialog 152 of this program).
class CAvdOptions : public kxm59::CAvdOptions {
public:
    static constexpr int kTargets = 8;

    CAvdOptions();

protected:
    // The host access ID of family "48".
    void TakeStartValues() override;
    // The host access ID on family "48" only, and no write-back box for a transportable JBOD
    // device.
    void EnableOwnControls() override;
    // The one host port's target list, as many as the controller counts.
    std::vector<std::string> TargetLabels(const kxwin::CControllerRecord& thisController) const override;
    // Family "48"'s one communications LUN.
    std::vector<std::pair<std::string, std::string>> CommunicationsLuns(
        const kxwin::CControllerRecord& thisController) const override;
    bool RemoteDevice(const std::string&) const override { return false; }

private:
    bool Family48() const;
};

// Page 5 (dialog 131 of this program: fourteen texts and the member list).
class CAvdConfirm : public kxm59::CAvdConfirm {
public:
    CAvdConfirm();

protected:
    int MemberEntries() const override { return 32; }
    MemberOrder MembersOrder() const override { return MemberOrder::Reversed; }
    // An odd RAID 0+1 selection without a partition is measured at n x m / 2.
    kxwin::Blocks FullCapacity(int level, int n, kxwin::Blocks m, bool partitionChosen) const override;
};

// The wizard with these pages, run modally; true after Finish.
bool RunWizard();

// The dialog templates of pages 4 and 5 in place of Kxm59Window's.
void RegisterWizardResources();

}  // namespace kxm
