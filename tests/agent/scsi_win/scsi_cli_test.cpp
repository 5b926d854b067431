// CLI over SCSI and the controller-resident lock against the emulated controller.
#include <gtest/gtest.h>

#include <cstring>

#include "agent/scsi_win/scsi_cli.h"
#include "platform/base/settings.h"
#include "tests/agent/scsi_win/emulated_controllers.h"
#include "tests/support/test_support.h"

using namespace agent;
using kxtest::EmulatedSubsystem;
using platform::ScsiResult;
using PRequest = platform::ScsiRequest;

namespace {

// Runs the agent's CLI commands over SCSI and its lock on the controller against an emulated
// subsystem, checking both what the caller gets and what crossed the bus. Each test opens a record
// on the first command LUN and calls ScsiExecCli, either in the form that returns the text or
// streaming into a Connection, whose writer points back at it and so must not outlive it. The tap
// on that LUN logs the requests, and its hook can answer in the controller's place. The lock flag
// is read back after successes and failures alike, since a lock left behind would hold up the next
// command.
struct Connection {
    std::string received;
    bool broken = false;
    CliReplyWriter writer() {
        return [this](const char* d, int n) {
            if (broken) return -1;
            received.append(d, static_cast<std::size_t>(n));
            return n;
        };
    }
};

bool isReceive(const PRequest& r) { return r.cdb[0] == platform::kOpReceiveDiagnostic; }
bool isLockSense(const PRequest& r) {
    // The top two bits of CDB byte 2 choose between current, changeable, default and saved values,
    // so they are masked off before the page code is compared.
    return r.cdb[0] == platform::kOpModeSense10 && (r.cdb[2] & 0x3F) == 0x20;
}

// A page 0x80 piece as the controller would send it.
ScsiResult answerPiece(const PRequest& r, const std::string& text, bool last,
                       std::size_t claimedLength = 0) {
    // Six header bytes come before the text. The length field counts everything after byte 3,
    // which is the text plus 2, high byte first: ten characters give 12.
    std::vector<std::uint8_t> page(6 + text.size(), 0);
    page[0] = 0x80;
    // A claimed length of 0 means none was given. Any other value goes into the header as it is,
    // even when it disagrees with the text, which lets a test send a header that lies.
    std::size_t length = claimedLength ? claimedLength : text.size() + 2;
    page[2] = static_cast<std::uint8_t>(length >> 8);
    page[3] = static_cast<std::uint8_t>(length);
    // Byte 4 tells the receiver whether to ask again: 2 ends the reply and 0 announces more.
    page[4] = last ? 2 : 0;
    std::memcpy(page.data() + 6, text.data(), text.size());
    // The copy stops at the room the request offers, and the result reports the bytes really
    // copied, not the length the header claims.
    std::size_t n = std::min(page.size(), r.dataIn.size());
    std::memcpy(r.dataIn.data(), page.data(), n);
    return ScsiResult::goodWith(n);
}

std::unique_ptr<SubsystemRecord> openRecord(EmulatedSubsystem& sub) {
    auto rec = kxtest::recordFor({sub.commandLun(0)});
    // EXPECT is used because ASSERT can only leave a function that returns void. After a failed
    // open the record is still handed back.
    EXPECT_NE(ScsiDevOpen(*rec), nullptr);
    return rec;
}

}  // namespace

