// The two host port pages: 16 rows of target ID and host-function mode, the preferred
// controller of each row and the port's transfer rate. The pages are twins over their own
// controls and record fields.
#include <algorithm>

#include "platform/base/ascii_text.h"
#include "platform/ui/effects.h"
#include "window/command/text_compare.h"
#include "window/kxm59/ids/kxm_host_port_ids.h"
#include "window/kxm59/kxm59_controller_sheet.h"
#include "window/ui/applet_app.h"
#include "window/ui/applet_view.h"
#include "window/ui/main_frame.h"

namespace kxm59 {

namespace ui = platform::ui;
using platform::iequals;

// The values are matched to the fields of HostPortPageIds by position, so both tables must keep
// the same order. The code of the page class is shared, and these tables hold what differs between
// the ports.
const HostPortPageIds kHostPort1Ids{
    IDD_KXM_HOST_PORT_1,
    kPageHostPort1,
    kxm_host_port_ids::IDC_P1_TARGET_FIRST,
    kxm_host_port_ids::IDC_P1_MODE_FIRST,
    kxm_host_port_ids::IDC_P1_PREFERRED_FIRST,
    3,
    {kxm_host_port_ids::IDC_P1_CONTROLLER2_LABEL_1, kxm_host_port_ids::IDC_P1_CONTROLLER2_LABEL_2},
    "Controller_Scsi_Target_Num",
    "Controller_Scsi_Target",
    "Controller_Host_Functionality_Num",
    "Controller_Host_Functionality",
    "Controller_Pref_Target_Num",
    "Controller_Pref_Target",
    "Controller_Transfer_Rate"};
const HostPortPageIds kHostPort2Ids{
    IDD_KXM_HOST_PORT_2,
    kPageHostPort2,
    kxm_host_port_ids::IDC_P2_TARGET_FIRST,
    kxm_host_port_ids::IDC_P2_MODE_FIRST,
    kxm_host_port_ids::IDC_P2_PREFERRED_FIRST,
    kxm_host_port_ids::IDC_P2_RATE,
    {kxm_host_port_ids::IDC_P1_CONTROLLER2_LABEL_1, kxm_host_port_ids::IDC_P2_CONTROLLER2_LABEL_2},
    "Controller_Scsi_Target_Num2",
    "Controller_Scsi_Target2",
    "Controller_Host_Functionality_Num2",
    "Controller_Host_Functionality2",
    "Controller_Pref_Target_Num2",
    "Controller_Pref_Target2",
    "Controller_Transfer_Rate2"};

namespace {

std::string entry(const kxwin::CControllerRecord& c, std::string_view list, int i) {
    return i >= 0 && static_cast<std::size_t>(i) < c.ListLength(list) ? c.Entry(list, static_cast<std::size_t>(i))
                                                                       : std::string();
}

// The list counted by `countKey` becomes these entries.
void setList(kxwin::CControllerRecord& record, const char* countKey, const std::vector<std::string>& values) {
    // A record without the group for this count field is left unchanged. Otherwise the old rows
    // are dropped first, so the list ends up with exactly the given entries, blanks included.
    const int group = record.GroupOf(countKey);
    if (group < 0) return;
    record.ClearRows(group);
    for (const std::string& v : values) record.AppendRow(group, {v});
}

}  // namespace

// Wires the controls by row offset, so each group needs consecutive IDs. The radios form two
// blocks, the first controller's and then the second's: with 16 rows, row 2 has the radios
// firstRadio1 + 2 and firstRadio1 + 18.
C48HostportPage::C48HostportPage(const HostPortPageIds& ids) : CKxmControllerPage(ids.dialog, ids.pageNumber), m_ids(ids) {
    const int rows = ids.rows;
    for (int i = 0; i < rows; ++i) {
        const int list = ids.firstTarget + i;
        // The lambdas copy the list ID or the row number, because the loop variables are gone when
        // a notification arrives.
        onNotify(list, ui::CBN_DROPDOWN, [this, list](ui::Notification&) { OnTargetIdDropDown(list); });
        onNotify(list, ui::CBN_SELCHANGE, [this, i](ui::Notification&) { OnSelChangeTargetId(i); });
        onNotify(ids.firstMode + i, ui::CBN_SELCHANGE, [this](ui::Notification&) { MarkModified(); });
        for (int radio : {ids.firstRadio1 + i, ids.firstRadio1 + rows + i})
            onNotify(radio, ui::BN_CLICKED, [this](ui::Notification&) { MarkModified(); });
    }
    onNotify(ids.rate, ui::CBN_SELCHANGE, [this](ui::Notification&) { MarkModified(); });
}

// Fills the fixed mode and rate choices before RefreshFromModel, which can only select items that
// are already in the lists.
bool C48HostportPage::OnInitDialog() {
    CKxmControllerPage::OnInitDialog();
    for (int i = 0; i < m_ids.rows; ++i) {
        ui::ComboBox& modes = combo(m_ids.firstMode + i);
        modes.resetContent();
        for (const std::string& m : ModeChoices(i)) modes.addString(m);
    }
    ui::ComboBox& rate = combo(m_ids.rate);
    rate.resetContent();
    for (const char* r : {"20 MHz", "10 MHz", "5 MHz"}) rate.addString(r);
    kxwin::CMainFrame* frame = Frame();
    // The icon comes from the active view's image list, so without such a view the label keeps
    // what it has.
    if (auto* view = frame ? dynamic_cast<kxwin::CAppletView*>(frame->GetActiveView()) : nullptr)
        label(m_ids.cautionIcon).setIcon(&view->m_miscSmall, 3);
    RefreshFromModel();
    return true;
}

std::vector<std::string> C48HostportPage::ModeChoices(int row) const {
    // Rows from kModeRowsWithEF on lack E and F, which matters when one mode is spread over all
    // rows in RefreshFromModel.
    if (row >= kModeRowsWithEF) return {"A", "B", "C", "D"};
    return {"A", "B", "C", "D", "E", "F"};
}

void C48HostportPage::FillTargetRows() {
    if (kxm59::CSubsystemHelper* helper = KxmHelper()) {
        helper->ShowHostFunctionRows(*this, m_ids.firstMode);
        helper->FillHostPortTargets(*this, m_ids.firstTarget, m_ids.firstRadio1);
    }
}

// Reads the model and not the page, so it gives the same answer while the user edits.
bool C48HostportPage::Single() const { return iequals(First().Get("Controller_Redundancy"), "single"); }

// No selection and the blank entry both give an empty text, so callers can treat either as a row
// without an ID.
std::string C48HostportPage::Selected(int id) {
    ui::ComboBox& list = combo(id);
    return list.curSel() >= 0 ? list.itemText(list.curSel()) : std::string();
}

// Sets the whole page from the model, dropping edits not yet applied. The order matters: the mode
// of row 0 is selected before it is copied down, and the target IDs are filled before the radios,
// whose visibility depends on them.
void C48HostportPage::RefreshFromModel() {
    const int rows = m_ids.rows;
    // While this guard lives, OnSelChangeTargetId ignores selection changes, so filling the page
    // does not count as an edit by the user.
    Filling filling(m_filling);
    const kxwin::CControllerRecord& c1 = First();
    if (const std::string& rate = c1.Get(m_ids.rateField); !rate.empty()) combo(m_ids.rate).selectString(-1, rate);
    const int functions = kxwin::text::toInt(c1.Get(m_ids.functionNum));
    // The model's count is capped at the page's rows, so a longer list cannot reach controls
    // outside the group.
    for (int i = 0; i < std::min(functions, rows); ++i)
        combo(m_ids.firstMode + i).selectString(-1, entry(c1, m_ids.functions, i));
    // A single entry in the model stands for every row. A mode that a row does not offer, such as
    // "E" in a row limited to A to D, leaves that row without a selection.
    if (functions == 1) {
        const std::string mode = Selected(m_ids.firstMode);
        for (int i = 1; i < rows; ++i) {
            ui::ComboBox& list = combo(m_ids.firstMode + i);
            list.setCurSel(mode.empty() ? -1 : list.findStringExact(-1, mode));
        }
    }
    for (int i = 0; i < rows; ++i) combo(m_ids.firstTarget + i).resetContent();
    FillTargetRows();
    kxwin::CSubsystemHelper::ShowDlgItem(*this, kxm_host_port_ids::IDC_TARGET_ID_LABEL, true);
    kxwin::CSubsystemHelper::ShowDlgItem(*this, kxm_host_port_ids::IDC_MODE_LABEL, true);
    const bool single = Single();
    // A row's radios show only while it holds an ID, and the second controller's radio also needs
    // a controller pair.
    for (int i = 0; i < rows; ++i) {
        const bool held = !Selected(m_ids.firstTarget + i).empty();
        showItem(m_ids.firstRadio1 + i, held);
        showItem(m_ids.firstRadio1 + rows + i, held && !single);
    }
    for (int label : m_ids.controller2Labels) showItem(label, !single);
}

// Rebuilds the list each time it opens, because the free IDs depend on what the other rows hold at
// that moment. If the rows hold "0" and "3" and the second one is opened, it offers "3", a blank,
// "1", "2", "4" and so on.
void C48HostportPage::OnTargetIdDropDown(int listId) {
    const int rows = m_ids.rows;
    std::vector<std::string> chosen;
    for (int i = 0; i < rows; ++i) chosen.push_back(Selected(m_ids.firstTarget + i));
    const std::string current = Selected(listId);
    // The row's own ID counts as chosen and is left out here; FillTargetIdCombo puts it back on
    // top, so it does not appear twice.
    const std::vector<std::string> free = CSubsystemHelper::ListFreeTargetIds(TargetIdCount(), chosen);
    CSubsystemHelper::FillTargetIdCombo(*this, listId, current, free);
}

void C48HostportPage::OnSelChangeTargetId(int row) {
    if (m_filling) return;
    kxwin::CSubsystemSession* session = Session();
    // Without a session or modify access the page is not marked as modified and the row's other
    // controls stay as they are.
    if (!session || session->EnsureModifyAccess() != 0) return;
    SetModified(true);
    OnTargetIdChanged(row);
}

// Brings the rest of the row in line with its new ID. The radio texts are more than labels:
// OnApply takes the preferred IDs from them, so they must follow the list.
void C48HostportPage::OnTargetIdChanged(int row) {
    const int rows = m_ids.rows;
    const std::string id = Selected(m_ids.firstTarget + row);
    const int radio1 = m_ids.firstRadio1 + row;
    const int radio2 = radio1 + rows;
    setItemText(radio1, id);
    setItemText(radio2, id);
    const bool held = !id.empty();
    // A row given an ID can be made preferred at once.
    for (int radio : {radio1, radio2}) enableItem(radio, held);
    showItem(radio1, held);
    showItem(radio2, held && !Single());
    // A row without an ID has no use for a mode, so its mode list is disabled along with the
    // radios.
    enableItem(m_ids.firstMode + row, held);
}

// Compares the page with the model and writes the differences into the sheet's two pending
// records, then hands over to the base page. Targets and preferences concern both records, modes
// and rate only this controller's. The model itself is just read here, so it stays the basis for
// every comparison.
bool C48HostportPage::OnApply() {
    const int rows = m_ids.rows;
    kxwin::controllerSheet* sheet = Sheet();
    if (!sheet) return false;
    const kxwin::CControllerRecord& model = First();
    const kxwin::CControllerRecord& otherModel = Second();
    kxwin::CControllerRecord& self = sheet->ThisRecord();
    kxwin::CControllerRecord& other = sheet->OtherRecord();

    // This check comes before the first write to either record, so returning false leaves no
    // half-made change behind.
    bool anyTarget = false;
    for (int i = 0; i < rows; ++i) anyTarget = anyTarget || !Selected(m_ids.firstTarget + i).empty();
    if (!anyTarget) {
        ui::messageBox(nullptr,
                       "Host port " + std::to_string(m_ids.pageNumber - 1) +
                           " has no target ID. Choose at least one target ID for the port.",
                       "Controller Settings", ui::MB_OK | ui::MB_ICONWARNING);
        combo(m_ids.firstTarget).setFocus();
        return false;
    }

    // The mode list starts as blank rows, and the real modes replace them only if a mode or target
    // differs from the model.
    self.Set(m_ids.functionNum, std::to_string(rows));
    setList(self, m_ids.functionNum, std::vector<std::string>(rows));

    // The modes shown against the model's, row by row.
    const int modelFunctions = kxwin::text::toInt(model.Get(m_ids.functionNum));
    std::vector<std::string> packed;
    for (int i = 0; i < rows; ++i)
        if (combo(m_ids.firstMode + i).curSel() >= 0) packed.push_back(Selected(m_ids.firstMode + i));
    bool rowsChanged = false;
    for (std::size_t k = 0; k < packed.size(); ++k) {
        const int i = static_cast<int>(k);
        // One model entry applies to all rows, as in RefreshFromModel, and positions past the
        // model's count are taken as "A". With four entries in the model, position 5 showing "A"
        // is no change, while "B" is one.
        const std::string current = modelFunctions == 1 ? entry(model, m_ids.functions, 0)
                                    : i < modelFunctions ? entry(model, m_ids.functions, i)
                                                         : std::string("A");
        rowsChanged = rowsChanged || !iequals(packed[k], current);
    }
    // A row whose ID was taken away is a change too; a port left without any ID is refused
    // here, where the user can still mend it.
    const int modelTargets = kxwin::text::toInt(model.Get(m_ids.targetNum));
    for (int i = 0; i < rows; ++i) {
        const std::string id = Selected(m_ids.firstTarget + i);
        // Rows past the model's count are taken as empty, so an ID newly given to such a row
        // differs and counts as a change.
        const std::string held = i < modelTargets ? entry(model, m_ids.targets, i) : std::string();
        rowsChanged = rowsChanged || !iequals(id, held);
    }
    // One changed row sends all rows, since setList replaces a whole list and row positions tie
    // each mode to its target. The targets go to both records, the modes only to this
    // controller's.
    if (rowsChanged) {
        std::vector<std::string> targets, modes;
        for (int i = 0; i < rows; ++i) {
            targets.push_back(Selected(m_ids.firstTarget + i));
            modes.push_back(Selected(m_ids.firstMode + i));
        }
        for (kxwin::CControllerRecord* r : {&self, &other}) {
            r->Set(m_ids.targetNum, std::to_string(rows));
            setList(*r, m_ids.targetNum, targets);
        }
        setList(self, m_ids.functionNum, modes);
    }

    // Only an item of the list is read, up to the blank before "MHz".
    if (ui::ComboBox& rate = combo(m_ids.rate); rate.curSel() >= 0) {
        std::string value = rate.itemText(rate.curSel());
        // "20 MHz" becomes "20", the form in which the rate is compared with the model and stored
        // in the record.
        if (const std::size_t mhz = value.find(" MHz"); mhz != std::string::npos) value.resize(mhz);
        if (!iequals(value, model.Get(m_ids.rateField))) self.Set(m_ids.rateField, value);
    }

    // Both preference lists start as blanks and are filled further down only if a preference has
    // changed.
    for (kxwin::CControllerRecord* r : {&self, &other}) setList(*r, m_ids.prefNum, std::vector<std::string>(rows));
    const std::vector<std::string> mine = model.List(m_ids.prefs);
    const std::vector<std::string> theirs = otherModel.List(m_ids.prefs);
    const int mineCount = kxwin::text::toInt(model.Get(m_ids.prefNum));
    const int theirCount = kxwin::text::toInt(otherModel.Get(m_ids.prefNum));
    bool preferredChanged = false;
    // The special reading of unchecked radios needs both a single controller and the profile's
    // trait.
    const bool single =
        Single() && kxwin::CAppletApp::RunningProfile().traits.controllerSheet.singleJudgesUncheckedByOwnList;
    // Only the first controller's radios are read; an unchecked one there stands for the partner's
    // preference. Disabled radios belong to rows without a usable ID and are skipped.
    for (int i = 0; i < rows; ++i) {
        ui::Window* radio = item(m_ids.firstRadio1 + i);
        if (!radio || !radio->isEnabled()) continue;
        const std::string id = radio->text();
        const bool checked = button(m_ids.firstRadio1 + i).checked() == 1;
        // A single controller has no partner to prefer an ID: unchecked means only that this
        // controller does not.
        const int found = checked  ? CSubsystemHelper::ListHasValue(id, mineCount, mine)
                          : single ? 1 - CSubsystemHelper::ListHasValue(id, mineCount, mine)
                                   : CSubsystemHelper::ListHasValue(id, theirCount, theirs);
        preferredChanged = preferredChanged || found == 0;
    }
    if (preferredChanged) {
        std::vector<std::string> toSelf, toOther;
        // Each row goes to exactly one of the two lists, and a disabled row adds a blank. With 16
        // rows and 5 radios checked, toSelf gets 5 entries and toOther 11.
        for (int i = 0; i < rows; ++i) {
            ui::Window* radio = item(m_ids.firstRadio1 + i);
            const std::string id = radio && radio->isEnabled() ? radio->text() : std::string();
            (button(m_ids.firstRadio1 + i).checked() == 1 ? toSelf : toOther).push_back(id);
        }
        // Both lists are padded with blanks to the full row count, so that their length agrees
        // with the count written below.
        toSelf.resize(rows);
        toOther.resize(rows);
        for (auto [r, list] : {std::pair{&self, &toSelf}, std::pair{&other, &toOther}}) {
            r->Set(m_ids.prefNum, std::to_string(rows));
            setList(*r, m_ids.prefNum, *list);
        }
    }
    // The redundancy is taken over from the model unchanged, and the base page applies last, when
    // both records are complete.
    self.Set("Controller_Redundancy", model.Get("Controller_Redundancy"));
    return CKxmControllerPage::OnApply();
}

// Applies first and refreshes afterwards, because RefreshFromModel would overwrite the user's
// choices before they were read. The refresh is skipped when the last visited page has a lower
// number than this one.
void C48HostportPage::OnOK() {
    ApplyIfLastVisited(false);
    if (controllerSheet* sheet = KxmSheet(); sheet && sheet->m_lastVisited >= m_ids.pageNumber) RefreshFromModel();
    CKxmControllerPage::OnOK();
}

}  // namespace kxm59
