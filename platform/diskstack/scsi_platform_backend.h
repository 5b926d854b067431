// The port side's backend for a platform/scsi port (the controller emulator in process or
// behind its socket, a Linux SCSI generic device): its units are the port's units, and a
// request the port refuses ends as a selection time-out after the selection delay.
#pragma once
#include <map>
#include <memory>

#include "platform/base/clock.h"
#include "platform/diskstack/port_side.h"
#include "platform/scsi/scsi_device.h"

namespace kernel {

// How long the port waits for a unit that does not answer before it gives up the
// selection; wait setting "PortSelectionDelay".
constexpr platform::Millis kSelectionDelayMs = 250;

class ScsiPlatformBackend : public PortBackend {
public:
    explicit ScsiPlatformBackend(int platformPort) : port_(platformPort) {}
    std::vector<PortUnitInfo> enumerate() override;
    void execute(const PortUnitInfo& unit, ScsiRequestBlock& srb) override;

private:
    int port_;
    // Handles of the units, used on the port thread only.
    std::map<std::tuple<int, int, int>, std::unique_ptr<platform::ScsiDevice>> handles_;
};

}  // namespace kernel
