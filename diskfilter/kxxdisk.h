// Kxxdisk, the multipath disk filter driver: one filter device above each disk of a
// recognised array controller, the per-LUN path records that tie a disk's paths (port,
// bus, target through one controller) together, the access and service devices, and its
// system event-log messages.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "platform/kernel/irp.h"
#include "platform/kernel/pool.h"

namespace kxxdisk {

using kernel::DeviceObject;
using kernel::DriverObject;
using kernel::Irp;
using kernel::Status;

constexpr const char* kServiceName = "Kxxdisk";
constexpr std::uint32_t kPoolTag = kernel::poolTag("KxxD");
constexpr std::uint32_t kSenseRecordTag = kernel::poolTag("ScsH");
constexpr int kAllocationAttempts = 5;

constexpr int kMaxPaths = 8;
constexpr int kMaxSubsystems = 16;
constexpr int kLunsPerSubsystem = 64;
constexpr int kPathIds = 8;
constexpr int kTargetIds = 128;
constexpr int kLunIds = 64;

constexpr const char* kAccessDeviceName = "\\Device\\QZIoctls";
constexpr const char* kAccessLinkName = "\\DosDevices\\TavrelIoctlAccess";
constexpr const char* kServiceDeviceName = "\\Device\\KXMDiskService";
constexpr const char* kServiceLinkName = "\\DosDevices\\KXMDiskService";
constexpr std::uint32_t kServiceDeviceType = 0x8000;

// Device states of a filter.
constexpr std::uint32_t kDeviceStarted = 0;
constexpr std::uint32_t kDeviceStopped = 4;

// Answers of ConfigureLun.
constexpr Status kConfigureFailed = 0;
constexpr Status kConfigureNotRecognised = 1;
constexpr Status kConfigureSinglePath = 2;
constexpr Status kConfigureMultipath = 3;

struct LUN_INFO;

struct FILTER_EXTENSION {
    kernel::DeviceObject* OwnDevice = nullptr;
    kernel::DeviceObject* LowerDevice = nullptr;
    kernel::DeviceObject* PhysicalDevice = nullptr;
    std::uint32_t AddressLength = 0;
    std::uint8_t PortNumber = 0;
    std::uint8_t PathId = 0;
    std::uint8_t TargetId = 0;
    std::uint8_t Lun = 0;
    kernel::KernelEvent PagingPathCountEvent;
    std::uint32_t PagingCount = 0;
    LUN_INFO* LunInfo = nullptr;
    std::uint32_t DeviceState = kDeviceStarted;
    bool Claimed = false;
    std::array<std::uint8_t, 20> DeviceIdentity{};
};

struct PATH_INFO {
    std::uint32_t PhysicalPath = 0xFF000000u;  // port 0xFF: empty
    std::array<char, 24> SerialNumber{};
    FILTER_EXTENSION* Filter = nullptr;
    std::uint32_t History = 0;

