/*
 * Runs the dialogs that create an association of remote copy sets and change an existing one, and
 * builds the templates for both. Each dialog turns its controls into text commands and sends them
 * in order, stopping at the first one not accepted. The creating dialog remembers how many were
 * accepted, so that a half-made association can be completed or deleted. The properties dialog
 * compares its controls with a copy of the record taken at opening and sends only the differences.
 * Moving sets, and the logging and failover clicks, first ask for modify access. After accepted
 * changes the model is scanned again and the views repainted.
 */
#include "window/ui/association_dialogs.h"

#include <memory>

#include "platform/base/ascii_text.h"
#include "platform/ui/effects.h"
#include "platform/ui/resources.h"
#include "window/command/subsystem_helper.h"
#include "window/ui/applet_helper.h"
#include "window/ui/applet_resources.h"
#include "window/ui/ids/add_association_ids.h"
#include "window/ui/ids/association_properties_ids.h"
#include "window/ui/main_frame.h"
#include "window/ui/remote_copy_dialogs.h"

namespace kxwin {

namespace ui = platform::ui;
namespace add_ids = add_association_ids;
namespace props_ids = association_properties_ids;
using platform::iequals;

namespace {

// An association takes at most this many remote copy sets.
constexpr int kMostMembers = 12;
constexpr const char* kAddTitle = "Add Association";
constexpr const char* kPropsTitle = "Association properties";
constexpr const char* kNoLogUnits = "There are no availabe units that can become association logs";

// Success from EnsureModifyAccess is 0. A missing frame or session counts as refused, so the
// handlers need no test of their own before changing a control.
bool modifyAccess() {
    CMainFrame* frame = CMainFrame::Get();
    return frame && frame->m_session && frame->m_session->EnsureModifyAccess() == 0;
}

// The pointer leads to the model held by the session, so the dialogs must not free it; it is null
// without a frame or session.
CSubsystemModel* frameModel() {
    CMainFrame* frame = CMainFrame::Get();
    return frame && frame->m_session ? &frame->m_session->GetModel() : nullptr;
}

// Both dialogs: the sets that may join and the units that may log, in model order.
void fillAvailableSets(ui::ListBox& list) {
    // The list is emptied first because Reset in the properties dialog fills it again; without
    // this each set would appear twice.
    list.resetContent();
    if (CSubsystemModel* model = frameModel())
        for (std::size_t i = 0; i < model->remoteCopySets.size(); ++i)
            if (CAddAssociationDlg::IsRemoteCopySetAvailable(static_cast<int>(i)))
                list.addString(model->remoteCopySets[i].Get("RC_Name"));
    if (list.count() > 0) list.setCurSel(0);
}

// With no frame or model the combo stays empty, a case loggingClicked handles by refusing the
// tick.
void fillLogUnits(ui::ComboBox& combo) {
    combo.resetContent();
    CMainFrame* frame = CMainFrame::Get();
    CSubsystemModel* model = frameModel();
    if (!frame || !model) return;
    for (std::size_t i = 0; i < model->units.size(); ++i)
        if (frame->GetHelper().CanBeAssociationLog(static_cast<int>(i)))
            combo.addString(model->units[i].Get("Unit_Name_Start"));
}

// ">>" and "<<" of both dialogs.
void moveEntry(ui::ListBox& from, ui::ListBox& to) {
    // The text stays empty when nothing was taken, and then nothing is added. Taking before adding
    // keeps a set from standing in both lists at once.
    std::string text;
    CSubsystemHelper::TakeSelectedListItem(text, from, nullptr);
    if (!text.empty()) CSubsystemHelper::AddListItem(text, to, nullptr);
}

// The logging check box of both dialogs, clicked with access granted.
void loggingClicked(ui::Dialog& d, int box, int unitList) {
    ui::ComboBox& units = d.combo(unitList);
    if (d.button(box).checked()) {
        // Logging needs a unit to log to. With none on offer the tick the user just made is taken
        // back, so the box never claims logging without a unit.
        if (units.count() == 0) {
            d.enableItem(unitList, false);
            ui::messageBox(&d, kNoLogUnits, "Association logging", ui::MB_OK);
            d.button(box).setCheck(0);
            units.setCurSel(-1);
        } else {
            units.setCurSel(0);
            d.enableItem(unitList, true);
        }
    } else {
        // A selection of -1 stands for no logging; CurrentLogChoice in the properties dialog turns
        // it into "disable" for the comparison.
        units.setCurSel(-1);
        d.enableItem(unitList, false);
    }
}

// Fewer than two members: no failover choice (each set fails on its own).
void updateFailover(ui::Dialog& d, int chosen, int failAll, int independent) {
    // The choice opens with the second set. Going from two sets back to one selects the
    // independent method again and disables both radios, so an earlier "fail all" choice does not
    // survive.
    const bool several = d.listBox(chosen).count() >= 2;
    if (!several) {
        d.button(independent).setCheck(1);
        d.button(failAll).setCheck(0);
    }
    d.enableItem(failAll, several);
    d.enableItem(independent, several);
}

// The caller's pointer is replaced only when the rescan delivers a model; otherwise it keeps the
// one it had.
void rescanInto(CSubsystemModel*& model) {
    CMainFrame* frame = CMainFrame::Get();
    if (!frame) return;
    if (CSubsystemModel* fresh = frame->RescanAndRepaint()) model = fresh;
}

ui::Rect r(int x, int y, int w, int h) { return ui::Rect::xywh(x, y, w, h); }

// The controls the two dialogs share, at the same places.
void sharedControls(ui::DialogTemplate& t, int available, int chosen, int add, int remove, int logging, int logUnit,
                    int orderAll, int failAll, int independent) {
    // The ids come in as parameters because each dialog has its own set of them, while positions
    // and captions are common. A change to the layout here therefore moves both dialogs.
    t.label(IDC_STATIC, "Available RC Sets", r(7, 24, 90, 8));
    t.listBox(available, r(7, 34, 90, 70));
    t.button(add, ">>", r(103, 44, 30, 14));
    t.button(remove, "<<", r(103, 64, 30, 14));
    t.label(IDC_STATIC, "Selected RC Sets", r(139, 24, 90, 8));
    t.listBox(chosen, r(139, 34, 90, 70));
    t.groupBox(IDC_STATIC, "Association Logging", r(7, 110, 222, 58));
    t.checkBox(logging, "Enable write history logging", r(12, 122, 150, 10));
    t.combo(logUnit, r(12, 136, 80, 60));
    t.checkBox(orderAll, "Order write history logging for all RC Set members", r(12, 152, 210, 10));
    t.groupBox(IDC_STATIC, "Failover method", r(7, 172, 222, 36));
    // The group flag starts a new group with this radio, and the OK button added by the caller
    // starts the next. The two failover radios thus form one group of their own.
    t.radio(failAll, "Fail one, fail all RC Set members", r(12, 183, 200, 10), ui::kGroup);
    t.radio(independent, "Fail RC Set members independently", r(12, 195, 200, 10));
}

}  // namespace

// ---------------------------------------------------------------- Add Association

CAddAssociationDlg::CAddAssociationDlg(ui::Window* parent) : Dialog(IDD_ADD_ASSOCIATION, parent), m_model(frameModel()) {
    // OK is judged by m_name and not by the text in the edit field, so the member has to follow
    // each change before UpdateControls runs.
    onNotify(add_ids::IDC_NAME, ui::EN_CHANGE, [this](ui::Notification&) {
        if (modifyAccess()) m_name = itemText(add_ids::IDC_NAME);
        UpdateControls();
    });
    onClicked(add_ids::IDC_ADD, [this] { OnMove(add_ids::IDC_AVAILABLE, add_ids::IDC_CHOSEN); });
    onClicked(add_ids::IDC_REMOVE, [this] { OnMove(add_ids::IDC_CHOSEN, add_ids::IDC_AVAILABLE); });
    onClicked(add_ids::IDC_LOGGING, [this] { OnLogging(); });
    onClicked(add_ids::IDC_FAIL_ALL, [this] { OnFailover(add_ids::IDC_FAIL_ALL); });
    onClicked(add_ids::IDC_INDEPENDENT, [this] { OnFailover(add_ids::IDC_INDEPENDENT); });
}

// Registers the templates of both dialogs, the properties dialog included, so it has to run before
// either one is opened.
void CAddAssociationDlg::RegisterResources() {
    {
        ui::DialogTemplate t(IDD_ADD_ASSOCIATION, kAddTitle, r(0, 0, 236, 236));
        t.label(IDC_STATIC, "Association name:", r(7, 8, 70, 8));
        t.edit(add_ids::IDC_NAME, r(80, 6, 60, 12));
        sharedControls(t, add_ids::IDC_AVAILABLE, add_ids::IDC_CHOSEN, add_ids::IDC_ADD, add_ids::IDC_REMOVE,
                       add_ids::IDC_LOGGING, add_ids::IDC_LOG_UNIT, add_ids::IDC_ORDER_ALL, add_ids::IDC_FAIL_ALL,
                       add_ids::IDC_INDEPENDENT);
        t.defaultButton(ui::IDOK, "OK", r(60, 216, 50, 14), ui::kGroup);
        t.button(ui::IDCANCEL, "Cancel", r(120, 216, 50, 14));
        ui::Resources::addDialog(std::move(t));
    }
    {
        ui::DialogTemplate t(IDD_ASSOCIATION_PROPERTIES, kPropsTitle, r(0, 0, 236, 236));
        t.label(IDC_STATIC, "Association name:", r(7, 8, 70, 8));
        // The caption is empty because the name is known only at run time; LoadFromRecord fills it
        // in, and ApplyChanges reads it back to build its commands.
        t.label(props_ids::IDC_NAME, "", r(80, 8, 60, 8));
        sharedControls(t, props_ids::IDC_AVAILABLE, props_ids::IDC_CHOSEN, props_ids::IDC_ADD, props_ids::IDC_REMOVE,
                       props_ids::IDC_LOGGING, props_ids::IDC_LOG_UNIT, props_ids::IDC_ORDER_ALL,
                       props_ids::IDC_FAIL_ALL, props_ids::IDC_INDEPENDENT);
        t.defaultButton(ui::IDOK, "OK", r(30, 216, 50, 14), ui::kGroup);
        t.button(ui::IDCANCEL, "Cancel", r(90, 216, 50, 14));
        t.button(props_ids::IDC_RESET, "Reset", r(150, 216, 50, 14));
        ui::Resources::addDialog(std::move(t));
    }
}

// A set may join when its RC_UsedBy field reads "disable", in any case, and the helper finds its
// unit capable.
int CAddAssociationDlg::IsRemoteCopySetAvailable(int index) {
    CMainFrame* frame = CMainFrame::Get();
    CSubsystemModel* model = frameModel();
    // The negative test comes before the cast, since -1 as an unsigned size would be a huge
    // number.
    if (!frame || !model || index < 0 || static_cast<std::size_t>(index) >= model->remoteCopySets.size()) return 0;
    return iequals(model->remoteCopySets[static_cast<std::size_t>(index)].Get("RC_UsedBy"), "disable") &&
                   frame->GetHelper().IsRemoteCopySetUnitCapable(index) == 1
               ? 1
               : 0;
}

// Stops at the first set that may join. The result is 0 for an empty model as well as for one
// whose sets are all unavailable.
int CAddAssociationDlg::HasAvailableRemoteCopySets() const {
    CSubsystemModel* model = frameModel();
    if (!model) return 0;
    for (std::size_t i = 0; i < model->remoteCopySets.size(); ++i)
        if (IsRemoteCopySetAvailable(static_cast<int>(i))) return 1;
    return 0;
}

void CAddAssociationDlg::DoDataExchange(ui::DataExchange& dx) {
    dx.text(add_ids::IDC_NAME, m_name);
    // The name may have at most 9 characters.
    dx.maxChars(m_name, 9);
}

bool CAddAssociationDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    Initialize();
    return true;
}

