// Kxb59Window's device and virtual disk sheets in the program over the agent against the
// emulated KXB59 pair: what their pages send, what the emulator holds afterwards and what the
// rescanned model shows.
#include <functional>

#include "platform/ui/list_controls.h"
#include "tests/window/kxb59/kxb59_program.h"
#include "window/kxb59/ids/kxb_vd_general_ids.h"
#include "window/kxb59/ids/kxb_vd_settings_ids.h"
#include "window/kxm59/ids/kxm_pd_general_ids.h"
#include "window/ui/ids/pd_general_ids.h"

namespace ui = platform::ui;
using Texts = std::vector<std::string>;
namespace pd_ids = kxm59::kxm_pd_general_ids;

namespace {

class Kxb59DeviceSheet : public kxtest::Kxb59Pages {};

// DISK50000 (port 5, target 0) is free; the family has no local/remote attachment, whatever
// the record holds, and the user cannot reach its list.
TEST_F(Kxb59DeviceSheet, AsynchronousSendsTheTransferRateAndNoLocalRemoteEver) {
    startWith({}, false);
    device("DISK50000").Set("Device_Local_Remote", "REMOTE");
    const std::string before = device("DISK50000").Get("Device_Transfer");
    ASSERT_NE(before, "asynchronous");
    user.dialog("Properties for Physical Device DISK50000")
        .then([](ui::Dialog& d) {
            for (int id : {pd_ids::IDC_LOCAL_REMOTE, pd_ids::IDC_LOCAL_REMOTE_LABEL})
                EXPECT_FALSE(d.findControl(id)->isVisible()) << id;
            EXPECT_EQ(d.itemText(kxwin::pd_general_ids::IDC_STATE), "Available") << d.picture();
        })
        .then([](ui::Dialog& d) { EXPECT_FALSE(d.combo(pd_ids::IDC_LOCAL_REMOTE).userSelectText("LOCAL")); })
        .select(kxwin::pd_general_ids::IDC_TRANSFER_RATE, "asynchronous")
        .ok();
    givePassword();
    frame()->GetHelper().ShowDeviceProperties(5, 0);
    EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    EXPECT_EQ(commands(), Texts{"Set DISK50000 transfer_rate_requested=asynchronous"});
    const kxsim::Subsystem after = pair->snapshot();
    EXPECT_EQ(after.findDevice("DISK50000")->transferRate, "ASYNCHRONOUS");
    EXPECT_EQ(device("DISK50000").Get("Device_Transfer"), "asynchronous");
}

}  // namespace

