// ORVVLNQA's request path and interrupt side against the emulated adapter's loop: the FCP
// command, IOCB and buffer list the adapter receives, the completion mapping, queue depth,
// abort, partial response entries, an error attention, and the requests the driver answers
// itself (path 0, the simulated device).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "fcminiport/adapter/adapter_interface.h"
#include "fcminiport/driver/io_internal.h"
#include "platform/base/system_error.h"
#include "platform/scsi/scsi_device.h"
#include "tests/fcminiport/driver/fc_fixture.h"

namespace {

using namespace fcadapter;
namespace sp = platform::scsiport;
using orvvlnqa::AdapterRecord;
using Fault = fcsim::FcpFault;

// Each test begins with bringUp(), since ext() and flags() need a loaded adapter. A test usually
// queues a fault on the emulated adapter, sends a request through the port driver and then
// compares the SRB, the adapter's own logs and the driver's record. The fixture's clock stands
// still unless a test runs it, so a held command stays held and cannot time out in between.
class FcIoTest : public kxtest::FcDriverTest {
protected:
    // The order matters: the adapter is on the bus and the parameters are in the registry before
    // load() runs the driver's entry. Waiting for discovery state 48 and then for the bus scans
    // keeps scan traffic from mixing with the faults, notifications and IOCBs a test looks at
    // later. The checks are EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    std::shared_ptr<fcsim::FcAdapter> bringUp(const std::string& params = "", fcsim::FcAdapterOptions o = {}) {
        auto a = plug(o);
        setParameters("InitialDelay=0; " + params);
        EXPECT_EQ(load(), sp::kStatusSuccess);
        EXPECT_TRUE(runClockUntil(ext(), [](AdapterRecord& r) { return r.rt.discoveryState == 48; }));
        EXPECT_TRUE(scansOver(ext()));
        return a;
    }
    // Throws std::out_of_range when no adapter has been brought up, so a failed load ends the test
    // here instead of passing on a bad pointer.
    void* ext() { return extensions().at(0); }
    template <class T>
    T read(T AdapterRecord::*) = delete;
    // Returns a copy taken between the driver's routines; the flags may change again as soon as
    // the serialised section ends.
    std::uint32_t flags() {
        std::uint32_t f = 0;
        sp::runSerialised(ext(), [&] { f = record().rt.flags; });
        return f;
    }
    // Whether the miniport still holds the request: it sets the status only as it completes
    // it, serialised with the test's look.
    bool outstanding(Request& q) {
        std::uint8_t status = 0;
        sp::runSerialised(ext(), [&] { status = q.srb.SrbStatus; });
        return status == sp::kSrbStatusPending;
    }
};

