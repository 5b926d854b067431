// ORVVLNQA's target mode against the emulated adapter: a remote initiator logs in to the
// adapter's own port and its FCP commands are answered by the internal target through ring 1;
// EnableTargetMode through the adapter's "\\.\ScsiN:" port.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "fcminiport/adapter/adapter_interface.h"
#include "fcminiport/driver/io_internal.h"
#include "platform/scsi/scsi_device.h"
#include "tests/fcminiport/driver/fc_fixture.h"

namespace {

using namespace fcadapter;
namespace sp = platform::scsiport;
using orvvlnqa::AdapterRecord;

// Tests the driver answering SCSI commands as a disk, with storage that remote initiators and the
// adapter's own SCSI port both reach. A test brings the adapter up, logs the initiator in, then
// sends commands one at a time and waits for each answer before comparing data, status and
// response bytes. That order matters: a command is refused for an initiator without a registered
// login, and with TargetEnable 2 a login is registered only after the enabling control request has
// been made.
constexpr std::uint32_t kInitiator = 0xE2;

class FcTargetTest : public kxtest::FcDriverTest {
protected:
    // The parameters must be set after plugging in and before load(), which runs with them. The
    // caller's text is appended to the common ones. Returning only after discovery and the scans
    // are over keeps start-up traffic out of what a test measures.
    std::shared_ptr<fcsim::FcAdapter> bringUp(const std::string& params) {
        auto a = plug();
        // TargetBlkSize counts 512-byte blocks, so the storage is 16384 * 512 = 8388608 bytes and
        // its last block is 16383.
        setParameters("InitialDelay=0; TargetBlkSize=16384; " + params);
        EXPECT_EQ(load(), sp::kStatusSuccess);
        EXPECT_TRUE(runClockUntil(ext(), [](AdapterRecord& r) { return r.rt.discoveryState == 48 && (r.rt.flags & 1); }));
        EXPECT_TRUE(scansOver(ext()));
        return a;
    }
    // Valid only after load() has made an extension; at(0) throws if there is none.
    void* ext() { return extensions().at(0); }

