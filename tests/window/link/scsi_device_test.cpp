#include <gtest/gtest.h>

#include <sstream>

#include "platform/scsi/scsi_registry.h"
#include "platform/base/settings.h"
#include "platform/base/system_error.h"
#include "tests/window/link/scsi_fixture.h"
#include "window/link/scsi_device.h"

using sim::scsi::FaultKind;
using sim::scsi::ScsiFault;

namespace {
std::string longReply(size_t lines) {
    std::string s;
    for (size_t i = 0; i < lines; ++i)
        s += "DISK" + std::to_string(10000 + i * 100) + "  disk  " + std::to_string(i) +
             " 0 0  RZ1CB-CS  0844  D101\r\n";
    return s;
}
}  // namespace

using ScsiDeviceTest = EmulatedPair;

TEST(ScsiDevicePadding, CommandsArePaddedToTwoMoreThanAMultipleOfFour) {
    struct Case {
        std::string in;
        size_t out;
    } cases[] = {{"sho\r", 6}, {"show\r", 6}, {"show \r", 6}, {"show t\r", 10},
                 {"sho this\r", 10}, {"sho device full\r", 18}};
    for (const auto& c : cases) {
        std::string s = c.in;
        EXPECT_TRUE(kxwin::CScsiDevice::PadCommand(s)) << c.in;
        EXPECT_EQ(s.size(), c.out) << c.in;
        EXPECT_EQ(s.substr(0, c.in.size()), c.in);
        EXPECT_EQ(s.find_first_not_of('\n', c.in.size()), std::string::npos);
    }
    std::string tooLong(kxwin::CScsiDevice::kMaxCommandText + 1, 'x');
    EXPECT_FALSE(kxwin::CScsiDevice::PadCommand(tooLong));
}

TEST_F(ScsiDeviceTest, OpensByNameOrPortAddressAndReadsTheInquiryText) {
    kxwin::CScsiDevice d;
    ASSERT_EQ(d.Open(drive1), 0) << d.GetErrorText();
    EXPECT_EQ(d.GetPath(), port);  // the port number stands in the path place
    EXPECT_EQ(d.GetTarget(), 1);
    std::string text;
    ASSERT_EQ(d.Inquiry(text), 0);
    EXPECT_EQ(text.substr(0, 8), "QTV     ");
    EXPECT_EQ(text.substr(8, 16), "KXR59           ");
    EXPECT_EQ(text.substr(24, 4), "V85Z");
    EXPECT_EQ(text.substr(28, 10), "ZG80900611");
    EXPECT_EQ(d.Close(), 0);

    EXPECT_EQ(d.Open("Scsi" + std::to_string(port) + ":"), -2);
    EXPECT_EQ(d.GetErrorText(), "DeviceIOControl Error: Getting SCSI address");
    EXPECT_EQ(d.Open("PhysicalDrive9"), -1);
    EXPECT_EQ(d.GetErrorText(), "SCSI Open Error: \\\\.\\PhysicalDrive9 is no name of the SCSI device map " +
                                    platform::scsiDeviceMapPath() +
                                    " (nor ScsiN:, BLNp:b:t:l or a /dev/sg path): The system cannot find the file specified.");
    EXPECT_EQ(d.GetErrorCode(), platform::kErrorFileNotFound);
    EXPECT_EQ(d.Open(std::string(80, 'x')), -1);  // cannot be named in the open buffer
    EXPECT_EQ(d.GetErrorText(), "SCSI Open Error: \\\\.\\" + std::string(36, 'x') +
                                    "...: the name is longer than the system takes: The parameter is incorrect.");

    ASSERT_EQ(d.OpenByAddress("\\\\.\\Scsi" + std::to_string(port) + ":", 0, 0, 0), 0);
    ASSERT_EQ(d.Inquiry(text), 0);
    EXPECT_EQ(text.substr(28, 10), "ZG80900583");
    d.Close();
    EXPECT_EQ(d.testUnitReady(), kxwin::CScsiDevice::kInvalidHandle);
    EXPECT_EQ(d.GetErrorText(), "Invalid file handle");
}

// UNIT ATTENTION is retried after a second: twice, then GOOD, succeeds after 2 s with the
// check-condition text kept.
TEST_F(ScsiDeviceTest, UnitAttentionIsRetriedEverySecond) {
    kxwin::CScsiDevice d;
    ASSERT_EQ(d.Open(drive0), 0);
    front->injectFault({FaultKind::UnitAttention, 2, std::nullopt, platform::kOpTestUnitReady});
    platform::Millis t0 = platform::tickCount();
    EXPECT_EQ(d.testUnitReady(), 0);
    EXPECT_EQ(platform::tickCount() - t0, 2000);
    EXPECT_EQ(spy->seenOp(platform::kOpTestUnitReady).size(), 3u);
    EXPECT_EQ(d.GetErrorText(), "Check Condition: Sense key: 06,   ASC: 29,   ASCQ: 00\n");
}

