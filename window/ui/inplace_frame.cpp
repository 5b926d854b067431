#include "window/ui/inplace_frame.h"

#include "platform/ui/app.h"
#include "window/ui/applet_resources.h"
#include "window/ui/main_frame.h"

namespace kxwin {

namespace ui = platform::ui;

CInPlaceFrame::CInPlaceFrame() {
    onCommand(ID_ADD_VIRTUAL_DISK, &CInPlaceFrame::OnAddVirtualDisk);
    onCommand(ID_CONTROLLER_SOFTWARE, &CInPlaceFrame::OnControllerSoftware);
    routeStandardHelp();
}

int CInPlaceFrame::OnCreate() {
    if (InPlaceFrame::OnCreate() == -1) return -1;
    if (!m_resizeBar.Create(this)) return -1;
    m_dropTarget.Register(this);
    return 0;
}

bool CInPlaceFrame::OnCreateControlBars(ui::FrameWindow* containerFrame, ui::FrameWindow*) {
    m_toolBar.setOwner(this);
    if (!m_toolBar.Create(containerFrame ? static_cast<ui::Window*>(containerFrame) : this)) return false;
    if (!m_toolBar.LoadToolBar(IDR_SRVR_INPLACE)) return false;
    m_toolBar.SetBarStyle(m_toolBar.barStyle() | CBRS_ALIGN_TOP | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC);
    m_toolBar.EnableDocking(CBRS_ALIGN_ANY);
    if (containerFrame) {
        containerFrame->EnableDocking(CBRS_ALIGN_ANY);
        containerFrame->DockControlBar(&m_toolBar);
    }
    return true;
}

// Both run on the main frame, as its own commands do.
void CInPlaceFrame::OnAddVirtualDisk() {
    // A command the main frame has disabled runs nothing here either, as on its menu.
    if (CMainFrame* frame = CMainFrame::Get()) static_cast<void>(frame->doCommand(ID_ADD_VIRTUAL_DISK));
}

void CInPlaceFrame::OnControllerSoftware() {
    // A command the main frame has disabled runs nothing here either, as on its menu.
    if (CMainFrame* frame = CMainFrame::Get()) static_cast<void>(frame->doCommand(ID_CONTROLLER_SOFTWARE));
}

}  // namespace kxwin