    // Logs the initiator in and waits until the adapter answered its PRLI.
    void login(fcsim::FcAdapter& a) {
        // The frame log keeps growing, so its size is taken first and only later frames are
        // counted. Without this a second login in the same test would be satisfied by the answers
        // to the first.
        const auto before = a.frameLog().size();
        a.initiatorLogin(kInitiator);
        EXPECT_TRUE(settle(ext(), [&](AdapterRecord&) {
            const auto f = a.frameLog();
            // Two responses to the initiator are awaited, one for PLOGI and one for PRLI. They
            // show that the login was accepted, not that it was registered, so callers check
            // hasLogin() themselves.
            return std::count_if(f.begin() + static_cast<std::ptrdiff_t>(before), f.end(),
                                 [](const auto& e) { return e.response && e.destination == kInitiator; }) == 2;
        }));
    }
    // The length is what the initiator expects to transfer; the target may return less, as INQUIRY
    // does with 96 bytes for 255. Bytes for a write go in out, and an omitted lun is all zero.
    fcsim::TargetAnswer command(fcsim::FcAdapter& a, const std::vector<std::uint8_t>& cdb, std::uint32_t length,
                                std::vector<std::uint8_t> out = {}, std::array<std::uint8_t, 8> lun = {}) {
        EXPECT_TRUE(a.initiatorCommand(kInitiator, cdb, length, std::move(out), lun));
        EXPECT_TRUE(settle(ext(), [&](AdapterRecord&) { return a.targetAnswer().done; }));
        return a.targetAnswer();
    }
    // Block and count are big-endian, in bytes 2 to 5 and 7 to 8. For example, rw10(0x2A, 16382,
    // 2) gives 2A 00 00 00 3F FE 00 00 02 00.
    static std::vector<std::uint8_t> rw10(std::uint8_t op, std::uint32_t block, std::uint16_t blocks) {
        return {op, 0, static_cast<std::uint8_t>(block >> 24), static_cast<std::uint8_t>(block >> 16),
                static_cast<std::uint8_t>(block >> 8), static_cast<std::uint8_t>(block), 0,
                static_cast<std::uint8_t>(blocks >> 8), static_cast<std::uint8_t>(blocks), 0};
    }
};

TEST_F(FcTargetTest, ARemoteInitiatorReachesTheInternalTarget) {
    auto a = bringUp("TargetEnable=1;");
    login(*a);
    ASSERT_TRUE(a->hasLogin(kInitiator)) << "registered from the start with TargetEnable 1";

    auto capacity = command(*a, {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 8);
    EXPECT_EQ(capacity.status, 0);
    ASSERT_EQ(capacity.data.size(), 8u);
    // READ CAPACITY returns the last block's number, not the count: 16384 - 1 = 0x3FFF, followed
    // by the block length 0x200 = 512.
    EXPECT_EQ(getBe32(capacity.data.data()), 0x00003FFFu);
    EXPECT_EQ(getBe32(capacity.data.data() + 4), 0x00000200u);
    // A full transfer needs no residual count, so the response ends after the status byte at
    // offset 11.
    EXPECT_EQ(capacity.response.size(), 12u);
    const auto log = a->iocbLog();
    // Searched from the back to find the newest entry, since the log also holds earlier commands.
    const auto send = std::find_if(log.rbegin(), log.rend(), [](const auto& e) { return e.command() == kIocbTargetSend; });
    ASSERT_NE(send, log.rend());
    EXPECT_EQ(send->ring, 1);
    EXPECT_EQ(send->words[0], 8u) << "one buffer of the answer's length";
    EXPECT_TRUE(send->words[7] & 1u << 20);
    EXPECT_EQ((send->words[7] >> 16) & 7, 2u) << "the class of the received command";
    const auto rsp = std::find_if(log.rbegin(), log.rend(), [](const auto& e) { return e.command() == kIocbTargetResponse; });
    ASSERT_NE(rsp, log.rend());
    EXPECT_EQ(rsp->words[6] >> 16, send->words[6] >> 16) << "the same exchange";
    // Rules out a match of two exchange fields that were both left at zero.
    EXPECT_NE(rsp->words[6] >> 16, 0u);

    // Only byte 0 of the LUN decides here: {0, 1} still reaches the disk, while {1, 0} gets 0x7F,
    // the standard answer for no device at that unit.
    struct Inquiry {
        const char* what;
        std::array<std::uint8_t, 8> lun;
        std::uint8_t peripheral;
    } inquiries[] = {{"LUN byte 1 set, byte 0 zero", {0, 1}, 0x00}, {"LUN byte 0 set", {1, 0}, 0x7F}};
    for (const auto& q : inquiries) {
        SCOPED_TRACE(q.what);
        auto inq = command(*a, {0x12, 0, 0, 0, 255, 0}, 255, {}, q.lun);
        ASSERT_EQ(inq.data.size(), 96u);
        EXPECT_EQ(inq.data[0], q.peripheral);
        EXPECT_EQ(inq.data[3], 0x22);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(inq.data.data() + 8), 6), "NERITH");
        EXPECT_EQ(std::string(reinterpret_cast<char*>(inq.data.data() + 16), 14), "FAKE COMM DISK");
        EXPECT_EQ(std::string(reinterpret_cast<char*>(inq.data.data() + 32), 4), "NR01");
        EXPECT_EQ(inq.data[36], 0x20) << "the adapter's own port name";
    }

    const std::vector<std::uint8_t> modeSense = {
        0x87, 0x00, 0x10, 0x08, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01, 0x0A, 0x0C, 0x4B,
        0x30, 0x00, 0x00, 0x00, 0x29, 0x00, 0xFF, 0xFF, 0x02, 0x0E, 0x80, 0x80, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x02, 0x84, 0x00, 0x00, 0x00, 0x00, 0x03, 0x16, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x04, 0x16, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x1C, 0x20, 0x00, 0x00, 0x07, 0x0A, 0x00, 0x4B, 0x30, 0x00, 0x00, 0x00,
        0x00, 0x00, 0xFF, 0xFF, 0x08, 0x12, 0x10, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF,
        0x80, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x0A, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00};
    EXPECT_EQ(command(*a, {0x1A, 0, 0x3F, 0, 255, 0}, 255).data, modeSense) << "135 of the 136 bytes";

