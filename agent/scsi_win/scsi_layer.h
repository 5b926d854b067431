// The agent's SCSI layer: every command the agent and its tools send to a controller goes
// through here. It opens a subsystem's access device by the agent's names, runs single
// commands through the platform's pass-through, maps the status to small result codes and
// switches to another access device of the subsystem when the current one cannot be opened.
//
// The caller holds the subsystem lock around an open, its commands and the close.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "agent/vn_agent/records.h"
#include "platform/base/clock.h"

namespace agent {

// One pass-through command, filled by the command routines.
struct ScsiRequest {
    const std::uint8_t* cdb = nullptr;
    void* data = nullptr;
    std::uint8_t* sense = nullptr;
    std::uint16_t direction = 0;  // kScsiDataIn, kScsiDataOut or kScsiNoData
    std::uint8_t cdbLength = 0;   // 6 or 10
    std::uint16_t transferLength = 0;
    std::uint8_t senseLength = 0;
    std::uint8_t scsiStatus = 0;  // out
};

constexpr std::uint16_t kScsiNoData = 0;
constexpr std::uint16_t kScsiDataIn = 1;   // from the device
constexpr std::uint16_t kScsiDataOut = 2;  // to the device

// Result codes of the command routines.
constexpr int kScsiGood = 0;
constexpr int kScsiFailed = -1;  // pass-through failed, or a status not listed here
constexpr int kScsiCheckCondition = -2;
constexpr int kScsiBusy = -3;
constexpr int kScsiReservationConflict = -4;
constexpr int kScsiCommandTerminated = -5;
constexpr int kScsiQueueFull = -6;

constexpr std::size_t kSenseLength = 252;
constexpr std::size_t kInquiryLength = 252;
constexpr std::size_t kModeBufferLength = 512;
using InquiryData = std::uint8_t[kInquiryLength];
using ModeBuffer = std::uint8_t[kModeBufferLength];

// Tries of one pass-through call before it counts as failed.
constexpr int kPassThroughTries = 5;
// A controller that keeps answering UNIT ATTENTION is given up on after this many repeats
// of one command (the command then fails as CHECK CONDITION).
constexpr int kUnitAttentionRepeats = 16;
// TEST UNIT READY tries while opening a device, and the wait between them.
constexpr int kOpenReadyTries = 50;
constexpr platform::Millis kOpenReadyWaitMs = 100;        // "KX_WAIT_AGENT_OPEN_READY"
constexpr platform::Millis kPassThroughTimeoutMs = 10'000;  // "KX_WAIT_AGENT_SCSI_TIMEOUT"
platform::Millis openReadyWait();
platform::Millis passThroughTimeout();

// Sets up the pass-through locks (one per open device); each program calls this once before
// opening devices.
void ScsiInitLock();

// Access-device failover of the whole agent: on unless the F option or a storage.ini row
// with a device count below 1 turned it off.
void ScsiSetDeviceFailover(bool on);
[[nodiscard]] bool ScsiDeviceFailover();

// One command on an open device: 0 when the system carried it out (the status is then in
// the request), -1 when every try failed.
[[nodiscard]] int ScsiPassThrough(DeviceHandleBlock& device, ScsiRequest& request);

// Opens the record's current access device, failing over to another of its devices when
// the agent's switch and `failoverAllowed` both allow it. The record's device block, or
// nullptr.
DeviceHandleBlock* ScsiDevOpen(SubsystemRecord& record, bool failoverAllowed = true);
int ScsiDevClose(SubsystemRecord& record);

[[nodiscard]] int ScsiInquiry(SubsystemRecord& record, InquiryData& buffer);
// MODE SENSE(10) of one page's current values, with the block descriptor: the page begins
// at byte 16. On CHECK CONDITION the sense bytes are in the buffer.
[[nodiscard]] int ScsiModeSense(SubsystemRecord& record, int page, ModeBuffer& buffer);
// MODE SELECT(10) of a buffer read by ScsiModeSense (bytes 0-1 zeroed by the caller).
[[nodiscard]] int ScsiModeSelect(SubsystemRecord& record, ModeBuffer& buffer);
[[nodiscard]] int ScsiTUR(SubsystemRecord& record);
// Downloads the file with WRITE BUFFER in 512-byte chunks; without `patch` the download is
// activated by a last, empty WRITE BUFFER.
[[nodiscard]] int ScsiWriteBuffer(SubsystemRecord& record, std::FILE* image, bool patch);

// The host's candidate access devices: the command LUNs of array controllers on the SCSI
// ports ("BLNp:bb:tt:ll"), then every physical drive. Empty when there is none.
std::vector<AccessDeviceNode> ScsiGetDeviceList();

// A fixed-width field (inquiry vendor, product, revision, serial; mode-page serials) as text
// with its trailing white space cut.
std::string CopyTrimmed(const std::uint8_t* source, std::size_t n);

}  // namespace agent
