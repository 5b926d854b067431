// The agent's SCSI layer against the emulated controller's SCSI front.
#include <gtest/gtest.h>

#include <cstdio>

#include "agent/scsi_win/scsi_layer.h"
#include "agent/vn_agent/agent.h"
#include "platform/eventlog/eventlog.h"
#include "tests/agent/scsi_win/emulated_controllers.h"
#include "tests/support/test_support.h"

using namespace agent;
using kxtest::EmulatedSubsystem;
using sim::scsi::FaultKind;

namespace {

// Checks how the agent opens a controller's access device, moves to another one and turns SCSI
// statuses into result codes, all against the emulated front. A test lists device names in a
// record, injects faults for one unit or one operation, and calls ScsiDevOpen before any other
// request. The results are then read from three places: the record's currentDevice, the tap of
// each LUN and the application event log. A fault with the count -1 stays until it is cleared,
// while a count of 1 is used up by the first request it hits.
std::vector<std::string> eventTexts(platform::eventlog::EventType type) {
    std::vector<std::string> r;
    for (const auto& e : platform::eventlog::readEvents(platform::eventlog::Log::application))
        if (e.type == type && e.source == "torvel") r.push_back(e.text);
    return r;
}

// The whole text has to match, so a changed prefix or ending of a message counts as missing.
bool contains(const std::vector<std::string>& texts, const std::string& text) {
    for (const auto& t : texts)
        if (t == text) return true;
    return false;
}

}  // namespace

TEST(ScsiLayer, UnitAttentionIsRepeatedButNotForever) {
    EmulatedSubsystem sub(1);
    auto rec = kxtest::recordFor({sub.commandLun(0)});
    ASSERT_NE(ScsiDevOpen(*rec), nullptr);
    auto tap = sub.tapOf(0);

    sub.front->injectFault({FaultKind::UnitAttention, 1, std::nullopt, platform::kOpInquiry});
    InquiryData inq;
    EXPECT_EQ(ScsiInquiry(*rec, inq), kScsiGood);
    // The first INQUIRY met the UNIT ATTENTION and the second brought the data, without the caller
    // seeing the first one fail.
    EXPECT_EQ(tap->count(platform::kOpInquiry), 2);
    // The standard INQUIRY data has the vendor in bytes 8 to 15 and the product in bytes 16 to 31,
    // padded with spaces. This controller puts its serial number at 36.
    EXPECT_EQ(CopyTrimmed(inq + 8, 8), "QTV");
    EXPECT_EQ(CopyTrimmed(inq + 16, 16), "KXR59");
    EXPECT_EQ(CopyTrimmed(inq + 36, 10), "ZG00000001");

    // A controller that never stops reporting UNIT ATTENTION is given up on.
    sub.front->injectFault({FaultKind::UnitAttention, -1, std::nullopt, platform::kOpTestUnitReady});
    EXPECT_EQ(ScsiTUR(*rec), kScsiCheckCondition);
    // The tap also counts the TEST UNIT READY that ScsiDevOpen sent. The other
    // kUnitAttentionRepeats are the tries of this one call, its first included.
    EXPECT_EQ(tap->count(platform::kOpTestUnitReady), 1 + kUnitAttentionRepeats);
    ScsiDevClose(*rec);
    EXPECT_EQ(rec->openDevice, nullptr);
}

TEST(ScsiLayer, StatusesMapToResultCodes) {
    EmulatedSubsystem sub(1);
    auto rec = kxtest::recordFor({sub.commandLun(0)});
    ASSERT_NE(ScsiDevOpen(*rec), nullptr);
    struct Case { FaultKind kind; int result; } cases[] = {
        {FaultKind::Busy, kScsiBusy},
        {FaultKind::NotReady, kScsiCheckCondition},
        {FaultKind::ReservationConflict, kScsiReservationConflict},
        {FaultKind::PortRefuses, kScsiFailed},
    };
    for (const auto& c : cases) {
        // These faults do not wear off, so the previous case's fault is removed before the next is
        // set.
        sub.front->clearFaults();
        sub.front->injectFault({c.kind, -1, std::nullopt, platform::kOpModeSense10});
        ModeBuffer page;
        EXPECT_EQ(ScsiModeSense(*rec, 0x2C, page), c.result) << static_cast<int>(c.kind);
    }
    // CHECK CONDITION of MODE SENSE leaves the sense bytes in the caller's buffer.
    sub.front->clearFaults();
    ModeBuffer page;
    // The controller does not offer this page. The low four bits of sense byte 2 are the sense
    // key, and 5 is ILLEGAL REQUEST.
    EXPECT_EQ(ScsiModeSense(*rec, 0x11, page), kScsiCheckCondition);
    EXPECT_EQ(page[2] & 0x0F, 5);
    EXPECT_EQ(ScsiModeSense(*rec, 0x2C, page), kScsiGood);
    // The page follows an 8-byte header and an 8-byte block descriptor, so its code is at 16. Its
    // own two leading bytes put the text at 18.
    EXPECT_EQ(page[16], 0x2C);
    EXPECT_EQ(CopyTrimmed(page + 18, 10), "ZG00000001");
}