// Sets the state of an empty choice: nothing can be removed or confirmed yet, and independent
// failover is selected. The log unit combo is already filled but stays disabled until
// loggingClicked sees the box ticked.
void CAddAssociationDlg::Initialize() {
    fillAvailableSets(listBox(add_ids::IDC_AVAILABLE));
    fillLogUnits(combo(add_ids::IDC_LOG_UNIT));
    enableItem(add_ids::IDC_ADD, true);
    enableItem(add_ids::IDC_REMOVE, false);
    listBox(add_ids::IDC_CHOSEN).resetContent();
    enableItem(add_ids::IDC_LOGGING, true);
    for (int id : {add_ids::IDC_LOG_UNIT, add_ids::IDC_ORDER_ALL, add_ids::IDC_FAIL_ALL, add_ids::IDC_INDEPENDENT})
        enableItem(id, false);
    button(add_ids::IDC_INDEPENDENT).setCheck(1);
    button(add_ids::IDC_FAIL_ALL).setCheck(0);
    enableItem(ui::IDOK, false);
    enableItem(ui::IDCANCEL, true);
    CSubsystemHelper::SelectAllAndFocus(edit(add_ids::IDC_NAME));
}

// Derives what is enabled from the list counts and the name, so it has to run after each change to
// either of them.
void CAddAssociationDlg::UpdateControls() {
    const int chosen = listBox(add_ids::IDC_CHOSEN).count();
    enableItem(ui::IDOK, chosen >= 1 && !m_name.empty());
    // With 11 sets chosen one more can still be added; at 12 the button goes off. It also goes off
    // when no available set is left.
    enableItem(add_ids::IDC_ADD, chosen < kMostMembers && listBox(add_ids::IDC_AVAILABLE).count() >= 1);
    enableItem(add_ids::IDC_REMOVE, chosen >= 1);
    updateFailover(*this, add_ids::IDC_CHOSEN, add_ids::IDC_FAIL_ALL, add_ids::IDC_INDEPENDENT);
    // Clearing the tick, and not just disabling the box, keeps an old choice from coming back when
    // a second set is added later.
    if (chosen < 2) button(add_ids::IDC_ORDER_ALL).setCheck(0);
    enableItem(add_ids::IDC_ORDER_ALL, chosen >= 2);
}