TEST_F(ScsiDeviceTest, ADeviceThatNeverAnswersGoodGivesUpAfter49Sends) {
    kxwin::CScsiDevice d;
    ASSERT_EQ(d.Open(drive0), 0);
    front->injectFault({FaultKind::Busy, -1, std::nullopt, platform::kOpTestUnitReady});
    platform::Millis t0 = platform::tickCount();
    EXPECT_EQ(d.testUnitReady(), kxwin::CScsiDevice::kFailed);
    EXPECT_EQ(spy->seenOp(platform::kOpTestUnitReady).size(), 49u);
    EXPECT_EQ(platform::tickCount() - t0, 48 * 1000);
    EXPECT_EQ(d.GetErrorText(), "DeviceIOControl Error: Retries exhausted");
    EXPECT_EQ(d.GetErrorCode(), 0);
    EXPECT_EQ(d.GetScsiStatus(), platform::kScsiBusy);
}

TEST_F(ScsiDeviceTest, OtherCheckConditionsAndRefusalsEndAtOnce) {
    kxwin::CScsiDevice d;
    ASSERT_EQ(d.Open(drive0), 0);
    front->injectFault({FaultKind::NotReady, 1, std::nullopt, platform::kOpTestUnitReady});
    EXPECT_EQ(d.testUnitReady(), kxwin::CScsiDevice::kFailed);
    EXPECT_EQ(d.GetErrorText(), "Check Condition: Sense key: 02,   ASC: 04,   ASCQ: 01\n");
    EXPECT_EQ(d.GetSense()[12], 0x04);

    spy->before = [](const platform::ScsiRequest&) -> std::optional<platform::ScsiResult> {
        return platform::ScsiResult::check(platform::kSenseIllegalRequest, 0x84, 0x00);
    };
    EXPECT_EQ(d.StartUnit(), kxwin::CScsiDevice::kFailed);
    EXPECT_EQ(d.GetErrorText(), "Check Condition: Sense key: 05,   ASC: 84,   ASCQ: 00\n");
    spy->before = nullptr;

    front->injectFault({FaultKind::PortRefuses, 1, std::nullopt, platform::kOpTestUnitReady});
    EXPECT_EQ(d.testUnitReady(), kxwin::CScsiDevice::kRefused);
    EXPECT_EQ(d.GetErrorText(), "DeviceIOControl Error:");
    EXPECT_EQ(d.GetErrorCode(), platform::kErrorNotReady);
    EXPECT_EQ(spy->seenOp(platform::kOpTestUnitReady).size(), 2u);  // neither was retried
}

// The command goes out in one padded page; the reply comes back piece by piece and is
// joined; the pause the controller asks for is kept after each piece.
TEST_F(ScsiDeviceTest, CliReplyIsCollectedPieceByPiece) {
    const std::string reply = longReply(40);  // several pieces of 240 bytes
    canned().replies["sho device full"] = reply;
    setOptions([](auto& o) { o.piecePause = 2; });
    kxwin::CScsiDevice d;
    ASSERT_EQ(d.Open(drive0), 0);
    platform::Millis t0 = platform::tickCount();
    EXPECT_EQ(d.ExecCli("sho device full\r"), reply);
    const size_t pieces = (reply.size() + 239) / 240;
    EXPECT_EQ(platform::tickCount() - t0, static_cast<platform::Millis>(pieces) * 200);
    EXPECT_EQ(front->cliCommands(), std::vector<std::string>{"sho device full"});

    auto sends = spy->seenOp(platform::kOpSendDiagnostic);
    ASSERT_EQ(sends.size(), pieces);
    // The command page: "sho device full\r" (16 bytes) padded to 18, page length 20, 24 sent.
    const auto& cmd = sends[0];
    EXPECT_EQ(cmd.cdb, (std::vector<std::uint8_t>{0x1D, 0x10, 0, 0, 24, 0}));
    ASSERT_EQ(cmd.dataOut.size(), 24u);
    EXPECT_EQ(cmd.dataOut[0], 0x80);
    EXPECT_EQ((cmd.dataOut[2] << 8) | cmd.dataOut[3], 20);
    EXPECT_EQ(cmd.dataOut[4], 2);
    EXPECT_EQ(std::string(cmd.dataOut.begin() + 6, cmd.dataOut.end()), "sho device full\r\n\n");
    for (size_t i = 1; i < sends.size(); ++i)
        EXPECT_EQ(sends[i].dataOut, (std::vector<std::uint8_t>{0x80, 0, 0, 2, 1, 0, 0, 0}));
    for (const auto& r : spy->seenOp(platform::kOpReceiveDiagnostic))
        EXPECT_EQ(r.cdb, (std::vector<std::uint8_t>{0x1C, 0, 0, 0x01, 0x10, 0}));
}

