// The kernel's result codes, request numbers and control codes, as the drivers of this
// suite test and answer them. Values are those the drivers' callers rely on.
#pragma once
#include <cstdint>

namespace kernel {

using Status = std::int32_t;

constexpr Status kStatusSuccess = 0x00000000;
// Positive, so succeeded() accepts it; a caller that needs the final outcome must test for this
// value separately.
constexpr Status kStatusPending = 0x00000103;
// The cast turns the unsigned pattern into a negative number: 0x80000005 becomes -2147483643. That
// sign is what marks the codes starting with 8 or C as failures.
constexpr Status kStatusBufferOverflow = static_cast<Status>(0x80000005u);
constexpr Status kStatusDeviceBusy = static_cast<Status>(0x80000011u);
constexpr Status kStatusUnsuccessful = static_cast<Status>(0xC0000001u);
constexpr Status kStatusInvalidParameter = static_cast<Status>(0xC000000Du);
constexpr Status kStatusNoSuchDevice = static_cast<Status>(0xC000000Eu);
constexpr Status kStatusInvalidDeviceRequest = static_cast<Status>(0xC0000010u);
constexpr Status kStatusMoreProcessingRequired = static_cast<Status>(0xC0000016u);
constexpr Status kStatusBufferTooSmall = static_cast<Status>(0xC0000023u);
constexpr Status kStatusObjectNameInvalid = static_cast<Status>(0xC0000033u);
constexpr Status kStatusObjectNameNotFound = static_cast<Status>(0xC0000034u);
constexpr Status kStatusObjectNameCollision = static_cast<Status>(0xC0000035u);
constexpr Status kStatusDataOverrun = static_cast<Status>(0xC000003Cu);
constexpr Status kStatusRevisionMismatch = static_cast<Status>(0xC0000059u);
constexpr Status kStatusInsufficientResources = static_cast<Status>(0xC000009Au);
constexpr Status kStatusDeviceNotConnected = static_cast<Status>(0xC000009Du);
constexpr Status kStatusDeviceNotReady = static_cast<Status>(0xC00000A3u);
constexpr Status kStatusIoTimeout = static_cast<Status>(0xC00000B5u);
constexpr Status kStatusNotSupported = static_cast<Status>(0xC00000BBu);
constexpr Status kStatusCancelled = static_cast<Status>(0xC0000120u);
constexpr Status kStatusIoDeviceError = static_cast<Status>(0xC0000185u);
constexpr Status kStatusNoMatch = static_cast<Status>(0xC0000272u);

// Tests the sign alone, so kStatusPending passes and kStatusBufferOverflow does not.
inline bool succeeded(Status s) { return s >= 0; }

// The system error number a user-mode caller sees for a request's status.
inline int systemErrorOf(Status s) {
    // Several statuses share a number, so the status cannot be recovered from the result; code
    // that must tell them apart has to keep the status itself.
    switch (s) {
        case kStatusSuccess: return 0;
        case kStatusPending: return 997;
        case kStatusObjectNameNotFound:
        // A missing name and a missing device look the same to the caller.
        case kStatusNoSuchDevice: return 2;
        case kStatusObjectNameInvalid: return 123;
        case kStatusInvalidParameter: return 87;
        case kStatusInvalidDeviceRequest:
        case kStatusNotSupported: return 1;
        case kStatusBufferTooSmall: return 122;
        case kStatusInsufficientResources: return 1450;
        case kStatusDeviceNotConnected: return 1167;
        case kStatusDeviceNotReady: return 21;
        case kStatusIoTimeout: return 1460;
        case kStatusCancelled: return 995;
        case kStatusIoDeviceError: return 1117;
        case kStatusDeviceBusy: return 170;
        // Statuses without a case of their own land here, such as kStatusUnsuccessful,
        // kStatusBufferOverflow and kStatusDataOverrun; a newly added status does too until it
        // gets a case.
        default: return 31;
    }
}

// Major request functions.
constexpr std::uint8_t kMajorCreate = 0x00;
constexpr std::uint8_t kMajorClose = 0x02;
constexpr std::uint8_t kMajorRead = 0x03;
constexpr std::uint8_t kMajorWrite = 0x04;
constexpr std::uint8_t kMajorDeviceControl = 0x0E;
constexpr std::uint8_t kMajorInternalDeviceControl = 0x0F;  // also the SCSI request
// The same value under a second name, so the two cannot be separate cases of one switch.
constexpr std::uint8_t kMajorScsi = kMajorInternalDeviceControl;
constexpr std::uint8_t kMajorCleanup = 0x12;
constexpr std::uint8_t kMajorPower = 0x16;
constexpr std::uint8_t kMajorPnp = 0x1B;
// One past the highest major function above, 0x1B, so a table indexed by major function needs 28
// entries. It must grow if a higher one is added.
constexpr int kMajorCount = 0x1C;

// Plug and Play minor functions.
constexpr std::uint8_t kMinorStartDevice = 0x00;
constexpr std::uint8_t kMinorRemoveDevice = 0x02;
constexpr std::uint8_t kMinorStopDevice = 0x04;
// Minor numbers are a space of their own: 0x16 is also kMajorPower, so a minor number means
// nothing without its major function.
constexpr std::uint8_t kMinorDeviceUsageNotification = 0x16;
constexpr std::uint8_t kMinorSurpriseRemoval = 0x17;

// Usage notification types.
constexpr std::uint32_t kUsagePaging = 1;
// These are plain numbers and not bits: paging combined with hibernation, 1 | 2, would read as
// kUsageDumpFile.
constexpr std::uint32_t kUsageHibernation = 2;
constexpr std::uint32_t kUsageDumpFile = 3;

// Device types.
constexpr std::uint32_t kDeviceTypeCdRom = 0x02;
constexpr std::uint32_t kDeviceTypeController = 0x04;
constexpr std::uint32_t kDeviceTypeDisk = 0x07;
constexpr std::uint32_t kDeviceTypeUnknown = 0x22;
constexpr std::uint32_t kDeviceTypeTape = 0x1F;
constexpr std::uint32_t kDeviceTypeMassStorage = 0x2D;

// Device object flags.
constexpr std::uint32_t kDoBufferedIo = 0x0004;
// The flags are single bits that combine in one word: kDoDirectIo with kDoPowerPageable gives
// 0x2010.
constexpr std::uint32_t kDoDirectIo = 0x0010;
constexpr std::uint32_t kDoDeviceInitializing = 0x0080;
constexpr std::uint32_t kDoPowerPageable = 0x2000;
constexpr std::uint32_t kDoPowerInrush = 0x4000;

// Control codes.
constexpr std::uint32_t kIoctlScsiGetInquiryData = 0x0004100C;
// The upper 16 bits hold a device type: 0x0004 here is kDeviceTypeController, and 0x002D in
// kIoctlStorageResetBus is kDeviceTypeMassStorage.
constexpr std::uint32_t kIoctlScsiGetAddress = 0x00041018;
constexpr std::uint32_t kIoctlScsiRescanBus = 0x0004101C;
constexpr std::uint32_t kIoctlScsiPassThrough = 0x0004D004;
constexpr std::uint32_t kIoctlScsiMiniport = 0x0004D008;
constexpr std::uint32_t kIoctlScsiPassThroughDirect = 0x0004D014;
// The three execute codes differ in their low bits and so in their buffer method: 0x11, 0x12 and
// 0x13 give 1, 2 and 3.
constexpr std::uint32_t kIoctlScsiExecuteIn = 0x001B0011;
constexpr std::uint32_t kIoctlScsiExecuteOut = 0x001B0012;
constexpr std::uint32_t kIoctlScsiExecuteNone = 0x001B0013;
constexpr std::uint32_t kIoctlStorageResetBus = 0x002D5000;

// How a control code passes its buffers (its two low bits).
constexpr std::uint32_t kMethodBuffered = 0;
constexpr std::uint32_t kMethodInDirect = 1;
constexpr std::uint32_t kMethodOutDirect = 2;
constexpr std::uint32_t kMethodNeither = 3;
// kIoctlScsiPassThroughDirect, 0x0004D014, gives 0 and so counts as buffered despite its name;
// kIoctlScsiExecuteNone gives 3.
inline std::uint32_t controlMethod(std::uint32_t code) { return code & 3; }

}  // namespace kernel
