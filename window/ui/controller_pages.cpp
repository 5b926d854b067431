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
#include "window/ui/main_frame.h"
#include "window/ui/view_updater.h"

namespace kxwin {

namespace ui = platform::ui;
using namespace text;

namespace {

constexpr const char* kControllerSettings = "Controller Settings";

// A number the way the C library reads it (leading digits; none read as 0), wide enough
// that no text wraps into range.
long long numberOf(const std::string& text) { return toNumber(text); }

}  // namespace

// ---------------------------------------------------------------- General

CGenralPage::CGenralPage() : CControllerPage(IDD_CONTROLLER_GENERAL, kVisitedGeneral) {
    for (int id : {1254, 1255, 1257, 1260, 1261}) onNotify(id, ui::EN_CHANGE, [this](ui::Notification&) { MarkModified(); });
    onNotify(1020, ui::BN_CLICKED, [this](ui::Notification&) { MarkModified(); });
    onNotify(1092, ui::BN_CLICKED, [this](ui::Notification&) { OnLunAliasClicked(); });
    onNotify(1093, ui::BN_CLICKED, [this](ui::Notification&) { OnRemoteCopyClicked(); });
}

void CGenralPage::DoDataExchange(ui::DataExchange& dx) {
    dx.text(1254, m_time);
    dx.text(1255, m_date);
    dx.text(1257, m_allocationClass);
    dx.maxChars(m_allocationClass, 10);
    dx.text(1260, m_lunAlias);
    dx.maxChars(m_lunAlias, 5);
    dx.text(1261, m_remoteCopyNode);
    dx.maxChars(m_remoteCopyNode, 8);
}

bool CGenralPage::OnInitDialog() {
    CControllerPage::OnInitDialog();
    RefreshFromModel();
    return true;
}

bool CGenralPage::OnSetActive() {
    if (controllerSheet* sheet = Sheet()) {
        sheet->showItem(ui::IDHELP, false);
        sheet->enableItem(ui::IDHELP, false);
    }
    return CControllerPage::OnSetActive();
}

int CGenralPage::CanDisableRemoteCopy() const {
    CSubsystemModel* model = Model();
    CSubsystemHelper* helper = Helper();
    if (model && !model->remoteCopySets.empty()) return 0;
    if (helper && helper->HasRemoteCopyConnections() == 1) return 0;
    return 1;
}

void CGenralPage::RefreshFromModel() {
    Filling filling(m_filling);
    const CControllerRecord& c1 = First();
    const CControllerRecord& c2 = Second();
    SetHeadings(1151, 1152);
    setItemText(1011, c1.Get("Controller_Node_ID"));
    setItemText(1012, "");
    showItem(1152, false);
    setItemText(1163, c1.Get("Controller_Firmware"));
    setItemText(1166, c1.Get("Controller_Harware"));
    setItemText(1157, c1.Get("Controller_Scsi_Id"));
    setItemText(1008, c1.Get("Controller_Serial_Number"));
    Show(1257, m_allocationClass, c1.Get("Controller_Allocation_Class"));
    setItemText(1096, c1.Get("Controller_Scsi_Version"));

    if (iequals(c1.Get("Controller_Virtual_Lun"), "disable")) {
        enableItem(1092, false);
        enableItem(1260, false);
    } else if (iequals(c1.Get("Controller_Identifier"), "none")) {
        enableItem(1092, true);
        button(1092).setCheck(0);
        Show(1260, m_lunAlias, "none");
        enableItem(1260, false);
    } else {
        enableItem(1092, true);
        button(1092).setCheck(1);
        enableItem(1260, true);
        Show(1260, m_lunAlias, c1.Get("Controller_Identifier"));
    }

    static constexpr int kSecond[] = {1164, 1167, 1158, 1009, 1155};
    if (!HasSecond()) {
        showItem(1256, false);
        for (int id : kSecond) setItemText(id, "");
        setItemText(1012, "");
    } else {
        showItem(1256, true);
        const char* fields[] = {"Controller_Firmware", "Controller_Harware", "Controller_Scsi_Id",
                                "Controller_Serial_Number", "Controller_Name_Start"};
        for (std::size_t k = 0; k < std::size(kSecond); ++k) setItemText(kSecond[k], c2.Get(fields[k]));
    }
    setItemText(1154, c1.Get("Controller_Name_Start"));
    setItemText(1007, c1.Get("Controller_Redundancy"));

    std::string date, clock;
    CSubsystemHelper::SplitDateTime(c1.Get("Controller_Time"), date, clock);
    Show(1255, m_date, date);
    Show(1254, m_time, clock);
    m_shownDate = date;
    m_shownTime = clock;

    CSubsystemModel* model = Model();
    CSubsystemHelper* helper = Helper();
    const bool autospare = model && helper && iequals(helper->GetFailedsetAutospare(*model), "enable");
    button(1020).setCheck(autospare ? 1 : 0);

    showItem(1152, PairShown());

    const std::string& node = c1.Get("Controller_Remote_Copy_Node");
    if (iequals(c1.Get("Controller_Redundancy"), "multibus") && iequals(c1.Get("Controller_Mirror_Cache"), "enable") &&
        helper && helper->IsFirmwareTypeP() == 1) {
        enableItem(1261, false);
        if (iequals(node, "none")) {
            enableItem(1093, true);
            button(1093).setCheck(0);
            Show(1261, m_remoteCopyNode, "none");
        } else {
            button(1093).setCheck(1);
            Show(1261, m_remoteCopyNode, node);
            enableItem(1093, CanDisableRemoteCopy() == 1);
        }
    } else {
        enableItem(1093, false);
        enableItem(1261, false);
    }
}

void CGenralPage::OnLunAliasClicked() {
    MarkModified();
    const bool on = button(1092).checked() == 1;
    Show(1260, m_lunAlias, on ? "0" : "none");
    enableItem(1260, on);
}

void CGenralPage::OnRemoteCopyClicked() {
    MarkModified();
    const std::string& node = First().Get("Controller_Remote_Copy_Node");
    if (button(1093).checked() == 1 && iequals(node, "none")) {
        Show(1261, m_remoteCopyNode, "");
        enableItem(1261, true);
        edit(1261).setFocus();
    } else if (button(1093).checked() == 1) {
        Show(1261, m_remoteCopyNode, node);
        enableItem(1261, false);
    } else {
        Show(1261, m_remoteCopyNode, "none");
        enableItem(1261, false);
    }
}

int CGenralPage::ApplyRemoteCopyNode() {
    // A box the user cannot change records nothing: the fill leaves it unchecked whenever
    // remote copy cannot be turned on or off here, whatever the controller's node.
    if (!button(1093).isEnabled()) return 1;
    const bool checked = button(1093).checked() == 1;
    CSubsystemHelper* helper = Helper();
    if (checked && helper && !helper->ValidateName(m_remoteCopyNode)) {
        edit(1261).setSel(0, -1);
        edit(1261).setFocus();
        return 0;
    }
    const CControllerRecord& c1 = First();
    if (iequals(m_remoteCopyNode, c1.Get("Controller_Remote_Copy_Node"))) return 1;
    controllerSheet* sheet = Sheet();
    if (checked) {
        if (c1.Get("Controller_Mirror_Cache") != "enable") {
            Refuse(1261, "Mirror cache must already be enabled if you are turning remote copy on.", "Controller settings");
            return 0;
        }
        if (sheet) sheet->ThisRecord().Set("Controller_Remote_Copy_Node", m_remoteCopyNode);
    } else if (CanDisableRemoteCopy() == 1 && sheet) {
        sheet->ThisRecord().Set("Controller_Remote_Copy_Node", "none");
    }
    return 1;
}

bool CGenralPage::CheckTimeAndDate() {
    const std::string& d = m_date;
    const std::string& t = m_time;
    auto refuse = [&](int id, const char* text, int from, int to) {
        ui::appMessageBox(text, ui::MB_OK | ui::MB_ICONWARNING);
        ui::Edit& field = edit(id);
        field.setSel(from, to);
        field.setFocus();
        return false;
    };
    if (d.size() != 11 || t.size() != 8 || d[2] != '-' || d[6] != '-' || t[2] != ':' || t[5] != ':')
        return refuse(1254,
                      "Time or Date fields improperly formatted:\n  hh:mm:ss\n  dd-mmm-yyyy\nAll indicated fields must "
                      "have a value.",
                      0, -1);
    // The selection covers the characters found wrong.
    if (t.compare(0, 2, "23") > 0) return refuse(1254, "Wrong Value Entered for Hour", 0, 2);
    if (t.compare(3, 2, "59") > 0) return refuse(1254, "Wrong Value Entered for Minutes", 3, 5);
    if (t.compare(6, 2, "59") > 0) return refuse(1254, "Wrong Value Entered for Seconds", 6, 8);
    if (d.compare(0, 2, "31") > 0 || d.compare(0, 2, "01") < 0) return refuse(1255, "Wrong Value Entered for Day", 0, 2);
    static constexpr const char* kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                              "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    const std::string month = d.substr(3, 3);
    bool known = false;
    for (const char* m : kMonths) known = known || iequals(month, m);
    if (!known) return refuse(1255, "Wrong Name Entered for Month", 3, 6);
    return true;
}

bool CGenralPage::OnApply() {
    controllerSheet* sheet = Sheet();
    if (!sheet || !UpdateData(true)) return false;
    const CControllerRecord& c1 = First();
    CControllerRecord& record = sheet->ThisRecord();

    const double allocation = toDouble(m_allocationClass);
    if (allocation < 0 || allocation > 4294967295.0) {
        Refuse(1257, "The allocation class value must be between 0 and 4294967295.", kControllerSettings);
        return false;
    }
    if (!iequals(m_allocationClass, c1.Get("Controller_Allocation_Class")))
        record.Set("Controller_Allocation_Class", m_allocationClass);

    const bool aliasOn = button(1092).checked() == 1;
    if (aliasOn) {
        const long long alias = numberOf(m_lunAlias);
        if (alias < 0 || alias > 32767) {
            Refuse(1260, "The LUN id alias value must be between 0 and 32767.", kControllerSettings);
            return false;
        }
    }
    if (!ApplyRemoteCopyNode()) return false;
    if (!CheckTimeAndDate()) return false;
    const bool timeChanged = !iequals(m_date, m_shownDate) || !iequals(m_time, m_shownTime);
    record.Set("Controller_Time", timeChanged ? m_date + ":" + m_time : std::string());

    CSubsystemModel* model = Model();
    CSubsystemHelper* helper = Helper();
    if (model && helper) {
        // What the box says now, not what an earlier pass left.
        sheet->m_pendingAutospare.clear();
        CSubsystemHelper::GetCheckChange(helper->GetFailedsetAutospare(*model), button(1020), sheet->m_pendingAutospare);
    }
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
    if (sheet && sheet->AppliedPages() == kVisitedGeneral) sheet->ApplyFromPage({.resetAfter = true});
    CControllerPage::OnOK();
}

// ---------------------------------------------------------------- Host Ports

namespace {

// Port ID, requested and actual topology, requested and actual address: port 1's five, then
// port 2's.
constexpr int kColumn1[10] = {1225, 1237, 1233, 1239, 1236, 1230, 1250, 1246, 1252, 1248};
constexpr int kColumn2[10] = {1226, 1015, 1013, 1016, 1014, 1238, 1019, 1017, 1020, 1018};

}  // namespace

C48HostportPage::C48HostportPage() : CControllerPage(IDD_CONTROLLER_HOST_PORTS, kVisitedHostPorts) {
    for (int id : {1285, 1286}) onNotify(id, ui::CBN_SELCHANGE, [this](ui::Notification&) { MarkModified(); });
}

bool C48HostportPage::OnInitDialog() {
    CControllerPage::OnInitDialog();
    ShowRemoteCopyNode();
    RefreshFromModel();
    return true;
}

void C48HostportPage::ShowRemoteCopyNode() {
    CSubsystemHelper* helper = Helper();
    if (!helper || helper->IsFabricTopology() != 1) return;
    for (int id : {1020, 1016, 1252, 1239, 1018, 1014, 1236, 1251, 1231, 1235}) showItem(id, false);
    setItemText(1247, "REMOTE_COPY = ");
    showItem(1248, true);
    setItemText(1248, First().Get("Controller_Remote_Copy_Node"));
}

void C48HostportPage::FillColumn(const CControllerRecord& c, const int (&ids)[10], bool port2Addresses) {
    for (int port = 0; port < 2; ++port) {
        const std::string prefix = "Controller_Port_" + std::to_string(port + 1) + "_";
        const int* at = ids + port * 5;
        setItemText(at[0], c.Get(prefix + "PORT_ID"));
        setItemText(at[1], c.Get(prefix + "Topology"));
        setItemText(at[2], c.Get(prefix + "Top_State"));
        if (port == 1 && !port2Addresses) continue;
        const bool offline = iequals(c.Get(prefix + "Top_State"), "offline");
        setItemText(at[3], offline ? "N/A" : c.Get(prefix + "AL_PA"));
        setItemText(at[4], offline ? "N/A" : c.Get(prefix + "AL_PA_State"));
    }
}

void C48HostportPage::RefreshFromModel() {
    Filling filling(m_filling);
    SetHeadings(1151, 1152);
    showItem(1285, false);
    showItem(1286, false);
    CSubsystemHelper* helper = Helper();
    // In fabric topology the port-2 address area shows the remote copy node instead.
    FillColumn(First(), kColumn1, !helper || helper->IsFabricTopology() == 0);
    if (!HasSecond()) {
        showItem(1152, false);
        showItem(1254, false);
        for (int id : kColumn2) setItemText(id, "");
    } else {
        FillColumn(Second(), kColumn2, true);
    }
}

void C48HostportPage::OnOK() {
    if (controllerSheet* sheet = Sheet()) {
        if ((sheet->m_visitedPages & kVisitedHostPorts) && sheet->AppliedPages() <= 3)
            sheet->ApplyFromPage({.refreshPages = true});
        if (sheet->AppliedPages() < 4) RefreshFromModel();
    }
    CControllerPage::OnOK();
}

// ---------------------------------------------------------------- Cache

CControllerCache::CControllerCache() : CControllerPage(IDD_CONTROLLER_CACHE, kVisitedCache) {
    for (int id : {1015, 1016}) onNotify(id, ui::EN_CHANGE, [this](ui::Notification&) { MarkModified(); });
    onNotify(1276, ui::BN_CLICKED, [this](ui::Notification&) { MarkModified(); });
    onNotify(1095, ui::CBN_SELCHANGE, [this](ui::Notification&) { MarkModified(); });
    onNotify(1285, ui::CBN_SELCHANGE, [this](ui::Notification&) { OnUpsSelChange(); });
}

int CControllerCache::OnCreate() {
    const int result = CControllerPage::OnCreate();
    if (result == -1) return -1;
    m_version1 = First().Get("Controller_Cache_Version");
    if (HasSecond()) m_version2 = Second().Get("Controller_Cache_Version");
    return result;
}

void CControllerCache::DoDataExchange(ui::DataExchange& dx) {
    dx.text(1201, m_version1);
    dx.text(1202, m_version2);
    dx.text(1015, m_timer1);
    dx.text(1016, m_timer2);
}

bool CControllerCache::OnInitDialog() {
    ui::ComboBox& ups = combo(1285);
    ups.resetContent();
    for (const char* item : {"NOUPS", "NODE_ONLY", "DATACENTER_WIDE"}) ups.addString(item);
    ui::ComboBox& policy = combo(1095);
    policy.resetContent();
    for (const char* item : {"A", "B"}) policy.addString(item);
    CControllerPage::OnInitDialog();
    CMainFrame* frame = Frame();
    if (auto* view = frame ? dynamic_cast<CAppletView*>(frame->GetActiveView()) : nullptr)
        label(1091).setIcon(&view->m_miscSmall, 3);
    RefreshFromModel();
    return true;
}

void CControllerCache::RefreshFromModel() {
    Filling filling(m_filling);
    const CControllerRecord& c1 = First();
    showItem(1206, false);
    SetHeadings(1195, 1196);
    static constexpr const char* kFields[] = {"Controller_Cache_Battery", "Controller_Cache_State", "Controller_Cache_Size",
                                              "Controller_Cache_Data"};
    static constexpr int kColumn2Ids[] = {1208, 1205, 1199, 1211};
    static constexpr int kColumn1Ids[] = {1207, 1204, 1198, 1210};
    const bool second = HasSecond();
    for (std::size_t k = 0; k < std::size(kFields); ++k) setItemText(kColumn2Ids[k], second ? Second().Get(kFields[k]) : "");
    Show(1016, m_timer2, second ? Second().Get("Controller_Cache_Timer") : "");
    for (std::size_t k = 0; k < std::size(kFields); ++k) setItemText(kColumn1Ids[k], c1.Get(kFields[k]));
    Show(1015, m_timer1, c1.Get("Controller_Cache_Timer"));

    ui::ComboBox& ups = combo(1285);
    const int match = ups.findString(-1, c1.Get("Controller_Cache_Ups"));
    ups.setCurSel(match >= 0 ? match : 0);

    const std::string& mirror = c1.Get("Controller_Mirror_Cache");
    if (mirror == "disable") button(1276).setCheck(0);
    else if (mirror == "enable") button(1276).setCheck(1);

    const bool pair = PairShown();
    for (int id : {1016, 1196, 1211}) showItem(id, pair);
    showItem(1276, pair && !iequals(c1.Get("Controller_Family"), "48"));
    showItem(1095, false);
    showItem(1160, false);
    enableItem(1276, iequals(c1.Get("Controller_Remote_Copy_Node"), "none"));
}

void CControllerCache::OnUpsSelChange() {
    if (m_filling) return;
    CSubsystemSession* session = Session();
    if (!session || session->EnsureModifyAccess() != 0) return;
    ui::ComboBox& ups = combo(1285);
    if (ups.curSel() < 0) return;
    const std::string chosen = ups.itemText(ups.curSel());
    if (iequals(chosen, First().Get("Controller_Cache_Ups"))) return;
    SetModified(true);
    if (iequals(chosen, "NOUPS"))
        ui::messageBox(nullptr,
                       "WARNING: Disabling automatic cache battery checking without having an uninterruptable power "
                       "supply (UPS) or similar backup system in place will result in data loss if power is "
                       "interrupted.",
                       kControllerSettings, ui::MB_OK | ui::MB_ICONWARNING);
}

bool CControllerCache::CheckTimer(int id, const std::string& text) {
    const long long timer = numberOf(text);
    if (timer >= 1 && timer <= 65535) return true;
    Refuse(id, "The cache flush timer value must be between 1 and 65535.", kControllerSettings);
    return false;
}

bool CControllerCache::OnApply() {
    controllerSheet* sheet = Sheet();
    if (!sheet || !UpdateData(true)) return false;
    const bool pair = PairShown();
    if (!CheckTimer(1015, m_timer1)) return false;
    if (pair && !CheckTimer(1016, m_timer2)) return false;
    CControllerRecord& thisRecord = sheet->ThisRecord();
    if (!iequals(m_timer1, First().Get("Controller_Cache_Timer"))) thisRecord.Set("Controller_Cache_Timer", m_timer1);
    if (HasSecond() && !iequals(m_timer2, Second().Get("Controller_Cache_Timer")))
        sheet->OtherRecord().Set("Controller_Cache_Timer", m_timer2);

    std::string mirror = thisRecord.Get("Controller_Mirror_Cache");
    CSubsystemHelper::GetCheckChange(First().Get("Controller_Mirror_Cache"), button(1276), mirror);
    thisRecord.Set("Controller_Mirror_Cache", mirror);
    std::string ups = thisRecord.Get("Controller_Cache_Ups");
    CSubsystemHelper::GetComboChange(First().Get("Controller_Cache_Ups"), combo(1285), ups);
    thisRecord.Set("Controller_Cache_Ups", ups);
    if (pair) sheet->OtherRecord().Set("Controller_Cache_Ups", ups);

    if (!thisRecord.Get("Controller_Remote_Copy_Node").empty() && !thisRecord.Get("Controller_Mirror_Cache").empty()) {
        ui::messageBox(nullptr, "Remote copy and Mirror cache cannot be altered at the same time",
                       "Cache Controller settings", ui::MB_OK | ui::MB_ICONWARNING);
        button(1276).setFocus();
        sheet->ResetRecords();
        return false;
    }
    return CControllerPage::OnApply();
}

void CControllerCache::OnOK() {
    if (controllerSheet* sheet = Sheet()) {
        if ((sheet->m_visitedPages & kVisitedCache) && sheet->AppliedPages() <= 7)
            sheet->ApplyFromPage({.resetOnSuccess = false, .refreshPages = true, .resetAfter = true});
        if (sheet->AppliedPages() < 8) RefreshFromModel();
    }
    CControllerPage::OnOK();
}

// ---------------------------------------------------------------- Communications LUN

CControllerSettings::CControllerSettings() : CControllerPage(IDD_CONTROLLER_COMM_LUN, kVisitedCommLun) {
    for (int id : {1080, 1081, 1018}) onNotify(id, ui::BN_CLICKED, [this](ui::Notification&) { MarkModified(); });
}

bool CControllerSettings::OnInitDialog() {
    CControllerPage::OnInitDialog();
    RefreshFromModel();
    return true;
}

void CControllerSettings::RefreshFromModel() {
    Filling filling(m_filling);
    const CControllerRecord& c1 = First();
    showItem(1083, false);
    CAppletApp* app = CAppletApp::Get();
    const bool floating = app && (app->m_viewFlags & 1) != 0;
    button(1080).setCheck(floating ? 1 : 0);
    button(1081).setCheck(floating ? 0 : 1);
    const std::string& lun = c1.Get("Controller_Virtual_Lun");
    const bool enabled = !iequals(lun, "disable");
    setItemText(1018, enabled ? "Zelt virtual lun enabled." : "Zelt virtual lun disabled.");
    enableItem(1080, enabled);
    enableItem(1081, enabled);
    setItemText(1085, enabled ? lun : "");
    setItemText(1086, enabled ? c1.Get("Controller_Virtual_Target") : "");
}

bool CControllerSettings::OnApply() {
    if (CAppletApp* app = CAppletApp::Get()) {
        if (button(1080).checked() == 1) app->m_viewFlags |= 1;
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
    SetHeadings(1266, 1267);
    const CControllerRecord& c1 = First();
    const CControllerRecord& c2 = Second();
    setItemText(1263, c1.Get("Controller_Battery_Charge"));
    setItemText(1264, c1.Get("Controller_Battery_Expiration"));
    setItemText(1265, c1.Get("Controller_Battery_Warning"));
    showItem(1262, !c1.Get("Controller_Battery_Warning").empty());
    setItemText(1271, c2.Get("Controller_Battery_Charge"));
    setItemText(1272, c2.Get("Controller_Battery_Expiration"));
    setItemText(1273, c2.Get("Controller_Battery_Warning"));
    if (!HasSecond()) {
        for (int id : {1268, 1269, 1270}) showItem(id, false);
    } else {
        showItem(1268, true);
        showItem(1269, true);
        showItem(1270, !c2.Get("Controller_Battery_Warning").empty());
    }
}

}  // namespace kxwin
