/*
 * Narrows the KXM59 view's test for unknown devices to types that begin with "disk".
 */
#include "window/kxb59/kxb59_view.h"

namespace kxb59 {

bool CKxb59View::IsUnknownDevice(const kxwin::CDeviceRecord& device) const {
    return kxm59::CKxm59View::IsUnknownDevice(device) && device.Get("Device_Type").rfind("disk", 0) == 0;
}

}  // namespace kxb59
