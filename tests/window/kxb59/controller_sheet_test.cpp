// Kxb59Window's controller sheet in the program over the agent against the emulated KXB59
// pair: which page sends, what its pages refuse, what the maximum-hosts field shows and sends,
// a failed apply, and what the pair holds afterwards.
#include <functional>
#include <utility>
#include <vector>

#include "platform/ui/effects.h"
#include "platform/ui/property_sheet.h"
#include "platform/viewctl/physical_view_control.h"
#include "tests/window/kxb59/kxb59_program.h"
#include "tests/window/session/emulated_subsystem.h"
#include "window/kxb59/ids/kxb_general_ids.h"
#include "window/kxb59/ids/kxb_host_port_ids.h"
#include "window/kxb59/kxb59_controller_sheet.h"
#include "window/kxm59/ids/kxm_cache_ids.h"
#include "window/ui/applet_resources.h"
#include "window/ui/applet_view.h"

namespace ui = platform::ui;
using Texts = std::vector<std::string>;

namespace {

constexpr const char* kSheet = "Properties for Controller";
constexpr const char* kRestart = "WARNING: Controller restart is needed for all your changes";

class Kxb59ControllerSheet : public kxtest::Kxb59Pages {
protected:
    void open() {
        frame()->GetHelper().ShowControllerProperties();
        EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    }
    int requestsLike(const Texts& requests, const std::string& prefix) {
        return static_cast<int>(std::count_if(requests.begin(), requests.end(),
                                              [&](const std::string& r) { return r.rfind(prefix, 0) == 0; }));
    }
    int scans() {
        const Texts all = kxtest::commandTexts(*pair);
        return static_cast<int>(std::count(all.begin(), all.end(), "sho this"));
    }
    const kxwin::CControllerRecord& self() { return *model().ThisController(); }
    static kxb59::controllerSheet& sheetOf(ui::Dialog& d) { return dynamic_cast<kxb59::controllerSheet&>(d); }
    // The edit records hold nothing the user changed.
    static void expectNoEdits(ui::Dialog& d, const std::string& what) {
        for (const kxwin::CControllerRecord* r : {&sheetOf(d).ThisRecord(), &sheetOf(d).OtherRecord()})
            for (const char* field : {"Controller_Time", "Controller_QL_Node", "Controller_BRTP_Allo_Class",
                                      "Controller_QVTP_Allo_Class", "Controller_Max_Hosts", "Controller_Cache_Timer"})
                EXPECT_EQ(r->Get(field), "") << what << " " << field;
    }
};

// Properties on the controller cell opens the sheet. Every page is shown and changed; only the
// Cache page, the last one, sends: one lock, each command once, one rescan.
TEST_F(Kxb59ControllerSheet, FromTheControllerCellAllFourPagesSendOnceFromTheCachePage) {
    startWith({}, false);
    user.menu(kxwin::ID_CONTEXT_PROPERTIES);
    user.dialog(kSheet)
        .then([](ui::Dialog& d) {
            EXPECT_EQ(d.itemText(kxb59::kxb_general_ids::IDC_HEADING_1), "Top controller:");
            EXPECT_EQ(d.itemText(kxb59::kxb_general_ids::IDC_CONFIGURED_FOR), "dual-redundancy");
            EXPECT_EQ(d.itemText(kxb59::kxb_general_ids::IDC_SERIAL_NUMBER_1), "ZG80300411");
            EXPECT_EQ(d.itemText(kxb59::kxb_general_ids::IDC_SERIAL_NUMBER_2), "ZG80300408");
            EXPECT_FALSE(d.findControl(kxb59::kxb_general_ids::IDC_CLUSTER)->isVisible());
        })
        .set(kxb59::kxb_general_ids::IDC_TIME, "10:24:00")
        .set(kxb59::kxb_general_ids::IDC_DATE, "17-DEC-2026")
        .page(1)
        .then([](ui::Dialog& d) {
            EXPECT_EQ(d.itemText(kxb59::kxb_host_port_ids::IDC_P1_NODE_NAME_1), "KXBA1");
            EXPECT_EQ(d.itemText(kxb59::kxb_host_port_ids::IDC_P1_NODE_NAME_2), "KXBB1");
            EXPECT_EQ(d.itemText(kxb59::kxb_host_port_ids::IDC_P1_QL_NODE_1), "4");
            EXPECT_EQ(d.itemText(kxb59::kxb_host_port_ids::IDC_P1_QL_NODE_2), "5");
            EXPECT_EQ(d.combo(kxb59::kxb_host_port_ids::IDC_P1_MAX_NODES_1).text(), "32");
            EXPECT_EQ(d.itemText(kxb59::kxb_host_port_ids::IDC_P1_MAX_HOSTS), "16");
            EXPECT_EQ(d.button(kxb59::kxb_host_port_ids::IDC_P1_PATH_A_1).checked(), 1);
            EXPECT_EQ(d.button(kxb59::kxb_host_port_ids::IDC_P1_PACKET_4K_1).checked(), 1);
            for (int id : {kxb59::kxb_host_port_ids::IDC_P1_BRTP_2, kxb59::kxb_host_port_ids::IDC_P1_QVTP_2,
                           kxb59::kxb_host_port_ids::IDC_P1_HEADING_2, kxb59::kxb_host_port_ids::IDC_P1_PATH_A_2})
                EXPECT_TRUE(d.findControl(id)->isVisible()) << id;
        })
        .set(kxb59::kxb_host_port_ids::IDC_P1_QL_NODE_1, "9")
        .page(2)
        .then([](ui::Dialog& d) {
            EXPECT_EQ(d.itemText(kxb59::kxb_host_port_ids::IDC_P2_NODE_NAME_1), "KXBA2");
            EXPECT_EQ(d.button(kxb59::kxb_host_port_ids::IDC_P2_PATH_B_1).checked(), 0);
            EXPECT_EQ(d.itemText(kxb59::kxb_host_port_ids::IDC_P2_MAX_HOSTS), "8");
        })
        .uncheck(kxb59::kxb_host_port_ids::IDC_P2_PATH_A_2)
        .page(3)
        .set(kxm59::kxm_cache_ids::IDC_FLUSH_TIMER_1, "30")
        .ok();
    givePassword();
    user.box(ui::IDOK, std::string(kxb59::CBHostportPage::kPathWarning));
    user.box(ui::IDNO, kRestart);
    auto* view = dynamic_cast<kxwin::CAppletView*>(frame()->GetActiveView());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->PhysicalView()->userRightClick(platform::viewctl::kControllerCell1));
    EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();

