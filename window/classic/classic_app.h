// KxbWindow's application object and main frame: Kxm59Window's with the older generation's
// profile, connection object, look-up object and composer (the host-port chain, which also
// restarts and deletes), its repaint, main view and connection dialogs. It reaches a pair over
// a serial line, over direct SCSI through a drive letter (by automation, or SCSI Setup when
// no name was handed over) or through the agent; its configuration files are the
// generation's.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "window/kxm59/kxm59_app.h"

namespace classic {

class CKxbFrame : public kxm59::CKxm59Frame {
public:
    CKxbFrame();
    std::unique_ptr<kxwin::CViewUpdater> MakeViewUpdater() override;
    std::unique_ptr<kxwin::CCliCommand> MakeComposer() override;

protected:
    std::unique_ptr<kxwin::CSubsystemSession> MakeSession(kxwin::ConnectionType type, const std::string& connectionName,
                                                          const std::string& text) override;
    std::unique_ptr<kxwin::CSubsystemHelper> MakeHelper() override;
    std::unique_ptr<kxwin::CConnectionSelectionDlg> MakeSelectionDialog() override;
    std::unique_ptr<kxwin::CScsiSetupDlg> MakeScsiDialog() override;
    std::unique_ptr<kxwin::CConnectNetworkDlg> MakeNetworkDialog() override;
    // The temperature pane (3) shows a picture only for the families "48" and above; it is
    // a text pane until a scan finds one.
    bool DrawsPaneAtStart(int pane) const override { return pane != kTemperaturePane; }
    void TitleStep(const kxwin::ConnectRequest& request, bool byOle, kxwin::CSubsystemModel& model) override;
    // "Tessaly for <host>, <subsystem>": the host up to the first comma after the prefix,
    // the subsystem the last word after it. A title without the prefix or the comma names
    // neither.
    void ReadTitleNames(const std::string& title) override;
    // "Controller Software Patch Load" (134); a load that closes with OK rescans.
    void RunSoftwareLoad() override;
    // The other controller, then this one unless that failed; no second try, and the status
    // line stays "Restarting Controller".
    void RestartControllers(kxwin::CCliCommand& composer, kxwin::CStatusDisplay& status, bool pair) override;
    // "&Toolbar" keeps the check mark its menu resource gives it.
    void OnUpdateViewToolbar(platform::ui::CommandUpdate& u) override;

private:
    static constexpr int kTemperaturePane = 3;
};

class CKxbApp : public kxm59::CKxm59App {
public:
    CKxbApp();

protected:
    // How a program built on this one has the generation's other resources.
    struct ResourceStyle {
        // The host access ID label and list of the wizard's options page (9008) are enabled
        // in its template.
        bool accessIdEnabled = false;
    };
    // A program built on this one: its own profile, these resources with its menus' style.
    CKxbApp(const kxwin::ProgramProfile& profile, const kxm59::MenuStyle& menus, const ResourceStyle& resources);
    // The generation's menus: no software load item, the older server menus, "&Toolbar" of
    // the stand-alone menu without its check mark.
    static kxm59::MenuStyle GenerationMenus() {
        return {.softwareUpdateItem = false, .olderServerMenus = true, .frameToolbarMarked = false};
    }

    std::unique_ptr<kxwin::CMainFrame> MakeMainFrame() override;
    std::unique_ptr<platform::ui::View> MakeView() override;
};

}  // namespace classic
