// The composer through the window program's own connection object: over the emulator's
// maintenance port (pty) and over direct SCSI, as a main frame wires them.
#include <gtest/gtest.h>

#include <memory>

#include "window/kxr59/kxr59_profile.h"
#include "platform/base/settings.h"
#include "platform/scsi/scsi_registry.h"
#include "platform/serial/virtual_serial_line.h"
#include "platform/ui/effects.h"
#include "sim/controller/controller_pair.h"
#include "sim/controller/serial_front.h"
#include "sim/pairscsi/pair_scsi_backend.h"
#include "tests/support/test_support.h"
#include "tests/support/ui_test_user.h"
#include "window/command/cli_command.h"
#include "window/command/session_link.h"

namespace {

using namespace kxwin;
using Commands = std::vector<std::string>;

// A main frame reduced to what the composer reaches through it.
class SessionFrame : public CCommandContext {
public:
    // The link and type are taken from the member session, not from the parameter s, which is
    // already empty after the move. This relies on session being declared before both.
    explicit SessionFrame(std::unique_ptr<kxwin::CSubsystemSession> s)
        : session(std::move(s)), link(*session), type(session->GetType()) {}
    CCommandLink* GetLink() override { return &link; }
    CSubsystemHelper& GetHelper() override { return helper; }
    kxwin::ConnectionType GetConnectionType() override { return type; }
    const ProgramProfile& Profile() override { return kxwin::kxr59Profile(); }
    std::unique_ptr<CStatusDisplay> OpenStatusWindow() override {
        ++statusWindows;
        return std::make_unique<CStatusWindow>();
    }

    std::unique_ptr<kxwin::CSubsystemSession> session;
    CSessionLink link;
    kxwin::ConnectionType type;
    CSubsystemHelper helper{*this};
    int statusWindows = 0;
};

// Runs the composer against the emulator over a real session, with frame() choosing the serial or
// the SCSI route and the pair recording what arrives at the controller.
class ThroughTheSession : public ::testing::Test {
protected:
    void SetUp() override {
        // The window system's record is one per process: start from what this test shows.
        platform::ui::Transcript::clear();
        platform::overrideSetting("KX_SCSI_SG", "off");
        platform::overrideSetting("KX_WAIT_SerialNextText", "150");
        platform::overrideSetting("KX_WAIT_SerialSilence", "50");
        // The reader's start pause is an event wait, which the test clock would hold up.
        platform::overrideSetting("KX_WAIT_SerialReaderStart", "0");
        pair = std::make_shared<kxsim::ControllerPair>(kxsim::defaultKxr59Subsystem());
    }
    void TearDown() override {
        // A test's frame is a local, so its session is gone before this runs. The front is stopped
        // before its line is detached, and the guards cover the route a test did not use.
        if (serial) serial->stop();
        platform::detachVirtualSerialLine("COM7");
        if (scsiPort >= 0) platform::detachScsiPort(scsiPort);
    }
    std::unique_ptr<SessionFrame> frame(kxwin::ConnectionType type) {
        std::unique_ptr<kxwin::CSubsystemSession> s;
        if (type == kxwin::ConnectionType::Serial) {
            serial = std::make_unique<kxsim::SerialFront>(pair, 0);
            // EXPECT is used because an ASSERT cannot return from a function with a result; the
            // code therefore has to cope with going on after a failure.
            EXPECT_TRUE(platform::attachVirtualSerialLine("COM7", serial->startVirtual()));
            s = std::make_unique<kxwin::CSubsystemSession>(kxwin::kxr59Profile(), kxwin::ConnectionType::Serial, "COM7", "9600");
        } else {
            auto front = kxsim::makePairScsiFront(pair);
            auto reg = platform::attachScsiPort(front->port(), {{{0, 0, 0}, true, false}});
            scsiPort = reg.port;
            scsiFront = front;
            EXPECT_FALSE(reg.names.empty());
            // An empty name is passed when no port name was registered, since indexing the empty
            // list would be undefined.
            s = std::make_unique<kxwin::CSubsystemSession>(kxwin::kxr59Profile(), kxwin::ConnectionType::Scsi, reg.names.empty() ? "" : reg.names[0].name, "");
        }
        auto f = std::make_unique<SessionFrame>(std::move(s));
        EXPECT_NE(f->session->Scan(), nullptr) << f->session->GetErrorTextRaw();
        // The scan sent commands of its own; dropping them leaves received() with just what the
        // test causes.
        pair->clearCommands();
        return f;
    }
    Commands received() const {
        Commands out;
        for (const auto& c : pair->commands()) out.push_back(c.text);
        return out;
    }

