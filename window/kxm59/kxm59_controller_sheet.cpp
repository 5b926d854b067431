// The sheet, its apply protocol, and the General, Cache and Communications LUN pages.
#include "window/kxm59/kxm59_controller_sheet.h"

#include "platform/base/ascii_text.h"
#include "platform/ui/effects.h"
#include "window/command/text_compare.h"
#include "window/kxm59/ids/kxm_cache_ids.h"
#include "window/kxm59/ids/kxm_comm_lun_ids.h"
#include "window/kxm59/ids/kxm_general_ids.h"
#include "window/kxm59/kxm59_openers.h"
#include "window/ui/applet_app.h"
#include "window/ui/applet_resources.h"
#include "window/ui/applet_view.h"
#include "window/ui/main_frame.h"

namespace kxm59 {

namespace ui = platform::ui;
using platform::iequals;

namespace {

// Title of the refusal and warning boxes on the General and Cache pages; the refusal of a badly
// formed time or date uses the application's own title instead.
constexpr const char* kControllerSettings = "Controller Settings";

}  // namespace

// ---------------------------------------------------------------- the sheet

controllerSheet::controllerSheet(ui::Window* parent) : kxwin::controllerSheet(kxwin::IDS_PROPERTIES_CAPTION, parent, 0) {}

// Keeps the highest number, not the latest: opening Cache (4) and then going back to General (1)
// leaves 4, so Cache stays the page that sends.
void controllerSheet::Visit(int pageNumber) {
    if (m_lastVisited < pageNumber) m_lastVisited = pageNumber;
}

// Page numbers start at 1 and sheet positions at 0, so last-visited 4 refills page(3), the Cache
// page. This holds only while MakeControllerPages adds the pages in the order of their numbers.
void controllerSheet::RefreshPages() {
    // Zero means that no page has been active yet, so there is nothing to refill.
    if (m_lastVisited < kPageGeneral || m_lastVisited > kPageCommLun) return;
    auto* p = dynamic_cast<kxwin::CControllerPage*>(page(m_lastVisited - 1));
    // The cast gives null for a page of another kind, and a page whose window was not created has
    // no controls to fill.
    if (p && p->isCreated()) p->RefreshFromModel();
}

CKxmControllerPage::CKxmControllerPage(int templateId, int pageNumber)
    : CControllerPage(templateId, 0), m_pageNumber(pageNumber) {}

// The visit is recorded before the base class activates the page, so it counts whatever the base
// call returns. An override in a derived page has to end here, or its page never becomes the
// last-visited one and never sends.
bool CKxmControllerPage::OnSetActive() {
    if (controllerSheet* sheet = KxmSheet()) sheet->Visit(m_pageNumber);
    return CControllerPage::OnSetActive();
}

// Null when the page sits in another kind of sheet; callers test for it and then leave out the
// apply protocol.
controllerSheet* CKxmControllerPage::KxmSheet() const { return dynamic_cast<controllerSheet*>(Sheet()); }

kxm59::CSubsystemHelper* CKxmControllerPage::KxmHelper() const {
    return dynamic_cast<kxm59::CSubsystemHelper*>(Helper());
}

// A page calls this from its OnOK, and it returns without sending unless the page holds the
// highest number opened. With General and Cache both opened, General's call does nothing and the
// sheet sends once, from Cache.
void CKxmControllerPage::ApplyIfLastVisited(bool failureCounts) {
    controllerSheet* sheet = KxmSheet();
    if (!sheet || sheet->m_lastVisited != m_pageNumber) return;
    sheet->ApplyFromPage({.failureCounts = failureCounts, .resetOnSuccess = true, .refreshPages = true});
}

// The sheet gets plain pointers, so the vector must keep the pages alive until DoModal returns.
// Locals are destroyed in reverse order, which removes the pages before the sheet that refers to
// them.
void CAppletHelper::ShowControllerProperties() {
    const std::unique_ptr<controllerSheet> sheet = MakeControllerSheet();
    sheet->SetTitle("Controller", ui::kPropTitle);
    const std::vector<std::unique_ptr<ui::PropertyPage>> pages = MakeControllerPages();
    for (const auto& p : pages) sheet->AddPage(p.get());
    // The sheet's pages send their changes themselves as they are applied.
    static_cast<void>(sheet->DoModal());
}

std::unique_ptr<controllerSheet> CAppletHelper::MakeControllerSheet() { return std::make_unique<controllerSheet>(); }

// The order is part of the apply protocol: each page's position plus one must equal its page
// number, since RefreshPages finds a page by that sum. A page inserted in the middle shifts all
// those after it.
std::vector<std::unique_ptr<ui::PropertyPage>> CAppletHelper::MakeControllerPages() {
    std::vector<std::unique_ptr<ui::PropertyPage>> pages;
    pages.push_back(std::make_unique<CGenralPage>());
    pages.push_back(std::make_unique<C48HostportPage>());
    pages.push_back(std::make_unique<C59HostportPage2>());
    pages.push_back(std::make_unique<CControllerCache>());
    pages.push_back(std::make_unique<CControllerSettings>());
    return pages;
}

// ---------------------------------------------------------------- General

CGenralPage::CGenralPage() : CKxmControllerPage(IDD_KXM_GENERAL, kPageGeneral) {
    for (int id : {kxm_general_ids::IDC_TIME, kxm_general_ids::IDC_DATE, kxm_general_ids::IDC_ALLOCATION_CLASS,
                   kxm_general_ids::IDC_NODE_ID})
        onNotify(id, ui::EN_CHANGE, [this](ui::Notification&) { MarkModified(); });
    onNotify(kxm_general_ids::IDC_AUTOSPARE, ui::BN_CLICKED, [this](ui::Notification&) { MarkModified(); });
}

// UpdateData(true) in OnApply brings the four edits into these members, and the checks and record
// writes then read the members, not the controls.
void CGenralPage::DoDataExchange(ui::DataExchange& dx) {
    dx.text(kxm_general_ids::IDC_TIME, m_time);
    dx.text(kxm_general_ids::IDC_DATE, m_date);
    dx.text(kxm_general_ids::IDC_ALLOCATION_CLASS, m_allocationClass);
    dx.text(kxm_general_ids::IDC_NODE_ID, m_nodeId);
}

bool CGenralPage::OnInitDialog() {
    CKxmControllerPage::OnInitDialog();
    RefreshFromModel();
    return true;
}

// The Help button belongs to the sheet, so it is hidden and disabled again each time this page
// comes to the front. The call at the end goes to CKxmControllerPage, which records the visit.
bool CGenralPage::OnSetActive() {
    if (kxwin::controllerSheet* sheet = Sheet()) {
        sheet->showItem(ui::IDHELP, false);
        sheet->enableItem(ui::IDHELP, false);
    }
    return CKxmControllerPage::OnSetActive();
}

// Fills every control from the model, at first showing and again after an apply, so each one must
// be set or cleared here. The guard lasts to the end of the method and so covers all the changes
// made by the fill.
void CGenralPage::RefreshFromModel() {
    Filling filling(m_filling);
    const kxwin::CControllerRecord& c1 = First();
    SetHeadings(kxm_general_ids::IDC_HEADING_1, kxm_general_ids::IDC_HEADING_2);
    const bool second = HasSecond();
    for (const IdentityRow& row : IdentityRows()) {
        setItemText(row.first, c1.Get(row.field));
        // Without a second controller the text is cleared, not skipped, so nothing from an earlier
        // fill stays in that column.
        setItemText(row.second, second ? Second().Get(row.field) : std::string());
    }
    RefreshFamilyFields(c1);
    std::string date, clock;
    // OnApply splits the same field in the same way to find out whether the user changed the
    // clock.
    kxwin::CSubsystemHelper::SplitDateTime(c1.Get("Controller_Time"), date, clock);
    Show(kxm_general_ids::IDC_TIME, m_time, clock);
    Show(kxm_general_ids::IDC_DATE, m_date, date);
    kxwin::CSubsystemModel* model = Model();
    kxwin::CSubsystemHelper* helper = Helper();
    // The box is checked only for "enable" in any case; another word, or a missing model or
    // helper, leaves it unchecked.
    button(kxm_general_ids::IDC_AUTOSPARE)
        .setCheck(model && helper && iequals(helper->GetFailedsetAutospare(*model), "enable") ? 1 : 0);
    showItem(kxm_general_ids::IDC_HEADING_2, PairShown());
}

// The table is static, so the span stays valid after the return. The field names are lookup keys
// and have to match the records' own spelling.
std::span<const CGenralPage::IdentityRow> CGenralPage::IdentityRows() const {
    static constexpr IdentityRow kRows[] = {
        {"Controller_Name_Start", kxm_general_ids::IDC_TYPE_1, kxm_general_ids::IDC_TYPE_2},
        {"Controller_Serial_Number", kxm_general_ids::IDC_SERIAL_NUMBER_1, kxm_general_ids::IDC_SERIAL_NUMBER_2},
        {"Controller_SCSI_VERSION", kxm_general_ids::IDC_SCSI_VERSION_1, kxm_general_ids::IDC_SCSI_VERSION_2},
        {"Controller_Scsi_Id", kxm_general_ids::IDC_SCSI_ADDRESS_1, kxm_general_ids::IDC_SCSI_ADDRESS_2},
        {"Controller_Firmware", kxm_general_ids::IDC_FIRMWARE_1, kxm_general_ids::IDC_FIRMWARE_2},
        {"Controller_Harware", kxm_general_ids::IDC_HARDWARE_1, kxm_general_ids::IDC_HARDWARE_2}};
    return kRows;
}

// The redundancy is plain text here, while the node ID and allocation class go through Show with
// their members because the user can edit them.
void CGenralPage::RefreshFamilyFields(const kxwin::CControllerRecord& first) {
    setItemText(kxm_general_ids::IDC_CONFIGURED_FOR, first.Get("Controller_Redundancy"));
    Show(kxm_general_ids::IDC_NODE_ID, m_nodeId, first.Get("Controller_NODE_ID"));
    Show(kxm_general_ids::IDC_ALLOCATION_CLASS, m_allocationClass, first.Get("Controller_ALLOCATION_CLASS"));
}

// Only a field that differs from the model is judged, so a value that came from the controller
// never blocks an apply of something else.
bool CGenralPage::CheckFamilyFields(const kxwin::CControllerRecord& first) {
    if (!iequals(m_allocationClass, first.Get("Controller_ALLOCATION_CLASS"))) {
        // Text that is not a number gives no value and is refused like one out of range: 0 and
        // 65535 pass, -1 and 65536 do not.
        const std::optional<long long> value = kxwin::text::typedNumber(m_allocationClass);
        if (!value || *value < 0 || *value > 65535)
            return Refuse(kxm_general_ids::IDC_ALLOCATION_CLASS,
                          "The allocation class value must be between 0 and 65535.", kControllerSettings);
    }
    // The test is on length: four groups of four with three dashes make 19 characters, and the
    // separator and checksum bring it to 22.
    if (!iequals(m_nodeId, first.Get("Controller_NODE_ID")) && m_nodeId.size() != 22)
        return Refuse(kxm_general_ids::IDC_NODE_ID, "The node id value must be XXXX-XXXX-XXXX-XXXX(HEX) checksum.",
                      kControllerSettings);
    return true;
}

// Uses the same comparisons as CheckFamilyFields, so whatever is written here has been judged
// there. They ignore case, so retyping a node ID in other case writes nothing.
void CGenralPage::TakeFamilyFields(const kxwin::CControllerRecord& first, kxwin::CControllerRecord& record) {
    if (!iequals(m_allocationClass, first.Get("Controller_ALLOCATION_CLASS")))
        record.Set("Controller_ALLOCATION_CLASS", m_allocationClass);
    if (!iequals(m_nodeId, first.Get("Controller_NODE_ID"))) record.Set("Controller_NODE_ID", m_nodeId);
}

// Looks at lengths and separators: dd-mmm-yyyy has 11 characters with dashes at 2 and 6, hh:mm:ss
// has 8 with colons at 2 and 5. It runs even when neither field was changed, and a refusal names
// the time control whichever of the two failed.
bool CGenralPage::CheckTimeAndDate() {
    const std::string& d = m_date;
    const std::string& t = m_time;
    if (d.size() == 11 && d[2] == '-' && d[6] == '-' && t.size() == 8 && t[2] == ':' && t[5] == ':') return true;
    return Refuse(kxm_general_ids::IDC_TIME,
                  "Time or Date fields improperly formatted:\n  hh:mm:ss\n  dd-mmm-yyyy\nAll indicated fields must have a "
                  "value.",
                  kxwin::CAppletApp::RunningProfile().appTitle);
}

// Returns false so that a check can show its message and fail in one return statement.
bool CGenralPage::Refuse(int id, const std::string& text, const std::string& title) {
    CControllerPage::Refuse(id, text, title);
    return false;
}

// Compares the typed values with the first controller's in the model and puts the differences into
// this controller's edit record. The base call comes last, when the record and the pending
// autospare are complete.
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
    if (!CheckTimeAndDate() || !CheckFamilyFields(c1)) return false;

