// Kxb59Window's main view: Kxm59Window's (a question before each initialize), whose Add
// Devices takes the configuration lock before it asks the user to insert the devices, keeps
// it until the views are repainted, rescans once after "run config", and initializes only
// disks that came without a size; a device delete whose last question was answered No ends
// without "Nothing selected to Delete!".
#pragma once

#include "window/kxm59/kxm59_view.h"

namespace kxb59 {

class CKxb59View : public kxm59::CKxm59View {
protected:
    bool AddsDevicesUnderLock() const override { return true; }
    bool RepaintsAddedDevicesUnderLock() const override { return true; }
    bool QuietAfterLastNo() const override { return true; }
    int AddDevicesRescans() const override { return 0; }
    bool IsUnknownDevice(const kxwin::CDeviceRecord& device) const override;
};

}  // namespace kxb59