TEST_F(FcIoTest, AReadReachesTheTargetAsAnFcpCommandWithItsIocbAndBufferList) {
    auto a = bringUp();
    auto q = read10(1, 1, 5, 1);
    execute(ext(), *q);
    ASSERT_EQ(q->srb.SrbStatus, sp::kSrbStatusSuccess);
    // The emulated target starts each block with text naming its port, LUN and block number, so a
    // read that went to the wrong place shows in these 35 characters.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(q->data.data()), 35), "port 21000020370A0001 lun 0 block 5");

    const auto log = a->iocbLog();
    // Searched from the back, because the log also holds what was sent before this request; the
    // newest FCP read is the one just executed.
    auto it = std::find_if(log.rbegin(), log.rend(), [](const auto& e) { return e.command() == kIocbFcpRead; });
    ASSERT_NE(it, log.rend());
    const fcsim::IocbRecord& e = *it;
    // The low part is the list's size in bytes: 24 for the command and response descriptors and 12
    // for one data descriptor, 36 in all. With 0x40 in the top byte the word is 0x40000024.
    EXPECT_EQ(e.words[0], (24u + 12) | 0x40u << 24) << "the list: command, response, one data piece";
    EXPECT_EQ(e.words[3], 0u);
    EXPECT_EQ(e.words[4], 512u) << "a read names its length";
    // The handle is given out at login, so it is taken from the driver's slot for target 1 instead
    // of being a constant; the IOCB carries it in the upper half of word 6.
    std::uint16_t handle = 0;
    sp::runSerialised(ext(), [&] { handle = record().rt.slots[1].loginHandle; });
    EXPECT_EQ(e.words[6] >> 16, handle);
    EXPECT_NE(e.tag(), 0);
    // Last entry, one descriptor, Class 3 (parameter 2), read, FCP-2 recovery (the target
    // offered both retry bits), RetryInterval 45 s.
    EXPECT_EQ(e.words[7], 0x02u | 1u << 2 | 0x9Au << 8 | 2u << 16 | 1u << 21 | 1u << 22 | 45u << 24);
    // Three descriptors of 12 bytes match the 36 bytes named in word 0. Element 0 of each is its
    // length and element 1 is compared with the list address in word 1.
    ASSERT_EQ(e.bufferList.size(), 3u);
    EXPECT_EQ(e.bufferList[0][0], 32u);
    EXPECT_EQ(e.bufferList[1][0], 256u);
    EXPECT_EQ(e.bufferList[1][1], e.words[1]) << "the response buffer lies at the list's own address";
    EXPECT_EQ(e.bufferList[2][0], 512u);
    // The CDB starts at offset 12 of the 32-byte FCP command, so byte 17 is CDB byte 5, the low
    // byte of block number 5. The last four bytes, from offset 28, hold the transfer length in
    // big-endian order.
    ASSERT_EQ(e.fcpCommand.size(), 32u);
    EXPECT_EQ(e.fcpCommand[1], 0);
    EXPECT_EQ(e.fcpCommand[11], 2) << "read data";
    EXPECT_EQ(e.fcpCommand[12], 0x28);
    EXPECT_EQ(e.fcpCommand[17], 5);
    EXPECT_EQ(getBe32(e.fcpCommand.data() + 28), 512u);

    // A write goes the other way.
    auto w = request(1, 1, 0, {0x2A, 0, 0, 0, 0, 9, 0, 0, 1, 0}, 512, false);
    // request() zeroes the data buffer, so the text has to be put in after it and before the
    // request is executed.
    std::memcpy(w->data.data(), "written", 7);
    execute(ext(), *w);
    EXPECT_EQ(w->srb.SrbStatus, sp::kSrbStatusSuccess);
    // Success alone would not show that the data arrived; reading block 9 back does.
    auto back = read10(1, 1, 9, 1);
    execute(ext(), *back);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(back->data.data()), 7), "written");
}

// All cases share one adapter, so each also depends on the driver being usable after the fault
// before it. Every request reads 8 blocks of 512 bytes, the 4096 in the table.
TEST_F(FcIoTest, CompletionMapping) {
    struct Case {
        const char* what;
        std::vector<Fault> faults;
        std::size_t senseBuffer;
        std::uint8_t status;
        std::uint8_t scsiStatus;
        std::uint32_t length;  // DataTransferLength afterwards
        std::uint32_t logged;  // an error-log value that must be there (0: none)
    };
    // An under-run of 4096 out of 4096 leaves a length of 0, reported with the same status as an
    // over-run; the other cases keep the requested length. 0x84 is the error status 0x04 with the
    // sense-valid bit 0x80, and SCSI status 2 is CHECK CONDITION. The logged value carries the 12
    // received bytes in its second byte: 0x02020CF8.
    const Case cases[] = {
        {"under-run of the whole read, GOOD", {{Fault::underrun, 4096}}, 18, sp::kSrbStatusDataOverrun, 0, 0, 0},
        {"busy", {{Fault::busy}}, 18, sp::kSrbStatusBusy, 0, 4096, 0},
        {"18 sense bytes, 14-byte buffer", {{Fault::sense, 18}}, 14, 0x84, 2, 4096, 0},
        {"a response shorter than its flags", {{Fault::shortResponse, 12}}, 18, sp::kSrbStatusBusReset, 0, 4096,
         0xF8 | 12u << 8 | 2u << 16 | 2u << 24},
        {"a response spread over two entries", {{Fault::spread}}, 18, sp::kSrbStatusSuccess, 0, 4096, 0},
        {"local reject, no resources", {{Fault::localReject, 0x11}}, 18, sp::kSrbStatusBusy, 0, 4096, 0},
    };
    auto a = bringUp();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& f : c.faults) a->injectFcpFault(f);
        auto q = request(1, 2, 0, {0x28, 0, 0, 0, 0, 0, 0, 0, 8, 0}, 4096, true, c.senseBuffer);
        execute(ext(), *q);
        EXPECT_EQ(q->srb.SrbStatus, c.status);
        EXPECT_EQ(q->srb.ScsiStatus, c.scsiStatus);
        EXPECT_EQ(q->srb.DataTransferLength, c.length);
        // Else the next request's memory, allocated where this one's was, could reach the
        // adapter through a stale range that ends before it does.
        EXPECT_FALSE(sp::physicalMemory().physicalOf(q->data.data())) << "the data keeps no bus address";
        EXPECT_FALSE(sp::physicalMemory().physicalOf(q->sense.data())) << "the sense keeps no bus address";
        // The target sends 18 sense bytes into a buffer of 14, so the reported length is cut to 14
        // and the last byte stored is number 13, 0xAD.
        if (c.status == 0x84) {
            EXPECT_EQ(q->srb.SenseInfoBufferLength, 14);
            EXPECT_EQ(q->sense[0], 0x70);
            EXPECT_EQ(q->sense[13], 0xA0 + 13) << "the 14th sense byte, and no further";
        }
        // A 0 in the table skips the check; it does not claim that nothing was logged.
        if (c.logged) {
            EXPECT_TRUE(logged(c.logged));
        }
    }
}

