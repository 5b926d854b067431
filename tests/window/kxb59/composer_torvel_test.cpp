// Kxb59Window's composers through the real host agent: torvel in a process of its own serves
// kxsim's KXB59 pair (also a process); the commands the pair logged and a rescan through the
// agent show what a host-port apply and a deletion did.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/protocol/password/passkey_vectors.h"
#include "tests/window/kxb59/kxb59_frame.h"
#include "tests/window/ui/torvel_fixture.h"
#include "window/kxb59/kxb59_command.h"
#include "window/kxb59/kxb59_tables.h"

namespace {

using kxwin::CControllerRecord;
using Commands = std::vector<std::string>;

class Kxb59ComposerThroughTorvel : public kxtest::ThroughTorvel {};

TEST_F(Kxb59ComposerThroughTorvel, AHostPortApplyAndADeletionReachThePair) {
    ASSERT_NO_FATAL_FAILURE(startEmulatorWith(kxsim::defaultKxb59Subsystem()));
    ASSERT_NO_FATAL_FAILURE(startAgent());
    auto session = std::make_unique<kxb59::CSubsystemSession>(kxb59::kxb59Profile(), kxwin::ConnectionType::Agent,
                                                              "127.0.0.1", "lab");
    ASSERT_EQ(session->ValidatePassword(kxtest::kPasskeyVectors[0].password, 2), 1) << session->GetErrorTextRaw();
    kxtest::Kxb59Frame frame(std::move(session));
    ASSERT_TRUE(frame.link.Scan()) << torvel->output();
    std::size_t mark = received().size();

    CControllerRecord self(*kxb59::kxb59Layouts().controller), other(*kxb59::kxb59Layouts().controller);
    self.Set("Controller_QL_Node2", "9");
    other.Set("Controller_Max_Nodes", "40");
    user.box(platform::ui::IDNO, std::string(kxb59::CCliCommand::kRestartQuestion));
    kxb59::CHostPortCommands cli(frame);
    EXPECT_EQ(cli.ApplyControllerSettings({&self, &other}, "", nullptr), 1);
    EXPECT_EQ(changesSince(mark), (Commands{"set other port_1_max_nodes=40", "set this port_2_id=9"}));

    // A partitioned unit's deletion rescans the subsystem itself. The agent hands commands on
    // in lower case.
    EXPECT_EQ(cli.DeleteVirtualDisk("D1"), 2);
    EXPECT_EQ(changesSince(mark), (Commands{"delete d1", "destroy_partition r1 partition=1", "delete r1"}));
    const kxwin::CSubsystemModel& model = frame.model();
    EXPECT_LT(frame.helper.FindUnit("D1"), 0);
    EXPECT_LT(frame.helper.FindSet("R1"), 0);
    EXPECT_EQ(model.ThisController()->Get("Controller_QL_Node2"), "9");
    EXPECT_EQ(model.controllers[1]->Get("Controller_Max_Nodes"), "40");
    EXPECT_TRUE(user.done());
}

}  // namespace
