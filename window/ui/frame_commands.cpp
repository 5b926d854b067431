// The main frame's commands on the controllers as a whole: restarting one controller or both,
// updating controller software, adding a remote copy set or an association; the rules that
// enable them, and the physical view's palette.
#include <memory>

#include "platform/base/ascii_text.h"
#include "platform/ui/effects.h"
#include "platform/viewctl/physical_view_control.h"
#include "window/command/cli_command.h"
#include "window/ui/association_dialogs.h"
#include "window/ui/applet_resources.h"
#include "window/ui/applet_view.h"
#include "window/ui/code_load_dlg.h"
#include "window/ui/main_frame.h"
#include "window/ui/remote_copy_dialogs.h"
#include "window/ui/view_updater.h"

namespace kxwin {

namespace ui = platform::ui;
using platform::iequals;

namespace {

// Shared title of the confirmation and of the warning that no controller is selected.
constexpr const char* kRestartTitle = "Controller Restart";
constexpr const char* kPleaseWait = "Please wait...";
// A model holds at most this many remote copy sets.
constexpr std::size_t kMostRemoteCopySets = 12;

// Case is ignored, and whatever is neither "dual" nor "multibus" counts as no pair, including the
// empty string Redundancy gives when it finds no controller record.
bool isPair(const std::string& redundancy) { return iequals(redundancy, "dual") || iequals(redundancy, "multibus"); }

}  // namespace

// ID_RESTART gets no enabling rule here, so OnRestartController itself checks for a session,
// access and a selected controller. For ID_ASSOCIATION_DELETE only the enabling rule is mapped
// here.
void CMainFrame::MapFrameCommands() {
    onCommand(ID_RESTART, &CMainFrame::OnRestartController);
    onCommand(ID_RESTART_BOTH, &CMainFrame::OnRestartBoth);
    onCommand(ID_CONTROLLER_SOFTWARE, &CMainFrame::OnControllerSoftware);
    onCommand(ID_ADD_REMOTE_COPY_SET, &CMainFrame::OnAddRemoteCopySet);
    onCommand(ID_ADD_ASSOCIATION, &CMainFrame::OnAddAssociation);
    onUpdateCommand(ID_CONTROLLER_SOFTWARE, [this](ui::CommandUpdate& u) { OnUpdateControllerSoftware(u); });
    onUpdateCommand(ID_RESTART_BOTH, [this](ui::CommandUpdate& u) { OnUpdateRestartBoth(u); });
    onUpdateCommand(ID_ADD_REMOTE_COPY_SET, [this](ui::CommandUpdate& u) { OnUpdateAddRemoteCopySet(u); });
    onUpdateCommand(ID_ADD_ASSOCIATION, [this](ui::CommandUpdate& u) { OnUpdateAddAssociation(u); });
    onUpdateCommand(ID_ASSOCIATION_DELETE, [this](ui::CommandUpdate& u) { OnUpdateDeleteAssociation(u); });
    onUpdateCommand(ui::ID_VIEW_TOOLBAR, [this](ui::CommandUpdate& u) { OnUpdateViewToolbar(u); });
    onMessage(ui::WM_QUERYNEWPALETTE, &CMainFrame::OnQueryNewPaletteMessage);
    onMessage(ui::WM_PALETTECHANGED, &CMainFrame::OnPaletteChanged);
    onMessage(ui::WM_PAINT, &CMainFrame::OnPaint);
}

// Null means either no session or a scan that gave no model; the views then keep what they showed.
// OnControllerSoftware relies on that null to decide whether to scan again.
CSubsystemModel* CMainFrame::RescanAndRepaint() {
    if (!m_session) return nullptr;
    CSubsystemModel* model = m_session->Scan();
    if (model) RepaintViews(*model);
    return model;
}

int CMainFrame::SelectedControllerIndex() {
    // The cast gives null for a missing active view as well as for a view of another class, and
    // both end in -1 below.
    auto* view = dynamic_cast<CAppletView*>(GetActiveView());
    platform::viewctl::PhysicalViewControl* picture = view ? view->PhysicalView() : nullptr;
    if (!picture) return -1;
    // Cell 1 is asked first, so it wins if both cells are selected.
    if (picture->cellSelected(platform::viewctl::kControllerCell1)) return 0;
    if (picture->cellSelected(platform::viewctl::kControllerCell2)) return 1;
    return -1;
}

// ---------------------------------------------------------------- restarts

std::string CMainFrame::Redundancy() const {
    // Without a session or a record for this controller the answer is an empty string, which
    // callers can compare without a check of their own.
    const CControllerRecord* self = m_session ? m_session->GetModel().ThisController() : nullptr;
    return self ? self->Get("Controller_Redundancy") : std::string();
}

// Asks first and opens the status window only after a Yes; any other answer gives null, and
// callers must then stop. The caller owns the window and keeps it for as long as it holds the
// pointer.
std::unique_ptr<CStatusDisplay> CMainFrame::AskRestartAndOpenStatus(const std::string& what) {
    if (ui::messageBox(this,
                       "WARNING: Controller restart will temporarily take your " + what + " off line.  " +
                           "Are you sure you wish to restart your " + what + "?",
                       kRestartTitle, ui::MB_YESNO | ui::MB_ICONWARNING) != ui::IDYES)
        return nullptr;
    std::unique_ptr<CStatusDisplay> status = OpenStatusWindow();
    status->SetTitle(kPleaseWait);
    return status;
}

// Uses m_session unchecked, so callers must have tested it, as both restart handlers do. The
// frame's profile chooses which of the two ways repaints the views; a scan without a model leaves
// them untouched.
void CMainFrame::RepaintAfterRestart() {
    CSubsystemModel* model = m_session->Scan();
    if (!model) return;
    if (Profile().traits.frame.restartRepaintTakesSelectedView) RepaintViews(*model);
    else MakeViewUpdater()->UpdateViews(model);
}

void CMainFrame::OnRestartController() {
    if (m_offline || !m_session) return;
    // Anything but 0 means that modify access was not granted, and the command ends before any
    // question is asked.
    if (m_session->EnsureModifyAccess() != 0) return;
    const int top = GetHelper().IsTopController("this");
    const int selected = SelectedControllerIndex();
    // A selection is demanded even where the restart further down goes to this controller
    // whichever cell is highlighted.
    if (selected < 0) {
        ui::messageBox(this, "No controller is selected.  Please highlight the controller you wish to restart.",
                       kRestartTitle, ui::MB_OK | ui::MB_ICONWARNING);
        return;
    }
    std::unique_ptr<CStatusDisplay> status = AskRestartAndOpenStatus("controller");
    if (!status) return;
    std::unique_ptr<CCliCommand> composer = MakeComposer();
    int result = 0;
    if (RestartsSelectedController()) {
        status->SetStatus("Restarting Controller");
        // The picture's index is compared with top as a plain number. If both are 1, this
        // controller restarts; if selected is 0 and top is 1, the other one does.
        result = selected == top ? composer->RestartThis() : composer->RestartOther();
    } else {
        // The lock lives only in this branch, so it is gone before RepaintAfterRestart scans the
        // controllers.
        CSubsystemSession::ConfigLock lock(*m_session);
        if (!lock) return;
        result = composer->RestartThis();
    }
    // A negative result is a failure and skips the rescan; 0 and above go on to repaint. The
    // status window goes away with its pointer on either path.
    if (result < 0) return;
    RepaintAfterRestart();
}

// Decides whether the highlighted cell matters. With dualOnly, a "multibus" pair answers false,
// and OnRestartController then restarts this controller under the lock; in other modes "dual" and
// "multibus" both answer true.
bool CMainFrame::RestartsSelectedController() {
    const std::string redundancy = Redundancy();
    if (Profile().traits.frame.restartsSelectedIn == SelectedRestartModes::dualOnly) return iequals(redundancy, "dual");
    return isPair(redundancy);
}

void CMainFrame::OnRestartBoth() {
    if (m_offline || !m_session) return;
    if (m_session->EnsureModifyAccess() != 0) return;
    // Read before the question and the restart, so the choice rests on the model as it stood when
    // the command began.
    const bool pair = isPair(Redundancy());
    std::unique_ptr<CStatusDisplay> status = AskRestartAndOpenStatus("controllers");
    if (!status) return;
    status->SetStatus("Restarting Controller");
    {
        // The inner block ends the lock's life before the rescan below. If the lock is not
        // obtained, nothing is restarted or repainted.
        CSubsystemSession::ConfigLock lock(*m_session);
        if (!lock) return;
        RestartControllers(*MakeComposer(), *status, pair);
    }
    RepaintAfterRestart();
}

// Restarts the other controller first, with one retry, and this one last. Two failures in a row
// return early, so this controller then stays up. Without a pair only this controller restarts.
// Nothing is reported back, so OnRestartBoth repaints in either case.
void CMainFrame::RestartControllers(CCliCommand& composer, CStatusDisplay& status, bool both) {
    if (both) {
        status.SetStatus("Restarting Other Controller");
        int result = composer.RestartOther();
        if (result < 0) {
            status.SetStatus("Failed Restarting trying again");
            result = composer.RestartOther();
        }
        if (result < 0) {
            status.SetStatus("Error: " + std::to_string(result) + " Restarting This Controller");
            return;
        }
    }
    status.SetStatus("Restarting This Controller");
    composer.RestartThis();
}

// ---------------------------------------------------------------- software update

void CMainFrame::OnControllerSoftware() {
    if (!m_session) return;
    // This scan tests whether the controller answers, for example after a restart, and also
    // refreshes the model before the dialog opens.
    if (!m_session->Scan()) {
        ui::messageBox(this, "Controller restart not complete.", "Controller Not Ready",
                       ui::MB_OK | ui::MB_ICONWARNING);
        return;
    }
    CCodeLoadDlg dialog(*m_session, this);
    if (dialog.DoModal() == ui::IDCANCEL) return;
    // A scan right after the update may find no model, so it is tried once more; a second null
    // leaves the views as they were.
    if (!RescanAndRepaint()) RescanAndRepaint();
}

// ---------------------------------------------------------------- remote copy and associations

void CMainFrame::OnAddRemoteCopySet() {
    // The session test must come first, because the access request goes through the session
    // pointer.
    if (!m_session || m_session->EnsureModifyAccess() != 0) return;
    // The dialog object is built before it is shown so that it can be asked for candidates; any
    // answer but 1 ends the command without a message.
    CAddRemoteCopySetDlg dialog(this);
    // The dialog sends the new set itself and shows the controller's refusal.
    if (dialog.HasInitiatorCandidates() == 1) static_cast<void>(dialog.DoModal());
}

void CMainFrame::OnAddAssociation() {
    if (!m_session || m_session->EnsureModifyAccess() != 0) return;
    // Counted before the dialog runs, since the comparison at the end needs the old number.
    const long before = static_cast<long>(m_session->GetModel().associations.size());
    CAddAssociationDlg dialog(this);
    // The dialog sends the association itself; the model tells what it holds now.
    if (dialog.HasAvailableRemoteCopySets() == 1) static_cast<void>(dialog.DoModal());
    // The session is tested again after the modal dialog, and -1 stands for its loss. Going from 0
    // to 1 association updates the window, 2 to 3 does not, and 3 to -1 does, because -1 counts as
    // having none.
    const long after = m_session ? static_cast<long>(m_session->GetModel().associations.size()) : -1;
    // The main view shows its association list only while there are associations.
    if ((before == 0) != (after <= 0)) updateWindow();
}

// ---------------------------------------------------------------- update rules

void CMainFrame::OnUpdateControllerSoftware(ui::CommandUpdate& u) {
    // Software updates are not offered over a serial connection.
    u.enable(m_session && m_session->GetType() != ConnectionType::Serial);
}

// Wider than isPair: everything except "single" enables the command, and OnRestartBoth restarts
// only this controller when there is no pair.
void CMainFrame::OnUpdateRestartBoth(ui::CommandUpdate& u) { u.enable(m_session && !iequals(Redundancy(), "single")); }

void CMainFrame::OnUpdateAddRemoteCopySet(ui::CommandUpdate& u) {
    if (!m_session) return u.enable(false);
    const CSubsystemModel& model = m_session->GetModel();
    const CControllerRecord* first = model.ThisController();
    // With no record for this controller, node is false and the command stays disabled.
    const bool node = first && !iequals(first->Get("Controller_Remote_Copy_Node"), "none");
    // With 11 sets there is room for one more; with 12 the command is disabled. The parentless
    // dialog is never shown, only asked for candidates, and it comes last so that it is built only
    // once the simpler tests pass.
    u.enable(node && model.remoteCopySets.size() < kMostRemoteCopySets &&
             CAddRemoteCopySetDlg(nullptr).HasInitiatorCandidates() == 1);
}

void CMainFrame::OnUpdateAddAssociation(ui::CommandUpdate& u) {
    // The order matters here too: the helper is asked only with a session, and the temporary
    // dialog is built only for that firmware type.
    u.enable(m_session && GetHelper().IsFirmwareTypeP() == 1 &&
             CAddAssociationDlg(nullptr).HasAvailableRemoteCopySets() == 1);
}

void CMainFrame::OnUpdateDeleteAssociation(ui::CommandUpdate& u) {
    u.enable(m_session && GetHelper().IsFirmwareTypeP() == 1 && !m_session->GetModel().associations.empty());
}

void CMainFrame::OnUpdateViewToolbar(ui::CommandUpdate& u) {
    m_toolBar.invalidate(true);
    u.enable(true);
    u.setCheck(0);
}

// ---------------------------------------------------------------- palette

int CMainFrame::RealizeViewPalette(bool background) {
    if (!m_palette || !m_palette->isCreated()) return 0;
    // Repaints only if realizing changed some palette entries. The 1 returned below means that a
    // palette exists, not that anything changed.
    if (m_palette->realize(text(), background) > 0) invalidate(true);
    return 1;
}

// The same foreground request as the message handler below, with the answer as a bool.
bool CMainFrame::OnQueryNewPalette() { return RealizeViewPalette(false) != 0; }

ui::LParam CMainFrame::OnQueryNewPaletteMessage(ui::WParam, ui::LParam) { return RealizeViewPalette(false); }

ui::LParam CMainFrame::OnPaletteChanged(ui::WParam changedBy, ui::LParam) {
    // Realizing a palette can itself send this message, so the frame ignores its own changes;
    // answering them could go on without end. For other windows' changes it realizes in the
    // background.
    if (reinterpret_cast<ui::Window*>(changedBy) != this) RealizeViewPalette(true);
    return 0;
}

ui::LParam CMainFrame::OnPaint(ui::WParam, ui::LParam) { return 0; }

}  // namespace kxwin
