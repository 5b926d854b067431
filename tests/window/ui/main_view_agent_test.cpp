// The main view's changes through the real host agent: torvel in a process of its own serves
// an emulated controller pair (kxsim, also a process) and the window program takes the
// agent's configuration lock around its commands.
#include <gtest/gtest.h>

#include <sstream>

#include "platform/base/paths.h"
#include "platform/base/settings.h"
#include "platform/viewctl/physical_view_control.h"
#include "tests/agent/agent_fixture.h"
#include "tests/agent/agent_process.h"
#include "tests/protocol/password/passkey_vectors.h"
#include "tests/window/ui/applet_fixture.h"
#include "tests/window/ui/torvel_fixture.h"
#include "window/kxr59/kxr59_profile.h"
#include "window/ui/applet_resources.h"
#include "window/ui/applet_view.h"
#include "window/ui/ids/security_check_ids.h"

namespace ui = platform::ui;
using namespace kxwin;
using platform::viewctl::deviceCell;

namespace {

class MainViewThroughTorvel : public kxtest::ThroughTorvel {};

TEST_F(MainViewThroughTorvel, MakeSpareOverTwoFreeCellsHoldsTheLockAndRescansOnce) {
    ASSERT_NO_FATAL_FAILURE(startAgentOverEmulator());
    ASSERT_TRUE(start({"-n", "localhost", "lab"})) << torvel->output();
    auto* view = dynamic_cast<CAppletView*>(frame()->GetActiveView());
    ASSERT_NE(view, nullptr);
    platform::viewctl::PhysicalViewControl* picture = view->PhysicalView();
    picture->setCellSelected(deviceCell(1, 1), true);  // DISK20100
    picture->setCellSelected(deviceCell(4, 1), true);  // DISK50100
    const std::size_t before = received().size();
    user.dialog(IDD_SECURITY_CHECK).set(security_check_ids::IDC_PASSWORD, kxtest::kPasskeyVectors[0].password).ok();
    ASSERT_TRUE(frame()->doCommand(ID_MAKE_SPARE));

    std::vector<std::string> after = received();
    after.erase(after.begin(), after.begin() + static_cast<long>(before));
    ASSERT_GE(after.size(), 3u);
    EXPECT_EQ(after[0], "add spare disk20100");
    EXPECT_EQ(after[1], "add spare disk50100");
    EXPECT_EQ(std::count(after.begin(), after.end(), "sho this"), 1);
    EXPECT_EQ(after[2], "sho this");
    EXPECT_EQ(picture->cellState(deviceCell(1, 1)), 0x10005);
    EXPECT_EQ(picture->cellState(deviceCell(4, 1)), 0x10005);

    // The lock was given back.
    ASSERT_NO_FATAL_FAILURE(expectLockFree());

    app.reset();
    EXPECT_EQ(torvel->stop(), 0);
    EXPECT_EQ(emulator->child->stop(), 0);
}

}  // namespace