    const Texts requests = sent();
    EXPECT_EQ(requestsLike(requests, "201|"), 1);
    EXPECT_EQ(requestsLike(requests, "202|"), 1);
    Texts changes;
    for (const std::string& r : requests)
        if (r.rfind("200|lab|", 0) == 0) changes.push_back(r.substr(8));
    EXPECT_EQ(changes, (Texts{"set other noport_2_path_A", "set this port_1_id=9", "set this time=17-DEC-2026:10:24:00",
                              "set this cache_flush_timer=30"}));
    const kxsim::Subsystem after = pair->snapshot();
    EXPECT_EQ(after.controllers[0].ports[0].qlNode, 9);
    EXPECT_FALSE(after.controllers[1].ports[1].pathA);
    EXPECT_TRUE(after.controllers[0].ports[1].pathA);
    EXPECT_EQ(after.controllers[0].cacheFlushTimer, "30");
    EXPECT_EQ(after.controllers[0].time, "17-DEC-2026 10:24:00");
    EXPECT_EQ(self().Get("Controller_QL_Node"), "9");
    EXPECT_EQ(model().OtherController()->Get("Controller_Path_A2"), "disable");
}

// The General page as the model's controllers have it: the column labels by this controller's
// SCSI ID, the second column empty for a single controller, its label hidden for a single or
// failed one, and what the pair is configured for.
TEST_F(Kxb59ControllerSheet, TheGeneralPageShowsTheControllersOfTheModel) {
    startWith({}, false);
    struct Case {
        const char *redundancy, *status, *scsiId;
        int count;
        const char *configured, *heading1, *heading2, *serial2;
        bool heading2Shown;
    };
    const Case cases[] = {
        {"dual", "good", "7", 2, "dual-redundancy", "Top controller:", "Bottom controller:", "ZG80300408", true},
        {"single", "good", "7", 1, "single controller", "Top controller:", "Bottom controller:", "", false},
        {"dual", "BAD", "7", 2, "dual-redundancy", "Top controller:", "Bottom controller:", "ZG80300408", false},
        {"dual", "good", "6", 2, "dual-redundancy", "Bottom controller:", "Top controller:", "ZG80300408", true},
        {"multibus", "good", "7", 2, "multibus failover", "Top controller:", "Bottom controller:", "ZG80300408", true},
    };
    for (const Case& c : cases) {
        kxwin::CControllerRecord& first = *model().ThisController();
        first.Set("Controller_Redundancy", c.redundancy);
        first.Set("Controller_Status", c.status);
        first.Set("Controller_Scsi_Id", c.scsiId);
        model().controllerCount = c.count;
        user.dialog(kSheet)
            .then([c](ui::Dialog& d) {
                EXPECT_EQ(d.itemText(kxb59::kxb_general_ids::IDC_CONFIGURED_FOR), c.configured) << c.redundancy;
                EXPECT_EQ(d.itemText(kxb59::kxb_general_ids::IDC_HEADING_1), c.heading1) << c.scsiId;
                EXPECT_EQ(d.itemText(kxb59::kxb_general_ids::IDC_HEADING_2), c.heading2) << c.scsiId;
                EXPECT_EQ(d.itemText(kxb59::kxb_general_ids::IDC_SERIAL_NUMBER_1), "ZG80300411");
                EXPECT_EQ(d.itemText(kxb59::kxb_general_ids::IDC_SERIAL_NUMBER_2), c.serial2) << c.count;
                EXPECT_EQ(d.findControl(kxb59::kxb_general_ids::IDC_HEADING_2)->isVisible(), c.heading2Shown)
                    << c.redundancy << " " << c.status;
                EXPECT_EQ(d.itemText(kxb59::kxb_general_ids::IDC_TIME), "hh:mm:ss");
                EXPECT_EQ(d.itemText(kxb59::kxb_general_ids::IDC_DATE), "dd-mmm-yyyy");
            })
            .cancel();
        open();
    }
}

