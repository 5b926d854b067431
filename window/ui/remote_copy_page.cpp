/*
 * Shows the remote copy set of the sheet's current unit and lets the user change its modes,
 * outstanding count and targets. RefreshFromModel finds the set's index, and Record turns that
 * index into the model's record whenever a method needs it. The three mode buttons decide through
 * ApplyMode which controls are open; edits stay in the controls until OK. IsChanged then compares
 * controls with record, and ModifyRemoteCopySet sends the differences as one "set" command.
 * Suspend and Resume do not wait for OK: they send their command at once, reread the sets from the
 * agent and refresh the page.
 */
#include "window/ui/remote_copy_page.h"

#include "platform/base/ascii_text.h"
#include "platform/ui/effects.h"
#include "window/command/cli_command.h"
#include "window/command/subsystem_helper.h"
#include "window/command/text_compare.h"
#include "window/ui/ids/vd_remote_copy_ids.h"
#include "window/ui/main_frame.h"
#include "window/ui/remote_copy_dialogs.h"

namespace kxwin {

namespace ui = platform::ui;
using platform::icontains;
using platform::iequals;
using text::toInt;

namespace {

// Modes of the page.
constexpr int kModify = vd_remote_copy_ids::IDC_MODIFY_SETTINGS, kAddTargets = vd_remote_copy_ids::IDC_ADD_TARGETS,
              kDeleteTargets = vd_remote_copy_ids::IDC_DELETE_TARGETS;
// Texts, count and modes of the set.
constexpr int kName = vd_remote_copy_ids::IDC_SET_NAME, kInitiator = vd_remote_copy_ids::IDC_INITIATOR,
              kAssociation = vd_remote_copy_ids::IDC_ASSOCIATION,
              kOutstanding = vd_remote_copy_ids::IDC_OUTSTANDING_IO_SPIN;
constexpr int kNormal = vd_remote_copy_ids::IDC_ERROR_NORMAL, kFailsafe = vd_remote_copy_ids::IDC_ERROR_FAILSAFE;
constexpr int kSynchronous = vd_remote_copy_ids::IDC_SYNCHRONOUS, kAsynchronous = vd_remote_copy_ids::IDC_ASYNCHRONOUS,
              kRecovery = vd_remote_copy_ids::IDC_RECOVERY_SYNCHRONOUS;
constexpr int kManual = vd_remote_copy_ids::IDC_FAILOVER_MANUAL,
              kAutomatic = vd_remote_copy_ids::IDC_FAILOVER_AUTOMATIC;
// Targets.
constexpr int kNode = vd_remote_copy_ids::IDC_NODE, kLun = vd_remote_copy_ids::IDC_LUN,
              kAdd = vd_remote_copy_ids::IDC_ADD, kRemove = vd_remote_copy_ids::IDC_REMOVE,
              kReset = vd_remote_copy_ids::IDC_RESET, kSuspend = vd_remote_copy_ids::IDC_SUSPEND,
              kTargets = vd_remote_copy_ids::IDC_TARGET_LIST;

// An id stands in one of these groups at most, which lets OnGroupButton clear the others of its
// group and leave the rest alone. The lists are named objects at namespace scope, so their backing
// arrays last for the whole run.
const std::initializer_list<int> kOperationGroup{kSynchronous, kAsynchronous, kRecovery};
const std::initializer_list<int> kErrorGroup{kNormal, kFailsafe};
const std::initializer_list<int> kFailoverGroup{kManual, kAutomatic};

// Gives the target name of a list entry: "NODEA\D1", tab, "NORMAL" yields "NODEA\D1". Without a
// tab, find returns npos and the whole entry comes back.
std::string beforeTab(const std::string& entry) { return entry.substr(0, entry.find('\t')); }

}  // namespace

// The handlers capture id by value because the loop variable is gone by the time a notification
// arrives.
CVDRemoteCopyPage::CVDRemoteCopyPage() : CVirtualDiskPage(IDD_VD_REMOTE_COPY) {
    for (int id : {kModify, kAddTargets, kDeleteTargets})
        onNotify(id, ui::BN_CLICKED, [this, id](ui::Notification&) { OnModeButton(id); });
    for (int id : {kSynchronous, kAsynchronous, kRecovery, kNormal, kFailsafe, kManual, kAutomatic})
        onNotify(id, ui::BN_CLICKED, [this, id](ui::Notification&) { OnGroupButton(id); });
    for (int id : {kNode, kLun}) onNotify(id, ui::EN_CHANGE, [this, id](ui::Notification&) { OnEditChange(id); });
    // This notification comes before the spin takes its new position, so nothing is compared here;
    // IsChanged reads the position when OK is handled.
    onNotify(kOutstanding, ui::UDN_DELTAPOS, [this](ui::Notification&) { MarkModified(m_refreshing); });
    onClicked(kAdd, &CVDRemoteCopyPage::OnAddTarget);
    onClicked(kRemove, &CVDRemoteCopyPage::OnRemoveTarget);
    // Reset reloads the mode buttons and the target list from the record. It leaves the
    // outstanding count as it is, since RefreshFromModel is what loads that.
    onClicked(kReset, &CVDRemoteCopyPage::ApplyMode);
    onClicked(kSuspend, &CVDRemoteCopyPage::OnSuspend);
    onNotify(kTargets, ui::LBN_SELCHANGE, [this](ui::Notification&) { UpdateTargetButtons(); });
}

// The text limits and the spin range are set before the first refresh puts the record's values
// into the controls.
bool CVDRemoteCopyPage::OnInitDialog() {
    CVirtualDiskPage::OnInitDialog();
    edit(kNode).limitText(8);
    edit(kLun).limitText(4);
    spin(kOutstanding).setRange(1, 240);
    RefreshFromModel();
    return true;
}

// Null when there is no model or the index is negative or past the end, as for a unit without a
// set. The pointer leads into the model's own container, so it must not be kept across anything
// that may parse the sets again; call this again instead.
const CRemoteCopySetRecord* CVDRemoteCopyPage::Record() const {
    CSubsystemModel* model = Model();
    if (!model || m_remoteCopySetIndex < 0 ||
        static_cast<std::size_t>(m_remoteCopySetIndex) >= model->remoteCopySets.size())
        return nullptr;
    return &model->remoteCopySets[static_cast<std::size_t>(m_remoteCopySetIndex)];
}

// Loads the page from the model and drops edits not yet sent. m_refreshing stays up throughout, so
// that notifications raised by filling the controls can be told from the user's own changes.
void CVDRemoteCopyPage::RefreshFromModel() {
    CVirtualDisksheet* sheet = Sheet();
    CSubsystemHelper* helper = Helper();
    if (!sheet || !helper) return;
    m_refreshing = 1;
    m_unitIndex = sheet->GetUnitIndex();
    m_setIndex = sheet->GetSetIndex();
    sheet->m_remoteCopyState = CVirtualDisksheet::kRemoteCopyPageShown;
    // Must come before Record, which works from this index.
    m_remoteCopySetIndex = helper->FindRemoteCopySetOfUnit(m_unitIndex);
    if (const CRemoteCopySetRecord* set = Record()) {
        const std::string& usedBy = set->Get("RC_UsedBy");
        setItemText(kAssociation, usedBy);
        spin(kOutstanding).setPos(toInt(set->Get("RC_Outstanding_IO")));
        setItemText(kName, set->Get("RC_Name"));
        setItemText(kInitiator, set->Get("RC_Initiator"));
        // Only a name found among the model's associations is kept; for others the text is still
        // shown but m_association is empty, which holds Suspend off. It has to be set before
        // ApplyMode, which ends by deciding on that button.
        m_association = !usedBy.empty() && Model()->associations.count(usedBy) ? usedBy : std::string();
        // InitModes checks Modify, and ApplyMode branches on the checked mode button, so the order
        // matters.
        InitModes();
        ApplyMode();
    }
    m_node = itemText(kNode);
    m_lun = itemText(kLun);
    m_refreshing = 0;
}

// Puts the page in Modify mode and offers either adding or deleting, not both. With a target count
// of 1, adding is off and deleting is on only if the error mode is NORMAL; with 0, adding is on
// and deleting stays off.
void CVDRemoteCopyPage::InitModes() {
    const CRemoteCopySetRecord* set = Record();
    if (!set) return;
    for (int id : {kModify, kAddTargets, kDeleteTargets}) button(id).setCheck(id == kModify ? 1 : 0);
    enableItem(kDeleteTargets, false);
    if (toInt(set->Get("RC_Target_Num")) >= 1) {
        enableItem(kDeleteTargets, iequals(set->Get("RC_Error_Mode"), "NORMAL"));
        enableItem(kAddTargets, false);
    } else {
        enableItem(kAddTargets, true);
    }
}

// Rebuilds the list from the record, so entries added or removed on the page but not sent are
// lost. The first entry is selected to give Remove and Suspend a target to act on.
void CVDRemoteCopyPage::FillTargets() {
    ui::ListBox& list = listBox(kTargets);
    list.resetContent();
    if (const CRemoteCopySetRecord* set = Record())
        for (std::size_t i = 0; i < set->TargetCount(); ++i) {
            const CRemoteCopyTarget target = set->Target(i);
            list.addString(target.name.value + "\t" + target.state.value);
        }
    if (list.count() > 0) list.setCurSel(0);
}

// Reloads modes and targets from the record, then opens the controls that belong to the checked
// mode button. Switching modes therefore discards pending target changes.
void CVDRemoteCopyPage::ApplyMode() {
    const CRemoteCopySetRecord* set = Record();
    if (!set) return;
    const std::string& operation = set->Get("RC_Operation_Mode");
    if (iequals(operation, "RECOVERY_SYNCHRONOUS")) {
        for (int id : kOperationGroup) button(id).setCheck(id == kRecovery ? 1 : 0);
    } else if (iequals(operation, "SYNCHRONOUS")) {
        button(kSynchronous).setCheck(1);
        button(kAsynchronous).setCheck(0);
    } else if (iequals(operation, "ASYNCHRONOUS")) {
        button(kAsynchronous).setCheck(1);
        button(kSynchronous).setCheck(0);
    }
    if (iequals(set->Get("RC_Failover_Mode"), "MANUAL")) button(kManual).setCheck(1);
    // Any error mode other than NORMAL is shown as failsafe.
    const bool normal = iequals(set->Get("RC_Error_Mode"), "NORMAL");
    button(kNormal).setCheck(normal ? 1 : 0);
    button(kFailsafe).setCheck(normal ? 0 : 1);

    FillTargets();
    auto enable = [this](std::initializer_list<int> ids, bool on) {
        for (int id : ids) enableItem(id, on);
    };
    if (button(kDeleteTargets).checked()) {
        enable({kOutstanding, kNode, kLun, kSynchronous, kAsynchronous, kRecovery, kNormal, kFailsafe, kManual,
                kAutomatic, kAdd, kSuspend},
               false);
        // Opens the buttons broadly first; UpdateTargetButtons then narrows them by selection and
        // list content. In the reverse order this call would undo its decisions.
        enable({kReset, kRemove, kTargets}, true);
        UpdateTargetButtons();
        button(kRemove).setFocus();
    } else if (button(kAddTargets).checked()) {
        enable({kOutstanding, kSynchronous, kAsynchronous, kRecovery, kNormal, kFailsafe, kManual, kAutomatic,
                kAdd, kRemove, kSuspend},
               false);
        enable({kReset, kTargets}, true);
        UpdateTargetButtons();
        CSubsystemHelper::SelectAllAndFocus(edit(kNode));
    } else {
        setItemText(kNode, "");
        setItemText(kLun, "");
        enable({kOutstanding, kSynchronous, kAsynchronous, kManual, kFailsafe, kNormal, kSuspend, kReset, kTargets},
               true);
        // Recovery and automatic failover can be displayed in Modify mode but not chosen.
        enable({kRecovery, kAutomatic, kAdd, kRemove, kNode, kLun}, false);
    }
    // The Modify branch enabled Suspend without looking at the target, so the real decision has to
    // come last.
    UpdateSuspendButton();
}

// In add mode the node and LUN fields are open only while the list is empty, which limits a set to
// one target here: once an entry is added, the count is 1 and the fields and Add close.
void CVDRemoteCopyPage::UpdateTargetButtons() {
    ui::ListBox& list = listBox(kTargets);
    const bool adding = button(kAddTargets).checked() != 0;
    enableItem(kAdd, !m_node.empty() && !m_lun.empty() && !(list.count() > 0 && adding));
    enableItem(kNode, list.count() == 0 && adding);
    enableItem(kLun, list.count() == 0 && adding);
    enableItem(kRemove, list.curSel() >= 0 && button(kDeleteTargets).checked());
    UpdateSuspendButton();
}

// Enables the button only in Modify mode, for a selected target whose association names a log unit
// that is ONLINE. The caption follows the target's state and is also what OnSuspend reads to
// choose the command.
void CVDRemoteCopyPage::UpdateSuspendButton() {
    ui::ListBox& list = listBox(kTargets);
    CSubsystemModel* model = Model();
    CSubsystemHelper* helper = Helper();
    bool on = false;
    if (list.count() > 0 && model && helper && !m_association.empty() && button(kModify).checked()) {
        const auto it = model->associations.find(m_association);
        // An association that cannot be found counts as having its log disabled, so no unit is
        // looked up and the button stays off.
        const std::string log = it != model->associations.end() ? it->second.Get("Assoc_Log") : std::string("disable");
        const int unit = log != "disable" ? helper->GetUnitIndex(log) : -1;
        if (unit >= 0 && iequals(model->units[static_cast<std::size_t>(unit)].Get("Unit_State"), "ONLINE") &&
            list.curSel() >= 0) {
            const std::string entry = list.itemText(list.curSel());
            if (entry.find("SUSPENDED") != std::string::npos) {
                setItemText(kSuspend, "Resume");
                on = true;
            } else if (entry.find("NORMAL") != std::string::npos && entry.find("NORMALIZ") == std::string::npos) {
                setItemText(kSuspend, "Suspend");
                on = true;
            }
        }
    }
    enableItem(kSuspend, on);
}

void CVDRemoteCopyPage::OnModeButton(int id) {
    for (int other : {kModify, kAddTargets, kDeleteTargets}) button(other).setCheck(other == id ? 1 : 0);
    ApplyMode();
}

// The buttons of a group are made exclusive by hand. IsChanged is called at the end, once the
// checks are final, for its effect on the sheet's change mask; its result is not needed.
void CVDRemoteCopyPage::OnGroupButton(int id) {
    if (!m_refreshing && ModifyAccess()) SetModified(true);
    for (std::initializer_list<int> group : {kOperationGroup, kErrorGroup, kFailoverGroup}) {
        if (std::find(group.begin(), group.end(), id) == group.end()) continue;
        for (int other : group) button(other).setCheck(other == id ? 1 : 0);
    }
    if (!m_refreshing) IsChanged();
}

// The member copy is updated before UpdateTargetButtons, which decides on Add from m_node and
// m_lun and not from the edits.
void CVDRemoteCopyPage::OnEditChange(int id) {
    MarkModified(m_refreshing);
    (id == kNode ? m_node : m_lun) = itemText(id);
    UpdateTargetButtons();
}

// Adds the target to the list only; the command goes out with OK. When a check fails, the focus
// returns to the field concerned and the list is unchanged.
void CVDRemoteCopyPage::OnAddTarget() {
    CSubsystemHelper* helper = Helper();
    if (!helper) return;
    if (!helper->ValidateName(m_node)) return CSubsystemHelper::SelectAllAndFocus(edit(kNode));
    if (!helper->ValidateLunName(m_lun)) return CSubsystemHelper::SelectAllAndFocus(edit(kLun));
    ui::ListBox& list = listBox(kTargets);
    if (helper->IsNodeListed(list, m_node)) return CSubsystemHelper::SelectAllAndFocus(edit(kNode));
    // ModifyRemoteCopySet cuts the name off at the double tab, so this format and that search must
    // change together. Node "NODEA" and LUN "D1" are later read back as "NODEA\D1".
    list.setCurSel(list.addString(m_node + "\\" + m_lun + "\t\tNew"));
    setItemText(kNode, "");
    setItemText(kLun, "");
    UpdateTargetButtons();
    MarkModified(m_refreshing);
    IsChanged();
}

void CVDRemoteCopyPage::OnRemoveTarget() {
    ui::ListBox& list = listBox(kTargets);
    const int sel = list.curSel();
    if (sel < 0) return;
    list.deleteString(sel);
    // Keeps the selection at the same place, or on the new last entry: deleting index 2 of three
    // leaves two entries and selects index 1.
    if (list.count() > 0) list.setCurSel(sel < list.count() ? sel : list.count() - 1);
    else edit(kNode).setFocus();
    UpdateTargetButtons();
    MarkModified(m_refreshing);
    IsChanged();
}

// Returns 1 and raises the remote copy bit in the sheet's mask when a control differs from the
// record. The bit is not lowered here when the user puts a value back.
int CVDRemoteCopyPage::IsChanged() {
    const CRemoteCopySetRecord* set = Record();
    CVirtualDisksheet* sheet = Sheet();
    if (!set || !sheet) return 0;
    const std::string operation = button(kRecovery).checked()      ? "RECOVERY_SYNCHRONOUS"
                                  : button(kSynchronous).checked() ? "SYNCHRONOUS"
                                                                   : "ASYNCHRONOUS";
    const std::string error = button(kNormal).checked() ? "NORMAL" : "FAILSAFE";
    // Comparing the number of targets is enough because InitModes offers adding or deleting but
    // not both, and a mode switch refills the list.
    const bool changed = operation != set->Get("RC_Operation_Mode") || error != set->Get("RC_Error_Mode") ||
                         listBox(kTargets).count() != toInt(set->Get("RC_Target_Num")) ||
                         spin(kOutstanding).pos() != toInt(set->Get("RC_Outstanding_IO"));
    if (!changed) return 0;
    sheet->m_changeMask |= CVirtualDisksheet::kRemoteCopyChanged;
    return 1;
}

// Returns 1 when the command was accepted, and 0 when it was refused, the user answered No or
// nothing differs. Each part of the command stays empty unless its control differs from the
// record.
int CVDRemoteCopyPage::ModifyRemoteCopySet() {
    const CRemoteCopySetRecord* set = Record();
    CMainFrame* frame = Frame();
    if (!set || !frame) return 0;
    if (!AskRemoteCopyQuestion(this, "You are about to change this remote copy set.")) return 0;
    // Looked up again because the earlier pointer would dangle if the model's sets were replaced
    // while the question was up.
    set = Record();
    if (!set) return 0;
    std::string operation;
    const std::string checkedOperation = button(kRecovery).checked()      ? "RECOVERY_SYNCHRONOUS"
                                         : button(kSynchronous).checked() ? "SYNCHRONOUS"
                                                                          : "ASYNCHRONOUS";
    if (checkedOperation != set->Get("RC_Operation_Mode")) operation = " OPERATION_MODE = " + checkedOperation + " ";
    std::string error;
    const bool normal = button(kNormal).checked() != 0;
    if ((normal ? "NORMAL" : "FAILSAFE") != set->Get("RC_Error_Mode"))
        error = normal ? " ERROR_MODE = NORMAL " : " ERROR_MODE =  FAILSAFE ";
    std::string outstanding;
    const int position = spin(kOutstanding).pos();
    if (position != toInt(set->Get("RC_Outstanding_IO"))) outstanding = "OUTSTANDING_IOS = " + std::to_string(position);
    std::string targets;
    ui::ListBox& list = listBox(kTargets);
    if (list.count() != toInt(set->Get("RC_Target_Num"))) {
        targets = button(kAddTargets).checked() ? "ADD= " : "REMOVE= ";
        // Removal is worked out backwards, from the record's targets that no longer begin an entry
        // of the list. If the record has A\D1 and B\D2 and the list still shows B\D2, the part
        // names A\D1 after "REMOVE=".
        if (button(kDeleteTargets).checked()) {
            for (std::size_t i = 0; i < set->TargetCount(); ++i) {
                const std::string name = set->Target(i).name.value;
                bool listed = false;
                for (int k = 0; k < list.count() && !listed; ++k) listed = platform::istartsWith(list.itemText(k), name);
                if (!listed) targets += " " + name + " ";
            }
        } else {
            for (int k = 0; k < list.count(); ++k) {
                const std::string entry = list.itemText(k);
                const std::string name = entry.substr(0, entry.find("\t\t"));
                bool known = false;
                for (std::size_t i = 0; i < set->TargetCount() && !known; ++i)
                    known = iequals(set->Target(i).name.value, name);
                if (!known) targets += " " + name + " ";
            }
        }
    }
    if (operation.empty() && error.empty() && outstanding.empty() && targets.empty()) return 0;
    // Raising only the outstanding count of set R1 from 30 to 40 gives, apart from extra blanks,
    // "set R1 OUTSTANDING_IOS = 40".
    const std::string command =
        "set " + set->Get("RC_Name") + " " + targets + operation + " " + error + " " + outstanding;
    return SendRemoteCopyCommand(*frame, command, "Modify Remote Copy Set", false);
}

void CVDRemoteCopyPage::OnSuspend() {
    if (itemText(kSuspend) == "Resume") ResumeTarget();
    else SuspendTarget();
}

void CVDRemoteCopyPage::SuspendTarget() { TargetCommand("suspend", " suspend = "); }
void CVDRemoteCopyPage::ResumeTarget() { TargetCommand("resume", " resume = "); }

// The selection is read after the question, so the command names the target selected at that
// moment. For set R1 and target NODEA\D1, suspending sends "set R1 suspend = NODEA\D1".
void CVDRemoteCopyPage::TargetCommand(const char* action, const char* keyword) {
    const std::string name = itemText(kName);
    if (!ModifyAccess()) return;
    if (!AskRemoteCopyQuestion(this, std::string("You are about to ") + action + " this target.")) return;
    ui::ListBox& list = listBox(kTargets);
    if (list.curSel() < 0) return;
    const std::string target = beforeTab(list.itemText(list.curSel()));
    if (!target.empty()) RunTargetCommand("set " + name + keyword + target);
}

// The status window lasts until the function returns, so it also covers the refresh.
void CVDRemoteCopyPage::RunTargetCommand(const std::string& command) {
    CMainFrame* frame = Frame();
    if (!frame || !frame->m_session) return;
    std::unique_ptr<CStatusDisplay> status = frame->OpenStatusWindow();
    status->SetTitle("Updating Target...");
    const int accepted = SendRemoteCopyCommand(*frame, command, "Updating Target", false);
    status->SetTitle("Refreshing Target...");
    // The model still holds the old target state after an accepted command, so the sets are read
    // again before the page is refilled. The reply is dereferenced only once CheckCommandReply has
    // returned 1.
    if (accepted == 1) {
        const std::string show = "show remote full";
        const std::optional<std::string> reply = frame->m_session->ExecuteCommand(show);
        if (frame->GetHelper().CheckCommandReply(reply, show, "Refreshing Targets") == 1)
            frame->m_session->ParseRemoteCopySets(*reply);
    }
    // Runs after a refusal too, bringing the page back to the model's state and to Modify mode.
    RefreshFromModel();
}

// Applies the general settings first when the Settings page was not shown, then the remote copy
// changes. A result of -1 from the first step keeps the second from running.
void CVDRemoteCopyPage::OnOK() {
    CVirtualDisksheet* sheet = Sheet();
    if (!sheet || !sheet->m_command) return;
    const int mask = sheet->m_changeMask;
    const bool settingsShown = (mask & CVirtualDisksheet::kSettingsShown) != 0;
    int applied = 0;
    bool appliedRan = false;
    if ((mask & CVirtualDisksheet::kGeneralShown) && !settingsShown) {
        appliedRan = true;
        applied = sheet->m_command->ApplyVirtualDiskSettings(*sheet->m_setRecord, *sheet->m_unitRecord);
    }
    int modified = 0;
    bool modifyRan = false;
    if (applied != -1 && IsChanged()) {
        modifyRan = true;
        modified = ModifyRemoteCopySet();
    }
    // Without the Settings page the rescan falls to this page, and one rescan serves both steps.
    if (!settingsShown && (applied > 0 || modified == 1)) {
        sheet->RescanAfterApply();
        sheet->RefreshPages();
    }
    if (settingsShown && modified == 1) {
        // The Settings page rescans for both.
        sheet->m_remoteCopyState = CVirtualDisksheet::kRemoteCopySent;
        return;
    }
    if (applied == -1) sheet->ResetRecords();
    // Reached with nothing applied, for example when the user answers No: modifyRan is true and
    // modified is 0, so the records are reset and the controls return to the model's values. An
    // applied value of -1 does not pass this test, and its records were reset just above.
    if ((!appliedRan || applied == 0) && (!modifyRan || modified == 0)) {
        sheet->ResetRecords();
        RefreshFromModel();
    }
}

}  // namespace kxwin