    kxwin::CControllerRecord& record = sheet->ThisRecord();
    // The record takes date and time joined by a colon, as dd-mmm-yyyy:hh:mm:ss. The ":00" is for
    // a time such as 14:05, which gets this far only if a derived page's CheckTimeAndDate lets it
    // pass.
    if (!iequals(d, date) || !iequals(t, clock)) record.Set("Controller_Time", d + ":" + t + (t.size() < 6 ? ":00" : ""));
    TakeFamilyFields(c1, record);
    // Written whether or not anything changed, so the edit record always carries the redundancy
    // the controller has now.
    record.Set("Controller_Redundancy", c1.Get("Controller_Redundancy"));
    kxwin::CSubsystemModel* model = Model();
    if (kxwin::CSubsystemHelper* helper = Helper(); model && helper) {
        // Worked out afresh at each apply: a box set back after a failed apply sends nothing.
        sheet->m_pendingAutospare.clear();
        kxwin::CSubsystemHelper::GetCheckChange(helper->GetFailedsetAutospare(*model),
                                                button(kxm_general_ids::IDC_AUTOSPARE), sheet->m_pendingAutospare);
    }
    return CKxmControllerPage::OnApply();
}

// Sends first and refills afterwards, so the page ends up showing what the model holds and not
// what was typed. The number is at least 1 once any page has been active.
void CGenralPage::OnOK() {
    ApplyIfLastVisited(false);
    if (controllerSheet* sheet = KxmSheet(); sheet && sheet->m_lastVisited >= kPageGeneral) RefreshFromModel();
    CKxmControllerPage::OnOK();
}

