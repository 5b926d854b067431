// ORVVLNQA, the miniport for the Fibre Channel adapters: its entry point and the routines it
// registers with the port driver.
#pragma once
#include <cstdint>
#include <string>

#include "fcminiport/driver/adapter_record.h"
#include "platform/scsiport/miniport.h"

namespace orvvlnqa {

// The driver's entry. Both arguments null: the crash-dump instance. Returns the smallest
// of the port driver's results for the six device ids.
std::uint32_t driverEntry(const void* driverObject, const std::string* registryPath);

// The initialisation data the entry registers (for tests): normal or dump instance.
platform::scsiport::MiniportInitData initData(bool dump);

// Routines registered with the port driver.
std::uint32_t findAdapter(void* extension, void* context, void* busInformation,
                          const char* argumentString, platform::scsiport::PortConfiguration* config,
                          bool* again);
std::uint32_t findAdapterDump(void* extension, void* context, void* busInformation,
                              const char* argumentString,
                              platform::scsiport::PortConfiguration* config, bool* again);
bool initialize(void* extension);
bool startIo(void* extension, platform::scsiport::Srb* srb);
bool interrupt(void* extension);
bool resetBus(void* extension, std::uint32_t pathId);
std::uint32_t adapterControl(void* extension, platform::scsiport::AdapterControlType type,
                             void* parameters);
void timerTick(void* extension);

// Adapter access.
void resetAdapter(AdapterRecord& r);
// Issues the record's mailbox buffer (command in byte 1, words from byte 4). 0, the
// adapter's non-zero status, 253 while the adapter still owns the mailbox, 254 on time-out.
std::uint32_t issueMailbox(AdapterRecord& r, bool wait);
std::uint32_t issueConfigPort(AdapterRecord& r);
void clearMailbox(AdapterRecord& r, std::uint8_t command);
// INIT_LINK as the parameters ask, with a LIP for `lipAddress` when it is below 0x100; waited.
std::uint32_t initLink(AdapterRecord& r, std::uint32_t lipAddress = 0x100);
std::uint32_t configLink(AdapterRecord& r, std::uint32_t ownAddress, bool wait);
void logCode(AdapterRecord& r, std::uint32_t uniqueId);

// The driver-wide trace word (1 in the dump instance).
inline constexpr std::uint32_t kInitialTraceWord = 0x80003;
extern std::uint32_t g_traceWord;

// Mailbox results of the handshake itself.
constexpr std::uint32_t kMailboxBusy = 253;
constexpr std::uint32_t kMailboxTimedOut = 254;

// Error-log codes of the set-up.
constexpr std::uint32_t kLogSpeedNotOffered = 0xC0;
constexpr std::uint32_t kLogMailboxTimeout = 0xE2;
constexpr std::uint32_t kLogMailboxStatus = 0xE3;
constexpr std::uint32_t kLogFirmwareNotReady = 0xE4;
constexpr std::uint32_t kLogNoUncached = 0xEC;
constexpr std::uint32_t kLogNoLink = 0xED;

}  // namespace orvvlnqa