TEST(ScsiLayer, FailedAccessDeviceFailsOverAndBothReportsAreWritten) {
    EmulatedSubsystem sub(2);
    const std::string first = sub.commandLun(0), second = sub.commandLun(1);
    auto rec = kxtest::recordFor({first, second});
    // The fault names only the unit behind the first LUN, so the same controller still answers on
    // the second.
    sub.front->injectFault({FaultKind::DeviceGone, -1, platform::ScsiUnit{0, 0, 0}, std::nullopt});

    ASSERT_NE(ScsiDevOpen(*rec), nullptr);
    EXPECT_EQ(rec->currentDevice, second);
    const std::string text = "The controller access device has been changed to " + second;
    EXPECT_TRUE(contains(eventTexts(platform::eventlog::EventType::information), text));
    // One failover leaves two events: an information event with the plain text, and a warning that
    // wraps the same text and names the function.
    EXPECT_TRUE(contains(eventTexts(platform::eventlog::EventType::warning),
                         "WARNING:  - " + text + " (ScsiDevOpen())"));
    ScsiDevClose(*rec);

    // With every device gone the walk ends with the device it started from named.
    sub.front->injectFault({FaultKind::DeviceGone, -1, platform::ScsiUnit{0, 1, 0}, std::nullopt});
    EXPECT_EQ(ScsiDevOpen(*rec), nullptr);
    EXPECT_TRUE(contains(eventTexts(platform::eventlog::EventType::warning),
                         "WARNING:  - CreateFile(): device: " + second + ", (ScsiDevOpen())"));
}

TEST(ScsiLayer, WithoutFailoverAFailedOpenStaysSilent) {
    EmulatedSubsystem sub(2);
    auto rec = kxtest::recordFor({sub.commandLun(0), sub.commandLun(1)});
    sub.front->injectFault({FaultKind::DeviceGone, -1, platform::ScsiUnit{0, 0, 0}, std::nullopt});

    agentState().failover = false;  // option F
    // The second device would answer, but with failover off it is not tried, and the record keeps
    // pointing at the first.
    EXPECT_EQ(ScsiDevOpen(*rec), nullptr);
    EXPECT_EQ(rec->currentDevice, sub.commandLun(0));
    // The log has to be empty altogether: without failover the failed open does not even leave a
    // warning.
    EXPECT_TRUE(platform::eventlog::readEvents(platform::eventlog::Log::application).empty());

    // Failover on, but not allowed by the caller (the monitor's access-device sweep).
    agentState().failover = true;
    // The argument can only narrow the agent's setting: false keeps the open on the current device
    // although failover is on.
    EXPECT_EQ(ScsiDevOpen(*rec, false), nullptr);
    EXPECT_EQ(rec->currentDevice, sub.commandLun(0));
}

TEST(ScsiLayer, AReservationConflictFailsOverOnceNotForever) {
    EmulatedSubsystem sub(2);
    const std::string first = sub.commandLun(0), second = sub.commandLun(1);
    auto rec = kxtest::recordFor({first, second});
    sub.front->injectFault({FaultKind::ReservationConflict, -1, platform::ScsiUnit{0, 0, 0}, std::nullopt});

    ASSERT_NE(ScsiDevOpen(*rec), nullptr);
    EXPECT_EQ(rec->currentDevice, second);
    // A reservation is taken as final after a single TEST UNIT READY, unlike a device that is not
    // ready, which is asked again and again.
    EXPECT_EQ(sub.tapOf(0)->count(platform::kOpTestUnitReady), 1);  // no waiting on it
    const std::string reserved = "Device " + first + " is reserved and cannot be statused by torveld.";
    EXPECT_TRUE(contains(eventTexts(platform::eventlog::EventType::information), reserved));
    EXPECT_TRUE(contains(eventTexts(platform::eventlog::EventType::warning),
                         "WARNING:  - " + reserved + " (ScsiTUR())"));
    ScsiDevClose(*rec);

    // The device failed over to keeps serving the subsystem: later opens test it afresh.
    for (int i = 0; i < 3; ++i) {
        // The conflict on the first device must not colour later opens. Each one starts from the
        // second device, finds it free and leaves the reserved flag at 0.
        ASSERT_NE(ScsiDevOpen(*rec), nullptr) << i;
        EXPECT_EQ(rec->currentDevice, second);
        EXPECT_EQ(rec->reservedFlag, 0);
        ScsiDevClose(*rec);
    }
}

TEST(ScsiLayer, ANotReadyDeviceIsWaitedForFiveSecondsThenLeft) {
    kxtest::ManualClockScope clock;
    EmulatedSubsystem sub(2);
    auto rec = kxtest::recordFor({sub.commandLun(0), sub.commandLun(1)});
    sub.front->injectFault({FaultKind::NotReady, -1, platform::ScsiUnit{0, 0, 0}, std::nullopt});
    ASSERT_NE(ScsiDevOpen(*rec), nullptr);
    EXPECT_EQ(rec->currentDevice, sub.commandLun(1));
    EXPECT_EQ(sub.tapOf(0)->count(platform::kOpTestUnitReady), kOpenReadyTries);
    // A wait of 100 ms follows every try, the last one included, so the clock stands at the number
    // of tries times 100. The manual clock lets those seconds pass at once.
    EXPECT_EQ(clock.clock().now(), kOpenReadyTries * 100);
}

