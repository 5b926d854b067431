/*
 * Runs the modal property sheet for controller settings, whose pages read current values from the
 * session's model and share the sheet's pending edits: two controller records, a list of host
 * connection changes and an autospare text. Showing a page sets its bit in a visited mask, and
 * that mask later decides which pages are refreshed. Applying goes from a page through
 * ApplyFromPage to ApplyChanges, which sends the edits through one command composer. The result
 * then decides whether the model is rescanned, the views updated, and the pages refreshed or the
 * edits reset, in that order.
 */
#include "window/ui/controller_sheet.h"

#include <optional>

#include "platform/base/ascii_text.h"
#include "platform/ui/effects.h"
#include "window/command/subsystem_helper.h"
#include "window/profile/program_profile.h"
#include "window/ui/applet_help.h"
#include "window/ui/applet_helper.h"
#include "window/ui/applet_resources.h"
#include "window/ui/applet_app.h"
#include "window/ui/main_frame.h"
#include "window/ui/view_updater.h"

namespace kxwin {

namespace ui = platform::ui;
using platform::iequals;

namespace {

// The sheet and its pages edit records of the running application's layouts.
const ModelLayouts& layouts() { return *CAppletApp::RunningProfile().layouts; }

CControllerRecord freshController() { return CControllerRecord(*layouts().controller); }
// Needs a profile that has a host connection layout; freshHostConnections() tests for one before
// it calls this.
CHostConnectionRecord freshHostConnection() { return CHostConnectionRecord(*layouts().hostConnection); }

// Null when there is no main frame or no session, so callers test the result before they read from
// it.
CSubsystemModel* currentModel() {
    CMainFrame* frame = CMainFrame::Get();
    return frame && frame->m_session ? &frame->m_session->GetModel() : nullptr;
}

// One empty copy per host connection of the model; none for a family whose controllers
// keep no host connections (its profile has no layout for them).
std::vector<CHostConnectionRecord> freshHostConnections() {
    CSubsystemModel* model = currentModel();
    const std::size_t n = model ? model->hostConnections.size() : 0;
    if (n == 0 || !layouts().hostConnection) return {};
    return std::vector<CHostConnectionRecord>(n, freshHostConnection());
}

}  // namespace

// ---------------------------------------------------------------- the sheet

controllerSheet::controllerSheet(int captionStringId, ui::Window* parent, int firstPage)
    : PropertySheet(captionStringId, parent, firstPage),
      m_records(std::make_unique<EditRecords>(EditRecords{freshController(), freshController()})),
      m_hostChanges(freshHostConnections()) {
    // Without a main frame the composer stays empty, and ApplyChanges() then returns 0 without
    // sending.
    if (CMainFrame* frame = CMainFrame::Get()) m_command = frame->MakeComposer();
}

controllerSheet::~controllerSheet() = default;

bool controllerSheet::OnInitDialog() {
    // Seeding comes first, so the family and redundancy are in the record before the base class
    // starts the dialog.
    SeedFromModel();
    return PropertySheet::OnInitDialog();
}

// Copies just these two fields, and just into this controller's record; the other record stays
// fresh. With no model or no first controller, nothing is seeded.
void controllerSheet::SeedFromModel() {
    CSubsystemModel* model = currentModel();
    const CControllerRecord* first = model ? model->ThisController() : nullptr;
    if (!first) return;
    ThisRecord().Set("Controller_Family", first->Get("Controller_Family"));
    ThisRecord().Set("Controller_Redundancy", first->Get("Controller_Redundancy"));
}

void controllerSheet::ResetRecords() {
    m_records = std::make_unique<EditRecords>(EditRecords{freshController(), freshController()});
    m_visitedPages = 0;
    // Must follow the replacement of the records, or the seeded fields would be lost with the old
    // ones.
    SeedFromModel();
    m_hostChanges = freshHostConnections();
}

CHostConnectionRecord& controllerSheet::HostChange(std::size_t i) {
    // Grows the list on demand: with 2 entries and i = 4 it becomes 5 long, entries 2 to 4 being
    // fresh. Growth can move the entries, so a reference from an earlier call must not be kept
    // across a later one.
    if (i >= m_hostChanges.size()) m_hostChanges.resize(i + 1, freshHostConnection());
    return m_hostChanges[i];
}

CControllerPage* controllerSheet::PageWithBit(unsigned bit) const {
    for (int i = 0; i < pageCount(); ++i)
        if (auto* p = dynamic_cast<CControllerPage*>(page(i)); p && p->VisitedBit() == bit) return p;
    return nullptr;
}

// Pages not yet visited or not created are skipped, as is a page whose bit is not in this list.
void controllerSheet::RefreshPages() {
    for (unsigned bit : {kVisitedGeneral, kVisitedHostPorts, kVisitedCache, kVisitedCommLun, kVisitedConnections}) {
        if (!(m_visitedPages & bit)) continue;
        if (CControllerPage* p = PageWithBit(bit); p && p->isCreated()) p->RefreshFromModel();
    }
}

// Returns 0 when a precondition fails and nothing is sent, -1 when the configuration lock is
// refused, and otherwise the result of the chain or of the default command.
int controllerSheet::ApplyChanges(bool withHostChanges, const ApplyChain& chain) {
    CMainFrame* frame = CMainFrame::Get();
    if (!m_command || !frame || !frame->m_session || frame->IsOffline()) return 0;
    // Only a change made with modify access marks a page: without one there is nothing the
    // user may send.
    if (!applyEnabled()) return 0;
    int result;
    {
        // The inner block limits the lock to the sending: it is released before the pages are
        // told. Where the profile asks for no lock, the optional stays empty and the sending goes
        // ahead.
        std::optional<CSubsystemSession::ConfigLock> lock;
        if (frame->Profile().controllerSheetTakesConfigLock) {
            lock.emplace(*frame->m_session);
            // A refused lock was shown by the connection object.
            if (!*lock) return -1;
        }
        const std::string autospare = m_pendingAutospare;
        CCliCommand::ConnectionChanges* changes = withHostChanges ? &m_hostChanges : nullptr;
        result = chain ? chain(*m_command, {&ThisRecord(), &OtherRecord()}, autospare, changes)
                       : m_command->ApplyControllerSettings({&ThisRecord(), &OtherRecord()}, autospare, changes);
    }
    // Only a result of 1 is announced, and then to each created controller page, visited or not.
    if (result == 1)
        for (int i = 0; i < pageCount(); ++i)
            if (auto* p = dynamic_cast<CControllerPage*>(page(i)); p && p->isCreated()) p->OnChangesSent();
    return result;
}

int controllerSheet::ApplyFromPage(const ApplyRow& row, const std::function<void()>& reload) {
    CMainFrame* frame = CMainFrame::Get();
    if (!frame) return 0;
    std::unique_ptr<CViewUpdater> updater = frame->MakeViewUpdater();
    const int result = ApplyChanges(row.withHostChanges, row.chain);
    // With failureCounts set, -1 leads to the rescan just as 1 does; without it only 1 does. A
    // result of 0 never gets here, so the pending autospare text is kept.
    if (row.failureCounts ? result != 0 : result == 1) {
        m_pendingAutospare.clear();
        CSubsystemModel* model = frame->m_session ? frame->m_session->Scan() : nullptr;
        // Runs after the rescan, so the page reloads from what the session now holds, even if the
        // scan returned no model.
        if (reload) reload();
        // A rescan that gives no model leaves the views as they were.
        if (model) updater->UpdateViews(model);
        // This also clears the visited bits, so RefreshPages() below then finds no page to
        // refresh. A row that needs both uses resetAfter, which resets once the refresh is done.
        if (row.resetOnSuccess) ResetRecords();
    }
    // A result of 0 still refreshes; only -1 needs refreshOnFailure as well.
    if (row.refreshPages && (result != -1 || row.refreshOnFailure)) RefreshPages();
    if (row.resetAfter) ResetRecords();
    return result;
}

// The page on which OK or Apply is pressed counts as shown: a pass clears the bits, and a
// second change made on the same page would otherwise be sent by no page and lost.
void controllerSheet::MarkActivePageShown() {
    if (auto* p = dynamic_cast<CControllerPage*>(activePage())) m_visitedPages |= p->VisitedBit();
}

void controllerSheet::OnOK() {
    MarkActivePageShown();
    PropertySheet::OnOK();
}

bool controllerSheet::OnNotify(ui::Notification& n) {
    if (n.code == ui::BN_CLICKED && n.controlId == ui::ID_APPLY_NOW) MarkActivePageShown();
    return PropertySheet::OnNotify(n);
}

bool controllerSheet::OnHelpInfo() {
    // The same help topic opens whichever page is active.
    openWindowHelp(IDD_CONTROLLER_GENERAL);
    return true;
}

// ---------------------------------------------------------------- what the pages share

CControllerPage::CControllerPage(int templateId, unsigned visitedBit)
    : PropertyPage(templateId), m_visitedBit(visitedBit), m_none(freshController()) {}

bool CControllerPage::OnInitDialog() {
    // While the guard lives, MarkModified() and OnSwitchClicked() return at once, so filling the
    // controls does not count as a user's edit.
    Filling filling(m_filling);
    return PropertyPage::OnInitDialog();
}

bool CControllerPage::OnSetActive() {
    if (controllerSheet* sheet = Sheet()) sheet->m_visitedPages |= m_visitedBit;
    // Shown again, the page's members go back into its edits.
    Filling filling(m_filling);
    return PropertyPage::OnSetActive();
}

controllerSheet* CControllerPage::Sheet() const { return dynamic_cast<controllerSheet*>(sheet()); }
CMainFrame* CControllerPage::Frame() const { return CMainFrame::Get(); }
CSubsystemSession* CControllerPage::Session() const {
    CMainFrame* frame = Frame();
    return frame ? frame->m_session.get() : nullptr;
}
CSubsystemHelper* CControllerPage::Helper() const {
    CMainFrame* frame = Frame();
    return frame ? &frame->GetHelper() : nullptr;
}
CSubsystemModel* CControllerPage::Model() const { return currentModel(); }

// Falls back to the page's own empty record, so callers can read fields without testing for a
// controller.
const CControllerRecord& CControllerPage::First() const {
    CSubsystemModel* model = Model();
    const CControllerRecord* c = model ? model->ThisController() : nullptr;
    return c ? *c : m_none;
}

const CControllerRecord& CControllerPage::Second() const {
    CSubsystemModel* model = Model();
    // The count is tested first: with a count of 1 the empty record is returned without asking for
    // the other controller.
    const CControllerRecord* c = model && model->controllerCount >= 2 ? model->OtherController() : nullptr;
    return c ? *c : m_none;
}

// Makes the same tests as Second(), letting callers tell a real second controller from the empty
// record.
bool CControllerPage::HasSecond() const {
    CSubsystemModel* model = Model();
    return model && model->controllerCount >= 2 && model->OtherController();
}

// Judged by the first controller alone and without regard to case: a "Single" redundancy or a
// "BAD" status gives false, even when the model holds two controllers.
bool CControllerPage::PairShown() const {
    return !iequals(First().Get("Controller_Redundancy"), "single") && !iequals(First().Get("Controller_Status"), "bad");
}

void CControllerPage::SetHeadings(int firstId, int secondId) {
    CSubsystemHelper* helper = Helper();
    // Only 0 puts "Top controller:" on firstId. Any other value, including the -1 used when there
    // is no helper, puts it on secondId and "Bottom controller:" on firstId.
    const int top = helper ? helper->IsTopController(First().Get("Controller_Object")) : -1;
    setItemText(top != 0 ? secondId : firstId, "Top controller:");
    setItemText(top != 0 ? firstId : secondId, "Bottom controller:");
}

void CControllerPage::MarkModified() {
    if (m_filling) return;
    CSubsystemSession* session = Session();
    // EnsureModifyAccess() returns 0 when access is granted; otherwise the page stays unmarked.
    if (session && session->EnsureModifyAccess() == 0) SetModified(true);
}

void CControllerPage::OnSwitchClicked(int id, const std::string& warningWhenCleared, const std::string& title) {
    if (m_filling) return;
    CSubsystemSession* session = Session();
    if (!session || session->EnsureModifyAccess() != 0) return;
    // The warning only informs: it has just an OK button, and the page is marked modified whether
    // the switch was set or cleared.
    if (button(id).checked() == 0) ui::messageBox(nullptr, warningWhenCleared, title, ui::MB_OK | ui::MB_ICONWARNING);
    SetModified(true);
}

void CControllerPage::Show(int id, std::string& member, const std::string& value) {
    member = value;
    setItemText(id, value);
}

void CControllerPage::Refuse(int id, const std::string& text, const std::string& title, int selStart, int selEnd) {
    CMainFrame* frame = CMainFrame::Get();
    const bool owned = frame && frame->Profile().pageWarningsOwnedByPage;
    // The box comes before the selection and focus calls, so the user returns to the refused field
    // with the given range selected.
    ui::messageBox(owned ? this : nullptr, text, title, ui::MB_OK | ui::MB_ICONWARNING);
    ui::Edit& field = edit(id);
    field.setSel(selStart, selEnd);
    field.setFocus();
}

// ---------------------------------------------------------------- the opener

void CAppletHelper::ShowControllerProperties() {
    controllerSheet sheet(IDS_PROPERTIES_CAPTION, nullptr, 0);
    sheet.SetTitle("Controller", ui::kPropTitle);
    // The sheet is given the addresses of these local pages, so they must live until DoModal()
    // returns.
    CGenralPage general;
    C48HostportPage hostPorts;
    CControllerCache cache;
    CControllerSettings commLun;
    KXRConnectPage connections;
    CKXRBatteryPage battery;
    sheet.AddPage(&general);
    sheet.AddPage(&hostPorts);
    sheet.AddPage(&cache);
    const CControllerRecord* first = CurrentModel().ThisController();
    const std::string family = first ? first->Get("Controller_Family") : std::string();
    // For other families this page is built but never added, so PageWithBit() finds nothing for it
    // and a refresh passes it by.
    if (iequals(family, "48") || iequals(family, "59")) sheet.AddPage(&commLun);
    sheet.AddPage(&connections);
    sheet.AddPage(&battery);
    // The sheet's pages send their changes themselves as they are applied.
    static_cast<void>(sheet.DoModal());
}

}  // namespace kxwin