TEST(CliOverScsi, CommandPageAndParameterLengths) {
    EmulatedSubsystem sub(1);
    auto rec = openRecord(sub);
    auto tap = sub.tapOf(0);
    // The page length is the command plus 2 bytes, rounded up to a multiple of 8. Five characters
    // give 7 and so 8, six fill 8 exactly, and seven give 9 and so 16. The empty command still
    // takes 8, and the longest one allowed reaches 512.
    struct Case { std::string command; std::size_t pageLength; } cases[] = {
        {"abcde", 8}, {"abcdef", 8}, {"abcdefg", 16}, {"sho this", 16}, {"", 8},
        {std::string(kCliCommandMax, 'x'), 512},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(ScsiExecCli(*rec, c.command), std::string()) << c.command;
        std::vector<std::uint8_t> page;
        // The tap's log grows over all the cases, so the loop runs to its end and keeps the last
        // command page, the one the current case sent.
        for (const auto& s : tap->seen())
            if (s.cdb[0] == platform::kOpSendDiagnostic && s.dataOut.size() > 4 && s.dataOut[4] == 2)
                page = s.dataOut;
        ASSERT_EQ(page.size(), c.pageLength + 4) << c.command;
        EXPECT_EQ((page[2] << 8) | page[3], static_cast<int>(c.pageLength));
        EXPECT_EQ(page[0], 0x80);
        std::string text(page.begin() + 6, page.end());
        // The rest of the page is filled with spaces, one for "abcde" (8 - 2 - 5) and seven for
        // "abcdefg" (16 - 2 - 7). The controller's own record, checked next, has the command
        // without them.
        EXPECT_EQ(text, c.command + std::string(c.pageLength - 2 - c.command.size(), ' '));
        EXPECT_EQ(sub.front->cliCommands().back(), c.command);
    }
    // The SEND DIAGNOSTIC of a five-character command: page-format bit, 12 parameter bytes.
    auto seen = tap->seen();
    // The first command page in the log belongs to the first case, "abcde", hence the break after
    // one match. Its 12 parameter bytes are the page length of 8 plus the 4 bytes before the
    // counted part.
    for (const auto& s : seen) {
        if (s.cdb[0] == platform::kOpSendDiagnostic && s.dataOut[4] == 2) {
            EXPECT_EQ(s.cdb[1], 0x10);
            EXPECT_EQ((s.cdb[3] << 8) | s.cdb[4], 12);
            break;
        }
    }
    // A continue page: kind 1, page length 2, 8 parameter bytes.
    bool sawContinue = false;
    for (const auto& s : seen)
        if (s.cdb[0] == platform::kOpSendDiagnostic && s.dataOut[4] == 1) {
            EXPECT_EQ(s.dataOut.size(), 8u);
            EXPECT_EQ((s.dataOut[2] << 8) | s.dataOut[3], 2);
            sawContinue = true;
        }
    EXPECT_FALSE(sawContinue);  // every reply here came in one piece
    agent::ScsiRequest unused;
    // One character over the maximum is refused with -1, not cut to fit.
    EXPECT_EQ(ScsiSendDiag(*rec, kCliCommand, std::string(kCliCommandMax + 1, 'x'), unused), -1);
}

TEST(CliOverScsi, AThreePieceReplyWithAnEmptyMiddlePieceIsStreamedWhole) {
    kxtest::ManualClockScope clock;
    sim::scsi::FrontOptions options;
    options.pieceText = 10;
    EmulatedSubsystem sub(1, 0, options);
    sub.backend->setReply("sho this", "0123456789abcdefghij");
    auto rec = openRecord(sub);
    auto tap = sub.tapOf(0);
    int receives = 0;
    // The second receive is answered here and never reaches the controller, so its second piece is
    // still waiting for the third receive. Returning nullopt lets a request go through to the
    // controller.
    tap->setHook([&](const PRequest& r) -> std::optional<ScsiResult> {
        if (isReceive(r) && ++receives == 2) return answerPiece(r, "", false);
        return std::nullopt;
    });
    const platform::Millis start = clock.clock().now();
    Connection conn;
    // Twenty characters at ten a piece make two real pieces, and the empty one between them must
    // not be taken for the end of the reply.
    EXPECT_EQ(ScsiExecCli(conn.writer(), *rec, "sho this"), 0);
    EXPECT_EQ(conn.received, "0123456789abcdefghij<EoM>\n");
    EXPECT_EQ(receives, 3);
    EXPECT_EQ(clock.clock().now() - start, cliEmptyPollWait());  // one empty poll
    // The lock was taken and given back.
    EXPECT_EQ(tap->count(platform::kOpModeSelect10), 2);
    EXPECT_EQ(sub.front->lockPage(0)[2] & 1, 0);
    // The serial number was checked after each piece.
    EXPECT_EQ(tap->count(platform::kOpInquiry), 1 + 2);
}

