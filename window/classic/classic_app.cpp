/*
 * Supplies the classes and frame steps in which the older generation differs from Kxm59Window. The
 * application's constructor registers menus and dialog templates, and its factories make the frame
 * and the view. The frame's factories in turn make the session, composer, helper, view updater and
 * dialogs, and hand each over as an owning pointer to a base type. The remaining overrides adjust
 * the title, the status bar, the toolbar check mark, the restart and the software load.
 */
#include "window/classic/classic_app.h"

#include "platform/ui/effects.h"
#include "window/classic/classic_code_load.h"
#include "window/classic/classic_command.h"
#include "window/classic/classic_config_file.h"
#include "window/classic/classic_dialogs.h"
#include "window/classic/classic_controller_sheet.h"
#include "window/classic/classic_helper.h"
#include "window/classic/classic_openers.h"
#include "window/classic/classic_load_config_dlg.h"
#include "window/classic/classic_profile.h"
#include "window/classic/classic_session.h"
#include "window/classic/classic_view.h"
#include "window/classic/classic_view_updater.h"
#include "window/classic/classic_virtual_disk_sheet.h"
#include "window/classic/classic_wizard.h"
#include "window/kxb59/kxb59_dialogs.h"
#include "window/ui/applet_app.h"
#include "window/ui/applet_resources.h"

namespace classic {

namespace ui = platform::ui;

namespace {
// A pane that draws its picture: 17 pixels wide.
constexpr int kPictureWidth = 17;
}  // namespace

// Storage > Controller Configuration through the generation's file commands.
CKxbFrame::CKxbFrame() { MapConfigurationCommands<CConfigurationCommands>(*this); }

std::unique_ptr<kxwin::CViewUpdater> CKxbFrame::MakeViewUpdater() { return std::make_unique<CViewUpdater>(); }

std::unique_ptr<kxwin::CCliCommand> CKxbFrame::MakeComposer() { return std::make_unique<CHostPortCommands>(*this); }

std::unique_ptr<kxwin::CSubsystemSession> CKxbFrame::MakeSession(kxwin::ConnectionType type,
                                                                 const std::string& connectionName,
                                                                 const std::string& text) {
    return MakeSessionOf<CSubsystemSession>(type, connectionName, text);
}

std::unique_ptr<kxwin::CSubsystemHelper> CKxbFrame::MakeHelper() { return std::make_unique<CAppletHelper>(*this); }

std::unique_ptr<kxwin::CConnectionSelectionDlg> CKxbFrame::MakeSelectionDialog() {
    // This dialog is taken from kxb59, while the other factories name their classes without a
    // namespace.
    return std::make_unique<kxb59::CConnectionSelectionDlg>();
}

std::unique_ptr<kxwin::CScsiSetupDlg> CKxbFrame::MakeScsiDialog() { return std::make_unique<CScsiSetupDlg>(); }

std::unique_ptr<kxwin::CConnectNetworkDlg> CKxbFrame::MakeNetworkDialog() {
    return std::make_unique<CConnectNetworkDlg>();
}

void CKxbFrame::TitleStep(const kxwin::ConnectRequest& request, bool byOle, kxwin::CSubsystemModel& model) {
    kxm59::CKxm59Frame::TitleStep(request, byOle, model);
    // The pane's index is 3, so the bar must have at least four panes. Without a sensor the pane
    // stays as it was.
    if (!HasTemperatureSensor(model) || !m_statusBar || m_statusBar->paneCount() <= kTemperaturePane) return;
    const ui::StatusBar::Pane& pane = m_statusBar->pane(kTemperaturePane);
    // The id and the other style bits are carried over, so a repeated title step gives the same
    // pane.
    m_statusBar->SetPaneInfo(kTemperaturePane, pane.id, pane.style | ui::StatusBar::kOwnerDraw, kPictureWidth);
}

void CKxbFrame::ReadTitleNames(const std::string& title) {
    // Both names are cleared first, so the early returns below cannot leave those of an earlier
    // title.
    m_titleHostName.clear();
    m_subsystemName.clear();
    const std::string prefix = Profile().appTitle + " for ";
    if (title.rfind(prefix, 0) != 0) return;
    const auto comma = title.find(',', prefix.size());
    if (comma == std::string::npos) return;
    m_titleHostName = title.substr(prefix.size(), comma - prefix.size());
    const auto blank = title.rfind(' ');
    // With the prefix "Tessaly for ", "Tessaly for alpha, RA1" has its comma at 17 and its last
    // blank at 18, so the name starts at 19. In "Tessaly for alpha,RA1" the last blank is at 11,
    // before the comma, and the name starts right after the comma, at 18.
    m_subsystemName = title.substr(blank == std::string::npos || blank < comma ? comma + 1 : blank + 1);
}

void CKxbFrame::RestartControllers(kxwin::CCliCommand& composer, kxwin::CStatusDisplay& status, bool) {
    constexpr const char* kRestarting = "Restarting Controller";
    const int other = composer.RestartOther();
    status.SetStatus(kRestarting);
    // Only a negative result counts as failure; this controller is then left running.
    if (other < 0) return;
    composer.RestartThis();
    status.SetStatus(kRestarting);
}

void CKxbFrame::OnUpdateViewToolbar(ui::CommandUpdate& u) {
    u.enable(true);
    const ui::Menu* shown = menu();
    const ui::Menu::Item* item = shown ? shown->find(ui::ID_VIEW_TOOLBAR) : nullptr;
    // The mark is read from the menu item and set again unchanged; with no menu or no such item it
    // is cleared.
    u.setCheck(item && item->checked ? 1 : 0);
}

void CKxbFrame::RunSoftwareLoad() {
    // Any result but IDCANCEL rescans, not only IDOK. The session must exist here, and the dialog
    // is already destroyed when the rescan starts.
    if (MakeCodeLoadDialog(*m_session, this)->DoModal() != ui::IDCANCEL) RescanAndRepaint();
}

// ---------------------------------------------------------------- application

CKxbApp::CKxbApp() : CKxbApp(classicProfile(), GenerationMenus(), {}) {}

CKxbApp::CKxbApp(const kxwin::ProgramProfile& profile, const kxm59::MenuStyle& menus, const ResourceStyle& resources)
    : CKxm59App(profile) {
    RegisterWizardResources(resources.accessIdEnabled);
    // The software load has no menu item of its own here.
    kxm59::RegisterMenus(profile, menus);
    // The base constructor has run by now, so this template is registered after whatever that one
    // registers; the replacement depends on this order.
    CCodeLoadDlg::RegisterResources();
    RegisterControllerSheetResources();
    RegisterSheetResources();
}

std::unique_ptr<kxwin::CMainFrame> CKxbApp::MakeMainFrame() { return std::make_unique<CKxbFrame>(); }

std::unique_ptr<platform::ui::View> CKxbApp::MakeView() { return std::make_unique<CKxbView>(); }

}  // namespace classic
