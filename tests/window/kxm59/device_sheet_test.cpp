// Kxm59Window's physical device sheet over direct SCSI against the emulated KXM59 pair: what
// the General page sends for the transfer rate and the local/remote attachment, what the
// emulator holds afterwards, and the sheet that does not open.
#include "platform/ui/list_controls.h"
#include "tests/window/kxm59/program_fixture.h"
#include "window/kxm59/ids/kxm_pd_general_ids.h"
#include "window/kxm59/kxm59_device_sheet.h"
#include "window/ui/ids/pd_member_ids.h"

namespace ui = platform::ui;
using Texts = std::vector<std::string>;

namespace {

class Kxm59DeviceSheet : public kxtest::Kxm59Program {
protected:
    void open(int port, int target) { frame()->GetHelper().ShowDeviceProperties(port, target); }
    kxwin::CDeviceRecord& device(const std::string& name) {
        const int d = frame()->GetHelper().FindDevice(name);
        EXPECT_GE(d, 0) << name;
        return frame()->m_session->GetModel().devices[static_cast<std::size_t>(std::max(d, 0))];
    }
};

// DISK60100 (port 6, target 1) runs at 20 MHz and is at the remote site.
TEST_F(Kxm59DeviceSheet, TheGeneralPageSendsOnlyWhatTheUserChangedAndTheEmulatorTakesIt) {
    startScsi();
    ASSERT_EQ(device("DISK60100").Get("Device_Transfer"), "20");
    ASSERT_EQ(device("DISK60100").Get("Device_Local_Remote"), "REMOTE");
    struct Case {
        std::string what;
        int combo;
        std::string choice;
        Texts sent;
    };
    const std::vector<Case> cases = {
        {"the current rate", kxm59::kxm_pd_general_ids::IDC_TRANSFER_RATE, "20 MHz", {}},
        {"10 MHz",
         kxm59::kxm_pd_general_ids::IDC_TRANSFER_RATE,
         "10 MHz",
         {"Set DISK60100 transfer_rate_requested=10MHZ"}},
        {"local", kxm59::CPDgenralPage::kLocalRemote, "LOCAL", {"Set DISK60100 LOCAL"}},
    };
    for (const Case& c : cases) {
        user.dialog("Properties for Physical Device DISK60100")
            .then([](ui::Dialog& d) {
                EXPECT_TRUE(d.findControl(kxm59::CPDgenralPage::kLocalRemote)->isVisible());
                EXPECT_TRUE(d.findControl(kxm59::CPDgenralPage::kLocalRemoteLabel)->isVisible());
            })
            .select(c.combo, c.choice)
            .ok();
        open(6, 1);
        EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
        EXPECT_EQ(changesSent(), c.sent) << c.what;
        pair->clearCommands();
    }
    const kxsim::Subsystem after = pair->snapshot();
    const kxsim::Device* disk = after.findDevice("DISK60100");
    ASSERT_NE(disk, nullptr);
    EXPECT_EQ(disk->transferRate, "10");
    EXPECT_FALSE(disk->remote);
    // The rescanned model shows it.
    EXPECT_EQ(device("DISK60100").Get("Device_Local_Remote"), "LOCAL");
    EXPECT_EQ(device("DISK60100").Get("Device_Transfer"), "10");
}

TEST_F(Kxm59DeviceSheet, AnUnknownLocalRemoteHidesItsListAndAnUnknownPlaceOpensNoSheet) {
    startScsi();
    device("DISK60100").Set("Device_Local_Remote", "");
    user.dialog("Properties for Physical Device DISK60100")
        .then([](ui::Dialog& d) {
            EXPECT_FALSE(d.findControl(kxm59::CPDgenralPage::kLocalRemote)->isVisible());
            EXPECT_FALSE(d.findControl(kxm59::CPDgenralPage::kLocalRemoteLabel)->isVisible());
            EXPECT_EQ(d.itemText(kxm59::kxm_pd_general_ids::IDC_STATE), "Good") << d.picture();
        })
        .cancel();
    open(6, 1);
    EXPECT_TRUE(user.done()) << user.pending();

    user.box(ui::IDOK, "Unknown device.");
    open(6, 9);
    EXPECT_TRUE(user.done()) << user.pending();
    EXPECT_EQ(ui::Transcript::lastBox()->title, "Physical Device Properties");
    EXPECT_TRUE(changesSent().empty());
}

// A mirrorset member of a raid10 lists the raid10's unit.
TEST_F(Kxm59DeviceSheet, AMemberOfARaid10sMirrorsetListsTheRaid10sUnit) {
    startScsi();
    user.dialog("Properties for Physical Device DISK10000")
        .page(1)
        .then([](ui::Dialog& d) {
            ui::ListView& list = d.listView(kxwin::pd_member_ids::IDC_LIST);
            ASSERT_EQ(list.itemCount(), 1) << d.picture();
            EXPECT_EQ(list.itemText(0, 0), "D0");
            EXPECT_EQ(list.itemText(0, 2), "RAID0+1");
            EXPECT_EQ(d.itemText(kxwin::pd_member_ids::IDC_CAPTION), "Member of (1) Virtual Disks:");
        })
        .cancel();
    open(1, 0);
    EXPECT_TRUE(user.done()) << user.pending();
}

}  // namespace
