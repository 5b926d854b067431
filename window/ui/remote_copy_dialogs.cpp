/*
 * Runs the dialogs that add a remote copy set and move its initiator: each builds a command from
 * its controls, sends it and refreshes the displays. Both send through SendRemoteCopyCommand,
 * whose result steers the dialog: 0 keeps the add dialog open, and 1 makes the move dialog rescan.
 * Lists are filled from the session's model, so the rescan after an accepted command is what
 * brings the change to the screen. For a move, the caller sets m_unitIndex, asks CanMoveInitiator
 * and only then opens the dialog.
 */
#include "window/ui/remote_copy_dialogs.h"

#include <memory>
#include <optional>
#include <vector>

#include "platform/base/ascii_text.h"
#include "platform/ui/effects.h"
#include "window/command/cli_command.h"
#include "window/command/subsystem_helper.h"
#include "window/command/text_compare.h"
#include "window/ui/applet_view.h"
#include "window/ui/ids/add_remote_copy_set_ids.h"
#include "window/ui/ids/move_initiator_ids.h"
#include "window/ui/applet_app.h"
#include "window/ui/main_frame.h"
#include "window/ui/view_updater.h"

namespace kxwin {

namespace ui = platform::ui;
using platform::iequals;

// ---------------------------------------------------------------- shared

bool AskRemoteCopyQuestion(ui::Window* owner, const std::string& firstLine) {
    // Only the Yes button gives true; every other result of the box counts as a refusal.
    return ui::messageBox(owner, firstLine + "\n" + "Do you wish to continue?", CAppletApp::RunningProfile().appTitle,
                          ui::MB_YESNO | ui::MB_ICONQUESTION) == ui::IDYES;
}

int SendRemoteCopyCommand(CMainFrame& frame, const std::string& command, std::string_view title, bool lock) {
    CSubsystemSession* session = frame.m_session.get();
    if (!session) return 0;
    // The whole command text is checked before the lock is taken and before anything is sent. A
    // refusal gives 0, the same result as having no connection object, so callers treat both as
    // "not done".
    if (CCliCommand::RefusesCommand(command, CCliCommand::UnsafeValue{"command", command}, title)) return 0;
    // The lock's outcome does not stop the command; it is given back only when it was held.
    std::optional<CSubsystemSession::ConfigLock> held;
    // Only agent connections take the lock; otherwise the optional stays empty and nothing is
    // released. Because it is declared before the reply, it is destroyed last: the lock is kept
    // until CheckCommandReply has finished with the answer.
    if (lock && frame.m_connectionType == ConnectionType::Agent) held.emplace(*session);
    const std::optional<std::string> reply = session->ExecuteCommand(command);
    return frame.GetHelper().CheckCommandReply(reply, command, title);
}

int SendConfigurationCommand(CMainFrame& frame, const std::string& command, std::string_view title) {
    // The status window belongs to this local pointer, so it stays open through the whole send and
    // reply check and goes when the function returns, whatever the result.
    std::unique_ptr<CStatusDisplay> status = frame.OpenStatusWindow();
    status->SetTitle("Please wait...");
    status->SetStatus("Configuring Subsystem");
    return SendRemoteCopyCommand(frame, command, title, true);
}

namespace {

// EnsureModifyAccess reports success as 0, hence the comparison. A missing frame or connection
// object counts as no access, so callers need no check of their own.
bool modifyAccess() {
    CMainFrame* frame = CMainFrame::Get();
    return frame && frame->m_session && frame->m_session->EnsureModifyAccess() == 0;
}

// Rescans and, when a model came back, repaints every display.
void rescanAndRepaint(CMainFrame& frame) {
    if (!frame.m_session) return;
    auto updater = frame.MakeViewUpdater();
    // A scan without a model leaves the displays as they were.
    if (CSubsystemModel* model = frame.m_session->Scan()) updater->UpdateViews(model);
}

// Add Remote Copy Set controls.
constexpr int kName = add_remote_copy_set_ids::IDC_NAME, kInitiators = add_remote_copy_set_ids::IDC_INITIATOR_LIST,
              kNode = add_remote_copy_set_ids::IDC_TARGET_NODE, kLun = add_remote_copy_set_ids::IDC_TARGET_LUN,
              kAdd = add_remote_copy_set_ids::IDC_ADD, kRemove = add_remote_copy_set_ids::IDC_REMOVE,
              kTargets = add_remote_copy_set_ids::IDC_TARGET_LIST,
              kSynchronous = add_remote_copy_set_ids::IDC_SYNCHRONOUS,
              kAsynchronous = add_remote_copy_set_ids::IDC_ASYNCHRONOUS,
              kRecovery = add_remote_copy_set_ids::IDC_RECOVERY_SYNCHRONOUS,
              kManual = add_remote_copy_set_ids::IDC_FAILOVER_MANUAL,
              kAutomatic = add_remote_copy_set_ids::IDC_FAILOVER_AUTOMATIC,
              kOutstanding = add_remote_copy_set_ids::IDC_OUTSTANDING_IO_SPIN,
              kClear = add_remote_copy_set_ids::IDC_CLEAR;

}  // namespace

// ---------------------------------------------------------------- Add Remote Copy Set

CAddRemoteCopySetDlg::CAddRemoteCopySetDlg(ui::Window* parent) : Dialog(IDD_ADD_REMOTE_COPY_SET, parent) {
    // The three edit handlers copy the control's text into its member before calling
    // UpdateButtons, which reads the members and not the edits. In the other order the buttons
    // would lag one keystroke behind.
    onNotify(kName, ui::EN_CHANGE, [this](ui::Notification&) {
        m_name = itemText(kName);
        UpdateButtons();
    });
    onNotify(kNode, ui::EN_CHANGE, [this](ui::Notification&) {
        m_node = itemText(kNode);
        UpdateButtons();
    });
    onNotify(kLun, ui::EN_CHANGE, [this](ui::Notification&) {
        m_lun = itemText(kLun);
        UpdateButtons();
    });
    onNotify(kInitiators, ui::LBN_SELCHANGE, [this](ui::Notification&) { UpdateButtons(); });
    onNotify(kTargets, ui::LBN_SELCHANGE, [this](ui::Notification&) { UpdateButtons(); });
    onClicked(kAdd, &CAddRemoteCopySetDlg::OnAddTarget);
    onClicked(kRemove, &CAddRemoteCopySetDlg::OnRemoveTarget);
    // Clear needs modify access, while the opening of the dialog calls ResetFields directly.
    onNotify(kClear, ui::BN_CLICKED, [this](ui::Notification&) {
        if (modifyAccess()) ResetFields();
    });
    // The five mode buttons share one handler. The id is captured by value because the loop
    // variable is gone by the time a click arrives.
    for (int id : {kSynchronous, kAsynchronous, kRecovery, kManual, kAutomatic})
        onNotify(id, ui::BN_CLICKED, [this, id](ui::Notification&) { OnModeButton(id); });
}

// The change handlers already keep these members current while the user types; the exchange adds
// the length limits, 8 characters for the set and node names and 4 for the LUN.
void CAddRemoteCopySetDlg::DoDataExchange(ui::DataExchange& dx) {
    dx.text(kName, m_name);
    dx.maxChars(m_name, 8);
    dx.text(kLun, m_lun);
    dx.maxChars(m_lun, 4);
    dx.text(kNode, m_node);
    dx.maxChars(m_node, 8);
}

int CAddRemoteCopySetDlg::IsInitiatorCandidate(int unitIndex) const {
    CMainFrame* frame = CMainFrame::Get();
    if (!frame || !frame->m_session) return 0;
    const CSubsystemModel& model = frame->m_session->GetModel();
    // The range check comes before the unit is read and before the helper is asked, so an index of
    // -1 or one past the last unit simply gives 0.
    if (unitIndex < 0 || static_cast<std::size_t>(unitIndex) >= model.units.size()) return 0;
    const CUnitRecord& unit = model.units[static_cast<std::size_t>(unitIndex)];
    CSubsystemHelper& helper = frame->GetHelper();
    // All four conditions must hold, and the two texts are compared without regard to case. An
    // empty Unit_Partition passes, since only "enable" excludes a unit, but an empty Unit_UsedBy
    // fails, since it must read "disable".
    return !iequals(unit.Get("Unit_Partition"), "enable") && !helper.IsSnapshotUnit(unitIndex) &&
                   iequals(unit.Get("Unit_UsedBy"), "disable") && helper.IsRemoteCopyCapable(unitIndex)
               ? 1
               : 0;
}

// Stops at the first unit that qualifies; without a connection object or units the answer is 0.
int CAddRemoteCopySetDlg::HasInitiatorCandidates() const {
    CMainFrame* frame = CMainFrame::Get();
    if (!frame || !frame->m_session) return 0;
    const int units = static_cast<int>(frame->m_session->GetModel().units.size());
    for (int i = 0; i < units; ++i)
        if (IsInitiatorCandidate(i)) return 1;
    return 0;
}

void CAddRemoteCopySetDlg::SelectEditText(ui::Edit& edit) { CSubsystemHelper::SelectAllAndFocus(edit); }

void CAddRemoteCopySetDlg::FocusEdit(int id) { SelectEditText(edit(id)); }

bool CAddRemoteCopySetDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    ResetFields();
    return true;
}

