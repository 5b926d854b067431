// The SCSI front of the emulated pair, driven in process through platform/scsi.
#include <gtest/gtest.h>

#include "platform/base/settings.h"
#include "platform/scsi/scsi_registry.h"
#include "sim/scsi/controller_scsi_front.h"
#include "tests/sim/scsi/fake_backend.h"
#include "tests/sim/scsi/scsi_client.h"
#include "tests/support/test_support.h"

using namespace sim::scsi;
using platform::ScsiResult;
using kxtest::describe;

namespace {

// Runs the SCSI front over the fake backend and checks identity, CLI exchange, the lock page,
// firmware loading, failover and injected faults as a host would see them. Each Pair builds a
// backend, a front with its LUNs and an attached port, and detaches the port when it ends.
// Requests enter through an opened device or the client helpers and pass through the front to the
// backend, so tests can compare the answer with the backend's log. Tests about delays, holds and
// restarts first take a manual clock and then advance it, which makes timing exact.
struct Pair {
    explicit Pair(int count, FrontOptions o = {}) {
        backend = std::make_shared<kxtest::FakeBackend>(count);
        front = std::make_shared<ControllerScsiFront>(backend, o);
        for (const auto& l : ControllerScsiFront::defaultLuns(count)) front->present(l);
        front->present({0, {0, 0, 1}, false, 101});
        // This registers 0:0:1, the disk unit presented just above; the tests open it as
        // PhysicalDrive0 and C: and find it claimed in the port's list.
        reg = platform::attachScsiPort(front->port(), {{{0, 0, 1}, true, true}});
    }
    // Some tests open Scsi0: and PhysicalDrive0 by fixed name, so a port left attached by an
    // earlier test in the same process could get in their way.
    ~Pair() { platform::detachScsiPort(reg.port); }
    std::unique_ptr<platform::ScsiDevice> open(const std::string& name) {
        auto r = platform::openScsiDevice(name);
        EXPECT_TRUE(r.device) << name << " " << r.systemError;
        return std::move(r.device);
    }
    // The target is written after a literal zero, so it must be a single digit: port 0 and target
    // 1 give BLN0:00:01:00.
    std::string bln(int target) { return "BLN" + std::to_string(reg.port) + ":00:0" + std::to_string(target) + ":00"; }

    std::shared_ptr<kxtest::FakeBackend> backend;
    std::shared_ptr<ControllerScsiFront> front;
    platform::ScsiPortRegistration reg;
};

}  // namespace

