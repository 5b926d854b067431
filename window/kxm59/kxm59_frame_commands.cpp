// Kxm59Window's frame commands on the controllers: which controller restarts, in which order, under
// which lock, and the controller software update.
#include "platform/base/ascii_text.h"
#include "platform/ui/effects.h"
#include "platform/viewctl/physical_view_control.h"
#include "window/command/cli_command.h"
#include "window/kxm59/kxm59_app.h"
#include "window/kxm59/kxm59_openers.h"
#include "window/ui/applet_resources.h"
#include "window/ui/applet_view.h"

namespace kxm59 {

namespace ui = platform::ui;
using platform::iequals;

namespace {
constexpr const char* kRestartTitle = "Controller Restart";
bool pairMode(const std::string& redundancy) { return iequals(redundancy, "dual") || iequals(redundancy, "multibus"); }
}  // namespace

CKxm59Frame::CKxm59Frame() {
    onCommand(kxwin::ID_RESTART, &CKxm59Frame::OnRestart);
    onCommand(kxwin::ID_RESTART_BOTH, &CKxm59Frame::OnRestartBoth);
    onUpdateCommand(kxwin::ID_RESTART_BOTH, &CKxm59Frame::OnUpdateRestartBoth);
    onCommand(kxwin::ID_CONTROLLER_SOFTWARE, &CKxm59Frame::OnControllerSoftwareUpdate);
    onUpdateCommand(kxwin::ID_CONTROLLER_SOFTWARE, &CKxm59Frame::OnUpdateControllerSoftwareUpdate);
}

void CKxm59Frame::OnControllerSoftwareUpdate() {
    if (IsOffline() || !m_session) return;
    if (m_session->GetType() == kxwin::ConnectionType::Serial) {
        ui::messageBox(this, "Controller Software Update not supported in SERIAL mode.", "Controller Software Update",
                       ui::MB_OK | ui::MB_ICONWARNING);
        return;
    }
    RunSoftwareLoad();
}

void CKxm59Frame::RunSoftwareLoad() {
    if (auto* helper = dynamic_cast<CAppletHelper*>(&GetHelper())) helper->UpdateControllerSoftware();
}

void CKxm59Frame::OnUpdateControllerSoftwareUpdate(ui::CommandUpdate& update) { update.enable(true); }

std::string CKxm59Frame::Redundancy() {
    if (!m_session) return {};
    const kxwin::CControllerRecord* self = m_session->GetModel().ThisController();
    return self ? self->Get("Controller_Redundancy") : std::string();
}

void CKxm59Frame::OnUpdateRestartBoth(ui::CommandUpdate& update) { update.enable(!iequals(Redundancy(), "single")); }

void CKxm59Frame::RescanAndRepaint() {
    if (kxwin::CSubsystemModel* model = m_session->Scan()) RepaintViews(*model);
}

std::unique_ptr<kxwin::CStatusDisplay> CKxm59Frame::AskAndOpenStatus(const std::string& what) {
    if (ui::messageBox(this,
                       "WARNING: Controller restart will temporarily take your " + what + " off line.  " +
                           "Are you sure you wish to restart your " + what + "?",
                       kRestartTitle, ui::MB_YESNO | ui::MB_ICONWARNING) != ui::IDYES)
        return nullptr;
    auto status = OpenStatusWindow();
    status->SetTitle("Please wait...");
    return status;
}

void CKxm59Frame::OnRestart() {
    if (IsOffline() || !m_session) return;
    if (m_session->EnsureModifyAccess() != 0) return;
    const int thisIndex = GetHelper().IsTopController("this");
    auto* view = dynamic_cast<kxwin::CAppletView*>(GetActiveView());
    platform::viewctl::PhysicalViewControl* cells = view ? view->PhysicalView() : nullptr;
    int selected = -1;
    if (cells && cells->cellSelected(0x50001)) selected = 0;
    else if (cells && cells->cellSelected(0x50002)) selected = 1;
    if (selected < 0) {
        ui::messageBox(this, "No controller is selected.  Please highlight the controller you wish to restart.",
                       kRestartTitle, ui::MB_OK | ui::MB_ICONWARNING);
        return;
    }
    auto status = AskAndOpenStatus("controller");
    if (!status) return;
    auto composer = MakeComposer();
    int result;
    if (RestartsSelectedController(Redundancy())) {
        status->SetStatus("Restarting Controller");
        result = selected == thisIndex ? composer->RestartThis() : composer->RestartOther();
    } else {
        kxwin::CSubsystemSession::ConfigLock lock(*m_session);
        if (!lock) return;
        result = composer->RestartThis();
    }
    if (result < 0) return;
    RescanAndRepaint();
}

bool CKxm59Frame::RestartsSelectedController(const std::string& redundancy) const { return pairMode(redundancy); }

void CKxm59Frame::OnRestartBoth() {
    if (IsOffline() || !m_session) return;
    if (m_session->EnsureModifyAccess() != 0) return;
    const bool both = pairMode(Redundancy());
    auto status = AskAndOpenStatus("controllers");
    if (!status) return;
    status->SetStatus("Restarting Controller");
    {
        kxwin::CSubsystemSession::ConfigLock lock(*m_session);
        if (!lock) return;
        auto composer = MakeComposer();
        RestartBoth(*composer, *status, both);
    }
    RescanAndRepaint();
}

void CKxm59Frame::RestartBoth(kxwin::CCliCommand& composer, kxwin::CStatusDisplay& status, bool pair) {
    RestartControllers(composer, status, pair);
}

}  // namespace kxm59
