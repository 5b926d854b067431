// Kxm59Window's frame commands on the controllers: when "Restart &Both" is enabled, and the
// controller software update.
#include "platform/base/ascii_text.h"
#include "platform/ui/effects.h"
#include "window/kxm59/kxm59_app.h"
#include "window/kxm59/kxm59_openers.h"
#include "window/ui/applet_resources.h"

namespace kxm59 {

namespace ui = platform::ui;
using platform::iequals;

CKxm59Frame::CKxm59Frame() {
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

// Enabled also before a connection is made (the shared rule wants one).
void CKxm59Frame::OnUpdateRestartBoth(ui::CommandUpdate& update) { update.enable(!iequals(Redundancy(), "single")); }

}  // namespace kxm59