TEST(ScsiFront, InquiryShowsTheControllerAndTheKindOfLun) {
    Pair p(2);
    auto cmd = p.open(p.bln(0));
    auto q = kxtest::inquiry(*cmd);
    ASSERT_TRUE(q.result.good()) << describe(q.result);
    // Device type 0x0C is a storage array controller; the unit checked further down answers 0x00,
    // a disk.
    EXPECT_EQ(q.data[0], 0x0C);
    EXPECT_EQ(q.vendor(), "QTV");
    EXPECT_EQ(q.product(), "KXR59     (C)QTV");
    EXPECT_EQ(q.revision(), "V85P");
    EXPECT_EQ(q.serial(), "ZG80100123");
    EXPECT_EQ(q.otherSerial(), "ZG80100456");
    EXPECT_EQ(q.data[248] & 1, 1);

    EXPECT_EQ(kxtest::inquiry(*p.open(p.bln(1))).serial(), "ZG80100456");

    ASSERT_EQ(p.reg.names.size(), 2u);
    EXPECT_EQ(p.reg.names[0].name, "PhysicalDrive0");
    EXPECT_EQ(p.reg.names[1].name, "C:");
    // The three spellings cover a plain name, a lower-case drive letter and the Win32 device
    // prefix, and all must reach the same unit.
    for (const char* name : {"PhysicalDrive0", "c:", "\\\\.\\C:"}) {
        auto unit = p.open(name);
        ASSERT_TRUE(unit);
        ASSERT_TRUE(unit->address());
        EXPECT_EQ(unit->address()->lun, 1);
        auto u = kxtest::inquiry(*unit);
        EXPECT_EQ(u.data[0], 0x00);
        EXPECT_EQ(u.data[246], 1);
        EXPECT_EQ(u.data[247], 1);
        EXPECT_EQ(u.data[248] & 1, 0);
    }

    // The port lists its units with the claimed flag; the names list the port and units.
    auto port = p.open("Scsi" + std::to_string(p.reg.port) + ":");
    EXPECT_FALSE(port->address());
    auto listed = port->inquiryData();
    ASSERT_EQ(listed.systemError, 0);
    ASSERT_EQ(listed.buses.size(), 1u);
    // Two command LUNs, one for each controller, plus the disk unit. They are listed by target and
    // then LUN: 0:0:0, 0:0:1, 0:1:0.
    ASSERT_EQ(listed.buses[0].units.size(), 3u);
    EXPECT_FALSE(listed.buses[0].units[0].claimed);
    EXPECT_TRUE(listed.buses[0].units[1].claimed);  // (0,0,1): the unit, a disk
    EXPECT_EQ(listed.buses[0].units[1].inquiry[0], 0x00);
    EXPECT_FALSE(listed.buses[0].units[2].claimed);
    EXPECT_EQ(listed.buses[0].units[2].inquiry[0], 0x0C);
    auto names = platform::scsiDeviceNames();
    EXPECT_EQ(names, (std::vector<std::string>{"Scsi0:", "PhysicalDrive0", "C:"}));
    EXPECT_EQ(kxtest::testUnitReady(*port).systemError, 0);  // unit 0:0:0 by the request

    // The numbers are bus, target and LUN, so this reaches controller 1 through the port's name.
    auto viaPort = platform::openScsiUnit("Scsi0:", 0, 1, 0);
    ASSERT_TRUE(viaPort.device);
    EXPECT_EQ(kxtest::inquiry(*viaPort.device).serial(), "ZG80100456");
    EXPECT_EQ(platform::openScsiUnit("Scsi0:", 0, 7, 0).systemError, platform::kErrorFileNotFound);
    EXPECT_EQ(platform::openScsiDevice("PhysicalDrive9").systemError, platform::kErrorFileNotFound);
}

TEST(ScsiFront, CliCommandsArriveWithoutEitherPaddingAndRepliesComeInPieces) {
    Pair p(1, FrontOptions{.pieceText = 100});
    auto d = p.open(p.bln(0));
    // Window form: carriage return, then line feeds; agent form: blanks.
    for (std::string cmd : {"show", "show1", "show12", "sho this"}) {
        // The command lengths run through 4, 5, 6 and 8 characters, so the padding added by the
        // client varies too.
        auto w = kxtest::windowCli(*d, cmd + "\r");
        ASSERT_TRUE(w.ok) << describe(w.failure);
        auto a = kxtest::agentCli(*d, cmd);
        ASSERT_TRUE(a.ok) << describe(a.failure);
        EXPECT_EQ(w.reply, a.reply);
    }
    // Each command appears twice, once for each form, with no carriage return, line feed or blank
    // left at its end.
    EXPECT_EQ(p.backend->log, (std::vector<std::string>{"0:show", "0:show", "0:show1", "0:show1",
                                                        "0:show12", "0:show12", "0:sho this",
                                                        "0:sho this"}));
    EXPECT_EQ(p.front->cliCommands().size(), 8u);

    std::string whole = kxtest::FakeBackend::longReply();
    auto w = kxtest::windowCli(*d, "long\r");
    EXPECT_EQ(w.reply, whole);
    // The sum rounds up: 1400 bytes in pieces of 100 make 14.
    EXPECT_EQ(w.pieces, static_cast<int>((whole.size() + 99) / 100));

    // Larger pieces are cut to what the agent's 264-byte reading can hold.
    p.front->setOptions(FrontOptions{.pieceText = 1000});
    auto a = kxtest::agentCli(*d, "long");
    EXPECT_EQ(a.reply, whole);
    // Of the 264 bytes read, 258 are left for text, so 1400 bytes take 6 pieces although the
    // option allows 1000 in one.
    EXPECT_EQ(a.pieces, static_cast<int>((whole.size() + 257) / 258));

    auto e = kxtest::windowCli(*d, "empty\r");
    // An empty reply still has to end properly, otherwise the client could not tell it from
    // silence.
    EXPECT_TRUE(e.ok);
    EXPECT_EQ(e.reply, "");
}

