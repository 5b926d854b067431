// The sheet's one apply and the General page.
#include "window/kxb59/kxb59_controller_sheet.h"

#include <memory>

#include "platform/base/ascii_text.h"
#include "window/kxb59/ids/kxb_general_ids.h"
#include "window/ui/main_frame.h"
#include "window/ui/view_updater.h"

namespace kxb59 {

namespace ui = platform::ui;

void controllerSheet::SendFromPage(int pageNumber) {
    if (m_lastVisited != pageNumber) return;
    kxwin::CMainFrame* frame = kxwin::CMainFrame::Get();
    if (!frame) return;
    std::unique_ptr<kxwin::CViewUpdater> updater = frame->MakeViewUpdater();
    const int result = ApplyChanges(false);
    // A failed host port or cache change is rescanned too: the views show what went through.
    if (pageNumber == kxm59::kPageGeneral ? result > 0 : result != 0) {
        ResetRecords();
        if (pageNumber == kxm59::kPageGeneral || pageNumber == kxm59::kPageCache) m_pendingAutospare.clear();
        kxwin::CSubsystemModel* model = frame->m_session ? frame->m_session->Scan() : nullptr;
        if (model) updater->UpdateViews(model);
    } else if (pageNumber == kxm59::kPageGeneral && result == -1) {
        // The General page keeps its change for another try. The records are written again
        // at each OK or Apply from what the page shows, so it goes on showing the user's values.
        return;
    }
    RefreshPages();
}

void controllerSheet::OnOK() {
    ResetRecords();
    kxm59::controllerSheet::OnOK();
}

bool controllerSheet::OnNotify(ui::Notification& n) {
    if (n.code == ui::BN_CLICKED && n.controlId == ui::ID_APPLY_NOW) ResetRecords();
    return kxm59::controllerSheet::OnNotify(n);
}

void controllerSheet::RefreshPages() {
    for (int i = 0; i < pageCount(); ++i)
        if (auto* p = dynamic_cast<kxwin::CControllerPage*>(page(i)); p && p->isCreated()) p->RefreshFromModel();
}

// ---------------------------------------------------------------- General

CGenralPage::CGenralPage() : CSendsOnce(kxm59::kPageGeneral) {
    onNotify(kxb_general_ids::IDC_CLUSTER, ui::BN_CLICKED, [this](ui::Notification&) { MarkModified(); });
}

void CGenralPage::DoDataExchange(ui::DataExchange& dx) {
    dx.text(kxb_general_ids::IDC_TIME, m_time);
    dx.text(kxb_general_ids::IDC_DATE, m_date);
}

void CGenralPage::RefreshFamilyFields(const kxwin::CControllerRecord& first) {
    // The parser names a multibus pair "multibus": it is the word's beginning that counts.
    const std::string& redundancy = first.Get("Controller_Redundancy");
    setItemText(kxb_general_ids::IDC_CONFIGURED_FOR, redundancy == "dual"                 ? "dual-redundancy"
                      : redundancy.rfind("multi", 0) == 0 ? "multibus failover"
                                                           : "single controller");
    const std::string& cluster = first.Get("Controller_Cluster");
    if (platform::iequals(cluster, "disable")) button(kxb_general_ids::IDC_CLUSTER).setCheck(0);
    else if (platform::iequals(cluster, "enable")) button(kxb_general_ids::IDC_CLUSTER).setCheck(1);
}

void CGenralPage::TakeFamilyFields(const kxwin::CControllerRecord& first, kxwin::CControllerRecord& record) {
    std::string cluster;
    kxwin::CSubsystemHelper::GetCheckChange(first.Get("Controller_Cluster"), button(kxb_general_ids::IDC_CLUSTER), cluster);
    if (!cluster.empty()) record.Set("Controller_Cluster", cluster);
}

}  // namespace kxb59
