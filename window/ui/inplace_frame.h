// The frame used while the program's document is active in place inside an OLE container:
// a tool bar in the container's frame, a resize bar and a drop target.
#pragma once
#include "platform/ole/server_document.h"
#include "platform/ui/bars.h"
#include "platform/ui/frame.h"

namespace kxwin {

class CInPlaceFrame : public platform::ui::InPlaceFrame {
public:
    CInPlaceFrame();
    bool OnCreateControlBars(platform::ui::FrameWindow* containerFrame,
                             platform::ui::FrameWindow* containerDocument) override;

    void OnAddVirtualDisk();
    void OnControllerSoftware();

    platform::ui::ToolBar m_toolBar;
    platform::ui::ResizeBar m_resizeBar;
    platform::ole::DropTarget m_dropTarget;

protected:
    int OnCreate() override;
};

}  // namespace kxwin
