// What a SCSI miniport sees of the port driver: the request block, the port configuration,
// the initialisation data it registers with, and the services it calls. A miniport keeps
// its state in the per-adapter extension the port driver allocates and passes back on every
// call; the services take that extension to know the adapter.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/kernel/srb.h"
#include "platform/scsiport/physical_map.h"

namespace platform::scsiport {

// The request block and its codes are the kernel's: a port device hands the same block on.
using Srb = kernel::ScsiRequestBlock;
using kernel::kSrbFunctionExecuteScsi;
using kernel::kSrbFunctionIoControl;
using kernel::kSrbFunctionAbortCommand;
using kernel::kSrbFunctionResetBus;
using kernel::kSrbFunctionResetDevice;
using kernel::kSrbFunctionTerminateIo;
using kernel::kSrbStatusPending;
using kernel::kSrbStatusSuccess;
using kernel::kSrbStatusAborted;
using kernel::kSrbStatusAbortFailed;
using kernel::kSrbStatusError;
using kernel::kSrbStatusBusy;
using kernel::kSrbStatusInvalidRequest;
using kernel::kSrbStatusInvalidPathId;
using kernel::kSrbStatusNoDevice;
using kernel::kSrbStatusTimeout;
using kernel::kSrbStatusSelectionTimeout;
using kernel::kSrbStatusCommandTimeout;
using kernel::kSrbStatusMessageRejected;
using kernel::kSrbStatusBusReset;
using kernel::kSrbStatusDataOverrun;
using kernel::kSrbStatusAutosenseValid;
using kernel::kSrbFlagsQueueActionEnable;
using kernel::kSrbFlagsDisableAutosense;
using kernel::kSrbFlagsDataIn;
using kernel::kSrbFlagsDataOut;
using kernel::kQueueActionSimpleTag;
using kernel::kQueueActionHeadOfQueueTag;
using kernel::kQueueActionOrderedTag;
using kernel::srbStatusCode;

// Find-adapter results.
constexpr std::uint32_t kFindNotFound = 0;
constexpr std::uint32_t kFindFound = 1;
constexpr std::uint32_t kFindError = 2;
constexpr std::uint32_t kFindBadConfig = 3;

constexpr std::uint32_t kStatusSuccess = 0;
constexpr std::uint32_t kStatusNoSuchDevice = 0xC000000E;

struct AccessRange {
    std::uint64_t start = 0;  // bus address
    std::uint32_t length = 0;
    bool inMemory = true;
};

enum class DmaWidth { width8, width16, width32 };

struct PortConfiguration {
    std::uint32_t systemIoBusNumber = 0;
    std::uint32_t slotNumber = 0;
    std::uint32_t maximumTransferLength = 0x10000;
    std::uint32_t numberOfPhysicalBreaks = 17;
    std::uint32_t alignmentMask = 0;
    DmaWidth dmaWidth = DmaWidth::width32;
    std::vector<AccessRange> accessRanges;  // as many as the miniport asked for
    std::uint8_t numberOfBuses = 1;
    std::array<std::uint8_t, 8> initiatorBusId{7, 7, 7, 7, 7, 7, 7, 7};
    bool scatterGather = false;
    bool master = false;
    bool mapBuffers = false;
    bool needPhysicalAddresses = false;
    bool taggedQueuing = false;
    bool autoRequestSense = false;
    bool multipleRequestPerLu = false;
    bool dma32BitAddresses = false;
    bool dma64BitAddresses = false;
    bool bufferAccessScsiPortControlled = false;
    bool resetTargetSupported = true;
    std::uint32_t srbExtensionSize = 0;
    std::uint8_t maximumNumberOfTargets = 8;
    std::uint8_t maximumNumberOfLogicalUnits = 8;
};

// Adapter control.
enum class AdapterControlType : std::uint32_t {
    querySupportedControlTypes = 0,
    stopAdapter = 1,
    restartAdapter = 2,
    setBootConfig = 3,
    setRunningConfig = 4,
};
constexpr std::uint32_t kAdapterControlSuccess = 0;
constexpr std::uint32_t kAdapterControlUnsuccessful = 1;
struct SupportedControlTypeList {
    std::uint32_t maxControlType = 0;
    std::array<bool, 8> supported{};
};

// Kinds of error-log entries.
constexpr std::uint32_t kErrorInternalAdapter = 0x0006;
constexpr std::uint32_t kErrorBadFirmware = 0x000A;

using HwInitialize = bool (*)(void* extension);
using HwStartIo = bool (*)(void* extension, Srb* srb);
using HwInterrupt = bool (*)(void* extension);
using HwFindAdapter = std::uint32_t (*)(void* extension, void* context, void* busInformation,
                                        const char* argumentString, PortConfiguration* config,
                                        bool* again);
using HwResetBus = bool (*)(void* extension, std::uint32_t pathId);
using HwAdapterControl = std::uint32_t (*)(void* extension, AdapterControlType type,
                                           void* parameters);
using HwTimer = void (*)(void* extension);

enum class AdapterInterface { pciBus = 5 };

struct MiniportInitData {
    AdapterInterface adapterInterfaceType = AdapterInterface::pciBus;
    HwInitialize initialize = nullptr;
    HwStartIo startIo = nullptr;
    HwInterrupt interrupt = nullptr;
    HwFindAdapter findAdapter = nullptr;
    HwResetBus resetBus = nullptr;
    void* dmaStarted = nullptr;
    void* adapterState = nullptr;
    HwAdapterControl adapterControl = nullptr;
    std::uint32_t deviceExtensionSize = 0;
    std::uint32_t specificLuExtensionSize = 0;
    std::uint32_t srbExtensionSize = 0;
    std::uint32_t numberOfAccessRanges = 0;
    bool mapBuffers = false;
    bool needPhysicalAddresses = false;
    bool taggedQueuing = false;
    bool autoRequestSense = false;
    bool multipleRequestPerLu = false;
    bool receiveEvent = false;
    std::string vendorId;  // four hexadecimal digits
    std::string deviceId;
};

// ---- services ---------------------------------------------------------------------------

// Registers a miniport for the PCI functions of its vendor and device id and brings up
// each one it finds. `driverObject` and `registryPath` both null: the crash-dump instance,
// whose adapters get no port, no device map entry and no scan. 0 when an adapter came up,
// else kStatusNoSuchDevice.
[[nodiscard]] std::uint32_t initializePort(const void* driverObject, const std::string* registryPath,
                             const MiniportInitData& init, void* context);

// PCI configuration space: bytes read or written (0 for no function there).
[[nodiscard]] std::uint32_t getBusData(void* extension, std::uint32_t bus, std::uint32_t slot, void* buffer,
                         std::uint32_t length);
[[nodiscard]] std::uint32_t setBusDataByOffset(void* extension, std::uint32_t bus, std::uint32_t slot,
                                 const void* buffer, std::uint32_t offset, std::uint32_t length);

// Device bases. A mapped address is the bus address tagged with its space; offsets are
// added to it. 0 for a range the adapter does not decode.
using MappedAddress = std::uint64_t;
[[nodiscard]] bool validateRange(void* extension, std::uint32_t bus, std::uint64_t start, std::uint32_t length,
                   bool inIoSpace);
MappedAddress getDeviceBase(void* extension, std::uint32_t bus, std::uint64_t start,
                            std::uint32_t length, bool inIoSpace);
void freeDeviceBase(void* extension, MappedAddress base);

// Register, port and buffered accesses; an address outside every mapped base reads
// 0xFFFFFFFF and writes nothing.
std::uint32_t readRegisterUlong(MappedAddress at);
void writeRegisterUlong(MappedAddress at, std::uint32_t value);
std::uint32_t readPortUlong(MappedAddress at);
void writePortUlong(MappedAddress at, std::uint32_t value);
void readRegisterBufferUlong(MappedAddress at, std::uint32_t* buffer, std::uint32_t count);
void writeRegisterBufferUlong(MappedAddress at, const std::uint32_t* buffer, std::uint32_t count);

// The uncached block shared with the adapter (one per adapter; null when refused).
void* getUncachedExtension(void* extension, PortConfiguration* config, std::uint32_t length);
// The bus address of the uncached block or of a request's data, sense buffer or extension
// (srb null: the uncached block), with the contiguous bytes from there; 0 when unknown.
PhysicalAddress getPhysicalAddress(void* extension, Srb* srb, void* virtualAddress,
                                   std::uint32_t* length);

void stallExecution(std::uint32_t microseconds);

// Notifications.
void requestComplete(void* extension, Srb* srb);
void nextRequest(void* extension);
void nextLuRequest(void* extension, std::uint8_t path, std::uint8_t target, std::uint8_t lun);
void resetDetected(void* extension);
void busChangeDetected(void* extension, std::uint8_t path);
// Calls the routine once after `microseconds` (0 cancels), serialised with the others.
void requestTimerCall(void* extension, HwTimer routine, std::uint32_t microseconds);
// Runs the routine after the current call, serialised, interrupts enabled.
void callEnableInterrupts(void* extension, HwTimer routine);
// Runs the routine now, with interrupts disabled.
void callDisableInterrupts(void* extension, HwTimer routine);

// The outstanding request at that address and queue tag (0xFF: the untagged one), or null.
Srb* getSrb(void* extension, std::uint8_t path, std::uint8_t target, std::uint8_t lun,
            std::uint8_t queueTag);
// Completes every outstanding request of the address (0xFF in a field: any) with `status`.
void completeRequest(void* extension, std::uint8_t path, std::uint8_t target, std::uint8_t lun,
                     std::uint8_t status);

// Lets the adapter reach only these windows of host memory by DMA (empty: all it may
// reach again), while the miniport hands it something it does not trust.
void limitDeviceAccess(void* extension, std::vector<std::pair<PhysicalAddress, std::size_t>> windows);

// An error-log entry for the adapter, written to the System log.
void logError(void* extension, Srb* srb, std::uint8_t path, std::uint8_t target,
              std::uint8_t lun, std::uint32_t errorCode, std::uint32_t uniqueId);

}  // namespace platform::scsiport
