// ORVVLNQA's private control interface through the adapter's "\\.\ScsiN:" port
// (IOCTL_SCSI_MINIPORT): the header checks and codes, the mailbox pass-through, the echo
// test, taking the adapter down and bringing it back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "fcminiport/adapter/adapter_interface.h"
#include "fcminiport/driver/io_internal.h"
#include "platform/base/system_error.h"
#include "platform/scsi/scsi_device.h"
#include "tests/fcminiport/driver/fc_fixture.h"

namespace {

using namespace fcadapter;
namespace sp = platform::scsiport;
using orvvlnqa::AdapterRecord;

// The request's data starts behind a 28-byte header: header length at 0, signature at 4, time-out
// at 12, control code at 16, return code at 20 and data length at 24.
constexpr std::size_t kData = 28;

// Builds a zeroed request whose length word agrees with the real buffer size. Exactly 8 signature
// bytes are copied, so the text passed in needs at least that many; its terminator is left out.
std::vector<std::uint8_t> controlBuffer(std::uint32_t code, std::size_t dataBytes, std::uint32_t timeout = 0,
                                        const char* signature = "QN2000ZZ") {
    std::vector<std::uint8_t> b(kData + dataBytes, 0);
    putWord(b.data(), 0, 28);
    std::memcpy(b.data() + 4, signature, 8);
    putWord(b.data(), 12, timeout);
    putWord(b.data(), 16, code);
    putWord(b.data(), 24, static_cast<std::uint32_t>(dataBytes));
    return b;
}

class FcControlTest : public kxtest::FcDriverTest {
protected:
    // Brings one adapter to the point where requests can be sent. The adapter and the parameters
    // have to be in place before load(), which reads them at start. The port is opened after
    // discovery has reached state 48 and the scans are over, so that their traffic does not mix
    // with the test's. The adapter is returned for its logs and fault switches.
    std::shared_ptr<fcsim::FcAdapter> bringUp(const std::string& params = "", fcsim::FcAdapterOptions o = {}) {
        auto a = plug(o);
        setParameters("InitialDelay=0; " + params);
        EXPECT_EQ(load(), sp::kStatusSuccess);
        EXPECT_TRUE(runClockUntil(ext(), [](AdapterRecord& r) { return r.rt.discoveryState == 48; }));
        EXPECT_TRUE(scansOver(ext()));
        auto dev = platform::openScsiDevice("\\\\.\\Scsi" + std::to_string(sp::portNumberOf(ext())) + ":");
        EXPECT_TRUE(dev.device) << dev.systemError;
        port_ = std::move(dev.device);
        return a;
    }
    // at() throws when no adapter was loaded, so a failed start does not go on with a bad pointer.
    void* ext() { return extensions().at(0); }
    // The reply overwrites the request in the same buffer. The return value is the system error, 0
    // for success; a test's own outcome is in the reply's data and has to be checked apart from
    // it.
    int control(std::vector<std::uint8_t>& b, int path = 0) { return port_->miniportControl(b, path); }
    std::uint8_t* data(std::vector<std::uint8_t>& b) { return b.data() + kData; }
    std::unique_ptr<platform::ScsiDevice> port_;
};

TEST_F(FcControlTest, TheHeaderAndTheCodes) {
    bringUp();
    struct Case {
        const char* what;
        std::vector<std::uint8_t> buffer;
        int error;
    };
    // The first two cases show that six signature bytes count and the last two do not. GetRevision
    // is tried one byte below its 80-byte minimum and at it. 65872 is the full size of a transmit
    // test, 336 + 65536, so that request fails for the missing RWTest and not for its length.
    Case cases[] = {
        {"QN2000 and any two bytes", controlBuffer(0x80000113, 4, 0, "QN2000\x01\x02"), 0},
        {"a wrong signature", controlBuffer(0x80000113, 4, 0, "QN2001ZZ"), platform::kErrorInvalidFunction},
        {"an unknown code", controlBuffer(0x80000199, 4), platform::kErrorInvalidFunction},
        {"GetRevision under its minimum", controlBuffer(0x80000003, 79), platform::kErrorInvalidFunction},
        {"GetRevision", controlBuffer(0x80000003, 80), 0},
        {"TransmitTest with RWTest off", controlBuffer(0x8000010F, 65872), platform::kErrorInvalidFunction},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(control(c.buffer), c.error);
    }
    // The reply was written into the fifth case's own buffer, so this index has to follow the
    // order of the table.
    auto& revision = cases[4].buffer;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data(revision))), "QN2/3/4000/450 SW_DATE: 5-4.52a8 01/25/2001 Win2000");
    // The text is 51 characters long, so the check starts at its closing zero.
    EXPECT_TRUE(std::all_of(data(revision) + 51, data(revision) + 70, [](std::uint8_t b) { return b == 0; }))
        << "zeros after the text, nothing of the driver's";

    // The reply mixes driver state with a copy of the PCI header at 200. The device ID is at
    // offset 2 of that header, low byte first, hence bytes 202 and 203.
    auto state = controlBuffer(0x80000100, 488);
    ASSERT_EQ(control(state), 0);
    auto& r = record();
    EXPECT_EQ(getWord(data(state), 8), 1u) << "ready";
    EXPECT_EQ(getWord(data(state), 16), 1u);
    EXPECT_EQ(std::memcmp(data(state) + 200, r.pciHeader, 256), 0);
    EXPECT_EQ(data(state)[202] | data(state)[203] << 8, 0xF800);
    // Addresses are reported in 32 bits, so the record's values are narrowed the same way before
    // they are compared.
    EXPECT_EQ(getWord(data(state), 456), static_cast<std::uint32_t>(r.registers));
    EXPECT_EQ(getWord(data(state), 460), static_cast<std::uint32_t>(r.ioWindow));
    EXPECT_EQ(getWord(data(state), 464), static_cast<std::uint32_t>(r.slim));
    EXPECT_EQ(getWord(data(state), 60), 0xFFu);

    // GetParameter: 43 is TrafficCop, 44 only the count.
    auto p43 = controlBuffer(0x80000115, 8 + 32 * 44);
    // The first data word is the row asked for and the second returns the row count. A row is
    // written at its own index, 8 + 32 * 43 for row 43, not at the front. Rows run from 0 to 43,
    // so 44 is the first one past the end.
    putWord(data(p43), 0, 43);
    ASSERT_EQ(control(p43), 0);
    EXPECT_EQ(getWord(data(p43), 4), 44u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data(p43) + 8 + 32 * 43)), "TrafficCop");
    auto p44 = controlBuffer(0x80000115, 8 + 32 * 44);
    putWord(data(p44), 0, 44);
    ASSERT_EQ(control(p44), 0);
    EXPECT_EQ(getWord(data(p44), 4), 44u);
    EXPECT_TRUE(std::all_of(data(p44) + 8, data(p44) + 8 + 32 * 44, [](std::uint8_t b) { return b == 0; }));

    // ListParameters: 7,428 data bytes hold 44 entries; 36 only the count.
    auto list = controlBuffer(0x80000117, 7428);
    // The entries are 116 bytes each behind the count word. 4 + 116 * 64 = 7428 leaves room for
    // 64, so the list ends at 44 because the table does, not because the buffer is full.
    ASSERT_EQ(control(list), 0);
    EXPECT_EQ(getWord(data(list), 0), 44u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data(list) + 4 + 116 * 43)), "TrafficCop");
    EXPECT_EQ(data(list)[4 + 116 * 44], 0) << "no 45th entry";
    auto small = controlBuffer(0x80000117, 36);
    // 32 bytes after the count are too few for one entry of 116. The fill shows that no part of an
    // entry is written.
    std::fill(data(small) + 4, data(small) + 36, 0xAB);
    ASSERT_EQ(control(small), 0);
    EXPECT_EQ(getWord(data(small), 0), 44u);
    EXPECT_EQ(data(small)[4], 0xAB);

    // SetParameters, then GetParameter sees it.
    const std::string text = "QueueDepth=64;";
    // One byte more than the text keeps a closing zero in the data, which the string comparison
    // below relies on too.
    auto set = controlBuffer(0x80000116, text.size() + 1);
    std::memcpy(data(set), text.data(), text.size());
    ASSERT_EQ(control(set), 0);
    EXPECT_STREQ(reinterpret_cast<char*>(data(set)), "queuedepth=64;") << "the text lowered in place";
    // Finds the row by name, so the test does not depend on the table's order. The name has to be
    // in the table, as the loop has no other end. The current value is the last word of the
    // 32-byte entry, at offset 28.
    std::size_t row = 0;
    while (std::string(orvvlnqa::kParamTable[row].name) != "QueueDepth") ++row;
    auto get = controlBuffer(0x80000115, 8 + 32 * 44);
    putWord(data(get), 0, static_cast<std::uint32_t>(row));
    ASSERT_EQ(control(get), 0);
    EXPECT_EQ(getWord(data(get), 8 + 32 * row + 28), 64u);

    // Register and SLIM accesses outside the windows move nothing and succeed.
    auto reg = controlBuffer(0x80000108, 12);
    putWord(data(reg), 0, static_cast<std::uint32_t>(r.registers) + 16);
    // Word 0 is the address, word 4 the selector and word 8 the value. The marker tells a read
    // that moved nothing from one that returned 0.
    putWord(data(reg), 8, 0xDEADBEEF);
    ASSERT_EQ(control(reg), 0);
    EXPECT_EQ(getWord(data(reg), 8), 0xDEADBEEFu);
    putWord(data(reg), 0, static_cast<std::uint32_t>(r.registers) + kRegHostStatus);
    ASSERT_EQ(control(reg), 0);
    EXPECT_EQ(getWord(data(reg), 8), kHsReady);
    // The I/O window is read whatever the selector (the emulated adapter answers 0 there).
    ASSERT_NE(r.ioWindow, 0u);
    // Here the marker must be replaced by 0, which proves that the I/O window was read even with
    // the selector at 1. The selector is put back to 0 afterwards.
    putWord(data(reg), 0, static_cast<std::uint32_t>(r.ioWindow) + kRegHostStatus);
    putWord(data(reg), 4, 1);
    putWord(data(reg), 8, 0xDEADBEEF);
    ASSERT_EQ(control(reg), 0);
    EXPECT_EQ(getWord(data(reg), 8), 0u);
    putWord(data(reg), 4, 0);
    // The first 4,096 data bytes carry the words, the address follows at 4096 and the number of
    // words at 4100.
    auto slim = controlBuffer(0x8000010A, 4104);
    std::fill(data(slim), data(slim) + 8, 0xCD);
    // Outside the host area, and not inside the adapter's SLIM either.
    putWord(data(slim), 4096, static_cast<std::uint32_t>(r.slim) + 4092);
    // Two words from offset 4,092 end at 4,100, past a 4,096-byte boundary. The 0xCD bytes must
    // survive although the request returns 0.
    putWord(data(slim), 4100, 2);
    ASSERT_EQ(control(slim), 0);
    EXPECT_EQ(data(slim)[0], 0xCD);
    // Inside the host area: the mailbox's first words.
    putWord(data(slim), 4096, static_cast<std::uint32_t>(r.rt.sliAreaPhys));
    ASSERT_EQ(control(slim), 0);
    // The command is byte 1 of a mailbox, here and in the other mailbox checks.
    EXPECT_EQ(data(slim)[1], kMbClearLa) << "the last mailbox the driver sent";

}

