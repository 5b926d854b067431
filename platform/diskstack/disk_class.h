// The disk class driver at the top of each disk's stack: at start it asks for the unit's
// address and claims the unit (the claim answers the device that takes its later SCSI
// requests), it sends READ(10), WRITE(10), other SCSI requests and control requests down,
// and at removal it sends SRB_FUNCTION_REMOVE_DEVICE before the removal goes down.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/kernel/irp.h"

namespace kernel {

struct DiskClassExtension {
    DeviceObject* self = nullptr;
    DeviceObject* physical = nullptr;
    DeviceObject* lower = nullptr;    // the device it is attached on
    DeviceObject* claimed = nullptr;  // where its SCSI requests go, once claimed
    ScsiAddressRecord address;
    bool started = false;
};

// The outcome of one SCSI request as the class driver saw it.
struct ClassScsiResult {
    Status status = kStatusSuccess;
    std::uint8_t srbStatus = 0;
    std::uint8_t scsiStatus = 0;
    std::uint32_t transferred = 0;
    std::uint8_t senseLength = 0;       // the SRB's sense length field when it came back
    std::vector<std::uint8_t> sense;    // the class's own 18-byte sense buffer
};

namespace diskclass {

constexpr std::uint32_t kBlockSize = 512;
constexpr std::uint8_t kClassSenseLength = 18;

DriverObject* driverObject();
Status addDevice(DriverObject* driver, DeviceObject* physical);

// One SCSI request down the claimed device: the CDB, data in (`in` sized to what is
// wanted) or out, and SRB flags beyond the direction.
ClassScsiResult scsi(DeviceObject* disk, const std::vector<std::uint8_t>& cdb,
                     std::vector<std::uint8_t>* in, const std::vector<std::uint8_t>* out,
                     std::uint32_t extraFlags = 0);
ClassScsiResult read(DeviceObject* disk, std::uint32_t block, std::uint16_t blocks,
                     std::vector<std::uint8_t>& data);
ClassScsiResult write(DeviceObject* disk, std::uint32_t block, const std::vector<std::uint8_t>& data);
// A device control to the device below the class driver.
Status control(DeviceObject* disk, std::uint32_t code, const std::vector<std::uint8_t>& input,
               std::vector<std::uint8_t>& output, std::uint32_t* returned = nullptr);

}  // namespace diskclass
}  // namespace kernel
