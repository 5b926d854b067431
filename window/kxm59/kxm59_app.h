// Kxm59Window's application object and main frame: the shared ones with the KXM59 profile,
// the family's connection object, look-up object and command composer, and its menus.
#pragma once

#include <memory>
#include <string>

#include "window/ui/applet_app.h"
#include "window/ui/main_frame.h"

namespace kxm59 {

// How a program built on this one words its menus.
struct MenuStyle {
    // "&Update Controller Software..." in the Storage menu.
    bool softwareUpdateItem = true;
    // The embedded and in-place menus of the older generation: "S&torage", no "Change
    // View...", and "&Save" as 32812, which nothing handles there.
    bool olderServerMenus = false;
    // "&Toolbar" of the stand-alone menu carries its check mark from the start.
    bool frameToolbarMarked = true;
};
// The stand-alone, embedded and in-place menus of the program.
void RegisterMenus(const kxwin::ProgramProfile& profile, const MenuStyle& style);

class CKxm59Frame : public kxwin::CMainFrame {
public:
    CKxm59Frame();
    // "Restart &Both" is enabled unless this controller is single.
    void OnUpdateRestartBoth(platform::ui::CommandUpdate& update);
    // "&Update Controller Software...": nothing while a configuration file is shown, refused
    // on a serial connection, else the look-up object's code load; always enabled.
    void OnControllerSoftwareUpdate();
    void OnUpdateControllerSoftwareUpdate(platform::ui::CommandUpdate& update);
    std::unique_ptr<kxwin::CCliCommand> MakeComposer() override;
    std::unique_ptr<kxwin::CViewUpdater> MakeViewUpdater() override;

protected:
    std::unique_ptr<kxwin::CSubsystemSession> MakeSession(kxwin::ConnectionType type, const std::string& connectionName,
                                                     const std::string& text) override;
    std::unique_ptr<kxwin::CSubsystemHelper> MakeHelper() override;
    std::unique_ptr<kxwin::CConnectNetworkDlg> MakeNetworkDialog() override;
    // The software load itself, once the command has passed its gates: the look-up
    // object's code load.
    virtual void RunSoftwareLoad();
};

class CKxm59App : public kxwin::CAppletApp {
public:
    CKxm59App();

protected:
    // A program built on this one: its own profile, these resources.
    explicit CKxm59App(const kxwin::ProgramProfile& profile);
    void RegisterResources() override;
    std::unique_ptr<kxwin::CMainFrame> MakeMainFrame() override;
    std::unique_ptr<platform::ui::View> MakeView() override;
};

}  // namespace kxm59