// A date that differs from the controller's only in letter case is no change.
TEST_F(Kxb59ControllerSheet, ADateDifferingOnlyInCaseIsNoChange) {
    startWith([](kxsim::Subsystem& s) { s.controllers[0].time = "17-DEC-2026 10:24:00"; }, false);
    user.dialog(kSheet)
        .expect(kxb59::kxb_general_ids::IDC_DATE, "17-DEC-2026")
        .set(kxb59::kxb_general_ids::IDC_DATE, "17-dec-2026")
        .page(3)
        .set(kxm59::kxm_cache_ids::IDC_FLUSH_TIMER_1, "30")
        .ok();
    givePassword();
    open();
    EXPECT_EQ(commands(), Texts{"set this cache_flush_timer=30"});
}

// Hours and minutes alone are refused with the format message: the sheet stays, the record
// holds no time and nothing is sent. With only the General page shown, the General page sends.
TEST_F(Kxb59ControllerSheet, AFiveCharacterTimeIsRefusedAndNothingIsApplied) {
    startWith({}, false);
    auto& sheet = user.dialog(kSheet)
                      .expect(kxb59::kxb_general_ids::IDC_TIME, "hh:mm:ss")
                      .expect(kxb59::kxb_general_ids::IDC_DATE, "dd-mmm-yyyy");
    sheet.set(kxb59::kxb_general_ids::IDC_TIME, "10:24")
        .set(kxb59::kxb_general_ids::IDC_DATE, "17-DEC-2026")
        .ok()
        .then([](ui::Dialog& d) {
            EXPECT_TRUE(d.edit(kxb59::kxb_general_ids::IDC_TIME).hasFocus());
            expectNoEdits(d, "five characters");
        });
    givePassword();
    user.box(ui::IDOK,
             "Time or Date fields improperly formatted:\n  hh:mm:ss\n  dd-mmm-yyyy\nAll indicated fields must have a "
             "value.");
    sheet.set(kxb59::kxb_general_ids::IDC_TIME, "10:24:00").ok();
    open();
    EXPECT_EQ(commands(), Texts{"set this time=17-DEC-2026:10:24:00"});
    EXPECT_EQ(pair->snapshot().controllers[0].time, "17-DEC-2026 10:24:00");
}

