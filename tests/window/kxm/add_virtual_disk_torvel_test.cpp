// KxmWindow's Add Virtual Disk run through the real host agent: torvel in a process of its own
// serves the emulated KXM48 pair (kxsim, also a process). The configuration lock is free
// again after Finish and after Cancel; the new set and unit reach the pair (kxsim's command
// log) and the rescanned model.
#include <string>
#include <vector>

#include "platform/base/ascii_text.h"
#include "tests/protocol/password/passkey_vectors.h"
#include "tests/window/kxm/program_fixture.h"
#include "tests/window/kxm59/wizard_steps.h"
#include "tests/window/ui/torvel_fixture.h"
#include "window/kxm/ids/kxm_avd_options_ids.h"
#include "window/ui/applet_resources.h"
#include "window/ui/ids/security_check_ids.h"

namespace {

namespace ui = platform::ui;
using namespace kxtest::wizard;
using Texts = std::vector<std::string>;

class KxmWizardThroughTorvel : public kxtest::OnKxm<kxtest::ThroughTorvel> {
protected:
    void SetUp() override {
        ThroughTorvel::SetUp();
        agentModelType = 8;
        kxsim::Subsystem s = kxsim::defaultKxm48Subsystem();
        addFreeDisks(s, 3);
        ASSERT_NO_FATAL_FAILURE(startEmulatorWith(s));
        ASSERT_NO_FATAL_FAILURE(startAgent());
        ASSERT_NO_FATAL_FAILURE(connectByAutomation());
        mark = received().size();
        user.dialog(kxwin::IDD_SECURITY_CHECK)
            .set(kxwin::security_check_ids::IDC_PASSWORD, kxtest::kPasskeyVectors[0].password)
            .ok();
    }
    void run() {
        ASSERT_TRUE(frame()->userCommand(kxwin::ID_ADD_VIRTUAL_DISK));
        EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    }
    std::size_t mark = 0;
};

TEST_F(KxmWizardThroughTorvel, ARaid35ReachesThePairTheLockIsFreeAfterAndTheRescannedModelHoldsIt) {
    user.dialog("Add Virtual Disk")
        .click(kRaid35)
        .next()
        .then(choose({"DISK10200", "DISK20200", "DISK30200"}))
        .next()
        .next()
        .click(kxm::kxm_avd_options_ids::IDC_TARGET_0 + 2)
        .click(kxm::kxm_avd_options_ids::IDC_LUN_0 + 1)
        .next()
        .finish();
    run();
    // torvel hands commands on in lower case.
    EXPECT_EQ(changesSince(mark),
              (Texts{"add raidset dvgrpr0 disk10200 disk20200 disk30200 policy=best_performance reconstruct=normal",
                     "initialize dvgrpr0 chunksize=default nosave_configuration",
                     "add unit d201 dvgrpr0  writeback_cache max=32 access_id=all", "set d201 norun", "set d201 run"}));
    ASSERT_NO_FATAL_FAILURE(expectLockFree());
    kxwin::CSubsystemModel& model = frame()->m_session->GetModel();
    EXPECT_GE(frame()->GetHelper().FindSet("DvGrpR0"), 0);
    bool unit = false;
    for (const kxwin::CUnitRecord& u : model.units)
        unit = unit || (u.Get("Unit_Name_Start") == "D201" && platform::iequals(u.Get("Unit_UsedBy"), "DvGrpR0"));
    EXPECT_TRUE(unit);
}

TEST_F(KxmWizardThroughTorvel, CancelSendsNothingAndGivesTheLockBack) {
    user.dialog("Add Virtual Disk")
        .click(kRaid35)
        .next()
        .then(choose({"DISK10200", "DISK20200", "DISK30200"}))
        .next()
        .next()
        .cancel();
    run();
    EXPECT_EQ(changesSince(mark), Texts{});
    ASSERT_NO_FATAL_FAILURE(expectLockFree());
}

}  // namespace
