// The look-up object of Kxm59Window: the shared one with the family's forms of the device,
// set and controller look-ups, and the host-port page helpers (target-ID rows, preferred-ID
// radios, host-function rows, free target IDs). Its wizard records are in the family's
// layouts through the profile.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "window/command/subsystem_helper.h"
#include "window/kxm59/ids/kxm_host_port_ids.h"

namespace kxm59 {

class CSubsystemHelper : public kxwin::CSubsystemHelper {
public:
    // Controls of the two host-port pages.
    static constexpr int kPort1HostFunctionRows = kxm_host_port_ids::IDC_P1_MODE_FIRST;
    static constexpr int kPort2HostFunctionRows = kxm_host_port_ids::IDC_P2_MODE_FIRST;
    static constexpr int kPort1TargetCombos = kxm_host_port_ids::IDC_P1_TARGET_FIRST;
    static constexpr int kPort2TargetCombos = kxm_host_port_ids::IDC_P2_TARGET_FIRST;
    static constexpr int kPort1PreferredRadios = kxm_host_port_ids::IDC_P1_PREFERRED_FIRST;
    static constexpr int kPort2PreferredRadios = kxm_host_port_ids::IDC_P2_PREFERRED_FIRST;
    static constexpr int kRows = 16;

    using kxwin::CSubsystemHelper::CSubsystemHelper;

    // The device whose name equals the text exactly; the last match counts.
    int FindDevice(const kxwin::CSubsystemModel& model, std::string_view name) const override;
    using kxwin::CSubsystemHelper::FindDevice;
    // The first device whose used-by list holds the name (devices using nothing skipped).
    int FindDeviceOfPartition(std::string_view name) const override;
    // IsTopController: 1 when that controller's SCSI ID is not 7, whatever its family.
    int TopControllerOf(const kxwin::CControllerRecord& controller) const override;

    // 1 when a unit's target or a controller's virtual target is that ID, else 0.
    int IsTargetIdReserved(std::string_view targetId) const;
    // The decimal texts 0 to n-1 that are not among the chosen ones (case ignored), in order.
    static std::vector<std::string> ListFreeTargetIds(int n, std::span<const std::string> chosen);
    // 1 when one of the first `count` values is the text (case ignored).
    static int ListHasValue(std::string_view text, int count, std::span<const std::string> values);
    // Refills a target-ID combo: an empty entry, the table up to its first empty text (16 at
    // most), and the current text at the top, selected, when there is one.
    static void FillTargetIdCombo(platform::ui::Window& dialog, int comboId, std::string_view current,
                                  std::span<const std::string> table);
    // Shows the 16 host-function controls from `firstId` and disables the rows beyond the
    // port's target count.
    void ShowHostFunctionRows(platform::ui::Window& dialog, int firstId) const;
    // Fills a host-port page's 16 target rows and preferred-ID radios from the model.
    void FillHostPortTargets(platform::ui::Window& dialog, int firstCombo, int firstRadio) const;

protected:
    int SetTypeCodeOf(std::string_view setType, int keep) const override;
};

}  // namespace kxm59