// Port 1: this controller 32 nodes and 12 hosts, the other 16 and 8; port 2 the other way
// round. Either way maximum hosts runs from 1 to 15 and shows this controller's value, and an
// apply sends only what the user changed: this controller's port 1 keeps its 12 hosts.
TEST_F(Kxb59ControllerSheet, MaximumHostsIsThisControllersValueUpToTheSmallerMaximumNodes) {
    startWith(
        [](kxsim::Subsystem& s) {
            const int nodes[2][2] = {{32, 16}, {16, 32}}, hosts[2][2] = {{12, 8}, {8, 12}};
            for (int p = 0; p < 2; ++p)
                for (int c = 0; c < 2; ++c) {
                    s.controllers[c].ports[p].maximumNodes = nodes[p][c];
                    s.controllers[c].ports[p].maximumHosts = hosts[p][c];
                }
        },
        false);
    struct Case {
        int page, maxHosts, spin, maxNodes1, maxNodes2;
        const char* shown;
        const char* nodes1;
        const char* nodes2;
    };
    const Case cases[] = {
        {1, kxb59::kxb_host_port_ids::IDC_P1_MAX_HOSTS, kxb59::kxb_host_port_ids::IDC_P1_MAX_HOSTS_SPIN,
         kxb59::kxb_host_port_ids::IDC_P1_MAX_NODES_1, kxb59::kxb_host_port_ids::IDC_P1_MAX_NODES_2, "12", "32", "16"},
        {2, kxb59::kxb_host_port_ids::IDC_P2_MAX_HOSTS, kxb59::kxb_host_port_ids::IDC_P2_MAX_HOSTS_SPIN,
         kxb59::kxb_host_port_ids::IDC_P2_MAX_NODES_1, kxb59::kxb_host_port_ids::IDC_P2_MAX_NODES_2, "8", "16", "32"}};
    auto& sheet = user.dialog(kSheet);
    for (const Case& c : cases)
        sheet.page(c.page).then([c](ui::Dialog& d) {
            EXPECT_EQ(d.itemText(c.maxHosts), c.shown) << c.page;
            EXPECT_EQ(d.spin(c.spin).lower(), 1) << c.page;
            EXPECT_EQ(d.spin(c.spin).upper(), 15) << c.page;
            EXPECT_EQ(d.combo(c.maxNodes1).text(), c.nodes1) << c.page;
            EXPECT_EQ(d.combo(c.maxNodes2).text(), c.nodes2) << c.page;
        });
    sheet.page(1)
        .check(kxb59::kxb_host_port_ids::IDC_P1_REMOTE_COPY_1)
        .page(2)
        .spin(kxb59::kxb_host_port_ids::IDC_P2_MAX_HOSTS_SPIN, 40)
        .expect(kxb59::kxb_host_port_ids::IDC_P2_MAX_HOSTS, "15")
        .ok();
    givePassword();
    user.box(ui::IDNO, kRestart);
    open();
    EXPECT_EQ(commands(), (Texts{"set this port_2_maximum_hosts=15", "set other port_2_maximum_hosts=15",
                                 "set this port_1_remote_disk_copy_data"}));
    const kxsim::Subsystem after = pair->snapshot();
    EXPECT_EQ(after.controllers[0].ports[0].maximumHosts, 12);
    EXPECT_EQ(after.controllers[1].ports[0].maximumHosts, 8);
    EXPECT_EQ(after.controllers[0].ports[1].maximumHosts, 15);
    EXPECT_EQ(after.controllers[1].ports[1].maximumHosts, 15);
    EXPECT_TRUE(after.controllers[0].ports[0].remoteDiskCopyData);
}