// GetTargetMapping clears the flags alone: a slot not in use leaves the rest as it was sent.
TEST_F(FcControlTest, TargetMappingFillsOnlyASlotInUse) {
    bringUp();
    struct Case {
        const char* what;
        std::uint32_t path, target, flags;
        bool filled;
    };
    const Case cases[] = {
        {"a discovered target", 1, 1, 3, true},
        {"a slot not in use", 1, 100, 0, false},
        {"path 0 with MapBus0 off", 0, 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto mapping = controlBuffer(0x8000011A, 36);
        // The fill starts at the flags word, so a flags value of 0 proves that it was cleared and
        // 0xAB behind it proves that the rest was left alone.
        std::fill(data(mapping) + 12, data(mapping) + 36, 0xAB);
        putWord(data(mapping), 0, c.path);
        putWord(data(mapping), 4, c.target);
        ASSERT_EQ(control(mapping), 0);
        EXPECT_EQ(getWord(data(mapping), 12), c.flags);
        if (c.filled) {
            EXPECT_EQ(getWord(data(mapping), 16), 0xE8u);
            // Slots are numbered through the paths, 128 targets each, starting with path 1: path
            // 1, target 1 is slot 1. The formula does not hold for path 0, which is why it stays
            // inside the filled case.
            EXPECT_EQ(std::memcmp(data(mapping) + 20, record().rt.slots[(c.path - 1) * 128 + c.target].nodeName, 8), 0);
        } else {
            EXPECT_TRUE(std::all_of(data(mapping) + 16, data(mapping) + 36, [](std::uint8_t b) { return b == 0xAB; }));
        }
    }
}

// With the shared-memory interface off (a reset written through WriteRegister) the SLIM
// accesses reach the adapter's own window, several words at once or one.
TEST_F(FcControlTest, SlimWordsWrittenAndReadInTheAdaptersWindow) {
    bringUp();
    auto& r = record();
    auto reset = controlBuffer(0x80000109, 12);
    putWord(data(reset), 0, static_cast<std::uint32_t>(r.registers) + kRegHostControl);
    putWord(data(reset), 8, kHcReset);
    ASSERT_EQ(control(reset), 0);
    // While this flag is set, SLIM addresses are checked against the host area instead, so the
    // writes below would not test the adapter's window.
    ASSERT_FALSE(r.rt.flags & orvvlnqa::kFlagSli2Active);
    const std::uint32_t at = static_cast<std::uint32_t>(r.slim) + 0x800;
    // The longer write has to come first. It leaves 0x5A000030 to 0x5A000032, then the single
    // write puts 0x5A000010 over the first word. Reading three words back shows 0x5A000031 still
    // in the second.
    for (std::uint32_t n : {3u, 1u}) {
        SCOPED_TRACE(n);
        auto write = controlBuffer(0x8000010B, 4104);
        for (std::uint32_t i = 0; i < n; ++i) putWord(data(write), 4 * i, 0x5A000000u + 16 * n + i);
        putWord(data(write), 4096, at);
        putWord(data(write), 4100, n);
        ASSERT_EQ(control(write), 0);
        auto read = controlBuffer(0x8000010A, 4104);
        putWord(data(read), 4096, at);
        putWord(data(read), 4100, 3);
        ASSERT_EQ(control(read), 0);
        for (std::uint32_t i = 0; i < n; ++i) EXPECT_EQ(getWord(data(read), 4 * i), 0x5A000000u + 16 * n + i);
        if (n == 1) {
            EXPECT_EQ(getWord(data(read), 4), 0x5A000031u) << "the word after it untouched";
        }
    }
}

TEST_F(FcControlTest, TheTraceWordStartsAt0x80003AndSetTraceWordReplacesIt) {
    orvvlnqa::g_traceWord = 0;  // what an earlier load in this process may have left
    bringUp();
    EXPECT_EQ(orvvlnqa::g_traceWord, 0x80003u);
    // The word is replaced whole. Merging the bits of 0x12345 into 0x80003 would give 0x92347.
    auto set = controlBuffer(0x80000114, 32);
    putWord(data(set), 0, 0x12345);
    ASSERT_EQ(control(set), 0);
    EXPECT_EQ(orvvlnqa::g_traceWord, 0x12345u);
}

TEST_F(FcControlTest, TheMailboxPassThrough) {
    fcsim::FcAdapterOptions o;
    // The simulated adapter never completes this command and keeps the mailbox from then on, so
    // the test sends it after the checks that need a working mailbox.
    o.hangOnCommand = kMbReadLinkStatus;
    auto a = bringUp("", o);
    // Sends one mailbox command and hands back the buffer with the reply in place. The byte count
    // goes behind the 4,096-byte area, the time-out into the header.
    const auto mailbox = [&](std::uint8_t command, std::uint32_t bytes, std::uint32_t timeout = 0) {
        auto b = controlBuffer(0x80000106, 4104, timeout);
        data(b)[1] = command;
        putWord(data(b), 4100, bytes);
        EXPECT_EQ(control(b), 0);
        return b;
    };
    auto rev = mailbox(kMbReadRev, 8);
    EXPECT_EQ(mailboxStatus(data(rev)), 0);
    EXPECT_TRUE(data(rev)[7] & 0x40) << "the adapter's reply";
    EXPECT_EQ(data(rev)[kRevModelLetter], 'D');

    // The count is in bytes: 0, or the 1,024 words of 4,096 bytes, passes nothing through.
    for (std::uint32_t bytes : {0u, 4096u}) {
        // Status 0 alone would look like success, so byte 7 is checked as well: the completed
        // READ_REV above has bit 0x40 set there, while an untouched request still holds 0.
        auto none = mailbox(kMbReadRev, bytes);
        EXPECT_EQ(data(none)[1], kMbReadRev);
        EXPECT_EQ(mailboxStatus(data(none)), 0);
        EXPECT_EQ(data(none)[7], 0) << "nothing was done";
    }

    // A READ_SPARM64 whose buffer lies outside the request: refused, nothing moved.
    auto before = a->mailboxLog().size();
    auto sparm = controlBuffer(0x80000106, 4104);
    data(sparm)[1] = kMbReadSparm64;
    putWord(data(sparm), 12, 112);
    // The address is that of the driver's own uncached block, so a transfer that went through
    // would overwrite memory the driver uses. The 24 bytes passed are six words, enough to include
    // this address.
    putWord(data(sparm), 16, static_cast<std::uint32_t>(record().uncachedPhys));
    putWord(data(sparm), 4100, 24);
    // The copy is taken before the request, to compare the block's first 112 bytes afterwards.
    std::vector<std::uint8_t> own(record().uncachedBlock, record().uncachedBlock + 112);
    ASSERT_EQ(control(sparm), 0);
    EXPECT_NE(mailboxStatus(data(sparm)), 0);
    EXPECT_EQ(std::memcmp(own.data(), record().uncachedBlock, 112), 0);
    // The log has grown, so at least one mailbox command reached the adapter during the request,
    // although the caller gets an error status.
    EXPECT_GT(a->mailboxLog().size(), before);

    // A command that never completes: 254 after the request's time-out (0: 10 s); the next
    // finds the mailbox still owned by the adapter: 253.
    const auto start = platform::tickMicros();
    auto hung = mailbox(kMbReadLinkStatus, 4);
    EXPECT_EQ(mailboxStatus(data(hung)), orvvlnqa::kMailboxTimedOut);
    EXPECT_GE(platform::tickMicros() - start, 10'000'000);
    // A time-out of 1 rather than 0, so that this request does not ask for the 10 s default again.
    auto busy = mailbox(kMbReadRev, 8, 1);
    EXPECT_EQ(mailboxStatus(data(busy)), orvvlnqa::kMailboxBusy);
}

TEST_F(FcControlTest, EchoTestTakeDownAndReinitialise) {
    bringUp();
    // Data layout of an echo: repetitions wanted at 0, completed at 4, a 256-byte mailbox area
    // from 12, port ID at 268, completion words at 272 and 276, the payload from 284 and the
    // answer from 2328.
    auto echo = controlBuffer(0x8000010E, 4380);
    putWord(data(echo), 0, 100);
    // Neighbouring bytes differ by 7 modulo 256, so an answer shifted by a few bytes does not
    // match. The answer's payload starts 4 bytes in, after the accept word.
    for (int i = 0; i < 2044; ++i) data(echo)[284 + i] = static_cast<std::uint8_t>(i * 7);
    ASSERT_EQ(control(echo), 0);
    EXPECT_EQ(getWord(data(echo), 4), 100u);
    EXPECT_EQ(data(echo)[2328], kElsLsAcc);
    EXPECT_EQ(std::memcmp(data(echo) + 2332, data(echo) + 284, 2044), 0) << "the answer echoes the payload";
    EXPECT_EQ(getWord(data(echo), 268), 0x01u) << "the own port";

    // Its link statistics: a completed READ_LNK_STAT in the mailbox area.
    EXPECT_EQ(data(echo)[12 + 1], kMbReadLinkStatus);

    auto down = controlBuffer(0x80000107, 4);
    ASSERT_EQ(control(down), 0);
    auto later = read10(1, 1, 0, 1);
    execute(ext(), *later);
    // With the adapter taken down a read is still answered, with a bus reset status, instead of
    // being left waiting.
    EXPECT_EQ(later->srb.SrbStatus, sp::kSrbStatusBusReset);
    auto downEcho = controlBuffer(0x8000010E, 4380);
    // The control request itself succeeds; the failure is in the two completion words. A transmit
    // test on a down link reports the same pair.
    ASSERT_EQ(control(downEcho), 0);
    EXPECT_EQ(getWord(data(downEcho), 272), 0x20A3Bu);
    EXPECT_EQ(getWord(data(downEcho), 276), 0x1Au);

    auto again = controlBuffer(0x80000006, 4);
    ASSERT_EQ(control(again), 0);
    // A return of 0 from the request does not mean that discovery is over. The clock runs until
    // state 48 and flag bit 0 are both back, and then a read can succeed.
    EXPECT_TRUE(runClockUntil(ext(), [](AdapterRecord& r) { return r.rt.discoveryState == 48 && (r.rt.flags & 1); }));
    auto after = read10(1, 1, 2, 1);
    execute(ext(), *after);
    EXPECT_EQ(after->srb.SrbStatus, sp::kSrbStatusSuccess);
}

// Each repetition goes out from the buffer that held the last answer: with an adapter that
// answers short, the second ECHO carries the first answer and the rest of its cleared buffer,
// and the last answer lands over what the first request left.
TEST_F(FcControlTest, AnEchoRepetitionSendsTheLastAnswer) {
    fcsim::FcAdapterOptions o;
    // 1,000 answer bytes are the 4-byte accept word and the first 996 payload bytes.
    o.echoAnswerBytes = 1000;
    auto a = bringUp("", o);
    // Taken after the start, so frames sent during discovery are not counted among the echoes.
    const auto from = a->frameLog().size();
    auto echo = controlBuffer(0x8000010E, 4380);
    putWord(data(echo), 0, 2);
    std::uint8_t* payload = data(echo) + 284;
    for (int i = 0; i < 2044; ++i) payload[i] = static_cast<std::uint8_t>(i * 7 + 1);
    ASSERT_EQ(control(echo), 0);
    EXPECT_EQ(getWord(data(echo), 4), 2u);
    std::vector<std::vector<std::uint8_t>> sent;
    const auto frames = a->frameLog();
    for (std::size_t i = from; i < frames.size(); ++i)
        if (frames[i].els == kElsEcho) sent.push_back(frames[i].payload);
    ASSERT_EQ(sent.size(), 2u);
    const auto& second = sent[1];
    ASSERT_EQ(second.size(), 2048u);
    // The first word is the ECHO command again: the accept word that the first answer left there
    // has been replaced before sending.
    EXPECT_EQ(getWord(second.data(), 0), std::uint32_t{kElsEcho});
    EXPECT_TRUE(std::equal(second.begin() + 4, second.begin() + 1000, payload)) << "the first answer's echo";
    EXPECT_TRUE(std::all_of(second.begin() + 1000, second.end(), [](std::uint8_t b) { return b == 0; }))
        << "past the answer, the cleared buffer";
    // Payload byte i belongs at answer byte i + 4, so from answer byte 1000 on the comparison
    // starts at payload byte 996.
    const std::uint8_t* answer = data(echo) + 2328;
    EXPECT_EQ(answer[0], kElsLsAcc);
    EXPECT_TRUE(std::equal(answer + 4, answer + 1000, payload));
    EXPECT_TRUE(std::equal(answer + 1000, answer + 2048, payload + 996)) << "what the first request left";
}

// A READ_LNK_STAT that cannot go out (the adapter still holds the mailbox) takes back only
// its command byte in the reply's mailbox area.
TEST_F(FcControlTest, AnEchoWithTheMailboxHeldKeepsTheCallersMailboxArea) {
    fcsim::FcAdapterOptions o;
    o.hangOnCommand = kMbReadLinkStatus;
    bringUp("", o);
    auto first = controlBuffer(0x8000010E, 4380);
    // This request succeeds although its statistics command hangs. It is sent to leave the mailbox
    // held for the second echo.
    ASSERT_EQ(control(first), 0);  // its READ_LNK_STAT never completes
    auto echo = controlBuffer(0x8000010E, 4380);
    std::fill(data(echo) + 12, data(echo) + 268, 0xAB);
    ASSERT_EQ(control(echo), 0);
    // The repetition count was left at 0, and one echo is made all the same.
    EXPECT_EQ(getWord(data(echo), 4), 1u);
    EXPECT_EQ(data(echo)[2328], kElsLsAcc);
    EXPECT_EQ(data(echo)[12 + 1], 0) << "the command byte";
    EXPECT_EQ(data(echo)[12], 0xAB);
    EXPECT_TRUE(std::all_of(data(echo) + 14, data(echo) + 268, [](std::uint8_t b) { return b == 0xAB; }));
}

}  // namespace