// Serves both directions, with the two list ids swapped by the caller. The controls are refreshed
// even if access was refused, which changes nothing as the lists are the same.
void CAddAssociationDlg::OnMove(int from, int to) {
    if (modifyAccess()) moveEntry(listBox(from), listBox(to));
    UpdateControls();
}

// No UpdateControls is needed here, because none of its conditions in this dialog looks at the
// logging box.
void CAddAssociationDlg::OnLogging() {
    if (modifyAccess()) loggingClicked(*this, add_ids::IDC_LOGGING, add_ids::IDC_LOG_UNIT);
}

void CAddAssociationDlg::OnFailover(int id) {
    if (!modifyAccess()) return;
    // The radio that was not clicked is cleared, so that the two never stay checked together.
    button(id == add_ids::IDC_FAIL_ALL ? add_ids::IDC_INDEPENDENT : add_ids::IDC_FAIL_ALL).setCheck(0);
}

// The dialog closes only when all commands were accepted; a refused access, an invalid name or an
// unfinished association leaves it open with its controls intact.
void CAddAssociationDlg::OnOK() {
    if (!modifyAccess()) return;
    CMainFrame* frame = CMainFrame::Get();
    if (!frame) return;
    // A half-made association is finished, not started again.
    if (m_accepted > 0 && m_accepted < m_pending.size()) {
        // What is left over is tried first, and the user is asked only if that fails again. The
        // name in the edit field plays no part here, since the waiting commands already contain
        // the name the association was made under.
        if ((SendPending() == 1 ? (Rescan(), 1) : MendHalfMade()) == 1) EndDialog(ui::IDOK);
        return;
    }
    if (!frame->GetHelper().ValidateAssociationName(m_name)) {
        CSubsystemHelper::SelectAllAndFocus(edit(add_ids::IDC_NAME));
        return;
    }
    if (ApplyAssociation() == 1) EndDialog(ui::IDOK);
}

