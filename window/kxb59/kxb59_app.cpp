/*
 * Supplies the KXB59 objects to the shared applet framework through factory overrides. The
 * application registers its dialog resources when constructed and makes the frame and the view on
 * request; the frame in turn makes the session, helper, composer, view updater, status bar and
 * connection dialogs. A class name without kxwin in front means the one of this namespace, even
 * where the return type is a kxwin class of the same name.
 */
#include "window/kxb59/kxb59_app.h"

#include "window/kxb59/kxb59_command.h"
#include "window/kxb59/kxb59_controller_sheet.h"
#include "window/kxb59/kxb59_dialogs.h"
#include "window/kxb59/kxb59_profile.h"
#include "window/kxb59/kxb59_session.h"
#include "window/kxb59/kxb59_view.h"
#include "window/kxb59/kxb59_sheets.h"
#include "window/kxb59/kxb59_view_updater.h"
#include "window/kxb59/kxb59_wizard.h"
#include "window/ui/applet_app.h"
#include "window/ui/applet_globals.h"
#include "window/ui/applet_resources.h"

namespace kxb59 {

namespace {
// The status bar's one picture is the cache battery's (the last of the program-wide icons).
class CStatusBar : public kxwin::CIconStatusBar {
protected:
    // Pane 1 is the second entry of StatusIndicators, so a change of order there has to be
    // followed here.
    int IconOfPane(int pane) const override { return pane == 1 ? kxwin::g_statusIcons[3] : -1; }
};
}  // namespace

std::unique_ptr<kxwin::CIconStatusBar> CKxb59Frame::MakeStatusBar() { return std::make_unique<CStatusBar>(); }

std::unique_ptr<kxwin::CViewUpdater> CKxb59Frame::MakeViewUpdater() { return std::make_unique<CViewUpdater>(); }

// CHostPortCommands is made rather than its base CCliCommand, so that applying controller settings
// covers the host ports too.
std::unique_ptr<kxwin::CCliCommand> CKxb59Frame::MakeComposer() { return std::make_unique<CHostPortCommands>(*this); }

std::unique_ptr<kxwin::CSubsystemSession> CKxb59Frame::MakeSession(kxwin::ConnectionType type, const std::string& connectionName,
                                                              const std::string& text) {
    auto session = std::make_unique<CSubsystemSession>(Profile(), type, connectionName, text,
                                                       Profile().waits.serialReplySeconds, 0, 8, 0);
    // The session is given its frame before the caller receives it.
    session->SetFrame(this);
    return session;
}

std::unique_ptr<kxwin::CSubsystemHelper> CKxb59Frame::MakeHelper() { return std::make_unique<CAppletHelper>(*this); }

std::unique_ptr<kxwin::CConnectionSelectionDlg> CKxb59Frame::MakeSelectionDialog() {
    return std::make_unique<CConnectionSelectionDlg>();
}

std::unique_ptr<kxwin::CConnectSerialDlg> CKxb59Frame::MakeSerialDialog() { return std::make_unique<CConnectSerialDlg>(); }

std::vector<int> CKxb59Frame::StatusIndicators() const { return {0, kxwin::ID_INDICATOR_CAPS}; }

bool CKxb59Frame::UseDefaultViewFiles(const std::string& folder) {
    kxwin::CAppletApp* app = kxwin::CAppletApp::Get();
    const std::string grid = FindDefaultViewFile(folder, "Grid.def", "Error - No file %s found.");
    // Leaves before anything is changed, so without a grid file the view settings stay as they
    // were.
    if (grid.empty()) return false;
    app->SetPhysicalViewFile("");
    app->SetGridViewFile(grid);
    // Clears one flag bit and keeps the others: 7 becomes 5.
    app->m_viewFlags &= ~2L;
    return true;
}

CKxb59App::CKxb59App() : CKxm59App(kxb59Profile()) {
    // Registering in the constructor has the resources in place before the application can be
    // asked for its frame or view.
    RegisterWizardResources();
    RegisterSheetResources();
    RegisterControllerSheetResources();
}

std::unique_ptr<kxwin::CMainFrame> CKxb59App::MakeMainFrame() { return std::make_unique<CKxb59Frame>(); }

std::unique_ptr<platform::ui::View> CKxb59App::MakeView() { return std::make_unique<CKxb59View>(); }

}  // namespace kxb59