    // A block written, read back; a buffer written and read at the buffer offset.
    std::vector<std::uint8_t> block(1024);
    // As 13 is odd, each run of 256 bytes holds every byte value once, so data shifted by less
    // than 256 bytes would not compare equal.
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i * 13);
    EXPECT_EQ(command(*a, rw10(0x2A, 16382, 2), 1024, block).status, 0);
    EXPECT_EQ(command(*a, rw10(0x28, 16382, 2), 1024).data, block);
    // Bytes 0x3F 0xFE name block 16382 again. If bit 0x20 of byte 1 were counted, the block would
    // be 0x203FFE, far past the end.
    EXPECT_EQ(command(*a, {0x08, 0x20 | 0x00, 0x3F, 0xFE, 2, 0}, 1024).data, block)
        << "READ(6): the LUN bits of byte 1 are no part of the block number";
    const std::vector<std::uint8_t> text = {'b', 'u', 'f', 'f', 'e', 'r'};
    // Bytes 3 to 5 hold the offset, 16, and bytes 6 to 8 the length, 6.
    EXPECT_EQ(command(*a, {0x3B, 2, 0, 0, 0, 16, 0, 0, 6, 0}, 6, text).status, 0);
    EXPECT_EQ(command(*a, {0x3C, 2, 0, 0, 0, 16, 0, 0, 6, 0}, 6).data, text);

    // Past the storage: check condition and no data, also where the block number's top
    // byte alone lies outside.
    for (auto cdb : {rw10(0x28, 16383, 2), rw10(0x28, 0x01000000, 1), rw10(0x2A, 16384, 1)}) {
        // The first case starts on the last block and runs one over, yet yields no data at all.
        // The second would become block 0 if its top byte were dropped. The third is a write to
        // the first block outside.
        auto past = command(*a, cdb, 1024, cdb[0] == 0x2A ? block : std::vector<std::uint8_t>{});
        EXPECT_EQ(past.status, 2);
        EXPECT_TRUE(past.data.empty());
        // Four bytes longer than a good response: the residual count follows the status.
        EXPECT_EQ(past.response.size(), 16u);
        EXPECT_EQ(past.response[10] & 0x08, 0x08) << "under-run";
    }
    EXPECT_EQ(command(*a, rw10(0x28, 16382, 2), 1024).data, block) << "nothing was written past the end";
    EXPECT_EQ(command(*a, {0xA0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 0, 0}, 16).status, 2) << "unknown command";
}

TEST_F(FcTargetTest, WithTargetEnable2TheLoginWaitsForEnableTargetMode) {
    auto a = bringUp("TargetEnable=2;");
    login(*a);
    EXPECT_FALSE(a->hasLogin(kInitiator)) << "accepted, not registered";
    // Called directly because command() expects the initiator to have been able to send.
    EXPECT_FALSE(a->initiatorCommand(kInitiator, {0x00, 0, 0, 0, 0, 0}, 0));

    auto dev = platform::openScsiDevice("\\\\.\\Scsi" + std::to_string(sp::portNumberOf(ext())) + ":");
    ASSERT_TRUE(dev.device);
    // A 28-byte control header followed by 44 bytes of data; d below points at the data.
    std::vector<std::uint8_t> b(28 + 44, 0);
    putWord(b.data(), 0, 28);
    std::memcpy(b.data() + 4, "QN2000\0\0", 8);
    putWord(b.data(), 16, 0x80000118);
    std::uint8_t* d = b.data() + 28;
    std::memcpy(d, "ACME    ", 8);
    std::memcpy(d + 8, "LOOPBACK DISK   ", 16);
    d[24] = 0;
    std::memcpy(d + 25, "2.00", 4);
    putWord(d, 32, 0x1000);
    // A marker in an output field, so that the later comparison shows the driver wrote there.
    putWord(d, 40, 0xDEAD);
    ASSERT_EQ(dev.device->miniportControl(b, 0), 0);
    // The whole storage is reported; the offset 0x1000 passed in is not subtracted.
    EXPECT_EQ(getWord(d, 36), 16384u * 512) << "the capacity in bytes";
    EXPECT_NE(getWord(d, 40), 0xDEADu) << "the driver's own storage identifier";

    // The earlier login was not kept for later registration, so the initiator has to log in again.
    login(*a);
    ASSERT_TRUE(a->hasLogin(kInitiator));
    auto inq = command(*a, {0x12, 0, 0, 0, 96, 0}, 96);
    ASSERT_EQ(inq.data.size(), 96u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(inq.data.data() + 8), 24), "ACME    LOOPBACK DISK   ");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(inq.data.data() + 32), 4), "2.00");
    // The buffer commands count from the offset EnableTargetMode gave.
    const std::vector<std::uint8_t> text = {'o', 'f', 'f'};
    EXPECT_EQ(command(*a, {0x3B, 2, 0, 0, 0, 0, 0, 0, 3, 0}, 3, text).status, 0);
    // Block reads are not shifted by the offset, which is why the buffer's byte 0 appears at
    // 0x1000 / 512 = 8.
    EXPECT_EQ(command(*a, rw10(0x28, 8, 1), 512).data[0], 'o') << "byte 0x1000 of the storage is block 8";
}