// The first chosen set goes into the creating command and the others follow one by one. For the
// name A1 with sets R1 and R2 and "fail all" checked, the list is "Add Association A1 R1", "Set A1
// ADD = R2", "Set A1 FAIL_ALL". The creating command must come first because the others refer to
// the association by name.
bool CAddAssociationDlg::ComposeCommands(std::vector<std::string>& commands) {
    ui::ListBox& chosen = listBox(add_ids::IDC_CHOSEN);
    if (chosen.count() < 1) return false;
    const std::string set = "Set " + m_name + " ";
    commands.push_back("Add Association " + m_name + " " + chosen.itemText(0));
    for (int i = 1; i < chosen.count(); ++i) commands.push_back(set + "ADD = " + chosen.itemText(i));
    if (button(add_ids::IDC_LOGGING).checked()) {
        ui::ComboBox& units = combo(add_ids::IDC_LOG_UNIT);
        // Logging without a chosen unit makes the whole list invalid, so nothing is sent at all.
        if (units.curSel() < 0) return false;
        commands.push_back(set + "LOG = " + units.itemText(units.curSel()));
    }
    // Both settings concern several members and are left out for a single set, whatever the
    // controls show.
    if (chosen.count() > 1 && button(add_ids::IDC_FAIL_ALL).checked()) commands.push_back(set + "FAIL_ALL");
    if (chosen.count() > 1 && button(add_ids::IDC_ORDER_ALL).checked()) commands.push_back(set + "ORDER_ALL");
    return true;
}