TEST(CliOverScsi, ASerialNumberChangingBetweenPiecesEndsTheReplyWithAWarning) {
    sim::scsi::FrontOptions options;
    options.pieceText = 10;
    EmulatedSubsystem sub(2, 0, options);
    // At ten characters a piece this reply needs four pieces, of 10, 10, 10 and 5. Only the first
    // reaches the connection before the serial number no longer matches.
    sub.backend->setReply("sho this", std::string(35, 'r'));
    auto rec = openRecord(sub);
    sub.front->injectFault({sim::scsi::FaultKind::SerialChanges, 1, std::nullopt,
                            platform::kOpInquiry, 0, 1});
    Connection conn;
    EXPECT_EQ(ScsiExecCli(conn.writer(), *rec, "sho this"), -1);
    EXPECT_EQ(conn.received,
              std::string(10, 'r') +
                  "WARNING: Device communication error - ScsiExecCli1:ScsiRecvDiag() "
                  "(VN_SCSI: ScsiExecCli)<EoM>\n");
    EXPECT_EQ(sub.front->lockPage(0)[2] & 1, 0);

    // The text form gives nothing at all.
    sub.front->injectFault({sim::scsi::FaultKind::SerialChanges, 1, std::nullopt,
                            platform::kOpInquiry, 0, 1});
    // A caller that wants the text gets nullopt, not the ten characters that did arrive, so a cut
    // reply cannot pass for a whole one. The fault was good for one use, and the next call gets
    // all 35.
    EXPECT_EQ(ScsiExecCli(*rec, "sho this"), std::nullopt);
    EXPECT_EQ(ScsiExecCli(*rec, "sho this"), std::string(35, 'r'));
}

TEST(CliOverScsi, CommandsWithoutReplyAndFailures) {
    EmulatedSubsystem sub(1);
    sub.backend->setReply("restart other", "never read");
    auto rec = openRecord(sub);
    auto tap = sub.tapOf(0);
    Connection conn;
    // The backend has a reply ready for this command, yet no RECEIVE DIAGNOSTIC is sent to fetch
    // it. Success is reported with the end marker alone.
    EXPECT_EQ(ScsiExecCli(conn.writer(), *rec, "restart other"), 0);
    EXPECT_EQ(conn.received, "<EoM>\n");
    EXPECT_EQ(tap->count(platform::kOpReceiveDiagnostic), 0);
    // In the text form a command without a reply gives an empty string, which is distinct from the
    // nullopt of a failure.
    EXPECT_EQ(ScsiExecCli(*rec, "set this mirrored_cache"), std::string());

    // INQUIRY failing before the command: the warning without the end marker.
    sub.front->injectFault({sim::scsi::FaultKind::PortRefuses, -1, std::nullopt,
                            platform::kOpInquiry});
    // The connection gathers the output of every call, so it is emptied before each exact
    // comparison.
    conn.received.clear();
    EXPECT_EQ(ScsiExecCli(conn.writer(), *rec, "sho this"), -1);
    EXPECT_EQ(conn.received,
              "WARNING: Device communication error - ScsiExecCli1:ScsiInquiry() "
              "(VN_SCSI: ScsiExecCli)");
    sub.front->clearFaults();

    // The command page refused three times.
    sub.front->injectFault({sim::scsi::FaultKind::Busy, -1, std::nullopt,
                            platform::kOpSendDiagnostic});
    conn.received.clear();
    EXPECT_EQ(ScsiExecCli(conn.writer(), *rec, "sho this"), -1);
    EXPECT_EQ(conn.received,
              "WARNING: Unable to execute command - ScsiExecCli:ScsiSendDiag() "
              "(VN_SCSI: ScsiExecCli)");
    // The lock is free although the command itself never got through, so this early way out
    // releases it as well.
    EXPECT_EQ(sub.front->lockPage(0)[2] & 1, 0);
    sub.front->clearFaults();

    // A connection that breaks while the reply streams.
    sub.backend->setReply("sho this", "text");
    conn.received.clear();
    conn.broken = true;
    // A connection that cannot be written to gives -2, while trouble with the device gives -1. The
    // lock is given back in this case too.
    EXPECT_EQ(ScsiExecCli(conn.writer(), *rec, "sho this"), -2);
    EXPECT_EQ(sub.front->lockPage(0)[2] & 1, 0);
}