TEST_F(FcIoTest, SenseIsCopiedNoFurtherThanTheResponseThatCame) {
    // NerithOption bit 4: short responses are not refused; the sense still stays inside the
    // 30 bytes that came (24 of header, 6 of the 18 it claims).
    auto a = bringUp("NerithOption=0x10;");
    a->injectFcpFault({Fault::shortResponse, 30});
    auto q = read10(1, 1, 0, 1);
    // request() leaves the sense buffer zeroed, and a zero could pass for a copied byte. The 0xEE
    // pattern makes an untouched byte recognisable.
    std::fill(q->sense.begin(), q->sense.end(), 0xEE);
    execute(ext(), *q);
    EXPECT_EQ(q->srb.SrbStatus, 0x84);
    // 30 bytes received less the 24 of header leave 6, so indexes 0 to 5 are filled and index 6 is
    // the first that must keep its pattern.
    EXPECT_EQ(q->srb.SenseInfoBufferLength, 6);
    EXPECT_EQ(q->sense[6], 0xEE) << "nothing past what was received";
    // The same value layout as for a refused short response, here with 30 as the byte count; its
    // absence shows that the option took effect.
    EXPECT_FALSE(logged(0xF8 | 30u << 8 | 2u << 16 | 2u << 24));
}

// The first reject only fails its request; the second also sets the pending flag. The clock does
// not move between the two, so the flag can be seen before the scheduled work clears it.
TEST_F(FcIoTest, ASecondLocalRejectWithReason2SchedulesInitLink) {
    auto a = bringUp("LogErrors=1;");
    for (int i = 0; i < 2; ++i) {
        a->injectFcpFault({Fault::localReject, 2});
        auto q = read10(1, 1, 0, 1);
        execute(ext(), *q);
        EXPECT_EQ(q->srb.SrbStatus, sp::kSrbStatusBusReset) << "the AbortStatus status";
        EXPECT_EQ(bool(flags() & orvvlnqa::kFlagInitLinkPending), i == 1) << i;
    }
    EXPECT_TRUE(logged(0xF9));
    // Counts over the whole command history, which includes bring-up, so only the difference from
    // an earlier count means anything.
    const auto initLinks = [&] {
        const auto c = a->commandsSeen();
        return std::count(c.begin(), c.end(), kMbInitLink);
    };
    const auto before = initLinks();
    // The scheduled work waits for time, so the clock has to run here. Two rejects must lead to
    // one INIT_LINK, not two.
    EXPECT_TRUE(runClockUntil(ext(), [&](AdapterRecord& r) { return !(r.rt.flags & orvvlnqa::kFlagInitLinkPending); }, 20));
    EXPECT_EQ(initLinks(), before + 1);
}