// ---------------------------------------------------------------- Cache

CControllerCache::CControllerCache()
    : CControllerCache(IDD_KXM_CACHE, {kxm_cache_ids::IDC_BATTERY_CHECK, kxm_cache_ids::IDC_MIRRORED,
                                       kxm_cache_ids::IDC_POLICY, kxm_cache_ids::IDC_CAUTION_ICON}) {}

// Setup, the click handler and parts of OnApply take their control IDs from here, so a derived
// page can bring its own dialog. RefreshFromModel uses the IDs of this family's dialog directly,
// so a page with other IDs needs its own refill.
CControllerCache::CControllerCache(int templateId, const Controls& controls)
    : kxwin::CControllerCache(templateId), m_controls(controls) {
    onNotify(controls.batteryCheck, ui::BN_CLICKED, [this](ui::Notification&) { OnClickBatteryCheck(); });
}

// The page derives from the shared cache page and not from CKxmControllerPage, so the sheet
// lookup, the visit and the last-visited test are repeated in this class.
controllerSheet* CControllerCache::KxmSheet() const { return dynamic_cast<controllerSheet*>(Sheet()); }

bool CControllerCache::OnInitDialog() {
    kxwin::CControllerPage::OnInitDialog();
    ui::ComboBox& policy = combo(m_controls.policy);
    // Emptied first, so the list holds the two choices once however often the setup runs.
    policy.resetContent();
    for (const char* item : {"A", "B"}) policy.addString(item);
    kxwin::CMainFrame* frame = Frame();
    // The icon comes from the active applet view's small images; with no frame, or a view of
    // another kind, the label is left as it is.
    if (auto* view = frame ? dynamic_cast<kxwin::CAppletView*>(frame->GetActiveView()) : nullptr)
        label(m_controls.cautionIcon).setIcon(&view->m_miscSmall, 3);
    RefreshFromModel();
    return true;
}