// m_accepted is the index of the next command to send and moves on only after an acceptance. If
// the third of four commands is refused it stays at 2, and the next call repeats that command
// without sending the first two again.
int CAddAssociationDlg::SendPending() {
    while (m_accepted < m_pending.size()) {
        if (SendAssociationCommand(m_pending[m_accepted]) != 1) return 0;
        ++m_accepted;
    }
    return 1;
}

int CAddAssociationDlg::ApplyAssociation() {
    std::vector<std::string> commands;
    // The commands are composed into a local list, so a failure here leaves m_pending and
    // m_accepted untouched.
    if (!ComposeCommands(commands)) return 0;
    m_pending = std::move(commands);
    m_accepted = 0;
    // The name is kept apart from m_name, which follows the edit field and may change before a
    // half-made association is completed or deleted.
    m_madeName = m_name;
    if (SendPending() == 1) {
        Rescan();
        return 1;
    }
    // The association was not made at all: the dialog stays as it was.
    if (m_accepted == 0) return 0;
    return MendHalfMade();
}

// Asks again until the rest goes through, the association is deleted, or the user cancels. The
// result is 1 only for a completed association, which is what lets OnOK close the dialog.
int CAddAssociationDlg::MendHalfMade() {
    for (;;) {
        const int answer = ui::messageBox(
            this,
            "Association " + m_madeName + " was made without all of its settings.\n"
            "Press Yes to send the remaining settings, No to delete the association, or Cancel to finish it "
            "later with OK.",
            kAddTitle, ui::MB_YESNOCANCEL | ui::MB_ICONWARNING);
        if (answer == ui::IDYES) {
            // A renewed refusal falls through to the question again; m_accepted has kept any
            // progress made in between.
            if (SendPending() == 1) break;
        } else if (answer == ui::IDNO) {
            if (SendAssociationCommand("Delete " + m_madeName) == 1) {
                // With the association deleted, the waiting commands must go too, or the next OK
                // would try to finish something that no longer exists. A failed deletion keeps
                // them and asks again.
                m_pending.clear();
                m_accepted = 0;
                Rescan();
                return 0;
            }
        } else {
            // Cancel leaves m_pending and m_accepted as they are; that is how OnOK recognises an
            // association still to be finished.
            return 0;
        }
    }
    Rescan();
    return 1;
}