TEST_F(FcIoTest, QueueDepthTwoAsksForTheNextRequestOnlyWhenTheLunHasRoom) {
    auto a = bringUp("QueueDepth=2;");
    // Bring-up and its scans cause notifications too, so all the counts below are relative to this
    // point.
    const auto base = sp::notificationsOf(ext());
    a->injectFcpFault({Fault::hold});
    a->injectFcpFault({Fault::hold});
    auto q1 = read10(1, 1, 0, 1);
    auto f1 = start(ext(), *q1);
    // Waiting until the adapter holds the command makes sure that the driver has finished starting
    // it before the counters are read. One of two places is taken, so the LUN still has room.
    ASSERT_TRUE(settle(ext(), [&](AdapterRecord&) { return a->heldCount() == 1; }));
    auto n = sp::notificationsOf(ext());
    EXPECT_EQ(n.nextLuRequest, base.nextLuRequest + 1);
    EXPECT_EQ(n.nextRequest, base.nextRequest);
    auto q2 = read10(1, 1, 1, 1);
    auto f2 = start(ext(), *q2);
    ASSERT_TRUE(settle(ext(), [&](AdapterRecord&) { return a->heldCount() == 2; }));
    n = sp::notificationsOf(ext());
    EXPECT_EQ(n.nextRequest, base.nextRequest + 1) << "a plain next-request notification at the depth";
    EXPECT_EQ(n.nextLuRequest, base.nextLuRequest + 1);
    // Must come before the get() calls: with the clock standing, nothing else would end the two
    // requests. The first completion takes the LUN from 2 outstanding to 1 and asks for another
    // request; the second starts below the depth and does not.
    a->releaseHeld();
    f1.get();
    f2.get();
    EXPECT_EQ(q1->srb.SrbStatus, sp::kSrbStatusSuccess);
    EXPECT_EQ(q2->srb.SrbStatus, sp::kSrbStatusSuccess);
    EXPECT_EQ(sp::notificationsOf(ext()).nextLuRequest, base.nextLuRequest + 2)
        << "a next-LU-request when one completes at the depth, none for the second";
}

TEST_F(FcIoTest, AnAbortSendsItsIocbAndTheLateAnswerOfAFlushedCommandOnlyFreesItsTag) {
    auto a = bringUp("LogErrors=1;");
    a->injectFcpFault({Fault::hold});
    auto victim = read10(1, 1, 0, 1);
    auto running = start(ext(), *victim);
    ASSERT_TRUE(settle(ext(), [&](AdapterRecord&) { return a->heldCount() == 1; }));
    // Built without CDB or data; the function code and the link to the victim's SRB turn it into
    // an abort.
    auto abort = request(1, 1, 0, {}, 0);
    abort->srb.Function = sp::kSrbFunctionAbortCommand;
    abort->srb.NextSrb = &victim->srb;
    execute(ext(), *abort);
    EXPECT_EQ(abort->srb.SrbStatus, sp::kSrbStatusSuccess);
    const auto log = a->iocbLog();
    const auto read = std::find_if(log.rbegin(), log.rend(), [](const auto& e) { return e.command() == kIocbFcpRead; });
    ASSERT_NE(read, log.rend());
    const auto& sent = log.back();
    EXPECT_EQ(sent.command(), kIocbAbort);
    EXPECT_EQ(sent.words[3], 1u);
    // Word 5 of the abort identifies the read by both its tag, in the low half, and its login
    // handle, in the high half.
    EXPECT_EQ(sent.words[5] & 0xFFFF, read->tag());
    EXPECT_EQ(sent.words[5] >> 16, read->words[6] >> 16) << "the login handle";
    EXPECT_TRUE(outstanding(*victim)) << "its own answer has not come";

    // An abort naming a request the port driver does not hold fails.
    auto stray = request(1, 1, 0, {}, 0);
    // This request is built but never started, so the port driver has no record of its SRB.
    auto other = read10(1, 1, 0, 1);
    stray->srb.Function = sp::kSrbFunctionAbortCommand;
    stray->srb.NextSrb = &other->srb;
    execute(ext(), *stray);
    EXPECT_EQ(stray->srb.SrbStatus, sp::kSrbStatusAbortFailed);

    // The link goes: the command is completed by the flush while the adapter still owns it.
    a->dropLink();
    // Returns because the flush completes the command; its answer is still held in the adapter at
    // this point.
    running.get();
    EXPECT_EQ(victim->srb.SrbStatus, sp::kSrbStatusBusReset);
    a->releaseHeld();
    // The tag of a flushed command stays counted in abortedTags until the adapter answers, so that
    // it is not taken for finished while the adapter still owns it. The released answer brings the
    // count back to 0.
    EXPECT_TRUE(settle(ext(), [](AdapterRecord& r) { return r.rt.abortedTags == 0; }));
    EXPECT_TRUE(logged(0x14F3));
}

