// Kxb59Window's controller sheet apply against kxsim's KXB59 pair: the QL host-port setters of
// both ports and controllers, the host-limit errors, the controller chain with multi-cluster
// and the mirrored-cache change, the restart question and the 200-second restarts on the test
// clock; each checked by the commands the emulator received and the state it holds after.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/window/kxb59/kxb59_frame.h"
#include "tests/window/kxm59/kxm59_frame.h"
#include "window/kxb59/kxb59_command.h"
#include "window/kxb59/kxb59_tables.h"

namespace {

using kxwin::CControllerRecord;
using platform::ui::IDNO;
using platform::ui::IDOK;
using platform::ui::IDYES;
using Commands = std::vector<std::string>;

const std::string kRestartQuestion(kxb59::CCliCommand::kRestartQuestion);

CControllerRecord controllerRecord() { return CControllerRecord(*kxb59::kxb59Layouts().controller); }

class Kxb59ControllerApply : public kxtest::Kxb59Emulated {
public:
    kxtest::ManualClockScope clock;
    CControllerRecord self = controllerRecord(), other = controllerRecord();

    int apply(kxtest::Kxb59Frame& frame, const std::string& autospare = "") {
        kxb59::CHostPortCommands cli(frame);
        return cli.ApplyControllerSettings({&self, &other}, autospare, nullptr);
    }
    kxsim::HostPort port(int controller, int p) {
        return pair->snapshot().controllers[static_cast<std::size_t>(controller)].ports[static_cast<std::size_t>(p)];
    }
};

// One value of a four-value setter: exactly its one command; the controller takes it.
TEST_F(Kxb59ControllerApply, OneHostPortValueSendsOneCommand) {
    struct Case {
        const char* key;
        bool ofOther;
        const char* value;
        std::string sent;
        std::function<bool(Kxb59ControllerApply&)> applied;
    } cases[] = {
        {"Controller_QL_Node2", false, "9", "set this port_2_id=9",
         [](Kxb59ControllerApply& t) { return t.port(0, 1).qlNode == 9; }},
        {"Controller_QL_Node", true, "11", "set other port_1_id =11",
         [](Kxb59ControllerApply& t) { return t.port(1, 0).qlNode == 11; }},
        {"Controller_Max_Nodes2", true, "20", "set other port_2_max_nodes=20",
         [](Kxb59ControllerApply& t) { return t.port(1, 1).maximumNodes == 20; }},
        {"Controller_QVTP_Allo_Class", false, "7", "set this port_1_qvtp_allocation_class=7",
         [](Kxb59ControllerApply& t) { return t.port(0, 0).qvtpAllocationClass == 7; }},
        {"Controller_BRTP_Allo_Class2", true, "5", "set other port_2_brtp_allocation_class=5",
         [](Kxb59ControllerApply& t) { return t.port(1, 1).brtpAllocationClass == 5; }},
        {"#Port2_Scs_Node_Name", false, "NEWN", "set this port_2_scs_nodename=NEWN",
         [](Kxb59ControllerApply& t) { return t.port(0, 1).nodeName == "NEWN"; }},
        {"Controller_Remote_Disk_Copy", true, "enable", "set other port_1_remote_disk_copy_data",
         [](Kxb59ControllerApply& t) { return t.port(1, 0).remoteDiskCopyData; }},
        {"Controller_Path_B", false, "disable", "set this noport_1_path_B",
         [](Kxb59ControllerApply& t) { return !t.port(0, 0).pathB; }},
        {"#Port1_QL_4K_Packet_Capability", true, "disable", "set other noport_1_ql_4k_packet_capability",
         [](Kxb59ControllerApply& t) { return !t.port(1, 0).packet4k; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        makePair();
        auto frame = scannedFrame();
        self = controllerRecord();
        other = controllerRecord();
        (c.ofOther ? other : self).Set(c.key, c.value);
        // Every one of them but path B needs a restart: the question comes, No keeps both running.
        const bool asks = std::string(c.key) != "Controller_Path_B";
        if (asks) user.box(IDNO, kRestartQuestion);
        EXPECT_EQ(apply(*frame), 1);
        EXPECT_EQ(kxtest::changesSent(*pair), Commands{c.sent});
        EXPECT_TRUE(c.applied(*this));
        EXPECT_TRUE(pair->running(0) && pair->running(1));
        EXPECT_TRUE(user.done());
    }
}

// A pair of records read from a configuration file holds every value: the ten setters in
// their order, each with its own order of controllers and ports.
TEST_F(Kxb59ControllerApply, EveryHostPortValueInOrder) {
    makePair();
    auto frame = scannedFrame();
    const std::vector<std::pair<const char*, std::array<const char*, 4>>> values = {
        // this 1, this 2, other 1, other 2
        {"Controller_Max_Hosts", {"10", "6", "", ""}},
        {"Controller_BRTP_Allo_Class", {"3", "4", "5", "6"}},
        {"Controller_QVTP_Allo_Class", {"7", "8", "9", "10"}},
        {"Controller_Path_A", {"enable", "disable", "ENABLE", "no"}},
        {"Controller_Path_B", {"disable", "enable", "enable", "enable"}},
        {"#Port1_Scs_Node_Name", {"NA1", "NA2", "NB1", "NB2"}},
        {"Controller_Remote_Disk_Copy", {"enable", "disable", "disable", "enable"}},
        {"#Port1_QL_4K_Packet_Capability", {"disable", "enable", "enable", "disable"}},
        {"Controller_Max_Nodes", {"30", "14", "31", "15"}},
        {"Controller_QL_Node", {"3", "5", "2", "4"}},
    };
    for (const auto& [key, v] : values) {
        std::string second = key;
        // The port-2 field: the unnamed pair after the port-1 one, or the name with "2".
        second = second[0] == '#' ? (second == "#Port1_Scs_Node_Name" ? "#Port2_Scs_Node_Name"
                                                                      : "#Port2_QL_4K_Packet_Capability")
                                  : second + "2";
        self.Set(key, v[0]);
        self.Set(second, v[1]);
        other.Set(key, v[2]);
        other.Set(second, v[3]);
    }
    user.box(IDNO, kRestartQuestion);
    EXPECT_EQ(apply(*frame), 1);
    EXPECT_EQ(kxtest::changesSent(*pair),
              (Commands{"set this port_1_maximum_hosts=10", "set other port_1_maximum_hosts=10",
                        "set this port_2_maximum_hosts=6", "set other port_2_maximum_hosts=6",
                        "set this port_1_brtp_allocation_class=3", "set this port_2_brtp_allocation_class=4",
                        "set other port_1_brtp_allocation_class=5", "set other port_2_brtp_allocation_class=6",
                        "set this port_1_qvtp_allocation_class=7", "set this port_2_qvtp_allocation_class=8",
                        "set other port_1_qvtp_allocation_class=9", "set other port_2_qvtp_allocation_class=10",
                        "set this port_1_path_A", "set this noport_2_path_A", "set other port_1_path_A",
                        "set other noport_2_path_A", "set this noport_1_path_B", "set this port_2_path_B",
                        "set other port_1_path_B", "set other port_2_path_B", "set this port_1_scs_nodename=NA1",
                        "set this port_2_scs_nodename=NA2", "set other port_1_scs_nodename=NB1",
                        "set other port_2_scs_nodename=NB2", "set this port_1_remote_disk_copy_data",
                        "set this noport_2_remote_disk_copy_data", "set other noport_1_remote_disk_copy_data",
                        "set other port_2_remote_disk_copy_data", "set this noport_1_ql_4k_packet_capability",
                        "set this port_2_ql_4k_packet_capability", "set other port_1_ql_4k_packet_capability",
                        "set other noport_2_ql_4k_packet_capability", "set this port_1_max_nodes=30",
                        "set other port_1_max_nodes=31", "set this port_2_max_nodes=14", "set other port_2_max_nodes=15",
                        "set this port_1_id=3", "set other port_1_id =2", "set this port_2_id=5",
                        "set other port_2_id =4"}));
    EXPECT_EQ(port(1, 1).nodeName, "NB2");
    EXPECT_EQ(port(1, 1).maximumNodes, 15);
    EXPECT_EQ(port(1, 1).qlNode, 4);
    EXPECT_EQ(port(0, 1).maximumHosts, 6);
    EXPECT_TRUE(pair->running(0) && pair->running(1));
    EXPECT_TRUE(user.done());
}

// Maximum hosts is one setting of both controllers; a refusal with 4400 is shown and the
// setter goes on, except after the fourth command. 4240 of a node count is shown and goes on.
TEST_F(Kxb59ControllerApply, HostLimits) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> values;
        int otherNodes1, otherNodes2;  // the other controller's maximum nodes of each port
        Commands boxes;
        int result;
        Commands sent;
    } cases[] = {
        {"port 1", {{"Controller_Max_Hosts", "10"}}, 32, 16, {}, 1,
         {"set this port_1_maximum_hosts=10", "set other port_1_maximum_hosts=10"}},
        {"4400 on the second command",
         {{"Controller_Max_Hosts", "10"}, {"Controller_Max_Hosts2", "6"}},
         8, 16,
         {"Max Hosts must be from 1 to Max Nodes - 1"},
         1,
         {"set this port_1_maximum_hosts=10", "set other port_1_maximum_hosts=10",
          "set this port_2_maximum_hosts=6", "set other port_2_maximum_hosts=6"}},
        {"4400 on the fourth command",
         {{"Controller_Max_Hosts", "10"}, {"Controller_Max_Hosts2", "12"}},
         32, 8,
         {"Max Hosts must be from 1 to Max Nodes - 1"},
         -1,
         {"set this port_1_maximum_hosts=10", "set other port_1_maximum_hosts=10",
          "set this port_2_maximum_hosts=12", "set other port_2_maximum_hosts=12"}},
        {"4400 on the other controller's port 2, port 1 unset",
         {{"Controller_Max_Hosts2", "12"}, {"Controller_Path_A", "enable"}},
         32, 8,
         {"Max Hosts must be from 1 to Max Nodes - 1"},
         -1,
         {"set this port_2_maximum_hosts=12", "set other port_2_maximum_hosts=12"}},
        {"4240 of a node count",
         {{"Controller_Max_Nodes", "10"}, {"Controller_Max_Nodes2", "12"}},
         32, 16,
         {"Max Nodes must be greater than Max Hosts"},
         1,
         {"set this port_1_max_nodes=10", "set this port_2_max_nodes=12"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makePair([&](kxsim::Subsystem& s) {
            s.controllers[1].ports[0].maximumNodes = c.otherNodes1;
            s.controllers[1].ports[1].maximumNodes = c.otherNodes2;
        });
        auto frame = scannedFrame();
        self = controllerRecord();
        other = controllerRecord();
        for (const auto& [k, v] : c.values) self.Set(k, v);
        for (const std::string& box : c.boxes) user.box(IDOK, box);
        if (c.result == 1) user.box(IDNO, kRestartQuestion);
        EXPECT_EQ(apply(*frame), c.result);
        EXPECT_EQ(kxtest::changesSent(*pair), c.sent);
        EXPECT_TRUE(user.done());
        for (const auto& box : kxtest::SessionUser::boxes()) EXPECT_EQ(box.title, "Controller Settings");
    }
    // The last case: port 2 of this controller took 12 nodes, port 1 kept its 32.
    EXPECT_EQ(port(0, 1).maximumNodes, 12);
    EXPECT_EQ(port(0, 0).maximumNodes, 32);
}

// A single controller refuses the other controller's maximum-hosts command that goes to every
// pair: that refusal is no failure of the apply.
TEST_F(Kxb59ControllerApply, MaximumHostsOnASingleController) {
    makePair([](kxsim::Subsystem& s) { s.redundancy = kxsim::Redundancy::Single; });
    auto frame = scannedFrame();
    self.Set("Controller_Max_Hosts2", "5");
    user.box(IDNO, kRestartQuestion);
    EXPECT_EQ(apply(*frame), 1);
    EXPECT_EQ(kxtest::changesSent(*pair),
              (Commands{"set this port_2_maximum_hosts=5", "set other port_2_maximum_hosts=5"}));
    EXPECT_EQ(port(0, 1).maximumHosts, 5);
    EXPECT_TRUE(user.done());
}

// Which changes lead to the restart question, and what Yes does: on a dual pair the other
// controller first, then this one, each with its 200-second countdown and "clear_errors cli".
TEST_F(Kxb59ControllerApply, RestartQuestionAndRestarts) {
    struct Case {
        const char* name;
        std::function<void(CControllerRecord&)> edit;
        const char* autospare;
        bool single;
        int answer;  // 0: no question
        int result;
        Commands sent;
    } cases[] = {
        {"path A alone", [](CControllerRecord& r) { r.Set("Controller_Path_A2", "enable"); }, "", false, 0, 1,
         {"set this port_2_path_A"}},
        {"autospare alone", [](CControllerRecord&) {}, "enable", false, 0, 0, {"set failedset autospare"}},
        {"cache flush timer alone", [](CControllerRecord& r) { r.Set("Controller_Cache_Timer", "30"); }, "", false,
         0, 0, {"set this cache_flush_timer=30"}},
        {"multi-cluster alone asks, Yes restarts both",
         [](CControllerRecord& r) { r.Set("Controller_Cluster", "disable"); }, "", false, IDYES, 1,
         {"set this nomulti_cluster", "restart other", "clear_errors cli", "restart this", "clear_errors cli"}},
        {"4K capability on a single controller, Yes",
         [](CControllerRecord& r) { r.Set("#Port1_QL_4K_Packet_Capability", "disable"); }, "", true, IDYES, 1,
         {"set this noport_1_ql_4k_packet_capability", "restart this", "clear_errors cli"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makePair([&](kxsim::Subsystem& s) {
            if (c.single) s.redundancy = kxsim::Redundancy::Single;
        });
        auto frame = scannedFrame();
        self = controllerRecord();
        other = controllerRecord();
        c.edit(self);
        if (c.answer) user.box(c.answer, kRestartQuestion);
        const platform::Millis t0 = clock.clock().now();
        EXPECT_EQ(apply(*frame, c.autospare), c.result);
        EXPECT_EQ(kxtest::changesSent(*pair), c.sent);
        const std::size_t countdowns = c.answer == IDYES ? (c.single ? 1 : 2) : 0;
        EXPECT_EQ(frame->status.windows, static_cast<int>(countdowns));
        ASSERT_EQ(frame->status.titles.size(), countdowns * 201);
        if (countdowns) {
            EXPECT_EQ(frame->status.titles.front(), "Waiting 200 seconds...");
            EXPECT_EQ(frame->status.titles.back(), "Waiting 0 seconds...");
            EXPECT_EQ(frame->status.statuses.back(), "Restarting This CONTROLLER");
            if (countdowns == 2) {
                EXPECT_EQ(frame->status.statuses.front(), "Restarting Other CONTROLLER");
            }
            EXPECT_GE(clock.clock().now() - t0, static_cast<platform::Millis>(countdowns) * 201 * 1000);
        }
        EXPECT_TRUE(pair->running(0));
        EXPECT_TRUE(user.done());
    }
    // The last case took its setting.
    EXPECT_FALSE(port(0, 0).packet4k);
}

// The controller chain alone: nothing to send gives 0 without a restart; multi-cluster asks
// for a restart whatever its value (the flag is set before the command); autospare does not.
TEST_F(Kxb59ControllerApply, TheControllerChainAlone) {
    makePair();
    auto frame = scannedFrame();
    struct Case {
        const char* key;
        const char* value;
        const char* autospare;
        int result, restart;
        Commands sent;
    } cases[] = {
        {nullptr, nullptr, "", 0, 0, {}},
        {nullptr, nullptr, "disable", 0, 0, {"set failedset noautospare"}},
        {"Controller_Cluster", "disable", "", 1, 1, {"set this nomulti_cluster"}},
        {"Controller_NODE_ID", "5000-1FE1-0000-0B01", "", 1, 1, {"set this node_id =5000-1FE1-0000-0B01"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key ? c.key : c.autospare);
        pair->clearCommands();
        self = controllerRecord();
        if (c.key) self.Set(c.key, c.value);
        kxb59::CCliCommand cli(*frame);
        EXPECT_EQ(cli.ApplyControllerSettings({&self, &other}, c.autospare, nullptr), c.result);
        EXPECT_EQ(cli.RestartNeeded(), c.restart);
        EXPECT_EQ(kxtest::changesSent(*pair), c.sent);
    }
    EXPECT_FALSE(pair->snapshot().controllers[0].multiCluster);
    EXPECT_TRUE(kxtest::SessionUser::boxes().empty());
}

// A unit a host holds online cannot be run down on a single controller: the restart stops with
// the shutdown box and the apply fails.
TEST_F(Kxb59ControllerApply, RefusedRestart) {
    makePair([](kxsim::Subsystem& s) {
        s.redundancy = kxsim::Redundancy::Single;
        s.findUnit("D0")->hostBusy = true;
    });
    auto frame = scannedFrame();
    self.Set("Controller_Cluster", "enable");
    user.box(IDYES, kRestartQuestion);
    user.box(IDOK, "Shutdown Error: Unable to rundown online units");
    EXPECT_EQ(apply(*frame), -1);
    EXPECT_EQ(kxtest::changesSent(*pair), (Commands{"set this multi_cluster", "restart this"}));
    EXPECT_EQ(kxtest::SessionUser::boxes().back().title, "Restart Controller");
    EXPECT_EQ(frame->status.windows, 0);
    EXPECT_TRUE(pair->running(0));
    EXPECT_TRUE(user.done());
}

// A time the controller refuses fails the controller chain: nothing after it is sent and the
// restart question is still asked (with or without a host-port change before it). The failure
// has its own box; the result still says what was sent and restarted. Yes restarts both
// controllers first.
TEST_F(Kxb59ControllerApply, AFailedControllerChainAsksTheRestartQuestionAndLeavesTheResult) {
    makePair();
    auto frame = scannedFrame();
    struct Case {
        const char* name;
        bool pathA;
        int answer;
        int result;
        Commands sent;
    } cases[] = {
        {"no host-port change, No", false, IDNO, 0, {"set this time=NOT-A-TIME"}},
        {"no host-port change, Yes", false, IDYES, 1,
         {"set this time=NOT-A-TIME", "restart other", "clear_errors cli", "restart this", "clear_errors cli"}},
        {"path A before it, No", true, IDNO, 1, {"set this port_1_path_A", "set this time=NOT-A-TIME"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pair->clearCommands();
        self = controllerRecord();
        if (c.pathA) self.Set("Controller_Path_A", "enable");
        self.Set("Controller_Time", "NOT-A-TIME");
        self.Set("Controller_Cluster", "enable");
        user.box(IDOK, "TIME must be dd-mmm-yyyy:hh:mm:ss");
        user.box(c.answer, kRestartQuestion);
        EXPECT_EQ(apply(*frame), c.result);
        EXPECT_EQ(kxtest::changesSent(*pair), c.sent);
        EXPECT_TRUE(user.done());
        EXPECT_TRUE(pair->running(0) && pair->running(1));
    }
}

// The mirrored-cache change asks its own question; Yes sends it, counts 200 seconds down and
// clears the errors, after which no second restart is asked for.
TEST_F(Kxb59ControllerApply, MirroredCache) {
    makePair([](kxsim::Subsystem& s) {
        for (kxsim::Controller& c : s.controllers) c.mirroredCache = true;
    });
    auto frame = scannedFrame();
    self.Set("Controller_Family", "59");
    self.Set("Controller_Mirror_Cache", "disable");
    user.box(IDYES, std::string(kxb59::CCliCommand::kMirroredCacheQuestion));
    EXPECT_EQ(apply(*frame), 0);
    EXPECT_EQ(kxtest::changesSent(*pair), (Commands{"set this nomirrored_cache", "clear_errors cli"}));
    EXPECT_EQ(frame->status.titles.size(), 201u);
    EXPECT_EQ(frame->status.statuses, (Commands{"Restarting CONTROLLER: changing Mirrored Cache setting"}));
    EXPECT_FALSE(pair->snapshot().controllers[0].mirroredCache);
    EXPECT_TRUE(user.done());

    // Another family's record, or No, change nothing.
    pair->clearCommands();
    self.Set("Controller_Family", "58");
    self.Set("Controller_Mirror_Cache", "enable");
    EXPECT_EQ(apply(*frame), 0);
    self.Set("Controller_Family", "59");
    user.box(IDNO, std::string(kxb59::CCliCommand::kMirroredCacheQuestion));
    EXPECT_EQ(apply(*frame), 0);
    EXPECT_EQ(self.Get("Controller_Mirror_Cache"), "");
    EXPECT_TRUE(kxtest::changesSent(*pair).empty());
    EXPECT_TRUE(user.done());
}

}  // namespace