// A missing frame is reported as 0, the same as a command that was not accepted, so SendPending
// stops there.
int CAddAssociationDlg::SendAssociationCommand(const std::string& command) {
    CMainFrame* frame = CMainFrame::Get();
    return frame ? SendConfigurationCommand(*frame, command, kAddTitle) : 0;
}

void CAddAssociationDlg::Rescan() { rescanInto(m_model); }

// ---------------------------------------------------------------- Association properties

CAssociationPropsDlg::CAssociationPropsDlg(ui::Window* parent)
    : Dialog(IDD_ASSOCIATION_PROPERTIES, parent), m_model(frameModel()) {
    onClicked(props_ids::IDC_ADD, [this] { OnMove(props_ids::IDC_AVAILABLE, props_ids::IDC_CHOSEN); });
    onClicked(props_ids::IDC_REMOVE, [this] { OnMove(props_ids::IDC_CHOSEN, props_ids::IDC_AVAILABLE); });
    onClicked(props_ids::IDC_LOGGING, [this] { OnLogging(); });
    onClicked(props_ids::IDC_FAIL_ALL, [this] { OnFailover(props_ids::IDC_FAIL_ALL); });
    onClicked(props_ids::IDC_INDEPENDENT, [this] { OnFailover(props_ids::IDC_INDEPENDENT); });
    // Reset goes back to the values copied when the dialog opened; it does not read the
    // association again.
    onClicked(props_ids::IDC_RESET, [this] {
        if (modifyAccess()) LoadFromRecord();
    });
    // The log unit and the ordering box count as changes, so both refresh the controls to let OK
    // follow them.
    onNotify(props_ids::IDC_LOG_UNIT, ui::CBN_SELCHANGE, [this](ui::Notification&) { UpdateControls(); });
    onClicked(props_ids::IDC_ORDER_ALL, [this] { UpdateControls(); });
}

bool CAssociationPropsDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    // What the dialog compares with is the record as it was when the dialog opened.
    m_found = false;
    if (m_model) {
        // The exact key is tried first; only if that misses are the record names compared without
        // regard to case.
        auto it = m_model->associations.find(m_associationName);
        if (it == m_model->associations.end())
            for (auto i = m_model->associations.begin(); i != m_model->associations.end(); ++i)
                if (iequals(i->second.Name(), m_associationName)) it = i;
        if (it != m_model->associations.end()) {
            const CAssociationRecord& record = it->second;
            m_found = true;
            // The record's own spelling replaces the one passed in, and it is this spelling that
            // the commands later carry.
            m_associationName = record.Name();
            m_failAll = record.Get("Assoc_Fail_All");
            m_log = record.Get("Assoc_Log");
            m_orderAll = record.Get("Assoc_Order_All");
            // The members are copied as strings, so the comparison does not depend on the record
            // after this point.
            m_members.clear();
            for (std::size_t i = 0; i < record.MemberCount(); ++i) m_members.push_back(record.Member(i));
        }
    }
    if (!m_found) return true;
    LoadFromRecord();
    return true;
}

// Fills the controls from the copied values, both at opening and for Reset. The available sets and
// log units are read from the session's current model instead.
void CAssociationPropsDlg::LoadFromRecord() {
    setItemText(props_ids::IDC_NAME, m_associationName);
    const bool failAll = m_failAll == "enable";
    button(props_ids::IDC_FAIL_ALL).setCheck(failAll ? 1 : 0);
    button(props_ids::IDC_INDEPENDENT).setCheck(failAll ? 0 : 1);
    fillAvailableSets(listBox(props_ids::IDC_AVAILABLE));
    ui::ListBox& chosen = listBox(props_ids::IDC_CHOSEN);
    chosen.resetContent();
    for (const std::string& m : m_members) chosen.addString(m);
    if (chosen.count() > 0) chosen.setCurSel(0);
    ui::ComboBox& units = combo(props_ids::IDC_LOG_UNIT);
    fillLogUnits(units);
    if (m_log != "disable") {
        bool listed = false;
        // The unit already serving as log need not be among those that can become one. It is added
        // if missing, since otherwise it could not be selected and logging would look switched
        // off.
        for (int i = 0; i < units.count(); ++i) listed = listed || iequals(units.itemText(i), m_log);
        if (!listed) units.addString(m_log);
        units.selectString(-1, m_log);
        button(props_ids::IDC_LOGGING).setCheck(1);
        enableItem(props_ids::IDC_LOG_UNIT, true);
    } else {
        units.setCurSel(-1);
        button(props_ids::IDC_LOGGING).setCheck(0);
        enableItem(props_ids::IDC_LOG_UNIT, false);
    }
    button(props_ids::IDC_ORDER_ALL).setCheck(m_orderAll == "enable" ? 1 : 0);
    // This has to come last, because HasChanges compares the controls and would see them half
    // filled.
    UpdateControls();
}

