#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/net/net.h"
#include "tests/window/link/scsi_fixture.h"
#include "window/link/scsi_device.h"
#include "window/link/scsi_lock.h"

namespace {
std::uint32_t little(const std::vector<std::uint8_t>& p, size_t at) {
    return p[at] | (p[at + 1] << 8) | (p[at + 2] << 16) | (static_cast<std::uint32_t>(p[at + 3]) << 24);
}

// The lock page of a MODE SELECT parameter list (after its 4-byte header).
std::vector<std::uint8_t> pageOf(const SeenRequest& r) {
    return {r.dataOut.begin() + 4, r.dataOut.end()};
}

class LockTest : public EmulatedPair {
protected:
    void SetUp() override {
        EmulatedPair::SetUp();
        ASSERT_EQ(dev.Open(drive0), 0);
    }

    // A program on another host writes the lock page of controller 0 directly.
    platform::ScsiResult otherHostWrites(bool locked, std::uint32_t counter) {
        std::vector<std::uint8_t> page = front->lockPage(0);
        page[2] = locked ? 1 : 0;
        page[3] = 10, page[4] = 0, page[5] = 0, page[6] = 9;  // 10.0.0.9
        page[7] = 77, page[8] = page[9] = page[10] = 0;
        page[11] = 0x55;
        for (int i = 0; i < 4; ++i) page[20 + static_cast<size_t>(i)] = static_cast<std::uint8_t>(counter >> (8 * i));
        std::vector<std::uint8_t> params(4, 0);
        params.insert(params.end(), page.begin(), page.end());
        auto r = platform::ScsiRequest::out(
            {0x15, 0x10, 0, 0, static_cast<std::uint8_t>(params.size()), 0}, params);
        return front->execute(front->luns()[0], r);
    }
    bool heldByOtherHost() {
        auto p = front->lockPage(0);
        return (p[2] & 1) && p[3] == 10 && p[6] == 9;
    }
    bool heldByUs() {
        auto p = front->lockPage(0);
        return (p[2] & 1) && p[7] == (static_cast<std::uint32_t>(getpid()) & 0xFF) && p[3] != 10;
    }
    std::vector<SeenRequest> selects() { return spy->seenOp(platform::kOpModeSelect6); }

    kxwin::CScsiDevice dev;
};
}  // namespace

TEST_F(LockTest, TakesAndGivesBackThePageWithItsIdentity) {
    const std::time_t made = platform::wallTime();
    kxwin::CScsiLock lock(dev);
    EXPECT_TRUE(lock.IsPageOffered());
    ASSERT_EQ(lock.Acquire(), 1);
    auto p = front->lockPage(0);
    EXPECT_EQ(p[2] & 1, 1);
    auto local = platform::net::lookUpHostByName(*platform::net::localHostName());
    ASSERT_TRUE(local);
    EXPECT_EQ(std::vector<std::uint8_t>(p.begin() + 3, p.begin() + 7),
              std::vector<std::uint8_t>(local->addresses[0].bytes.begin(), local->addresses[0].bytes.end()));
    EXPECT_EQ(little(p, 7), static_cast<std::uint32_t>(getpid()) & 0xFF);
    EXPECT_EQ(little(p, 11), static_cast<std::uint32_t>(made));
    EXPECT_EQ(little(p, 20), 0u);
    // The write: MODE SELECT(6) 15 10 00 00 n 00, a zero header and the page.
    auto w = selects().back();
    EXPECT_EQ(w.cdb, (std::vector<std::uint8_t>{0x15, 0x10, 0, 0, 38, 0}));
    EXPECT_EQ(std::vector<std::uint8_t>(w.dataOut.begin(), w.dataOut.begin() + 4),
              (std::vector<std::uint8_t>{0, 0, 0, 0}));

    EXPECT_EQ(lock.Acquire(), 1);  // held already: a refresh
    EXPECT_EQ(little(front->lockPage(0), 20), 1u);
    ASSERT_EQ(lock.Release(), 1);
    p = front->lockPage(0);
    EXPECT_EQ(p[2] & 1, 0);
    EXPECT_EQ(little(p, 20), 0u);
    EXPECT_EQ(little(p, 7), static_cast<std::uint32_t>(getpid()) & 0xFF);  // identity stays
    EXPECT_EQ(lock.Release(), 1);  // not held
}

TEST_F(LockTest, AControllerWithoutThePageRunsCommandsWithoutTheLock) {
    setOptions([](auto& o) { o.offerLockPage = false; });
    canned().replies["sho this"] = "Controller:\r\n";
    kxwin::CScsiLock lock(dev);
    EXPECT_FALSE(lock.IsPageOffered());
    EXPECT_EQ(lock.Acquire(), 1);
    EXPECT_EQ(lock.Refresh(), 1);
    EXPECT_EQ(lock.Release(), 1);
    EXPECT_EQ(dev.ExecCli("sho this\r"), "Controller:\r\n");
    EXPECT_TRUE(selects().empty());
}

