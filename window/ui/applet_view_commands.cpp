// The main view's commands that change nothing on the controller: view modes, the pictures,
// Refresh, Locate, Properties, the security modes, Change View and Legend; and the rules
// every configuration command shares.
#include "platform/ui/effects.h"
#include "platform/viewctl/physical_view_control.h"
#include "window/command/subsystem_helper.h"
#include "window/ui/applet_app.h"
#include "window/ui/applet_view.h"
#include "window/ui/main_frame.h"
#include "window/ui/view_updater.h"

namespace kxwin {

namespace ui = platform::ui;
using platform::viewctl::deviceCell;

// ---------------------------------------------------------------- shared rules

bool CAppletView::Offline() const {
    // A missing frame counts as offline, so a command that returns on Offline() needs no separate
    // check for the frame.
    CMainFrame* frame = Frame();
    return !frame || frame->m_offline != 0;
}

// EnsureModifyAccess reports success as 0, which is turned into true here; without a session the
// answer is false.
bool CAppletView::ModifyAccess() {
    CSubsystemSession* session = Session();
    return session && session->EnsureModifyAccess() == 0;
}

// The result is null without a session or when the scan gives no model. Repaint accepts that null
// and falls back to Model().
CSubsystemModel* CAppletView::Rescan() {
    CSubsystemSession* session = Session();
    return session ? session->Scan() : nullptr;
}

void CAppletView::Repaint(CSubsystemModel* model) {
    CMainFrame* frame = Frame();
    if (!frame) return;
    if (!model) model = Model();
    frame->MakeViewUpdater()->UpdateViews(model);
}

// Cells come out ordered by port and then by target, both counted from 0. OnLocate depends on that
// order, because it recognises a repeated port by comparing it with the previous one only.
std::vector<std::pair<int, int>> CAppletView::TakenCells() {
    std::vector<std::pair<int, int>> cells;
    platform::viewctl::PhysicalViewControl* control = PhysicalView();
    if (!control) return cells;
    for (int p = 0; p < platform::viewctl::kPorts; ++p)
        for (int t = 0; t < platform::viewctl::kTargets; ++t) {
            const std::int32_t cell = deviceCell(p, t);
            const std::int32_t state = control->cellState(cell);
            // The exact state 0x10001 needs its own test: masked with 0x50000 it gives 0x10000, so
            // the mask alone would let it through. A state of 0x40000 passes both tests, and 0x1
            // fails the mask.
            if (state != 0x10001 && (state & 0x50000) != 0 && control->cellSelected(cell)) cells.emplace_back(p, t);
        }
    return cells;
}

std::vector<int> CAppletView::SelectedVirtualDiskRows() {
    std::vector<int> rows;
    ui::ListView& list = VirtualDiskList();
    // Starting from -1 makes the search include row 0; a negative result ends it, so an empty
    // selection gives an empty vector.
    for (int row = list.nextItem(-1, ui::LVNI_SELECTED); row >= 0; row = list.nextItem(row, ui::LVNI_SELECTED))
        rows.push_back(row);
    return rows;
}

// ---------------------------------------------------------------- view commands

int CAppletView::Refresh() {
    // The return value is 1 whether or not a scan took place, so callers can't read success from
    // it.
    OnRefresh();
    return 1;
}

// The title and the views change only after the scan has returned a model; a failed scan leaves
// the old picture standing.
void CAppletView::OnRefresh() {
    CMainFrame* frame = Frame();
    if (!frame || !frame->m_session) return;
    CSubsystemModel* model = frame->m_session->Scan();
    if (!model) return;
    frame->setText(frame->LiveWindowTitle());
    frame->MakeViewUpdater()->UpdateViews(model);
}

// The legend window is created on first use and then kept. A failed creation leaves
// m_legendCreated at 0, so the next command tries again; once it is set, the command only shows
// and activates the existing window.
void CAppletView::OnLegend() {
    if (!m_legendCreated) {
        if (!m_legend.Create(this)) {
            ui::messageBox(this, "Legend Window creation failed.", "Legend", ui::MB_OK | ui::MB_ICONWARNING);
            return;
        }
        m_legendCreated = 1;
        return;
    }
    m_legend.show(true);
    ui::activateWindow(&m_legend);
}

void CAppletView::OnChangeView() {
    CChangeViewDlg dialog(this);
    // Its OK takes the chosen view itself; Cancel leaves the view as it was.
    static_cast<void>(dialog.DoModal());
}

// At most one mode flag is true afterwards: index 2 sets m_modeDetails and clears the other three,
// while an index outside 0 to 3 clears all four.
void CAppletView::ViewMode(int index, int style) {
    SetListStyle(style);
    m_modeLarge = index == 0;
    m_modeSmall = index == 1;
    m_modeDetails = index == 2;
    m_modeList = index == 3;
}

// Both pictures are filled through FillPhysicalView; what tells them apart is the view file given
// to the updater, which therefore has to be set before the fill.
void CAppletView::ShowPicture(bool physical) {
    CAppletApp* app = CAppletApp::Get();
    CMainFrame* frame = Frame();
    if (!app || !frame) return;
    if (physical) app->SelectPhysicalView();
    auto updater = frame->MakeViewUpdater();
    updater->SetViewFile(physical ? app->m_physicalViewFile : app->m_gridViewFile);
    updater->FillPhysicalView(Model());
    if (!physical) app->SelectGridView();
    invalidate(true);
    frame->OnQueryNewPalette();
}

void CAppletView::OnViewGrid() { ShowPicture(false); }
void CAppletView::OnViewCabinet() { ShowPicture(true); }

// Without an application object the item is shown unchecked.
void CAppletView::OnUpdateViewCabinet(ui::CommandUpdate& u) {
    CAppletApp* app = CAppletApp::Get();
    u.setCheck(app && app->IsPhysicalViewSelected() ? 1 : 0);
}

namespace {
constexpr const char* kNothingToLocate = "No Virtual Disk or Device selected to locate.";
}

// Selected virtual disks take precedence over selected devices, and of several selected rows only
// the first is located. A first row with empty text ends the command without a message.
void CAppletView::OnLocate() {
    CSubsystemSession* session = Session();
    CSubsystemHelper* helper = Helper();
    CSubsystemModel* model = Model();
    if (Offline() || !session || !helper || !model) return;
    const std::vector<int> rows = SelectedVirtualDiskRows();
    if (!rows.empty()) {
        if (!VirtualDiskList().itemText(rows.front(), 0).empty()) session->Locate(UnitNameOfRow(rows.front()));
        return;
    }
    int lastPort = -1;
    bool taken = false;
    for (const auto& [p, t] : TakenCells()) {
        taken = true;
        // Only the first taken cell of each port is located: cells (0,1), (0,3) and (2,0) lead to
        // lookups for (0,1) and (2,0).
        if (p == lastPort) continue;
        lastPort = p;
        // Cells count ports from 0 while the lookup is given ports from 1, so cell (2,0) is asked
        // for as port 3, target 0. A negative index means no device was found and must not reach
        // the vector.
        const int d = helper->FindDeviceByPortTarget(p + 1, t);
        if (d >= 0) session->Locate(model->devices[static_cast<std::size_t>(d)].Get(helper->Profile().fields.deviceName));
    }
    // The test is on taken cells, not on devices found, so a selected cell without a device does
    // not bring up this message.
    if (!taken) ui::messageBox(this, kNothingToLocate, "Locate", ui::MB_OK | ui::MB_ICONWARNING);
}

// Works on the item recorded in the m_context fields rather than on the current selection.
// m_contextPort is passed on unchanged, so it must already count ports the way the lookup does,
// unlike the cells in OnLocate.
void CAppletView::OnLocateContext() {
    CSubsystemSession* session = Session();
    CSubsystemHelper* helper = Helper();
    CSubsystemModel* model = Model();
    if (Offline() || !session || !helper || !model) return;
    if (m_contextKind == kContextDevice) {
        const int d = helper->FindDeviceByPortTarget(m_contextPort, m_contextItem);
        if (d >= 0) session->Locate(model->devices[static_cast<std::size_t>(d)].Get(helper->Profile().fields.deviceName));
    } else if (m_contextKind == kContextVirtualDisk) {
        if (VirtualDiskList().itemText(m_contextItem, 0).empty())
            ui::messageBox(this, kNothingToLocate, "Locate", ui::MB_OK | ui::MB_ICONWARNING);
        else
            session->Locate(UnitNameOfRow(m_contextItem));
    }
}

// There is no Offline() test here, since only the helper is needed. For a virtual disk
// m_contextItem is a list row, and a row with empty text is ignored; for a device it is the
// target.
void CAppletView::OnProperties() {
    CSubsystemHelper* helper = Helper();
    if (!helper) return;
    switch (m_contextKind) {
    case kContextDevice:
        helper->ShowDeviceProperties(m_contextPort, m_contextItem);
        break;
    case kContextController:
        helper->ShowControllerProperties();
        break;
    case kContextVirtualDisk:
        if (!VirtualDiskList().itemText(m_contextItem, 0).empty())
            helper->ShowVirtualDiskProperties(UnitNameOfRow(m_contextItem));
        break;
    case kContextAssociation:
        helper->ShowAssociationProperties(AssociationList().itemText(m_contextItem, 0));
        break;
    default:
        break;
    }
}

void CAppletView::OnViewOnly() {
    CSubsystemSession* session = Session();
    if (Offline() || !session) return;
    // The current connection has to close before the session is validated again at the view-only
    // level; any result but 1 stops the change and is reported.
    if (session->Disconnect() == 1) {
        if (session->ValidatePassword("", 1))
            ui::messageBox(this, "View Only mode enabled.", "Security Mode", ui::MB_OK | ui::MB_ICONINFORMATION);
    } else {
        ui::messageBox(this, "Current Connection did not close.", "Security Mode", ui::MB_OK | ui::MB_ICONWARNING);
    }
}

// Success is the only outcome announced here; a refusal ends the command with no message from this
// method.
void CAppletView::OnMakeChanges() {
    if (Offline()) return;
    if (ModifyAccess())
        ui::messageBox(this, "Make Changes mode enabled.", "Security Mode", ui::MB_OK | ui::MB_ICONINFORMATION);
}

// The security commands are available only over an Agent connection, and without a frame they are
// disabled.
void CAppletView::OnUpdateSecurityMode(ui::CommandUpdate& u) {
    CMainFrame* frame = Frame();
    u.enable(frame && frame->m_connectionType == ConnectionType::Agent);
}

// New is disabled only when the application exists and was started by OLE; a missing application
// object leaves it enabled.
void CAppletView::OnUpdateNew(ui::CommandUpdate& u) {
    CAppletApp* app = CAppletApp::Get();
    u.enable(!(app && app->m_startedByOle));
}

}  // namespace kxwin
