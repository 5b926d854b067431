// Loading new controller software, or a patch, through the agent: the image arrives over the
// client's connection into an anonymous temporary file (request 211) and is then loaded into
// each controller of the subsystem in turn while the other one carries the host paths
// (request 212).
//
// The caller holds the subsystem lock throughout.
#pragma once
#include <cstdio>
#include <memory>
#include <string>

#include "agent/vn_agent/records.h"
#include "platform/base/clock.h"

namespace agent {

struct TransferFileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
// Deleted by the system when closed.
using TransferFile = std::unique_ptr<std::FILE, TransferFileCloser>;

// An image up to this size is typed in as a patch; a larger one is downloaded.
constexpr long kPatchMaxBytes = 1'000'000;
// The largest image taken (setting "KX_CODELOAD_IMAGE_MAX", bytes): what a controller holds.
constexpr long kImageMaxDefault = 16L << 20;
[[nodiscard]] long codeLoadImageMax();
// The chunk sizes a client may announce.
constexpr int kChunkMin = 1;
constexpr int kChunkMax = 65'536;

// Named waits ("KX_WAIT_<name>").
constexpr platform::Millis kRestartWaitMs = 180'000;        // CODELOAD_RESTART: before the first look
constexpr platform::Millis kRebootPollMs = 15'000;          // CODELOAD_REBOOT_POLL
constexpr platform::Millis kRebootLimitMs = 900'000;        // CODELOAD_REBOOT_LIMIT
constexpr platform::Millis kFailoverPollMs = 5'000;         // CODELOAD_FAILOVER_POLL
constexpr platform::Millis kFailoverLimitMs = 900'000;      // CODELOAD_FAILOVER_LIMIT
constexpr platform::Millis kPtldSettleMs = 2'000;           // CODELOAD_PTLD_SETTLE: after the menu
constexpr platform::Millis kUnitReadyRetryMs = 1'000;       // CODELOAD_UNIT_READY_RETRY
constexpr int kUnitReadyAttempts = 31;

// Request 211: receives the image; the file, or null after the final text was sent. A peer
// that sends nothing for `idleLimit` ends the transfer (`silent` set): the partial image is
// dropped, and the event log says that the subsystem's lock is given back, which the caller
// does.
TransferFile CodeLoadTransfer(const std::string& fileName, int chunkSize, const std::string& subsystemName,
                              int socket, platform::Millis idleLimit = platform::kInfinite,
                              bool* silent = nullptr);
// Request 212: loads the file into the subsystem and sends every text itself. 0 or -1; the
// file is closed in every case.
int CodeLoad(TransferFile file, SubsystemRecord& record, int socket, const std::string& fileName,
             const std::string& subsystemName);

// Through the controller's code-load utility: 0 or a negative code.
[[nodiscard]] int DoPtldLoad(SubsystemRecord& record, std::FILE* image);
[[nodiscard]] int DoPtldPatch(SubsystemRecord& record, std::FILE* image);
// The first line (counted from 1) of a patch longer than a patch line's limit with its line
// end; 0 when none is. The file is read from its start and left there.
[[nodiscard]] std::size_t OverlongPatchLine(std::FILE* image);
// TEST UNIT READY until the unit answers GOOD, at most kUnitReadyAttempts times: 0 or -1.
int WaitUnitReady(SubsystemRecord& record);

// The preference text restored after a pair's load: "pref=0,1" and for model type 9
// "port_1_pref=... port_2_pref=..."; a port without preferred targets adds nothing, and an
// empty text means there is nothing to restore. The prefix alone ("set this pref") would be
// a switch without its value, which the controller refuses.
std::string PreferenceText(int modelType, std::uint32_t port0Preferred, std::uint32_t port1Preferred);

// A client's name for the image, fit to be echoed: control characters and '%' escaped.
std::string EchoedFileName(const std::string& name);

}  // namespace agent
