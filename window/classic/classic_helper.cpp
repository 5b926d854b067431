/*
 * Answers the older generation's questions about controllers, set types and target IDs, and
 * prepares the rows of its host-port page. The instance methods that need the model fetch it at
 * each call, so they follow a rescan, while the static list functions work on their arguments
 * alone through the kxm59 helper.
 */
#include "window/classic/classic_helper.h"

#include "platform/base/ascii_text.h"
#include "platform/base/number_text.h"
#include "platform/ui/window.h"
#include "window/command/target_rows.h"
#include "window/kxm59/kxm59_helper.h"

namespace classic {

using platform::iequals;

namespace {

// Also false when the model has no this controller, which hides rows 4 to 7.
bool isFamily48(const kxwin::CSubsystemModel& model) {
    const kxwin::CControllerRecord* self = model.ThisController();
    return self != nullptr && iequals(self->Get("Controller_Family"), "48");
}

}  // namespace

int CSubsystemHelper::TopControllerOf(const kxwin::CControllerRecord& controller) const {
    const bool family48 = iequals(controller.Get("Controller_Family"), "48");
    const bool address7 = platform::wholeNumberOrZero(controller.Get("Controller_Scsi_Id")) == 7;
    // Family "48" gives 1 at ID 6 and 0 at ID 7; another family gives 0 at ID 6 and 1 at ID 7.
    return family48 != address7 ? 1 : 0;
}

// The comparison is case-sensitive, unlike that of the family.
int CSubsystemHelper::SetTypeCodeOf(std::string_view setType, int keep) const {
    if (setType == "stripeset") return kxwin::kSetStripeset;
    if (setType == "mirrorset") return kxwin::kSetMirrorset;
    if (setType == "raid10") return kxwin::kSetRaid10;
    if (setType == "raidset") return kxwin::kSetRaidset;
    return keep;
}

int CSubsystemHelper::IsTargetUsedByUnit(std::string_view targetId) const {
    // Without this test an empty text would go on to be converted to a number and could match a
    // unit.
    if (targetId.empty()) return 0;
    const int id = platform::wholeNumberOrZero(std::string(targetId));
    for (const kxwin::CUnitRecord& u : CurrentModel().units) {
        int lun = 0, target = 0;
        SplitUnitNumber(u.Get(Profile().fields.unitName), lun, target);
        if (target == id) return 1;
    }
    return 0;
}

void CSubsystemHelper::SetupHostFunctionCombos(platform::ui::Window& page, int firstList) const {
    const kxwin::CSubsystemModel& model = CurrentModel();
    for (int i = 4; i < kRows; ++i) page.showItem(firstList + i, isFamily48(model));
    const kxwin::CControllerRecord* self = model.ThisController();
    const int n = self ? platform::wholeNumberOrZero(self->Get("Controller_Scsi_Target_Num")) : 0;
    // With eight or more targets no row lies beyond the count.
    if (n > 7) return;
    // A count of 3 disables rows 3 to 7, and a missing controller counts as 0 and disables all
    // eight. Nothing is enabled here, so a row disabled earlier stays so.
    for (int i = n < 0 ? 0 : n; i < kRows; ++i) page.enableItem(firstList + i, false);
}

void CSubsystemHelper::FillTargetIdControls(platform::ui::Window& page, int firstList, int firstRadio) const {
    const kxwin::CSubsystemModel& model = CurrentModel();
    for (int i = 4; i < kRows; ++i) page.showItem(firstList + i, isFamily48(model));
    // The callback turns the 1 or 0 of IsTargetUsedByUnit round: it answers true for an ID that no
    // unit uses.
    kxwin::FillTargetRows(page, model,
                          {"Controller_Scsi_Target_Num", "Controller_Scsi_Target", "Controller_Pref_Target_Num",
                           "Controller_Pref_Target"},
                          kRows, firstList, firstRadio,
                          [this](const std::string& id) { return IsTargetUsedByUnit(id) == 0; });
}

// The later families' pages fill their combos and pick their free IDs the same way.
void CSubsystemHelper::FillTargetIdCombo(platform::ui::Window& page, int listId, std::string_view current,
                                         std::span<const std::string> ids) {
    kxm59::CSubsystemHelper::FillTargetIdCombo(page, listId, current, ids);
}

std::vector<std::string> CSubsystemHelper::ListFreeTargetIds(int count, std::span<const std::string> chosen) {
    return kxm59::CSubsystemHelper::ListFreeTargetIds(count, chosen);
}

int CSubsystemHelper::ListHasValue(std::string_view text, int count, std::span<const std::string> values) {
    return kxm59::CSubsystemHelper::ListHasValue(text, count, values);
}

}  // namespace classic
