// KxmWindow's application object and main frame: Kxm59Window's (its menus, the connection
// dialogs with the "KXM" device list and the network dialog's type matching, the restarts
// and the software load) with the one-port KXM controllers' engine.
#pragma once

#include <memory>
#include <string>

#include "window/kxm59/kxm59_app.h"

namespace kxm {

class CKxmFrame : public kxm59::CKxm59Frame {
public:
    CKxmFrame();
    // The family's composer: 200-second restarts, the allocation class, the mirrored cache.
    std::unique_ptr<kxwin::CCliCommand> MakeComposer() override;
    // The older generation's repaint (KxbWindow's).
    std::unique_ptr<kxwin::CViewUpdater> MakeViewUpdater() override;

protected:
    // The older generation's look-up object (KxbWindow's) with the family's wizard and sheets.
    std::unique_ptr<kxwin::CSubsystemHelper> MakeHelper() override;
    // Connect Serial's Cancel follows the connect routine's rule: a live connection stays.
    std::unique_ptr<kxwin::CConnectSerialDlg> MakeSerialDialog() override;
    // The family's connection object over Kxm59Window's transports.
    std::unique_ptr<kxwin::CSubsystemSession> MakeSession(kxwin::ConnectionType type, const std::string& connectionName,
                                                          const std::string& text) override;
    // "Controller Software Code Load/Patch" (134) as Kxm59Window shows it; a load that
    // closes other than with Cancel rescans.
    void RunSoftwareLoad() override;
};

// The application: Kxm59Window's resources (the wizard's last two pages its own, the older
// generation's sheet pages) with this program's profile, frame and view.
class CKxmApp : public kxm59::CKxm59App {
public:
    CKxmApp();

protected:
    std::unique_ptr<platform::ui::View> MakeView() override;
    std::unique_ptr<kxwin::CMainFrame> MakeMainFrame() override;
};

}  // namespace kxm