namespace {

// Data layout of a transmit test: sequences wanted at 0, received at 4, transmit errors at 12,
// sent at 20, recorded exchanges counted at 24 and listed from 28 as 16-bit numbers, a mailbox
// area from 64, port ID at 320, completion words at 324 and 328, result at 332, and 65,536 pattern
// bytes from 336.
class FcTransmitTest : public FcControlTest {
protected:
    static constexpr std::size_t kPattern = 336;
    std::vector<std::uint8_t> transmitBuffer(std::uint32_t sequences) {
        auto b = controlBuffer(0x8000010F, kPattern + 65536);
        putWord(data(b), 0, sequences);
        // Since 31 * 256 is a multiple of 256, the first term repeats every 256 bytes. Adding i >>
        // 8 makes each block differ: byte 0 is 0, byte 256 is 1. A swapped or repeated block is
        // therefore noticed.
        for (std::size_t i = 0; i < 65536; ++i) data(b)[kPattern + i] = static_cast<std::uint8_t>(i * 31 + (i >> 8));
        return b;
    }
    // The request stays with the driver while the sequences run, carried by the adapter's
    // interrupts alone: the clock stands, so that on a slow machine the test's age never
    // reaches its end before the sequences come back.
    int runControl(std::vector<std::uint8_t>& b) { return control(b); }
    // Returns the command bytes logged from index `from` on. Callers take the log's size before
    // the action, so the result holds what followed it, in order.
    static std::vector<std::uint8_t> commandsAfter(const fcsim::FcAdapter& a, std::size_t from) {
        std::vector<std::uint8_t> r;
        const auto log = a.mailboxLog();
        for (std::size_t i = from; i < log.size(); ++i) r.push_back(log[i].command);
        return r;
    }
};

TEST_F(FcTransmitTest, SequencesGoToTheOwnPortAndComeBackCounted) {
    auto a = bringUp("RWTest=1;");
    auto b = transmitBuffer(7);
    ASSERT_EQ(runControl(b), 0);
    EXPECT_EQ(getWord(data(b), 0), 9u) << "raised to a multiple of 3";
    EXPECT_EQ(getWord(data(b), 4), 9u) << "received";
    EXPECT_EQ(getWord(data(b), 20), 9u) << "sent";
    EXPECT_EQ(data(b)[9], 6) << "kept in flight";
    // Nine sequences cannot fill the 16 places for exchanges, so the sum comes out exact. In a
    // longer test new exchanges can go unrecorded.
    EXPECT_EQ(getWord(data(b), 24) + a->testSequencesOnExchange(), 9u)
        << "an exchange recorded for each sequence that did not go on a recorded one";
    EXPECT_EQ(getWord(data(b), 332), 0u);
    EXPECT_EQ(getWord(data(b), 320), 0x01u) << "the own port";
    EXPECT_EQ(data(b)[64 + 1], kMbReadLinkStatus) << "the link statistics";
    EXPECT_EQ(a->testSequences(), 9u);
    const auto looped = a->lastTestSequence();
    ASSERT_EQ(looped.size(), 65536u);
    EXPECT_TRUE(std::equal(looped.begin(), looped.end(), data(b) + kPattern)) << "the pattern went out";
    const auto log = a->iocbLog();
    // Searches from the end of the log, so that the latest new sequence is examined.
    auto x = std::find_if(log.rbegin(), log.rend(), [](const auto& e) { return e.command() == kIocbXmitSequence; });
    ASSERT_NE(x, log.rend());
    EXPECT_EQ(x->words[5], 0x04F00000u) << "routing control 4, type 0xF0";

    // Ring 0 still serves requests and discovery after it.
    auto q = read10(1, 1, 0, 1);
    auto running = start(ext(), *q);
    ASSERT_EQ(running.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(q->srb.SrbStatus, sp::kSrbStatusSuccess);

    // A transmit error ends the test: the test login goes, ring 0 is reset, the statistics read.
    const auto mailboxes = a->mailboxLog().size();
    // The fault is set before the request goes out, since runControl does not return until the
    // test has ended.
    a->failTestSequence();
    auto failed = transmitBuffer(3);
    ASSERT_EQ(runControl(failed), 0);
    // The result word is 0 after a clean run, 1 when a test is already running, 2 with the link
    // down and 3 after a transmit error. The request returns 0 in all four cases.
    EXPECT_EQ(getWord(data(failed), 332), 3u);
    EXPECT_EQ(getWord(data(failed), 12), 1u) << "transmit errors";
    EXPECT_EQ((getWord(data(failed), 324) >> 4) & 0xF, kIocbLocalReject) << "the completion word";
    const auto after = commandsAfter(*a, mailboxes);
    // Each search starts where the one before it stopped, so the commands have to appear in this
    // order. If one is missing, the later searches start at the end and the check fails.
    const auto unreg = std::find(after.begin(), after.end(), kMbUnregLogin);
    const auto reset = std::find(unreg, after.end(), kMbResetRing);
    EXPECT_NE(std::find(reset, after.end(), kMbReadLinkStatus), after.end()) << "UNREG_LOGIN, RESET_RING, READ_LNK_STAT";

    // Down link: result 2 and the completion words.
    ASSERT_TRUE(scansOver(ext()));
    a->dropLink();
    // The driver has to have noticed the lost link, state 26, before the test is asked for;
    // otherwise the request could still find the old state.
    ASSERT_TRUE(settle(ext(), [](AdapterRecord& r) { return r.rt.discoveryState == 26; }));
    auto down = transmitBuffer(3);
    ASSERT_EQ(runControl(down), 0);
    EXPECT_EQ(getWord(data(down), 332), 2u);
    EXPECT_EQ(getWord(data(down), 324), 0x20A3Bu);
    EXPECT_EQ(getWord(data(down), 328), 0x1Au);
}

TEST_F(FcTransmitTest, NextSequencesGoOnTheRecordedExchanges) {
    auto a = bringUp("RWTest=1;");
    const auto from = a->iocbLog().size();
    // 60 is already a multiple of 3, so it is not raised, and it is well above the 16 exchanges
    // that can be recorded, which forces sequences onto recorded ones.
    auto b = transmitBuffer(60);
    ASSERT_EQ(runControl(b), 0);
    EXPECT_EQ(getWord(data(b), 4), 60u) << "received";
    EXPECT_EQ(getWord(data(b), 20), 60u) << "sent";
    EXPECT_EQ(getWord(data(b), 332), 0u);
    const std::uint32_t recorded = getWord(data(b), 24);
    ASSERT_GE(recorded, 1u);
    ASSERT_LE(recorded, 16u);
    std::set<std::uint16_t> exchanges;
    for (std::uint32_t i = 0; i < recorded; ++i)
        exchanges.insert(static_cast<std::uint16_t>(data(b)[28 + 2 * i] | data(b)[29 + 2 * i] << 8));
    // The set drops duplicates, so equal sizes mean that no exchange is listed twice.
    EXPECT_EQ(exchanges.size(), recorded) << "each exchange recorded once";

    std::size_t fresh = 0, reused = 0;
    const auto log = a->iocbLog();
    for (std::size_t i = from; i < log.size(); ++i) {
        // Other traffic shares this log, so entries are picked by frame type first and then sorted
        // into new and continued sequences.
        if ((log[i].words[5] >> kFrameTypeShift & 0xFF) != kFrameTypeTest) continue;
        if (log[i].command() == kIocbXmitSequence) ++fresh;
        if (log[i].command() != kIocbXmitSequenceCx) continue;
        ++reused;
        EXPECT_TRUE(exchanges.count(static_cast<std::uint16_t>(log[i].words[6] >> 16))) << "on a recorded exchange";
    }
    EXPECT_EQ(fresh + reused, 60u);
    // If 20 sequences had opened exchanges, 16 would be recorded and the other four left out.
    EXPECT_EQ(recorded, std::min<std::size_t>(fresh, 16)) << "each new exchange recorded while there is room";
    EXPECT_GT(reused, 0u);
    EXPECT_EQ(a->testSequencesOnExchange(), reused) << "the adapter sent each on its exchange";
    EXPECT_EQ(a->testSequences(), 60u);

    // The exchanges went with the test: the next one starts on new ones again.
    auto next = transmitBuffer(3);
    ASSERT_EQ(runControl(next), 0);
    EXPECT_EQ(getWord(data(next), 4), 3u);
    EXPECT_EQ(getWord(data(next), 332), 0u);
    // The adapter's count runs on across tests. Its staying at `reused` shows that none of the
    // three new sequences went on an old exchange.
    EXPECT_EQ(a->testSequencesOnExchange(), reused);
}

TEST_F(FcTransmitTest, ReinitialiseEndsARunningTestFirst) {
    auto a = bringUp("RWTest=1;");
    // With ring 0 stalled the test cannot finish by itself, so it is certain to be running when
    // the adapter is initialised again.
    a->stallRing(0);  // nothing comes back
    auto test = transmitBuffer(30);
    // control() does not return until the test is answered, so it runs on a second thread. `test`
    // belongs to that thread until get() has returned.
    auto running = std::async(std::launch::async, [&] { return control(test); });
    ASSERT_TRUE(settle(ext(), [](AdapterRecord& r) { return r.rt.transmitTest != nullptr; }));
    const auto mailboxes = a->mailboxLog().size();

    auto again = controlBuffer(0x80000006, 4);
    ASSERT_EQ(control(again), 0);
    // The outcome is noted before the clock is moved. The loop then advances time so that an
    // unanswered request ends as well; without it a failure would hang the test, because the
    // future waits for its thread when destroyed.
    const bool answered = running.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    while (running.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) clock_.clock().advance(250);
    EXPECT_TRUE(answered) << "the test's request is answered, not left to the port's time-out";
    ASSERT_EQ(running.get(), 0);
    EXPECT_EQ(getWord(data(test), 4), 0u);
    // Of the 30 sequences asked for, six went out and none came back: the test keeps six in flight
    // and sends more as they return.
    EXPECT_EQ(getWord(data(test), 20), 6u);
    EXPECT_EQ(data(test)[64 + 1], kMbReadLinkStatus) << "the link statistics";
    const auto after = commandsAfter(*a, mailboxes);
    const auto unreg = std::find(after.begin(), after.end(), kMbUnregLogin);
    const auto reset = std::find(unreg, after.end(), kMbResetRing);
    const auto stats = std::find(reset, after.end(), kMbReadLinkStatus);
    ASSERT_NE(stats, after.end()) << "UNREG_LOGIN, RESET_RING, READ_LNK_STAT";
    EXPECT_NE(std::find(stats, after.end(), kMbReadRev), after.end()) << "then the initialisation";
    // The search stops at the statistics command and returns that position when it finds no
    // READ_REV, so the initialisation did not start before the running test was cleaned up.
    EXPECT_EQ(std::find(after.begin(), stats, kMbReadRev), stats) << "not before";

    ASSERT_TRUE(runClockUntil(ext(), [](AdapterRecord& r) { return r.rt.discoveryState == 48 && (r.rt.flags & 1); }));
    ASSERT_TRUE(scansOver(ext()));
    // A test left registered would make this one end with result 1.
    auto next = transmitBuffer(3);
    ASSERT_EQ(runControl(next), 0);
    EXPECT_EQ(getWord(data(next), 332), 0u) << "no test left running";
    EXPECT_EQ(getWord(data(next), 4), 3u);
}

// The link-up that follows drops the own port's test login with all the others.
TEST_F(FcTransmitTest, AfterALinkBounceTheTestsLogInAgain) {
    auto a = bringUp("RWTest=1;");
    auto first = transmitBuffer(3);
    // This first test makes the login that the link bounce then invalidates. Without it the later
    // tests would log in for the first time and prove nothing.
    ASSERT_EQ(runControl(first), 0);
    ASSERT_EQ(getWord(data(first), 4), 3u);
    ASSERT_TRUE(scansOver(ext()));
    a->dropLink();
    // Raising the link before the driver has seen it go down could hide the bounce, so the test
    // waits for state 26 first.
    ASSERT_TRUE(settle(ext(), [](AdapterRecord& r) { return r.rt.discoveryState == 26; }));
    a->raiseLink();
    ASSERT_TRUE(runClockUntil(ext(), [](AdapterRecord& r) { return r.rt.discoveryState == 48 && (r.rt.flags & 1); }));
    ASSERT_TRUE(scansOver(ext()));
    // The echo and the transmit test are both tried after the bounce, the echo first with its
    // count left at 0, which runs once.
    auto echo = controlBuffer(0x8000010E, 4380);
    ASSERT_EQ(runControl(echo), 0);
    EXPECT_EQ(getWord(data(echo), 4), 1u);
    EXPECT_EQ(data(echo)[2328], kElsLsAcc);
    auto again = transmitBuffer(3);
    ASSERT_EQ(runControl(again), 0);
    EXPECT_EQ(getWord(data(again), 332), 0u);
    EXPECT_EQ(getWord(data(again), 4), 3u);
}

TEST_F(FcTransmitTest, OneTestAtATimeAndATestPastItsTimeIsEnded) {
    auto a = bringUp("RWTest=1;");
    a->stallRing(0);  // nothing comes back
    auto first = transmitBuffer(30);
    auto running = std::async(std::launch::async, [&] { return control(first); });
    // The second request must not go out before the first test is registered, or it could become
    // the running one itself.
    ASSERT_TRUE(settle(ext(), [](AdapterRecord& r) { return r.rt.transmitTest != nullptr; }));
    auto second = transmitBuffer(3);
    ASSERT_EQ(control(second), 0);
    // The refusal is in the result word, not in the request's return value, and the first test
    // goes on undisturbed.
    EXPECT_EQ(getWord(data(second), 332), 1u) << "a test is already running";

    const auto mailboxes = a->mailboxLog().size();
    const auto began = platform::tickMicros();
    while (running.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) clock_.clock().advance(250);
    ASSERT_EQ(running.get(), 0);
    // The limit is 20 - 9 = 11 s. The lower bound of 10 s leaves one second for the steps in which
    // the age is counted, and the upper bound is the port's own time-out.
    const auto took = platform::tickMicros() - began;
    EXPECT_GE(took, 10'000'000) << "ended when its age reached the request's time-out (20 s) less 9";
    EXPECT_LT(took, 20'000'000) << "before the port gives up on it";
    EXPECT_EQ(getWord(data(first), 4), 0u);
    EXPECT_EQ(getWord(data(first), 20), 6u) << "six in flight";
    const auto after = commandsAfter(*a, mailboxes);
    EXPECT_NE(std::find(after.begin(), after.end(), kMbResetRing), after.end());

    auto q = read10(1, 1, 0, 1);
    // Reads use ring 0 as well, so this one would stay stuck if the stalled ring had not been
    // reset when the test was ended.
    auto read = start(ext(), *q);
    ASSERT_EQ(read.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(q->srb.SrbStatus, sp::kSrbStatusSuccess) << "the reset ring moves again";
}

}  // namespace
