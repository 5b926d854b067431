// A window program's lock and the host agent's lock contend for the lock page 0x20 of one
// emulated controller, on the test clock: each waits for the other while the other is alive
// (its page keeps changing), even far past the time after which a page that stands still
// counts as abandoned, and takes the lock as soon as the other gives it back.
#include <gtest/gtest.h>

#include "agent/scsi_win/scsi_cli.h"
#include "agent/scsi_win/scsi_layer.h"
#include "platform/scsi/scsi_layouts.h"
#include "tests/window/link/scsi_fixture.h"
#include "window/link/scsi_device.h"
#include "window/link/scsi_lock.h"

namespace {

constexpr platform::Millis kRefreshEvery = 10'000;  // how often a busy holder refreshes

class LockContention : public EmulatedPair {
protected:
    void SetUp() override {
        EmulatedPair::SetUp();
        ASSERT_EQ(window.Open(drive0), 0);
        record.name = "sub1";
        record.currentDevice = drive0;
        record.devices.push_back({drive0});
        record.deviceCount = 1;
        record.controllerLock.identity = {127, 0, 0, 2, 0x11, 0x22, 0x33, 0x44};
        ASSERT_NE(agent::ScsiDevOpen(record), nullptr);
    }
    void TearDown() override {
        spy->before = nullptr;
        agent::ScsiDevClose(record);
        EmulatedPair::TearDown();
    }
    // Who holds controller 0's lock page now.
    bool held() { return platform::readWire<platform::LockPage>(front->lockPage(0)).flags & platform::kLockHeld; }
    bool ownerIs(const std::array<std::uint8_t, 8>& id) {
        const auto owner = platform::readWire<platform::LockPage>(front->lockPage(0)).owner;
        return held() && platform::wireBytes(owner) == id;
    }
    std::array<std::uint8_t, 8> currentOwner() {
        const auto owner = platform::readWire<platform::LockPage>(front->lockPage(0)).owner;
        return platform::wireBytes(owner);
    }

    kxwin::CScsiDevice window;
    agent::SubsystemRecord record;
};

}  // namespace

// The agent runs a long command: it refreshes its lock every ten seconds for 200 s, longer
// than the 120 s after which the window program breaks a lock whose page stands still.
TEST_F(LockContention, TheWindowProgramWaitsForTheAgentsLiveLock) {
    const std::uint32_t lockTime = 4242;
    ASSERT_EQ(agent::setAgentLock(record, lockTime, 0, 1), 0);
    ASSERT_TRUE(ownerIs(record.controllerLock.identity));
    const platform::Millis start = platform::tickCount();
    platform::Millis lastRefresh = start;
    std::uint32_t count = 0;
    bool agentDone = false;
    int refreshes = 0, refreshesNotHeld = 0;
    // The agent's work, stepped by the window program's looks at the page, so that the two
    // sides meet on the test clock in one order every run.
    spy->before = [&](const platform::ScsiRequest& r) -> std::optional<platform::ScsiResult> {
        if (agentDone || r.cdb[0] != platform::kOpModeSense6) return std::nullopt;
        const platform::Millis now = platform::tickCount();
        if (now - start >= 200'000) {
            agentDone = true;
            EXPECT_EQ(agent::setAgentLock(record, lockTime, count, 0), 0);
            EXPECT_FALSE(record.controllerLock.held);
        } else if (now - lastRefresh >= kRefreshEvery) {
            lastRefresh = now;
            ++refreshes;
            if (!ownerIs(record.controllerLock.identity)) ++refreshesNotHeld;
            const platform::Millis before = platform::tickCount();
            EXPECT_EQ(agent::setAgentLock(record, lockTime, ++count, 1), 0);
            EXPECT_EQ(platform::tickCount(), before) << "the agent had to wait for its own lock";
        }
        return std::nullopt;
    };
    kxwin::CScsiLock lock(window);
    ASSERT_EQ(lock.Acquire(), 1);
    EXPECT_TRUE(agentDone);
    EXPECT_GE(platform::tickCount() - start, 200'000);
    EXPECT_GE(refreshes, 15);
    EXPECT_EQ(refreshesNotHeld, 0) << "the window program broke the agent's live lock";
    EXPECT_TRUE(held());
    EXPECT_FALSE(ownerIs(record.controllerLock.identity));
    EXPECT_EQ(lock.Release(), 1);
    EXPECT_FALSE(held());
}

// The window program runs a long command: it refreshes its lock every ten seconds for 100 s,
// longer than the 30 s after which the agent breaks a lock whose page stands still.
TEST_F(LockContention, TheAgentWaitsForTheWindowProgramsLiveLock) {
    kxwin::CScsiLock lock(window);
    ASSERT_EQ(lock.Acquire(), 1);
    const auto windowOwner = currentOwner();
    ASSERT_TRUE(ownerIs(windowOwner));
    const platform::Millis start = platform::tickCount();
    platform::Millis lastRefresh = start;
    bool windowDone = false;
    int refreshes = 0, refreshesLost = 0;
    spy->before = [&](const platform::ScsiRequest& r) -> std::optional<platform::ScsiResult> {
        if (windowDone || r.cdb[0] != platform::kOpModeSense10) return std::nullopt;
        const platform::Millis now = platform::tickCount();
        if (now - start >= 100'000) {
            windowDone = true;
            EXPECT_EQ(lock.Release(), 1);
        } else if (now - lastRefresh >= kRefreshEvery) {
            lastRefresh = now;
            ++refreshes;
            if (!ownerIs(windowOwner) || lock.Refresh() != 1) ++refreshesLost;
        }
        return std::nullopt;
    };
    const std::uint32_t lockTime = 777;
    ASSERT_EQ(agent::setAgentLock(record, lockTime, 0, 1), 0);
    EXPECT_TRUE(windowDone);
    EXPECT_GE(platform::tickCount() - start, 100'000);
    EXPECT_GE(refreshes, 8);
    EXPECT_EQ(refreshesLost, 0) << "the agent broke the window program's live lock";
    EXPECT_TRUE(record.controllerLock.held);
    EXPECT_TRUE(ownerIs(record.controllerLock.identity));
    EXPECT_EQ(agent::setAgentLock(record, lockTime, 0, 0), 0);
    EXPECT_FALSE(held());
}
