/*
 * Looks up devices, set types and target IDs in the subsystem model, and fills the rows of the
 * host-port dialogs from it. The look-ups read the current model at each call and keep no state of
 * their own. Filling a page's target rows passes IsTargetIdReserved along as the test for each ID,
 * while the list made by ListFreeTargetIds is meant for FillTargetIdCombo. The row helpers address
 * controls as a first ID plus a row number, so the IDs of a group must be consecutive.
 */
#include "window/kxm59/kxm59_helper.h"

#include <cstdlib>

#include "platform/base/ascii_text.h"
#include "platform/base/number_text.h"
#include "platform/ui/controls.h"
#include "platform/ui/list_controls.h"
#include "platform/ui/window.h"
#include "window/command/target_rows.h"

namespace kxm59 {

using platform::iequals;

namespace {

// A port's lists in the controller record.
struct PortLists {
    const char* targetNum;
    const char* targets;
    const char* prefNum;
    const char* prefs;
};
constexpr PortLists kPort1{"Controller_Scsi_Target_Num", "Controller_Scsi_Target", "Controller_Pref_Target_Num",
                           "Controller_Pref_Target"};
constexpr PortLists kPort2{"Controller_Scsi_Target_Num2", "Controller_Scsi_Target2", "Controller_Pref_Target_Num2",
                           "Controller_Pref_Target2"};

// Entry i of a list, empty past its end.
std::string entry(const kxwin::CFieldRecord& rec, std::string_view list, int i) {
    // The sign is tested before the cast, since a negative index would turn into a huge unsigned
    // one.
    return i >= 0 && static_cast<std::size_t>(i) < rec.ListLength(list) ? rec.Entry(list, static_cast<std::size_t>(i))
                                                                         : std::string();
}

}  // namespace

int CSubsystemHelper::FindDevice(const kxwin::CSubsystemModel& model, std::string_view name) const {
    int found = -1;
    for (std::size_t i = 0; i < model.devices.size(); ++i)
        if (model.devices[i].Get(Profile().fields.deviceName) == name) found = static_cast<int>(i);
    // The loop runs on after a match, so with devices 2 and 5 of the same name the result is 5;
    // without a match it is -1.
    return found;
}

int CSubsystemHelper::FindDeviceOfPartition(std::string_view name) const {
    const kxwin::CSubsystemModel& model = CurrentModel();
    for (std::size_t i = 0; i < model.devices.size(); ++i) {
        const kxwin::CDeviceRecord& d = model.devices[i];
        const int users = platform::leadingNumberOrZero(d.Get("Device_UsedBy_Num"));
        if (users < 1) continue;
        // The count comes from its own field and may exceed the list, so entry() guards each read.
        for (int k = 0; k < users; ++k)
            if (entry(d, "Device_UsedBy", k) == name) return static_cast<int>(i);
    }
    return -1;
}

int CSubsystemHelper::TopControllerOf(const kxwin::CControllerRecord& controller) const {
    return platform::leadingNumberOrZero(controller.Get("Controller_Scsi_Id")) != 7 ? 1 : 0;
}

// The comparison is case-sensitive, and a type not named here leaves the caller's code as it was.
int CSubsystemHelper::SetTypeCodeOf(std::string_view setType, int keep) const {
    if (setType == "stripeset") return kxwin::kSetStripeset;
    if (setType == "mirrorset") return kxwin::kSetMirrorset;
    if (setType == "raidset") return kxwin::kSetRaidset;
    if (setType == "raid10") return kxwin::kSetRaid10;
    return keep;
}

int CSubsystemHelper::IsTargetIdReserved(std::string_view targetId) const {
    // An empty ID must leave here, or it would equal an empty virtual target field below.
    if (targetId.empty()) return 0;
    const std::string id(targetId);
    const kxwin::CSubsystemModel& model = CurrentModel();
    for (const kxwin::CUnitRecord& u : model.units) {
        int lun = 0, target = 0;
        SplitUnitNumber(u.Get(Profile().fields.unitName), lun, target);
        // Unit targets are compared as numbers, so the ID's text form does not matter here; the
        // virtual targets below are compared as text.
        if (target == platform::leadingNumberOrZero(id)) return 1;
    }
    const kxwin::CControllerRecord* self = model.ThisController();
    if (!self) return 0;
    for (const char* key : {"Controller_Virtual_Target", "Controller_Virtual_Target2"}) {
        // Only this controller's two fields are read, and "disable" means that the port has no
        // virtual target to reserve.
        const std::string& virtualTarget = self->Get(key);
        if (virtualTarget != "disable" && virtualTarget == id) return 1;
    }
    return 0;
}

std::vector<std::string> CSubsystemHelper::ListFreeTargetIds(int n, std::span<const std::string> chosen) {
    std::vector<std::string> out;
    for (int v = 0; v < n; ++v) {
        const std::string text = std::to_string(v);
        bool taken = false;
        // With n = 4 and "1", "" and "3" chosen, the result is "0", "2"; blank choices match no
        // number and so take nothing away.
        for (const std::string& c : chosen) taken = taken || iequals(c, text);
        if (!taken) out.push_back(text);
    }
    return out;
}

int CSubsystemHelper::ListHasValue(std::string_view text, int count, std::span<const std::string> values) {
    for (int i = 0; i < count && static_cast<std::size_t>(i) < values.size(); ++i)
        if (iequals(values[static_cast<std::size_t>(i)], text)) return 1;
    return 0;
}

void CSubsystemHelper::FillTargetIdCombo(platform::ui::Window& dialog, int comboId, std::string_view current,
                                         std::span<const std::string> table) {
    platform::ui::ComboBox& combo = dialog.combo(comboId);
    combo.resetContent();
    combo.addString("");
    // The table ends at its first empty text, so a caller must not leave gaps in it.
    for (std::size_t i = 0; i < table.size() && i < kRows && !table[i].empty(); ++i) combo.addString(table[i]);
    if (!current.empty()) {
        // Inserted last to land above the blank entry: current "5" with table "0", "2" gives "5",
        // "", "0", "2". Without a current text nothing is selected.
        combo.insertString(0, current);
        combo.setCurSel(0);
    }
}

void CSubsystemHelper::ShowHostFunctionRows(platform::ui::Window& dialog, int firstId) const {
    for (int i = 0; i < kRows; ++i) dialog.showItem(firstId + i, true);
    if (firstId != kPort1HostFunctionRows && firstId != kPort2HostFunctionRows) return;
    const kxwin::CControllerRecord* self = CurrentModel().ThisController();
    const PortLists& port = firstId == kPort1HostFunctionRows ? kPort1 : kPort2;
    // Without a controller record the count is 0, which disables all 16 rows.
    const int n = self ? platform::leadingNumberOrZero(self->Get(port.targetNum)) : 0;
    if (n > kRows) return;
    // Rows below the count keep the enabled state they had: a count of 4 disables rows 4 to 15 and
    // leaves 0 to 3 alone.
    for (int i = n < 0 ? 0 : n; i < kRows; ++i) dialog.enableItem(firstId + i, false);
}

void CSubsystemHelper::FillHostPortTargets(platform::ui::Window& dialog, int firstCombo, int firstRadio) const {
    for (int i = 0; i < kRows; ++i) dialog.showItem(firstCombo + i, true);
    // Any first combo other than port 2's selects port 1's fields.
    const PortLists& port = firstCombo == kPort2TargetCombos ? kPort2 : kPort1;
    kxwin::FillTargetRows(dialog, CurrentModel(), {port.targetNum, port.targets, port.prefNum, port.prefs}, kRows,
                          firstCombo, firstRadio, [this](const std::string& id) { return IsTargetIdReserved(id) == 0; });
}

}  // namespace kxm59