bool CControllerCache::OnSetActive() {
    if (controllerSheet* sheet = KxmSheet()) sheet->Visit(kPageCache);
    return kxwin::CControllerCache::OnSetActive();
}

// The flush timers go through Show with their members because they can be edited; the table rows
// are plain text. The second column is blanked when there is no second controller.
void CControllerCache::RefreshFromModel() {
    Filling filling(m_filling);
    const kxwin::CControllerRecord& c1 = First();
    SetHeadings(kxm_cache_ids::IDC_HEADING_1, kxm_cache_ids::IDC_HEADING_2);
    static constexpr struct {
        const char* field;
        int first, second;
    } kRows[] = {{"Controller_Cache_Battery_Charge_Percent", kxm_cache_ids::IDC_BATTERY_STATUS_1,
                  kxm_cache_ids::IDC_BATTERY_STATUS_2},
                 {"Controller_Cache_Battery_Standby_Capicity", kxm_cache_ids::IDC_STANDBY_CAPACITY_1,
                  kxm_cache_ids::IDC_STANDBY_CAPACITY_2},
                 {"Controller_Cache_Battery_Time_To_Full_Charge", kxm_cache_ids::IDC_TIME_TO_CHARGE_1,
                  kxm_cache_ids::IDC_TIME_TO_CHARGE_2},
                 {"Controller_Cache_Battery_Expires", kxm_cache_ids::IDC_EXPIRES_1, kxm_cache_ids::IDC_EXPIRES_2},
                 {"Controller_Cache_Battery_Warning", kxm_cache_ids::IDC_BATTERY_WARNING_1,
                  kxm_cache_ids::IDC_BATTERY_WARNING_2},
                 {"Controller_Cache_State", kxm_cache_ids::IDC_CACHE_STATUS_1, kxm_cache_ids::IDC_CACHE_STATUS_2},
                 {"Controller_Cache_Size", kxm_cache_ids::IDC_CACHE_SIZE_1, kxm_cache_ids::IDC_CACHE_SIZE_2},
                 {"Controller_Cache_Data", kxm_cache_ids::IDC_UNFLUSHED_1, kxm_cache_ids::IDC_UNFLUSHED_2}};
    const bool second = HasSecond();
    for (const auto& row : kRows) {
        setItemText(row.first, c1.Get(row.field));
        setItemText(row.second, second ? Second().Get(row.field) : std::string());
    }
    Show(kxm_cache_ids::IDC_FLUSH_TIMER_1, m_timer1, c1.Get("Controller_Cache_Timer"));
    Show(kxm_cache_ids::IDC_FLUSH_TIMER_2, m_timer2, second ? Second().Get("Controller_Cache_Timer") : std::string());
    // The box means the opposite of the field: UPS "disable" checks it and "enable" clears it. Any
    // other word leaves the box as it was.
    const std::string& ups = c1.Get("Controller_Cache_Ups");
    if (ups == "disable") button(kxm_cache_ids::IDC_BATTERY_CHECK).setCheck(1);
    else if (ups == "enable") button(kxm_cache_ids::IDC_BATTERY_CHECK).setCheck(0);
    const std::string& mirror = c1.Get("Controller_Mirror_Cache");
    // Not inverted, unlike the UPS box: "enable" checks it.
    if (mirror == "disable") button(kxm_cache_ids::IDC_MIRRORED).setCheck(0);
    else if (mirror == "enable") button(kxm_cache_ids::IDC_MIRRORED).setCheck(1);
    const bool pair = PairShown();
    // The second timer, second heading, second unflushed text and mirrored box appear only for a
    // pair; the rest of the second column relies on its blank texts.
    for (int id : {kxm_cache_ids::IDC_FLUSH_TIMER_2, kxm_cache_ids::IDC_HEADING_2, kxm_cache_ids::IDC_UNFLUSHED_2,
                   kxm_cache_ids::IDC_MIRRORED})
        showItem(id, pair);
    showItem(kxm_cache_ids::IDC_POLICY, false);
    showItem(kxm_cache_ids::IDC_POLICY_LABEL, false);
}