TEST_F(FcTargetTest, TheAdaptersOwnPortIsFoundAsATargetAndSharesTheStorageWithRemoteInitiators) {
    auto a = bringUp("TargetEnable=1;");
    // The loop scan probes the own address too: its internal target answers PLOGI and PRLI.
    std::uint32_t index = orvvlnqa::kTargetSlots;
    // The slots belong to the driver, so they are read serialised with its own work. If none
    // matches, index keeps kTargetSlots and the assertion below stops the test.
    sp::runSerialised(ext(), [&] {
        for (std::uint32_t i = 0; i < orvvlnqa::kTargetSlots; ++i)
            if (record().rt.slots[i].portId == 0x01 && (record().rt.slots[i].flags & orvvlnqa::kSlotLoggedIn)) index = i;
    });
    ASSERT_LT(index, orvvlnqa::kTargetSlots);
    // Each bus covers 128 slots and numbering starts at bus 1: slot 130 is target 2 on bus 2.
    const int target = static_cast<int>(index % 128), bus = static_cast<int>(index / 128 + 1);
    const auto units = sp::scannedUnits(ext());
    auto own = std::find_if(units.begin(), units.end(), [&](const auto& u) { return u.unit.target == target && u.unit.lun == 0; });
    ASSERT_NE(own, units.end());
    // The explicit length 22 keeps the two zero bytes padding the vendor field; without it the
    // string would end after NERITH.
    EXPECT_EQ(std::string(own->inquiry.begin() + 8, own->inquiry.begin() + 30), std::string("NERITH\0\0FAKE COMM DISK", 22));

    // Written through the port, read by a remote initiator, and the other way round.
    auto w = request(bus, target, 0, {0x2A, 0, 0, 0, 0, 7, 0, 0, 1, 0}, 512, false);
    for (std::size_t i = 0; i < 512; ++i) w->data[i] = static_cast<std::uint8_t>(i ^ 0x5A);
    execute(ext(), *w);
    EXPECT_EQ(w->srb.SrbStatus, sp::kSrbStatusSuccess);
    // Only the remote side needs this login; the write through the port has already succeeded
    // without it.
    login(*a);
    EXPECT_EQ(command(*a, rw10(0x28, 7, 1), 512).data, w->data);
    const std::vector<std::uint8_t> block(512, 0xC3);
    EXPECT_EQ(command(*a, rw10(0x2A, 9, 1), 512, block).status, 0);
    auto r = read10(bus, target, 9, 1);
    execute(ext(), *r);
    EXPECT_EQ(r->srb.SrbStatus, sp::kSrbStatusSuccess);
    EXPECT_EQ(r->data, block);
    auto past = read10(bus, target, 16384, 1);
    execute(ext(), *past);
    // The top two bits of SrbStatus are flags for a frozen queue and valid sense data, so they are
    // masked off before comparing.
    EXPECT_EQ(past->srb.SrbStatus & 0x3F, sp::kSrbStatusError);
    EXPECT_EQ(past->srb.ScsiStatus, 2) << "check condition past the storage";
}

}  // namespace
