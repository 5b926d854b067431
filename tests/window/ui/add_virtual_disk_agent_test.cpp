// The Add Virtual Disk run through the real host agent: torvel in a process of its own serves
// an emulated controller pair (kxsim, also a process). The wizard holds no configuration lock:
// another client of the agent takes and gives back the lock while the wizard is open; the run
// takes it after Finish, sends the set and the unit, gives it back and rescans once.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "platform/ui/list_view.h"
#include "platform/viewctl/physical_view_control.h"
#include "tests/protocol/password/passkey_vectors.h"
#include "tests/window/ui/torvel_fixture.h"
#include "window/kxr59/kxr59_profile.h"
#include "window/ui/add_virtual_disk_sheet.h"
#include "window/ui/applet_resources.h"
#include "window/ui/applet_view.h"
#include "window/ui/ids/avd_options_ids.h"
#include "window/ui/ids/avd_raid_level_ids.h"
#include "window/ui/ids/security_check_ids.h"

namespace ui = platform::ui;
using namespace kxwin;
using platform::viewctl::deviceCell;

namespace {

class AddVirtualDiskThroughTorvel : public kxtest::ThroughTorvel {
protected:
    // Another modify client takes the agent's lock and gives it back; false when it could
    // not within a few seconds. A client left waiting ends with the agent.
    static bool lockIsFree() {
        auto other = std::make_shared<kxwin::CSubsystemSession>(kxr59Profile(), kxwin::ConnectionType::Agent, "127.0.0.1", "lab");
        if (other->ValidatePassword(kxtest::kPasskeyVectors[0].password, 2) != 1) return false;
        auto granted = std::make_shared<std::promise<bool>>();
        std::future<bool> answer = granted->get_future();
        // The thread lets go of the session before it answers, so that the session closes here,
        // on the test's own clock and thread, not in a detached thread after the fixture is gone.
        std::thread([other, granted]() mutable {
            const bool held = kxwin::CSubsystemSession::LockGranted(other->ObtainAgentConfigLock());
            if (held) other->ReleaseAgentConfigLock();
            other.reset();
            granted->set_value(held);
        }).detach();
        return answer.wait_for(std::chrono::seconds(5)) == std::future_status::ready && answer.get();
    }
};

TEST_F(AddVirtualDiskThroughTorvel, ARaidsetOverThreeFreeDisksTakesTheLockOnlyAfterFinish) {
    ASSERT_NO_FATAL_FAILURE(startAgentOverEmulator());
    ASSERT_TRUE(start({"-n", "localhost", "lab"})) << torvel->output();
    auto* view = dynamic_cast<CAppletView*>(frame()->GetActiveView());
    ASSERT_NE(view, nullptr);
    platform::viewctl::PhysicalViewControl* picture = view->PhysicalView();
    const std::size_t before = received().size();
    std::size_t beforeFinish = 0;
    user.dialog(IDD_SECURITY_CHECK).set(security_check_ids::IDC_PASSWORD, kxtest::kPasskeyVectors[0].password).ok();
    user.dialog("Add Virtual Disk")
        .click(avd_raid_level_ids::IDC_STRIPED_PARITY)
        .next()
        .then([](ui::Dialog& d) {
            ui::ListView& list = d.listView(CAvdSelectDevices::kAvailableList);
            for (const char* name : {"DISK20100", "DISK50100", "DISK60100"}) {
                const int row = list.findItem(name);
                ASSERT_GE(row, 0) << name;
                EXPECT_TRUE(list.userClick(row));
            }
        })
        .then([&](ui::Dialog&) {
            // The chosen disks are highlighted in the main window.
            EXPECT_TRUE(picture->cellSelected(deviceCell(1, 1)));
            EXPECT_TRUE(picture->cellSelected(deviceCell(4, 1)));
            EXPECT_TRUE(picture->cellSelected(deviceCell(5, 1)));
        })
        .next()
        .next()
        .set(avd_options_ids::IDC_NAME, "D10")
        .next()
        .then([&](ui::Dialog&) {
            EXPECT_TRUE(lockIsFree());
            beforeFinish = received().size();
        })
        .finish();
    ASSERT_TRUE(frame()->doCommand(ID_ADD_VIRTUAL_DISK));

    std::vector<std::string> during = received();
    EXPECT_EQ(beforeFinish, before) << "the wizard sent nothing";
    std::vector<std::string> after(during.begin() + static_cast<long>(before), during.end());
    ASSERT_GE(after.size(), 4u);
    EXPECT_EQ(after[0], "add raidset dvgrpr0 disk20100 disk50100 disk60100 policy=best_performance reconstruct=normal");
    EXPECT_EQ(after[1], "initialize dvgrpr0 chunksize=default nosave_configuration");
    EXPECT_EQ(after[2].rfind("add unit d10 dvgrpr0 writeback ", 0), 0u) << after[2];
    EXPECT_EQ(after[3], "sho this");
    EXPECT_EQ(std::count(after.begin(), after.end(), "sho this"), 1);
    EXPECT_TRUE(lockIsFree());

    EXPECT_GE(view->VirtualDiskList().findItem("D10"), 0);
    for (int port : {1, 4, 5}) EXPECT_EQ(picture->cellState(deviceCell(port, 1)), 0x10000) << port;

    app.reset();
    EXPECT_EQ(torvel->stop(), 0);
    EXPECT_EQ(emulator->child->stop(), 0);
}

}  // namespace
