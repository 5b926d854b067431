// Kxm59Window's physical device sheet over direct SCSI against the emulated KXM59 pair: what
// the General page sends for the transfer rate and the local/remote attachment, what the
// emulator holds afterwards, and the sheet that does not open.
#include <functional>

#include "platform/ui/controls.h"
#include "platform/ui/list_controls.h"
#include "platform/ui/list_view.h"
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
        {"local", kxm59::kxm_pd_general_ids::IDC_LOCAL_REMOTE, "LOCAL", {"Set DISK60100 LOCAL"}},
    };
    for (const Case& c : cases) {
        user.dialog("Properties for Physical Device DISK60100")
            .then([](ui::Dialog& d) {
                EXPECT_TRUE(d.findControl(kxm59::kxm_pd_general_ids::IDC_LOCAL_REMOTE)->isVisible());
                EXPECT_TRUE(d.findControl(kxm59::kxm_pd_general_ids::IDC_LOCAL_REMOTE_LABEL)->isVisible());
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
            EXPECT_FALSE(d.findControl(kxm59::kxm_pd_general_ids::IDC_LOCAL_REMOTE)->isVisible());
            EXPECT_FALSE(d.findControl(kxm59::kxm_pd_general_ids::IDC_LOCAL_REMOTE_LABEL)->isVisible());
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

// Transportability is offered only on a device nothing uses. A device without a known rate
// selects no rate, so that applying another change does not send one the user never chose.
TEST_F(Kxm59DeviceSheet, TransportabilityOnAnUnusedDeviceAloneAndNoRateChosenForTheUser) {
    startScsi();
    ASSERT_EQ(device("DISK60100").Get("Device_Transportable"), "disable");
    device("DISK60100").Set("Device_Transfer", "");
    struct Case {
        std::string device;
        bool offered;
    };
    for (const Case& c : std::vector<Case>{{"DISK50000", false}, {"DISK60100", true}}) {
        const kxwin::CDeviceRecord& d = device(c.device);
        user.dialog("Properties for Physical Device " + c.device)
            .then([&](ui::Dialog& dlg) {
                EXPECT_EQ(dlg.findControl(kxm59::kxm_pd_general_ids::IDC_TRANSPORTABLE)->isEnabled(), c.offered)
                    << c.device;
            })
            .cancel();
        open(std::stoi(d.Get("Device_Port")), std::stoi(d.Get("Device_Target")));
        EXPECT_TRUE(user.done()) << user.pending();
    }
    user.dialog("Properties for Physical Device DISK60100")
        .then([](ui::Dialog& dlg) {
            EXPECT_EQ(dlg.combo(kxm59::kxm_pd_general_ids::IDC_TRANSFER_RATE).curSel(), -1);
        })
        .click(kxm59::kxm_pd_general_ids::IDC_TRANSPORTABLE)
        .ok();
    open(6, 1);
    EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    EXPECT_EQ(changesSent(), Texts{"Set DISK60100 transportable"});
}

// A refused change is shown under the family's title; no rescan follows and the page shows
// the model as it was. (The model here takes DISK50000 for unused; the pair knows better.)
TEST_F(Kxm59DeviceSheet, ARefusedChangeIsShownAndThePageShowsTheModelAgain) {
    startScsi();
    device("DISK50000").Set("Device_UsedBy_Num", "0");
    user.dialog("Properties for Physical Device DISK50000")
        .check(kxm59::kxm_pd_general_ids::IDC_TRANSPORTABLE)
        .apply()
        .then([](ui::Dialog& d) {
            EXPECT_EQ(d.button(kxm59::kxm_pd_general_ids::IDC_TRANSPORTABLE).checked(), 0) << d.picture();
        })
        .cancel();
    user.box(ui::IDOK, "in use");
    open(5, 0);
    EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    EXPECT_EQ(ui::Transcript::lastBox()->title, "Controller Settings");
    EXPECT_EQ(kxtest::commandTexts(*pair), Texts{"Set DISK50000 transportable"});  // no rescan
}

// The state, picture and capacity by the device's state; the controller's command LUN shows
// the other list's picture 10 and no capacity, its label emptied too.
TEST_F(Kxm59DeviceSheet, TheGeneralPageShowsTheStateThePictureAndTheCapacity) {
    startScsiWithCommandLun();
    auto* view = dynamic_cast<kxwin::CAppletView*>(frame()->GetActiveView());
    ASSERT_NE(view, nullptr);
    // The controller lists its command LUN without a place; give it one.
    for (kxwin::CDeviceRecord& d : frame()->m_session->GetModel().devices) {
        if (d.Get("Device_Type") != "BLN") continue;
        d.Set("Device_Name_Start", "BLN61500");
        d.Set("Device_Port", "6");
        d.Set("Device_Target", "15");
        d.Set("Device_UsedBy_Num", "1");  // in use: its state code is 0
    }
    struct Case {
        std::string device;
        std::string state;
        const ui::ImageList* images;
        int image;
        bool capacity;
    };
    const std::vector<Case> cases = {
        {"DISK50000", "Good", &view->m_deviceLarge, 0, true},
        {"DISK60100", "Good", &view->m_deviceLarge, 3, true},  // nothing uses it
        {"DISK40100", "Good", &view->m_deviceLarge, 4, true},  // the spare
        {"BLN61500", "Good", &view->m_miscLarge, 10, false},
    };
    for (const Case& c : cases) {
        const kxwin::CDeviceRecord& d = device(c.device);
        user.dialog("Properties for Physical Device " + c.device)
            .then([&](ui::Dialog& dlg) {
                using namespace kxm59::kxm_pd_general_ids;
                EXPECT_EQ(dlg.itemText(IDC_STATE), c.state) << c.device;
                auto* icon = dynamic_cast<ui::StaticText*>(dlg.findControl(IDC_ICON));
                ASSERT_NE(icon, nullptr);
                EXPECT_EQ(icon->iconList(), c.images) << c.device;
                EXPECT_EQ(icon->iconIndex(), c.image) << c.device;
                EXPECT_EQ(dlg.itemText(IDC_CAPACITY).empty(), !c.capacity) << c.device;
                EXPECT_EQ(dlg.itemText(kxm59::kxm_pd_general_ids::IDC_CAPACITY_LABEL), c.capacity ? "Total capacity:" : "")
                    << c.device;
            })
            .cancel();
        open(std::stoi(d.Get("Device_Port")), std::stoi(d.Get("Device_Target")));
        EXPECT_TRUE(user.done()) << user.pending();
    }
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

// Who uses a device, on the pair's own configuration: the rows, the label and each row's
// picture (the set's type + 5 x its state). A count above what the used-by lists hold shows
// the rows the lists have.
TEST_F(Kxm59DeviceSheet, TheMembershipPageListsWhoUsesTheDevice) {
    startScsi();
    struct Row {
        std::string name, state, level;
        int image;
    };
    struct Case {
        std::string device;
        std::string caption;
        std::vector<Row> rows;
        std::function<void()> change = [] {};
    };
    auto setOf = [this](const std::string& name) -> kxwin::CStorageSetRecord& {
        const int s = frame()->GetHelper().FindSet(name);
        EXPECT_GE(s, 0) << name;
        return frame()->m_session->GetModel().storageSets[static_cast<std::size_t>(std::max(s, 0))];
    };
    const std::vector<Case> cases = {
        {"DISK60100", "Not a member of any Virtual Disk:", {}},
        {"DISK40100", "Not a member of any Virtual Disk:", {}},  // the spare set's
        {"DISK50000", "Member of (1) Virtual Disks:", {{"D1", "Good", "RAID1", 1}}},
        // A partitioned raidset: its free space is listed, not counted.
        {"DISK10100", "Member of (1) Virtual Disks:", {{"D2", "Good", "RAID3/5", 4}, {"free", "", "RAID3/5", 4}}},
        // Units straight on the device: a name that is no unit is UNKNOWN.
        {"DISK50100",
         "Member of (3) Virtual Disks:",
         {{"D101", "", "jbod", 5}, {"unassigned", "UNKNOWN", "jbod", 5}, {"free", "UNKNOWN", "jbod", 5}}},
        {"DISK50000", "Member of (1) Virtual Disks:", {{"D1", "Good", "RAID1", 1}},
         [&] { setOf("M2").Set("Set_UsedBy_Num", "4"); }},
        {"DISK50100",
         "Member of (5) Virtual Disks:",
         {{"D101", "", "jbod", 5}, {"unassigned", "UNKNOWN", "jbod", 5}, {"free", "UNKNOWN", "jbod", 5}},
         [&] { device("DISK50100").Set("Device_UsedBy_Num", "5"); }},
    };
    for (const Case& c : cases) {
        c.change();
        const kxwin::CDeviceRecord& d = device(c.device);
        std::vector<Row> shown;
        std::string caption;
        user.dialog("Properties for Physical Device " + c.device)
            .page(1)
            .then([&](ui::Dialog& dlg) {
                ui::ListView& list = dlg.listView(kxwin::pd_member_ids::IDC_LIST);
                for (int i = 0; i < list.itemCount(); ++i)
                    shown.push_back({list.itemText(i, 0), list.itemText(i, 1), list.itemText(i, 2), list.itemImage(i)});
                caption = dlg.itemText(kxwin::pd_member_ids::IDC_CAPTION);
            })
            .cancel();
        open(std::stoi(d.Get("Device_Port")), std::stoi(d.Get("Device_Target")));
        EXPECT_TRUE(user.done()) << user.pending();
        EXPECT_EQ(caption, c.caption) << c.device;
        ASSERT_EQ(shown.size(), c.rows.size()) << c.device;
        for (std::size_t i = 0; i < shown.size(); ++i) {
            EXPECT_EQ(shown[i].name, c.rows[i].name) << c.device << " row " << i;
            EXPECT_EQ(shown[i].state, c.rows[i].state) << c.device << " row " << i;
            EXPECT_EQ(shown[i].level, c.rows[i].level) << c.device << " row " << i;
            EXPECT_EQ(shown[i].image, c.rows[i].image) << c.device << " row " << i;
        }
    }
}

}  // namespace
