// SCSI pass-through as the programs use it: a request (CDB of 6, 10 or 12 bytes, data in or
// out of up to 64 KB, sense wanted, time-out) and its result, which tells apart a port that
// refused the request (a system error number), a SCSI status with its sense bytes, and
// success with the bytes moved.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/base/clock.h"

namespace platform {

// SCSI status bytes.
constexpr std::uint8_t kScsiGood = 0x00;
constexpr std::uint8_t kScsiCheckCondition = 0x02;
constexpr std::uint8_t kScsiBusy = 0x08;
constexpr std::uint8_t kScsiReservationConflict = 0x18;
constexpr std::uint8_t kScsiCommandTerminated = 0x22;
constexpr std::uint8_t kScsiQueueFull = 0x28;

// Sense keys.
constexpr std::uint8_t kSenseNoSense = 0x0;
constexpr std::uint8_t kSenseNotReady = 0x2;
constexpr std::uint8_t kSenseHardwareError = 0x4;
constexpr std::uint8_t kSenseIllegalRequest = 0x5;
constexpr std::uint8_t kSenseUnitAttention = 0x6;
// Additional sense code of a UNIT ATTENTION after power on or a reset.
constexpr std::uint8_t kAscPowerOnReset = 0x29;

// Operation codes used here.
constexpr std::uint8_t kOpTestUnitReady = 0x00;
constexpr std::uint8_t kOpInquiry = 0x12;
constexpr std::uint8_t kOpModeSelect6 = 0x15;
constexpr std::uint8_t kOpModeSense6 = 0x1A;
constexpr std::uint8_t kOpStartStopUnit = 0x1B;
constexpr std::uint8_t kOpReceiveDiagnostic = 0x1C;
constexpr std::uint8_t kOpSendDiagnostic = 0x1D;
constexpr std::uint8_t kOpWriteBuffer = 0x3B;
constexpr std::uint8_t kOpModeSelect10 = 0x55;
constexpr std::uint8_t kOpModeSense10 = 0x5A;

constexpr std::size_t kScsiMaxTransfer = 65536;
constexpr std::size_t kScsiMaxSense = 255;
constexpr Millis kScsiDefaultTimeoutMs = 10'000;

// Where a unit sits on its port.
struct ScsiUnit {
    int path = 0;
    int target = 0;
    int lun = 0;
    friend bool operator==(const ScsiUnit&, const ScsiUnit&) = default;
    friend auto operator<=>(const ScsiUnit&, const ScsiUnit&) = default;
};

// A unit's full address, as the port driver gives it for an open device.
struct ScsiAddress {
    int port = 0;
    int path = 0;
    int target = 0;
    int lun = 0;
    ScsiUnit unit() const { return {path, target, lun}; }
    friend bool operator==(const ScsiAddress&, const ScsiAddress&) = default;
};

enum class ScsiDirection : std::uint8_t { None = 0, In = 1, Out = 2 };

struct ScsiRequest {
    std::array<std::uint8_t, 16> cdb{};
    std::uint8_t cdbLength = 6;
    ScsiDirection direction = ScsiDirection::None;
    std::span<std::uint8_t> dataIn;         // room for the data of a data-in command
    std::span<const std::uint8_t> dataOut;  // the data of a data-out command
    std::size_t senseLength = kScsiMaxSense;
    Millis timeout = kScsiDefaultTimeoutMs;
    // The unit addressed on a port handle; a unit handle uses its own address.
    ScsiUnit unit;

    static ScsiRequest none(std::initializer_list<std::uint8_t> cdb);
    static ScsiRequest in(std::initializer_list<std::uint8_t> cdb, std::span<std::uint8_t> data);
    static ScsiRequest out(std::initializer_list<std::uint8_t> cdb,
                           std::span<const std::uint8_t> data);
    std::size_t transferLength() const {
        return direction == ScsiDirection::In ? dataIn.size()
               : direction == ScsiDirection::Out ? dataOut.size()
                                                 : 0;
    }
};

struct ScsiResult {
    // Not 0: the port refused the request (21 not ready, 1167 device gone, ...); the device
    // has not run it and nothing below is meaningful.
    int systemError = 0;
    std::uint8_t status = kScsiGood;
    std::vector<std::uint8_t> sense;  // the sense bytes returned, at most the length asked for
    std::size_t bytesMoved = 0;

    bool refused() const { return systemError != 0; }
    bool good() const { return !refused() && status == kScsiGood; }
    bool checkCondition() const { return !refused() && status == kScsiCheckCondition; }
    std::uint8_t senseByte(std::size_t i) const { return i < sense.size() ? sense[i] : 0; }
    std::uint8_t senseKey() const { return senseByte(2) & 0x0F; }
    std::uint8_t asc() const { return senseByte(12); }
    std::uint8_t ascq() const { return senseByte(13); }

    static ScsiResult refusedWith(int systemError);
    static ScsiResult withStatus(std::uint8_t status);
    // CHECK CONDITION with fixed-format sense data.
    static ScsiResult check(std::uint8_t key, std::uint8_t asc, std::uint8_t ascq = 0);
    static ScsiResult goodWith(std::size_t bytesMoved);
};

// Fixed-format sense data of 18 bytes (byte 2 key, 12 ASC, 13 ASCQ).
std::vector<std::uint8_t> makeSense(std::uint8_t key, std::uint8_t asc, std::uint8_t ascq);

// One unit as the port lists it.
struct ScsiUnitInfo {
    ScsiUnit unit;
    bool claimed = false;  // a class driver has claimed the unit
    std::vector<std::uint8_t> inquiry;  // standard inquiry data
};

struct ScsiBusInfo {
    int bus = 0;  // the path id
    std::vector<ScsiUnitInfo> units;
};

// The port's inquiry data of all its units, by bus.
struct ScsiPortInquiry {
    int systemError = 0;
    std::vector<ScsiBusInfo> buses;
};

// Fixed-width text fields of inquiry data and mode pages: n bytes from `offset`, cut at the
// first zero byte, trailing blanks removed.
std::string scsiTextField(std::span<const std::uint8_t> data, std::size_t offset, std::size_t n);

}  // namespace platform