// OK is enabled only while something differs from the copied record and at least one set is
// chosen. Undoing a change by hand therefore disables it again.
void CAssociationPropsDlg::UpdateControls() {
    const int chosen = listBox(props_ids::IDC_CHOSEN).count();
    enableItem(ui::IDOK, HasChanges() == 1 && chosen >= 1);
    enableItem(props_ids::IDC_ADD, chosen <= kMostMembers - 1 && listBox(props_ids::IDC_AVAILABLE).count() >= 1);
    enableItem(props_ids::IDC_REMOVE, chosen >= 1);
    updateFailover(*this, props_ids::IDC_CHOSEN, props_ids::IDC_FAIL_ALL, props_ids::IDC_INDEPENDENT);
    enableItem(props_ids::IDC_ORDER_ALL, chosen > 1);
}

void CAssociationPropsDlg::OnMove(int from, int to) {
    if (modifyAccess()) moveEntry(listBox(from), listBox(to));
    UpdateControls();
}

void CAssociationPropsDlg::OnLogging() {
    if (modifyAccess()) loggingClicked(*this, props_ids::IDC_LOGGING, props_ids::IDC_LOG_UNIT);
    UpdateControls();
}

void CAssociationPropsDlg::OnFailover(int id) {
    if (modifyAccess())
        button(id == props_ids::IDC_FAIL_ALL ? props_ids::IDC_INDEPENDENT : props_ids::IDC_FAIL_ALL).setCheck(0);
    UpdateControls();
}

// The method is unchanged only if the stored value and the matching radio agree. A stored value
// other than "enable" or "disable" counts as changed.
int CAssociationPropsDlg::FailoverChanged() {
    if (m_failAll == "enable" && button(props_ids::IDC_FAIL_ALL).checked()) return 0;
    if (m_failAll == "disable" && button(props_ids::IDC_INDEPENDENT).checked()) return 0;
    return 1;
}

// Order and case do not matter: members R1, R2 against a list of r2, r1 give 0, while R1, R3 give
// 1. The count is compared first, so an added set is noticed even when all the old ones are still
// there.
int CAssociationPropsDlg::MembersChanged() {
    ui::ListBox& chosen = listBox(props_ids::IDC_CHOSEN);
    if (chosen.count() != static_cast<int>(m_members.size())) return 1;
    for (const std::string& m : m_members) {
        bool found = false;
        for (int i = 0; i < chosen.count() && !found; ++i) found = iequals(chosen.itemText(i), m);
        if (!found) return 1;
    }
    return 0;
}

// No selection becomes "disable", the same word the record uses for no log, so LogChanged can
// compare the two strings directly.
std::string CAssociationPropsDlg::CurrentLogChoice() {
    ui::ComboBox& units = combo(props_ids::IDC_LOG_UNIT);
    return units.curSel() >= 0 ? units.itemText(units.curSel()) : std::string("disable");
}

int CAssociationPropsDlg::LogChanged() { return CurrentLogChoice() != m_log ? 1 : 0; }

