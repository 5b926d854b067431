#include "window/kxm/kxm_view.h"

#include "window/ui/applet_resources.h"

namespace kxm {

CKxmView::CKxmView() { onUpdateCommand(kxwin::ID_VIEW_CABINET, &CKxmView::OnUpdateViewCabinet); }

bool CKxmView::IsUnknownDevice(const kxwin::CDeviceRecord& device) const {
    return kxwin::CAppletView::IsUnknownDevice(device);
}

}  // namespace kxm
