// KxmWindow's Add Virtual Disk wizard pages over Kxm59Window's.
#include "window/kxm/kxm_wizard.h"

#include "platform/base/ascii_text.h"
#include "platform/base/number_text.h"
#include "platform/ui/property_sheet.h"
#include "window/classic/classic_wizard.h"
#include "window/command/subsystem_helper.h"
#include "window/kxm/ids/kxm_avd_options_ids.h"
#include "window/ui/main_frame.h"

namespace kxm {

namespace ui = platform::ui;
using platform::iequals;
namespace ids = kxm_avd_options_ids;

// Kxm59Window's page code names the controls by its own constants: this program's template
// must give them the same numbers.
static_assert(ids::IDC_WRITEBACK == kxm59::CAvdOptions::kWriteback);
static_assert(ids::IDC_SAVE_CONFIGURATION == kxm59::CAvdOptions::kSaveConfiguration);
static_assert(ids::IDC_STRIP_SIZE == kxm59::CAvdOptions::kStripSize);
static_assert(ids::IDC_MAX_TRANSFER == kxm59::CAvdOptions::kMaxTransfer);
static_assert(ids::IDC_ACCESS_ID == kxm59::CAvdOptions::kAccessId);
static_assert(ids::IDC_POLICY == kxm59::CAvdOptions::kPolicy);
static_assert(ids::IDC_RECONSTRUCT == kxm59::CAvdOptions::kReconstruct);
static_assert(ids::IDC_COPY_SPEED == kxm59::CAvdOptions::kCopySpeed);
static_assert(ids::IDC_READ_SOURCE == kxm59::CAvdOptions::kReadSource);
// Only the first LUN button is compared; the template numbers the others upwards from it. The
// first target button needs no such check, since the constructor passes its number to the base
// class.
static_assert(ids::IDC_LUN_0 == kxm59::CAvdOptions::kFirstLun);


// ---------------------------------------------------------------- page 2

std::span<const int, 7> CAvdSelectDevices::ColumnWidths() const {
    // The returned span only points at the widths, so the array must be static to outlive the
    // call.
    static constexpr int kWidths[7] = {90, 90, 90, 90, 90, 90, 90};
    return kWidths;
}

// ---------------------------------------------------------------- page 4

// A new set takes each of the level's values at every exchange.
CAvdOptions::CAvdOptions()
    : kxm59::CAvdOptions(Controls{ids::IDC_TARGET_0, kTargets, false, LevelDefaults::EveryExchangeEachValue}) {}

bool CAvdOptions::Family48() const { return iequals(ThisControllerField("Controller_Family"), "48"); }

// The access ID is set after the inherited start values, so this choice is the one that stands:
// "ALL" on family "48", empty elsewhere.
void CAvdOptions::TakeStartValues() {
    kxm59::CAvdOptions::TakeStartValues();
    m_accessId = Family48() ? "ALL" : "";
}

std::vector<std::string> CAvdOptions::TargetLabels(const kxwin::CControllerRecord& thisController) const {
    std::vector<std::string> labels;
    const std::size_t listed = thisController.ListLength("Controller_Scsi_Target");
    const int count = platform::leadingNumberOrZero(thisController.Get("Controller_Scsi_Target_Num"));
    // The shortest of three limits wins: the entries listed, the controller's own count and the
    // eight buttons. Four listed entries with a count of "2" give two labels; a count without a
    // leading number reads as 0 and gives none.
    for (std::size_t i = 0; i < listed && static_cast<int>(i) < count && i < static_cast<std::size_t>(kTargets); ++i)
        labels.push_back(thisController.Entry("Controller_Scsi_Target", i));
    return labels;
}

std::vector<std::pair<std::string, std::string>> CAvdOptions::CommunicationsLuns(
    const kxwin::CControllerRecord& thisController) const {
    if (!iequals(thisController.Get("Controller_Family"), "48")) return {};
    // One pair, target first and LUN second, both as the controller's own texts.
    return {{thisController.Get("Controller_Virtual_Target"), thisController.Get("Controller_Virtual_Lun")}};
}

void CAvdOptions::EnableOwnControls() {
    // The inherited enabling runs first, so the two rules below have the last word on their
    // controls.
    kxm59::CAvdOptions::EnableOwnControls();
    enableItem(kAccessId, Family48());
    // A unit on a device that moves between subsystems takes no write-back switch.
    showItem(kWriteback, !TransportableJbodDevice());
}

// ---------------------------------------------------------------- page 5

namespace {
kxm59::AvdConfirmControls confirmControls() {
    kxm59::AvdConfirmControls controls = kxm59::AvdConfirmControlsOf131();
    // This program's confirmation template has no rows for these three values, so their control
    // numbers are cleared to 0; the rest stay as the base layout gives them.
    controls.writeProtect = controls.readCache = controls.readahead = 0;
    return controls;
}
}  // namespace

CAvdConfirm::CAvdConfirm() : kxm59::CAvdConfirm(confirmControls()) {}

kxwin::Blocks CAvdConfirm::FullCapacity(int level, int n, kxwin::Blocks m, bool partitionChosen) const {
    // Multiplying before halving keeps the odd device's share: 3 devices of 1000 blocks give 3000
    // / 2 = 1500, whereas halving the count first would give 1000. Two devices, or a chosen
    // partition, follow the inherited rule.
    if (level == kxwin::kRaid10 && n != 2 && !partitionChosen) return n * m / 2;
    return kxm59::CAvdConfirm::FullCapacity(level, n, m, partitionChosen);
}

// ---------------------------------------------------------------- the run

bool RunWizard() { return kxm59::RunAvdWizardOf<CAvdSelectDevices, CAvdOptions, CAvdConfirm>(); }

}  // namespace kxm