TEST(ScsiLayer, DeviceNameForms) {
    EmulatedSubsystem sub(2, 1);
    ASSERT_EQ(sub.registration.names.size(), 2u);
    const std::string port = "Scsi" + std::to_string(sub.registration.port);

    // A port name addresses the unit of the first access-device node.
    auto rec = kxtest::recordFor({port});
    // A port name says nothing about the unit, so the target comes from the record's first device
    // node. Target 1 is the second controller, as its serial number shows.
    rec->devices[0].target = 1;
    ASSERT_NE(ScsiDevOpen(*rec), nullptr);
    InquiryData inq;
    ASSERT_EQ(ScsiInquiry(*rec, inq), kScsiGood);
    EXPECT_EQ(CopyTrimmed(inq + 36, 10), "ZG00000002");
    ScsiDevClose(*rec);

    // Agent names in either case, and physical drives by their listed names.
    std::string lower = sub.commandLun(1);
    // Only the first letter is changed, so the name is in mixed case and must still be recognised.
    lower[0] = 'b';
    for (const std::string& name : {lower, sub.registration.names[0].name}) {
        rec = kxtest::recordFor({name});
        ASSERT_NE(ScsiDevOpen(*rec), nullptr) << name;
        ScsiDevClose(*rec);
    }

    // Names of no known form, a malformed agent name, or one with a port of two digits cannot
    // be opened: without failover that is the end, with it the next device is tried.
    for (const std::string& name : {std::string("tape0"), std::string("BLN"),
                                    "BLN" + std::to_string(sub.registration.port) + ":0x:00:00",
                                    std::string("BLN25:00:00:00")}) {
        // The bad name comes first and a good one second, so one record serves both halves: the
        // open that must fail and the one that must move on.
        rec = kxtest::recordFor({name, sub.commandLun(0)});
        // The log keeps the events of earlier rounds, so silence is shown by an unchanged count
        // and not by an empty log.
        const auto before = platform::eventlog::readEvents(platform::eventlog::Log::application).size();
        EXPECT_EQ(ScsiDevOpen(*rec, false), nullptr) << name;
        EXPECT_EQ(rec->currentDevice, name);
        EXPECT_EQ(platform::eventlog::readEvents(platform::eventlog::Log::application).size(), before) << name;

        ASSERT_NE(ScsiDevOpen(*rec), nullptr) << name;
        EXPECT_EQ(rec->currentDevice, sub.commandLun(0)) << name;
        EXPECT_TRUE(contains(eventTexts(platform::eventlog::EventType::information),
                             "The controller access device has been changed to " + sub.commandLun(0)));
        ScsiDevClose(*rec);
    }
}

TEST(ScsiLayer, WriteBufferDownloadsInChunksAndActivates) {
    EmulatedSubsystem sub(1);
    auto rec = kxtest::recordFor({sub.commandLun(0)});
    ASSERT_NE(ScsiDevOpen(*rec), nullptr);
    // 1300 bytes are two full chunks of 512 and a rest of 276, so the short last chunk is covered.
    const auto image = sim::scsi::makeFirmwareImage("V86A", 1300);
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    // The stream is left at its end here and is not rewound between the two downloads. Both still
    // send the whole image, so ScsiWriteBuffer goes back to the start itself.
    std::fwrite(image.data(), 1, image.size(), f);

    EXPECT_EQ(ScsiWriteBuffer(*rec, f, true), 0);  // a patch is not activated
    // The patch has been sent in full, yet the controller has loaded nothing, because the
    // activating step was left out.
    EXPECT_TRUE(sub.backend->loaded().empty());
    sub.front->injectFault({FaultKind::UnitAttention, 1, std::nullopt, platform::kOpWriteBuffer});
    EXPECT_EQ(ScsiWriteBuffer(*rec, f, false), 0);
    EXPECT_EQ(sub.backend->loaded(), image);
    std::fclose(f);

    std::vector<std::size_t> lengths;
    // WRITE BUFFER carries its length in CDB bytes 6 to 8, high byte first. The closing length of
    // 0 is the request that activates the image, and the patch run has none.
    for (const auto& s : sub.tapOf(0)->seen())
        if (s.cdb[0] == platform::kOpWriteBuffer)
            lengths.push_back((std::size_t{s.cdb[6]} << 16) | (s.cdb[7] << 8) | s.cdb[8]);
    // patch: 512, 512, 276; load: 512 twice (one repeated after UNIT ATTENTION), 512, 276, 0
    EXPECT_EQ(lengths, (std::vector<std::size_t>{512, 512, 276, 512, 512, 512, 276, 0}));
}
