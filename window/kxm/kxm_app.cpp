/*
 * Fits KxmWindow's own parts into the Kxm59 frame and application by overriding their factory
 * methods. The application registers its dialog templates while it is constructed and later makes
 * the frame and the view. The frame in turn makes the session, look-up object, composer, repainter
 * and serial dialog. The look-up object and the composer are given the frame itself, so it has to
 * outlive them.
 */
#include "window/kxm/kxm_app.h"

#include "platform/ui/effects.h"
#include "window/classic/classic_load_config_dlg.h"
#include "window/classic/classic_view_updater.h"
#include "window/kxb59/kxb59_dialogs.h"
#include "window/kxm/kxm_command.h"
#include "window/kxm/kxm_config_file.h"
#include "window/kxm/kxm_helper.h"
#include "window/kxm/kxm_profile.h"
#include "window/kxm/kxm_session.h"
#include "window/kxm/kxm_sheets.h"
#include "window/kxm/kxm_view.h"
#include "window/kxm/kxm_wizard.h"
#include "window/kxm/kxm_code_load.h"
#include "window/kxm59/kxm59_dialogs.h"
#include "window/ui/applet_resources.h"

namespace kxm {

// Storage > Controller Configuration through the family's file commands (the older
// generation's file; a load replays the family's controller chain).
CKxmFrame::CKxmFrame() { classic::MapConfigurationCommands<CConfigurationCommands>(*this); }

std::unique_ptr<kxwin::CSubsystemSession> CKxmFrame::MakeSession(kxwin::ConnectionType type,
                                                                 const std::string& connectionName,
                                                                 const std::string& text) {
    // Only the session class is chosen here; type, name and text go on unchanged to the inherited
    // template.
    return MakeSessionOf<CSubsystemSession>(type, connectionName, text);
}

std::unique_ptr<kxwin::CSubsystemHelper> CKxmFrame::MakeHelper() {
    return std::make_unique<CAppletHelper>(*this);
}

std::unique_ptr<kxwin::CConnectSerialDlg> CKxmFrame::MakeSerialDialog() {
    return std::make_unique<kxb59::CConnectSerialDlg>();
}

std::unique_ptr<kxwin::CCliCommand> CKxmFrame::MakeComposer() { return std::make_unique<CCliCommand>(*this); }

std::unique_ptr<kxwin::CViewUpdater> CKxmFrame::MakeViewUpdater() {
    return std::make_unique<classic::CViewUpdater>();
}

void CKxmFrame::RunSoftwareLoad() {
    // The dialog works on the current session, which is dereferenced here and so must exist.
    CCodeLoadDlg load(*m_session, this);
    if (load.DoModal() != platform::ui::IDCANCEL) RescanAndRepaint();
}

// The base is constructed first, so these registrations follow its own, and they are done before a
// frame exists that could open the dialogs.
CKxmApp::CKxmApp() : CKxm59App(kxmProfile()) {
    RegisterWizardResources();
    RegisterSheetResources();
}

std::unique_ptr<kxwin::CMainFrame> CKxmApp::MakeMainFrame() { return std::make_unique<CKxmFrame>(); }

std::unique_ptr<platform::ui::View> CKxmApp::MakeView() { return std::make_unique<CKxmView>(); }

}  // namespace kxm
