// CLI commands over SCSI: the command goes out in diagnostic page 0x80 of a SEND
// DIAGNOSTIC, the reply comes back piece by piece in RECEIVE DIAGNOSTIC RESULTS, and each
// exchange runs under the lock the controller keeps in mode page 0x20.
//
// The record's device is open (ScsiDevOpen) and the caller holds the subsystem lock.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "agent/scsi_win/scsi_layer.h"

namespace agent {

// Page kinds of a command page.
constexpr int kCliCommand = 2;
constexpr int kCliContinue = 1;

// SEND DIAGNOSTIC's buffer, and the longest command text that fits in it.
constexpr std::size_t kCliSendBuffer = 522;
constexpr std::size_t kCliCommandMax = 510;
// RECEIVE DIAGNOSTIC RESULTS' allocation length, and room for the text of one piece (the
// page's text with its terminating zero; the controller can send up to 258 characters).
constexpr std::uint16_t kCliReceiveAllocation = 264;
constexpr std::size_t kCliPieceText = kCliReceiveAllocation - 6 + 1;
// Reply text a streamed reply holds back to send in one write with what follows.
constexpr std::size_t kCliHeldReply = 16 * 1024;

// Empty polls between two refreshes of the controller lock during a long reply.
constexpr int kLockRefreshEmptyPolls = 30;
// Tries of ScsiSendDiag and ScsiRecvDiag.
constexpr int kSendDiagTries = 3;
constexpr int kRecvDiagTries = 5;

// The waits of a CLI exchange, on the platform clock. Each may be set through
// platform::waitSetting ("KX_WAIT_<name>"); the defaults are these.
constexpr platform::Millis kCliEmptyPollMs = 100;   // AGENT_CLI_EMPTY_POLL: after an empty piece
constexpr platform::Millis kCliRecvRetryMs = 1000;  // AGENT_CLI_RECV_RETRY: after a failed read
constexpr platform::Millis kCliSettleMs = 3000;     // AGENT_CLI_SETTLE: after a preference change
constexpr platform::Millis kLockRetryMs = 1000;     // AGENT_LOCK_RETRY: between tries of a lock
constexpr platform::Millis kLockStaleMs = 30'000;   // AGENT_LOCK_STALE: a lock page unchanged this
                                                    // long belongs to a dead owner
platform::Millis cliEmptyPollWait();
platform::Millis cliRecvRetryWait();
platform::Millis cliSettleWait();
platform::Millis lockRetryWait();
platform::Millis lockStaleAfter();

// Where a streamed reply goes (the client connection): the bytes written, or a negative
// value when the connection failed.
using CliReplyWriter = std::function<int(const char* data, int length)>;

// Runs the command and streams the reply to `connection` as it arrives, followed by the end
// marker "<EoM>\n" after a complete reply and after a failed reading. 0 after a complete
// reply, -1 after a failure text was written, -2 when writing to the connection failed.
[[nodiscard]] int ScsiExecCli(const CliReplyWriter& connection, SubsystemRecord& record,
                              std::string_view command);
// Runs the command and returns the whole reply (empty for the commands that have no
// reply), or nullopt on any failure.
std::optional<std::string> ScsiExecCli(SubsystemRecord& record, std::string_view command);

// Sends a command page (kCliCommand, with the text) or a continue page (kCliContinue).
// 0 or -1.
[[nodiscard]] int ScsiSendDiag(SubsystemRecord& record, int kind, std::string_view text, ScsiRequest& request);
// Reads one piece into `text` (zero-terminated, at most size - 1 characters): 0 when it was
// the last piece, 1 when more follow (the continue page has been sent), -1 on failure.
[[nodiscard]] int ScsiRecvDiag(SubsystemRecord& record, char* text, std::size_t size, ScsiRequest& request);

// Takes (take 1, also a refresh with a higher count) or releases (take 0) the controller
// lock with lock time `lockTime`. 0, or a negative result code of the SCSI layer. Without
// limit while another living owner holds it; a lock whose page has not changed for
// lockStaleAfter() is broken.
int setAgentLock(SubsystemRecord& record, std::uint32_t lockTime, std::uint32_t count, int take);
// True when more than lockStaleAfter() has passed since `since` (a platform tick count).
[[nodiscard]] bool LockIsStale(platform::Millis since);

// The lock identity a record carries: the host's IPv4 address in network order, then the
// process id in host order.
std::array<std::uint8_t, 8> MakeLockIdentity(const std::array<std::uint8_t, 4>& address,
                                             std::uint32_t processId);

}  // namespace agent