    bool empty() const { return (PhysicalPath >> 24) == 0xFF; }
    // A slot whose filter went away while other paths remained: it keeps its place.
    bool retired() const { return !empty() && Filter == nullptr; }
};

struct SUBSYSTEM_INFO;

struct LUN_INFO {
    std::uint8_t State = 1;  // 1 free, 0 in use
    std::uint32_t Marker = 0xFECEFACEu;
    kernel::ListEntry HeldRequests;
    kernel::SpinLock Lock;
    kernel::Irql SavedIrql = 0;
    std::array<std::uint8_t, 16> LunIdentity{};
    std::array<char16_t, 33> LunIdentityText{};
    std::uint32_t ReservationState = 0;
    std::uint8_t PrimaryLun = 0, PrimaryTarget = 0, PrimaryPath = 0, PrimaryPort = 0;
    std::uint8_t FirstLun = 0, FirstTarget = 0, FirstPath = 0, FirstPort = 0;
    FILTER_EXTENSION* PrimaryFilter = nullptr;
    SUBSYSTEM_INFO* Subsystem = nullptr;
    bool ChangeFlag = false;
    std::uint32_t RetryBudget = 0;
    std::uint32_t TransitionCount = 0;
    std::uint32_t TransitionFailureCount = 0;
    std::uint8_t A = 0, B = 0, C = 0, D = 0, E = 0, F = 0;
    std::uint8_t NewA = 0, NewB = 0, NewC = 0, NewD = 0, NewE = 0, NewF = 0;
    std::uint32_t ChosenPhysicalPath = 0;
    kernel::DeviceObject* ChosenLowerDevice = nullptr;
    std::int32_t ChosenSlot = -1;
    std::int32_t CurrentPath = -1;
    std::array<PATH_INFO, kMaxPaths> Paths{};
    // Ours: the record serves a multipath disk (inquiry byte 96 bit 5), so another path
    // of the same identity may join it.
    bool Multipath = false;
    // Ours: counts the path changes begun, so that a path command's completion can tell
    // whether the failure handling it called began another one.
    std::uint32_t ChangeGeneration = 0;
};

using PathChangeRoutine = void (*)(std::uint32_t tag, LUN_INFO* lun, Irp* request,
                                   const std::uint8_t* target, std::uint32_t* statusWord);

struct SUBSYSTEM_INFO {
    bool InUse = false;
    std::uint16_t ModelClass = 0;
    std::uint16_t IdentityKind = 0;
    std::uint32_t IdentityWord1 = 0, IdentityWord2 = 0;
    std::array<char16_t, 17> IdentityText{};
    std::uint8_t LoadDistribution = 0, AutoFailback = 0, PathVerification = 0;
    PathChangeRoutine PathChange = nullptr;
    std::array<LUN_INFO*, kLunsPerSubsystem> Luns{};
};

struct PORT_INFO {
    std::uint32_t PortNumber = 0;
    LUN_INFO* LunTable[kPathIds * kTargetIds * kLunIds];
    PORT_INFO* Next = nullptr;
};
inline std::size_t lunTableIndex(int path, int target, int lun) {
    return (std::size_t(path) * kTargetIds + std::size_t(target)) * kLunIds + std::size_t(lun);
}

// Driver-wide settings and state.
struct Settings {
    std::uint32_t SenseBufferSize = 240;
    std::uint32_t LoadDistributionDefault = 0;
    std::uint32_t AutoFailbackDefault = 0;
    std::uint32_t PathVerificationDefault = 1;
    std::uint32_t TimeInterval = 1;
    std::uint32_t TimeQuantum = 60;
    std::uint32_t RetryDefault = 32;
    std::uint32_t ThrashThreshold = 4;
    std::uint32_t VerboseEventLogging = 0;
    std::uint32_t MaximumLuns = 8;
    std::uint32_t SelectionTimeout = 300'000'000;
    std::uint32_t CommandTimeout = 100'000'000;
};

// One filtered request's own data, the context of its completion.
constexpr std::uint32_t kContextMarker = 0xFEEDFACEu;
constexpr std::uint32_t kLunMarker = 0xFECEFACEu;
struct REQUEST_CONTEXT {
    std::uint32_t Marker = kContextMarker;
    LUN_INFO* Lun = nullptr;
    void* ClassSenseBuffer = nullptr;
    std::uint8_t ClassSenseLength = 0;
};

// Reason tags of a path change: three characters, the first in the low byte.
constexpr std::uint32_t reasonTag(const char (&t)[4]) {
    return std::uint32_t(std::uint8_t(t[0])) | std::uint32_t(std::uint8_t(t[1])) << 8 |
           std::uint32_t(std::uint8_t(t[2])) << 16;
}
constexpr std::uint32_t kTagFOD = reasonTag("FOD");
constexpr std::uint32_t kTagFOU = reasonTag("FOU");
constexpr std::uint32_t kTagFOV = reasonTag("FOV");
constexpr std::uint32_t kTagFBA = reasonTag("FBA");
constexpr std::uint32_t kTagFBV = reasonTag("FBV");
constexpr std::uint32_t kTagFBU = reasonTag("FBU");
constexpr std::uint32_t kTagSET = reasonTag("SET");
constexpr std::uint32_t kTagSWP = reasonTag("SWP");
// The tag a selection time-out on a path starts its failover with.
constexpr std::uint32_t kFailoverOnSelectionTimeout = kTagFOD;

// Where a path change goes: a controller's serial number and the paths wanted.
struct PathTarget {
    std::array<char, 16> SerialNumber{};
    std::uint32_t PathMask = 0;
};
static_assert(sizeof(PathTarget) == 20);

// Status words of a request that asked for a path change (at byte 20 of its buffer).
constexpr std::uint32_t kChangeDone = 1;
constexpr std::uint32_t kChangeFailed = 5;
constexpr std::uint32_t kChangeRefused = 7;
constexpr std::uint32_t kChangePending = 259;

// The 284-byte record the disk event service reads.
struct SenseRecord {
    std::uint8_t ProductId[16];
    std::uint8_t Revision[4];
    std::uint8_t Sense[256];
    std::uint32_t Length;
    std::uint32_t Link;
};
static_assert(sizeof(SenseRecord) == 284);
constexpr std::uint32_t kIoctlServiceAnnounce = 0x80000000u;
constexpr std::uint32_t kIoctlServiceRead = 0x80000004u;
constexpr std::uint32_t kIoctlServiceTest = 0x80000008u;
constexpr std::uint32_t kMaxQueuedRecords = 10;
constexpr std::uint32_t kSenseRecordMinimumBuffer = 160;

struct SenseRecordNode {
    SenseRecord record;
    SenseRecordNode* next;
};

struct DriverState {
    DriverObject* Driver = nullptr;
    bool Ready = false;
    Settings settings;
    PORT_INFO* Ports = nullptr;
    std::array<SUBSYSTEM_INFO, kMaxSubsystems> Subsystems{};
    DeviceObject* AccessDevice = nullptr;
    DeviceObject* ServiceDevice = nullptr;
    // The sense record queue of the service device.
    kernel::SpinLock QueueLock;
    SenseRecordNode* QueueHead = nullptr;
    SenseRecordNode* QueueTail = nullptr;
    std::atomic<std::uint32_t> QueueCount{0};
    Irp* PendingRead = nullptr;
};
DriverState& driverState();
// What a fresh load of the driver image starts from: the kernel host loads the driver once
// per host, and a process (a test) may make several hosts one after the other.
void loadFreshImage();

// ---- entry, devices and dispatch ----
Status DriverEntry(DriverObject* driver, const std::string& registryPath);
Status AddFilterDevice(DriverObject* driver, DeviceObject* physical);
Status DispatchCreateClose(DeviceObject* device, Irp* irp);
Status DispatchDeviceControl(DeviceObject* device, Irp* irp);
Status DispatchScsi(DeviceObject* device, Irp* irp);
Status DispatchPnp(DeviceObject* device, Irp* irp);
// The filter extension of a device, or nullptr for the access and service devices.
FILTER_EXTENSION* filterOf(DeviceObject* device);

// ---- disk event interface (its service device) ----
Status CreateServiceDevice(DriverObject* driver);
Status ServiceControl(DeviceObject* device, Irp* irp);
void QueueSenseRecord(DeviceObject* device, const std::uint8_t* sense, std::uint32_t length);
void CancelPendingRead(DeviceObject* device, Irp* irp);

// ---- SCSI request filter ----
Status RequestCompletion(DeviceObject* device, Irp* irp, void* context);
void RetryRequest(DeviceObject* device, Irp* irp, kernel::ScsiRequestBlock* srb, void* context);
void ResubmitHeldRequests(LUN_INFO* lun, int slot);
Status ReleaseQueue(DeviceObject* device, std::uint8_t pathId, std::uint8_t targetId, std::uint8_t lun,
                    DeviceObject* to);
// The effective size of the enlarged sense buffer: SenseBufferSize, at most 255.
std::uint32_t enlargedSenseSize();
// The first-time-out stamp of a request kept in its own stack entry.
void resetTimeoutStamp(Irp* request);

// ---- path state and failover ----
int SelectPath(LUN_INFO* lun);
void HandlePathFailure(std::uint32_t tag, bool fromPathCommand, LUN_INFO* lun, Irp* request, int slot);
void BeginPathChange(std::uint32_t tag, LUN_INFO* lun, Irp* request, const std::uint8_t* target,
                     std::uint32_t* statusWord);
void ComputePathMasks(LUN_INFO* lun, const PathTarget& target, std::uint8_t restored);
Status PathCommandCompletion(DeviceObject* device, Irp* irp, void* context);
void AssociatedBusReset(DeviceObject* filterDevice);

// ---- LUN configuration ----
struct Recognition {
    std::uint16_t modelClass = 0;
    std::uint16_t identityKind = 0;
};
Recognition RecognizeController(const std::uint8_t* inquiry, std::size_t length);
Status ConfigureLun(FILTER_EXTENSION* filter);
Status SendScsiCommand(FILTER_EXTENSION* filter, kernel::ScsiRequestBlock* srb, void* data);
SUBSYSTEM_INFO* LookupSubsystem(std::uint32_t word1, std::uint32_t word2);
bool AddLunToSubsystem(SUBSYSTEM_INFO* subsystem, LUN_INFO* lun);
int AddPathSlot(LUN_INFO* lun, const PATH_INFO& path);
constexpr std::uint32_t kLockHeldBit = 0x80000000u;
void SetPathPreference(LUN_INFO* lun, std::uint32_t slot, bool preferred);
// The LUN's primary path arrived after another path: the new path takes slot 0 (empty
// history) and the path there moves, with its history and its mask bits, to the first empty
// slot, whose index it answers (-1: no slot free, nothing changed). The caller holds the
// LUN lock.
int ReplacePrimaryPath(LUN_INFO* lun, const PATH_INFO& path, bool preferred);
// Takes a removed filter's path out of its LUN (or frees the LUN with its last path).
void RemoveFilterPath(FILTER_EXTENSION* filter);
// The path slot of the filter in its LUN's record (-1: none), and whether configured paths
// other than that slot remain; LUN lock held.
int FilterSlot(const LUN_INFO* lun, const FILTER_EXTENSION* filter);
bool OtherPathsRemain(const LUN_INFO* lun, int slot);
std::uint32_t physicalPathWord(const FILTER_EXTENSION* filter);
std::uint32_t lunAddressWord(const FILTER_EXTENSION* filter);

// ---- records for people ----
// Every port record's LUNs with their subsystem, slots and masks, as text.
std::string describeRecords();

}  // namespace kxxdisk
