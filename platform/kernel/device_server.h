// A kernel host's devices for programs in other processes (the disk event service reading
// the filter driver's service device): the host listens on a local socket of the runtime
// folder, entered in "<root>/devices/kernel.map" (one socket path a line), and serves each
// connection as one open handle: "open NAME", then device controls. A connection that ends
// closes its handle, which cancels the handle's pending requests. Only processes of the same
// user are served.
#pragma once
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "platform/kernel/status.h"

namespace platform {
class LocalListener;
class LocalConnection;
}  // namespace platform

namespace kernel {

class DeviceServer {
public:
    DeviceServer();
    ~DeviceServer();
    DeviceServer(const DeviceServer&) = delete;
    DeviceServer& operator=(const DeviceServer&) = delete;

    // Listens and enters the socket in the map; false with a reason.
    [[nodiscard]] bool start(std::string& error);
    // Takes the socket out of the map and ends every connection.
    void stop();
    const std::string& socketPath() const { return path_; }

private:
    std::unique_ptr<platform::LocalListener> listener_;
    std::string path_;
};

std::string kernelDeviceMapPath();

// The client side: a handle on a device of a kernel host in another process.
class RemoteDevice {
public:
    // Tries the hosts of the map in turn; nullptr (and `status`) when none has the name.
    static std::unique_ptr<RemoteDevice> open(const std::string& name, Status* status);
    ~RemoteDevice();
    [[nodiscard]] Status control(std::uint32_t code, const void* input, std::uint32_t inputLength, void* output,
                   std::uint32_t outputLength, std::uint32_t* returned);
    // Ends the connection: the host closes the handle, and a control still waiting returns
    // with what the host answers (cancelled).
    void close();
    // Controls sent and not yet answered.
    std::size_t pendingRequests() const { return inFlight_.load(); }

private:
    explicit RemoteDevice(std::unique_ptr<platform::LocalConnection> c);
    std::unique_ptr<platform::LocalConnection> connection_;
    std::mutex m_;
    std::atomic<std::size_t> inFlight_{0};
};

}  // namespace kernel