TEST(ScsiFront, ASlowReplyComesAsEmptyPiecesFirst) {
    kxtest::ManualClockScope clock;
    // With the reply held back 1000 ms, polling every 100 ms meets 10 empty pieces, and a pause of
    // 2, meaning 200 ms, cuts that to 5.
    Pair p(1, FrontOptions{.emptyPause = 2, .replyDelay = 1000});
    auto d = p.open(p.bln(0));
    auto a = kxtest::agentCli(*d, "sho this");
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(a.emptyPieces, 10);  // 100 ms a poll
    EXPECT_EQ(a.reply.rfind("Controller:", 0), 0u);
    auto w = kxtest::windowCli(*d, "sho this\r");
    EXPECT_EQ(w.emptyPieces, 5);  // the pause byte asks for 200 ms
    EXPECT_EQ(w.reply, a.reply);
}

TEST(ScsiFront, LockPageBelongsToItsOwnerUntilReleasedOrAbandoned) {
    kxtest::ManualClockScope clock;
    platform::overrideSetting("KX_WAIT_SimScsiLockHold", "60000");
    Pair p(1);
    auto d = p.open(p.bln(0));
    const std::uint32_t hostA = 0x7F000001, hostB = 0x7F000002;

    std::vector<std::uint8_t> page;
    ASSERT_TRUE(kxtest::modeSense6(*d, 0x20, page).good());
    // Two bytes of page header and 32 of content; this form hands over the bare page, starting at
    // byte 0.
    ASSERT_EQ(page.size(), 34u);
    EXPECT_EQ(page[0], 0x20);
    EXPECT_EQ(page[2] & 1, 0);

    ASSERT_TRUE(kxtest::writeLock6(*d, true, hostA, 17, 0).good());
    ASSERT_TRUE(kxtest::modeSense6(*d, 0x20, page).good());
    EXPECT_EQ(page[2] & 1, 1);
    // The owner's address is stored high byte first in bytes 3 to 6, so 0x7F000001 puts 7F in byte
    // 3 and 01 in byte 6.
    EXPECT_EQ(page[3], 0x7F);
    EXPECT_EQ(page[6], 0x01);
    EXPECT_EQ(page[7], 17);

    // Another owner is refused by the port, whichever MODE SELECT it uses.
    ScsiResult r = kxtest::writeLock6(*d, true, hostB, 5, 0);
    EXPECT_EQ(r.systemError, platform::kErrorBusy);
    std::vector<std::uint8_t> data;
    ASSERT_TRUE(kxtest::modeSense10(*d, 0x20, data).good());
    // The ten-byte form puts an 8-byte header and an 8-byte block descriptor in front, so every
    // page offset moves up by 16: the flag at page byte 2 is found at data byte 18.
    EXPECT_EQ(data[16], 0x20);
    EXPECT_EQ(data[17], 32);
    EXPECT_EQ(data[18] & 1, 1);
    std::vector<std::uint8_t> mine = data;
    // Data byte 19 is page byte 3, the first byte of the owner's address. Changing it from 127 to
    // 10 makes the page look like another host's while the lock flag stays set.
    mine[19] = 10;  // another address
    EXPECT_EQ(kxtest::modeSelect10(*d, mine).systemError, platform::kErrorBusy);
    // Only the form of the refusal changes here; the lock held by host A survives the new options.
    p.front->setOptions(FrontOptions{.lockRefusal = LockRefusal::ReservationConflict});
    EXPECT_EQ(kxtest::modeSelect10(*d, mine).status, platform::kScsiReservationConflict);

    // The owner refreshes and releases; then the other takes it.
    EXPECT_TRUE(kxtest::writeLock6(*d, true, hostA, 17, 1).good());
    // The last argument of the lock write ends up in byte 20 of the page, which shows that the
    // owner's second write was stored and not merely accepted.
    EXPECT_EQ(p.front->lockPage(0)[20], 1);
    EXPECT_TRUE(kxtest::writeLock6(*d, false, hostA, 17, 0).good());
    EXPECT_TRUE(kxtest::writeLock6(*d, true, hostB, 5, 0).good());

    // Breaking a stale lock the agent's way: the owner's page with the flag cleared.
    ASSERT_TRUE(kxtest::modeSense10(*d, 0x20, data).good());
    data[18] &= ~1;
    EXPECT_TRUE(kxtest::modeSelect10(*d, data).good());
    EXPECT_TRUE(kxtest::writeLock6(*d, true, hostA, 17, 0).good());

    // A lock nobody writes for longer than the hold time is taken over.
    EXPECT_FALSE(kxtest::writeLock6(*d, true, hostB, 5, 0).good());
    // One millisecond past the 60,000 ms hold time set at the start of the test.
    clock.clock().advance(60'001);
    EXPECT_TRUE(kxtest::writeLock6(*d, true, hostB, 5, 0).good());

    p.front->setOptions(FrontOptions{.offerLockPage = false});
    r = kxtest::modeSense10(*d, 0x20, data);
    // Sense key 5 is an illegal request: with the page withdrawn, asking for it fails instead of
    // returning an unlocked page.
    EXPECT_EQ(describe(r), "check 5/18/00");
}

TEST(ScsiFront, StatusPagesComeWithHeaderAndBlockDescriptor) {
    Pair p(2);
    auto d = p.open(p.bln(1));
    std::vector<std::uint8_t> data;
    ASSERT_TRUE(kxtest::modeSense10(*d, 0x2C, data).good());
    // Byte 7 is the block descriptor length. Together with the 8-byte header it places the page at
    // byte 16.
    EXPECT_EQ(data[7], 8);
    EXPECT_EQ(data[16], 0x2C);
    EXPECT_EQ(platform::scsiTextField(data, 18, 10), "ZG80100456");
    EXPECT_EQ(platform::scsiTextField(data, 46, 10), "ZG80100123");
    // The length in the first two bytes does not count those two bytes themselves, hence the 2
    // added.
    EXPECT_EQ(((data[0] << 8) | data[1]) + 2, static_cast<int>(data.size()));
    for (std::uint8_t code : {0x29, 0x2A, 0x2B, 0x3A, 0x3B, 0x3C, 0x3D}) {
        ASSERT_TRUE(kxtest::modeSense10(*d, code, data).good()) << int(code);
        EXPECT_EQ(data[16], code);
    }
    // A page code the backend has no page for is reported as an invalid field in the command,
    // 5/24/00.
    EXPECT_EQ(describe(kxtest::modeSense10(*d, 0x15, data)), "check 5/24/00");
}

TEST(ScsiFront, FirmwareIsCollectedByOffsetAndActivatedByAZeroLengthWrite) {
    kxtest::ManualClockScope clock;
    platform::overrideSetting("KX_WAIT_SimControllerRestart", "120000");
    Pair p(1);
    auto d = p.open(p.bln(0));
    auto image = makeFirmwareImage("V86P", 1000);
    // Pieces out of order still make the image.
    std::vector<std::uint8_t> tail(image.begin() + 512, image.end());
    std::vector<std::uint8_t> head(image.begin(), image.begin() + 512);
    // The last 488 bytes go first, at offset 512, so the front has to place pieces by offset and
    // not by arrival.
    ASSERT_TRUE(kxtest::writeBuffer(*d, 512, tail).good());
    ASSERT_TRUE(kxtest::writeBuffer(*d, 0, head).good());
    ASSERT_TRUE(kxtest::writeBuffer(*d, 0, {}).good());
    EXPECT_EQ(p.backend->loadedSizes, (std::vector<std::size_t>{1000}));

    // With one controller there is no partner to answer, so even INQUIRY is refused by the port
    // until the restart time has passed.
    EXPECT_EQ(kxtest::testUnitReady(*d).systemError, platform::kErrorNotReady);
    EXPECT_EQ(kxtest::inquiry(*d).result.systemError, platform::kErrorNotReady);
    clock.clock().advance(120'000);
    EXPECT_TRUE(kxtest::testUnitReady(*d).good());
    EXPECT_EQ(kxtest::inquiry(*d).revision(), "V86P");

    // An image the controller does not take fails at activation.
    std::vector<std::uint8_t> junk(600, 0x55);
    // The pieces are accepted whatever they contain; the image is judged when the zero-length
    // write hands it to the backend, which finds no revision in it.
    EXPECT_EQ(describe(kxtest::loadImage(*d, junk, 512)), "check 5/26/00");
    // This is answered without moving the clock, so a rejected image neither restarts the
    // controller nor changes its revision.
    EXPECT_EQ(kxtest::inquiry(*d).revision(), "V86P");
    EXPECT_EQ(describe(kxtest::writeBuffer(*d, 0, {})), "check 5/26/00");
}

// A controller that restarts loses its lock page even when no request reaches it while it
// is away (the test clock jumps over the whole restart).
TEST(ScsiFront, ARestartUnseenByAnyRequestStillClearsTheLock) {
    kxtest::ManualClockScope clock;
    platform::overrideSetting("KX_WAIT_SimControllerRestart", "1000");
    Pair p(1);
    auto d = p.open(p.bln(0));
    std::vector<std::uint8_t> page;
    ASSERT_TRUE(kxtest::writeLock6(*d, true, 0x7F000001, 17, 0).good());
    ASSERT_TRUE(kxtest::loadImage(*d, makeFirmwareImage("V86P", 700), 512).good());
    // No request is sent between the load and this jump, so the MODE SENSE below is the first
    // chance to notice that a restart took place.
    clock.clock().advance(1'000);
    ASSERT_TRUE(kxtest::modeSense6(*d, 0x20, page).good());
    EXPECT_EQ(page[2] & 1, 0);
    EXPECT_EQ(kxtest::inquiry(*d).revision(), "V86P");

    // The same after a restart asked for over the CLI pages.
    ASSERT_TRUE(kxtest::writeLock6(*d, true, 0x7F000001, 17, 0).good());
    // The command page alone, as the agent sends it for a restart: no piece is read after it.
    const std::string restart = "restart this";
    std::vector<std::uint8_t> cmd(6 + restart.size(), 0);
    cmd[0] = 0x80;
    // The length counts everything after byte 3, meaning two more header bytes and the text: 12
    // characters give 14, in a page of 18 bytes.
    cmd[3] = static_cast<std::uint8_t>(restart.size() + 2);
    cmd[4] = 2;
    std::copy(restart.begin(), restart.end(), cmd.begin() + 6);
    // SEND DIAGNOSTIC, with the page format bit 0x10 in byte 1 and the length of the whole page in
    // byte 4.
    ASSERT_TRUE(d->execute(platform::ScsiRequest::out(
                               {0x1D, 0x10, 0, 0, static_cast<std::uint8_t>(cmd.size()), 0}, cmd))
                    .good());
    clock.clock().advance(1'000);
    ASSERT_TRUE(kxtest::modeSense6(*d, 0x20, page).good());
    EXPECT_EQ(page[2] & 1, 0);
}

TEST(ScsiFront, WhenThisControllerGoesTheOtherAnswersItsPaths) {
    kxtest::ManualClockScope clock;
    platform::overrideSetting("KX_WAIT_SimControllerRestart", "1000");
    Pair p(2);
    auto d = p.open(p.bln(0));
    // The lock taken on controller 0 is gone after its restart.
    ASSERT_TRUE(kxtest::writeLock6(*d, true, 0x0A000001, 3, 0).good());
    kxtest::windowCli(*d, "restart this\r");
    // The device was opened on target 0 and is not reopened, yet the partner's serial comes back
    // while controller 0 is away.
    EXPECT_EQ(kxtest::inquiry(*d).serial(), "ZG80100456");
    EXPECT_EQ(kxtest::windowCli(*d, "sho this\r").reply.find("ZG80100456") != std::string::npos, true);
    clock.clock().advance(1000);
    EXPECT_EQ(kxtest::inquiry(*d).serial(), "ZG80100123");
    // Read straight from the front's copy for controller 0, so the answer cannot come from the
    // partner's page.
    EXPECT_EQ(p.front->lockPage(0)[2] & 1, 0);

    kxtest::agentCli(*d, "shutdown this");
    // A hundred times the restart time: unlike a restart, a shutdown does not end by itself.
    clock.clock().advance(100'000);
    EXPECT_EQ(kxtest::inquiry(*d).serial(), "ZG80100456");

    Pair single(1);
    auto s = single.open(single.bln(0));
    kxtest::agentCli(*s, "shutdown this");
    EXPECT_EQ(kxtest::testUnitReady(*s).systemError, platform::kErrorNotReady);
}

TEST(ScsiFront, InjectedFaultsHitTheirRequestsInTurn) {
    Pair p(1);
    auto d = p.open(p.bln(0));
    const std::uint8_t tur = platform::kOpTestUnitReady;
    // The five faults limited to TEST UNIT READY are used up in the order they are injected, one
    // request each, which leaves the sixth request good.
    p.front->injectFault({FaultKind::UnitAttention, 1, std::nullopt, tur});
    p.front->injectFault({FaultKind::Busy, 1, std::nullopt, tur});
    p.front->injectFault({FaultKind::ReservationConflict, 1, std::nullopt, tur});
    p.front->injectFault({FaultKind::PortRefuses, 1, std::nullopt, tur});
    p.front->injectFault({FaultKind::NotReady, 1, std::nullopt, tur});
    // This one is tied to the unit LUN instead of a command, so any request to 0:0:1 meets it,
    // twice in all.
    p.front->injectFault({FaultKind::PortRefuses, 2, platform::ScsiUnit{0, 0, 1}, std::nullopt,
                          platform::kErrorIoDevice});
    std::vector<std::string> seen;
    for (int i = 0; i < 6; ++i) seen.push_back(describe(kxtest::testUnitReady(*d)));
    // PortRefuses without an error code of its own gives system error 21, not ready; the NotReady
    // fault instead arrives as sense data, 2/04/01.
    EXPECT_EQ(seen, (std::vector<std::string>{"check 6/29/00", "status 08", "status 18",
                                              "refused 21", "check 2/04/01", "status 00"}));
    // The fault on the unit LUN leaves the command LUN alone.
    EXPECT_TRUE(kxtest::inquiry(*d).result.good());
    auto unit = p.open("PhysicalDrive0");
    EXPECT_EQ(kxtest::inquiry(*unit).result.systemError, platform::kErrorIoDevice);
    EXPECT_EQ(kxtest::inquiry(*unit).result.systemError, platform::kErrorIoDevice);
    EXPECT_TRUE(kxtest::inquiry(*unit).result.good());
}

TEST(ScsiFront, AnAccessDeviceThatDisappears) {
    Pair p(1);
    auto unit = p.open("PhysicalDrive0");
    // A count of -1 keeps the fault in force until clearFaults.
    p.front->injectFault({FaultKind::DeviceGone, -1, platform::ScsiUnit{0, 0, 1}});
    EXPECT_EQ(kxtest::testUnitReady(*unit).systemError, platform::kErrorDeviceNotConnected);
    // A handle that is already open reports the device as not connected, while a new open does not
    // find the name at all.
    EXPECT_EQ(platform::openScsiDevice("PhysicalDrive0").systemError, platform::kErrorFileNotFound);
    auto port = p.open("Scsi0:");
    EXPECT_EQ(port->inquiryData().buses[0].units.size(), 1u);
    p.front->clearFaults();
    // The handle opened before the fault works again, so the disappearance did not invalidate it.
    EXPECT_TRUE(kxtest::testUnitReady(*unit).good());
}

TEST(ScsiFront, SerialNumberChangesBetweenReplyPiecesAndSilentController) {
    kxtest::ManualClockScope clock;
    Pair p(2, FrontOptions{.pieceText = 100});
    auto d = p.open(p.bln(0));
    // The final 2 selects the reply piece that carries the partner's serial. The client stops
    // there, after 2 of the 14 pieces.
    p.front->injectFault({FaultKind::SerialChanges, 1, std::nullopt, std::nullopt, 0, 2});
    auto a = kxtest::agentCli(*d, "long");
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.pieces, 2);
    EXPECT_EQ(a.serialSeen, "ZG80100456");
    EXPECT_TRUE(kxtest::agentCli(*d, "long").ok);  // the fault was used up

    p.front->injectFault({FaultKind::CliSilent, -1});
    std::vector<std::uint8_t> cmd = {0x80, 0, 0, 8, 2, 0, 's', 'h', 'o', ' ', 't', 'h'};
    ASSERT_TRUE(d->execute(platform::ScsiRequest::out({0x1D, 0x10, 0, 0, 12, 0}, cmd)).good());
    for (int i = 0; i < 50; ++i) {
        std::vector<std::uint8_t> in(272, 0);
        // RECEIVE DIAGNOSTIC RESULTS with an allocation length of 0x0110, the 272 bytes of the
        // buffer.
        ASSERT_TRUE(d->execute(platform::ScsiRequest::in({0x1C, 0, 0, 1, 0x10, 0}, in)).good());
        // A length of 2 covers only the two header bytes after it, so the piece has no text; a 2
        // in byte 4 would mark the end of the reply.
        ASSERT_EQ(in[3], 2);
        ASSERT_NE(in[4], 2);
        clock.clock().advance(10'000);
    }
}

TEST(ScsiFront, TheStateModelsOwnFaultsAndSilence) {
    kxtest::ManualClockScope clock;
    Pair p(1);
    auto d = p.open(p.bln(0));
    // The count is spent by INQUIRY alone: two meet BUSY and the third gets through.
    p.backend->busyInquiries = 2;
    EXPECT_EQ(describe(kxtest::inquiry(*d).result), "status 08");
    EXPECT_EQ(describe(kxtest::inquiry(*d).result), "status 08");
    EXPECT_TRUE(kxtest::inquiry(*d).result.good());
    EXPECT_TRUE(kxtest::testUnitReady(*d).good());

    // A command that gets no reply at all: the pieces stay empty and never end.
    std::vector<std::uint8_t> cmd = {0x80, 0, 0, 9, 2, 0, 's', 'i', 'l', 'e', 'n', 'c', 'e'};
    ASSERT_TRUE(d->execute(platform::ScsiRequest::out({0x1D, 0x10, 0, 0, 13, 0}, cmd)).good());
    for (int i = 0; i < 20; ++i) {
        std::vector<std::uint8_t> in(272, 0);
        ASSERT_TRUE(d->execute(platform::ScsiRequest::in({0x1C, 0, 0, 1, 0x10, 0}, in)).good());
        ASSERT_EQ(in[3], 2);
        ASSERT_NE(in[4], 2);
        // Twenty polls a minute apart show that waiting longer does not turn silence into an end
        // of reply.
        clock.clock().advance(60'000);
    }
    EXPECT_TRUE(kxtest::windowCli(*d, "sho this\r").ok);  // the next command is answered
}