// With the cluster setting "enable" both columns' allocation classes are shown and each must
// lie from 1 to 255; a refusal leaves the records empty.
TEST_F(Kxb59ControllerSheet, AllocationClassesOutOfRangeAreRefused) {
    startWith({}, false);
    struct Case {
        int field;
        const char* value;
        const char* restore;
        const char* refusal;
    };
    const Case cases[] = {
        {kxb59::kxb_host_port_ids::IDC_P1_BRTP_1, "0", "2",
         "Port 1 BRTP allocation class value must be between 1 and 255."},
        {kxb59::kxb_host_port_ids::IDC_P1_BRTP_2, "256", "2",
         "Port 1 BRTP allocation class value must be between 1 and 255."},
        {kxb59::kxb_host_port_ids::IDC_P1_QVTP_2, "abc", "1",
         "Port 1 QVTP allocation class value must be between 1 and 255."},
        {kxb59::kxb_host_port_ids::IDC_P1_QVTP_2, "12x", "1",
         "Port 1 QVTP allocation class value must be between 1 and 255."},
    };
    auto& sheet = user.dialog(kSheet).page(1);
    givePassword();
    for (const Case& c : cases) {
        sheet.set(kxb59::kxb_host_port_ids::IDC_P1_QL_NODE_1, "9").set(c.field, c.value).ok().then([c](ui::Dialog& d) {
            EXPECT_TRUE(d.edit(c.field).hasFocus()) << c.value;
            expectNoEdits(d, c.value);
        });
        sheet.set(c.field, c.restore);
        user.box(ui::IDOK, c.refusal);
    }
    sheet.cancel();
    open();
    EXPECT_EQ(commands(), Texts{});
    const auto boxes = ui::Transcript::boxes();
    for (const Case& c : cases) {
        EXPECT_NE(std::find_if(boxes.begin(), boxes.end(),
                               [&](const auto& b) { return b.text == c.refusal && b.title == "Controller Settings"; }),
                  boxes.end())
            << c.refusal;
    }
}

// A time written by the General page before the host port page refused its class is not
// kept: taken back, it is not sent with the next OK.
TEST_F(Kxb59ControllerSheet, AValueTakenBackAfterARefusalIsNotSent) {
    startWith({}, false);
    auto& sheet = user.dialog(kSheet)
                      .set(kxb59::kxb_general_ids::IDC_TIME, "10:24:00")
                      .set(kxb59::kxb_general_ids::IDC_DATE, "17-DEC-2026")
                      .page(1)
                      .set(kxb59::kxb_host_port_ids::IDC_P1_BRTP_1, "0")
                      .ok();
    givePassword();
    user.box(ui::IDOK, "Port 1 BRTP allocation class value must be between 1 and 255.");
    sheet.set(kxb59::kxb_host_port_ids::IDC_P1_BRTP_1, "3")
        .page(0)
        .set(kxb59::kxb_general_ids::IDC_TIME, "hh:mm:ss")
        .set(kxb59::kxb_general_ids::IDC_DATE, "dd-mmm-yyyy")
        .ok();
    user.box(ui::IDNO, kRestart);
    open();
    EXPECT_EQ(commands(), Texts{"set this port_1_brtp_allocation_class=3"});
    EXPECT_EQ(pair->snapshot().controllers[0].time, "NOT SET");
}

