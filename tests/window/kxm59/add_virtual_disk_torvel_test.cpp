// Kxm59Window's Add Virtual Disk run through the real host agent: torvel serves a kxsim process
// holding the KXM59 pair, the program connects through Connect Network, and a RAID 3/5 made
// in the wizard reaches the emulator under the configuration lock, which is free again after.
#include "platform/registry/registry.h"
#include "platform/ui/list_view.h"
#include "tests/protocol/password/passkey_vectors.h"
#include "tests/window/ui/torvel_fixture.h"
#include "window/kxm59/kxm59_app.h"
#include "window/kxm59/kxm59_profile.h"
#include "window/ui/add_virtual_disk_sheet.h"
#include "window/ui/applet_resources.h"
#include "window/ui/applet_view.h"
#include "window/ui/connect_network_dlg.h"
#include "window/ui/ids/connect_network_ids.h"
#include "window/ui/ids/security_check_ids.h"

namespace ui = platform::ui;

namespace {

class Kxm59WizardThroughTorvel : public kxtest::ThroughTorvel {
protected:
    const kxwin::ProgramProfile& profile() const override { return kxm59::kxm59Profile(); }
    std::unique_ptr<kxwin::CAppletApp> makeApp() const override { return std::make_unique<kxm59::CKxm59App>(); }
    std::string programName() const override { return "Kxm59Window"; }
    kxsim::Subsystem baseSubsystem() const override { return kxsim::defaultKxm59Subsystem(); }
};

TEST_F(Kxm59WizardThroughTorvel, ARaidsetOverThreeFreeDisksReachesTheEmulatorAndTheLockIsFreeAfter) {
    kxsim::Subsystem s = kxsim::defaultKxm59Subsystem();
    for (int port = 1; port <= 3; ++port) {
        kxsim::Device d;
        d.name = "DISK" + std::to_string(port) + "0200";
        d.port = port;
        d.target = 2;
        s.devices.push_back(d);
    }
    s.sortDevices();
    agentModelType = 9;
    ASSERT_NO_FATAL_FAILURE(startEmulatorWith(s));
    ASSERT_NO_FATAL_FAILURE(startAgent());
    {
        using namespace platform::registry;
        Key key;
        ASSERT_EQ(Key::create(Root::localMachine, std::string(kxwin::CConnectNetworkDlg::kAppletsKey) + "\\KXM59", key),
                  kRegistryOk);
        ASSERT_EQ(key.writeString("KXM59", "KXM59"), kRegistryOk);
    }
    user.dialog(kxwin::IDD_CONNECTION_SELECTION).ok();
    user.dialog(kxwin::IDD_CONNECT_NETWORK)
        .set(kxwin::connect_network_ids::IDC_HOST, "localhost")
        .click(kxwin::connect_network_ids::IDC_DETECT)
        .ok();
    ASSERT_TRUE(start({})) << ui::Transcript::text() << torvel->output();
    std::size_t mark = received().size();
    user.dialog(kxwin::IDD_SECURITY_CHECK)
        .set(kxwin::security_check_ids::IDC_PASSWORD, kxtest::kPasskeyVectors[0].password)
        .ok();
    user.dialog("Add Virtual Disk")
        .click(kxwin::connect_network_ids::IDC_SUBSYSTEM)
        .next()
        .then([](ui::Dialog& d) {
            ui::ListView& list = d.listView(kxwin::CAvdSelectDevices::kAvailableList);
            for (const char* name : {"DISK10200", "DISK20200", "DISK30200"}) {
                const int row = list.findItem(name);
                ASSERT_GE(row, 0) << name << "\n" << d.picture();
                EXPECT_TRUE(list.userClick(row));
            }
        })
        .next()
        .next()
        .next()
        .finish();
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_ADD_VIRTUAL_DISK));
    EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    const std::vector<std::string> sent = changesSince(mark);
    ASSERT_GE(sent.size(), 3u) << ::testing::PrintToString(sent);
    EXPECT_EQ(sent[0], "add raidset dvgrpr0 disk10200 disk20200 disk30200 policy=best_performance reconstruct=normal");
    EXPECT_EQ(sent[1], "initialize dvgrpr0 chunksize=default nosave_configuration");
    EXPECT_EQ(sent[2].rfind("add unit d3 dvgrpr0 ", 0), 0u) << sent[2];
    ASSERT_NO_FATAL_FAILURE(expectLockFree());
    auto* view = dynamic_cast<kxwin::CAppletView*>(frame()->GetActiveView());
    ASSERT_NE(view, nullptr);
    EXPECT_GE(view->VirtualDiskList().findItem("D3"), 0);

    app.reset();
    EXPECT_EQ(torvel->stop(), 0);
    EXPECT_EQ(emulator->child->stop(), 0);
}

}  // namespace
