// The older generation's Add Virtual Disk wizard: the reference RAID level page, the KXM59
// family's device and capacity pages with this generation's offer and limits, and its own
// options page (unit name D0 to D4094, one cached transfer size, a host access ID for family
// "48") and confirmation page, whose Finish writes the look-up object's pending storage set,
// pending unit and save-configuration keyword. KxnWindow and KxmWindow take these pages.
//
// The selection the run acts on (the chosen partition or device group, its host target) is
// worked out from the chosen rows as they stand when page 2 is left, and a refill forgets
// it: a row moved out again, or a run before, never makes a new set pass for an existing one.
#pragma once

#include <optional>
#include <string>

#include "window/classic/ids/avd_kxn_confirm_ids.h"
#include "window/classic/ids/avd_kxn_options_ids.h"
#include "window/kxm59/kxm59_wizard.h"

namespace classic {

enum : int { IDD_AVD_KXN_OPTIONS = 9008, IDD_AVD_KXN_CONFIRM = 9007 };

// Page 2: every good unused device, the level's unused groups and the partitions of its sets
// (of every device for JBOD), free space in the first 8 entries of a container for family
// "48" and the first 4 otherwise, numbered within its own container; up to 14 devices for
// RAID 0 and 3/5, 28 for 0+1, 6 for 1.
class CAvdSelectDevices : public kxm59::CAvdSelectDevices {
public:
    void FillAvailableList(const std::string& keyword) override;

protected:
    PartitionRules Rules() const override;
    Maximum MaximumSelection(int level) const override;
    // After the checks: the selection fields of the result from the first chosen row.
    int OnWizardNext() override;

private:
    // Empties the result's container, partition, host target and "(Available)" fields.
    void ClearChoice();
};

// Page 4: the families' run with the level's defaults at every exchange, a unit name and the
// host access ID of family "48".
class CAvdKXNOptions : public kxm59::CAvdFamilyOptions {
public:
    static constexpr const char* kCaption = "Add Virtual Disk Options";
    static constexpr int kStripSize = avd_kxn_options_ids::IDC_STRIP_SIZE,
                         kMaxTransfer = avd_kxn_options_ids::IDC_MAX_CACHED,
                         kWriteback = avd_kxn_options_ids::IDC_WRITEBACK,
                         kCopySpeed = avd_kxn_options_ids::IDC_COPY_SPEED,
                         kReadSource = avd_kxn_options_ids::IDC_READ_SOURCE,
                         kReconstruct = avd_kxn_options_ids::IDC_RECONSTRUCTION_RATE,
                         kPolicy = avd_kxn_options_ids::IDC_REPLACEMENT_POLICY,
                         kSaveConfiguration = avd_kxn_options_ids::IDC_SAVE_CONFIGURATION,
                         kAccessId = avd_kxn_options_ids::IDC_ACCESS_ID,
                         kUnitName = avd_kxn_options_ids::IDC_UNIT_NAME;

    CAvdKXNOptions();

    std::string m_unitName;

protected:
    // The host access ID is offered (family "48"); its default is then "ALL".
    virtual bool OffersHostAccess() const;

    void TakeStartValues() override;
    void EnableOwnControls() override;
    // The unit name, of five characters at most.
    void ExchangeOwn(platform::ui::DataExchange& dx) override;
    // The name is compared as it was typed.
    Refusal AddressRefusal() override;
    // The access ID and the name as typed.
    void HandOnOwn(kxm59::AvdFamilyTexts& texts) override;
    int OnWizardBack() override;
};

// Page 5: from its second showing the member rows stand in the reverse of the chosen order.
class CAvdKXNConfirm : public kxm59::CAvdFamilyConfirm {
public:
    CAvdKXNConfirm();

protected:
    void ExchangeOwnTexts(platform::ui::DataExchange& dx) override;
    // The name as it was typed.
    std::string UnitName() const override;
    int MemberEntries() const override { return 32; }
    MemberOrder MembersOrder() const override { return MemberOrder::ReversedWhenShownAgain; }

public:
    // RAID 0 n x m, RAID 1 and JBOD m, RAID 3/5 (n - 1) x m, RAID 0+1 n x m over two entries
    // and n x m / 2 over more, an odd count too, whether a partition is chosen or not.
    kxwin::Blocks FullCapacity(int level, int n, kxwin::Blocks m, bool partitionChosen) const override;
};

// The five pages run modally; true when the wizard ended with Finish.
bool RunAddVirtualDiskWizard();

// The dialog templates of pages 4 and 5; the host access ID list is enabled in the template
// only when asked.
void RegisterWizardResources(bool accessIdEnabled = false);

}  // namespace classic
