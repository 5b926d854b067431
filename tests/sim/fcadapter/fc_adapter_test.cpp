// The emulated adapter through its windows, as a driver reaches it, on the test clock.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "fcminiport/adapter/adapter_interface.h"
#include "fcminiport/adapter/adapter_settings.h"
#include "sim/fcadapter/fc_adapter.h"
#include "tests/support/test_support.h"

namespace {

using namespace fcadapter;
// The adapter's two windows, passed as the first argument of read32 and write32: the mailbox
// memory and the registers.
constexpr int kSlim = 0;
constexpr int kRegs = 1;

// Each test gets a fresh clock and memory map. An adapter is a local of the test body, so it is
// gone before the map and clock it works with.
struct Adapter : ::testing::Test {
    kxtest::ManualClockScope clock;
    platform::scsiport::PhysicalMap memory;

    // Hands a mailbox over through SLIM (words 1-31, then word 0) and rings the bell.
    static void mailboxViaSlim(fcsim::FcAdapter& a, std::uint8_t command, std::array<std::uint32_t, 8> words = {}) {
        // Words not given are written as zero, so nothing of an earlier mailbox stays behind. The
        // loop starts at 1, so words[0] is ignored and callers pass 0 there: {0, 0x80000000u} sets
        // word 1, at byte offset 4.
        for (std::uint32_t i = 1; i < 32; ++i) a.write32(kSlim, 4 * i, i < words.size() ? words[i] : 0);
        // Word 0 goes last because it carries the owner bit that hands the mailbox over. The
        // command sits in its second byte, above the owner flags.
        a.write32(kSlim, 0, std::uint32_t{command} << 8 | kOwnerAdapter | kOwnerHost);
        a.write32(kRegs, kRegChipAttention, kCaMailbox);
    }
};

TEST_F(Adapter, ComesBackFromAResetAfterItsReadyDelayOnTheClock) {
    fcsim::FcAdapterOptions o;
    o.readyDelay = 10'000;
    fcsim::FcAdapter a(o, memory);
    EXPECT_EQ(a.read32(kRegs, kRegHostStatus), kHsReady) << "ready from power-on";
    a.write32(kRegs, kRegHostControl, kHcReset);
    EXPECT_EQ(a.read32(kRegs, kRegHostStatus), 0u);
    a.write32(kRegs, kRegHostControl, 0);
    // One microsecond short of the 10'000 delay, to pin the exact moment. The clock stood still
    // between setting and clearing the reset, so the test does not tell from which of the two the
    // delay counts.
    clock.clock().advanceMicros(9'999);
    EXPECT_EQ(a.read32(kRegs, kRegHostStatus), 0u);
    mailboxViaSlim(a, kMbReadRev);
    EXPECT_EQ(a.read32(kRegs, kRegHostAttention), 0u) << "no firmware, no answer";
    clock.clock().advanceMicros(1);
    EXPECT_EQ(a.read32(kRegs, kRegHostStatus), kHsReady);
}

TEST_F(Adapter, AnswersThroughSlimAndRaisesItsLineOnlyWhenEnabled) {
    fcsim::FcAdapterOptions o;
    o.offers2Gb = false;
    o.modelLetter = 'F';
    fcsim::FcAdapter a(o, memory);
    mailboxViaSlim(a, kMbReadRev, {0, 0x80000000u});
    EXPECT_EQ(a.read32(kRegs, kRegHostAttention), kHaMailboxAttention);
    // The attention bit is set whether or not its interrupt is enabled; the enable bit in host
    // control only decides whether the line follows it.
    EXPECT_FALSE(a.interruptAsserted());
    std::array<std::uint8_t, 128> mb{};
    // Copied word by word into bytes, because the answer's fields are addressed by byte offset.
    for (std::uint32_t i = 0; i < 32; ++i) putWord(mb.data(), 4 * i, a.read32(kSlim, 4 * i));
    EXPECT_EQ(mb[0] & kOwnerAdapter, 0) << "the adapter gave the mailbox back";
    EXPECT_EQ(mb[7], 0xC0) << "SLI-2 offered";
    EXPECT_EQ(mb[kRevFeatureLevel], 1);
    EXPECT_EQ(mb[kRevModelLetter], 'F');
    EXPECT_NE(getWord(mb.data(), kRevCheckWord), 0u);
    a.write32(kRegs, kRegHostControl, kHcMailboxInterrupt);
    // Enabling the interrupt with the attention still pending raises the line at once; no new
    // event is needed.
    EXPECT_TRUE(a.interruptAsserted());
    // Writing a one to an attention bit clears it, and the line drops with it.
    a.write32(kRegs, kRegHostAttention, kHaMailboxAttention);
    EXPECT_FALSE(a.interruptAsserted());
}

TEST_F(Adapter, ConfigPortReachesOnlyRegisteredMemoryAndNeedsTheAuthenticationWord) {
    fcsim::FcAdapter a({}, memory);
    alignas(32) static std::uint8_t area[8192];
    alignas(8) static std::uint8_t pcb[kPcbSize];
    // The buffers are static and keep their contents if the test is repeated in one process, so
    // they are cleared each time.
    std::memset(area, 0, sizeof area);
    std::memset(pcb, 0, sizeof pcb);
    // Computed from the adapter's own options, so the word stays right if their defaults change.
    const std::uint32_t auth = configPortAuthWord(a.options().nvWord5, a.options().nvWord6,
                                                  a.options().revCheckWord, authConstants());
    // Nothing registered yet: the control block cannot be read, nothing is written anywhere.
    mailboxViaSlim(a, kMbConfigPort, {0, 0, 0x00200000, 0, auth});
    EXPECT_EQ(a.mailboxLog().back().status, kMbStatusRefused);
    EXPECT_FALSE(a.sli2Active());
    EXPECT_GE(memory.refusedTransfers(), 1u);

    const auto areaAt = memory.add(area, sizeof area, "area").value();
    const auto pcbAt = memory.add(pcb, sizeof pcb, "pcb").value();
    // The control block gives the mailbox size at byte 4 and its address at byte 8; that is how
    // the adapter finds `area`.
    putWord(pcb, 4, kMailboxSize);
    putWord(pcb, 8, static_cast<std::uint32_t>(areaAt));
    a.write32(kRegs, kRegHostAttention, 0xFFFFFFFF);
    // One wrong bit in the authentication word. The control block can be read this time, so the
    // refusal lands in `area`, yet SLI-2 stays off.
    mailboxViaSlim(a, kMbConfigPort, {0, 0, static_cast<std::uint32_t>(pcbAt), 0, auth ^ 1});
    EXPECT_EQ(mailboxStatus(area), kMbStatusRefused) << "answered in host memory";
    EXPECT_FALSE(a.sli2Active());
    a.write32(kRegs, kRegHostAttention, 0xFFFFFFFF);
    mailboxViaSlim(a, kMbConfigPort, {0, 0, static_cast<std::uint32_t>(pcbAt), 0, auth});
    EXPECT_EQ(mailboxStatus(area), 0);
    EXPECT_EQ(area[0] & kOwnerAdapter, 0);
    EXPECT_TRUE(a.sli2Active());

    // From now on the mailbox lives in host memory.
    area[1] = kMbReadNv;
    area[0] = kOwnerAdapter | kOwnerHost;
    a.write32(kRegs, kRegChipAttention, kCaMailbox);
    EXPECT_TRUE(a.mailboxLog().back().fromHostMemory);
    // Byte 20 is word 5 of the answer.
    EXPECT_EQ(getWord(area, 20), a.options().nvWord5);
    memory.removeHost(area);
    memory.removeHost(pcb);
}

TEST_F(Adapter, LinkAttentionFollowsInitLinkAfterItsDelayUnlessThereIsNoLink) {
    for (bool link : {true, false}) {
        fcsim::FcAdapterOptions o;
        o.link = link;
        o.linkDelay = 5'000;
        fcsim::FcAdapter a(o, memory);
        // Only the link interrupt is enabled, so the mailbox's own attention cannot raise the line
        // and be taken for the link's.
        a.write32(kRegs, kRegHostControl, kHcLinkInterrupt);
        mailboxViaSlim(a, kMbInitLink);
        a.write32(kRegs, kRegHostAttention, kHaMailboxAttention);
        EXPECT_FALSE(a.interruptAsserted());
        clock.clock().advanceMicros(5'000);
        // The same wait serves both rounds: with a link the attention has come by now, without one
        // it stays away.
        EXPECT_EQ(a.interruptAsserted(), link);
        EXPECT_EQ((a.read32(kRegs, kRegHostAttention) & kHaLinkAttention) != 0, link);
    }
}

TEST_F(Adapter, AnErrorAttentionStopsTheMailbox) {
    fcsim::FcAdapterOptions o;
    o.errorOnCommand = kMbConfigLink;
    fcsim::FcAdapter a(o, memory);
    a.write32(kRegs, kRegHostControl, kHcErrorInterrupt);
    mailboxViaSlim(a, kMbConfigLink);
    // Compared as a whole: the failing command raises the error attention and no mailbox attention
    // beside it.
    EXPECT_EQ(a.read32(kRegs, kRegHostAttention), kHaErrorAttention);
    EXPECT_TRUE(a.read32(kRegs, kRegHostStatus) & kHsErrorBits);
    EXPECT_TRUE(a.interruptAsserted());
    // Clearing the attention does not revive the adapter. The next mailbox is neither answered nor
    // logged, which the unchanged log size shows.
    a.write32(kRegs, kRegHostAttention, kHaErrorAttention);
    const auto taken = a.mailboxLog().size();
    mailboxViaSlim(a, kMbReadRev);
    EXPECT_EQ(a.read32(kRegs, kRegHostAttention), 0u) << "a failed adapter answers nothing until reset";
    EXPECT_EQ(a.mailboxLog().size(), taken);
}

}  // namespace
