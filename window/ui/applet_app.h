// The application object of a window program: its command line and the single-instance rule
// of "-n" starts with the probe of the host agent, the window class, the document template
// (document, main frame, main view, in-place frame), the OLE server start, the program's view
// selection (physical or grid view and their definition files) with its reports to the
// manager program, the install folder and the help files.
#pragma once
#include <memory>
#include <string>

#include "platform/ole/server_document.h"
#include "platform/ui/app.h"
#include "window/ui/cmd_line_param.h"

namespace kxwin {

class CAppletDoc;
class CMainFrame;
class CInPlaceFrame;

struct ProgramProfile;

// A program derives from this class, hands its profile to the constructor and registers its
// resources (RegisterResources) from its own constructor.
class CAppletApp : public platform::ui::Application {
public:
    // The profile must outlive the application; the frames, views, dialogs and sheets of the
    // program work from it (Profile()).
    explicit CAppletApp(const ProgramProfile& profile);
    ~CAppletApp() override;
    // The running application, or null.
    static CAppletApp* Get();
    // The running application's profile, for dialogs and sheets that have no frame of their own.
    static const ProgramProfile& RunningProfile();

    bool InitInstance() override;
    int ExitInstance() override;
    // Opens the program's help file (both arguments are ignored).
    void WinHelp(unsigned long data, unsigned command) override;
    // The help file's contents, with `owner` owning the help window and a registry error box.
    void OpenHelpContents(platform::ui::Window* owner);

    // Command handlers.
    void OnAppAbout();
    void OnGlossary();
    void OnAppExitCommand();

    // The view selection.
    void SelectGridView();
    void SelectPhysicalView();
    int IsPhysicalViewSelected() const { return (m_viewFlags & 2) != 0 ? 1 : 0; }
    void SetGridViewFile(const std::string& file);
    void SetPhysicalViewFile(const std::string& file);
    void ReportViewFiles();
    // Tells the manager that started the program by automation which view shows now.
    void ReportViewFlags();

    // The install folder (the program file's registered path without its last two
    // elements), or empty after a registry error box (owned by `boxOwner`).
    std::string GetInstallFolder(platform::ui::Window* boxOwner = nullptr);

    // The main frame, once it exists.
    CMainFrame* MainFrame() const;
    const ProgramProfile& Profile() const { return m_profile; }

    // Fields that other parts of the program read and write.
    int m_serialPortIndex = 0;
    std::string m_serialSpeed = "9600";
    std::string m_physicalViewFile;
    std::string m_gridViewFile;
    std::string m_otherText;
    // Bit 1: the physical view is shown; bit 0: the communications LUN's "Floating" mode.
    long m_viewFlags = 0;
    int m_startedByOle = 0;

    // The program file registered as the OLE server (the running program by default).
    std::string m_programPath;

protected:
    // The program's dialog templates, menus, tool bars, accelerators and strings.
    virtual void RegisterResources() = 0;
    // What a variant program makes differently.
    virtual std::unique_ptr<CAppletDoc> MakeDocument();
    virtual std::unique_ptr<CMainFrame> MakeMainFrame();
    virtual std::unique_ptr<platform::ui::View> MakeView();
    virtual std::unique_ptr<CInPlaceFrame> MakeInPlaceFrame();

    // "-n": a window of the class exists: bring it to the front; false when none does.
    [[nodiscard]] bool ActivateExistingWindow();
    // "-n": the agent on the host serves the subsystem; false after the box.
    [[nodiscard]] virtual bool ProbeAgent(const std::string& host, const std::string& subsystem);
    // A program without connection switches refuses any other argument (usage box, exit 2).
    [[nodiscard]] bool RefuseConnectionSwitches();
    // What the command line takes, as "--help" prints it: the connection switches when the
    // profile has them, and the manager program's switches.
    platform::ProgramOptions CommandLineOptions() const;
    // Writes the OLE server keys (the program file as the in-place server) and the applet
    // key.
    virtual void UpdateRegistration();

private:
    void openContents(platform::ui::Window* helpOwner, platform::ui::Window* boxOwner);
    // Gives back the window class this object registered, at the latest when it goes (as its
    // server registration does), so that the program can start again in the same process.
    void ReleaseWindowClass();

    const ProgramProfile& m_profile;
    platform::ole::TemplateServer m_server;
    std::string m_registeredClass;
};

}  // namespace kxwin
