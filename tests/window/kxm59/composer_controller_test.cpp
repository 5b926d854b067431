// Kxm59Window's composer against the emulated KXM59 pair: the controller apply with its
// setters in order, the restart question and the 130-second restarts, the mirrored-cache
// change, refusals of empty target lists, and the device apply; each checked by the commands
// the emulator received and the state it holds afterwards.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/base/ascii_text.h"
#include "tests/support/test_support.h"
#include "tests/window/kxm59/kxm59_frame.h"
#include "window/kxm59/kxm59_command.h"
#include "window/kxm59/kxm59_tables.h"

namespace {

using kxwin::CControllerRecord;
using platform::ui::IDNO;
using platform::ui::IDOK;
using platform::ui::IDYES;
using Commands = std::vector<std::string>;

// The composer's own constant, so a scripted answer matches whatever wording the composer shows.
const std::string kRestartQuestion(kxm59::CCliCommand::kRestartQuestion);

// A blank record in the KXM59 controller layout. Fields a test leaves unset count as unchanged, so
// an apply sends commands just for what the test fills in.
CControllerRecord controllerRecord() { return CControllerRecord(*kxm59::kxm59Layouts().controller); }

Commands changes(kxsim::ControllerPair& pair) { return kxtest::changesSent(pair); }
using kxtest::setList;

// Tests read the pair through `state`, a copy that snapshot() refreshes. Call snapshot() after an
// apply and before controller(); otherwise the checks see the copy from before the commands, or a
// default subsystem that never came from the pair.
class Kxm59ControllerApply : public kxtest::Kxm59Emulated {
protected:
    // Slot 0 is the controller that "set this" reaches in these tests, slot 1 the one that "set
    // other" reaches.
    kxsim::Controller& controller(int slot) { return state.controllers[static_cast<std::size_t>(slot)]; }
    void snapshot() { state = pair->snapshot(); }
    kxsim::Subsystem state;
};

// Every field of the sheet changed: each setter's commands in the fixed order. The DT set of
// the pair keeps the mirrored cache as it was (a notice only); No to the restart gives -1
// with everything applied.
TEST_F(Kxm59ControllerApply, EveryChangedFieldSendsItsCommandsInOrder) {
    kxtest::ManualClockScope clock;
    makePair();
    auto frame = scannedFrame();
    CControllerRecord self = controllerRecord(), other = controllerRecord();
    self.Set("Controller_Family", "59");
    self.Set("Controller_Redundancy", "dual");
    // One row per setter: `edit` changes the shared records and `sent` lists the commands that
    // change must cause. The rows stand in the order in which the composer sends, so moving one
    // breaks the comparison. The first row edits nothing because its command comes from the
    // "enable" argument of the apply.
    struct Step {
        std::function<void()> edit;
        Commands sent;
    } steps[] = {
        {[] {}, {"set failedset autospare"}},
        {[&] {
             setList(self, "Controller_Scsi_Target_Num",
                     {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15"});
             // Three entries give one command naming all three, "PORT_2_ID=(0,1,2)", not one
             // command per target.
             setList(self, "Controller_Scsi_Target_Num2", {"0", "1", "2"});
         },
         {"set this PORT_1_ID=(0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15)", "set this PORT_2_ID=(0,1,2)"}},
        {[&] {
             setList(self, "Controller_Host_Functionality_Num", {"B"});
             // A count of 1 asks for the form without a target number, which sets the mode for all
             // targets at once.
             self.Set("Controller_Host_Functionality_Num", "1");
             // With several entries each command carries the target's index: entry 0 gives (0,A),
             // entry 1 gives (1,C), and the empty third entry sends nothing.
             setList(self, "Controller_Host_Functionality_Num2", {"A", "C", ""});
         },
         {"set this host_function=B", "set this host_function=(0,A)", "set this host_function=(1,C)"}},
        {[&] {
             self.Set("Controller_Cache_Ups", "enable");
             // The cache battery setting is read from each controller's own record, so the two can
             // differ: one command goes to this controller, one to the other.
             other.Set("Controller_Cache_Ups", "disable");
         },
         {"set this cache_ups", "set other nocache_ups"}},
        {[&] {
             setList(self, "Controller_Pref_Target_Num", {"0", "1"});
             // A list whose one entry is empty clears the port's preferred IDs with the NOPORT
             // form. Target IDs differ: there an empty list is refused.
             setList(self, "Controller_Pref_Target_Num2", {""});
         },
         {"set this PORT_1_PREFERRED_ID = (0,1)", "set this NOPORT_2_PREFERRED_ID"}},
        {[&] { self.Set("Controller_Time", "17-DEC-2026:15:00:00"); }, {"set this time=17-DEC-2026:15:00:00"}},
        {[&] { self.Set("Controller_ALLOCATION_CLASS", "3"); }, {"set this allocation_class =3"}},
        {[&] {
             self.Set("Controller_Cache_Timer", "20");
             other.Set("Controller_Cache_Timer", "30");
         },
         {"set this cache_flush_timer=20", "set other cache_flush_timer=30"}},
        {[&] { self.Set("Controller_Cache_Policy", "B"); }, {"set this cache_policy=B"}},
        {[&] { self.Set("Controller_NODE_ID", "5000-1FE1-0000-0E00"); }, {"set this node_id =5000-1FE1-0000-0E00"}},
        {[&] {
             self.Set("Controller_Transfer_Rate", "5");
             // The rates are set in this controller's record alone, yet each is sent to both
             // controllers, port 1 before port 2.
             self.Set("Controller_Transfer_Rate2", "20");
         },
         {"set this PORT_1_TRANSFER_RATE_REQUESTED =5", "set other PORT_1_TRANSFER_RATE_REQUESTED =5",
          "set this PORT_2_TRANSFER_RATE_REQUESTED =20", "set other PORT_2_TRANSFER_RATE_REQUESTED =20"}},
        {[&] { self.Set("Controller_Mirror_Cache", "disable"); }, {}},
    };
    Commands expected;
    // All edits are made before the single apply below, so `expected` is the whole sequence of one
    // apply and not of one per row.
    for (const Step& s : steps) {
        s.edit();
        expected.insert(expected.end(), s.sent.begin(), s.sent.end());
    }
    // Both answers are scripted before the apply because the boxes come up while it runs: first
    // the notice about the DT set, then the restart question.
    user.box(IDOK, "you will need to use a Quenwick");
    user.box(IDNO, kRestartQuestion);
    kxm59::CCliCommand cli(*frame);
    // Taken after the scan, so that the time checked below is the apply's alone.
    const platform::Millis t0 = clock.clock().now();
    EXPECT_EQ(cli.ApplyControllerSettings({&self, &other}, "enable", nullptr), -1);
    EXPECT_EQ(changes(*pair), expected);
    // Two preferred-ID commands, each followed by its pause.
    EXPECT_GE(clock.clock().now() - t0, 10000);
    // The notice leaves the field as the user set it, although the cache stays mirrored; answering
    // No to the mirrored-cache question would empty it.
    EXPECT_EQ(self.Get("Controller_Mirror_Cache"), "disable");

    snapshot();
    EXPECT_EQ(controller(0).ports[1].targets, (std::vector<int>{0, 1, 2}));
    // The host functions as the rescanned model shows them: one mode for all, then two targets'.
    ASSERT_TRUE(frame->link.Scan());
    // Fetched after the rescan, so that it shows the pair as the commands left it.
    const CControllerRecord& scanned = *frame->model().ThisController();
    // The commands name a target but no port. B first goes to all 16 targets of port 1, then
    // target 0 becomes A and target 1 becomes C, which leaves 14 times B. Port 2 has targets 0 to
    // 2 and so shows A, C, B.
    EXPECT_EQ(scanned.List("Controller_Host_Functionality"),
              (Commands{"A", "C", "B", "B", "B", "B", "B", "B", "B", "B", "B", "B", "B", "B", "B", "B"}));
    EXPECT_EQ(scanned.List("Controller_Host_Functionality2"), (Commands{"A", "C", "B"}));
    EXPECT_EQ(controller(0).ports[0].preferredTargets, (std::vector<int>{0, 1}));
    EXPECT_TRUE(controller(0).ports[1].preferredTargets.empty());
    EXPECT_EQ(controller(0).nodeId, "5000-1FE1-0000-0E00");
    EXPECT_EQ(controller(0).allocationClass, 3);
    EXPECT_EQ(controller(0).cacheFlushTimer, "20");
    EXPECT_EQ(controller(1).cacheFlushTimer, "30");
    EXPECT_EQ(controller(0).ports[0].transferRate, "5");
    // Port 2 of the other controller: this proves that the "set other" half of the rate commands
    // arrived.
    EXPECT_EQ(controller(1).ports[1].transferRate, "20");
    EXPECT_TRUE(controller(0).mirroredCache);
    EXPECT_TRUE(state.findSet("FAILEDSET")->autospare);
}

// Which changes lead to the restart question, and what each answer does: Yes on a dual pair
// restarts the other controller, then this one, each with its 130-second countdown.
TEST_F(Kxm59ControllerApply, RestartQuestionAndRestarts) {
    // `restarts` holds what must follow the setting's own command. `result` is 1 when the apply is
    // complete and -1 when the user declines the restart, even though the setting has been sent by
    // then.
    struct Case {
        const char* key;
        const char* value;
        bool single;
        int answer;  // 0: no question
        int result;
        Commands restarts;
    } cases[] = {
        {"Controller_Time", "17-DEC-2026:15:00:00", false, 0, 1, {}},
        {"Controller_ALLOCATION_CLASS", "1", false, 0, 1, {}},
        {"Controller_Cache_Policy", "B", false, IDNO, -1, {}},
        {"Controller_NODE_ID", "5000-1FE1-0000-0E01", false, IDYES, 1,
         {"restart other", "clear_errors cli", "restart this", "clear_errors cli"}},
        {"Controller_Cache_Ups", "enable", true, IDYES, 1, {"restart this", "clear_errors cli"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        kxtest::ManualClockScope clock;
        // The emulated pair and the sheet must agree on redundancy, so a single case changes both:
        // the pair here, the record below.
        makePair([&](kxsim::Subsystem& s) {
            if (c.single) s.redundancy = kxsim::Redundancy::Single;
        });
        auto frame = scannedFrame();
        // New records for each case, so that no earlier change is applied again.
        CControllerRecord self = controllerRecord(), other = controllerRecord();
        self.Set("Controller_Redundancy", c.single ? "single" : "dual");
        self.Set(c.key, c.value);
        if (c.answer) user.box(c.answer, kRestartQuestion);
        kxm59::CCliCommand cli(*frame);
        const platform::Millis t0 = clock.clock().now();
        EXPECT_EQ(cli.ApplyControllerSettings({&self, &other}, "", nullptr), c.result);
        const Commands sent = changes(*pair);
        // Must stop the test when nothing was sent: the next line steps past the first command,
        // which an empty list does not have.
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(Commands(sent.begin() + 1, sent.end()), c.restarts);
        // Each restart is two commands, the restart and "clear_errors cli", followed by one
        // countdown. Yes on the dual pair gives 4 commands, so 2 countdowns, 2 windows, 262 titles
        // and at least 262,000 ms.
        const std::size_t countdowns = c.restarts.size() / 2;
        EXPECT_EQ(frame->status.windows, static_cast<int>(countdowns));
        EXPECT_EQ(frame->status.titles.size(), countdowns * 131);
        if (countdowns) {
            EXPECT_EQ(frame->status.titles.front(), "Waiting 130 seconds...");
            // The status line is set once for the whole apply, even when two controllers restart
            // one after the other.
            EXPECT_EQ(frame->status.statuses, (Commands{"Restarting CONTROLLER"}));
            EXPECT_GE(clock.clock().now() - t0, static_cast<platform::Millis>(countdowns) * 131 * 1000);
            EXPECT_TRUE(pair->running(0));
        }
        EXPECT_TRUE(user.done());
    }
}

TEST_F(Kxm59ControllerApply, ASheetWithoutChangesSendsNothing) {
    makePair();
    auto frame = scannedFrame();
    CControllerRecord self = controllerRecord(), other = controllerRecord();
    self.Set("Controller_Redundancy", "dual");
    kxm59::CCliCommand cli(*frame);
    // 0 means there was nothing to apply. The redundancy in the record is no change in itself, and
    // the empty second argument asks for no autospare command.
    EXPECT_EQ(cli.ApplyControllerSettings({&self, &other}, "", nullptr), 0);
    EXPECT_TRUE(changes(*pair).empty());
    EXPECT_TRUE(kxtest::SessionUser::boxes().empty());
}

// The identity setters' commands reach the controller over each transport.
TEST_F(Kxm59ControllerApply, NodeIdAndAllocationClassOverEachTransport) {
    // The number picks the connection type of the session; 2 is the agent, as the lower-case
    // command expected below shows. It also varies the values: type 1 sends allocation class 2 and
    // a node ID ending in 0E01.
    for (int type = 0; type < 3; ++type) {
        SCOPED_TRACE(type);
        kxtest::ManualClockScope clock;
        makePair();
        auto frame = scannedFrame(type);
        CControllerRecord self = controllerRecord(), other = controllerRecord();
        self.Set("Controller_NODE_ID", "5000-1FE1-0000-0E0" + std::to_string(type));
        self.Set("Controller_ALLOCATION_CLASS", std::to_string(type + 1));
        user.box(IDNO, kRestartQuestion);
        kxm59::CCliCommand cli(*frame);
        EXPECT_EQ(cli.ApplyControllerSettings({&self, &other}, "", nullptr), -1);
        // The agent hands commands on in lower case.
        const std::string nodeCommand = "set this node_id =5000-1FE1-0000-0E0" + std::to_string(type);
        // The allocation class comes first although the node ID was set first: the order is the
        // composer's, not that of the edits.
        EXPECT_EQ(changes(*pair), (Commands{"set this allocation_class =" + std::to_string(type + 1),
                                            type == 2 ? platform::asciiLowered(nodeCommand) : nodeCommand}));
        snapshot();
        // Upper case for the agent too: its command arrives in lower case, but the pair holds the
        // node ID in capitals.
        EXPECT_EQ(controller(0).nodeId, "5000-1FE1-0000-0E0" + std::to_string(type));
        EXPECT_EQ(controller(0).allocationClass, type + 1);
        // A line feed inside a value is still refused.
        self.Set("Controller_NODE_ID", "5000\nrestart this");
        user.box(IDOK, "cannot be sent");
        // Forgets the first apply's commands, so that the check below sees the second apply alone.
        pair->clearCommands();
        EXPECT_EQ(cli.ApplyControllerSettings({&self, &other}, "", nullptr), -1);
        // The allocation class is still in the sheet and would go first, so an empty list shows
        // that the refused value holds back the whole apply and not just its own command.
        EXPECT_TRUE(changes(*pair).empty());
        EXPECT_TRUE(user.done());
    }
}

// Without a DT set the mirrored cache changes after Yes with its own 90-second countdown, and
// no restart question follows (not even for another change that needed one); No empties the
// field; another family never gets the command.
TEST_F(Kxm59ControllerApply, MirroredCache) {
    // `answer` also tells which box to expect: IDOK the DT notice, IDYES or IDNO the
    // mirrored-cache question, 0 none. The notice gives result 1 although nothing is sent, while
    // No gives 0, as for a sheet without changes.
    struct Case {
        const char* family;
        bool dtSet;
        int answer;
        int result;
        Commands sent;
        bool mirrored;
        const char* nodeId = "";  // a change that needs a restart besides
    } cases[] = {
        {"59", false, IDYES, 1, {"set this nomirrored_cache", "clear_errors cli"}, false},
        {"59", false, IDYES, 1, {"set this node_id =NODE9", "set this nomirrored_cache", "clear_errors cli"}, false,
         "NODE9"},
        {"59", false, IDNO, 0, {}, true},
        {"59", true, IDOK, 1, {}, true},
        {"48", false, 0, 0, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.family) + (c.dtSet ? " DT" : ""));
        kxtest::ManualClockScope clock;
        // The default pair has a set with DT support, which would bring the notice instead of the
        // question, so the other cases turn the support off in all sets.
        makePair([&](kxsim::Subsystem& s) {
            if (!c.dtSet)
                for (auto& set : s.sets) set.dtSupport = false;
        });
        auto frame = scannedFrame();
        CControllerRecord self = controllerRecord(), other = controllerRecord();
        self.Set("Controller_Family", c.family);
        self.Set("Controller_Redundancy", "dual");
        self.Set("Controller_Mirror_Cache", "disable");
        self.Set("Controller_NODE_ID", c.nodeId);
        if (c.answer == IDOK) user.box(IDOK, std::string(kxm59::CCliCommand::kDtNotice));
        else if (c.answer) user.box(c.answer, std::string(kxm59::CCliCommand::kMirroredCacheQuestion));
        kxm59::CCliCommand cli(*frame);
        EXPECT_EQ(cli.ApplyControllerSettings({&self, &other}, "", nullptr), c.result);
        EXPECT_EQ(changes(*pair), c.sent);
        EXPECT_EQ(self.Get("Controller_Mirror_Cache"), c.answer == IDNO ? "" : "disable");
        EXPECT_EQ(pair->snapshot().controllers[0].mirroredCache, c.mirrored);
        if (!c.sent.empty()) {
            // 90 seconds make 91 titles, as the 130-second restart makes 131.
            EXPECT_EQ(frame->status.titles.size(), 91u);
            EXPECT_EQ(frame->status.statuses, (Commands{"Restarting CONTROLLER: changing Mirrored Cache setting"}));
        }
        if (c.answer == IDOK) {
            const auto boxes = kxtest::SessionUser::boxes();
            ASSERT_FALSE(boxes.empty());
            EXPECT_EQ(boxes.back().style, platform::ui::MB_OK);
            EXPECT_EQ(boxes.back().title, "Controller Settings");
        }
        EXPECT_TRUE(user.done());
    }
}

// A port whose count is set but whose IDs are all empty is refused before anything is sent.
TEST_F(Kxm59ControllerApply, APortWithoutTargetIdsIsRefused) {
    makePair();
    auto frame = scannedFrame();
    CControllerRecord self = controllerRecord(), other = controllerRecord();
    // A valid change beside the faulty port. Neither it nor the autospare command from "enable"
    // may be sent, so the target lists must be checked before the first command.
    self.Set("Controller_Time", "17-DEC-2026:15:00:00");
    setList(self, "Controller_Scsi_Target_Num", {"0"});
    setList(self, "Controller_Scsi_Target_Num2", {"", ""});
    user.box(IDOK, "Host port 2 has no target ID");
    kxm59::CCliCommand cli(*frame);
    EXPECT_EQ(cli.ApplyControllerSettings({&self, &other}, "enable", nullptr), -1);
    EXPECT_TRUE(changes(*pair).empty());
    EXPECT_EQ(kxtest::SessionUser::boxes().back().title, "Controller Settings");
    // The setter also refuses when called directly, and it holds back port 1's valid ID as well.
    // Each refusal shows its own box, so a second answer is needed.
    user.box(IDOK, "Host port 2 has no target ID");
    EXPECT_EQ(cli.SetPortTargetIds(self), -1);
    EXPECT_TRUE(changes(*pair).empty());
}

TEST_F(Kxm59ControllerApply, DeviceApply) {
    makePair();
    auto frame = scannedFrame();
    kxwin::CDeviceRecord d(*kxm59::kxm59Layouts().device);
    d.Set("Device_Name_Start", "DISK60100");
    kxm59::CCliCommand cli(*frame);
    // The name only says which device is meant; without a changed setting the result is 0 and
    // nothing is sent.
    EXPECT_EQ(cli.ApplyDeviceSettings(d), 0);
    d.Set("Device_Transfer", "10");
    d.Set("Device_Local_Remote", "LOCAL");
    d.Set("Device_Transportable", "enable");
    EXPECT_EQ(cli.ApplyDeviceSettings(d), 1);
    EXPECT_EQ(changes(*pair), (Commands{"Set DISK60100 transfer_rate_requested=10", "Set DISK60100 LOCAL",
                                        "Set DISK60100 transportable"}));
    // Kept in a variable because `disk` points into this copy.
    const kxsim::Subsystem after = pair->snapshot();
    const kxsim::Device* disk = after.findDevice("DISK60100");
    ASSERT_NE(disk, nullptr);
    EXPECT_FALSE(disk->remote);
    EXPECT_TRUE(disk->transportable);
    // A refusal stops the apply under the family's title.
    pair->clearCommands();
    // The record keeps its other fields, so the second apply sends the transfer rate again, then
    // the refused location, and never reaches "transportable".
    d.Set("Device_Local_Remote", "SOMEWHERE");
    user.box(IDOK, "Error");
    EXPECT_EQ(cli.ApplyDeviceSettings(d), -1);
    EXPECT_EQ(changes(*pair), (Commands{"Set DISK60100 transfer_rate_requested=10", "Set DISK60100 SOMEWHERE"}));
    EXPECT_EQ(kxtest::SessionUser::boxes().back().title, "Controller Settings");
}

}  // namespace