// Brings the dialog to its starting state, both on opening and on Clear: synchronous operation,
// manual failover, empty edits and target list, and the initiators read afresh from the model. The
// automatic failover and recovery buttons are hidden here, so the user cannot choose them.
void CAddRemoteCopySetDlg::ResetFields() {
    checkRadioButton(kSynchronous, kSynchronous, kSynchronous);
    button(kSynchronous).setCheck(1);
    button(kAsynchronous).setCheck(0);
    button(kRecovery).setCheck(0);
    button(kManual).setCheck(1);
    button(kAutomatic).setCheck(0);
    showItem(kAutomatic, false);
    showItem(kRecovery, false);
    listBox(kInitiators).resetContent();
    listBox(kTargets).resetContent();
    for (int id : {kName, kNode, kLun}) {
        edit(id).setSel(0, -1);
        edit(id).setText("");
    }
    for (int id : {kRemove, kAdd, static_cast<int>(ui::IDOK)}) enableItem(id, false);
    CMainFrame* frame = CMainFrame::Get();
    if (frame && frame->m_session) {
        const CSubsystemModel& model = frame->m_session->GetModel();
        // Units that do not qualify are skipped, so a row in this list is not a unit index. If
        // units 0 and 2 qualify, unit 2 stands in row 1; the command therefore uses the row's
        // text.
        for (std::size_t i = 0; i < model.units.size(); ++i)
            if (IsInitiatorCandidate(static_cast<int>(i))) listBox(kInitiators).addString(model.units[i].Get("Unit_Name_Start"));
    }
    if (listBox(kInitiators).count() > 0) {
        listBox(kInitiators).setCurSel(0);
    } else {
        ui::messageBox(this,
                       "There are no LUNs available to be used as initiators.  You will not be able to add a remote "
                       "copy set until there is a LUN available to be used as an initiator",
                       CAppletApp::RunningProfile().appTitle, ui::MB_OK | ui::MB_ICONWARNING);
    }
    // Outstanding requests range from 1 to 240, and the dialog starts at the maximum.
    spin(kOutstanding).setRange(1, 240);
    spin(kOutstanding).setPos(240);
    // This has to come last, because the button states depend on the lists and the selection set
    // above.
    UpdateButtons();
}

