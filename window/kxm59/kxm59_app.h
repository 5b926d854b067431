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
    // Storage > Controller Configuration: "&Restart " the selected controller, "Restart &Both"
    // (other first, then this, under one configuration lock), enabled unless single.
    void OnRestart();
    void OnRestartBoth();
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
    // Whether "&Restart " on a pair in this failover mode restarts the selected controller
    // without the configuration lock (else "restart this" under the lock).
    virtual bool RestartsSelectedController(const std::string& redundancy) const;
    // "Restart &Both" under the lock, once the status window shows "Restarting Controller":
    // the shared restarts (the other controller of a pair first, tried twice, then this one).
    virtual void RestartBoth(kxwin::CCliCommand& composer, kxwin::CStatusDisplay& status, bool pair);
    // The manager is told of a failed scan without naming host or subsystem.
    std::pair<std::string, std::string> FailedScanReportNames() const override { return {}; }

private:
    // "Controller_Redundancy" of this controller; empty without a model.
    std::string Redundancy();
    // The restart question about "controller" or "controllers"; after Yes the status window.
    std::unique_ptr<kxwin::CStatusDisplay> AskAndOpenStatus(const std::string& what);
    // Rescans and repaints when the rescan gives a model.
    void RescanAndRepaint();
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
