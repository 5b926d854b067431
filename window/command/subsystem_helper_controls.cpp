// The look-up object's helpers for dialog controls and list boxes.
#include "platform/ui/controls.h"
#include "platform/ui/list_controls.h"
#include "platform/ui/window.h"
#include "window/command/subsystem_helper.h"
#include "window/command/text_compare.h"

namespace kxwin {

using namespace text;

void CSubsystemHelper::ShowDlgItem(platform::ui::Window& dialog, int id, bool show) {
    dialog.showItem(id, show);
}

void CSubsystemHelper::EnableDlgItem(platform::ui::Window& dialog, int id, bool enable) {
    dialog.enableItem(id, enable);
}

// Leaves out untouched when the box agrees with the current setting, so a caller that wants to
// notice "no change" has to give out a known value first. Any current text but "enable", letter
// case ignored, counts as off: "disable" with a checked box gives "enable".
void CSubsystemHelper::GetCheckChange(std::string_view current, const platform::ui::Button& box,
                                      std::string& out) {
    const bool on = iequals(current, "enable");
    const bool checked = box.checked() == 1;
    if (checked != on) out = checked ? "enable" : "disable";
}

void CSubsystemHelper::GetComboChange(std::string_view current, const platform::ui::ComboBox& combo,
                                      std::string& out) {
    const int sel = combo.curSel();
    // With nothing selected out keeps its value, the same result as an unchanged choice.
    if (sel < 0) return;
    const std::string text = combo.itemText(sel);
    if (!iequals(text, current)) out = text;
}

void CSubsystemHelper::TakeSelectedListItem(std::string& out, platform::ui::ListBox& list,
                                            std::intptr_t* itemData) {
    out.clear();
    const int sel = list.curSel();
    // out is already empty here, which tells the caller that nothing was taken; *itemData is not
    // written.
    if (sel < 0 || sel >= list.count()) return;
    out = list.itemText(sel);
    if (itemData) {
        *itemData = list.itemData(sel);
        // The caller now holds the value, so the entry stops carrying it before it is deleted.
        list.setItemData(sel, 0);
    }
    list.deleteString(sel);
    // After the deletion sel names the entry that followed. Taking the last of three (sel 2)
    // leaves two, so the selection steps back to 1.
    if (list.count() > 0) list.setCurSel(sel < list.count() ? sel : list.count() - 1);
}

void CSubsystemHelper::AddListItem(std::string_view text, platform::ui::ListBox& list,
                                   const std::intptr_t* itemData) {
    // The list decides where the text goes, so selection and item data use the index it returns.
    const int at = list.addString(text);
    if (at < 0) return;
    list.setCurSel(at);
    if (itemData) list.setItemData(at, *itemData);
}

void CSubsystemHelper::SelectAllAndFocus(platform::ui::Edit& edit) {
    edit.setSel(0, -1);
    edit.setFocus();
}

int CSubsystemHelper::IsNodeListed(const platform::ui::ListBox& list, std::string_view node) const {
    for (int i = 0; i < list.count(); ++i) {
        const std::string entry = list.itemText(i);
        // A quick prefix test only. For node "AB" the entry "ABC\D1" passes it, and the comparison
        // up to the backslash below turns it down.
        if (entry.size() < node.size() || !iequals(std::string_view(entry).substr(0, node.size()), node))
            continue;
        const std::size_t slash = entry.find('\\');
        if (slash == std::string::npos) continue;
        if (iequals(std::string_view(entry).substr(0, slash), node)) {
            Warn("Node already used for this Remote Copy Set", "Lun validataion");
            return 1;
        }
    }
    return 0;
}

}  // namespace kxwin
