/*
 * Supplies the KXM59 family's own objects to the shared frame and application, which ask for them
 * through virtual Make functions. The unqualified class names are this namespace's types, returned
 * through pointers to their kxwin bases.
 */
#include "window/kxm59/kxm59_app.h"

#include "window/kxm59/kxm59_command.h"
#include "window/kxm59/kxm59_dialogs.h"
#include "window/kxm59/kxm59_openers.h"
#include "window/kxm59/kxm59_profile.h"
#include "window/kxm59/kxm59_session.h"
#include "window/kxm59/kxm59_view.h"
#include "window/kxm59/kxm59_view_updater.h"

namespace kxm59 {

std::unique_ptr<kxwin::CCliCommand> CKxm59Frame::MakeComposer() { return std::make_unique<CCliCommand>(*this); }

std::unique_ptr<kxwin::CViewUpdater> CKxm59Frame::MakeViewUpdater() { return std::make_unique<CViewUpdater>(); }

std::unique_ptr<kxwin::CSubsystemSession> CKxm59Frame::MakeSession(kxwin::ConnectionType type, const std::string& connectionName,
                                                              const std::string& text) {
    auto session = std::make_unique<CSubsystemSession>(Profile(), type, connectionName, text,
                                                       Profile().waits.serialReplySeconds, 0, 8, 0);
    // The frame is attached before the session is handed over, so the caller receives it already
    // tied to this window.
    session->SetFrame(this);
    return session;
}

std::unique_ptr<kxwin::CSubsystemHelper> CKxm59Frame::MakeHelper() { return std::make_unique<CAppletHelper>(*this); }

std::unique_ptr<kxwin::CConnectNetworkDlg> CKxm59Frame::MakeNetworkDialog() {
    return std::make_unique<CConnectNetworkDlg>(nullptr);
}

CKxm59App::CKxm59App() : CKxm59App(kxm59Profile()) {}

// A virtual call in a constructor reaches this class's RegisterResources, not an override in a
// class built on it; such a class must register its additional resources itself.
CKxm59App::CKxm59App(const kxwin::ProgramProfile& profile) : CAppletApp(profile) { RegisterResources(); }

std::unique_ptr<kxwin::CMainFrame> CKxm59App::MakeMainFrame() { return std::make_unique<CKxm59Frame>(); }

std::unique_ptr<platform::ui::View> CKxm59App::MakeView() { return std::make_unique<CKxm59View>(); }

}  // namespace kxm59