void CControllerCache::OnClickBatteryCheck() {
    OnSwitchClicked(m_controls.batteryCheck,
                    "WARNING: Disabling automatic cache battery checking without having an uninterruptable power supply "
                    "(UPS) or similar backup system in place will result in data loss if power is interrupted.",
                    kControllerSettings);
}

// Judges the timer even if it was not changed: 0, 65536 and text that is no number are refused, 1
// and 65535 pass.
bool CControllerCache::CheckTimer(int id, const std::string& text) {
    const std::optional<long long> timer = kxwin::text::typedNumber(text);
    if (timer && *timer >= 1 && *timer <= 65535) return true;
    Refuse(id, "The cache flush timer value must be between 1 and 65535.", kControllerSettings);
    return false;
}

// Both timers are judged before either edit record is touched, so a refusal leaves the records as
// they were.
bool CControllerCache::OnApply() {
    kxwin::controllerSheet* sheet = Sheet();
    if (!sheet || !UpdateData(true)) return false;
    const bool pair = PairShown();
    if (!CheckTimer(kxm_cache_ids::IDC_FLUSH_TIMER_1, m_timer1)) return false;
    // Outside a pair the second timer is hidden, so the user could not correct it and it is not
    // judged.
    if (pair && !CheckTimer(kxm_cache_ids::IDC_FLUSH_TIMER_2, m_timer2)) return false;
    kxwin::CControllerRecord& self = sheet->ThisRecord();
    // Starts from what the edit record already holds and is written back in any case, so a choice
    // stored by an earlier apply is kept unless GetComboChange replaces it.
    std::string policy = self.Get("Controller_Cache_Policy");
    kxwin::CSubsystemHelper::GetComboChange(First().Get("Controller_Cache_Policy"), combo(m_controls.policy), policy);
    self.Set("Controller_Cache_Policy", policy);
    if (!iequals(m_timer1, First().Get("Controller_Cache_Timer"))) self.Set("Controller_Cache_Timer", m_timer1);
    // The second controller's timer goes into the other record, compared with that controller's
    // own value.
    if (HasSecond() && !iequals(m_timer2, Second().Get("Controller_Cache_Timer")))
        sheet->OtherRecord().Set("Controller_Cache_Timer", m_timer2);
    // A derived page without a mirrored box passes 0 here, and the mirror field then stays
    // untouched.
    if (m_controls.mirrored) {
        std::string mirror = self.Get("Controller_Mirror_Cache");
        kxwin::CSubsystemHelper::GetCheckChange(First().Get("Controller_Mirror_Cache"), button(m_controls.mirrored),
                                                mirror);
        self.Set("Controller_Mirror_Cache", mirror);
    }
    // The box says "respond to the battery": checked is the controller without a UPS.
    if (const std::string& ups = First().Get("Controller_Cache_Ups"); !ups.empty()) {
        const bool checked = button(m_controls.batteryCheck).checked() == 1;
        // Writes only when box and field disagree. A field of "enable" with the box checked
        // becomes "disable"; "enable" with the box clear already agrees and writes nothing.
        if (checked == iequals(ups, "enable")) self.Set("Controller_Cache_Ups", checked ? "disable" : "enable");
    }
    // Both controllers of a pair get the same UPS setting, so this copy must follow the line that
    // may have changed it.
    if (pair) sheet->OtherRecord().Set("Controller_Cache_Ups", self.Get("Controller_Cache_Ups"));
    return kxwin::CControllerPage::OnApply();
}