TEST(CliOverScsi, ALongReplyArrivesWholeAndNoPieceOverrunsItsBuffer) {
    sim::scsi::FrontOptions options;
    options.pieceText = 300;  // more than a receive can carry: cut to the allocation length
    EmulatedSubsystem sub(1, 0, options);
    std::string reply;
    // The lines come to 1490 characters, so even at 300 a piece the reply would need five, and the
    // joins between pieces are put to the test.
    for (int i = 0; i < 60; ++i) reply += "line " + std::to_string(i) + " of a long reply\r\n";
    sub.backend->setReply("sho device full", reply);
    auto rec = openRecord(sub);
    EXPECT_EQ(ScsiExecCli(*rec, "sho device full"), reply);

    // A piece that claims more text than arrived, or than the caller has room for.
    auto tap = sub.tapOf(0);
    tap->setHook([&](const PRequest& r) -> std::optional<ScsiResult> {
        // The header claims 65535 bytes, while the text has 400 and the transfer is cut to the
        // request's size. The receiver has to go by what arrived and by its own buffer.
        if (isReceive(r)) return answerPiece(r, std::string(400, 'A'), true, 0xFFFF);
        return std::nullopt;
    });
    agent::ScsiRequest req;
    char small[16];
    EXPECT_EQ(ScsiRecvDiag(*rec, small, sizeof small, req), 0);
    // One byte of the buffer is kept for the terminating zero, so 16 bytes hold 15 characters.
    EXPECT_EQ(std::string(small), std::string(15, 'A'));
    // The eight extra bytes stay outside the size passed in, and their 'Z' filling would show a
    // write beyond it.
    char piece[kCliPieceText + 8];
    std::memset(piece, 'Z', sizeof piece);
    EXPECT_EQ(ScsiRecvDiag(*rec, piece, kCliPieceText, req), 0);
    EXPECT_EQ(std::strlen(piece), kCliPieceText - 1);
    EXPECT_EQ(piece[kCliPieceText], 'Z');  // nothing written past the buffer
}