// Another program holds the lock; this one waits, trying once a second, and takes it
// when the other gives it back. Both ways a controller refuses the write while another
// holds the lock count as "held by another": the port refusing it, and RESERVATION
// CONFLICT (which is not resent 49 times).
TEST_F(LockTest, TheSecondHolderWaitsAndTakesTheLockWhenTheFirstGivesItBack) {
    for (auto refusal : {sim::scsi::LockRefusal::PortRefuses, sim::scsi::LockRefusal::ReservationConflict}) {
        SCOPED_TRACE(static_cast<int>(refusal));
        setOptions([&](auto& o) { o.lockRefusal = refusal; });
        spy->forget();
        ASSERT_TRUE(otherHostWrites(true, 0).good());
        const platform::Millis t0 = platform::tickCount();
        spy->before = [&](const platform::ScsiRequest&) -> std::optional<platform::ScsiResult> {
            if (heldByOtherHost() && platform::tickCount() - t0 >= 5000) otherHostWrites(false, 0);
            return std::nullopt;
        };
        kxwin::CScsiLock lock(dev);
        ASSERT_EQ(lock.Acquire(), 1);
        const platform::Millis waited = platform::tickCount() - t0;
        EXPECT_GE(waited, 5000);
        EXPECT_LE(waited, 7000);
        EXPECT_TRUE(heldByUs());
        EXPECT_LE(selects().size(), 3u);
        spy->before = nullptr;
        ASSERT_EQ(lock.Release(), 1);
    }
}

// A holder that refreshes every 10 s keeps the lock; after 300 s the command gives up with
// an empty reply and the refusal as its error.
TEST_F(LockTest, ALiveHolderIsNeverTakenOverAndTheCommandGivesUp) {
    canned().replies["sho this"] = "Controller:\r\n";
    ASSERT_TRUE(otherHostWrites(true, 0).good());
    platform::Millis lastRefresh = platform::tickCount();
    std::uint32_t counter = 0;
    spy->before = [&](const platform::ScsiRequest&) -> std::optional<platform::ScsiResult> {
        if (platform::tickCount() - lastRefresh >= 10000) {
            otherHostWrites(true, ++counter);
            lastRefresh = platform::tickCount();
        }
        return std::nullopt;
    };
    const platform::Millis t0 = platform::tickCount();
    EXPECT_EQ(dev.ExecCli("sho this\r"), "");
    EXPECT_GE(platform::tickCount() - t0, 300000);
    EXPECT_LE(platform::tickCount() - t0, 302000);
    EXPECT_TRUE(heldByOtherHost());
    EXPECT_EQ(dev.GetErrorText(), "DeviceIOControl Error:");
    EXPECT_EQ(dev.GetErrorCode(), front->options().lockRefusalError);
    EXPECT_TRUE(front->cliCommands().empty());
    spy->before = nullptr;
}

// A read of the page that takes longer than the whole wait (a slow controller, a thread held
// up while others move the clock on) still leads to the take: the wait counts only after a try.
TEST_F(LockTest, AReadSlowerThanTheWholeWaitStillTakesTheLock) {
    kxwin::CScsiLock lock(dev);
    spy->before = [&](const platform::ScsiRequest& r) -> std::optional<platform::ScsiResult> {
        if (r.cdb[0] == platform::kOpModeSense6) manual.clock().advance(kxwin::CScsiLock::kGiveUpWait.ms() + 1000);
        return std::nullopt;
    };
    EXPECT_EQ(lock.Acquire(), 1);
    EXPECT_TRUE(heldByUs());
    EXPECT_EQ(selects().size(), 1u);
    spy->before = nullptr;
    ASSERT_EQ(lock.Release(), 1);
}

// A holder whose page has not changed for 120 s has gone: its lock is broken and taken.
TEST_F(LockTest, AStaleLockIsBrokenAfter120Seconds) {
    platform::overrideSetting("KX_WAIT_SimScsiLockHold", "100000000");  // the controller keeps it
    canned().replies["sho this"] = "Controller:\r\n";
    ASSERT_TRUE(otherHostWrites(true, 0).good());
    const platform::Millis t0 = platform::tickCount();
    EXPECT_EQ(dev.ExecCli("sho this\r"), "Controller:\r\n");
    const platform::Millis waited = platform::tickCount() - t0;
    EXPECT_GT(waited, 120000);
    EXPECT_LE(waited, 123000);
    EXPECT_EQ(front->lockPage(0)[2] & 1, 0);  // and given back after the command
}

// During a long reply the refresh counter goes 1, 2, 3 ... every 10 s; the lock is given
// back with the counter at 0 and the flag cleared.
TEST_F(LockTest, TheRefreshCounterAdvancesDuringALongReply) {
    canned().replies["sho device full"] = "Devices:\r\n";
    setOptions([](auto& o) { o.replyDelay = 35000; });
    EXPECT_EQ(dev.ExecCli("sho device full\r"), "Devices:\r\n");
    auto writes = selects();
    ASSERT_EQ(writes.size(), 5u);
    for (std::uint32_t i = 0; i < 4; ++i) {
        auto p = pageOf(writes[i]);
        EXPECT_EQ(p[2] & 1, 1);
        EXPECT_EQ(little(p, 20), i);
        if (i > 0) {
            EXPECT_GT(writes[i].at - writes[i - 1].at, 10000);
            EXPECT_LE(writes[i].at - writes[i - 1].at, 10300);
        }
    }
    auto last = pageOf(writes[4]);
    EXPECT_EQ(last[2] & 1, 0);
    EXPECT_EQ(little(last, 20), 0u);
}

