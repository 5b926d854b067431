#include "window/ui/inplace_frame.h"

#include "platform/ui/app.h"
#include "window/ui/applet_resources.h"
#include "window/ui/main_frame.h"

namespace kxwin {

namespace ui = platform::ui;

CInPlaceFrame::CInPlaceFrame() : m_resizeBar(ui::kResizeBarId) {
    onCommand(ID_ADD_VIRTUAL_DISK, &CInPlaceFrame::OnAddVirtualDisk);
    onCommand(ID_CONTROLLER_SOFTWARE, &CInPlaceFrame::OnControllerSoftware);
    onCommand(ui::ID_HELP_FINDER, [] {
        if (ui::Application* app = ui::Application::current()) app->OnHelpFinder();
    });
    onCommand(ui::ID_DEFAULT_HELP, [] {
        if (ui::Application* app = ui::Application::current()) app->OnHelpFinder();
    });
    onCommand(ui::ID_HELP, [] {
        if (ui::Application* app = ui::Application::current()) app->WinHelp(0, ui::HELP_CONTEXT);
    });
    onCommand(ui::ID_CONTEXT_HELP, [] {
        if (ui::Application* app = ui::Application::current()) app->WinHelp(0, ui::HELP_CONTEXT);
    });
}

int CInPlaceFrame::OnCreate() {
    if (InPlaceFrame::OnCreate() == -1) return -1;
    attach(m_resizeBar);
    if (!m_resizeBar.create()) return -1;
    m_dropTarget = true;
    return 0;
}

bool CInPlaceFrame::OnCreateControlBars(ui::FrameWindow* containerFrame, ui::FrameWindow*) {
    m_toolBar.setOwner(this);
    if (!m_toolBar.Create(containerFrame ? static_cast<ui::Window*>(containerFrame) : this)) return false;
    if (!m_toolBar.LoadToolBar(IDR_SRVR_INPLACE)) return false;
    m_toolBar.setStyleNote(" tooltips flyby dynamic docked-top");
    return true;
}

// Both run on the main frame, as its own commands do.
void CInPlaceFrame::OnAddVirtualDisk() {
    if (CMainFrame* frame = CMainFrame::Get()) frame->doCommand(ID_ADD_VIRTUAL_DISK);
}

void CInPlaceFrame::OnControllerSoftware() {
    if (CMainFrame* frame = CMainFrame::Get()) frame->doCommand(ID_CONTROLLER_SOFTWARE);
}

}  // namespace kxwin