namespace {

namespace vs = kxb59::kxb_vd_settings_ids;

class Kxb59VirtualDiskSheet : public kxtest::Kxb59Pages {
protected:
    ui::ScriptedUser::Step& settingsOf(const std::string& unit) {
        return user.dialog("Properties for Virtual Disk " + unit).page(1);
    }
    void open(const std::string& unit) {
        frame()->GetHelper().ShowVirtualDiskProperties(unit);
        EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    }
    struct Case {
        std::string what;
        std::function<void(ui::ScriptedUser::Step&)> edit;
        std::string refusal;
        Texts sent;
    };
    // Each case on D1's Settings page, then OK: a refusal keeps the page, else the commands.
    void runCases(const std::vector<Case>& cases) {
        bool asked = false;
        for (const Case& c : cases) {
            auto& step = settingsOf("D1");
            c.edit(step);
            step.ok();
            if (!c.refusal.empty()) {
                user.box(ui::IDOK, c.refusal);
                step.cancel();
            } else if (!asked) {
                givePassword();
                asked = true;
            }
            open("D1");
            if (!c.refusal.empty()) {
                EXPECT_EQ(ui::Transcript::lastBox()->text, c.refusal) << c.what;
                EXPECT_EQ(ui::Transcript::lastBox()->title, "Virtual Disk Settings") << c.what;
            }
            EXPECT_EQ(commands(), c.sent) << c.what;
        }
    }
};

// From "V85B-0" on only the read and write sizes, each 0 to 2048.
TEST_F(Kxb59VirtualDiskSheet, TheReadAndWriteSizesFromV85B0On) {
    startWith([](kxsim::Subsystem& s) {
        for (kxsim::Controller& c : s.controllers) c.firmware = "V85B-0";
    }, false);
    const std::string read = "The maximum read cached transfer value must be between 0 and 2048.";
    runCases({
        {"shown", [](auto& s) {
             s.then([](ui::Dialog& d) {
                 EXPECT_FALSE(d.findControl(vs::IDC_MAX_TRANSFER)->isVisible());
                 EXPECT_TRUE(d.findControl(vs::IDC_MAX_READ_TRANSFER)->isVisible());
                 EXPECT_TRUE(d.findControl(vs::IDC_MAX_WRITE_TRANSFER)->isVisible());
             });
         }, "", {}},
        {"empty read", [](auto& s) { s.set(vs::IDC_MAX_READ_TRANSFER, ""); }, read, {}},
        {"read 2049", [](auto& s) { s.set(vs::IDC_MAX_READ_TRANSFER, "2049"); }, read, {}},
        {"read 64k", [](auto& s) { s.set(vs::IDC_MAX_READ_TRANSFER, "64k"); }, read, {}},
        {"write 2049", [](auto& s) { s.set(vs::IDC_MAX_WRITE_TRANSFER, "2049"); },
         "The maximum write cached transfer value must be between 0 and 2048.", {}},
        {"read 0", [](auto& s) { s.set(vs::IDC_MAX_READ_TRANSFER, "0"); }, "",
         {"set D1 max_read_cached_transfer_size=0"}},
        {"read 2048", [](auto& s) { s.set(vs::IDC_MAX_READ_TRANSFER, "2048"); }, "",
         {"set D1 max_read_cached_transfer_size=2048"}},
    });
    EXPECT_EQ(pair->snapshot().findUnit("D1")->maxReadCached, "2048");
}

// Below "V85B-0" the one size, 1 to 1024.
TEST_F(Kxb59VirtualDiskSheet, TheOneSizeBelowV85B0) {
    startWith({}, false);
    const std::string range = "The maximum cached transfer value must be between 1 and 1024.";
    runCases({
        {"shown", [](auto& s) {
             s.then([](ui::Dialog& d) {
                 EXPECT_TRUE(d.findControl(vs::IDC_MAX_TRANSFER)->isVisible());
                 EXPECT_FALSE(d.findControl(vs::IDC_MAX_READ_TRANSFER)->isVisible());
                 EXPECT_FALSE(d.findControl(vs::IDC_MAX_WRITE_TRANSFER)->isVisible());
             });
         }, "", {}},
        {"0", [](auto& s) { s.set(vs::IDC_MAX_TRANSFER, "0"); }, range, {}},
        {"1025", [](auto& s) { s.set(vs::IDC_MAX_TRANSFER, "1025"); }, range, {}},
    });
}

// Writeback needs the read cache: D1 gets writeback with its read cache on, and turning the
// read cache off beside it is refused without a command.
TEST_F(Kxb59VirtualDiskSheet, WritebackWithTheReadCacheOffIsRefused) {
    startWith({}, false);
    runCases({
        {"writeback", [](auto& s) { s.check(vs::IDC_WRITEBACK); }, "", {"set D1 writeback_cache "}},
        {"read cache off", [](auto& s) { s.uncheck(vs::IDC_READ_CACHE); },
         "Writeback cache cannot be enabled when read cache is disabled.", {}},
    });
    const kxsim::Subsystem now = pair->snapshot();
    const kxsim::Unit* unit = now.findUnit("D1");
    ASSERT_NE(unit, nullptr);
    EXPECT_TRUE(unit->writeback);
    EXPECT_TRUE(unit->readCache);
}

// D1 has READ through port 1 of the other controller; "Read" for port 1 goes to both controllers
// of the dual pair.
TEST_F(Kxb59VirtualDiskSheet, ReadThroughPort1IsSentForBothControllersAndTheRescanShowsIt) {
    startWith({}, false);
    runCases({
        {"read on port 1", [](auto& s) {
             s.then([](ui::Dialog& d) { EXPECT_TRUE(d.findControl(vs::IDC_PORT1_ACCESS)->isVisible()); })
                 .select(vs::IDC_PORT1_ACCESS, "Read");
         }, "", {"set D1 THIS_PORT_1_ACCESS = Read", "set D1 OTHER_PORT_1_ACCESS = Read"}},
    });
    const kxsim::Subsystem now = pair->snapshot();
    const kxsim::Unit* unit = now.findUnit("D1");
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->portAccess[0], "READ");
    EXPECT_EQ(unit->portAccess[2], "READ");
}

// The General page names the unit in its "BRTP Unit Name:" field and shows no target or LUN;
// D0 is preferred by no controller.
TEST_F(Kxb59VirtualDiskSheet, TheGeneralPageShowsTheBrtpUnitNameAndNoLun) {
    startWith({}, false);
    user.dialog("Properties for Virtual Disk D4094")
        .then([](ui::Dialog& d) {
            EXPECT_EQ(d.itemText(kxb59::kxb_vd_general_ids::IDC_UNIT_NAME_LABEL), "BRTP Unit Name:");
            EXPECT_EQ(d.itemText(kxb59::kxb_vd_general_ids::IDC_UNIT_NAME), "D4094");
            for (int id : {kxb59::kxb_vd_general_ids::IDC_LUN_LABEL, kxb59::kxb_vd_general_ids::IDC_LUN,
                           kxb59::kxb_vd_general_ids::IDC_WWID_LABEL, kxb59::kxb_vd_general_ids::IDC_WWID})
                EXPECT_FALSE(d.findControl(id)->isVisible()) << id;
            EXPECT_EQ(d.itemText(kxb59::kxb_vd_general_ids::IDC_CONTROLLER), "No Preferred") << d.picture();
        })
        .cancel();
    open("D4094");
}

// Without the cluster setting the access lists are hidden; a unit on a transportable disk has
// no writeback box.
TEST_F(Kxb59VirtualDiskSheet, NoClusterHidesTheAccessListsAndATransportableDiskTheWritebackBox) {
    startWith([](kxsim::Subsystem& s) {
        for (kxsim::Controller& c : s.controllers) c.multiCluster = false;
        s.findDevice("DISK50100")->transportable = true;
    }, false);
    user.dialog("Properties for Virtual Disk D4094")
        .page(1)
        .then([](ui::Dialog& d) {
            for (int id :
                 {vs::IDC_PORT1_ACCESS, vs::IDC_PORT1_ACCESS_LABEL, vs::IDC_PORT2_ACCESS, vs::IDC_PORT2_ACCESS_LABEL})
                EXPECT_FALSE(d.findControl(id)->isVisible()) << id;
            EXPECT_FALSE(d.findControl(vs::IDC_WRITEBACK)->isVisible());
        })
        .cancel();
    open("D4094");
    EXPECT_EQ(commands(), Texts{});
}

}  // namespace