// A stored value that is neither "enable" nor "disable" counts as changed whatever the box shows.
// With "disable" stored, only a tick is a change.
int CAssociationPropsDlg::OrderChanged() {
    const bool checked = button(props_ids::IDC_ORDER_ALL).checked() != 0;
    if (m_orderAll == "enable" && checked) return 0;
    if (m_orderAll != "disable") return 1;
    return checked ? 1 : 0;
}

int CAssociationPropsDlg::HasChanges() {
    return FailoverChanged() || MembersChanged() || LogChanged() || OrderChanged() ? 1 : 0;
}

void CAssociationPropsDlg::OnOK() {
    // Cleared on each OK, then set by SendCommand, so it tells only about the commands of this
    // run.
    m_succeeded = 0;
    if (HasChanges() == 1 && modifyAccess()) {
        ApplyChanges();
        // One accepted command is enough for a rescan, because the association has then changed
        // even if a later command was refused.
        if (m_succeeded) rescanInto(m_model);
    }
    EndDialog(ui::IDOK);
}

// Collects the whole list before sending anything, so the comparisons all see the same controls.
void CAssociationPropsDlg::ApplyChanges() {
    ui::ListBox& chosen = listBox(props_ids::IDC_CHOSEN);
    if (chosen.count() == 0) return;
    const std::string set = "Set " + itemText(props_ids::IDC_NAME) + " ";
    std::vector<std::string> commands;
    // Removals are sent ahead of additions. With 12 members and one exchanged, the association
    // goes to 11 and back to 12 instead of passing through 13.
    for (const std::string& m : m_members) {
        bool kept = false;
        for (int i = 0; i < chosen.count() && !kept; ++i) kept = iequals(chosen.itemText(i), m);
        if (!kept) commands.push_back(set + "Remove = " + m);
    }
    for (int i = 0; i < chosen.count(); ++i) {
        const std::string entry = chosen.itemText(i);
        bool member = false;
        for (const std::string& m : m_members) member = member || m == entry;
        if (!member) commands.push_back(set + "Add = " + entry);
    }
    if (LogChanged()) {
        ui::ComboBox& units = combo(props_ids::IDC_LOG_UNIT);
        // No selected unit means logging is to be switched off, which has a command word of its
        // own.
        commands.push_back(set + (units.curSel() >= 0 ? " LOG = " + units.itemText(units.curSel()) : " NOLOG "));
    }
    if (FailoverChanged())
        commands.push_back(set + (button(props_ids::IDC_FAIL_ALL).checked() ? "FAIL_ALL" : "NOFAIL_ALL"));
    if (OrderChanged())
        commands.push_back(set + (button(props_ids::IDC_ORDER_ALL).checked() ? "ORDER_ALL" : "NOORDER_ALL"));
    // Stops at the first command not accepted; those before it stay in effect, as nothing is taken
    // back here.
    for (const std::string& command : commands)
        if (SendCommand(command) != 1) return;
}

// Records any acceptance in m_succeeded and never clears it, so a refusal after a success does not
// hide that something changed.
int CAssociationPropsDlg::SendCommand(const std::string& command) {
    CMainFrame* frame = CMainFrame::Get();
    if (!frame) return 0;
    const int accepted = SendRemoteCopyCommand(*frame, command, kPropsTitle, true);
    if (accepted == 1) m_succeeded = 1;
    return accepted;
}

// ---------------------------------------------------------------- the opener

void CAppletHelper::ShowAssociationProperties(const std::string& associationName) {
    const CSubsystemModel& model = CurrentModel();
    bool known = false;
    // Names are compared without regard to case, as in the dialog's own fallback search, so a name
    // accepted here is also found there.
    for (const auto& entry : model.associations) known = known || iequals(entry.second.Name(), associationName);
    if (!known) {
        // The association went away since the list was painted.
        Warn("Unknown association " + associationName + ".", Profile().appTitle);
        return;
    }
    CAssociationPropsDlg dialog(nullptr);
    // The name must be set before DoModal, because OnInitDialog uses it to look up the record.
    dialog.m_associationName = associationName;
    // Its OK sends the changes itself and rescans when one went through.
    static_cast<void>(dialog.DoModal());
}

}  // namespace kxwin