// A refresh that fails ends the command, and the lock is still given back.
TEST_F(LockTest, ALockThatCouldNotBeRefreshedIsGivenBack) {
    canned().replies["sho device full"] = "Devices:\r\n";
    setOptions([](auto& o) { o.replyDelay = 15000; });
    int selectsSeen = 0;
    spy->before = [&](const platform::ScsiRequest& r) -> std::optional<platform::ScsiResult> {
        if (r.cdb[0] == platform::kOpModeSelect6 && ++selectsSeen == 2)  // the first refresh
            return platform::ScsiResult::check(platform::kSenseHardwareError, 0x44, 0);
        return std::nullopt;
    };
    EXPECT_EQ(dev.ExecCli("sho device full\r"), "");
    EXPECT_EQ(dev.GetErrorText(), "Check Condition: Sense key: 04,   ASC: 44,   ASCQ: 00\n");
    EXPECT_EQ(front->lockPage(0)[2] & 1, 0);
    spy->before = nullptr;
}

// A write refused with a check condition fails the take at once; nothing is waited for.
TEST_F(LockTest, AWriteThatFailsForGoodIsNotRetried) {
    spy->before = [](const platform::ScsiRequest& r) -> std::optional<platform::ScsiResult> {
        if (r.cdb[0] == platform::kOpModeSelect6)
            return platform::ScsiResult::check(platform::kSenseIllegalRequest, 0x26, 0);
        return std::nullopt;
    };
    const platform::Millis t0 = platform::tickCount();
    kxwin::CScsiLock lock(dev);
    EXPECT_EQ(lock.Acquire(), 0);
    EXPECT_EQ(platform::tickCount() - t0, 0);
    spy->before = nullptr;
}

// A lock that another program broke and took in the meantime is not cleared by the one
// that lost it; a held lock is given back when the object goes.
TEST_F(LockTest, ReleaseLeavesAnotherHoldersLockAloneAndTheDestructorGivesBack) {
    {
        kxwin::CScsiLock lock(dev);
        ASSERT_EQ(lock.Acquire(), 1);
        manual.clock().advance(61000);  // the controller lets others take it over now
        ASSERT_TRUE(otherHostWrites(true, 0).good());
        EXPECT_EQ(lock.Release(), 1);
        EXPECT_TRUE(heldByOtherHost());
        EXPECT_FALSE(lock.IsHeld());
    }
    EXPECT_TRUE(heldByOtherHost());
    ASSERT_TRUE(otherHostWrites(false, 0).good());
    {
        kxwin::CScsiLock lock(dev);
        ASSERT_EQ(lock.Acquire(), 1);
        EXPECT_TRUE(heldByUs());
    }
    EXPECT_EQ(front->lockPage(0)[2] & 1, 0);
}

// The page read that starts a take fails once: the lock is read again and taken at the
// next attempt, not waited for until the give-up time with no page to write. A page that
// cannot be read at all fails the take at once with the read's error.
TEST_F(LockTest, APageThatCouldNotBeReadIsReadAgainBeforeTheWrite) {
    int senses = 0;
    bool always = false;
    spy->before = [&](const platform::ScsiRequest& r) -> std::optional<platform::ScsiResult> {
        if (r.cdb[0] == platform::kOpModeSense6 && r.cdb[2] == kxwin::CScsiLock::kLockPage &&
            (++senses == 2 || always))  // the first read is the constructor's
            return platform::ScsiResult::check(platform::kSenseNotReady, 0x04, 0x01);
        return std::nullopt;
    };
    platform::Millis t0 = platform::tickCount();
    {
        kxwin::CScsiLock lock(dev);
        ASSERT_TRUE(lock.IsPageOffered());
        EXPECT_EQ(lock.Acquire(), 1);
        EXPECT_EQ(platform::tickCount() - t0, 0);
        EXPECT_TRUE(heldByUs());
        EXPECT_EQ(lock.Release(), 1);
    }
    EXPECT_EQ(front->lockPage(0)[2] & 1, 0);

    senses = 0;
    kxwin::CScsiLock lock(dev);
    spy->forget();
    always = true;
    t0 = platform::tickCount();
    EXPECT_EQ(lock.Acquire(), 0);
    EXPECT_EQ(platform::tickCount() - t0, 0);
    EXPECT_EQ(dev.GetErrorText(), "Check Condition: Sense key: 02,   ASC: 04,   ASCQ: 01\n");
    EXPECT_TRUE(selects().empty());
    spy->before = nullptr;
}