// Derives every enabled state from the current members and lists, so it is called after each
// change to them. The dialog takes one target: once the list holds an entry, Add and both target
// edits are disabled until it is removed. OK depends on the initiator selection and the set name
// alone.
void CAddRemoteCopySetDlg::UpdateButtons() {
    ui::ListBox& targets = listBox(kTargets);
    enableItem(kAdd, !m_node.empty() && !m_lun.empty() && targets.count() == 0);
    enableItem(kRemove, targets.curSel() >= 0);
    enableItem(kNode, targets.count() == 0);
    enableItem(kLun, targets.count() == 0);
    enableItem(ui::IDOK, listBox(kInitiators).curSel() >= 0 && !m_name.empty());
}

void CAddRemoteCopySetDlg::OnAddTarget() {
    CMainFrame* frame = CMainFrame::Get();
    if (!frame) return;
    CSubsystemHelper& helper = frame->GetHelper();
    // Each failed check returns the focus to the edit at fault and leaves the list untouched.
    if (!helper.ValidateName(m_node)) return FocusEdit(kNode);
    if (!helper.ValidateLunName(m_lun)) return FocusEdit(kLun);
    ui::ListBox& targets = listBox(kTargets);
    if (helper.IsNodeListed(targets, m_node)) return FocusEdit(kNode);
    // The entry is joined here, before the edits are cleared, because their change handlers
    // overwrite m_node and m_lun. Node "NODE2" and LUN "D5" give "NODE2\D5", the form in which the
    // target later goes into the command.
    const int at = targets.addString(m_node + "\\" + m_lun);
    targets.setCurSel(at);
    for (int id : {kNode, kLun}) {
        edit(id).setSel(0, -1);
        edit(id).setText("");
    }
    UpdateButtons();
}

