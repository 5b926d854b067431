/*
 * Loads the driver against emulated adapters and checks how it starts: the order and content of
 * the mailbox commands, the port configuration, the host memory it lays out and the values it logs
 * when a step fails. An adapter is plugged first, with options that make it old, slow or refusing;
 * parameters are set next, and load() or loadDump() then runs the initialisation. What the adapter
 * received is read from its mailbox log, and what the driver made of it from the adapter record.
 * Settings, limits and the event log outlive a single load, so tests that change them and go on
 * put them back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "fcminiport/adapter/adapter_interface.h"
#include "fcminiport/adapter/adapter_settings.h"
#include "platform/base/settings.h"
#include "platform/scsi/scsi_device.h"
#include "tests/fcminiport/driver/fc_fixture.h"

namespace {

using namespace fcadapter;
using kxtest::FcDriverTest;
namespace sp = platform::scsiport;

// What load() returns when no adapter could be initialised, whichever step failed.
constexpr std::uint32_t kNotFound = sp::kStatusNoSuchDevice;

std::vector<std::uint8_t> commands(const fcsim::FcAdapter& a) { return a.commandsSeen(); }

// Searches from the end, because a command such as READ_REV or INIT_LINK can be sent several times
// and the tests want the final one. A missing command fails the test but returns an empty record,
// so the caller's further checks do not read past the log.
fcsim::MailboxRecord last(const std::vector<fcsim::MailboxRecord>& log, std::uint8_t command) {
    auto it = std::find_if(log.rbegin(), log.rend(), [&](const auto& r) { return r.command == command; });
    EXPECT_NE(it, log.rend()) << "no command " << int{command};
    return it == log.rend() ? fcsim::MailboxRecord{} : *it;
}

TEST_F(FcDriverTest, AnAdapterComesUpInOrderAndEndsWithItsInterruptsEnabled) {
    auto a = plug();
    EXPECT_EQ(load(), sp::kStatusSuccess);
    ASSERT_EQ(extensions().size(), 1u);

    // The sequence is fixed up to the link attention. Discovery adds further commands behind it,
    // so only this many entries from the start of the log are compared.
    const std::vector<std::uint8_t> expected = {
        kMbReadRev,                                   // find adapter
        kMbRestart,                                   // the reset
        kMbReadRev, kMbReadNv, kMbReadRev, kMbConfigPort,  // through SLIM
        kMbReadNv, kMbConfigRing, kMbConfigLink, kMbSetSlim, kMbSetSlim, kMbInitLink,
        kMbReadLa64};                                 // the link attention: discovery follows
    const auto seen = commands(*a);
    // Stops the test on a short log, since the range built next would otherwise reach beyond its
    // end.
    ASSERT_GE(seen.size(), expected.size());
    EXPECT_EQ(std::vector<std::uint8_t>(seen.begin(), seen.begin() + static_cast<std::ptrdiff_t>(expected.size())),
              expected);
    const auto log = a->mailboxLog();
    // The last entry, READ_LA64, is left out of the loop. CONFIG_PORT at index 5 is the last
    // command to go through SLIM; once it has completed, the mailbox lives in host memory, so the
    // switch falls at index 6.
    for (std::size_t i = 0; i < expected.size() - 1; ++i) {
        EXPECT_TRUE(log[i].completed) << i;
        EXPECT_EQ(log[i].status, 0) << i;
        EXPECT_EQ(log[i].fromHostMemory, i >= 6) << i << " goes through "
                                                 << (log[i].fromHostMemory ? "host memory" : "SLIM");
    }
    EXPECT_EQ(hostControl(*a, extensions().at(0)), 0xA0000003u);
    EXPECT_TRUE(a->sli2Active());
    EXPECT_TRUE(a->linkUp());

    // CONFIG_PORT names the port control block, whose words lead to the host area.
    auto& r = record();
    const auto cp = last(log, kMbConfigPort);
    const sp::PhysicalAddress pcb = r.uncachedPhys + orvvlnqa::uncached::kPortControlBlock;
    EXPECT_EQ(cp.word(2), static_cast<std::uint32_t>(pcb));
    // The expected word is computed from the values the emulated adapter itself was given, so it
    // matches only if the driver read them correctly and combined them in the same way.
    EXPECT_EQ(cp.word(4), configPortAuthWord(a->options().nvWord5, a->options().nvWord6,
                                             a->options().revCheckWord, authConstants()));
    const std::uint8_t* block = r.uncachedBlock + orvvlnqa::uncached::kPortControlBlock;
    EXPECT_EQ(getWord(block, 0), 1u << 16 | 1u << 24);
    EXPECT_EQ(getWord(block, 4), 256u);
    EXPECT_EQ(getWord(block, 8), static_cast<std::uint32_t>(r.rt.sliAreaPhys));
    // The area's physical address has to be a multiple of 32, whatever address the uncached block
    // was given.
    EXPECT_EQ(r.rt.sliAreaPhys % 32, 0u);
    EXPECT_EQ(getWord(block, 36), static_cast<std::uint32_t>(r.rt.sliAreaPhys + kSliRing0Commands));

    // CONFIG_RING for ring 0 with the two receive masks; CONFIG_LINK with the defaults;
    // SET_SLIM without TrafficCop; INIT_LINK for Topology 2 without a forced speed.
    const auto ring = last(log, kMbConfigRing);
    EXPECT_EQ(ring.word(1), 2u << 16);
    // request is indexed by byte and word() by 32-bit word, so bytes 12 and 15 are the two ends of
    // word 3.
    EXPECT_EQ(ring.request[12], 0xFE);
    EXPECT_EQ(ring.request[15], 0x01);
    EXPECT_EQ(ring.request[19], 0x20);
    const auto link = last(log, kMbConfigLink);
    EXPECT_EQ(link.word(4), 2000u);
    EXPECT_EQ(link.word(5), 1500u);
    EXPECT_EQ(link.word(6), 2u);
    EXPECT_EQ(link.word(7), 256u);
    EXPECT_EQ(link.word(8), 15u);
    EXPECT_EQ(a->slimSettings().at(kSlimAddrTrafficCop), 0x2000u);
    const auto init = last(log, kMbInitLink);
    // Byte 9 is the second byte of word 2, so 0x04 here is 0x400, the bit for Topology 2. Equality
    // also shows that 0x08, the forced-speed bit, is clear.
    EXPECT_EQ(init.request[9], 0x04);
    EXPECT_EQ(init.word(3), 0u);

    // The adapter's timer still runs after the load: its state is read serialised with it.
    sp::runSerialised(extensions().at(0), [&] {
        EXPECT_EQ(r.rt.adapterState, orvvlnqa::kAdapterReady) << "discovery has ended";
        EXPECT_TRUE(r.rt.flags & orvvlnqa::kFlagSli2Active);
        EXPECT_FALSE(r.rt.flags & orvvlnqa::kFlagInitLinkIssued) << "taken by the link-up";
        EXPECT_TRUE(r.rt.flags & orvvlnqa::kFlagFeatureLevel2);
        EXPECT_EQ(std::string(r.rt.symbolicName), "Nerith QN4000 FV3.92A2 DV5-4.52A8 ");
        EXPECT_EQ(r.rt.portName[0], 0x20);
    });
    EXPECT_EQ(r.tagCount, 640u);
    // A normal start logs nothing, so any entry in a failure test comes from the failure.
    EXPECT_TRUE(loggedValues().empty());
}

TEST_F(FcDriverTest, FindAdapterFillsThePortConfiguration) {
    fcsim::FcAdapterOptions older;
    older.interfaceRevision = kRevNo64BitDma;
    plug();
    plug(older);
    // The index gives the text to the second adapter alone; the first keeps the default and
    // reports one bus more.
    setParameters("MapBus0=1;", 1);
    ASSERT_EQ(load(), sp::kStatusSuccess);
    const auto c = sp::configurationOf(extensions().at(0)).value();
    EXPECT_EQ(c.maximumTransferLength, 0xFFFFFFu);
    EXPECT_EQ(c.numberOfPhysicalBreaks, 17u) << "min(the given number, 255)";
    EXPECT_EQ(c.srbExtensionSize, 3172u);
    EXPECT_EQ(c.maximumNumberOfLogicalUnits, 255);
    EXPECT_EQ(c.maximumNumberOfTargets, 128);
    EXPECT_EQ(c.numberOfBuses, 3);
    // Target numbers run from 0 to 127 here, so an initiator number of 255 takes none of them
    // away.
    EXPECT_EQ(c.initiatorBusId[0], 0xFF);
    EXPECT_EQ(c.initiatorBusId[2], 0xFF);
    EXPECT_TRUE(c.scatterGather && c.master && c.needPhysicalAddresses && c.dma32BitAddresses &&
                c.bufferAccessScsiPortControlled);
    EXPECT_FALSE(c.mapBuffers || c.resetTargetSupported);
    EXPECT_TRUE(c.dma64BitAddresses);
    const auto older64 = sp::configurationOf(extensions().at(1)).value();
    EXPECT_FALSE(older64.dma64BitAddresses) << "READ_REV word 2 names the interface without 64-bit DMA";
    EXPECT_EQ(older64.numberOfBuses, 2) << "MapBus0";
}

TEST_F(FcDriverTest, DebugMaskGoesToTheAdapterWithTheGuardWordAndAWrongGuardIsRefused) {
    auto a = plug();
    setParameters("DebugMask=0x10;");
    EXPECT_EQ(load(), sp::kStatusSuccess);
    const auto log = a->mailboxLog();
    const auto mask = last(log, kMbSetMask);
    EXPECT_EQ(mask.word(1), setMaskGuard());
    EXPECT_EQ(mask.word(2), 0x10u);
    EXPECT_EQ(mask.status, 0);
    EXPECT_EQ(a->debugMask(), 0x10u);
    // Takes the entry just before SET_MASK, which shows that the mask is sent directly after the
    // ring is configured.
    EXPECT_EQ(log[std::find_if(log.begin(), log.end(), [](auto& e) { return e.command == kMbSetMask; }) -
                  log.begin() - 1].command,
              kMbConfigRing);

    // An adapter expecting another guard refuses the command; the result is not looked at.
    auto b = plug();
    // Set after b was plugged, so the adapter keeps the guard it was made with while the driver
    // sends the new one. Reversing the two would make them agree again.
    platform::overrideSetting("KX_FC_SET_MASK_GUARD", "0x12345678");
    EXPECT_EQ(load(), sp::kStatusSuccess);
    EXPECT_EQ(last(b->mailboxLog(), kMbSetMask).status, kMbStatusRefused) << testing::PrintToString(b->commandsSeen());
    EXPECT_EQ(b->debugMask(), 0u);
    // The logged value has the event code 0xE3 in the low byte, the command in the next and the
    // adapter's status from bit 16 up. The load still succeeds, with the same host control value
    // as a normal start.
    EXPECT_TRUE(logged(0xE3 | kMbSetMask << 8 | kMbStatusRefused << 16));
    EXPECT_EQ(hostControl(*b, extensions().back()), 0xA0000003u);
    // Overrides would otherwise stay in force for the tests that run after this one.
    platform::clearSettingOverrides();
}

TEST_F(FcDriverTest, AWrongAuthenticationConstantFailsConfigPortAndTheInitialisation) {
    auto a = plug();  // keeps the constants it was made with
    platform::overrideSetting("KX_FC_AUTH_SEED", "0x01020304");
    EXPECT_EQ(load(), kNotFound);
    platform::clearSettingOverrides();
    EXPECT_TRUE(extensions().empty());
    // CONFIG_PORT is the last command sent: the initialisation ends there and does not go on to
    // rings or link.
    EXPECT_EQ(commands(*a).back(), kMbConfigPort);
    EXPECT_EQ(a->mailboxLog().back().status, kMbStatusRefused);
    EXPECT_FALSE(a->sli2Active());
    EXPECT_TRUE(logged(0xE3 | kMbConfigPort << 8 | kMbStatusRefused << 16));
}

TEST_F(FcDriverTest, AnAdapterWithoutSli2IsNotFound) {
    fcsim::FcAdapterOptions o;
    o.noSli2 = true;
    auto a = plug(o);
    EXPECT_EQ(load(), kNotFound);
    // The adapter is given up after the first READ_REV, before the restart, and its host control
    // register stays at 0.
    EXPECT_EQ(commands(*a), std::vector<std::uint8_t>{kMbReadRev});
    EXPECT_EQ(a->hostControl(), 0u);
}

TEST_F(FcDriverTest, AnUpperBarReadingAllOnesIsWrittenZeroAndTheAdapterAnswers) {
    fcsim::FcAdapterOptions o;
    o.barHighAllOnes = true;
    auto a = plug(o);
    EXPECT_EQ(a->config32(kBarSlimHigh), 0xFFFFFFFFu);
    EXPECT_EQ(load(), sp::kStatusSuccess);
    EXPECT_EQ(a->config32(kBarSlimHigh), 0u);
    EXPECT_EQ(a->config32(kBarRegistersHigh), 0u);
    auto& r = record();
    // Offset 20 of the PCI header is the upper half of the first 64-bit base address. The driver's
    // copy showing 0 means it was read after the correction; a copy taken earlier would still hold
    // all ones.
    EXPECT_EQ(getWord(r.pciHeader, 20), 0u) << "the header was read again";
    EXPECT_EQ(getWord(r.pciHeader, 0), a->config32(0));
    EXPECT_EQ(r.pciHeader[4] & 0x40, 0);  // parity error response off
    // Bits 6 and 8 of the PCI command register are parity error response and SERR# enable; both
    // must be off in the device as well as in the driver's copy.
    EXPECT_EQ(a->config32(4) & (1u << 6 | 1u << 8), 0u);
}

TEST_F(FcDriverTest, FirmwareThatNeverBecomesReadyIsLoggedWithItsHostStatus) {
    fcsim::FcAdapterOptions o;
    o.neverReady = true;
    const auto start = platform::tickMicros();
    auto a = plug(o);
    EXPECT_EQ(load(), kNotFound);
    // The wait is 60,000 x 500 us = 30,000,000 us, measured with the platform's tick count.
    EXPECT_GE(platform::tickMicros() - start, 30'000'000) << "60,000 polls of 500 us";
    EXPECT_TRUE(logged(0x004000E4));
    const auto events = platform::eventlog::readEvents(platform::eventlog::Log::system);
    ASSERT_FALSE(events.empty());
    EXPECT_NE(events.back().text.find("firmware error"), std::string::npos) << events.back().text;
    // Nothing follows the restart, since an adapter that does not become ready gets no further
    // command.
    EXPECT_EQ(commands(*a), (std::vector<std::uint8_t>{kMbReadRev, kMbRestart}));
}

TEST_F(FcDriverTest, NoLinkWithin30SecondsRunsTheAdapterWithNoTargets) {
    fcsim::FcAdapterOptions o;
    o.link = false;
    auto a = plug(o);
    const auto start = platform::tickMicros();
    // A missing link is no failure of the load: the wait runs out, one entry is logged and
    // discovery counts as ended with every slot in state 1.
    EXPECT_EQ(load(), sp::kStatusSuccess);
    EXPECT_GE(platform::tickMicros() - start, 30'000'000);
    EXPECT_TRUE(logged(0xED));
    const auto events = platform::eventlog::readEvents(platform::eventlog::Log::system);
    // Asserted before the entry is indexed. The text carries the port's number and the logged
    // value as eight hexadecimal digits.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].text, "The driver detected a controller error on \\Device\\ScsiPort" +
                                  std::to_string(sp::portNumberOf(extensions().at(0))) +
                                  " (unique value 0x000000ED).");
    // The adapter's timer still runs after the load: its state is read serialised with it.
    sp::runSerialised(extensions().at(0), [&] {
        auto& r = record();
        EXPECT_EQ(r.rt.adapterState, orvvlnqa::kAdapterReady);
        EXPECT_EQ(r.rt.discoveryState, orvvlnqa::kDiscoveryReady);
        EXPECT_TRUE(r.rt.flags & orvvlnqa::kFlagLinkUpDiscovered);
        EXPECT_TRUE(std::all_of(std::begin(r.rt.slots), std::end(r.rt.slots), [](auto& s) { return s.state == 1; }));
    });
}

TEST_F(FcDriverTest, ALinkSpeedTheAdapterLacksFallsBackToAutomatic) {
    struct Case {
        const char* parameters;
        fcsim::FcAdapterOptions adapter;
        std::vector<std::uint32_t> logs;
    };
    fcsim::FcAdapterOptions oneGb;
    oneGb.offers2Gb = false;  // READ_REV byte 27 is 1
    fcsim::FcAdapterOptions refuses;
    refuses.refuseForcedSpeed = true;
    // The two adapters fail at different points. The first shows in READ_REV that it lacks the
    // speed, so no forced INIT_LINK is refused and just 0xC0 is logged; the second refuses the
    // command, which is logged with its status before 0xC0.
    const Case cases[] = {
        {"LinkSpeed=2;", oneGb, {0xC0}},
        {"LinkSpeed=1;", refuses, {0xE3 | kMbInitLink << 8 | kMbStatusSpeedNotOffered << 16, 0xC0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameters);
        auto a = plug(c.adapter);
        setParameters(c.parameters);
        EXPECT_EQ(load(), sp::kStatusSuccess);
        // The parameter itself is set back to 0, so later link initialisations ask for automatic
        // speed too.
        EXPECT_EQ(record(extensions().size() - 1).linkSpeed, 0u);
        // The last INIT_LINK is the one that counts: for the refusing adapter it is the repeat
        // without a forced speed.
        const auto init = last(a->mailboxLog(), kMbInitLink);
        EXPECT_EQ(init.status, 0);
        EXPECT_EQ(init.request[9] & 0x08, 0) << "no forced speed";
        EXPECT_EQ(loggedValues(), c.logs);
        unplugAll();
        // The logged values are compared as a complete list, so the first case's entries must be
        // gone before the second one runs.
        std::filesystem::remove(platform::eventlog::logFilePath(platform::eventlog::Log::system));
    }
}

TEST_F(FcDriverTest, TheBootCodesTopologyHint) {
    struct Case {
        std::uint8_t hint;
        int topology;
        std::uint32_t expected;
    };
    // With Topology 3 or 2 the configured value stands beside the hint. Topology=0 leaves the
    // choice open, and hint 2 then gives 1.
    for (const Case c : {Case{2, 3, 3}, Case{4, 2, 2}, Case{2, 0, 1}}) {
        SCOPED_TRACE(testing::Message() << "hint " << int{c.hint} << " topology " << c.topology);
        fcsim::FcAdapterOptions o;
        o.biosHint = c.hint;
        auto a = plug(o);
        setParameters("Topology=" + std::to_string(c.topology) + ";");
        EXPECT_EQ(load(), sp::kStatusSuccess);
        EXPECT_EQ(record(extensions().size() - 1).topology(), c.expected);
        const auto init = last(a->mailboxLog(), kMbInitLink);
        // Puts the low half of INIT_LINK's word 2 together, low byte first. The mask 0x406 keeps
        // bits 1, 2 and 10, so topology 3 must show as 0x402, the bits of topologies 1 and 2
        // together, with bit 2 clear.
        const std::uint16_t bits = static_cast<std::uint16_t>(init.request[8] | init.request[9] << 8);
        EXPECT_EQ(bits & 0x406, c.expected == 1 ? 0x002 : c.expected == 2 ? 0x400 : c.expected == 3 ? 0x402 : 0);
        unplugAll();
    }
}

TEST_F(FcDriverTest, TargetModeAsksForTheInternalTargetsStorageAndRing1) {
    auto a = plug();
    setParameters("TargetBlkSize=16384; TargetEnable=1;");
    EXPECT_EQ(load(), sp::kStatusSuccess);
    // The storage of 8,388,608 bytes (8 MiB) is asked for on top of the normal 38,156 bytes, with
    // 25,376 more for target mode: 8,452,140 in all.
    EXPECT_EQ(sp::uncachedLengthAsked(extensions().at(0)), 38'156u + 8'388'608u + 25'376u);
    // One bit more than the 0xA0000003 of a start without target mode: bit 2, beside the second
    // ring's configuration.
    EXPECT_EQ(hostControl(*a, extensions().at(0)), 0xA0000007u);
    const auto log = a->mailboxLog();
    const auto rings = std::count_if(log.begin(), log.end(), [](auto& e) { return e.command == kMbConfigRing; });
    EXPECT_EQ(rings, 2);
    EXPECT_EQ(last(log, kMbConfigRing).word(1), 1u | 2u << 8);
    auto& r = record();
    EXPECT_EQ(std::string(r.targetProduct, 14), "FAKE COMM DISK");
    // The storage begins straight behind the normal block, so a change to the size of that block
    // moves it.
    EXPECT_EQ(r.rt.targetStorage, r.uncachedBlock + 38'156);
}

TEST_F(FcDriverTest, ARefusedUncachedBlockIsAnErrorOfFindAdapter) {
    plug();
    // Far below the 38,156 bytes the driver needs, so the request for the block is refused.
    sp::setUncachedLimit(1024);
    EXPECT_EQ(load(), kNotFound);
    // The limit applies to later loads as well and is raised again before the test ends.
    sp::setUncachedLimit(64u << 20);
    EXPECT_TRUE(logged(0xEC));
}

TEST_F(FcDriverTest, TheDumpInstanceHasTheSmallerRecord256TagsAndOneElsContext) {
    EXPECT_EQ(orvvlnqa::initData(true).deviceExtensionSize, 25'608u);
    EXPECT_EQ(orvvlnqa::initData(false).deviceExtensionSize, 293'256u);
    fcsim::FcAdapterOptions o;
    o.hangOnCommand = kMbClearLa;  // discovery never ends
    auto a = plug(o);
    // Both parameters would enlarge the uncached block in a normal load. They are set to show that
    // the dump instance disregards them.
    setParameters("TargetEnable=1; RWTest=1;");
    EXPECT_EQ(loadDump(), sp::kStatusSuccess);
    ASSERT_EQ(extensions(true).size(), 1u);
    auto& r = record(0, true);
    EXPECT_TRUE(r.dump);
    EXPECT_EQ(orvvlnqa::g_traceWord, 1u);
    EXPECT_EQ(r.tagCount, 256u);
    EXPECT_EQ(r.elsContexts, 1u);
    EXPECT_EQ(r.lunCounters, nullptr);
    // Tag 0 is held back, which leaves tags 1 to 255 for requests.
    EXPECT_EQ(r.tags[0].state, orvvlnqa::kTagReserved);
    EXPECT_TRUE(std::all_of(r.tags + 1, r.tags + 256, [](auto& t) { return t.state == orvvlnqa::kTagFree; }));
    // The driver's own tags lie behind the request tags, so their index is tagCount plus an
    // offset: 256 + kTagEls here. The single ELS context is still in use because discovery hangs,
    // and the tag after it was never set up.
    EXPECT_EQ(r.tags[256 + orvvlnqa::kTagEls].state, orvvlnqa::kTagInUse);
    EXPECT_EQ(r.tags[256 + orvvlnqa::kTagEls + 1].state, 0) << "one ELS context";
    EXPECT_EQ(sp::uncachedLengthAsked(extensions(true).at(0)), 28'640u) << "no test buffer, no target";
    EXPECT_EQ(commands(*a).front(), kMbRestart) << "the dump instance finds without READ_REV";
    EXPECT_EQ(sp::portNumberOf(extensions(true).at(0)), -1) << "no port of its own";
    // The link came, discovery did not end within 60 s: requests are failed at once.
    sp::runSerialised(extensions(true).at(0), [&] {
        // Marking discovery as completed once, though it did not end, is what lets requests fail
        // instead of waiting for it.
        EXPECT_TRUE(r.rt.discoveryCompletedOnce);
        EXPECT_EQ(r.rt.linkDownTime, 60u);
    });
    EXPECT_FALSE(sp::configurationOf(extensions(true).at(0))->dma64BitAddresses);
}

TEST_F(FcDriverTest, TheDumpInstanceRunsDiscoveryByHandBeforeItsFirstRequest) {
    auto a = plug();
    EXPECT_EQ(loadDump(), sp::kStatusSuccess);
    // No clock is run between loadDump() and this check, so discovery must have finished within
    // the load.
    sp::runSerialised(extensions(true).at(0), [&] {
        auto& r = record(0, true);
        EXPECT_EQ(r.rt.discoveryState, orvvlnqa::kDiscoveryReady);
        EXPECT_EQ(r.rt.linkDownTime, 0u);
        EXPECT_TRUE(r.rt.slots[1].flags & orvvlnqa::kSlotLoggedIn) << "the loop's first target, at 0xE8";
    });
}

TEST_F(FcDriverTest, AdapterControlListsTypesStopsAndRestarts) {
    auto a = plug();
    ASSERT_EQ(load(), sp::kStatusSuccess);
    void* ext = extensions().at(0);
    const auto control = [&](sp::AdapterControlType type, void* parameters) {
        // 99 is a value the driver is not expected to return, so a call that never took place
        // cannot pass for a success of 0.
        std::uint32_t result = 99;
        sp::runSerialised(ext, [&] { result = orvvlnqa::adapterControl(ext, type, parameters); });
        return result;
    };
    sp::SupportedControlTypeList list;
    list.maxControlType = 8;
    // Filled with true beforehand, so the three false entries at the end must have been written by
    // the driver.
    list.supported.fill(true);
    EXPECT_EQ(control(sp::AdapterControlType::querySupportedControlTypes, &list), 0u);
    EXPECT_EQ(list.supported, (std::array<bool, 8>{true, true, true, true, true, false, false, false}));
    EXPECT_EQ(control(sp::AdapterControlType::stopAdapter, nullptr), 0u);
    // Stopping clears host control completely, which takes the interrupt enables with it, and the
    // adapter leaves SLI-2. The restart therefore has to go through the whole setup again.
    EXPECT_EQ(hostControl(*a, ext), 0u);
    EXPECT_FALSE(a->sli2Active());
    // Counted in the mailbox log but used below as an offset into commandsSeen(), which relies on
    // both having one entry per command.
    const auto before = a->mailboxLog().size();
    EXPECT_EQ(control(sp::AdapterControlType::restartAdapter, nullptr), 0u);
    // A second initialisation, without the first start's waits; discovery follows.
    const std::vector<std::uint8_t> again = {kMbRestart, kMbReadRev,    kMbReadNv,   kMbReadRev,
                                             kMbConfigPort, kMbReadNv, kMbConfigRing, kMbConfigLink,
                                             kMbSetSlim,  kMbSetSlim,    kMbInitLink};
    const auto seen = commands(*a);
    ASSERT_GE(seen.size(), before + again.size());
    EXPECT_EQ(std::vector<std::uint8_t>(seen.begin() + static_cast<std::ptrdiff_t>(before),
                                        seen.begin() + static_cast<std::ptrdiff_t>(before + again.size())),
              again);
    // The restart returns with discovery still to come, so the final register value is checked
    // after it has settled.
    EXPECT_TRUE(settle(ext, [](orvvlnqa::AdapterRecord& r) { return r.rt.discoveryState == orvvlnqa::kDiscoveryReady; }));
    EXPECT_EQ(hostControl(*a, ext), 0xA0000003u);
}

TEST_F(FcDriverTest, AMailboxThatNeverCompletesTimesOut) {
    fcsim::FcAdapterOptions o;
    o.hangOnCommand = kMbConfigLink;
    auto a = plug(o);
    EXPECT_EQ(load(), kNotFound);
    // A timeout has its own event code, 0xE2, with the command above it. There is no status part,
    // since the adapter never answered.
    EXPECT_TRUE(logged(0xE2 | kMbConfigLink << 8));
    EXPECT_TRUE(a->hostControl() & kHcMailboxTimedOut);
}

TEST_F(FcDriverTest, AMailboxStillOwnedByTheAdapterRefusesTheNextOne) {
    fcsim::FcAdapterOptions o;
    // The hang is put on a command the load does not wait for, so the adapter comes up normally
    // and the test can issue that command itself.
    o.hangOnCommand = kMbReadLinkStatus;
    auto a = plug(o);
    ASSERT_EQ(load(), sp::kStatusSuccess);
    void* ext = extensions().at(0);
    auto& r = record();
    std::uint32_t first = 99, second = 99;
    sp::runSerialised(ext, [&] {
        orvvlnqa::clearMailbox(r, kMbReadLinkStatus);
        // Without waiting, 0 means just that the adapter now owns the mailbox. It keeps it, so the
        // next call is turned away with kMailboxBusy even though it was willing to wait.
        first = orvvlnqa::issueMailbox(r, false);  // handed over, not waited for
        orvvlnqa::clearMailbox(r, kMbReadRev);
        second = orvvlnqa::issueMailbox(r, true);
    });
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(second, orvvlnqa::kMailboxBusy);
    sp::runSerialised(ext, [&] { EXPECT_TRUE(r.rt.flags & orvvlnqa::kFlagMailboxBusy); });
    // The refused READ_REV did not reach the adapter, and the hung command is still the last one
    // seen.
    EXPECT_EQ(a->commandsSeen().back(), kMbReadLinkStatus);
    EXPECT_TRUE(a->mailboxLog().back().fromHostMemory);
}

TEST_F(FcDriverTest, EachAdapterReadsItsOwnParameterText) {
    auto a = plug();
    auto b = plug();
    setParameters("QueueDepth=5;", 1);
    // A text without an index serves adapters that have none of their own. Setting it second shows
    // that it does not replace the text given to adapter 1.
    setParameters("QueueDepth=9;");
    ASSERT_EQ(load(), sp::kStatusSuccess);
    ASSERT_EQ(extensions().size(), 2u);
    EXPECT_EQ(record(0).queueDepth, 9u);
    EXPECT_EQ(record(1).queueDepth, 5u);
}

}  // namespace
