// The user-mode side: a program opens a device by its link name ("\\.\TavrelIoctlAccess"),
// sends device controls and closes the handle. Closing cancels the handle's requests that
// are still pending, then sends the clean-up and close requests.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/kernel/device_server.h"
#include "platform/kernel/irp.h"

namespace kernel {

class UserHandle {
public:
    ~UserHandle();
    // "\\.\NAME" or "NAME" looks up "\DosDevices\NAME"; a name starting with "\" is taken
    // as it stands. nullptr (and `status`) when nothing answers or the create fails.
    // A name that no device of this process has is looked for in the kernel hosts of the
    // device map (DeviceServer), unless `localOnly`.
    static std::unique_ptr<UserHandle> open(const std::string& name, Status* status = nullptr,
                                            bool localOnly = false);

    // A buffered device control; blocks until the request ends. `returned` gets the bytes
    // copied to `output`.
    [[nodiscard]] Status deviceControl(std::uint32_t code, const void* input, std::uint32_t inputLength,
                         void* output, std::uint32_t outputLength,
                         std::uint32_t* returned = nullptr) const;
    // Cancels the pending requests, then clean-up and close. Also done by the destructor.
    void close();
    // The device opened in this process; nullptr for a device of another process.
    DeviceObject* device() const { return device_; }
    // Requests of this handle still pending (tests wait for a read to reach its driver; for
    // a device of another process: sent and not yet answered).
    std::size_t pendingRequests() const;

private:
    explicit UserHandle(DeviceObject* device) : device_(device) {}
    [[nodiscard]] Status simple(std::uint8_t major) const;

    DeviceObject* device_;
    std::unique_ptr<RemoteDevice> remote_;
    std::atomic<bool> closed_{false};
    mutable std::recursive_mutex m_;
    mutable std::set<Irp*> pending_;
};

}  // namespace kernel