TEST(ControllerLock, AForeignOwnerWhoRefreshesKeepsTheAgentWaitingUntilItsLockGoesStale) {
    kxtest::ManualClockScope clock;
    EmulatedSubsystem sub(1);
    sub.backend->setReply("sho this", "reply");
    auto rec = openRecord(sub);
    auto tap = sub.tapOf(0);

    // Another host holds the lock and refreshes it every 10 s until t = 100 s.
    const std::array<std::uint8_t, 8> foreign = {10, 0, 0, 9, 1, 2, 3, 4};
    std::uint32_t foreignCount = 0;
    platform::Millis lastRefresh = -1, brokenAt = -1, takenAt = -1;
    auto foreignWrite = [&](bool locked) {
        // The mode data starts with an 8-byte header and an 8-byte block descriptor, so the lock
        // page begins at 16. Its flag is then at 18, the owner's identity at 19 to 26 and the
        // counter at 36 to 39.
        std::vector<std::uint8_t> page(18 + 36, 0);
        auto lockPage = sub.front->lockPage(0);
        // Starting from the controller's current page keeps the bytes this write does not mean to
        // change.
        std::copy(lockPage.begin(), lockPage.end(), page.begin() + 16);
        page[6] = 0;
        page[7] = 8;  // block descriptor length
        page[18] = locked ? 1 : 0;
        std::copy(foreign.begin(), foreign.end(), page.begin() + 19);
        ++foreignCount;
        std::memcpy(page.data() + 36, &foreignCount, 4);
        PRequest w = PRequest::out({0x55, 0x10, 0, 0, 0, 0, 0, 0, 50, 0},
                                         std::span<const std::uint8_t>(page.data(), 50));
        w.cdbLength = 10;
        ASSERT_TRUE(tap->forward(w).good());
        lastRefresh = clock.clock().now();
    };
    foreignWrite(true);
    tap->setHook([&](const PRequest& r) -> std::optional<ScsiResult> {
        const platform::Millis now = clock.clock().now();
        // The clock is a manual one, so the other host has no timer of its own: its refreshes ride
        // on the agent's reads of the lock page. With t = 100 s itself excluded, the last falls at
        // about 90 s.
        if (isLockSense(r) && now < 100'000 && now - lastRefresh >= 10'000) foreignWrite(true);
        if (r.cdb[0] == platform::kOpModeSelect10) {
            const std::uint8_t* d = r.dataOut.data();
            // The identity tells the writes apart. Breaking the lock writes the other host's
            // identity with the flag clear, and taking it writes the agent's own with the flag
            // set.
            bool mine = std::equal(d + 19, d + 27, rec->controllerLock.identity.begin());
            bool theirs = std::equal(d + 19, d + 27, foreign.begin());
            if (theirs && !(d[18] & 1) && brokenAt < 0) brokenAt = now;
            // A take only counts once the break has been seen, and only the first of each is
            // recorded.
            if (mine && (d[18] & 1) && takenAt < 0 && brokenAt >= 0) takenAt = now;
        }
        return std::nullopt;
    });

    EXPECT_EQ(ScsiExecCli(*rec, "sho this"), "reply");
    // The agent broke the lock once its page had stood still for more than 30 s after the
    // owner's last refresh at 90 s, and took it on its next try.
    EXPECT_GE(lastRefresh, 90'000);
    EXPECT_GT(brokenAt - lastRefresh, lockStaleAfter());
    // The agent sees the page only when it retries, so the break may come up to two retry waits
    // after the lock has gone stale.
    EXPECT_LE(brokenAt - lastRefresh, lockStaleAfter() + 2 * lockRetryWait());
    // Equal times mean that no retry wait lies between breaking the lock and taking it.
    EXPECT_EQ(takenAt, brokenAt);
    EXPECT_EQ(sub.front->lockPage(0)[2] & 1, 0);  // released after the command
    std::uint32_t counter;
    std::memcpy(&counter, sub.front->lockPage(0).data() + 20, 4);
    EXPECT_EQ(counter, 0u);
}

TEST(ControllerLock, RefreshedDuringALongReplyAndReleased) {
    kxtest::ManualClockScope clock;
    sim::scsi::FrontOptions options;
    options.replyDelay = 3'550;  // 35 or 36 empty polls before the reply is ready
    EmulatedSubsystem sub(1, 0, options);
    sub.backend->setReply("sho stor full", "storage");
    auto rec = openRecord(sub);
    EXPECT_EQ(ScsiExecCli(*rec, "sho stor full"), "storage");
    std::vector<std::uint32_t> counts;
    std::vector<int> flags;
    // Each write of the lock page is reduced to its flag and counter, which shows the life of the
    // lock in order.
    for (const auto& s : sub.tapOf(0)->seen()) {
        if (s.cdb[0] != platform::kOpModeSelect10) continue;
        std::uint32_t c;
        std::memcpy(&c, s.dataOut.data() + 36, 4);
        counts.push_back(c);
        flags.push_back(s.dataOut[18] & 1);
    }
    // take, refresh at the 30th empty poll, release
    EXPECT_EQ(flags, (std::vector<int>{1, 1, 0}));
    ASSERT_EQ(counts.size(), 3u);
    EXPECT_EQ(counts[0], 0u);
    // The refresh writes the number of empty polls so far. With 35 or 36 polls in all, only one
    // refresh falls due.
    EXPECT_EQ(counts[1], 30u);
    auto page = sub.front->lockPage(0);
    // Releasing clears the flag but leaves the agent's identity in the page.
    EXPECT_TRUE(std::equal(page.begin() + 3, page.begin() + 11, rec->controllerLock.identity.begin()));
}

TEST(ControllerLock, AControllerWithoutTheLockPageIsNeverAskedAgain) {
    sim::scsi::FrontOptions options;
    options.offerLockPage = false;
    EmulatedSubsystem sub(1, 0, options);
    sub.backend->setReply("sho this", "one");
    auto rec = openRecord(sub);
    EXPECT_EQ(ScsiExecCli(*rec, "sho this"), "one");
    // The finding is kept in the record, so the streaming call below also goes without the lock.
    // The log then holds one read of the page for two commands and no write.
    EXPECT_FALSE(rec->controllerLockEnabled);
    Connection conn;
    EXPECT_EQ(ScsiExecCli(conn.writer(), *rec, "sho this"), 0);
    EXPECT_EQ(conn.received, "one<EoM>\n");
    EXPECT_EQ(sub.tapOf(0)->count(platform::kOpModeSense10, 0x20), 1);
    EXPECT_EQ(sub.tapOf(0)->count(platform::kOpModeSelect10), 0);
}

// A reply the agent keeps for itself is whole, however many pieces it takes; one past the
// reply bound fails the command instead of being kept cut, and the lock is given back.
TEST(CliOverScsi, AKeptReplyIsWholeAndOnePastTheBoundFails) {
    kxtest::ManualClockScope clock;
    EmulatedSubsystem sub(1);
    std::string big;
    // Each line is 24 characters, so 12500 of them make exactly 300000.
    for (int i = 0; big.size() < 300000; ++i) big += "DISK" + std::to_string(10000 + i) + "  disk  0 0 0\r\n";
    sub.backend->setReply("sho device full", big);
    auto rec = openRecord(sub);
    // EXPECT_TRUE on the comparison keeps a failure from printing both texts of 300000 characters.
    EXPECT_TRUE(ScsiExecCli(*rec, "sho device full") == big);
    // The bound is set one character below the reply, the smallest excess there can be.
    platform::overrideSetting(platform::kReplyBoundSetting, std::to_string(big.size() - 1));
    EXPECT_FALSE(ScsiExecCli(*rec, "sho device full"));
    EXPECT_EQ(sub.front->lockPage(0)[2] & 1, 0);
    // The override is not tied to any object in this test, so it has to be taken back by hand
    // before other tests run.
    platform::clearSettingOverrides();
}
