// KxbWindow through the real host agent: torvel in a process of its own serves the emulated
// KXB37 pair (kxsim, also a process); the changes reach the pair under the agent's
// configuration lock, which is free again after each command.
#include <memory>
#include <string>
#include <vector>

#include "sim/controller/render_kxb37.h"
#include "tests/protocol/password/passkey_vectors.h"
#include "tests/window/classic/program_fixture.h"
#include "tests/window/kxm59/wizard_steps.h"
#include "tests/window/ui/torvel_fixture.h"
#include "platform/ui/list_view.h"
#include "platform/viewctl/physical_view_control.h"
#include "window/classic/classic_app.h"
#include "window/classic/classic_profile.h"
#include "window/classic/ids/bhostport_ids.h"
#include "window/classic/ids/general_ids.h"
#include "window/classic/ids/vd_settings_ids.h"
#include "window/ui/ids/pd_general_ids.h"
#include "window/ui/applet_resources.h"
#include "window/ui/applet_view.h"
#include "window/ui/ids/security_check_ids.h"
#include "window/classic/classic_wizard.h"

namespace {

namespace ui = platform::ui;

class KxbThroughTorvel : public kxtest::OnKxb<kxtest::ThroughTorvel> {
protected:

    void SetUp() override {
        ThroughTorvel::SetUp();
        agentModelType = 6;
        // DISK50100 runs at 10 MHz for the device sheet.
        kxsim::Subsystem s = kxsim::defaultKxb37Subsystem();
        s.findDevice("DISK50100")->transferRate = "10";
        ASSERT_NO_FATAL_FAILURE(startEmulatorWith(s, {"--restart-delay", "0"}));
        ASSERT_NO_FATAL_FAILURE(startAgent());
        ASSERT_NO_FATAL_FAILURE(connectByAutomation());
    }
};

TEST_F(KxbThroughTorvel, SpareCommandsReachThePairAndTheLockGoesBack) {
    EXPECT_EQ(frame()->text(), "Tessaly for localhost, lab");
    EXPECT_EQ(frame()->m_session->GetModel().devices.size(), 12u);
    std::size_t mark = received().size();
    givePassword();
    selectDevice(5, 1);
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_MAKE_SPARE));
    EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    // torvel hands commands on in lower case.
    EXPECT_EQ(changesSince(mark), (std::vector<std::string>{"add spare disk50100"}));
    expectLockFree();

    user.box(ui::IDYES, "Deleting Virtual Disk D3, continue?");
    auto* view = dynamic_cast<kxwin::CAppletView*>(frame()->GetActiveView());
    ASSERT_EQ(view->VirtualDiskList().itemText(0, 0), "D3");
    view->VirtualDiskList().setItemState(0, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_VIRTUAL_DISK_DELETE));
    EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    const auto sent = changesSince(mark);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), "delete d3") << ::testing::PrintToString(sent);
    EXPECT_EQ(frame()->m_session->GetModel().units.size(), 4u);
    expectLockFree();
}

// The controller sheet through the agent: the General and Host Port pages' changes go out
// once, with the host-port chain, under the lock; the pair holds them afterwards.
TEST_F(KxbThroughTorvel, TheControllerSheetSendsTheHostPortChainUnderTheLock) {
    std::size_t mark = received().size();
    user.dialog("Properties for Controller")
        .set(classic::general_ids::IDC_DATE, "17-DEC-2026")
        .set(classic::general_ids::IDC_TIME, "9:15")
        .page(1)
        .set(classic::bhostport_ids::IDC_QVTP, "7")
        .ok();
    givePassword();
    user.box(ui::IDNO, "WARNING: Controller restart is needed for all your changes to");
    frame()->GetHelper().ShowControllerProperties();
    EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    // torvel hands commands on in lower case.
    EXPECT_EQ(changesSince(mark),
              (std::vector<std::string>{"set this time=17-dec-2026:9:15:00", "set this qvtp_allocation_class=7",
                                        "set other qvtp_allocation_class=7"}));
    expectLockFree();
}

