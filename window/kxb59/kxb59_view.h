// Kxb59Window's main view: Kxm59Window's (a question before each initialize, Add Devices
// under the configuration lock), whose Add Devices initializes only disks that came without
// a size; a device delete whose last question was answered No ends without "Nothing selected
// to Delete!".
#pragma once

#include "window/kxm59/kxm59_view.h"

namespace kxb59 {

class CKxb59View : public kxm59::CKxm59View {
protected:
    bool IsUnknownDevice(const kxwin::CDeviceRecord& device) const override;
};

}  // namespace kxb59
