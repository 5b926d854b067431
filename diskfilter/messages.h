// Kxxdisk's event-log messages: the ids, the driver status values that name a failed
// allocation, the message table, and the writer of error-log entries.
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "platform/kernel/objects.h"

namespace kxxdisk {

// Message ids.
constexpr std::uint32_t kMsgDriverStarted = 0x44000201;
constexpr std::uint32_t kMsgFilterAttached = 0x44000202;
constexpr std::uint32_t kMsgPathRestored = 0x44000203;
constexpr std::uint32_t kMsgControllerRestored = 0x44000204;
constexpr std::uint32_t kMsgSubsystemConfigured = 0x44000205;
constexpr std::uint32_t kMsgLunConfigured = 0x44000206;
constexpr std::uint32_t kMsgExcessiveTransitions = 0x84000301;
constexpr std::uint32_t kMsgExcessiveTransitionFailures = 0x84000302;
constexpr std::uint32_t kMsgIdentificationFailed = 0x84000308;
constexpr std::uint32_t kMsgNoLunInfo = 0x84000309;
constexpr std::uint32_t kMsgLunAboveMaximum = 0x8400030A;
constexpr std::uint32_t kMsgIoRetry = 0x8400030B;
constexpr std::uint32_t kMsgTooManyPaths = 0x8400030C;  // ours: a ninth path to one LUN
constexpr std::uint32_t kMsgFailsafeLocked = 0xC4000100;
constexpr std::uint32_t kMsgPathFailure = 0xC4000402;
constexpr std::uint32_t kMsgFailoverDone = 0xC4000404;
constexpr std::uint32_t kMsgFailoverFailed = 0xC4000406;
constexpr std::uint32_t kMsgFailbackFailed = 0xC4000407;
constexpr std::uint32_t kMsgAllocationFailed = 0xC4000408;
constexpr std::uint32_t kMsgIoGivenUp = 0xC4000409;
constexpr std::uint32_t kMsgBusResetFailed = 0xC400040A;

// Driver status values of 0xC4000408: which allocation failed.
constexpr std::uint32_t kSiteReleaseSrb = 0x02000078;
constexpr std::uint32_t kSiteReleaseSense = 0x02000083;
constexpr std::uint32_t kSiteStartSrb = 0x020000E5;
constexpr std::uint32_t kSiteStartSense = 0x020000F0;
constexpr std::uint32_t kSiteLunInfo = 0x040001AF;
constexpr std::uint32_t kSitePortInfo = 0x0C00025D;
constexpr std::uint32_t kSitePortInquiry = 0x0900031B;
constexpr std::uint32_t kSiteCommandSense = 0x090000D4;
constexpr std::uint32_t kSiteReleaseQueueSrb = 0x090001EF;
constexpr std::uint32_t kSiteReleaseQueueIrp = 0x090001F7;
constexpr std::uint32_t kSiteBusReset = 0x090003B0;

constexpr std::size_t kLogPacketSize = 152;
constexpr std::size_t kLogStringOffset = 52;
constexpr std::size_t kLogStringRoom = 100;

const std::map<std::uint32_t, std::string>& messageTable();

// An entry against the driver object (device nullptr) or a device; absent strings are
// nullptr. Lost silently when no packet can be had.
void WriteLogEntry(kernel::DriverObject* driver, kernel::DeviceObject* device, std::uint32_t id,
                   const char16_t* string1 = nullptr, const char16_t* string2 = nullptr,
                   const char16_t* string3 = nullptr, std::uint32_t dump0 = 0,
                   std::uint32_t dump1 = 0, std::uint32_t dump2 = 0);

// Allocates from non-paged pool with the driver's tag, trying up to five times; after the
// last failure logs 0xC4000408 with the site's driver status.
void* allocateWithRetry(std::size_t size, std::uint32_t site, std::uint32_t tag = 0,
                        bool cacheAligned = false);

}  // namespace kxxdisk
