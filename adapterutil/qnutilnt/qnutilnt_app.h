// QNUTILNT, the adapter utility's window program: its application object, document and
// main frame. The view with its tree pane, category bar and pages is qnutilnt_view.h.
#pragma once
#include <string>

#include "platform/ui/ui.h"

namespace qnutilnt {

class CProgressDlg;
class CHubTestPage;
class CQnutilntView;

class CQnutilntApp : public platform::ui::Application {
public:
    CQnutilntApp();
    // The running application object, or nullptr.
    static CQnutilntApp* instance();

    bool InitInstance() override;
    int ExitInstance() override;

    // On when "-D" or "-d" stands anywhere in the command line.
    bool diagnostic() const { return diagnostic_; }
    CQnutilntView* view() const;

    // The progress dialog and the hub-test page while they exist, for the download
    // callbacks and the hub-test worker.
    CProgressDlg* progress = nullptr;
    CHubTestPage* hubTest = nullptr;

    void OnAppAbout();

private:
    bool diagnostic_ = false;
    bool adaptersOpen_ = false;
};

class CQnutilntDoc : public platform::ui::Document {};

class CMainFrame : public platform::ui::FrameWindow {
public:
    CMainFrame();
    bool PreCreateWindow(platform::ui::CreateStruct& cs) override;
    // The status bar's first pane.
    void SetStatusText(const std::string& text);

protected:
    int OnCreate() override;
    // The view goes with the frame, and its page with it (a running hub test ends).
    void OnDestroy() override;

private:
    platform::ui::ToolBar toolBar_;
    platform::ui::StatusBar statusBar_;
};

// Registers the program's dialogs, menu, tool bar and strings.
void RegisterResources();

// The main frame, or nullptr.
CMainFrame* MainFrame();
// Repaints the main window at once.
void RepaintMainWindow();

}  // namespace qnutilnt