TEST_F(FcIoTest, ARequestHeldPastItsTimeOutResetsTheBusAndItsLateAnswerOnlyFreesTheTag) {
    auto a = bringUp();
    a->injectFcpFault({Fault::hold});
    auto q = read10(1, 1, 0, 1);
    // In seconds, so the 500 ms steps below need at least six advances to reach it.
    q->srb.TimeOutValue = 3;
    auto running = start(ext(), *q);
    ASSERT_TRUE(settle(ext(), [&](AdapterRecord&) { return a->heldCount() == 1; }));
    const auto resets = sp::notificationsOf(ext()).resetDetected;
    // The condition runs serialised with the driver's routines, so it only polls the future with a
    // zero wait. Blocking there would keep out the very routines that complete the request.
    ASSERT_TRUE(runClockUntil(ext(), [&](AdapterRecord&) {
        return running.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }, 500));
    EXPECT_EQ(q->srb.SrbStatus, sp::kSrbStatusTimeout);
    EXPECT_EQ(sp::notificationsOf(ext()).resetDetected, resets) << "the port asked for the reset: not reported back";
    // Allowed only now that the future is ready and the status has been read. The answer released
    // next must therefore be handled by its tag alone, without reaching for the SRB or its
    // buffers.
    q.reset();  // the request's memory is gone
    a->releaseHeld();
    EXPECT_TRUE(settle(ext(), [](AdapterRecord& r) { return r.rt.abortedTags == 0; }));
    // Shows that the target can be used again after the reset and the late answer.
    auto next = read10(1, 1, 1, 1);
    execute(ext(), *next);
    EXPECT_EQ(next->srb.SrbStatus, sp::kSrbStatusSuccess);
}

TEST_F(FcIoTest, AnEntryWithoutTheLastEntryBitCompletesNothing) {
    auto a = bringUp();
    std::uint32_t get = 0;
    sp::runSerialised(ext(), [&] { get = record().rt.rings[0].responseGet; });
    a->injectFcpFault({Fault::firstEntryOnly});
    auto q = read10(1, 1, 3, 1);
    auto running = start(ext(), *q);
    // The get index moves by one when the driver consumes the entry. Without this wait the request
    // could look outstanding merely because the entry had not been processed yet.
    ASSERT_TRUE(settle(ext(), [&](AdapterRecord& r) { return r.rt.rings[0].responseGet == get + 1; }));
    EXPECT_TRUE(outstanding(*q));
    a->releaseHeld();
    running.get();
    EXPECT_EQ(q->srb.SrbStatus, sp::kSrbStatusSuccess);
}

TEST_F(FcIoTest, AnErrorAttentionWithAMailboxPendingReinitialisesWithoutTheMailboxCompletion) {
    fcsim::FcAdapterOptions o;
    o.link = false;  // nothing else uses the mailbox afterwards
    auto a = bringUp("", o);
    std::uint32_t completions = 0;
    // Issuing the command and raising the error attention in one serialised section keeps the
    // driver's interrupt handling from running in between, so the mailbox is still pending when
    // the error is seen.
    sp::runSerialised(ext(), [&] {
        auto& r = record();
        completions = r.mailboxCompletions;
        orvvlnqa::clearMailbox(r, kMbReadLinkStatus);
        EXPECT_EQ(orvvlnqa::issueMailbox(r, false), 0u);
        a->raiseErrorAttention();
    });
    // One INIT_LINK comes from bring-up and the second from the re-initialisation, so a count of 2
    // means the driver has got that far again.
    EXPECT_TRUE(settle(ext(), [&](AdapterRecord&) {
        const auto c = a->commandsSeen();
        return std::count(c.begin(), c.end(), kMbInitLink) == 2;
    }));
    EXPECT_TRUE(logged(0xE1 | (kHsReady | kHsErrorBits))) << "with the host status";
    std::uint32_t after = 0;
    sp::runSerialised(ext(), [&] { after = record().mailboxCompletions; });
    EXPECT_EQ(after, completions) << "the READ_LNK_STAT completion is not run";
    const auto c = a->commandsSeen();
    const auto at = std::find(c.begin(), c.end(), kMbReadLinkStatus);
    ASSERT_NE(at, c.end());
    // The restart directly follows the interrupted command, with no other mailbox command between
    // them.
    EXPECT_EQ(*(at + 1), kMbRestart);
}