// With the cluster setting "disable" column 2's allocation classes are hidden, 0 is accepted
// and only this controller gets the class. Checking a path gives no warning; the 4K packet
// box goes with the rest.
TEST_F(Kxb59ControllerSheet, WithoutClusterColumn2sAllocationClassesAreHidden) {
    startWith([](kxsim::Subsystem& s) {
        for (kxsim::Controller& c : s.controllers) c.multiCluster = false;
    }, false);
    user.dialog(kSheet)
        .page(2)
        .then([](ui::Dialog& d) {
            for (int id : {kxb59::kxb_host_port_ids::IDC_P2_BRTP_2, kxb59::kxb_host_port_ids::IDC_P2_QVTP_2})
                EXPECT_FALSE(d.findControl(id)->isVisible()) << id;
            for (int id : {kxb59::kxb_host_port_ids::IDC_P2_BRTP_1, kxb59::kxb_host_port_ids::IDC_P2_QVTP_1,
                           kxb59::kxb_host_port_ids::IDC_P2_HEADING_2, kxb59::kxb_host_port_ids::IDC_P2_PATH_A_2})
                EXPECT_TRUE(d.findControl(id)->isVisible()) << id;
        })
        .set(kxb59::kxb_host_port_ids::IDC_P2_BRTP_1, "0")
        .check(kxb59::kxb_host_port_ids::IDC_P2_PATH_B_1)
        .check(kxb59::kxb_host_port_ids::IDC_P2_PACKET_4K_1)
        .ok();
    givePassword();
    user.box(ui::IDNO, kRestart);
    open();
    EXPECT_EQ(commands(), (Texts{"set this port_2_brtp_allocation_class=0", "set this port_2_path_B",
                                 "set this port_2_ql_4k_packet_capability"}));
    EXPECT_EQ(ui::Transcript::boxes().size(), 1u) << ui::Transcript::text();
    const kxsim::Subsystem after = pair->snapshot();
    EXPECT_EQ(after.controllers[0].ports[1].brtpAllocationClass, 0);
    EXPECT_EQ(after.controllers[1].ports[1].brtpAllocationClass, 2);
    EXPECT_TRUE(after.controllers[0].ports[1].pathB);
    EXPECT_TRUE(after.controllers[0].ports[1].packet4k);
}

