/*
 * Starts the window program, builds its main frame and closes the adapters at exit. InitInstance
 * settles the command line, registers the resources and the document template, and only then opens
 * a new document, for which the template's factories supply document, frame and view. The frame
 * puts its bars around the view and takes the view down before itself. The lookup functions find
 * the running objects afresh at each call and give nullptr when there is none, so callers have to
 * test the result.
 */
#include "adapterutil/qnutilnt/qnutilnt_app.h"

#include "adapterutil/adapter_access.h"
#include "adapterutil/qnutilnt/qnutilnt_dialogs.h"
#include "adapterutil/qnutilnt/qnutilnt_ids.h"
#include "adapterutil/qnutilnt/qnutilnt_view.h"

namespace qnutilnt {

namespace ui = platform::ui;

CQnutilntApp::CQnutilntApp() : Application("Quintor Utility/NT") {
    onCommand(ui::ID_APP_ABOUT, &CQnutilntApp::OnAppAbout);
    onCommand(ui::ID_APP_EXIT, &CQnutilntApp::OnAppExit);
}

// The cast also gives nullptr when the current application is of another type.
CQnutilntApp* CQnutilntApp::instance() { return dynamic_cast<CQnutilntApp*>(Application::current()); }

bool CQnutilntApp::InitInstance() {
    platform::ProgramOptions options;
    options.program = "QNUTILNT";
    options.usage = "Usage: QNUTILNT [-d]\n"
                    "The adapter utility for the Fibre Channel host adapters of the running kernel host;\n"
                    "-d adds the diagnostic commands. A script named by KX_UI_SCRIPT, else the terminal,\n"
                    "is its user.\n";
    // Any argument holding "-d" or "-D" is the diagnostic switch ("x-Dy" too); only the
    // others are held against the usage.
    std::vector<std::string> others;
    for (const std::string& a : args())
        if (a.find("-D") == std::string::npos && a.find("-d") == std::string::npos) others.push_back(a);
    // A value here means the run is already decided: the program ends with that code before any
    // window is made.
    const std::optional<int> code = platform::settleCommandLine(options, others);
    if (code) {
        setExitCode(*code);
        return false;
    }
    for (const std::string& a : args())
        if (a.find("-D") != std::string::npos || a.find("-d") != std::string::npos) diagnostic_ = true;
    // Must precede ProcessShellCommand, because the frame takes its caption and tool bar from
    // these resources while it is created.
    RegisterResources();
    AddDocTemplate(std::make_unique<ui::DocTemplate>(
        IDR_MAINFRAME, [] { return std::make_unique<CQnutilntDoc>(); },
        [] { return std::make_unique<CMainFrame>(); }, [] { return std::make_unique<CQnutilntView>(); }));
    // From here on ExitInstance closes the adapters; the early return above leaves the flag off.
    adaptersOpen_ = true;
    // The document carries no data: whatever the command line names, a new one is made.
    ui::CommandLineInfo info;
    if (!ProcessShellCommand(info)) return false;
    if (ui::FrameWindow* f = mainFrame()) {
        // An empty tree says nothing by itself: no adapter's driver answered.
        auto* view = dynamic_cast<CQnutilntView*>(f->GetActiveView());
        if (auto* frame = dynamic_cast<CMainFrame*>(f); frame && view && view->adapterCount() == 0)
            frame->SetStatusText("No adapter: the adapter driver cannot be reached (is kxkernel --adapters N running?)");
        // Shown only now, so the status text is already in place when the window appears.
        f->ShowWindow(ui::SW_SHOW);
        ui::currentUser().windowShown(*f);
    }
    return true;
}

int CQnutilntApp::ExitInstance() {
    // The flag is cleared after the close, so a second call does not close the adapters again.
    if (adaptersOpen_) qnutil::CloseAdapters();
    adaptersOpen_ = false;
    return Application::ExitInstance();
}

CQnutilntView* CQnutilntApp::view() const {
    ui::FrameWindow* f = mainFrame();
    return f ? dynamic_cast<CQnutilntView*>(f->GetActiveView()) : nullptr;
}

void CQnutilntApp::OnAppAbout() {
    CAboutDlg dlg;
    // The box only tells; how it was closed changes nothing.
    static_cast<void>(dlg.DoModal());
}

CMainFrame::CMainFrame() {
    // View > Toolbar and Status Bar show and hide their bar.
    for (int id : {ui::ID_VIEW_TOOLBAR, ui::ID_VIEW_STATUS_BAR}) {
        onCommand(id, [this, id] {
            // The two bars are of different types; the cast makes both branches a plain window
            // reference.
            ui::Window& bar = id == ui::ID_VIEW_TOOLBAR ? static_cast<ui::Window&>(toolBar_) : statusBar_;
            bar.show(!bar.isVisible());
        });
        onUpdateCommand(id, [this, id](ui::CommandUpdate& u) {
            u.setCheck((id == ui::ID_VIEW_TOOLBAR ? toolBar_.isVisible() : statusBar_.isVisible()) ? 1 : 0);
        });
    }
}

bool CMainFrame::PreCreateWindow(ui::CreateStruct& cs) {
    // The caption is the application's title alone.
    cs.style &= ~static_cast<unsigned>(ui::kAddToTitle);
    // The frame starts at a fixed size and place, whatever the structure held before.
    cs.rect = ui::Rect::xywh(0, 0, 640, 480);
    return true;
}

int CMainFrame::OnCreate() {
    // The caption is the resource string up to its first line break. Without a break, find returns
    // npos and substr takes the whole string.
    setText(ui::Resources::string(IDR_MAINFRAME).substr(0, ui::Resources::string(IDR_MAINFRAME).find('\n')));
    // Any -1 from here on reports that the creation failed.
    if (FrameWindow::OnCreate() == -1) return -1;
    if (!toolBar_.Create(this) || !toolBar_.LoadToolBar(IDR_MAINFRAME)) return -1;
    // Docking is enabled on the bar and on the frame before the bar is docked.
    toolBar_.EnableDocking(0xF000);
    EnableDocking(0xF000);
    DockControlBar(&toolBar_);
    if (!statusBar_.Create(this) || !statusBar_.SetIndicators({0, 59137, 59138, 59139})) return -1;
    if (ui::View* v = GetActiveView()) v->move(ui::Rect::xywh(0, 0, 640, 420));
    return 0;
}

void CMainFrame::OnDestroy() {
    // The view, and a page whose worker may still be running, ends while the frame still exists.
    if (ui::View* v = GetActiveView()) v->destroy();
    FrameWindow::OnDestroy();
}

void CMainFrame::SetStatusText(const std::string& text) { statusBar_.SetPaneText(0, text); }

CMainFrame* MainFrame() {
    auto* app = ui::Application::current();
    return app ? dynamic_cast<CMainFrame*>(app->mainFrame()) : nullptr;
}

void RepaintMainWindow() {
    if (CMainFrame* f = MainFrame()) {
        // Invalidating only marks the window; updateWindow paints it now, which matters before
        // work that keeps the event loop waiting.
        f->invalidate();
        f->updateWindow();
    }
}

}  // namespace qnutilnt