// A reply that is not ready yet comes as empty pieces (page length 2) with a pause; they
// add nothing, and the last piece ends the reply even when it is empty.
TEST_F(ScsiDeviceTest, EmptyPiecesAddNothing) {
    canned().replies["sho this"] = "Controller:\r\n";
    canned().replies["clear_errors cli"] = "";
    setOptions([](auto& o) { o.replyDelay = 1500; });
    kxwin::CScsiDevice d;
    ASSERT_EQ(d.Open(drive0), 0);
    EXPECT_EQ(d.ExecCli("sho this\r"), "Controller:\r\n");
    EXPECT_GE(spy->seenOp(platform::kOpReceiveDiagnostic).size(), 15u);
    EXPECT_EQ(d.ExecCli("clear_errors cli\r"), "");
}

// A reply longer than the room it starts with comes whole; one past the reply bound fails
// the command with its reason and gives the lock back, and is never handed on cut.
TEST_F(ScsiDeviceTest, AReplyLargerThanItsStartingRoomComesWholeAndOnePastTheBoundFails) {
    std::string big = longReply(3000);
    ASSERT_GT(big.size(), kxwin::CScsiDevice::kReplyBufferSize);
    canned().replies["sho unit full"] = big;
    kxwin::CScsiDevice d;
    ASSERT_EQ(d.Open(drive0), 0);
    EXPECT_TRUE(d.ExecCli("sho unit full\r") == big);
    EXPECT_EQ(front->lockPage(0)[2] & 1, 0);

    platform::overrideSetting(platform::kReplyBoundSetting, std::to_string(big.size() - 1));
    EXPECT_EQ(d.ExecCli("sho unit full\r"), "");
    EXPECT_EQ(d.GetErrorText(), "Device communication error: the reply is longer than " +
                                    std::to_string(big.size() - 1) + " bytes");
    EXPECT_EQ(front->lockPage(0)[2] & 1, 0);  // the lock was given back
    canned().replies["sho this"] = "Controller:\r\n";
    EXPECT_EQ(d.ExecCli("sho this\r"), "Controller:\r\n");
    platform::clearSettingOverrides();
}

// The access path leading to another controller in the middle of a reply is caught.
TEST_F(ScsiDeviceTest, AChangedSerialNumberBetweenPiecesEndsTheReply) {
    canned().replies["sho device full"] = longReply(20);
    front->injectFault({FaultKind::SerialChanges, 1, std::nullopt, std::nullopt,
                        platform::kErrorNotReady, 1});
    kxwin::CScsiDevice d;
    ASSERT_EQ(d.Open(drive0), 0);
    EXPECT_EQ(d.ExecCli("sho device full\r"), "");
    EXPECT_EQ(d.GetErrorText(), "Device communication error: a different controller answered");
    EXPECT_EQ(front->lockPage(0)[2] & 1, 0);  // the lock was given back
}

TEST_F(ScsiDeviceTest, AFailedPieceEndsTheExchangeWithTheRequestsErrorAndFreesTheLock) {
    canned().replies["sho device full"] = longReply(20);
    kxwin::CScsiDevice d;
    ASSERT_EQ(d.Open(drive0), 0);
    front->injectFault({FaultKind::NotReady, 1, std::nullopt, platform::kOpReceiveDiagnostic});
    EXPECT_EQ(d.ExecCli("sho device full\r"), "");
    EXPECT_EQ(d.GetErrorText(), "Check Condition: Sense key: 02,   ASC: 04,   ASCQ: 01\n");
    EXPECT_EQ(front->lockPage(0)[2] & 1, 0);

    std::string tooLong(300, 'x');
    EXPECT_EQ(d.ExecCli(tooLong + "\r"), "");
    EXPECT_EQ(d.GetErrorText(), "CLI command too long for the diagnostic page");
}

TEST_F(ScsiDeviceTest, SendCliSendsTheCommandPageOnlyUnderTheLock) {
    kxwin::CScsiDevice d;
    ASSERT_EQ(d.Open(drive0), 0);
    d.SendCli("restart other\r");
    EXPECT_EQ(front->cliCommands(), std::vector<std::string>{"restart other"});
    EXPECT_TRUE(spy->seenOp(platform::kOpReceiveDiagnostic).empty());
    auto selects = spy->seenOp(platform::kOpModeSelect6);
    ASSERT_EQ(selects.size(), 2u);  // take and give back
    EXPECT_EQ(selects[0].dataOut[4 + 2] & 1, 1);
    EXPECT_EQ(selects[1].dataOut[4 + 2] & 1, 0);
}

