// Kxb59Window's Add Virtual Disk wizard: the reference RAID level page, the KXM59 family's
// device and capacity pages with this family's offer (devices named "D..." only, free space
// numbered on), and its own options page (unit name D0 to D4094, cached transfer sizes by
// firmware, per-port access) and confirmation page, whose Finish writes the look-up object's
// pending storage set, pending unit and save-configuration keyword.
#pragma once

#include <string>

#include "window/kxb59/ids/kxb_avd_options_ids.h"
#include "window/kxm59/kxm59_wizard.h"

namespace kxb59 {

enum : int { IDD_AVD_KXB_OPTIONS = 9009, IDD_AVD_KXB_CONFIRM = 9015 };

class CAvdSelectDevices : public kxm59::CAvdSelectDevices {
public:
    // Enter in the available list moves its selected rows, as a click does.
    CAvdSelectDevices();

protected:
    PartitionRules Rules() const override { return {true, true}; }
    bool OffersDevice(const kxwin::CDeviceRecord& device) const override;
};

// Page 4: the families' run with the level's defaults at every exchange, a unit name, read
// and write transfer sizes by firmware and per-port access on a cluster.
class CAvdKXBOptions : public kxm59::CAvdFamilyOptions {
public:
    // Controls of dialog IDD_AVD_KXB_OPTIONS, as its id header names them.
    static constexpr int kStripSize = kxb_avd_options_ids::IDC_STRIP_SIZE,
                         kMaxTransfer = kxb_avd_options_ids::IDC_MAX_TRANSFER,
                         kMaxReadTransfer = kxb_avd_options_ids::IDC_MAX_READ_TRANSFER,
                         kMaxWriteTransfer = kxb_avd_options_ids::IDC_MAX_WRITE_TRANSFER,
                         kWriteback = kxb_avd_options_ids::IDC_WRITEBACK,
                         kCopySpeed = kxb_avd_options_ids::IDC_COPY_SPEED,
                         kReadSource = kxb_avd_options_ids::IDC_READ_SOURCE,
                         kReconstruct = kxb_avd_options_ids::IDC_RECONSTRUCT,
                         kPolicy = kxb_avd_options_ids::IDC_POLICY,
                         kSaveConfiguration = kxb_avd_options_ids::IDC_SAVE_CONFIGURATION,
                         kUnitName = kxb_avd_options_ids::IDC_UNIT_NAME,
                         kPort1Access = kxb_avd_options_ids::IDC_PORT1_ACCESS,
                         kPort2Access = kxb_avd_options_ids::IDC_PORT2_ACCESS,
                         kReadCache = kxb_avd_options_ids::IDC_READ_CACHE,
                         kReadahead = kxb_avd_options_ids::IDC_READAHEAD,
                         kWriteProtect = kxb_avd_options_ids::IDC_WRITE_PROTECT,
                         kMaxTransferLabel = kxb_avd_options_ids::IDC_MAX_TRANSFER_LABEL,
                         kReadLabel = kxb_avd_options_ids::IDC_MAX_READ_TRANSFER_LABEL,
                         kWriteLabel = kxb_avd_options_ids::IDC_MAX_WRITE_TRANSFER_LABEL,
                         kPort1Label = kxb_avd_options_ids::IDC_PORT1_ACCESS_LABEL,
                         kPort2Label = kxb_avd_options_ids::IDC_PORT2_ACCESS_LABEL;
    static constexpr const char* kCaption = "Add Virtual Disk Options";

    CAvdKXBOptions();
    int OwnHelpContext() const override { return IDD_AVD_KXB_OPTIONS; }

    // The unit's name as the controller takes it ("D12" for "d12x"), empty when refused. The
    // page checks and sends that name, not the text typed: "D12x" or "d0012" sent as typed
    // is not the unit D12 the check passed, and would slip past the check against a unit
    // already named D12.
    static std::string UnitName(const std::string& text);

    std::string m_maxReadTransfer, m_maxWriteTransfer, m_unitName, m_port1Access, m_port2Access;

protected:
    void TakeStartValues() override;
    void FillOwnLists() override;
    // The transfer sizes the firmware takes and the port access of a cluster shown.
    void EnableOwnControls() override;
    // A transportable JBOD device keeps the controller's cache choice and no configuration.
    void EnableLevelControls(int level) override;
    void ExchangeOwn(platform::ui::DataExchange& dx) override;
    Refusal AddressRefusal() override;
    // The read and write transfer sizes, 0 to 2048.
    Refusal TransferRefusal() override;
    // The unit's name as the controller takes it and the ports' access.
    void HandOnOwn(kxm59::AvdFamilyTexts& texts) override;
    // "read/write" where the firmware takes both sizes.
    std::string TransferText() override;
    // The ports' access and the read and write transfer sizes.
    void SetOwnUnitOptions(kxwin::CUnitRecord& unit) const override;

private:
    bool Cluster() const;
};

// Page 5.
class CAvdKXBConfirm : public kxm59::CAvdFamilyConfirm {
public:
    CAvdKXBConfirm();
    int OwnHelpContext() const override { return IDD_AVD_KXB_CONFIRM; }

protected:
    void ExchangeOwnTexts(platform::ui::DataExchange& dx) override;
    void ShowOwnFields() override;
    // The name as the controller takes it.
    std::string UnitName() const override;
    // The member list of a new set holds at least this many entries.
    int MemberEntries() const override { return 32; }
};

// The five pages run modally; true when the wizard ended with Finish.
bool RunAddVirtualDiskWizard();
// The dialog templates of pages 4 and 5.
void RegisterWizardResources();

}  // namespace kxb59
