// KxnWindow through the real host agent: torvel in a process of its own serves the emulated
// KXN37 pair (kxsim, also a process). Detect Subsystems offers the pair by the program's own
// "KXN" value, and the controller sheet's changes reach the pair under the agent's
// configuration lock, which is free again afterwards.
#include <string>
#include <vector>

#include "tests/protocol/password/passkey_vectors.h"
#include "tests/window/kxn/program_fixture.h"
#include "tests/window/ui/torvel_fixture.h"
#include "window/classic/ids/nhostport_ids.h"
#include "window/ui/ids/security_check_ids.h"

namespace {

namespace ui = platform::ui;
namespace kldb = classic::nhostport_ids;

class KxnThroughTorvel : public kxtest::OnKxn<kxtest::ThroughTorvel> {
protected:
    void SetUp() override {
        ThroughTorvel::SetUp();
        // The agent's model type of the KXN37.
        agentModelType = 5;
        ASSERT_NO_FATAL_FAILURE(startEmulatorWith(kxsim::defaultKxn37Subsystem(), {"--restart-delay", "0"}));
        ASSERT_NO_FATAL_FAILURE(startAgent());
    }
};

TEST_F(KxnThroughTorvel, DetectOffersThePairAndTheSheetSendsUnderTheLock) {
    std::vector<std::string> offered;
    user.dialog(kxwin::IDD_CONNECTION_SELECTION).ok();
    user.dialog(kxwin::IDD_CONNECT_NETWORK)
        .set(kxwin::connect_network_ids::IDC_HOST, "localhost")
        .click(kxwin::connect_network_ids::IDC_DETECT)
        .then([&](ui::Dialog& d) {
            ui::ComboBox& list = d.combo(kxwin::connect_network_ids::IDC_SUBSYSTEM);
            for (int i = 0; i < list.count(); ++i) offered.push_back(list.itemText(i));
        })
        .ok();
    ASSERT_TRUE(start({})) << exitCode << ui::Transcript::text();
    ASSERT_EQ(offered.size(), 1u) << ::testing::PrintToString(offered);
    EXPECT_EQ(offered[0].rfind("lab,KXN37", 0), 0u) << offered[0];
    ASSERT_NE(frame()->m_session, nullptr) << ui::Transcript::text();
    EXPECT_EQ(frame()->text(), "Tessaly for localhost, lab");
    EXPECT_EQ(frame()->m_session->GetModel().OtherController()->Get(kxwin::keys::kNodeNameWord1), "KXNC2");

    std::size_t mark = received().size();
    user.dialog("Properties for Controller").page(1).set(kldb::IDC_KLDB_NODE_1, "5").check(kldb::IDC_HOST_PATH_2).ok();
    user.dialog(kxwin::IDD_SECURITY_CHECK)
        .set(kxwin::security_check_ids::IDC_PASSWORD, kxtest::kPasskeyVectors[0].password)
        .ok();
    user.box(ui::IDNO, "WARNING: Controller restart is needed for all your changes to");
    frame()->GetHelper().ShowControllerProperties();
    EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    // torvel hands commands on in lower case.
    EXPECT_EQ(changesSince(mark), (std::vector<std::string>{"set this id=5", "set other path"}));
    expectLockFree();
    EXPECT_EQ(frame()->m_session->GetModel().ThisController()->Get(kxwin::keys::kNodeNameWord5), "5");
}

}  // namespace