    // Declared first and so destroyed last, after both fronts that were built on it.
    std::shared_ptr<kxsim::ControllerPair> pair;
    std::unique_ptr<kxsim::SerialFront> serial;
    std::shared_ptr<sim::scsi::ControllerScsiFront> scsiFront;
    int scsiPort = -1;
};

TEST_F(ThroughTheSession, SpareAndRaidsetOnAPartitionOverTheSerialLine) {
    kxtest::ManualClockScope clock;  // the line's silences and bursts on the test clock
    kxtest::TestUser user;
    auto f = frame(kxwin::ConnectionType::Serial);
    CCliCommand cli(*f);
    EXPECT_EQ(cli.MakeSpare("DISK20100"), 1);

    CStorageSetRecord set{*kxwin::kxr59Layouts().storageSet};
    set.Set("Set_Name_Start", "R2");
    set.Set("Set_Type", "raidset");
    set.Set("Set_Member_Num", "3");
    // The members are appended in the order in which they later appear in the add raidset command.
    for (const char* m : {"DISK10200", "DISK50100", "DISK60100"}) set.AppendRow(set.GroupOf("Set_Member_Num"), {m, ""});
    // This row asks for one partition of 10000000 blocks and becomes the create_partition command;
    // the unit then refers to it as partition=1.
    set.AppendRow(set.GroupOf("Set_UsedBy_Num"), {"", "1", "10000000"});
    set.Set("Set_Policy", "NOPOLICY");
    set.Set("Set_Reconstruct", "FAST");
    set.Set("Set_Chunksize", "64");
    f->helper.ReplacePendingStorageSet(set);
    CUnitRecord& unit = f->helper.PendingUnit();
    // In a pending unit the two names are the other way round from a scanned one: the name field
    // holds the set and Unit_Uses the unit, which gives "add unit D20 R2".
    unit.Set("Unit_Name_Start", "R2");
    unit.Set("Unit_Uses", "D20");
    unit.Set("Unit_Writeback_Cache", "WRITEBACK");
    unit.Set("Unit_Read_Cache_Transfer", "64");
    unit.Set("Unit_Write_Cache_Transfer", "64");
    unit.Set("Host_Access", "None");
    // The set has to exist before the unit is put on it, and ASSERT stops the test if either step
    // fails.
    ASSERT_EQ(cli.AddStorageSet(f->helper.PendingStorageSet(), "SAVE_CONFIGURATION", 1), 1);
    ASSERT_EQ(cli.AddUnit(f->helper.PendingUnit(), "raidset"), 1);

    // The comparison covers order and exact text, including the blank at the end of the last
    // command. FAST goes into the add command, while the chunk size of 64 goes to initialize.
    EXPECT_EQ(received(), (Commands{"add spare DISK20100",
                                    "add raidset R2 DISK10200 DISK50100 DISK60100 NOPOLICY reconstruct=FAST",
                                    "initialize R2 chunksize=64 SAVE_CONFIGURATION",
                                    "create_partition R2 blocks=10000000", "sho storage full",
                                    "add unit D20 R2 partition=1 WRITEBACK MAX_READ_CACHED_TRANSFER_SIZE=64 "
                                    "MAX_WRITE_CACHED_TRANSFER_SIZE=64 disable_access_path=ALL "}));
    // The text alone does not show that the controller accepted it, so the resulting state is
    // checked too: disable_access_path=ALL, for example, must leave the access at None.
    kxsim::Subsystem s = pair->snapshot();
    ASSERT_TRUE(s.findUnit("D20"));
    EXPECT_EQ(s.findUnit("D20")->partition, 1);
    EXPECT_EQ(s.findUnit("D20")->access, "None");
    EXPECT_TRUE(s.findUnit("D20")->writeback);
    EXPECT_EQ(s.findSet("R2")->policy, "NOPOLICY");
    EXPECT_TRUE(s.findSet("R2")->saveConfig);
}

TEST_F(ThroughTheSession, RestartOverDirectScsiReadsNoAnswer) {
    kxtest::ManualClockScope clock;
    kxtest::TestUser user;
    auto f = frame(kxwin::ConnectionType::Scsi);
    CCliCommand cli(*f);
    EXPECT_EQ(cli.RestartThis(), 1);
    EXPECT_EQ(f->statusWindows, 1);
    // One call produces two commands: once the restart is sent, the composer goes on to clear the
    // CLI errors.
    EXPECT_EQ(received(), (Commands{"restart this", "clear_errors cli"}));
    EXPECT_TRUE(pair->running(0));

    // A partitioned unit goes with its partition; the set stays for the other one, and the
    // model is read again through the session.
    EXPECT_EQ(cli.DeleteVirtualDisk("D4"), 2);
    // Only a fresh model can lack D4, because the one read in frame() still had it; D3 shares the
    // set R1 and must survive.
    EXPECT_EQ(f->helper.FindUnit("D4"), -1);
    EXPECT_GE(f->helper.FindUnit("D3"), 0);
    // SetUp cleared the transcript, so a box found here could only come from this test.
    EXPECT_TRUE(platform::ui::Transcript::boxes().empty());
}

}  // namespace