TEST_F(FcIoTest, Path0AndTheSimulatedDevice) {
    bringUp("SimulateDevice=1;");
    auto path0 = request(0, 1, 0, {0x00, 0, 0, 0, 0, 0}, 0);
    execute(ext(), *path0);
    EXPECT_EQ(path0->srb.SrbStatus, sp::kSrbStatusSelectionTimeout);

    // From here the requests go through the port device, as an application would send them, so
    // failures appear as system errors and not as SRB statuses.
    auto dev = platform::openScsiDevice("\\\\.\\Scsi" + std::to_string(sp::portNumberOf(ext())) + ":");
    ASSERT_TRUE(dev.device) << dev.systemError;
    std::vector<std::uint8_t> inq(36);
    auto r = platform::ScsiRequest::in({0x12, 0, 0, 0, 36, 0}, inq);
    // Path, target and LUN: the simulated device answers at path 2, target 127, LUN 0.
    r.unit = {2, 127, 0};
    auto res = dev.device->execute(r);
    ASSERT_TRUE(res.good()) << res.systemError;
    EXPECT_EQ(inq[0], 0x0B);
    // Standard INQUIRY data has the vendor in bytes 8 to 15, the product in 16 to 31 and the
    // revision in 32 to 35. Short names are padded with spaces, hence the two after the vendor.
    EXPECT_EQ(std::string(inq.begin() + 8, inq.begin() + 16), "Nerith  ");
    EXPECT_EQ(std::string(inq.begin() + 16, inq.begin() + 32), "Utility Ifc Dev.");
    EXPECT_EQ(std::string(inq.begin() + 32, inq.begin() + 36), "NRT2");
    auto tur = platform::ScsiRequest::none({0x00, 0, 0, 0, 0, 0});
    tur.unit = {2, 127, 0};
    EXPECT_TRUE(dev.device->execute(tur).good());
    // START STOP UNIT stands for a command the simulated device does not support; it is refused as
    // an invalid function, whereas the absent LUN 1 below counts as not connected.
    auto other = platform::ScsiRequest::none({0x1B, 0, 0, 0, 1, 0});
    other.unit = {2, 127, 0};
    EXPECT_EQ(dev.device->execute(other).systemError, platform::kErrorInvalidFunction);
    auto lun1 = platform::ScsiRequest::in({0x12, 0, 0, 0, 36, 0}, inq);
    lun1.unit = {2, 127, 1};
    EXPECT_EQ(dev.device->execute(lun1).systemError, platform::kErrorDeviceNotConnected);
}

// The port device tries a busy answer again after a pause on the platform clock; past its
// retry count the caller gets the busy status (ERROR_BUSY).
TEST_F(FcIoTest, ThePortDeviceRetriesBusyAnswersABoundedNumberOfTimes) {
    auto a = bringUp();
    auto dev = platform::openScsiDevice("\\\\.\\Scsi" + std::to_string(sp::portNumberOf(ext())) + ":");
    ASSERT_TRUE(dev.device) << dev.systemError;
    struct Case {
        std::uint32_t busyAnswers;
        // The cases sit on both sides of the limit: with kBusyRetries busy answers the last retry
        // succeeds, and with one more every try is used up.
        int systemError;
    } cases[] = {{3, 0}, {sp::kBusyRetries, 0}, {sp::kBusyRetries + 1, platform::kErrorBusy}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.busyAnswers);
        const auto reads = [&] {
            const auto log = a->iocbLog();
            return std::count_if(log.begin(), log.end(), [](const auto& e) { return e.command() == kIocbFcpRead; });
        };
        const auto before = reads();
        for (std::uint32_t i = 0; i < c.busyAnswers; ++i) a->injectFcpFault({Fault::busy});
        std::vector<std::uint8_t> data(512);
        auto r = platform::ScsiRequest::in({0x28, 0, 0, 0, 0, 7, 0, 0, 1, 0}, data);
        r.unit = {1, 1, 0};
        const auto res = dev.device->execute(r);
        EXPECT_EQ(res.systemError, c.systemError);
        // Three busy answers make 3 + 1 = 4 reads. At the limit and one past it the count is the
        // same, kBusyRetries + 1, because the port device then gives up; the last case thus also
        // uses up each fault it queued.
        EXPECT_EQ(reads() - before, std::min(c.busyAnswers, sp::kBusyRetries) + 1) << "each try reaches the target";
        if (c.systemError == 0) {
            ASSERT_TRUE(res.good());
            EXPECT_EQ(std::string(reinterpret_cast<char*>(data.data()), 35), "port 21000020370A0001 lun 0 block 7");
        }
    }
}

}  // namespace