// A single controller: column 2 is hidden and never read, maximum hosts runs up to this
// controller's maximum nodes - 1.
TEST_F(Kxb59ControllerSheet, OnASingleControllerColumn2IsHiddenAndNotRead) {
    startWith([](kxsim::Subsystem& s) { s.redundancy = kxsim::Redundancy::Single; }, false);
    user.dialog(kSheet)
        .then([](ui::Dialog& d) {
            EXPECT_FALSE(d.findControl(kxb59::kxb_general_ids::IDC_HEADING_2)->isVisible());
            EXPECT_EQ(d.itemText(kxb59::kxb_general_ids::IDC_CONFIGURED_FOR), "single controller");
        })
        .page(1)
        .then([](ui::Dialog& d) {
            for (int id : {kxb59::kxb_host_port_ids::IDC_P1_HEADING_2, kxb59::kxb_host_port_ids::IDC_P1_PATH_A_2,
                           kxb59::kxb_host_port_ids::IDC_P1_PATH_B_2, kxb59::kxb_host_port_ids::IDC_P1_PACKET_4K_2,
                           kxb59::kxb_host_port_ids::IDC_P1_MAX_NODES_2, kxb59::kxb_host_port_ids::IDC_P1_QL_NODE_2,
                           kxb59::kxb_host_port_ids::IDC_P1_QL_SPIN_2, kxb59::kxb_host_port_ids::IDC_P1_REMOTE_COPY_2,
                           kxb59::kxb_host_port_ids::IDC_P1_BRTP_2, kxb59::kxb_host_port_ids::IDC_P1_QVTP_2})
                EXPECT_FALSE(d.findControl(id)->isVisible()) << id;
            EXPECT_EQ(d.spin(kxb59::kxb_host_port_ids::IDC_P1_MAX_HOSTS_SPIN).upper(), 31);
            EXPECT_EQ(d.itemText(kxb59::kxb_host_port_ids::IDC_P1_MAX_HOSTS), "16");
            // This controller's QVTP class keeps its label though the other record has none.
            for (int id : {kxb59::kxb_host_port_ids::IDC_P1_QVTP_1, kxb59::kxb_host_port_ids::IDC_P1_QVTP_LABEL})
                EXPECT_TRUE(d.findControl(id)->isVisible()) << id;
        })
        .uncheck(kxb59::kxb_host_port_ids::IDC_P1_PACKET_4K_1)
        .ok();
    givePassword();
    user.box(ui::IDNO, kRestart);
    open();
    EXPECT_EQ(commands(), Texts{"set this noport_1_ql_4k_packet_capability"});
    EXPECT_FALSE(pair->snapshot().controllers[0].ports[0].packet4k);
}

// A change the controller refuses. A refused host port command fails the apply, which from a
// host port page still counts as sent: the subsystem is rescanned. A refused Cache or General
// setting fails the controller chain, which has shown its own box and still asks about the
// restart; declined, the apply sent nothing, and nothing is rescanned.
TEST_F(Kxb59ControllerSheet, ARefusedHostPortCommandIsRescannedARefusedControllerSettingIsNot) {
    startWith([](kxsim::Subsystem& s) { s.controllers[0].faults.refusedCommand = "set this"; }, false);
    bool asked = false;
    struct Case {
        int page, field;
        const char* value;
        Texts commands;
        int scans;
    };
    const Case cases[] = {
        {1, kxb59::kxb_host_port_ids::IDC_P1_QL_NODE_1, "9", {"set this port_1_id=9"}, 1},
        {3, kxm59::kxm_cache_ids::IDC_FLUSH_TIMER_1, "30", {"set this cache_flush_timer=30"}, 0},
        {0, kxb59::kxb_general_ids::IDC_TIME, "10:24:00", {"set this time=17-DEC-2026:10:24:00"}, 0}};
    for (const Case& c : cases) {
        pair->clearCommands();
        auto& sheet = user.dialog(kSheet).page(c.page).set(c.field, c.value);
        if (c.page == 0) sheet.set(kxb59::kxb_general_ids::IDC_DATE, "17-DEC-2026");
        sheet.ok();
        if (!asked) givePassword();
        asked = true;
        user.box(ui::IDOK, "Command refused");
        if (c.page != 1) user.box(ui::IDNO, kRestart);
        open();
        EXPECT_EQ(commands(), c.commands) << c.page;
        EXPECT_EQ(scans(), c.scans) << c.page;
    }
    const kxsim::Subsystem after = pair->snapshot();
    EXPECT_EQ(after.controllers[0].ports[0].qlNode, 4);
    EXPECT_EQ(after.controllers[0].cacheFlushTimer, "DEFAULT");
    EXPECT_EQ(after.controllers[0].time, "NOT SET");
}

// A General page apply that sends a time alone needs no restart: the composer answers 0, which
// the page does not count as sent, so nothing is rescanned and the page shows the model again.
// One that fails (the restart after a refused time cannot run a unit a host holds down) keeps
// the user's values on the page for another try, and nothing is rescanned either.
struct GeneralApply {
    const char* name;
    std::function<void(kxsim::Subsystem&)> change;
    // The boxes after the password, each answered with its button.
    std::vector<std::pair<int, std::string>> boxes;
    const char *timeShown, *dateShown;
    Texts commands;
    // The time the controller holds afterwards.
    const char* timeHeld;
};