// The device sheet of DISK50100 (a double click on its cell) and the virtual disk sheet of D0
// (a double click on its row) send through the agent; kxsim's log has the commands, the
// rescanned model the new values.
TEST_F(KxbThroughTorvel, TheDeviceAndVirtualDiskSheetsSendThroughTheAgent) {
    std::size_t mark = received().size();
    auto* view = dynamic_cast<kxwin::CAppletView*>(frame()->GetActiveView());
    ASSERT_NE(view, nullptr);
    user.dialog("Properties for Physical Device DISK50100").select(kxwin::pd_general_ids::IDC_TRANSFER_RATE, "5 MHz").ok();
    givePassword();
    ASSERT_TRUE(view->PhysicalView()->userDoubleClick(platform::viewctl::deviceCell(4, 1)));
    EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    EXPECT_EQ(changesSince(mark), (std::vector<std::string>{"set disk50100 transfer_rate_requested=5mhz"}));
    kxwin::CSubsystemModel& model = frame()->m_session->GetModel();
    const int d = frame()->GetHelper().FindDevice("DISK50100");
    ASSERT_GE(d, 0);
    EXPECT_EQ(model.devices[static_cast<std::size_t>(d)].Get("Device_Transfer"), "5");

    ui::ListView& list = view->VirtualDiskList();
    int row = 0;
    while (row < list.itemCount() && list.itemText(row, 0) != "D0") ++row;
    ASSERT_LT(row, list.itemCount());
    user.dialog("Properties for Virtual Disk D0")
        .page(1)
        .set(classic::vd_settings_ids::IDC_MAX_TRANSFER, "1025")
        .ok()
        .set(classic::vd_settings_ids::IDC_MAX_TRANSFER, "1024")
        .ok();
    user.box(ui::IDOK, "The maximum cached transfer value must be between 1 and 1024.");
    ASSERT_TRUE(list.userDoubleClick(row));
    EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    // D0 is a RAID 0+1: the apply cycles its member mirrorsets first.
    EXPECT_EQ(changesSince(mark), (std::vector<std::string>{"set mirr_0 norun", "set mirr_0 run", "set mirr_1 norun",
                                                            "set mirr_1 run", "set d0 maximum_cached_transfer=1024"}));
    const int u = frame()->GetHelper().FindUnit("D0");
    ASSERT_GE(u, 0);
    EXPECT_EQ(model.units[static_cast<std::size_t>(u)].Get("Unit_Cache_Transfer"), "1024");
}

// The wizard's RAID 0 over the two free disks reaches the pair between the lock's request and
// its release; a cancelled wizard sends nothing and leaves the lock free.
TEST_F(KxbThroughTorvel, AddVirtualDiskReachesThePairUnderTheLockAndCancelSendsNothing) {
    using namespace kxtest::wizard;
    std::size_t mark = received().size();
    givePassword();
    user.dialog("Add Virtual Disk")
        .click(kRaid0)
        .next()
        .then(choose({"DISK50100", "DISK60100"}))
        .next()
        .next()
        .set(classic::CAvdKXNOptions::kUnitName, "D20")
        .next()
        .finish();
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_ADD_VIRTUAL_DISK));
    EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    EXPECT_EQ(changesSince(mark),
              (std::vector<std::string>{"add stripeset dvgrps0 disk50100 disk60100",
                                        "initialize dvgrps0 chunksize=default nosave_configuration",
                                        "add unit d20 dvgrps0 writeback max=32", "set d20 norun", "set d20 run"}));
    ASSERT_NO_FATAL_FAILURE(expectLockFree());
    auto* view = dynamic_cast<kxwin::CAppletView*>(frame()->GetActiveView());
    ASSERT_NE(view, nullptr);
    EXPECT_GE(view->VirtualDiskList().findItem("D20"), 0);

    user.dialog("Add Virtual Disk").click(kJbod).next().cancel();
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_ADD_VIRTUAL_DISK));
    EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    EXPECT_TRUE(changesSince(mark).empty());
    ASSERT_NO_FATAL_FAILURE(expectLockFree());
}

// A fresh installation: Detect Subsystems offers torvel's KXB37 subsystem (the agent's model
// type 6), which the program then connects to and scans.
using FreshKxbThroughTorvel = kxtest::FreshThroughTorvel<kxtest::OnKxb<kxtest::ThroughTorvel>, 6>;

TEST_F(FreshKxbThroughTorvel, DetectSubsystemsOffersTheSubsystem) {
    ASSERT_NO_FATAL_FAILURE(expectDetectedAndConnected("lab,KXB37,"));
    EXPECT_EQ(frame()->m_session->GetModel().devices.size(), 12u);
}

}  // namespace
