// The adapter utility's lowest layer: finds the Quintor adapters among the SCSI ports, keeps
// one open handle per adapter for the whole run and carries every operation to the miniport
// as one 65,900-byte control request on the adapter's "\\.\ScsiN:" port.
//
// Adapter numbers (0 to count-1) are slots of the handle table in the order the adapters were
// found, not SCSI port numbers. Every exchange answers 0, or -1 when the request failed;
// IssueMbox answers the mailbox status when it is not 0.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "fcminiport/adapter/control_interface.h"
#include "platform/scsi/scsi_device.h"

namespace qnutil {

constexpr int kMaxAdapters = 12;
// Every exchange is a request of the largest size the interface knows.
constexpr std::size_t kRequestHeaderBytes = fcadapter::control::kHeaderBytes;
constexpr std::size_t kRequestBytes = fcadapter::control::kLargestRequestBytes;
constexpr std::size_t kRequestDataBytes = kRequestBytes - kRequestHeaderBytes;
constexpr std::size_t kSnapshotBytes = fcadapter::control::kSnapshotKeptBytes;
constexpr std::size_t kMailboxBytes = fcadapter::control::kMailboxBytes;
constexpr std::size_t kRevisionTextBytes = sizeof(fcadapter::control::RevisionReply);
// Room for the parameter count and 64 entries, far above the driver's 44.
constexpr std::size_t kParamEntriesRoom = 64;
constexpr std::size_t kParamSummaryBytes =
    sizeof(fcadapter::control::GetParameterHead) + kParamEntriesRoom * sizeof(fcadapter::control::ParamSummaryEntry);
constexpr std::size_t kParamListBytes =
    sizeof(fcadapter::control::ListHead) + kParamEntriesRoom * sizeof(fcadapter::control::DriverParamEntry);
constexpr std::size_t kParamEntryBytes = sizeof(fcadapter::control::DriverParamEntry);
constexpr std::size_t kParamTextBytes = 2'048;
constexpr std::size_t kEchoRecordBytes = sizeof(fcadapter::control::EchoTestData);
constexpr int kEchoRequestsPerPass = 13;
static_assert(kParamSummaryBytes == 2'056 && kParamListBytes == 7'428);

// Control codes of the miniport's private interface.
using ControlCode = fcadapter::control::Code;
using fcadapter::control::kEchoTest;
using fcadapter::control::kGetAdapterState;
using fcadapter::control::kGetParameter;
using fcadapter::control::kGetRevision;
using fcadapter::control::kIssueMailbox;
using fcadapter::control::kListParameters;
using fcadapter::control::kReadRegister;
using fcadapter::control::kReadSlim;
using fcadapter::control::kReinitialize;
using fcadapter::control::kSetParameters;
using fcadapter::control::kTakeAdapterDown;
using fcadapter::control::kWriteRegister;
using fcadapter::control::kWriteSlim;

// What the utility keeps of one adapter, from its snapshot; all 0 when the snapshot failed.
struct AdapterInfo {
    std::uint32_t slimBase = 0;      // shared-memory window base
    std::uint32_t registerBase = 0;  // register window base
    std::uint32_t pciId = 0;         // device id << 16 | vendor id (the PCI header's first word)
    bool operator==(const AdapterInfo&) const = default;
};
using AdapterInfoTable = std::array<AdapterInfo, kMaxAdapters>;
using Mailbox = std::array<std::uint8_t, kMailboxBytes>;
using Snapshot = std::array<std::uint8_t, kSnapshotBytes>;

// The snapshot as its layout (the part the utility keeps; the rest reads as zero).
fcadapter::control::AdapterSnapshot SnapshotFields(const Snapshot& snap);

// Finds the adapters on ports 0 to 11, fills `infos` (and the layer's own table) and
// answers their count.
int EnumerateAdapters(AdapterInfoTable& infos);
// 1 when the port's miniport answers GetRevision.
int ProbePort(const std::string& name);
// Re-initialises every adapter while the adapter-down state is 2, then closes the handles.
void CloseAdapters();
// what 0: the adapter-down state; 1: sets it to 1; 2: takes adapter n down and sets it to 2.
int SetAdapterState(int n, int what);
// The SCSI port number of the first port that answered; -1 before one did.
int FirstPortNumber();
// The handle of adapter n, or nullptr.
platform::ScsiDevice* AdapterHandle(int n);
const AdapterInfo& AdapterInfoOf(int n);

int GetDriverRevision(platform::ScsiDevice* handle, std::string& text);
int GetSnapshot(platform::ScsiDevice* handle, Snapshot& snap);
int ReinitAdapter(int n);
int AdapterDown(int n);
int GetParamSummary(platform::ScsiDevice* handle, std::array<std::uint8_t, kParamSummaryBytes>& buf);
int ReturnExtendedRegValues(std::array<std::uint8_t, kParamListBytes>& buf, platform::ScsiDevice* handle, bool all);
int SetDriverParams(const std::string& text, platform::ScsiDevice* handle);
// `between` runs before each echo request after the first (the hub test's pause point).
int RunEchoPass(std::array<std::uint8_t, kEchoRecordBytes>& record, platform::ScsiDevice* handle,
                const std::function<void()>& between = {});
int IssueMbox(int n, Mailbox& mailbox, std::uint32_t insize, std::uint32_t outsize);
int ReadMem(int n, std::uint8_t* dst, std::uint32_t offset, std::uint32_t count);
int WriteMem(int n, const std::uint8_t* src, std::uint32_t offset, std::uint32_t count);
int ReadCtlReg(int n, std::uint32_t& value, std::uint32_t offset);
int WriteCtlReg(int n, std::uint32_t value, std::uint32_t offset);
int ReadPciCfg(int n, std::uint8_t* dst, std::uint32_t offset, std::uint32_t count);

// Little-endian words of requests and mailboxes.
inline std::uint32_t wordAt(const std::uint8_t* p, std::size_t at) {
    return p[at] | p[at + 1] << 8 | p[at + 2] << 16 | static_cast<std::uint32_t>(p[at + 3]) << 24;
}
inline void putWordAt(std::uint8_t* p, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace qnutil
