// The SCSI request block that class drivers, filters and the port side exchange, and the
// small records of the port's control requests (a unit's address, the port's inquiry data).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kernel {

struct ScsiRequestBlock {
    std::uint16_t Length = 0;
    std::uint8_t Function = 0;
    std::uint8_t SrbStatus = 0;
    std::uint8_t ScsiStatus = 0;
    std::uint8_t PathId = 0;
    std::uint8_t TargetId = 0;
    std::uint8_t Lun = 0;
    std::uint8_t QueueTag = 0;
    std::uint8_t QueueAction = 0;
    std::uint8_t CdbLength = 0;
    std::uint8_t SenseInfoBufferLength = 0;
    std::uint32_t SrbFlags = 0;
    std::uint32_t DataTransferLength = 0;
    std::uint32_t TimeOutValue = 0;  // seconds
    void* DataBuffer = nullptr;
    void* SenseInfoBuffer = nullptr;
    ScsiRequestBlock* NextSrb = nullptr;
    void* OriginalRequest = nullptr;  // the request that carries it
    void* SrbExtension = nullptr;
    std::uint32_t QueueSortKey = 0;
    std::uint8_t Cdb[16] = {};
};

// Request functions.
constexpr std::uint8_t kSrbFunctionExecuteScsi = 0x00;
constexpr std::uint8_t kSrbFunctionClaimDevice = 0x01;
constexpr std::uint8_t kSrbFunctionIoControl = 0x02;
constexpr std::uint8_t kSrbFunctionReleaseQueue = 0x04;
constexpr std::uint8_t kSrbFunctionReleaseDevice = 0x06;
constexpr std::uint8_t kSrbFunctionFlush = 0x08;
constexpr std::uint8_t kSrbFunctionAbortCommand = 0x10;
constexpr std::uint8_t kSrbFunctionResetBus = 0x12;
constexpr std::uint8_t kSrbFunctionResetDevice = 0x13;
constexpr std::uint8_t kSrbFunctionTerminateIo = 0x14;
constexpr std::uint8_t kSrbFunctionFlushQueue = 0x15;
constexpr std::uint8_t kSrbFunctionRemoveDevice = 0x16;

// Request status (the low six bits) and its flag bits.
constexpr std::uint8_t kSrbStatusPending = 0x00;
constexpr std::uint8_t kSrbStatusSuccess = 0x01;
constexpr std::uint8_t kSrbStatusAborted = 0x02;
constexpr std::uint8_t kSrbStatusAbortFailed = 0x03;
constexpr std::uint8_t kSrbStatusError = 0x04;
constexpr std::uint8_t kSrbStatusBusy = 0x05;
constexpr std::uint8_t kSrbStatusInvalidRequest = 0x06;
constexpr std::uint8_t kSrbStatusInvalidPathId = 0x07;
constexpr std::uint8_t kSrbStatusNoDevice = 0x08;
constexpr std::uint8_t kSrbStatusTimeout = 0x09;
constexpr std::uint8_t kSrbStatusSelectionTimeout = 0x0A;
constexpr std::uint8_t kSrbStatusCommandTimeout = 0x0B;
constexpr std::uint8_t kSrbStatusMessageRejected = 0x0D;
constexpr std::uint8_t kSrbStatusBusReset = 0x0E;
constexpr std::uint8_t kSrbStatusDataOverrun = 0x12;
constexpr std::uint8_t kSrbStatusInvalidLun = 0x20;
constexpr std::uint8_t kSrbStatusInvalidTargetId = 0x21;
constexpr std::uint8_t kSrbStatusQueueFrozen = 0x40;
constexpr std::uint8_t kSrbStatusAutosenseValid = 0x80;
inline std::uint8_t srbStatusCode(std::uint8_t s) { return s & 0x3F; }

// Request flags.
constexpr std::uint32_t kSrbFlagsQueueActionEnable = 0x0002;
constexpr std::uint32_t kSrbFlagsDisableDisconnect = 0x0004;
constexpr std::uint32_t kSrbFlagsDisableSynchTransfer = 0x0008;
constexpr std::uint32_t kSrbFlagsBypassFrozenQueue = 0x0010;
constexpr std::uint32_t kSrbFlagsDisableAutosense = 0x0020;
constexpr std::uint32_t kSrbFlagsDataIn = 0x0040;
constexpr std::uint32_t kSrbFlagsDataOut = 0x0080;
constexpr std::uint32_t kSrbFlagsNoQueueFreeze = 0x0100;

constexpr std::uint8_t kQueueActionSimpleTag = 0x20;
constexpr std::uint8_t kQueueActionHeadOfQueueTag = 0x21;
constexpr std::uint8_t kQueueActionOrderedTag = 0x22;

// A unit's address as the port reports it.
struct ScsiAddressRecord {
    std::uint32_t Length = sizeof(ScsiAddressRecord);
    std::uint8_t PortNumber = 0;
    std::uint8_t PathId = 0;
    std::uint8_t TargetId = 0;
    std::uint8_t Lun = 0;
};
static_assert(sizeof(ScsiAddressRecord) == 8);

// A pass-through request as a program hands it in one buffer: this header, then (at the
// offsets it names) the data and the sense bytes. The port fills in the SCSI status, the
// bytes moved and the sense length that came back.
struct ScsiPassThroughHeader {
    std::uint16_t Length = sizeof(ScsiPassThroughHeader);
    std::uint8_t ScsiStatus = 0;
    std::uint8_t PathId = 0;
    std::uint8_t TargetId = 0;
    std::uint8_t Lun = 0;
    std::uint8_t CdbLength = 0;
    std::uint8_t SenseInfoLength = 0;
    std::uint8_t DataIn = 0;  // 0 out, 1 in, 2 none
    std::uint8_t Reserved[3] = {};
    std::uint32_t DataTransferLength = 0;
    std::uint32_t TimeOutValue = 0;
    std::uint32_t DataBufferOffset = 0;
    std::uint32_t SenseInfoOffset = 0;
    std::uint8_t Cdb[16] = {};
};
static_assert(sizeof(ScsiPassThroughHeader) == 44);
constexpr std::uint8_t kPassThroughDataOut = 0;
constexpr std::uint8_t kPassThroughDataIn = 1;
constexpr std::uint8_t kPassThroughNoData = 2;

// The port's inquiry data, as a byte layout: a bus count, then per bus the number of
// units, the initiator id and the offset of its first unit record; unit records chain by
// the offset of the next (0 ends a bus): path, target, LUN, claimed, a 32-bit inquiry
// length, the 32-bit offset of the next record, then the inquiry bytes.
struct PortInquiryUnit {
    std::uint8_t PathId = 0;
    std::uint8_t TargetId = 0;
    std::uint8_t Lun = 0;
    bool Claimed = false;
    std::vector<std::uint8_t> Inquiry;
};
struct PortInquiryBus {
    std::uint8_t InitiatorBusId = 7;
    std::vector<PortInquiryUnit> Units;
};
// Writes the layout; false when it does not fit `capacity` (`needed` tells what would).
[[nodiscard]] bool encodePortInquiry(const std::vector<PortInquiryBus>& buses, std::uint8_t* out,
                       std::size_t capacity, std::size_t& needed);
std::vector<PortInquiryBus> decodePortInquiry(const std::uint8_t* data, std::size_t size);

}  // namespace kernel
