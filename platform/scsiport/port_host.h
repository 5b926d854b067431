// The port stand-in as its host (the kernel host, tests) drives it: the adapters each
// driver instance brought up, their "ScsiN:" ports and the requests run on them, where the
// ports are published, and shutting them down.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/clock.h"
#include "platform/scsi/scsi_device.h"
#include "platform/scsiport/miniport.h"
#include "platform/scsiport/pci_bus.h"

namespace platform::scsiport {

// Where the ports of adapters go: into this process only (the default), or to other
// processes as well (the kernel host serves them on sockets in the device map).
class PortPublisher {
public:
    virtual ~PortPublisher() = default;
    // The port number the backend got, or -1.
    [[nodiscard]] virtual int publish(std::shared_ptr<ScsiPortBackend> backend) = 0;
    virtual void withdraw(int port) = 0;
};
// nullptr restores the in-process default.
void setPortPublisher(std::shared_ptr<PortPublisher> publisher);
// Serves each port on a Unix socket of the runtime folder, entered in the SCSI device map.
std::shared_ptr<PortPublisher> socketPortPublisher();

// The extensions of the adapters a driver instance brought up (nullptr: the dump
// instance), in the order found.
std::vector<void*> adapterExtensions(const void* driverObject);
// The platform/scsi port number of an adapter's "ScsiN:" port; -1 for none.
int portNumberOf(void* extension);
PciLocation locationOf(void* extension);
// The port configuration as the miniport's find-adapter routine left it.
[[nodiscard]] std::optional<PortConfiguration> configurationOf(void* extension);
// The length the miniport asked for as its uncached block (0: none asked).
std::uint32_t uncachedLengthAsked(void* extension);
// Refuses uncached blocks above this length (tests of a refused allocation).
void setUncachedLimit(std::uint32_t bytes);

// The port device tries a request that the miniport answers with kSrbStatusBusy again
// after a pause (named wait "PortBusyRetry"), up to this many times; then the caller gets
// the busy status.
constexpr std::uint32_t kBusyRetries = 20;
constexpr Millis kBusyRetryDelayMs = 250;

// Runs one request through the adapter's queue as its port device does and waits for its
// completion (at most its time-out on the platform clock; then it ends as
// kSrbStatusTimeout). Data, sense buffer and extension get bus addresses while it runs.
// One start only: a busy answer comes back as the miniport gave it, without the port
// device's retries.
void executeRequest(void* extension, Srb& srb);

// Runs f serialised with the adapter's routines, as the port driver calls the miniport
// (adapter control, a test looking at the record).
void runSerialised(void* extension, const std::function<void()>& f);

// Whether the adapter's routines have nothing to do but wait: none runs or is about to (no
// interrupt asserted or pending, no request waiting to start, no deferred or timer call on
// its way). What comes next then comes from time alone (the timer, a request's time-out):
// a test on the test clock moves the clock only then, however slow the machine.
bool routinesIdle(void* extension);

// The notifications the miniport gave for an adapter so far.
struct PortNotifications {
    std::uint32_t nextRequest = 0;
    std::uint32_t nextLuRequest = 0;
    std::uint32_t resetDetected = 0;
    std::uint32_t busChange = 0;
};
PortNotifications notificationsOf(void* extension);

// Whether a bus scan the miniport asked for is waiting or running.
bool busScanPending(void* extension);

// The units the last bus scan found.
std::vector<ScsiUnitInfo> scannedUnits(void* extension);

// Stops the adapters of a driver instance: asks the miniport to stop each adapter, ends the
// port's threads, withdraws the ports and their device map entries, frees the memory.
void shutdownInstance(const void* driverObject);
void shutdownAllInstances();

}  // namespace platform::scsiport
