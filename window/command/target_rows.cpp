/*
 * Fills the rows of a host-port page in two stages. The first writes this controller's IDs into
 * the combos and radio captions and empties the rows left over. The second reads the selected IDs
 * back from the combos and checks the radios of the rows that a controller prefers, so it depends
 * on the first having run. The dialog itself thus carries the IDs from one stage to the other.
 */
#include "window/command/target_rows.h"

#include <algorithm>

#include "platform/base/ascii_text.h"
#include "platform/base/number_text.h"
#include "platform/ui/controls.h"
#include "platform/ui/list_controls.h"
#include "platform/ui/window.h"

namespace kxwin {

namespace {


// Entry i of a list, empty past its end.
std::string entry(const CFieldRecord& rec, std::string_view list, int i) {
    // The test for a negative i comes before the cast, which would turn -1 into a huge index.
    return i >= 0 && static_cast<std::size_t>(i) < rec.ListLength(list) ? rec.Entry(list, static_cast<std::size_t>(i))
                                                                         : std::string();
}

}  // namespace

void FillTargetRows(platform::ui::Window& dialog, const CSubsystemModel& model, const HostPortLists& port, int rows,
                    int firstCombo, int firstRadio, const std::function<bool(const std::string& id)>& changeable) {
    const CControllerRecord* self = model.ThisController();
    const CControllerRecord* other = model.OtherController();
    if (!self) return;
    // The page limits the count: six IDs on a page of four rows fill four. A negative count stays
    // negative here and fills none.
    const int n = std::min(platform::wholeNumberOrZero(self->Get(port.targetNum)), rows);
    for (int i = 0; i < n; ++i) {
        const std::string id = entry(*self, port.targets, i);
        platform::ui::ComboBox& combo = dialog.combo(firstCombo + i);
        // The ID goes in above the choices the combo already has, and index 0 then selects it.
        combo.insertString(0, id);
        combo.setCurSel(0);
        // The two radio groups lie one after the other: with four rows, row 1 has firstRadio+1 and
        // firstRadio+5.
        for (int radio : {firstRadio + i, firstRadio + rows + i}) {
            dialog.setItemText(radio, id);
            dialog.enableItem(radio, true);
        }
        dialog.enableItem(firstCombo + i, changeable(id));
    }
    // Starts at 0 for a negative n, which would otherwise address controls before the first row.
    for (int i = std::max(n, 0); i < rows; ++i) {
        dialog.combo(firstCombo + i).resetContent();
        for (int radio : {firstRadio + i, firstRadio + rows + i}) {
            dialog.showItem(radio, false);
            dialog.enableItem(radio, false);
        }
    }
    // Each controller's preferred IDs select its radio in the rows whose ID they name.
    auto mark = [&](const CControllerRecord& c, int count, int on, int off) {
        const int prefs = platform::wholeNumberOrZero(c.Get(port.prefNum));
        for (int p = 0; p < prefs; ++p) {
            const std::string preferred = entry(c, port.prefs, p);
            for (int i = 0; i < std::min(count, rows); ++i) {
                platform::ui::ComboBox& combo = dialog.combo(firstCombo + i);
                // An emptied row has no selection and is skipped, so an empty preferred ID cannot
                // match it.
                if (combo.curSel() < 0 || combo.itemText(combo.curSel()) != preferred) continue;
                dialog.button(on + i).setCheck(1);
                dialog.button(off + i).setCheck(0);
            }
        }
    };
    mark(*self, n, firstRadio, firstRadio + rows);
    if (other && !platform::iequals(self->Get("Controller_Redundancy"), "single")) {
        // The radio groups change places for the other controller. Its marks come second, so an ID
        // that both prefer ends up with the other controller's radio checked.
        mark(*other, platform::wholeNumberOrZero(other->Get(port.targetNum)), firstRadio + rows, firstRadio);
    }
}

}  // namespace kxwin