TEST_F(ScsiDeviceTest, WriteBufferSendsPiecesOf512AndAClosingWrite) {
    std::vector<std::uint8_t> image = sim::scsi::makeFirmwareImage("V86P", 1000);
    std::stringstream file(std::string(image.begin(), image.end()));
    file.seekg(700);  // the transfer starts from the beginning whatever the position
    kxwin::CScsiDevice d;
    ASSERT_EQ(d.Open(drive0), 0);
    EXPECT_EQ(d.WriteBuffer(file, 0), 0);
    auto writes = spy->seenOp(platform::kOpWriteBuffer);
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[0].cdb, (std::vector<std::uint8_t>{0x3B, 5, 0, 0, 0, 0, 0, 0x02, 0x00, 0}));
    EXPECT_EQ(writes[1].cdb, (std::vector<std::uint8_t>{0x3B, 5, 0, 0, 0x02, 0, 0, 0x01, 0xE8, 0}));
    EXPECT_EQ(writes[2].cdb, (std::vector<std::uint8_t>{0x3B, 5, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(writes[1].dataOut.size(), 488u);
    EXPECT_EQ(canned().loaded, image);
}

// A failing piece comes back at once whatever the buffer id: a closing write after it would
// commit the cut image.
TEST_F(ScsiDeviceTest, AFailedWriteBufferPiece) {
    std::string data(1500, 'a');
    kxwin::CScsiDevice d;
    ASSERT_EQ(d.Open(drive0), 0);
    for (std::uint8_t id : {0, 3}) {
        spy->forget();
        int n = 0;
        spy->before = [&n](const platform::ScsiRequest& r) -> std::optional<platform::ScsiResult> {
            if (r.cdb[0] == platform::kOpWriteBuffer && ++n == 2)
                return platform::ScsiResult::check(platform::kSenseHardwareError, 0x44, 0);
            if (r.cdb[0] == platform::kOpWriteBuffer) return platform::ScsiResult::goodWith(0);
            return std::nullopt;
        };
        std::stringstream file(data);
        EXPECT_EQ(d.WriteBuffer(file, id), kxwin::CScsiDevice::kFailed);
        EXPECT_EQ(spy->seenOp(platform::kOpWriteBuffer).size(), 2u);
    }
    spy->before = nullptr;
}

// The list: the pair's two named drives, then both controllers found on the port, each
// with its inquiry parts.
TEST_F(ScsiDeviceTest, EnumerationListsTheEmulatedControllers) {
    std::vector<kxwin::ScsiDeviceEntry> list;
    kxwin::CScsiDevice().EnumerateDevices(list);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].name, drive0);
    EXPECT_EQ(list[0].kind, 2);
    EXPECT_EQ(list[1].name, drive1);
    const std::string p = std::to_string(port);
    EXPECT_EQ(list[2].name, "SCSI" + p + ": PTL000");
    EXPECT_EQ(list[3].name, "SCSI" + p + ": PTL010");
    for (size_t i = 2; i < 4; ++i) {
        EXPECT_EQ(list[i].kind, 0);
        EXPECT_EQ(list[i].claimed, 0);  // command LUNs are not claimed by a class driver
        EXPECT_EQ(list[i].target, static_cast<int>(i - 2));
    }
    const kxwin::ScsiDeviceEntry& e = list[3];
    EXPECT_EQ(e.vendor, "QTV     ");
    EXPECT_EQ(e.product, "KXR59           ");
    EXPECT_EQ(e.revision, "V85Z");
    EXPECT_EQ(e.field1, "ZG80900611");
    EXPECT_EQ(e.field2, "ZG80900583");
    EXPECT_EQ(e.inquiry.substr(0, 48), e.vendor + e.product + e.revision + e.field1 + e.field2);

    // A name list too long for the query's buffer lists nothing.
    std::vector<kxwin::ScsiDeviceEntry> none;
    kxwin::CScsiDevice().EnumerateDevices(none, 8);
    EXPECT_TRUE(none.empty());
}

// Two physical drive names for one unit are listed once; the port's units are listed even
// when they repeat a drive.
TEST_F(ScsiDeviceTest, PhysicalDrivesWithTheSameAddressAreListedOnce) {
    auto reg = platform::attachScsiPort(spy, {{{0, 0, 0}, true, false}, {{0, 0, 0}, true, false}});
    std::vector<kxwin::ScsiDeviceEntry> list;
    kxwin::CScsiDevice().EnumerateDevices(list);
    platform::detachScsiPort(reg.port);
    int drivesOfSecondPort = 0, portUnits = 0;
    for (const auto& e : list) {
        if (e.kind == 2 && e.path == reg.port) ++drivesOfSecondPort;
        if (e.kind == 0) ++portUnits;
    }
    EXPECT_EQ(drivesOfSecondPort, 1);
    EXPECT_EQ(portUnits, 4);
    EXPECT_TRUE(kxwin::CScsiDevice::IsInList(list[0], list));
}