void CAddRemoteCopySetDlg::OnRemoveTarget() {
    ui::ListBox& targets = listBox(kTargets);
    const int sel = targets.curSel();
    if (targets.count() == 0 || sel < 0) return;
    targets.deleteString(sel);
    // The selection stays at the same position, or moves to the new last entry when the last one
    // was deleted: after deleting row 2 of 3, two rows remain and row 1 is selected.
    if (targets.count() > 0) targets.setCurSel(sel < targets.count() ? sel : targets.count() - 1);
    else edit(kNode).setFocus();
    UpdateButtons();
}

void CAddRemoteCopySetDlg::OnModeButton(int id) {
    if (!modifyAccess()) return;
    // The buttons form two independent groups, and a click changes only its own. Clicking
    // kAsynchronous clears kSynchronous and kRecovery but leaves the failover pair alone.
    const bool operation = id == kSynchronous || id == kAsynchronous || id == kRecovery;
    static const std::vector<int> operations{kSynchronous, kAsynchronous, kRecovery};
    static const std::vector<int> modes{kManual, kAutomatic};
    for (int other : operation ? operations : modes) button(other).setCheck(other == id ? 1 : 0);
}

// Gives 0 when the user declines, when no initiator or operation mode is chosen, or when the send
// gives 0; OnOK then keeps the dialog open.
int CAddRemoteCopySetDlg::AddRemoteCopySet() {
    CMainFrame* frame = CMainFrame::Get();
    if (!frame) return 0;
    if (!AskRemoteCopyQuestion(this, "You are about to add a remote copy set from the information on this dialog."))
        return 0;
    ui::ListBox& initiators = listBox(kInitiators);
    if (initiators.curSel() < 0) return 0;
    std::string targets;
    ui::ListBox& list = listBox(kTargets);
    for (int i = 0; i < list.count(); ++i) targets += " " + list.itemText(i) + " ";
    std::string operation;
    if (button(kRecovery).checked()) operation = " OPERATION_MODE = RECOVERY_SYNCHRONOUS ";
    else if (button(kSynchronous).checked()) operation = " OPERATION_MODE = SYNCHRONOUS ";
    else if (button(kAsynchronous).checked()) operation = " OPERATION_MODE = ASYNCHRONOUS ";
    else return 0;
    // With set "RC1", initiator "D1", target "NODE2\D5" and the default settings, the command
    // reads "add remote_copy_set RC1 D1  OPERATION_MODE = SYNCHRONOUS  OUTSTANDING_IOS = 240
    // NODE2\D5 ". The pieces bring their own blanks, so some separators are doubled.
    const std::string outstanding = "OUTSTANDING_IOS = " + std::to_string(spin(kOutstanding).pos());
    // The failover mode is not the controller's to take here.
    const std::string command = "add remote_copy_set " + m_name + " " + initiators.itemText(initiators.curSel()) +
                                " " + operation + " " + outstanding + " " + targets;
    return SendRemoteCopyCommand(*frame, command, "Add Remote Copy Set", true);
}

void CAddRemoteCopySetDlg::OnOK() {
    CMainFrame* frame = CMainFrame::Get();
    if (!frame) return;
    // The name is validated first, so a bad one never reaches the confirmation question. Declining
    // that question also lands here, with the focus back on the name.
    if (!frame->GetHelper().ValidateName(m_name) || AddRemoteCopySet() == 0) return FocusEdit(kName);
    rescanAndRepaint(*frame);
    EndDialog(ui::IDOK);
}

// ---------------------------------------------------------------- Move Initiator

CMoveInitiatorDlg::CMoveInitiatorDlg(ui::Window* parent) : Dialog(IDD_MOVE_INITIATOR, parent) {}

