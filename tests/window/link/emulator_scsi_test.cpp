// The direct-SCSI link against the controller emulator's pair, through its SCSI front.
#include <gtest/gtest.h>

#include "platform/scsi/scsi_registry.h"
#include "platform/base/system_error.h"
#include "sim/controller/controller_pair.h"
#include "sim/pairscsi/pair_scsi_backend.h"
#include "tests/window/link/scsi_fixture.h"
#include "window/link/scsi_device.h"
#include "window/session/transport.h"

namespace {
class PairOnScsi : public EmulatedPair {
protected:
    void SetUp() override {
        platform::overrideSetting("KX_SCSI_SG", "off");
        pair = std::make_shared<kxsim::ControllerPair>();
        attachFront(kxsim::makePairScsiFront(pair));
        ASSERT_EQ(dev.Open(drive0), 0) << dev.GetErrorText();
    }
    void setFaults(int slot, const std::function<void(kxsim::Faults&)>& f) {
        kxsim::Faults faults = pair->faults(slot);
        f(faults);
        pair->setFaults(slot, faults);
    }
    kxsim::Controller controller(int slot) { return pair->snapshot().controllers[slot]; }

    std::shared_ptr<kxsim::ControllerPair> pair;
    kxwin::CScsiDevice dev;
};
}  // namespace

// The reply of "sho device full" comes back whole, piece by piece, exactly as the controller
// gives it (the same text its terminal shows).
TEST_F(PairOnScsi, ShowDeviceFullComesBackAsTheControllerAnswersIt) {
    const std::string expected = *pair->execute(0, "sho device full", "test");
    ASSERT_GT(expected.size(), 240u);  // more than one piece
    pair->clearCommands();
    EXPECT_EQ(dev.ExecCli("sho device full\r"), expected);
    auto received = pair->commands();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].text, "sho device full");
    EXPECT_EQ(received[0].front, "scsi");
    EXPECT_GT(spy->seenOp(platform::kOpReceiveDiagnostic).size(), 1u);
    EXPECT_EQ(front->lockPage(0)[2] & 1, 0);
}

TEST_F(PairOnScsi, TheDeviceListShowsBothControllersWithTheirInquiryFields) {
    std::vector<kxwin::ScsiDeviceEntry> list;
    kxwin::CScsiDevice().EnumerateDevices(list);
    ASSERT_EQ(list.size(), 4u);
    for (int slot = 0; slot < 2; ++slot) {
        const kxsim::Controller c = controller(slot);
        const kxwin::ScsiDeviceEntry& e = list[2 + static_cast<size_t>(slot)];
        EXPECT_EQ(e.name, "SCSI" + std::to_string(port) + ": PTL0" + std::to_string(slot) + "0");
        std::string vendor = c.vendorId;
        vendor.resize(8, ' ');
        EXPECT_EQ(e.vendor, vendor);
        EXPECT_EQ(e.product.substr(0, c.model.size()), c.model);
        EXPECT_EQ(e.revision, c.firmware.substr(0, 4));
        EXPECT_EQ(e.field1.substr(0, c.serial.size()), c.serial);
        EXPECT_EQ(e.field2.substr(0, controller(1 - slot).serial.size()), controller(1 - slot).serial);
        EXPECT_EQ(list[static_cast<size_t>(slot)].field1, e.field1);  // the drive names agree
    }
}

TEST_F(PairOnScsi, UnitAttentionTwiceThenGoodSucceeds) {
    setFaults(0, [](auto& f) { f.unitAttention = 2; });
    const platform::Millis t0 = platform::tickCount();
    EXPECT_EQ(dev.testUnitReady(), 0);
    EXPECT_EQ(platform::tickCount() - t0, 2000);
    EXPECT_EQ(dev.GetErrorText(), "Check Condition: Sense key: 06,   ASC: 29,   ASCQ: 00\n");
}

TEST_F(PairOnScsi, ABusyControllerGivesUpAfter49SendsAndTheCommandHasNoReply) {
    setFaults(0, [](auto& f) { f.busy = true; });
    EXPECT_EQ(dev.ExecCli("sho this\r"), "");
    EXPECT_EQ(dev.GetErrorText(), "DeviceIOControl Error: Retries exhausted");
    // The lock page could not even be read, so the command ran its pieces without it.
    EXPECT_EQ(spy->seenOp(platform::kOpSendDiagnostic).size(), 49u);
    EXPECT_TRUE(pair->commands().empty());
}

TEST_F(PairOnScsi, ASerialNumberThatChangesBetweenPiecesIsCaught) {
    setFaults(0, [](auto& f) { f.serialFlips = true; });
    EXPECT_EQ(dev.ExecCli("sho device full\r"), "");
    EXPECT_EQ(dev.GetErrorText(), "Device communication error: a different controller answered");
    EXPECT_EQ(front->lockPage(0)[2] & 1, 0);
}

TEST_F(PairOnScsi, WithoutTheLockPageCommandsRunWithoutTheLock) {
    setFaults(0, [](auto& f) { f.noLockPage = true; });
    static_cast<void>(dev.testUnitReady());  // lets the front learn of the fault, whatever it answers
    spy->forget();
    const std::string expected = *pair->execute(0, "sho this", "test");
    EXPECT_EQ(dev.ExecCli("sho this\r"), expected);
    EXPECT_TRUE(spy->seenOp(platform::kOpModeSelect6).empty());
    EXPECT_EQ(spy->seenOp(platform::kOpModeSense6).size(), 1u);
}

// A controller that went away: the port refuses and the exchange fails with its number.
TEST_F(PairOnScsi, ANotReadyPortFailsTheCommandWithTheSystemError) {
    setFaults(0, [](auto& f) { f.notReady = true; });
    EXPECT_EQ(dev.ExecCli("sho this\r"), "");
    EXPECT_EQ(dev.GetErrorText(), "DeviceIOControl Error:");
    EXPECT_EQ(dev.GetErrorCode(), platform::kErrorNotReady);
}

// A line of the device list names a unit by its port and address: the transport opens the
// port, addresses the unit, starts it, and its commands reach that controller.
TEST_F(PairOnScsi, ADeviceListNameOpensThePortAtTheUnitsAddress) {
    const std::string p = std::to_string(port);
    kxwin::CTransport t(kxwin::ConnectionType::Scsi);
    spy->forget();
    ASSERT_EQ(t.OpenScsi("SCSI" + p + ": PTL010"), 1) << t.GetErrorText();
    auto starts = spy->seenOp(platform::kOpStartStopUnit);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].cdb, (std::vector<std::uint8_t>{0x1B, 0, 0, 0, 1, 0}));
    const std::string expected = *pair->execute(1, "sho this", "test");
    pair->clearCommands();
    EXPECT_EQ(t.Execute("sho this\r").value_or("?"), expected);
    ASSERT_EQ(pair->commands().size(), 1u);
    EXPECT_EQ(pair->commands()[0].slot, 1);
    EXPECT_EQ(t.Close(), 0);

    EXPECT_EQ(t.OpenScsi("SCSI" + p + ": PTL0x"), -1);
    EXPECT_EQ(t.OpenScsi("SCSI9: PTL000"), -1);
    // The text names the port, that nothing serves it and the system's reason.
    EXPECT_EQ(t.GetErrorText(), "SCSI Open Error: \\\\.\\SCSI9: = port 9, which nothing serves (SCSI device map " +
                                    platform::scsiDeviceMapPath() + "): The system cannot find the file specified.");
}