void CControllerCache::OnOK() {
    controllerSheet* sheet = KxmSheet();
    // A failed apply from this page counts too: the rescan shows what went through.
    if (sheet && sheet->m_lastVisited == kPageCache)
        sheet->ApplyFromPage({.failureCounts = true, .resetOnSuccess = true, .refreshPages = true});
    // A lower number means this page was never opened. With 5 the Communications LUN page does the
    // sending, but this one still refills.
    if (sheet && sheet->m_lastVisited >= kPageCache) RefreshFromModel();
    kxwin::CControllerPage::OnOK();
}

// ---------------------------------------------------------------- Communications LUN

bool CControllerSettings::OnSetActive() {
    // This class also derives from a shared page, so it reports its visit itself.
    if (controllerSheet* sheet = dynamic_cast<controllerSheet*>(Sheet())) sheet->Visit(kPageCommLun);
    return kxwin::CControllerSettings::OnSetActive();
}

// Floating or fixed comes from the lowest bit of the application's view flags, not from the
// controller; without an application it shows as fixed.
void CControllerSettings::RefreshFromModel() {
    Filling filling(m_filling);
    const kxwin::CControllerRecord& c1 = First();
    kxwin::CAppletApp* app = kxwin::CAppletApp::Get();
    const bool floating = app && (app->m_viewFlags & 1) != 0;
    button(kxm_comm_lun_ids::IDC_FLOATING).setCheck(floating ? 1 : 0);
    button(kxm_comm_lun_ids::IDC_FIXED).setCheck(floating ? 0 : 1);
    const std::string& lun1 = c1.Get("Controller_Virtual_Lun");
    const std::string& lun2 = c1.Get("Controller_Virtual_Lun2");
    // One "disable" on either port turns the whole page off, while an empty LUN does not. With
    // port 1 empty and port 2 at "3", the page shows as enabled with the second target and LUN 3.
    const bool enabled = !iequals(lun1, "disable") && !iequals(lun2, "disable");
    setItemText(kxm_comm_lun_ids::IDC_STATE, enabled ? "Zelt virtual lun enabled." : "Zelt virtual lun disabled.");
    enableItem(kxm_comm_lun_ids::IDC_FLOATING, enabled);
    enableItem(kxm_comm_lun_ids::IDC_FIXED, enabled);
    const bool port1 = !lun1.empty();
    setItemText(kxm_comm_lun_ids::IDC_TARGET,
                enabled ? c1.Get(port1 ? "Controller_Virtual_Target" : "Controller_Virtual_Target2") : "");
    setItemText(kxm_comm_lun_ids::IDC_LUN, enabled ? (port1 ? lun1 : lun2) : "");
}

// This page has the highest number, so once opened it is the one that sends. The refill runs in
// either case.
void CControllerSettings::OnOK() {
    controllerSheet* sheet = dynamic_cast<controllerSheet*>(Sheet());
    if (sheet && sheet->m_lastVisited == kPageCommLun)
        sheet->ApplyFromPage({.resetOnSuccess = true, .refreshPages = true});
    RefreshFromModel();
}

}  // namespace kxm59
