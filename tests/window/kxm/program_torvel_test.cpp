// KxmWindow through the real host agent: torvel in a process of its own serves the emulated
// KXM48 pair (kxsim, also a process). SetupCommunications connects, scans and reports the
// status word; the changes reach the pair (kxsim's command log) under the agent's
// configuration lock, which is free again after each command.
#include <memory>
#include <string>
#include <vector>

#include "platform/viewctl/physical_view_control.h"
#include "tests/protocol/password/passkey_vectors.h"
#include "tests/window/kxm/program_fixture.h"
#include "tests/window/ui/torvel_fixture.h"
#include "window/ui/applet_view.h"
#include "window/ui/ids/security_check_ids.h"

namespace {

namespace ui = platform::ui;

class KxmThroughTorvel : public kxtest::OnKxm<kxtest::ThroughTorvel> {
protected:
    void SetUp() override {
        ThroughTorvel::SetUp();
        agentModelType = 8;
        ASSERT_NO_FATAL_FAILURE(startEmulatorWith(kxsim::defaultKxm48Subsystem(), {"--restart-delay", "0"}));
        ASSERT_NO_FATAL_FAILURE(startAgent());
        ASSERT_NO_FATAL_FAILURE(connectByAutomation());
    }
    kxwin::CAppletView* view() { return dynamic_cast<kxwin::CAppletView*>(frame()->GetActiveView()); }
};

TEST_F(KxmThroughTorvel, SetupCommunicationsConnectsScansAndReportsTheStatusWord) {
    EXPECT_EQ(frame()->text(), "Tessaly for localhost, lab");
    ASSERT_NE(frame()->m_session, nullptr);
    kxwin::CSubsystemModel& model = frame()->m_session->GetModel();
    EXPECT_EQ(model.controllerCount, 2);
    EXPECT_EQ(model.ThisController()->Get("Controller_Family"), "48");
    EXPECT_EQ(model.devices.size(), 12u);
    const auto calls = manager->calls();
    ASSERT_FALSE(calls.empty());
    const std::string report = calls.back().describe();
    EXPECT_EQ(report.rfind("1(\"localhost\", \"lab\", \"", 0), 0u) << report;
    // Eleven places, no end marker.
    EXPECT_EQ(report.size(), std::string("1(\"localhost\", \"lab\", \"00000000000\")").size()) << report;
    EXPECT_EQ(report.find("<EoM>"), std::string::npos) << report;
}

TEST_F(KxmThroughTorvel, ChangesReachThePairAndTheLockGoesBack) {
    std::size_t mark = received().size();
    givePassword();
    selectDevice(5, 1);
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_MAKE_SPARE));
    EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    // torvel hands commands on in lower case.
    EXPECT_EQ(changesSince(mark), (std::vector<std::string>{"add spare disk50100"}));
    expectLockFree();

    view()->PhysicalView()->setCellSelected(platform::viewctl::deviceCell(4, 1), false);
    selectDevice(4, 1);
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_REMOVE_SPARE));
    EXPECT_EQ(changesSince(mark), (std::vector<std::string>{"delete spare disk40100"}));
    expectLockFree();

    user.box(ui::IDYES, "Deleting Virtual Disk D3, continue?");
    ASSERT_EQ(view()->VirtualDiskList().itemText(0, 0), "D3");
    view()->VirtualDiskList().setItemState(0, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_VIRTUAL_DISK_DELETE));
    EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    const auto sent = changesSince(mark);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), "delete d3") << ::testing::PrintToString(sent);
    EXPECT_EQ(frame()->m_session->GetModel().units.size(), 4u);
    expectLockFree();
}

// A fresh installation: Detect Subsystems offers torvel's KXM48 subsystem (the agent's model
// type 8), which the program then connects to.
using FreshKxmThroughTorvel = kxtest::FreshThroughTorvel<kxtest::OnKxm<kxtest::ThroughTorvel>, 8>;

TEST_F(FreshKxmThroughTorvel, DetectSubsystemsOffersTheSubsystem) {
    ASSERT_NO_FATAL_FAILURE(expectDetectedAndConnected("lab,KXM48,"));
}

}  // namespace
