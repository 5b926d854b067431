// The General, Host Ports, Cache, Communications LUN and Battery pages of the controller
// sheet.
#include <cstdlib>

#include "platform/ui/app.h"
#include "platform/ui/effects.h"
#include "window/command/subsystem_helper.h"
#include "window/command/text_compare.h"
#include "window/ui/applet_app.h"
#include "window/ui/applet_view.h"
#include "window/ui/controller_sheet.h"
#include "window/ui/ids/controller_battery_ids.h"
#include "window/ui/ids/controller_cache_ids.h"
#include "window/ui/ids/controller_comm_lun_ids.h"
#include "window/ui/ids/controller_general_ids.h"
#include "window/ui/ids/controller_host_ports_ids.h"
#include "window/ui/main_frame.h"
#include "window/ui/view_updater.h"

namespace kxwin {

namespace ui = platform::ui;
using namespace text;

namespace {

constexpr const char* kControllerSettings = "Controller Settings";

}  // namespace

// ---------------------------------------------------------------- General

CGenralPage::CGenralPage() : CControllerPage(IDD_CONTROLLER_GENERAL, kVisitedGeneral) {
    for (int id : {controller_general_ids::IDC_TIME, controller_general_ids::IDC_DATE,
                   controller_general_ids::IDC_ALLOCATION_CLASS, controller_general_ids::IDC_LUN_ALIAS,
                   controller_general_ids::IDC_REMOTE_COPY_NODE})
        onNotify(id, ui::EN_CHANGE, [this](ui::Notification&) { MarkModified(); });
    onNotify(controller_general_ids::IDC_AUTOSPARE, ui::BN_CLICKED, [this](ui::Notification&) { MarkModified(); });
    onNotify(controller_general_ids::IDC_LUN_ALIAS_ENABLE, ui::BN_CLICKED,
             [this](ui::Notification&) { OnLunAliasClicked(); });
    onNotify(controller_general_ids::IDC_REMOTE_COPY_MODE, ui::BN_CLICKED,
             [this](ui::Notification&) { OnRemoteCopyClicked(); });
}

// The character limits fit the ranges OnApply checks: 4294967295 has ten digits and 32767 has
// five.
void CGenralPage::DoDataExchange(ui::DataExchange& dx) {
    dx.text(controller_general_ids::IDC_TIME, m_time);
    dx.text(controller_general_ids::IDC_DATE, m_date);
    dx.text(controller_general_ids::IDC_ALLOCATION_CLASS, m_allocationClass);
    dx.maxChars(m_allocationClass, 10);
    dx.text(controller_general_ids::IDC_LUN_ALIAS, m_lunAlias);
    dx.maxChars(m_lunAlias, 5);
    dx.text(controller_general_ids::IDC_REMOTE_COPY_NODE, m_remoteCopyNode);
    dx.maxChars(m_remoteCopyNode, 8);
}

bool CGenralPage::OnInitDialog() {
    CControllerPage::OnInitDialog();
    RefreshFromModel();
    return true;
}

// The Help button belongs to the sheet, not to this page, so it is hidden and disabled each time
// the page becomes active.
bool CGenralPage::OnSetActive() {
    if (controllerSheet* sheet = Sheet()) {
        sheet->showItem(ui::IDHELP, false);
        sheet->enableItem(ui::IDHELP, false);
    }
    return CControllerPage::OnSetActive();
}

// Returns 0 while remote copy sets exist or the helper reports remote copy connections, otherwise
// 1. A missing model or helper is no obstacle: with neither, the answer is 1. RefreshFromModel
// uses it to lock the box, and ApplyRemoteCopyNode asks again before recording.
int CGenralPage::CanDisableRemoteCopy() const {
    CSubsystemModel* model = Model();
    CSubsystemHelper* helper = Helper();
    if (model && !model->remoteCopySets.empty()) return 0;
    if (helper && helper->HasRemoteCopyConnections() == 1) return 0;
    return 1;
}

// Writes the state of both controllers into the controls. c1 and c2 are the records as read;
// pending changes in the sheet are not consulted, so a refresh shows what the controllers have and
// not what was typed.
void CGenralPage::RefreshFromModel() {
    Filling filling(m_filling);
    const CControllerRecord& c1 = First();
    const CControllerRecord& c2 = Second();
    SetHeadings(controller_general_ids::IDC_HEADING_1, controller_general_ids::IDC_HEADING_2);
    setItemText(controller_general_ids::IDC_NODE_ID_1, c1.Get("Controller_Node_ID"));
    setItemText(controller_general_ids::IDC_NODE_ID_2, "");
    // Hidden until PairShown decides further down.
    showItem(controller_general_ids::IDC_HEADING_2, false);
    setItemText(controller_general_ids::IDC_FIRMWARE_1, c1.Get("Controller_Firmware"));
    setItemText(controller_general_ids::IDC_HARDWARE_1, c1.Get("Controller_Harware"));
    setItemText(controller_general_ids::IDC_SCSI_ADDRESS_1, c1.Get("Controller_Scsi_Id"));
    setItemText(controller_general_ids::IDC_SERIAL_NUMBER_1, c1.Get("Controller_Serial_Number"));
    Show(controller_general_ids::IDC_ALLOCATION_CLASS, m_allocationClass, c1.Get("Controller_Allocation_Class"));
    setItemText(controller_general_ids::IDC_SCSI_VERSION, c1.Get("Controller_Scsi_Version"));

    // Three cases: without a virtual LUN the alias cannot be edited at all; with identifier "none"
    // the box is unchecked and the field locked; any other identifier is shown in an open field
    // with the box checked.
    if (iequals(c1.Get("Controller_Virtual_Lun"), "disable")) {
        enableItem(controller_general_ids::IDC_LUN_ALIAS_ENABLE, false);
        enableItem(controller_general_ids::IDC_LUN_ALIAS, false);
    } else if (iequals(c1.Get("Controller_Identifier"), "none")) {
        enableItem(controller_general_ids::IDC_LUN_ALIAS_ENABLE, true);
        button(controller_general_ids::IDC_LUN_ALIAS_ENABLE).setCheck(0);
        Show(controller_general_ids::IDC_LUN_ALIAS, m_lunAlias, "none");
        enableItem(controller_general_ids::IDC_LUN_ALIAS, false);
    } else {
        enableItem(controller_general_ids::IDC_LUN_ALIAS_ENABLE, true);
        button(controller_general_ids::IDC_LUN_ALIAS_ENABLE).setCheck(1);
        enableItem(controller_general_ids::IDC_LUN_ALIAS, true);
        Show(controller_general_ids::IDC_LUN_ALIAS, m_lunAlias, c1.Get("Controller_Identifier"));
    }

    // The loop below pairs this list with fields by position, so both need the same five entries
    // in the same order.
    static constexpr int kSecond[] = {controller_general_ids::IDC_FIRMWARE_2, controller_general_ids::IDC_HARDWARE_2,
                                      controller_general_ids::IDC_SCSI_ADDRESS_2,
                                      controller_general_ids::IDC_SERIAL_NUMBER_2, controller_general_ids::IDC_TYPE_2};
    if (!HasSecond()) {
        showItem(controller_general_ids::IDC_HEADING_LINE, false);
        for (int id : kSecond) setItemText(id, "");
        setItemText(controller_general_ids::IDC_NODE_ID_2, "");
    } else {
        showItem(controller_general_ids::IDC_HEADING_LINE, true);
        const char* fields[] = {"Controller_Firmware", "Controller_Harware", "Controller_Scsi_Id",
                                "Controller_Serial_Number", "Controller_Name_Start"};
        for (std::size_t k = 0; k < std::size(kSecond); ++k) setItemText(kSecond[k], c2.Get(fields[k]));
    }
    setItemText(controller_general_ids::IDC_TYPE_1, c1.Get("Controller_Name_Start"));
    setItemText(controller_general_ids::IDC_CONFIGURED_FOR, c1.Get("Controller_Redundancy"));

    std::string date, clock;
    CSubsystemHelper::SplitDateTime(c1.Get("Controller_Time"), date, clock);
    Show(controller_general_ids::IDC_DATE, m_date, date);
    Show(controller_general_ids::IDC_TIME, m_time, clock);
    // Kept as the reference for OnApply, which sends a time only if the fields differ from what
    // was shown. Without it, every apply would set the clock to the moment of the last refresh.
    m_shownDate = date;
    m_shownTime = clock;

    CSubsystemModel* model = Model();
    CSubsystemHelper* helper = Helper();
    // Without a model or helper the box is shown unchecked.
    const bool autospare = model && helper && iequals(helper->GetFailedsetAutospare(*model), "enable");
    button(controller_general_ids::IDC_AUTOSPARE).setCheck(autospare ? 1 : 0);

    // The heading follows PairShown, while the values of the second column follow HasSecond.
    showItem(controller_general_ids::IDC_HEADING_2, PairShown());

    const std::string& node = c1.Get("Controller_Remote_Copy_Node");
    // Remote copy can be changed only with multibus redundancy, mirrored cache enabled and a
    // helper whose IsFirmwareTypeP answers 1. If one of these is lacking, both controls are
    // disabled, and ApplyRemoteCopyNode records nothing.
    if (iequals(c1.Get("Controller_Redundancy"), "multibus") && iequals(c1.Get("Controller_Mirror_Cache"), "enable") &&
        helper && helper->IsFirmwareTypeP() == 1) {
        // The name field starts locked in both cases below; it opens only when the user checks the
        // box while no node is set.
        enableItem(controller_general_ids::IDC_REMOTE_COPY_NODE, false);
        if (iequals(node, "none")) {
            enableItem(controller_general_ids::IDC_REMOTE_COPY_MODE, true);
            button(controller_general_ids::IDC_REMOTE_COPY_MODE).setCheck(0);
            Show(controller_general_ids::IDC_REMOTE_COPY_NODE, m_remoteCopyNode, "none");
        } else {
            button(controller_general_ids::IDC_REMOTE_COPY_MODE).setCheck(1);
            Show(controller_general_ids::IDC_REMOTE_COPY_NODE, m_remoteCopyNode, node);
            // A node in use cannot be switched off while remote copy sets or connections depend on
            // it, so the check box is locked too.
            enableItem(controller_general_ids::IDC_REMOTE_COPY_MODE, CanDisableRemoteCopy() == 1);
        }
    } else {
        enableItem(controller_general_ids::IDC_REMOTE_COPY_MODE, false);
        enableItem(controller_general_ids::IDC_REMOTE_COPY_NODE, false);
    }
}

// Checking the box offers "0" as a first alias and opens the field; unchecking shows "none" and
// locks it. OnApply later tells the two states apart by the box, not by the text.
void CGenralPage::OnLunAliasClicked() {
    MarkModified();
    const bool on = button(controller_general_ids::IDC_LUN_ALIAS_ENABLE).checked() == 1;
    Show(controller_general_ids::IDC_LUN_ALIAS, m_lunAlias, on ? "0" : "none");
    enableItem(controller_general_ids::IDC_LUN_ALIAS, on);
}

void CGenralPage::OnRemoteCopyClicked() {
    MarkModified();
    const std::string& node = First().Get("Controller_Remote_Copy_Node");
    // Turning remote copy on where no node exists needs a name from the user, so the field is
    // emptied, opened and given the focus.
    if (button(controller_general_ids::IDC_REMOTE_COPY_MODE).checked() == 1 && iequals(node, "none")) {
        Show(controller_general_ids::IDC_REMOTE_COPY_NODE, m_remoteCopyNode, "");
        enableItem(controller_general_ids::IDC_REMOTE_COPY_NODE, true);
        edit(controller_general_ids::IDC_REMOTE_COPY_NODE).setFocus();
    } else if (button(controller_general_ids::IDC_REMOTE_COPY_MODE).checked() == 1) {
        // The user unchecked the box and checked it again: the controller's own node comes back,
        // locked, so that ApplyRemoteCopyNode finds no difference.
        Show(controller_general_ids::IDC_REMOTE_COPY_NODE, m_remoteCopyNode, node);
        enableItem(controller_general_ids::IDC_REMOTE_COPY_NODE, false);
    } else {
        // "none" differs from an existing node, and this difference is what makes
        // ApplyRemoteCopyNode record the switch-off.
        Show(controller_general_ids::IDC_REMOTE_COPY_NODE, m_remoteCopyNode, "none");
        enableItem(controller_general_ids::IDC_REMOTE_COPY_NODE, false);
    }
}

// Returns 1 if OnApply may go on, which includes having nothing to record, and 0 if the page must
// stay with the focus on the name.
int CGenralPage::ApplyRemoteCopyNode() {
    // A box the user cannot change records nothing: the fill leaves it unchecked whenever
    // remote copy cannot be turned on or off here, whatever the controller's node.
    if (!button(controller_general_ids::IDC_REMOTE_COPY_MODE).isEnabled()) return 1;
    const bool checked = button(controller_general_ids::IDC_REMOTE_COPY_MODE).checked() == 1;
    CSubsystemHelper* helper = Helper();
    // The name is validated only with the box checked; the "none" of an unchecked box is not a
    // name.
    if (checked && helper && !helper->ValidateName(m_remoteCopyNode)) {
        edit(controller_general_ids::IDC_REMOTE_COPY_NODE).setSel(0, -1);
        edit(controller_general_ids::IDC_REMOTE_COPY_NODE).setFocus();
        return 0;
    }
    const CControllerRecord& c1 = First();
    // An unchanged node is not recorded, so the Cache page's test for a pending node does not see
    // it.
    if (iequals(m_remoteCopyNode, c1.Get("Controller_Remote_Copy_Node"))) return 1;
    controllerSheet* sheet = Sheet();
    if (checked) {
        // This tests the value read from the controller. Mirrored cache that was only just chosen
        // on the Cache page does not count as enabled.
        if (c1.Get("Controller_Mirror_Cache") != "enable") {
            Refuse(controller_general_ids::IDC_REMOTE_COPY_NODE,
                   "Mirror cache must already be enabled if you are turning remote copy on.", "Controller settings");
            return 0;
        }
        if (sheet) sheet->ThisRecord().Set("Controller_Remote_Copy_Node", m_remoteCopyNode);
    } else if (CanDisableRemoteCopy() == 1 && sheet) {
        // Reached with the box unchecked. The conditions are tested again at this moment; if
        // remote copy is still in use, nothing is recorded and the function still returns 1.
        sheet->ThisRecord().Set("Controller_Remote_Copy_Node", "none");
    }
    return 1;
}

// Checks the form first and then the parts, stopping at the first one found wrong. It works on the
// members, so UpdateData must have run before it.
bool CGenralPage::CheckTimeAndDate() {
    const std::string& d = m_date;
    const std::string& t = m_time;
    // Returns false so that a check can return it directly. The range 0 to -1 selects the whole
    // field.
    auto refuse = [&](int id, const char* text, int from, int to) {
        ui::appMessageBox(text, ui::MB_OK | ui::MB_ICONWARNING);
        ui::Edit& field = edit(id);
        field.setSel(from, to);
        field.setFocus();
        return false;
    };
    // The lengths are tested first, so the characters read by index exist. The separators stand at
    // positions 2 and 6 of the date and at 2 and 5 of the time.
    if (d.size() != 11 || t.size() != 8 || d[2] != '-' || d[6] != '-' || t[2] != ':' || t[5] != ':')
        return refuse(controller_general_ids::IDC_TIME,
                      "Time or Date fields improperly formatted:\n  hh:mm:ss\n  dd-mmm-yyyy\nAll indicated fields must "
                      "have a value.",
                      0, -1);
    // The selection covers the characters found wrong.
    if (t.compare(0, 2, "23") > 0)
        return refuse(controller_general_ids::IDC_TIME, "Wrong Value Entered for Hour", 0, 2);
    // These are text comparisons of two characters, which order two-digit numbers correctly: "59"
    // passes and "60" is refused.
    if (t.compare(3, 2, "59") > 0)
        return refuse(controller_general_ids::IDC_TIME, "Wrong Value Entered for Minutes", 3, 5);
    if (t.compare(6, 2, "59") > 0)
        return refuse(controller_general_ids::IDC_TIME, "Wrong Value Entered for Seconds", 6, 8);
    // The lower limit is needed as well, because "00" has the right form but is no day.
    if (d.compare(0, 2, "31") > 0 || d.compare(0, 2, "01") < 0)
        return refuse(controller_general_ids::IDC_DATE, "Wrong Value Entered for Day", 0, 2);
    static constexpr const char* kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                              "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    // The month takes positions 3 to 5 and may be typed in upper or lower case.
    const std::string month = d.substr(3, 3);
    bool known = false;
    for (const char* m : kMonths) known = known || iequals(month, m);
    if (!known) return refuse(controller_general_ids::IDC_DATE, "Wrong Name Entered for Month", 3, 6);
    return true;
}

// Checks the fields in turn and records the differences from the controller in the sheet's record.
// A refusal returns at once, before the base class is called; values recorded earlier in the same
// pass stay in the record and are compared again next time.
bool CGenralPage::OnApply() {
    controllerSheet* sheet = Sheet();
    // Brings the current text of the controls into the members that all the checks below read.
    if (!sheet || !UpdateData(true)) return false;
    const CControllerRecord& c1 = First();
    CControllerRecord& record = sheet->ThisRecord();

    // Text that is no whole number is refused here: read as 0 it would pass and go to the
    // controller as typed, to be refused there with a less clear word.
    const std::optional<long long> allocation = typedNumber(m_allocationClass);
    if (!allocation || *allocation < 0 || *allocation > 4294967295LL) {
        Refuse(controller_general_ids::IDC_ALLOCATION_CLASS,
               "The allocation class value must be between 0 and 4294967295.", kControllerSettings);
        return false;
    }
    // Only a changed value is recorded, so an untouched field causes no command for the
    // controller.
    if (!iequals(m_allocationClass, c1.Get("Controller_Allocation_Class")))
        record.Set("Controller_Allocation_Class", m_allocationClass);

    const bool aliasOn = button(controller_general_ids::IDC_LUN_ALIAS_ENABLE).checked() == 1;
    // The range applies only with the box checked, since an unchecked one leaves the text "none",
    // which is no number.
    if (aliasOn) {
        const std::optional<long long> alias = typedNumber(m_lunAlias);
        if (!alias || *alias < 0 || *alias > 32767) {
            Refuse(controller_general_ids::IDC_LUN_ALIAS, "The LUN id alias value must be between 0 and 32767.",
                   kControllerSettings);
            return false;
        }
    }
    if (!ApplyRemoteCopyNode()) return false;
    if (!CheckTimeAndDate()) return false;
    const bool timeChanged = !iequals(m_date, m_shownDate) || !iequals(m_time, m_shownTime);
    // The two parts are joined as date, colon, time. An unchanged time is recorded as empty text,
    // which also removes a time left by an earlier pass.
    record.Set("Controller_Time", timeChanged ? m_date + ":" + m_time : std::string());

    CSubsystemModel* model = Model();
    CSubsystemHelper* helper = Helper();
    if (model && helper) {
        // What the box says now, not what an earlier pass left.
        sheet->m_pendingAutospare.clear();
        CSubsystemHelper::GetCheckChange(helper->GetFailedsetAutospare(*model),
                                         button(controller_general_ids::IDC_AUTOSPARE), sheet->m_pendingAutospare);
    }
    // With identifier "5" and the box unchecked, the text is "none", differs, and "none" is
    // recorded. With the box checked and the text still "5", nothing is.
    if (!iequals(m_lunAlias, c1.Get("Controller_Identifier")))
        record.Set("Controller_Identifier", aliasOn ? m_lunAlias : std::string("none"));
    return CControllerPage::OnApply();
}

void CGenralPage::OnChangesSent() {
    // The time just sent is the one shown; a later pass sends it again only when it is
    // typed again.
    m_shownDate = m_date;
    m_shownTime = m_time;
}

void CGenralPage::OnOK() {
    controllerSheet* sheet = Sheet();
    // Sends from here only if this page is the sole one applied. With others applied too, the
    // sending is left to their own OnOK.
    if (sheet && sheet->AppliedPages() == kVisitedGeneral) sheet->ApplyFromPage({.resetAfter = true});
    CControllerPage::OnOK();
}

// ---------------------------------------------------------------- Host Ports

namespace {

// Port ID, requested and actual topology, requested and actual address: port 1's five, then
// port 2's.
constexpr int kColumn1[10] = {controller_host_ports_ids::IDC_P1_PORT_ID_1,
                              controller_host_ports_ids::IDC_P1_REQUESTED_TOPOLOGY_1,
                              controller_host_ports_ids::IDC_P1_ACTUAL_TOPOLOGY_1,
                              controller_host_ports_ids::IDC_P1_REQUESTED_ADDRESS_1,
                              controller_host_ports_ids::IDC_P1_ACTUAL_ADDRESS_1,
                              controller_host_ports_ids::IDC_P2_PORT_ID_1,
                              controller_host_ports_ids::IDC_P2_REQUESTED_TOPOLOGY_1,
                              controller_host_ports_ids::IDC_P2_ACTUAL_TOPOLOGY_1,
                              controller_host_ports_ids::IDC_P2_REQUESTED_ADDRESS_1,
                              controller_host_ports_ids::IDC_P2_ACTUAL_ADDRESS_1};
// Same order as kColumn1, since FillColumn reads both by position.
constexpr int kColumn2[10] = {controller_host_ports_ids::IDC_P1_PORT_ID_2,
                              controller_host_ports_ids::IDC_P1_REQUESTED_TOPOLOGY_2,
                              controller_host_ports_ids::IDC_P1_ACTUAL_TOPOLOGY_2,
                              controller_host_ports_ids::IDC_P1_REQUESTED_ADDRESS_2,
                              controller_host_ports_ids::IDC_P1_ACTUAL_ADDRESS_2,
                              controller_host_ports_ids::IDC_P2_PORT_ID_2,
                              controller_host_ports_ids::IDC_P2_REQUESTED_TOPOLOGY_2,
                              controller_host_ports_ids::IDC_P2_ACTUAL_TOPOLOGY_2,
                              controller_host_ports_ids::IDC_P2_REQUESTED_ADDRESS_2,
                              controller_host_ports_ids::IDC_P2_ACTUAL_ADDRESS_2};

}  // namespace

C48HostportPage::C48HostportPage() : CControllerPage(IDD_CONTROLLER_HOST_PORTS, kVisitedHostPorts) {
    for (int id : {controller_host_ports_ids::IDC_P1_TOPOLOGY, controller_host_ports_ids::IDC_P2_TOPOLOGY})
        onNotify(id, ui::CBN_SELCHANGE, [this](ui::Notification&) { MarkModified(); });
}

bool C48HostportPage::OnInitDialog() {
    CControllerPage::OnInitDialog();
    // Rearranges the address area before the first fill. It need not be repeated on a refresh,
    // which does not show the hidden fields again.
    ShowRemoteCopyNode();
    RefreshFromModel();
    return true;
}

// Acts only when IsFabricTopology answers 1. It hides the address fields and their captions, then
// uses the last caption and field, those of port 2's actual address, to show the remote copy node.
void C48HostportPage::ShowRemoteCopyNode() {
    CSubsystemHelper* helper = Helper();
    if (!helper || helper->IsFabricTopology() != 1) return;
    for (int id :
         {controller_host_ports_ids::IDC_P2_REQUESTED_ADDRESS_2, controller_host_ports_ids::IDC_P1_REQUESTED_ADDRESS_2,
          controller_host_ports_ids::IDC_P2_REQUESTED_ADDRESS_1, controller_host_ports_ids::IDC_P1_REQUESTED_ADDRESS_1,
          controller_host_ports_ids::IDC_P2_ACTUAL_ADDRESS_2, controller_host_ports_ids::IDC_P1_ACTUAL_ADDRESS_2,
          controller_host_ports_ids::IDC_P1_ACTUAL_ADDRESS_1,
          controller_host_ports_ids::IDC_P2_REQUESTED_ADDRESS_CAPTION,
          controller_host_ports_ids::IDC_P1_REQUESTED_ADDRESS_CAPTION,
          controller_host_ports_ids::IDC_P1_ACTUAL_ADDRESS_CAPTION})
        showItem(id, false);
    setItemText(controller_host_ports_ids::IDC_P2_ACTUAL_ADDRESS_CAPTION, "REMOTE_COPY = ");
    showItem(controller_host_ports_ids::IDC_P2_ACTUAL_ADDRESS_1, true);
    setItemText(controller_host_ports_ids::IDC_P2_ACTUAL_ADDRESS_1, First().Get("Controller_Remote_Copy_Node"));
}

// Port p takes the five identifiers from ids[5 * p]: for the second port the prefix is
// "Controller_Port_2_" and the identifiers are ids[5] to ids[9]. The parameter is a reference to
// an array of ten, so a list of another length does not compile.
void C48HostportPage::FillColumn(const CControllerRecord& c, const int (&ids)[10], bool port2Addresses) {
    for (int port = 0; port < 2; ++port) {
        const std::string prefix = "Controller_Port_" + std::to_string(port + 1) + "_";
        const int* at = ids + port * 5;
        setItemText(at[0], c.Get(prefix + "PORT_ID"));
        setItemText(at[1], c.Get(prefix + "Topology"));
        setItemText(at[2], c.Get(prefix + "Top_State"));
        // Leaves port 2's address fields alone, because one of them may be holding the remote copy
        // node.
        if (port == 1 && !port2Addresses) continue;
        // An offline port shows "N/A" for both addresses, whatever the record holds.
        const bool offline = iequals(c.Get(prefix + "Top_State"), "offline");
        setItemText(at[3], offline ? "N/A" : c.Get(prefix + "AL_PA"));
        setItemText(at[4], offline ? "N/A" : c.Get(prefix + "AL_PA_State"));
    }
}

void C48HostportPage::RefreshFromModel() {
    Filling filling(m_filling);
    SetHeadings(controller_host_ports_ids::IDC_HEADING_1, controller_host_ports_ids::IDC_HEADING_2);
    showItem(controller_host_ports_ids::IDC_P1_TOPOLOGY, false);
    showItem(controller_host_ports_ids::IDC_P2_TOPOLOGY, false);
    CSubsystemHelper* helper = Helper();
    // In fabric topology the port-2 address area shows the remote copy node instead.
    FillColumn(First(), kColumn1, !helper || helper->IsFabricTopology() == 0);
    if (!HasSecond()) {
        showItem(controller_host_ports_ids::IDC_HEADING_2, false);
        showItem(controller_host_ports_ids::IDC_HEADING_LINE, false);
        for (int id : kColumn2) setItemText(id, "");
    } else {
        // Port 2's addresses can be written here without regard to the topology: the second
        // column's address fields are hidden in fabric topology and hold no node.
        FillColumn(Second(), kColumn2, true);
    }
}

void C48HostportPage::OnOK() {
    if (controllerSheet* sheet = Sheet()) {
        // A value of at most 3 means that no page flag of 4 or more is set. Pages with higher
        // flags thus keep this page from sending, and the Cache page applies the same rule with 7.
        if ((sheet->m_visitedPages & kVisitedHostPorts) && sheet->AppliedPages() <= 3)
            sheet->ApplyFromPage({.refreshPages = true});
        // Asked again rather than kept from above, because ApplyFromPage may have changed it in
        // between.
        if (sheet->AppliedPages() < 4) RefreshFromModel();
    }
    CControllerPage::OnOK();
}

// ---------------------------------------------------------------- Cache

CControllerCache::CControllerCache(int templateId) : CControllerPage(templateId, kVisitedCache) {
    for (int id : {controller_cache_ids::IDC_FLUSH_TIMER_1, controller_cache_ids::IDC_FLUSH_TIMER_2})
        onNotify(id, ui::EN_CHANGE, [this](ui::Notification&) { MarkModified(); });
    onNotify(controller_cache_ids::IDC_MIRRORED, ui::BN_CLICKED, [this](ui::Notification&) { MarkModified(); });
    onNotify(controller_cache_ids::IDC_POLICY, ui::CBN_SELCHANGE, [this](ui::Notification&) { MarkModified(); });
    onNotify(controller_cache_ids::IDC_UPS, ui::CBN_SELCHANGE, [this](ui::Notification&) { OnUpsSelChange(); });
}

// Takes the cache versions while the window is created, so they are in the members before an
// exchange writes them to the controls. RefreshFromModel does not touch them. A failed creation,
// -1, is passed on before any record is read.
int CControllerCache::OnCreate() {
    const int result = CControllerPage::OnCreate();
    if (result == -1) return -1;
    m_version1 = First().Get("Controller_Cache_Version");
    if (HasSecond()) m_version2 = Second().Get("Controller_Cache_Version");
    return result;
}

void CControllerCache::DoDataExchange(ui::DataExchange& dx) {
    dx.text(controller_cache_ids::IDC_VERSION_1, m_version1);
    dx.text(controller_cache_ids::IDC_VERSION_2, m_version2);
    dx.text(controller_cache_ids::IDC_FLUSH_TIMER_1, m_timer1);
    dx.text(controller_cache_ids::IDC_FLUSH_TIMER_2, m_timer2);
}

bool CControllerCache::OnInitDialog() {
    // The lists are emptied and filled before the base class initializes the page;
    // RefreshFromModel then has lines to select by text.
    ui::ComboBox& ups = combo(controller_cache_ids::IDC_UPS);
    ups.resetContent();
    for (const char* item : {"NOUPS", "NODE_ONLY", "DATACENTER_WIDE"}) ups.addString(item);
    ui::ComboBox& policy = combo(controller_cache_ids::IDC_POLICY);
    policy.resetContent();
    for (const char* item : {"A", "B"}) policy.addString(item);
    CControllerPage::OnInitDialog();
    CMainFrame* frame = Frame();
    // The icon is image 3 of a list owned by the active view. If there is no frame, or the active
    // view is of another class, the label stays without an icon.
    if (auto* view = frame ? dynamic_cast<CAppletView*>(frame->GetActiveView()) : nullptr)
        label(controller_cache_ids::IDC_CAUTION_ICON).setIcon(&view->m_miscSmall, 3);
    RefreshFromModel();
    return true;
}

void CControllerCache::RefreshFromModel() {
    Filling filling(m_filling);
    const CControllerRecord& c1 = First();
    showItem(controller_cache_ids::IDC_BATTERY_STATUS_CAPTION, false);
    SetHeadings(controller_cache_ids::IDC_HEADING_1, controller_cache_ids::IDC_HEADING_2);
    // The field names and both identifier lists are matched by position, so a new line has to be
    // added to all three at the same place.
    static constexpr const char* kFields[] = {"Controller_Cache_Battery", "Controller_Cache_State", "Controller_Cache_Size",
                                              "Controller_Cache_Data"};
    static constexpr int kColumn2Ids[] = {
        controller_cache_ids::IDC_BATTERY_STATUS_2, controller_cache_ids::IDC_CACHE_STATUS_2,
        controller_cache_ids::IDC_CACHE_SIZE_2, controller_cache_ids::IDC_UNFLUSHED_2};
    static constexpr int kColumn1Ids[] = {
        controller_cache_ids::IDC_BATTERY_STATUS_1, controller_cache_ids::IDC_CACHE_STATUS_1,
        controller_cache_ids::IDC_CACHE_SIZE_1, controller_cache_ids::IDC_UNFLUSHED_1};
    const bool second = HasSecond();
    // Without a second controller the column is blanked, so no values from an earlier fill stay
    // behind.
    for (std::size_t k = 0; k < std::size(kFields); ++k) setItemText(kColumn2Ids[k], second ? Second().Get(kFields[k]) : "");
    Show(controller_cache_ids::IDC_FLUSH_TIMER_2, m_timer2, second ? Second().Get("Controller_Cache_Timer") : "");
    for (std::size_t k = 0; k < std::size(kFields); ++k) setItemText(kColumn1Ids[k], c1.Get(kFields[k]));
    Show(controller_cache_ids::IDC_FLUSH_TIMER_1, m_timer1, c1.Get("Controller_Cache_Timer"));

    ui::ComboBox& ups = combo(controller_cache_ids::IDC_UPS);
    const int match = ups.findString(-1, c1.Get("Controller_Cache_Ups"));
    // A value that is not in the list selects the first line, "NOUPS".
    ups.setCurSel(match >= 0 ? match : 0);

    const std::string& mirror = c1.Get("Controller_Mirror_Cache");
    // Any value other than these two exact texts leaves the box as it was.
    if (mirror == "disable") button(controller_cache_ids::IDC_MIRRORED).setCheck(0);
    else if (mirror == "enable") button(controller_cache_ids::IDC_MIRRORED).setCheck(1);

    const bool pair = PairShown();
    for (int id : {controller_cache_ids::IDC_FLUSH_TIMER_2, controller_cache_ids::IDC_HEADING_2,
                   controller_cache_ids::IDC_UNFLUSHED_2})
        showItem(id, pair);
    // Mirroring needs a pair, and the box is also hidden for controllers of family "48".
    showItem(controller_cache_ids::IDC_MIRRORED, pair && !iequals(c1.Get("Controller_Family"), "48"));
    showItem(controller_cache_ids::IDC_POLICY, false);
    showItem(controller_cache_ids::IDC_POLICY_LABEL, false);
    // With a remote copy node set the box is locked: remote copy requires mirrored cache, as the
    // General page enforces from its side.
    enableItem(controller_cache_ids::IDC_MIRRORED, iequals(c1.Get("Controller_Remote_Copy_Node"), "none"));
}

// Marks the page changed only for a real change by the user. The writes of RefreshFromModel are
// left out, as are a session without modify access and a choice equal to the controller's value.
void CControllerCache::OnUpsSelChange() {
    if (m_filling) return;
    CSubsystemSession* session = Session();
    if (!session || session->EnsureModifyAccess() != 0) return;
    ui::ComboBox& ups = combo(controller_cache_ids::IDC_UPS);
    if (ups.curSel() < 0) return;
    const std::string chosen = ups.itemText(ups.curSel());
    if (iequals(chosen, First().Get("Controller_Cache_Ups"))) return;
    SetModified(true);
    // The message only warns: the choice stays selected and OnApply picks it up.
    if (iequals(chosen, "NOUPS"))
        ui::messageBox(nullptr,
                       "WARNING: Disabling automatic cache battery checking without having an uninterruptable power "
                       "supply (UPS) or similar backup system in place will result in data loss if power is "
                       "interrupted.",
                       kControllerSettings, ui::MB_OK | ui::MB_ICONWARNING);
}

// Text that is no number, an empty one included, is refused like a value out of range: "1" and
// "65535" pass, "0" and "65536" do not.
bool CControllerCache::CheckTimer(int id, const std::string& text) {
    const std::optional<long long> timer = typedNumber(text);
    if (timer && *timer >= 1 && *timer <= 65535) return true;
    Refuse(id, "The cache flush timer value must be between 1 and 65535.", kControllerSettings);
    return false;
}

bool CControllerCache::OnApply() {
    controllerSheet* sheet = Sheet();
    if (!sheet || !UpdateData(true)) return false;
    const bool pair = PairShown();
    // The timers are checked before anything is written, so a wrong timer leaves the sheet's
    // records as they were.
    if (!CheckTimer(controller_cache_ids::IDC_FLUSH_TIMER_1, m_timer1)) return false;
    if (pair && !CheckTimer(controller_cache_ids::IDC_FLUSH_TIMER_2, m_timer2)) return false;
    CControllerRecord& thisRecord = sheet->ThisRecord();
    // Each timer is compared with its own controller, and a difference goes into that controller's
    // record.
    if (!iequals(m_timer1, First().Get("Controller_Cache_Timer"))) thisRecord.Set("Controller_Cache_Timer", m_timer1);
    if (HasSecond() && !iequals(m_timer2, Second().Get("Controller_Cache_Timer")))
        sheet->OtherRecord().Set("Controller_Cache_Timer", m_timer2);

    // Starts from the pending text, so that GetCheckChange works on what an earlier pass recorded;
    // it is given the controller's value and the box to compare.
    std::string mirror = thisRecord.Get("Controller_Mirror_Cache");
    CSubsystemHelper::GetCheckChange(First().Get("Controller_Mirror_Cache"), button(controller_cache_ids::IDC_MIRRORED),
                                     mirror);
    thisRecord.Set("Controller_Mirror_Cache", mirror);
    std::string ups = thisRecord.Get("Controller_Cache_Ups");
    CSubsystemHelper::GetComboChange(First().Get("Controller_Cache_Ups"), combo(controller_cache_ids::IDC_UPS), ups);
    thisRecord.Set("Controller_Cache_Ups", ups);
    // A pair shares one setting: what is recorded for the first controller is copied to the other.
    if (pair) sheet->OtherRecord().Set("Controller_Cache_Ups", ups);

    // The General page records the node in the same record, so a node chosen there and a mirror
    // change made here meet at this point. Either text not being empty means a pending change.
    if (!thisRecord.Get("Controller_Remote_Copy_Node").empty() && !thisRecord.Get("Controller_Mirror_Cache").empty()) {
        ui::messageBox(nullptr, "Remote copy and Mirror cache cannot be altered at the same time",
                       "Cache Controller settings", ui::MB_OK | ui::MB_ICONWARNING);
        button(controller_cache_ids::IDC_MIRRORED).setFocus();
        // The reset affects the sheet's records and not just this page's fields, so the timers
        // recorded above go with it.
        sheet->ResetRecords();
        return false;
    }
    return CControllerPage::OnApply();
}

void CControllerCache::OnOK() {
    if (controllerSheet* sheet = Sheet()) {
        // At most 7 means that no page flag of 8 or more is set. Unlike the Host Ports page, this
        // one asks for no reset on success but for one afterwards.
        if ((sheet->m_visitedPages & kVisitedCache) && sheet->AppliedPages() <= 7)
            sheet->ApplyFromPage({.resetOnSuccess = false, .refreshPages = true, .resetAfter = true});
        if (sheet->AppliedPages() < 8) RefreshFromModel();
    }
    CControllerPage::OnOK();
}

// ---------------------------------------------------------------- Communications LUN

CControllerSettings::CControllerSettings() : CControllerPage(IDD_CONTROLLER_COMM_LUN, kVisitedCommLun) {
    for (int id : {controller_comm_lun_ids::IDC_FLOATING, controller_comm_lun_ids::IDC_FIXED,
                   controller_comm_lun_ids::IDC_STATE})
        onNotify(id, ui::BN_CLICKED, [this](ui::Notification&) { MarkModified(); });
}

bool CControllerSettings::OnInitDialog() {
    CControllerPage::OnInitDialog();
    RefreshFromModel();
    return true;
}

// The floating or fixed choice comes from bit 0 of the application's m_viewFlags, while the LUN
// and the target come from the controller's record. Without an application object, fixed is shown.
void CControllerSettings::RefreshFromModel() {
    Filling filling(m_filling);
    const CControllerRecord& c1 = First();
    showItem(controller_comm_lun_ids::IDC_TARGET_LABEL, false);
    CAppletApp* app = CAppletApp::Get();
    const bool floating = app && (app->m_viewFlags & 1) != 0;
    button(controller_comm_lun_ids::IDC_FLOATING).setCheck(floating ? 1 : 0);
    button(controller_comm_lun_ids::IDC_FIXED).setCheck(floating ? 0 : 1);
    const std::string& lun = c1.Get("Controller_Virtual_Lun");
    // The same field holds either the word "disable" or the LUN itself, so it serves both as the
    // switch and as the text shown below.
    const bool enabled = !iequals(lun, "disable");
    setItemText(controller_comm_lun_ids::IDC_STATE,
                enabled ? "Zelt virtual lun enabled." : "Zelt virtual lun disabled.");
    enableItem(controller_comm_lun_ids::IDC_FLOATING, enabled);
    enableItem(controller_comm_lun_ids::IDC_FIXED, enabled);
    setItemText(controller_comm_lun_ids::IDC_LUN, enabled ? lun : "");
    setItemText(controller_comm_lun_ids::IDC_TARGET, enabled ? c1.Get("Controller_Virtual_Target") : "");
}

bool CControllerSettings::OnApply() {
    if (CAppletApp* app = CAppletApp::Get()) {
        // Only bit 0 is changed and the other flags are kept: 6 becomes 7 for floating, and 7
        // becomes 6 for fixed. The choice goes to the application, not into the sheet's record for
        // the controller.
        if (button(controller_comm_lun_ids::IDC_FLOATING).checked() == 1) app->m_viewFlags |= 1;
        else app->m_viewFlags &= ~1L;
    }
    return CControllerPage::OnApply();
}

// ---------------------------------------------------------------- Battery

CKXRBatteryPage::CKXRBatteryPage() : CControllerPage(IDD_CONTROLLER_BATTERY, 0) {}

bool CKXRBatteryPage::OnInitDialog() {
    CControllerPage::OnInitDialog();
    RefreshFromModel();
    return true;
}

void CKXRBatteryPage::RefreshFromModel() {
    Filling filling(m_filling);
    SetHeadings(controller_battery_ids::IDC_HEADING_1, controller_battery_ids::IDC_HEADING_2);
    const CControllerRecord& c1 = First();
    // Fetched before HasSecond is asked, as on the General page, so Second must give a usable
    // record even when there is just one controller.
    const CControllerRecord& c2 = Second();
    setItemText(controller_battery_ids::IDC_CHARGE_1, c1.Get("Controller_Battery_Charge"));
    setItemText(controller_battery_ids::IDC_EXPIRATION_1, c1.Get("Controller_Battery_Expiration"));
    setItemText(controller_battery_ids::IDC_WARNING_1, c1.Get("Controller_Battery_Warning"));
    // The caption is shown only together with a warning text, and each refresh decides anew, so it
    // disappears once the warning is gone.
    showItem(controller_battery_ids::IDC_WARNING_LABEL_1, !c1.Get("Controller_Battery_Warning").empty());
    setItemText(controller_battery_ids::IDC_CHARGE_2, c2.Get("Controller_Battery_Charge"));
    setItemText(controller_battery_ids::IDC_EXPIRATION_2, c2.Get("Controller_Battery_Expiration"));
    setItemText(controller_battery_ids::IDC_WARNING_2, c2.Get("Controller_Battery_Warning"));
    if (!HasSecond()) {
        for (int id : {controller_battery_ids::IDC_CHARGE_LABEL_2, controller_battery_ids::IDC_EXPIRATION_LABEL_2,
                       controller_battery_ids::IDC_WARNING_LABEL_2})
            showItem(id, false);
    } else {
        // Shown explicitly, because an earlier refresh without a second controller may have hidden
        // them.
        showItem(controller_battery_ids::IDC_CHARGE_LABEL_2, true);
        showItem(controller_battery_ids::IDC_EXPIRATION_LABEL_2, true);
        showItem(controller_battery_ids::IDC_WARNING_LABEL_2, !c2.Get("Controller_Battery_Warning").empty());
    }
}

}  // namespace kxwin
