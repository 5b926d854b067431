// The sheet, its apply protocol, and the General, Cache and Communications LUN pages.
#include "window/kxm59/kxm59_controller_sheet.h"

#include "platform/base/ascii_text.h"
#include "platform/ui/effects.h"
#include "window/command/text_compare.h"
#include "window/kxm59/kxm59_openers.h"
#include "window/ui/applet_app.h"
#include "window/ui/applet_resources.h"
#include "window/ui/applet_view.h"
#include "window/ui/main_frame.h"

namespace kxm59 {

namespace ui = platform::ui;
using platform::iequals;

namespace {

constexpr const char* kControllerSettings = "Controller Settings";

}  // namespace

// ---------------------------------------------------------------- the sheet

controllerSheet::controllerSheet(ui::Window* parent) : kxwin::controllerSheet(kxwin::IDS_PROPERTIES_CAPTION, parent, 0) {}

void controllerSheet::Visit(int pageNumber) {
    if (m_lastVisited < pageNumber) m_lastVisited = pageNumber;
}

void controllerSheet::RefreshPages() {
    if (m_lastVisited < kPageGeneral || m_lastVisited > kPageCommLun) return;
    auto* p = dynamic_cast<kxwin::CControllerPage*>(page(m_lastVisited - 1));
    if (p && p->isCreated()) p->RefreshFromModel();
}

CKxmControllerPage::CKxmControllerPage(int templateId, int pageNumber)
    : CControllerPage(templateId, 0), m_pageNumber(pageNumber) {}

bool CKxmControllerPage::OnSetActive() {
    if (controllerSheet* sheet = KxmSheet()) sheet->Visit(m_pageNumber);
    return CControllerPage::OnSetActive();
}

controllerSheet* CKxmControllerPage::KxmSheet() const { return dynamic_cast<controllerSheet*>(Sheet()); }

kxm59::CSubsystemHelper* CKxmControllerPage::KxmHelper() const {
    return dynamic_cast<kxm59::CSubsystemHelper*>(Helper());
}

void CKxmControllerPage::ApplyIfLastVisited(bool failureCounts) {
    controllerSheet* sheet = KxmSheet();
    if (!sheet || sheet->m_lastVisited != m_pageNumber) return;
    sheet->ApplyFromPage({.failureCounts = failureCounts, .resetOnSuccess = true, .refreshPages = true});
}

void CAppletHelper::ShowControllerProperties() {
    controllerSheet sheet;
    sheet.SetTitle("Controller", ui::kPropTitle);
    CGenralPage general;
    C48HostportPage port1;
    C59HostportPage2 port2;
    CControllerCache cache;
    CControllerSettings commLun;
    for (ui::PropertyPage* p : std::initializer_list<ui::PropertyPage*>{&general, &port1, &port2, &cache, &commLun})
        sheet.AddPage(p);
    sheet.DoModal();
}

// ---------------------------------------------------------------- General

CGenralPage::CGenralPage() : CKxmControllerPage(IDD_KXM_GENERAL, kPageGeneral) {
    for (int id : {1254, 1255, 1256, 1258}) onNotify(id, ui::EN_CHANGE, [this](ui::Notification&) { MarkModified(); });
    onNotify(1020, ui::BN_CLICKED, [this](ui::Notification&) { MarkModified(); });
}

void CGenralPage::DoDataExchange(ui::DataExchange& dx) {
    dx.text(1254, m_time);
    dx.text(1255, m_date);
    dx.text(1256, m_allocationClass);
    dx.text(1258, m_nodeId);
}

bool CGenralPage::OnInitDialog() {
    CKxmControllerPage::OnInitDialog();
    RefreshFromModel();
    return true;
}

bool CGenralPage::OnSetActive() {
    if (kxwin::controllerSheet* sheet = Sheet()) {
        sheet->showItem(ui::IDHELP, false);
        sheet->enableItem(ui::IDHELP, false);
    }
    return CKxmControllerPage::OnSetActive();
}

void CGenralPage::RefreshFromModel() {
    Filling filling(m_filling);
    const kxwin::CControllerRecord& c1 = First();
    SetHeadings(1151, 1152);
    static constexpr struct {
        const char* field;
        int first, second;
    } kRows[] = {{"Controller_Name_Start", 1154, 1155},   {"Controller_Serial_Number", 1008, 1009},
                 {"Controller_SCSI_VERSION", 1166, 1167}, {"Controller_Scsi_Id", 1180, 1181},
                 {"Controller_Firmware", 1172, 1164},     {"Controller_Harware", 1175, 1176}};
    const bool second = HasSecond();
    for (const auto& row : kRows) {
        setItemText(row.first, c1.Get(row.field));
        setItemText(row.second, second ? Second().Get(row.field) : std::string());
    }
    RefreshFamilyFields(c1);
    std::string date, clock;
    kxwin::CSubsystemHelper::SplitDateTime(c1.Get("Controller_Time"), date, clock);
    Show(1254, m_time, clock);
    Show(1255, m_date, date);
    kxwin::CSubsystemModel* model = Model();
    kxwin::CSubsystemHelper* helper = Helper();
    button(1020).setCheck(model && helper && iequals(helper->GetFailedsetAutospare(*model), "enable") ? 1 : 0);
    showItem(1152, PairShown());
}

void CGenralPage::RefreshFamilyFields(const kxwin::CControllerRecord& first) {
    setItemText(1007, first.Get("Controller_Redundancy"));
    Show(1258, m_nodeId, first.Get("Controller_NODE_ID"));
    Show(1256, m_allocationClass, first.Get("Controller_ALLOCATION_CLASS"));
}

bool CGenralPage::CheckFamilyFields(const kxwin::CControllerRecord& first) {
    if (!iequals(m_allocationClass, first.Get("Controller_ALLOCATION_CLASS"))) {
        const long long value = kxwin::text::toNumber(m_allocationClass);
        if (value < 0 || value > 65535)
            return Refuse(1256, "The allocation class value must be between 0 and 65535.", kControllerSettings);
    }
    if (!iequals(m_nodeId, first.Get("Controller_NODE_ID")) && m_nodeId.size() != 22)
        return Refuse(1258, "The node id value must be XXXX-XXXX-XXXX-XXXX(HEX) checksum.", kControllerSettings);
    return true;
}

void CGenralPage::TakeFamilyFields(const kxwin::CControllerRecord& first, kxwin::CControllerRecord& record) {
    if (!iequals(m_allocationClass, first.Get("Controller_ALLOCATION_CLASS")))
        record.Set("Controller_ALLOCATION_CLASS", m_allocationClass);
    if (!iequals(m_nodeId, first.Get("Controller_NODE_ID"))) record.Set("Controller_NODE_ID", m_nodeId);
}

bool CGenralPage::Refuse(int id, const std::string& text, const std::string& title) {
    CControllerPage::Refuse(id, text, title);
    return false;
}

bool CGenralPage::OnApply() {
    kxwin::controllerSheet* sheet = Sheet();
    if (!sheet || !UpdateData(true)) return false;
    const kxwin::CControllerRecord& c1 = First();
    std::string date, clock;
    kxwin::CSubsystemHelper::SplitDateTime(c1.Get("Controller_Time"), date, clock);

    // Every field is judged before any is written: a refused page leaves the edit record as
    // it was, so a later apply cannot send a time the user was told is wrong.
    const std::string& d = m_date;
    const std::string& t = m_time;
    if (d.size() != 11 || d[2] != '-' || d[6] != '-' || t.size() != 8 || t[2] != ':' || t[5] != ':')
        return Refuse(1254,
                      "Time or Date fields improperly formatted:\n  hh:mm:ss\n  dd-mmm-yyyy\nAll indicated fields must "
                      "have a value.",
                      kxwin::programProfile().appTitle);
    if (!CheckFamilyFields(c1)) return false;

    kxwin::CControllerRecord& record = sheet->ThisRecord();
    if (!iequals(d, date) || !iequals(t, clock)) record.Set("Controller_Time", d + ":" + t + (t.size() < 6 ? ":00" : ""));
    TakeFamilyFields(c1, record);
    record.Set("Controller_Redundancy", c1.Get("Controller_Redundancy"));
    kxwin::CSubsystemModel* model = Model();
    if (kxwin::CSubsystemHelper* helper = Helper(); model && helper) {
        sheet->m_pendingAutospare.clear();
        kxwin::CSubsystemHelper::GetCheckChange(helper->GetFailedsetAutospare(*model), button(1020),
                                                sheet->m_pendingAutospare);
    }
    return CKxmControllerPage::OnApply();
}

void CGenralPage::OnOK() {
    ApplyIfLastVisited(false);
    if (controllerSheet* sheet = KxmSheet(); sheet && sheet->m_lastVisited >= kPageGeneral) RefreshFromModel();
    CKxmControllerPage::OnOK();
}

// ---------------------------------------------------------------- Cache

CControllerCache::CControllerCache() {
    onNotify(1093, ui::BN_CLICKED, [this](ui::Notification&) { OnClickBatteryCheck(); });
}

controllerSheet* CControllerCache::KxmSheet() const { return dynamic_cast<controllerSheet*>(Sheet()); }

bool CControllerCache::OnInitDialog() {
    kxwin::CControllerPage::OnInitDialog();
    ui::ComboBox& policy = combo(1095);
    policy.resetContent();
    for (const char* item : {"A", "B"}) policy.addString(item);
    kxwin::CMainFrame* frame = Frame();
    if (auto* view = frame ? dynamic_cast<kxwin::CAppletView*>(frame->GetActiveView()) : nullptr)
        label(1106).setIcon(&view->m_miscSmall, 3);
    RefreshFromModel();
    return true;
}

bool CControllerCache::OnSetActive() {
    if (controllerSheet* sheet = KxmSheet()) sheet->Visit(kPageCache);
    return kxwin::CControllerCache::OnSetActive();
}

void CControllerCache::RefreshFromModel() {
    Filling filling(m_filling);
    const kxwin::CControllerRecord& c1 = First();
    SetHeadings(1195, 1196);
    static constexpr struct {
        const char* field;
        int first, second;
    } kRows[] = {{"Controller_Cache_Battery_Charge_Percent", 1207, 1208},
                 {"Controller_Cache_Battery_Standby_Capicity", 1218, 1222},
                 {"Controller_Cache_Battery_Time_To_Full_Charge", 1220, 1223},
                 {"Controller_Cache_Battery_Expires", 1221, 1224},
                 {"Controller_Cache_Battery_Warning", 1219, 1225},
                 {"Controller_Cache_State", 1204, 1205},
                 {"Controller_Cache_Size", 1198, 1199},
                 {"Controller_Cache_Data", 1210, 1211}};
    const bool second = HasSecond();
    for (const auto& row : kRows) {
        setItemText(row.first, c1.Get(row.field));
        setItemText(row.second, second ? Second().Get(row.field) : std::string());
    }
    Show(1015, m_timer1, c1.Get("Controller_Cache_Timer"));
    Show(1016, m_timer2, second ? Second().Get("Controller_Cache_Timer") : std::string());
    const std::string& ups = c1.Get("Controller_Cache_Ups");
    if (ups == "disable") button(1093).setCheck(1);
    else if (ups == "enable") button(1093).setCheck(0);
    const std::string& mirror = c1.Get("Controller_Mirror_Cache");
    if (mirror == "disable") button(1276).setCheck(0);
    else if (mirror == "enable") button(1276).setCheck(1);
    const bool pair = PairShown();
    for (int id : {1016, 1196, 1211, 1276}) showItem(id, pair);
    showItem(1095, false);
    showItem(1160, false);
}

void CControllerCache::OnClickBatteryCheck() {
    if (m_filling) return;
    ::CSubsystemSession* session = Session();
    if (!session || session->EnsureModifyAccess() != 0) return;
    SetModified(true);
    if (button(1093).checked() == 0)
        ui::messageBox(nullptr,
                       "WARNING: Disabling automatic cache battery checking without having an uninterruptable power "
                       "supply (UPS) or similar backup system in place will result in data loss if power is "
                       "interrupted.",
                       kControllerSettings, ui::MB_OK | ui::MB_ICONWARNING);
}

bool CControllerCache::CheckTimer(int id, const std::string& text) {
    const long long timer = kxwin::text::toNumber(text);
    if (timer >= 1 && timer <= 65535) return true;
    Refuse(id, "The cache flush timer value must be between 1 and 65535.", kControllerSettings);
    return false;
}

bool CControllerCache::OnApply() {
    kxwin::controllerSheet* sheet = Sheet();
    if (!sheet || !UpdateData(true)) return false;
    const bool pair = PairShown();
    if (!CheckTimer(1015, m_timer1)) return false;
    if (pair && !CheckTimer(1016, m_timer2)) return false;
    kxwin::CControllerRecord& self = sheet->ThisRecord();
    std::string policy = self.Get("Controller_Cache_Policy");
    kxwin::CSubsystemHelper::GetComboChange(First().Get("Controller_Cache_Policy"), combo(1095), policy);
    self.Set("Controller_Cache_Policy", policy);
    if (!iequals(m_timer1, First().Get("Controller_Cache_Timer"))) self.Set("Controller_Cache_Timer", m_timer1);
    if (HasSecond() && !iequals(m_timer2, Second().Get("Controller_Cache_Timer")))
        sheet->OtherRecord().Set("Controller_Cache_Timer", m_timer2);
    std::string mirror = self.Get("Controller_Mirror_Cache");
    kxwin::CSubsystemHelper::GetCheckChange(First().Get("Controller_Mirror_Cache"), button(1276), mirror);
    self.Set("Controller_Mirror_Cache", mirror);
    // The box says "respond to the battery": checked is the controller without a UPS.
    if (const std::string& ups = First().Get("Controller_Cache_Ups"); !ups.empty()) {
        const bool checked = button(1093).checked() == 1;
        if (checked == iequals(ups, "enable")) self.Set("Controller_Cache_Ups", checked ? "disable" : "enable");
    }
    if (pair) sheet->OtherRecord().Set("Controller_Cache_Ups", self.Get("Controller_Cache_Ups"));
    return kxwin::CControllerPage::OnApply();
}

void CControllerCache::OnOK() {
    controllerSheet* sheet = KxmSheet();
    // A failed apply from this page counts too: the rescan shows what went through.
    if (sheet && sheet->m_lastVisited == kPageCache)
        sheet->ApplyFromPage({.failureCounts = true, .resetOnSuccess = true, .refreshPages = true});
    if (sheet && sheet->m_lastVisited >= kPageCache) RefreshFromModel();
    kxwin::CControllerPage::OnOK();
}

// ---------------------------------------------------------------- Communications LUN

bool CControllerSettings::OnSetActive() {
    if (controllerSheet* sheet = dynamic_cast<controllerSheet*>(Sheet())) sheet->Visit(kPageCommLun);
    return kxwin::CControllerSettings::OnSetActive();
}

void CControllerSettings::RefreshFromModel() {
    Filling filling(m_filling);
    const kxwin::CControllerRecord& c1 = First();
    kxwin::CAppletApp* app = kxwin::CAppletApp::Get();
    const bool floating = app && (app->m_viewFlags & 1) != 0;
    button(1080).setCheck(floating ? 1 : 0);
    button(1081).setCheck(floating ? 0 : 1);
    const std::string& lun1 = c1.Get("Controller_Virtual_Lun");
    const std::string& lun2 = c1.Get("Controller_Virtual_Lun2");
    const bool enabled = !iequals(lun1, "disable") && !iequals(lun2, "disable");
    setItemText(1018, enabled ? "Zelt virtual lun enabled." : "Zelt virtual lun disabled.");
    enableItem(1080, enabled);
    enableItem(1081, enabled);
    const bool port1 = !lun1.empty();
    setItemText(1086, enabled ? c1.Get(port1 ? "Controller_Virtual_Target" : "Controller_Virtual_Target2") : "");
    setItemText(1085, enabled ? (port1 ? lun1 : lun2) : "");
}

void CControllerSettings::OnOK() {
    controllerSheet* sheet = dynamic_cast<controllerSheet*>(Sheet());
    if (sheet && sheet->m_lastVisited == kPageCommLun)
        sheet->ApplyFromPage({.resetOnSuccess = true, .refreshPages = true});
    RefreshFromModel();
}

}  // namespace kxm59