// Must run after m_unitIndex is set. A unit outside any remote copy set gives 0 without a box,
// while a set whose target count is below 1 is explained to the user.
int CMoveInitiatorDlg::CanMoveInitiator() {
    CMainFrame* frame = CMainFrame::Get();
    if (!frame || !frame->m_session) return 0;
    m_remoteCopySetIndex = frame->GetHelper().FindRemoteCopySetOfUnit(m_unitIndex);
    if (m_remoteCopySetIndex < 0) return 0;
    const CRemoteCopySetRecord& set =
        frame->m_session->GetModel().remoteCopySets[static_cast<std::size_t>(m_remoteCopySetIndex)];
    if (text::toInt(set.Get("RC_Target_Num")) < 1) {
        ui::messageBox(nullptr, "There are no Targets available that can be used as initiators.",
                       CAppletApp::RunningProfile().appTitle, ui::MB_OK);
        return 0;
    }
    return 1;
}

bool CMoveInitiatorDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    CMainFrame* frame = CMainFrame::Get();
    if (!frame || !frame->m_session) return true;
    const CSubsystemModel& model = frame->m_session->GetModel();
    // The set is looked up again from m_unitIndex rather than taken from the earlier check. If it
    // is not found, the dialog opens with an empty list, and MoveInitiator then stops at the
    // missing selection.
    m_remoteCopySetIndex = frame->GetHelper().FindRemoteCopySetOfUnit(m_unitIndex);
    if (m_remoteCopySetIndex < 0 || m_unitIndex < 0) return true;
    const CRemoteCopySetRecord& set = model.remoteCopySets[static_cast<std::size_t>(m_remoteCopySetIndex)];
    m_unitName = model.units[static_cast<std::size_t>(m_unitIndex)].Get("Unit_Name_Start");
    m_remoteCopySetName = set.Get("RC_Name");
    ui::ListBox& list = listBox(move_initiator_ids::IDC_TARGET_LIST);
    for (std::size_t i = 0; i < set.TargetCount(); ++i) {
        const CRemoteCopyTarget target = set.Target(i);
        // The tab separates the target name from its state; MoveInitiator relies on it to get the
        // name back.
        list.addString(target.name.value + "\t" + target.state.value);
    }
    if (list.count() > 0) list.setCurSel(0);
    return true;
}

int CMoveInitiatorDlg::MoveInitiator() {
    CMainFrame* frame = CMainFrame::Get();
    if (!frame) return 0;
    if (!AskRemoteCopyQuestion(this, "You are about to move the initiator for this remote copy set.")) return 0;
    ui::ListBox& list = listBox(move_initiator_ids::IDC_TARGET_LIST);
    if (list.curSel() < 0) return 0;
    const std::string entry = list.itemText(list.curSel());
    // "NODE2\D5", a tab and a state give "NODE2\D5". Without a tab, find gives npos and the whole
    // entry is taken.
    const std::string target = entry.substr(0, entry.find('\t'));
    const int accepted =
        SendRemoteCopyCommand(*frame, "set " + m_remoteCopySetName + " INITIATOR = " + target, "Move Initiator", true);
    // Only a result of exactly 1 leads to a rescan.
    if (accepted == 1) rescanAndRepaint(*frame);
    return accepted;
}

void CMoveInitiatorDlg::OnOK() {
    // A refused move has shown the controller's reply; the dialog closes either way.
    if (modifyAccess()) static_cast<void>(MoveInitiator());
    EndDialog(ui::IDOK);
}

// ---------------------------------------------------------------- the main view's command

void CAppletView::OnMoveInitiator() {
    CSubsystemHelper* helper = Helper();
    // Offline the model is a configuration file: its targets are not the live set's.
    if (Offline() || !helper) return;
    // The row the context menu was opened on; the current row when the command comes otherwise.
    ui::ListView& list = VirtualDiskList();
    const int row = m_contextKind == kContextVirtualDisk ? m_contextItem : m_currentVirtualDisk;
    CMoveInitiatorDlg dialog(nullptr);
    // A row that names no unit has no remote copy set: the dialog's check refuses it quietly.
    dialog.m_unitIndex = row >= 0 && row < list.itemCount() ? helper->FindUnit(UnitNameOfRow(row)) : -1;
    // The dialog sends the move itself and shows the controller's refusal.
    if (dialog.CanMoveInitiator() == 1 && ModifyAccess()) static_cast<void>(dialog.DoModal());
}

}  // namespace kxwin
