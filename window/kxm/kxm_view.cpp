/*
 * Draws the splitter, enables the cabinet command's update handler and picks the base view's test
 * for unknown devices.
 */
#include "window/kxm/kxm_view.h"

#include "platform/ui/canvas.h"
#include "window/ui/applet_resources.h"

namespace kxm {

namespace ui = platform::ui;

CKxmView::CKxmView() { onUpdateCommand(kxwin::ID_VIEW_CABINET, &CKxmView::OnUpdateViewCabinet); }

bool CKxmView::IsUnknownDevice(const kxwin::CDeviceRecord& device) const {
    // The qualified call passes over any override in classic::CKxbView.
    return kxwin::CAppletView::IsUnknownDevice(device);
}

void CKxmView::OnDraw(ui::Canvas& canvas) {
    const int split = m_lowerSplitter;
    auto line = [&canvas](int y) {
        canvas.moveTo(0, y);
        canvas.lineTo(2000, y);
    };
    const ui::Pen old = canvas.selectPen(ui::Pen{1, ui::rgb(128, 128, 128)});
    // With the splitter at 200, grey lines fall on 197 and 203 and white ones on 198 and 202.
    line(split - 3);
    line(split + 3);
    canvas.selectPen(ui::Canvas::kWhitePen);
    line(split - 2);
    line(split + 2);
    canvas.selectPen(old);
    if (m_draggingLower) m_trackerDrawn = 1;
}

}  // namespace kxm