class Kxb59GeneralApply : public Kxb59ControllerSheet, public ::testing::WithParamInterface<GeneralApply> {};

TEST_P(Kxb59GeneralApply, IsNotRescannedAndShowsTheModelUnlessItFailed) {
    const GeneralApply& c = GetParam();
    startWith(c.change, false);
    pair->clearCommands();
    user.dialog(kSheet)
        .set(kxb59::kxb_general_ids::IDC_TIME, "10:24:00")
        .set(kxb59::kxb_general_ids::IDC_DATE, "17-DEC-2026")
        .apply()
        .expect(kxb59::kxb_general_ids::IDC_TIME, c.timeShown)
        .expect(kxb59::kxb_general_ids::IDC_DATE, c.dateShown)
        .cancel();
    givePassword();
    for (const auto& [button, text] : c.boxes) user.box(button, text);
    open();
    EXPECT_EQ(commands(), c.commands);
    EXPECT_EQ(scans(), 0);
    EXPECT_EQ(pair->snapshot().controllers[0].time, c.timeHeld);
    EXPECT_TRUE(pair->running(0));
}

INSTANTIATE_TEST_SUITE_P(
    Applies, Kxb59GeneralApply,
    ::testing::Values(
        GeneralApply{"TimeWithoutARestart", {}, {}, "hh:mm:ss", "dd-mmm-yyyy", {"set this time=17-DEC-2026:10:24:00"},
                     "17-DEC-2026 10:24:00"},
        GeneralApply{"FailedRestart",
                     [](kxsim::Subsystem& s) {
                         s.redundancy = kxsim::Redundancy::Single;
                         s.findUnit("D0")->hostBusy = true;
                         s.controllers[0].faults.refusedCommand = "set this time";
                     },
                     {{ui::IDOK, "Command refused"},
                      {ui::IDYES, kRestart},
                      {ui::IDOK, "Shutdown Error: Unable to rundown online units"}},
                     "10:24:00",
                     "17-DEC-2026",
                     {"set this time=17-DEC-2026:10:24:00", "restart this"},
                     "NOT SET"}),
    [](const ::testing::TestParamInfo<GeneralApply>& i) { return std::string(i.param.name); });

// Apply Now with all four pages shown: the Cache page sends once, and every page then shows
// the rescanned pair, so that the next OK sends only what was changed after it.
TEST_F(Kxb59ControllerSheet, AfterApplyNowEveryPageShowsTheRescannedPair) {
    startWith({}, false);
    pair->clearCommands();
    user.dialog(kSheet)
        .set(kxb59::kxb_general_ids::IDC_TIME, "10:24:00")
        .set(kxb59::kxb_general_ids::IDC_DATE, "17-DEC-2026")
        .page(1)
        .set(kxb59::kxb_host_port_ids::IDC_P1_QL_NODE_1, "9")
        .page(2)
        .page(3)
        .apply()
        .page(0)
        .expect(kxb59::kxb_general_ids::IDC_TIME, "10:24:00")
        .expect(kxb59::kxb_general_ids::IDC_DATE, "17-DEC-2026")
        .page(1)
        .expect(kxb59::kxb_host_port_ids::IDC_P1_QL_NODE_1, "9")
        .page(3)
        .set(kxm59::kxm_cache_ids::IDC_FLUSH_TIMER_1, "30")
        .ok();
    givePassword();
    user.box(ui::IDNO, kRestart);
    open();
    EXPECT_EQ(commands(), (Texts{"set this port_1_id=9", "set this time=17-DEC-2026:10:24:00",
                                 "set this cache_flush_timer=30"}));
    // The timer alone needs no restart: the composer's 0 is nothing sent, and nothing is rescanned.
    EXPECT_EQ(scans(), 1);
}

}  // namespace
