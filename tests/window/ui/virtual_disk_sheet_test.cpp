// The virtual disk sheet over the emulated pair run as a process (kxsim) and reached over
// direct SCSI: what its pages show of a unit, what OK sends and in which order, the chunk
// size question, the refusals, the remote copy page's commands, and the units that get a
// read-only sheet or three pages.
#include <gtest/gtest.h>

#include <functional>

#include "platform/base/paths.h"
#include "platform/base/settings.h"
#include "platform/ui/list_view.h"
#include "platform/ui/property_sheet.h"
#include "sim/controller/state_file.h"
#include "tests/agent/agent_process.h"
#include "tests/window/ui/torvel_fixture.h"
#include "window/ui/applet_resources.h"
#include "window/ui/applet_view.h"
#include "window/command/text_compare.h"
#include "window/ui/ids/vd_general_ids.h"
#include "window/ui/ids/vd_member_ids.h"
#include "window/ui/ids/vd_remote_copy_ids.h"
#include "window/ui/ids/vd_settings_ids.h"
#include "window/ui/virtual_disk_sheet.h"

namespace ui = platform::ui;
using namespace kxwin;

namespace {

// The torvel fixture's emulator and command log, without the agent.
class VirtualDiskSheet : public kxtest::ThroughTorvel {
protected:
    // kxsim with the built-in subsystem as `change` leaves it; the window program connects
    // over direct SCSI and scans it.
    void startEmulator(const std::function<void(kxsim::Subsystem&)>& change = {}) {
        // Both settings are made before the emulator is created, since a child process can only
        // inherit an environment that is already in place.
        platform::overrideSetting("KX_SCSI_SG", "off");
        setenv("KX_SCSI_SG", "off", 1);
        // The change is applied to the in-memory subsystem before it is saved, because the
        // emulator learns of it only through the state file named on its command line.
        kxsim::Subsystem subsystem = kxsim::defaultKxr59Subsystem();
        if (change) change(subsystem);
        const std::string folder = kxtest::scratchFolder("kxsim");
        const std::string state = platform::joinPath(folder, "pair.state");
        ASSERT_TRUE(kxsim::saveStateFile(subsystem, state));
        log = platform::joinPath(folder, "commands.log");
        // Ends the previous emulator first. Without this line make_unique would start the new
        // process while the old one was still running, as the assignment destroys the old object
        // only afterwards.
        emulator.reset();
        emulator = std::make_unique<kxtest::Emulator>(std::vector<std::string>{"--state", state, "--log", log});
        // A failed ASSERT only returns from this helper, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        ASSERT_TRUE(emulator->ready) << emulator->child->output();
        ASSERT_FALSE(emulator->commandLuns.empty());
        ASSERT_TRUE(start({"-s", emulator->commandLuns[0]}));
        ASSERT_NE(frame(), nullptr);
        // Taken last, so that the commands of connecting and of the first scan do not count as
        // sent by the sheet.
        mark = received().size();
    }
    // What the changes sent since the start (or the last call); the log keeps no trailing
    // blanks.
    std::vector<std::string> sent() { return changesSince(mark); }
    CSubsystemModel& model() { return frame()->m_session->GetModel(); }
    // Looks the unit up by name in the current model and falls back to the first record, so the
    // model must hold at least one unit. The reference points into the model; tests call this
    // again after a sheet has closed instead of keeping it across a rescan.
    const CUnitRecord& unit(const std::string& name) {
        for (const CUnitRecord& u : model().units)
            if (u.Get("Unit_Name_Start") == name) return u;
        return model().units.front();
    }
    // Works like unit(), with the same fallback to the first record and the same need for a model
    // that is not empty.
    const CStorageSetRecord& set(const std::string& name) {
        for (const CStorageSetRecord& s : model().storageSets)
            if (s.Get("Set_Name_Start") == name) return s;
        return model().storageSets.front();
    }
    // Runs the sheet to its end: the scripted steps are played during this call. Dialog and box
    // answers must therefore be queued before it, and results are read after it.
    void open(const std::string& unitName) { frame()->GetHelper().ShowVirtualDiskProperties(unitName); }

    // Position in received() from which sent() looks for changes. A test that sends commands of
    // its own has to move it past them.
    std::size_t mark = 0;
};

constexpr const char* kD2 = "Properties for Virtual Disk D2";

TEST_F(VirtualDiskSheet, OneOkSendsTheChangedSettingsInTheComposersOrder) {
    struct Case {
        kxsim::Redundancy redundancy;
        const char* firmware;
        bool preferredPath;
        bool separateTransfers;  // read and write sizes (after V85), else one size
    };
    // The second case differs from the first only in redundancy and the third only in firmware, so
    // each visible or hidden control can be traced to one cause: Multibus shows the path group,
    // V85P the single transfer size.
    const Case cases[] = {{kxsim::Redundancy::Dual, "V86P-0", false, true},
                          {kxsim::Redundancy::Multibus, "V86P-0", true, true},
                          {kxsim::Redundancy::Dual, "V85P-0", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(kxsim::redundancyName(c.redundancy)) + " " + c.firmware);
        ASSERT_NO_FATAL_FAILURE(startEmulator([&](kxsim::Subsystem& s) {
            s.redundancy = c.redundancy;
            for (kxsim::Controller& controller : s.controllers) controller.firmware = c.firmware;
        }));
        // The step is kept by reference so that the steps which depend on the case can be added
        // before ok() closes the script.
        auto& step = user.dialog(kD2)
                         .page(1)
                         .expect(vd_settings_ids::IDC_PATH_GROUP, c.preferredPath ? "visible" : "hidden")
                         .expect(vd_settings_ids::IDC_MAX_CACHED, c.separateTransfers ? "hidden" : "visible")
                         .expect(vd_settings_ids::IDC_MAX_READ_CACHED, c.separateTransfers ? "visible" : "hidden")
                         .expect(vd_settings_ids::IDC_CHUNK_SIZE, "hidden")
                         .expect(vd_settings_ids::IDC_RECONSTRUCTION_RATE, "hidden")
                         .check(vd_settings_ids::IDC_WRITEBACK)
                         .uncheck(vd_settings_ids::IDC_READAHEAD)
                         .check(vd_settings_ids::IDC_IDENTIFIER_ENABLE)
                         .expect(vd_settings_ids::IDC_IDENTIFIER, "0")
                         .set(vd_settings_ids::IDC_IDENTIFIER, "7")
                         .select(vd_settings_ids::IDC_REPLACEMENT_POLICY, "Best Fit")
                         .select(vd_settings_ids::IDC_COPY_POLICY, "Fast")
                         .select(vd_settings_ids::IDC_READ_SOURCE, "Round Robin");
        if (c.preferredPath) step.click(vd_settings_ids::IDC_PATH_THIS);
        if (c.separateTransfers)
            step.set(vd_settings_ids::IDC_MAX_READ_CACHED, "64").set(vd_settings_ids::IDC_MAX_WRITE_CACHED, "128");
        else step.set(vd_settings_ids::IDC_MAX_CACHED, "64");
        step.ok();
        open("D2");
        // Both cache switches travel in one command. Lines are compared whole, so the two blanks
        // between the switches are part of the expectation.
        std::vector<std::string> expected = {"set D2 writeback_cache  noreadahead_cache"};
        if (c.preferredPath) expected.push_back("set D2 PREFERRED_PATH = this");
        // The policies go to M1, the mirrorset under D2, and not to the unit. Blanks in the chosen
        // texts become underscores: "Best Fit" is sent as Best_Fit. The transfer sizes follow
        // last.
        for (const char* line : {"set D2 identifier = 7", "set M1 policy=Best_Fit", "set M1 copy=Fast",
                                 "set M1 read_source=Round_Robin"})
            expected.push_back(line);
        if (c.separateTransfers) {
            expected.push_back("set D2 max_read_cached_transfer_size=64");
            expected.push_back("set D2 max_write_cached_transfer_size=128");
        } else {
            expected.push_back("set D2 maximum_cached_transfer=64");
        }
        EXPECT_EQ(sent(), expected);
        // The rescanned model holds the new settings.
        EXPECT_EQ(unit("D2").Get("Unit_Writeback_Cache"), "enable");
        EXPECT_EQ(unit("D2").Get("Identifier"), "7");
        EXPECT_EQ(unit("D2").Get(c.separateTransfers ? "Unit_Write_Cache_Transfer" : "Unit_Cache_Transfer"),
                  c.separateTransfers ? "128" : "64");
        EXPECT_EQ(set("M1").Get("Set_Copy"), "FAST");
        if (c.preferredPath) {
            EXPECT_EQ(unit("D2").Get("Unit_Preferred_Path"), "this");
        }
        // The program is closed while its emulator still runs, and only then is the emulator
        // stopped; the next case starts a new pair of both. Exit code 0 shows that the emulator
        // ended normally.
        app->ExitInstance();
        app.reset();
        EXPECT_EQ(emulator->child->stop(), 0);
    }
}

// A stripeset S2 of two free disks carrying D6 (listed before D5), for the chunk size.
void addStripesetUnit(kxsim::Subsystem& s) {
    // Adds the set to the state before the unit that uses it by name. Inserting at begin() + 1 and
    // end() - 1 needs at least one set and one unit in the subsystem already.
    s.sets.insert(s.sets.begin() + 1, kxsim::makeSet("S2", "stripeset", {"DISK20100", "DISK50100"}));
    kxsim::Unit d6;
    d6.name = "D6";
    d6.uses = "S2";
    d6.lunId = "6000-1FE1-0001-3F00-0009-1230-0001-00F6";
    // Going in before the last unit matters to the chunk size test: when D6 is deleted and added
    // again it moves behind D5, so its old position no longer leads to it.
    s.units.insert(s.units.end() - 1, d6);
}

TEST_F(VirtualDiskSheet, TheViewOpensTheSheetOnADoubleClickAndThroughProperties) {
    ASSERT_NO_FATAL_FAILURE(startEmulator());
    auto* view = dynamic_cast<CAppletView*>(frame()->GetActiveView());
    ASSERT_NE(view, nullptr);
    ui::ListView& disks = view->VirtualDiskList();
    // The search goes by the text of the row, so D1 has to be looked up with its marker in front.
    const int d2 = disks.findItem("D2"), d1 = disks.findItem("RcD1");
    ASSERT_GE(d2, 0);
    ASSERT_GE(d1, 0);
    user.dialog(kD2)
        .expect(vd_general_ids::IDC_NAME, "D2")
        .expect(vd_general_ids::IDC_DEVICE_GROUP, "M1")
        .expect(vd_general_ids::IDC_RAID_LEVEL, "RAID1")
        .cancel();
    ASSERT_TRUE(disks.userDoubleClick(d2));
    // The row's marker is not part of the unit's name; the unit of a set gets four pages.
    user.menu(ID_CONTEXT_PROPERTIES);
    user.dialog("Properties for Virtual Disk D1")
        .expect(vd_general_ids::IDC_USED_BY, "RC1 as an initiator.")
        .then([](ui::Dialog& d) {
            auto& sheet = dynamic_cast<ui::PropertySheet&>(d);
            ASSERT_EQ(sheet.pageCount(), 4);
            EXPECT_EQ(sheet.page(1)->caption(), "Remote Copy");
            EXPECT_EQ(sheet.page(2)->caption(), "Settings");
        })
        .cancel();
    // The right click brings up the context menu, where the scripted choice of Properties opens
    // the sheet; both answers were queued above for this one call.
    ASSERT_TRUE(disks.userRightClick(d1));
    EXPECT_TRUE(sent().empty());
}

// All cases share one emulator, which works because a refused or declined change leaves D6 and S2
// as they were: each new sheet must show 256 again.
TEST_F(VirtualDiskSheet, TheChunkSizeIsAskedForAndRefusalsSendNothing) {
    ASSERT_NO_FATAL_FAILURE(startEmulator(addStripesetUnit));
    struct Case {
        const char* what;
        std::function<void(ui::ScriptedUser::Step&)> edit;
        const char* box;  // the refusal, or the chunk size question
        int answer;
    };
    const char* question = "Warning:  If you change chunksize you will lose any data";
    // The texts 1, 0 and 128k all meet the same message. In particular "128k" is not taken as 128,
    // which would have led to the question instead.
    const Case refusals[] = {
        {"chunk size 1", [](ui::ScriptedUser::Step& s) { s.set(vd_settings_ids::IDC_CHUNK_SIZE, "1"); },
         "The chunksize must be greater than 1.", ui::IDOK},
        {"chunk size 0", [](ui::ScriptedUser::Step& s) { s.set(vd_settings_ids::IDC_CHUNK_SIZE, "0"); },
         "The chunksize must be greater than 1.", ui::IDOK},
        {"chunk size 128k", [](ui::ScriptedUser::Step& s) { s.set(vd_settings_ids::IDC_CHUNK_SIZE, "128k"); },
         "The chunksize must be greater than 1.", ui::IDOK},
        {"writeback without read cache",
         [](ui::ScriptedUser::Step& s) {
             // Both steps are needed: writeback is refused only in combination with a read cache
             // that is switched off.
             s.uncheck(vd_settings_ids::IDC_READ_CACHE).check(vd_settings_ids::IDC_WRITEBACK);
         },
         "Writeback cache and/or readahead cache cannot be enabled when read cache is disabled.", ui::IDOK},
        {"chunk size changed, No", [](ui::ScriptedUser::Step& s) { s.set(vd_settings_ids::IDC_CHUNK_SIZE, "128"); },
         question, ui::IDNO},
    };
    for (const Case& c : refusals) {
        SCOPED_TRACE(c.what);
        auto& step = user.dialog("Properties for Virtual Disk D6")
                         .page(1)
                         .expect(vd_settings_ids::IDC_CHUNK_SIZE, "256")
                         .expect(vd_settings_ids::IDC_CHUNK_SIZE_LABEL, "visible");
        c.edit(step);
        user.box(c.answer, c.box);
        step.apply()
            .then([](ui::Dialog& d) {
                // After the refusal the sheet stays on the Settings page, and its set record has
                // no chunk size. That record holds pending changes, so an empty value means that
                // nothing is left over for a later OK to send.
                auto& sheet = dynamic_cast<CVirtualDisksheet&>(d);
                EXPECT_EQ(sheet.activeIndex(), 1);
                EXPECT_TRUE(sheet.m_setRecord->Get("Set_Chunksize").empty());
            })
            .cancel();
        open("D6");
        EXPECT_TRUE(sent().empty());
    }
    // No puts the model's value back into the edit.
    user.dialog("Properties for Virtual Disk D6")
        .page(1)
        .set(vd_settings_ids::IDC_CHUNK_SIZE, "128")
        .apply()
        .expect(vd_settings_ids::IDC_CHUNK_SIZE, "256")
        .cancel();
    user.box(ui::IDNO, question);
    open("D6");
    EXPECT_TRUE(sent().empty());

    // Yes: the unit goes, the set is initialised anew and the unit comes back, now after D5;
    // the sheet goes on showing D6.
    user.dialog("Properties for Virtual Disk D6")
        .page(1)
        .set(vd_settings_ids::IDC_CHUNK_SIZE, "128")
        .apply()
        .expect(vd_settings_ids::IDC_CHUNK_SIZE, "128")
        .page(0)
        .expect(vd_general_ids::IDC_NAME, "D6")
        .ok();
    user.box(ui::IDYES, question);
    open("D6");
    // Kept in a variable because sent() reports only what came since its last call; asking again
    // for each line would find nothing. The count of three also shows that the closing OK, with
    // nothing changed since Apply, adds no command.
    const auto commands = sent();
    ASSERT_EQ(commands.size(), 3u) << ::testing::PrintToString(commands);
    EXPECT_EQ(commands[0], "delete D6");
    EXPECT_EQ(commands[1], "initialize S2 chunksize=128");
    // Deleting the unit drops its settings, so the cache switches and both transfer sizes have to
    // be given again when it is added.
    EXPECT_EQ(commands[2],
              "add unit D6 S2 nowriteback_cache max_read_cached_transfer_size=32 max_write_cached_transfer_size=32 "
              "readahead_cache");
    EXPECT_EQ(set("S2").Get("Set_Chunksize"), "128");
    EXPECT_NE(frame()->GetHelper().FindUnit("D6"), -1);
}

TEST_F(VirtualDiskSheet, AStripedMirrorsPoliciesGoToEveryMemberMirrorset) {
    ASSERT_NO_FATAL_FAILURE(startEmulator([](kxsim::Subsystem& s) {
        // The mirrorsets are listed before the stripeset that names them as members. All four
        // disks differ from one another, so the member list can show which set each row came from.
        s.sets.insert(s.sets.begin() + 1, {kxsim::makeSet("M2", "mirrorset", {"DISK20100", "DISK50100"}),
                                           kxsim::makeSet("M3", "mirrorset", {"DISK60100", "DISK10200"}),
                                           kxsim::makeSet("S3", "stripeset", {"M2", "M3"})});
        kxsim::Unit d7;
        d7.name = "D7";
        d7.uses = "S3";
        d7.lunId = "6000-1FE1-0001-3F00-0009-1230-0001-00F7";
        s.units.push_back(d7);
    }));
    // The sheet's behaviour below depends on this type: a stripeset made of mirrorsets is scanned
    // as raid10, not as a plain stripeset.
    ASSERT_EQ(set("S3").Get("Set_Type"), "raid10");
    user.dialog("Properties for Virtual Disk D7")
        .expect(vd_general_ids::IDC_RAID_LEVEL, "RAID0+1")
        .page(1)
        .expect(vd_settings_ids::IDC_RECONSTRUCTION_RATE, "hidden")
        .expect(vd_settings_ids::IDC_COPY_POLICY, "visible")
        .expect(vd_settings_ids::IDC_CHUNK_SIZE_LABEL, "visible")
        .then([](ui::Dialog& d) {
            // The first member's read sources, without its devices.
            ASSERT_EQ(d.combo(vd_settings_ids::IDC_READ_SOURCE).count(), 2);
            EXPECT_EQ(d.combo(vd_settings_ids::IDC_READ_SOURCE).itemText(0), "Least Busy");
            EXPECT_EQ(d.combo(vd_settings_ids::IDC_READ_SOURCE).itemText(1), "Round Robin");
        })
        .select(vd_settings_ids::IDC_REPLACEMENT_POLICY, "Best Fit")
        .page(2)
        .expect(vd_member_ids::IDC_CAPTION, "Member Devices (4):")
        .then([](ui::Dialog& d) {
            // Each member set's devices go in at the member's place, so they come reversed.
            std::vector<std::string> rows;
            // M2 is member 0: DISK20100 goes in at row 0, then DISK50100 at row 0 pushes it down.
            // M3 is member 1: DISK60100 goes in at row 1, then DISK10200 at row 1. The result is
            // 50100, 10200, 60100, 20100.
            for (int r = 0; r < d.listView(vd_member_ids::IDC_LIST).itemCount(); ++r)
                rows.push_back(d.listView(vd_member_ids::IDC_LIST).itemText(r, 0));
            EXPECT_EQ(rows, (std::vector<std::string>{"DISK50100", "DISK10200", "DISK60100", "DISK20100"}));
        })
        .ok();
    open("D7");
    // M2 gets its whole group of three commands before M3 gets the same, and S3 itself, the set
    // the unit names, gets none.
    EXPECT_EQ(sent(), (std::vector<std::string>{"set M2 norun", "set M2 run", "set M2 policy=Best_Fit", "set M3 norun",
                                                "set M3 run", "set M3 policy=Best_Fit"}));
    // M3 is the last member served, so its new policy shows that the change went beyond the first
    // mirrorset.
    EXPECT_EQ(set("M3").Get("Set_Policy"), "BEST_FIT");
}

TEST_F(VirtualDiskSheet, HostAccessGoesOutFromTheGeneralPageOrFromTheSettingsPage) {
    ASSERT_NO_FATAL_FAILURE(startEmulator());
    struct Case {
        const char* what;
        bool settings;     // the Settings page is shown
        const char* bad;   // a refused transfer size first, then 64
        // Expected value of m_changeMask just before OK. It is 1 with the General page alone and
        // 5, which is 1 + 4, once the Settings page was shown, even if nothing on it was edited.
        int mask;
    };
    const Case cases[] = {{"General alone", false, nullptr, 1},
                          {"Settings shown too", true, nullptr, 5},
                          {"Settings refuses first", true, "5000", 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // D5 is open to every host, so the rows start out selected and the two toggles take rows 1
        // and 2 away. That leaves !NEWCON01 in row 0, and the command names the two hosts that
        // lose access.
        auto& step = user.dialog("Properties for Virtual Disk D5")
                         .expect(vd_general_ids::IDC_ACCESS_ALL, "checked")
                         .expect(vd_general_ids::IDC_ACCESS_LIST, "disabled")
                         .click(vd_general_ids::IDC_ACCESS_SELECTIVE)
                         .expect(vd_general_ids::IDC_ACCESS_LIST, "enabled")
                         .toggle(vd_general_ids::IDC_ACCESS_LIST, 1)
                         .toggle(vd_general_ids::IDC_ACCESS_LIST, 2);
        if (c.settings) step.page(1);
        if (c.bad) {
            step.set(vd_settings_ids::IDC_MAX_READ_CACHED, c.bad);
            user.box(ui::IDOK, std::string("Max read transfer cache must be between 0 and 2048"));
            // 5000 is above the limit of 2048, so Apply is refused. The hosts were toggled before
            // that, yet the pending record must hold no host access: the refusal keeps that change
            // back until the page accepts its values.
            step.apply().then([](ui::Dialog& d) {
                EXPECT_TRUE(dynamic_cast<CVirtualDisksheet&>(d).m_unitRecord->Get("Host_Access").empty());
            });
            step.set(vd_settings_ids::IDC_MAX_READ_CACHED, "64");
        }
        step.then([&c](ui::Dialog& d) { EXPECT_EQ(dynamic_cast<CVirtualDisksheet&>(d).m_changeMask, c.mask); }).ok();
        open("D5");
        std::vector<std::string> expected;
        // The corrected size goes out once, ahead of the access command, and 5000 never does.
        if (c.bad) expected.push_back("set D5 max_read_cached_transfer_size=64");
        expected.push_back("set D5 disable_access = !NEWCON02,BUILDNG2A");
        EXPECT_EQ(sent(), expected);
        // Compared word by word, so blanks around the names in the scanned text do not matter.
        EXPECT_EQ(text::wordsOf(unit("D5").Get("Host_Access")), std::vector<std::string>{"!NEWCON01"});
        // Back to every host for the next case.
        ASSERT_TRUE(frame()->m_session->ExecuteCommand("set D5 enable_access = ALL"));
        // The command went straight to the session, so the model must be rescanned for the next
        // sheet to open with "all hosts" checked. The mark then moves on, or enable_access would
        // count as sent by that sheet.
        ASSERT_TRUE(frame()->m_session->Scan());
        mark = received().size();
    }
}

TEST_F(VirtualDiskSheet, GrantingAHostWhoseNameLiesWithinAListedOneIsSent) {
    // "!NEWCON0" lies within "!NEWCON01", the one host D5 is open to.
    ASSERT_NO_FATAL_FAILURE(startEmulator([](kxsim::Subsystem& s) {
        // Copies an existing connection so that the remaining fields stay plausible, then gives it
        // a name, address and ids of its own to make it a separate host.
        kxsim::HostConnection h = s.connections.front();
        h.name = "!NEWCON0";
        h.address = "210814";
        h.hostId = "2000-0000-C920-0A3F";
        h.adapterId = "1000-0000-C920-0A3F";
        s.connections.push_back(h);
        for (kxsim::Unit& u : s.units)
            if (u.name == "D5") u.access = "!NEWCON01";
    }));
    user.dialog("Properties for Virtual Disk D5")
        .expect(vd_general_ids::IDC_ACCESS_SELECTIVE, "checked")
        .then([](ui::Dialog& d) {
            // The added connection is the last of four, in row 3. A test for "!NEWCON0" anywhere
            // inside the access text "!NEWCON01" would show it as selected, and the toggle below
            // would then take access away instead of granting it.
            ui::ListBox& hosts = d.listBox(vd_general_ids::IDC_ACCESS_LIST);
            ASSERT_EQ(hosts.count(), 4);
            EXPECT_EQ(hosts.itemText(3), "!NEWCON0");
            EXPECT_TRUE(hosts.isSelected(0));
            EXPECT_FALSE(hosts.isSelected(3));
        })
        .toggle(vd_general_ids::IDC_ACCESS_LIST, 3)
        .ok();
    open("D5");
    EXPECT_FALSE(sent().empty());
    // The outcome is checked in the rescanned model instead of the command text: the old host must
    // keep its access beside the new one.
    const std::vector<std::string> access = text::wordsOf(unit("D5").Get("Host_Access"));
    EXPECT_EQ(access, (std::vector<std::string>{"!NEWCON01", "!NEWCON0"}));
}

TEST_F(VirtualDiskSheet, TheRemoteCopyPageSendsOneSetCommandAndSuspendsAndResumesATarget) {
    ASSERT_NO_FATAL_FAILURE(startEmulator([](kxsim::Subsystem& s) { s.associations[0].logUnit = "D2"; }));
    // RC1 already has a target, so Delete is enabled and Add is not; once the set has no target
    // this is the other way round. Two settings are then changed, to show that they are put into
    // one command.
    user.dialog("Properties for Virtual Disk D1")
        .page(1)
        .expect(vd_remote_copy_ids::IDC_SET_NAME, "RC1")
        .expect(vd_remote_copy_ids::IDC_ASSOCIATION, "AS1")
        .expect(vd_remote_copy_ids::IDC_MODIFY_SETTINGS, "checked")
        .expect(vd_remote_copy_ids::IDC_DELETE_TARGETS, "enabled")
        .expect(vd_remote_copy_ids::IDC_ADD_TARGETS, "disabled")
        .expect(vd_remote_copy_ids::IDC_SUSPEND, "Suspend")
        .expect(vd_remote_copy_ids::IDC_SUSPEND, "enabled")
        .click(vd_remote_copy_ids::IDC_ERROR_FAILSAFE)
        .spin(vd_remote_copy_ids::IDC_OUTSTANDING_IO_SPIN, 100)
        .ok();
    user.box(ui::IDYES, "You are about to change this remote copy set.\nDo you wish to continue?");
    open("D1");
    // Only the two changed settings appear. The runs of blanks are part of the compared text.
    EXPECT_EQ(sent(), (std::vector<std::string>{"set RC1   ERROR_MODE =  FAILSAFE  OUTSTANDING_IOS = 100"}));
    const CRemoteCopySetRecord& rc = model().remoteCopySets.at(0);
    EXPECT_EQ(rc.Get("RC_Error_Mode"), "FAILSAFE");
    EXPECT_EQ(rc.Get("RC_Outstanding_IO"), "100");

    // Nothing changed: OK sends no remote copy command.
    user.dialog("Properties for Virtual Disk D1").page(1).ok();
    open("D1");
    EXPECT_TRUE(sent().empty());

    // Suspend and Resume act at the click, not at OK: the model already shows SUSPENDED while the
    // sheet is open, the button takes its text from the new state, and the final Cancel does not
    // take the commands back.
    user.dialog("Properties for Virtual Disk D1")
        .page(1)
        .click(vd_remote_copy_ids::IDC_SUSPEND)
        .then([this](ui::Dialog&) {
            EXPECT_EQ(model().remoteCopySets.at(0).Target(0).state.value, "SUSPENDED");
        })
        .expect(vd_remote_copy_ids::IDC_SUSPEND, "Resume")
        .click(vd_remote_copy_ids::IDC_SUSPEND)
        .expect(vd_remote_copy_ids::IDC_SUSPEND, "Suspend")
        .cancel();
    // One question per click, queued in the order of the clicks.
    user.box(ui::IDYES, "You are about to suspend this target.");
    user.box(ui::IDYES, "You are about to resume this target.");
    open("D1");
    EXPECT_EQ(sent(), (std::vector<std::string>{"set RC1 suspend = BUILDNG2\\D1", "set RC1 resume = BUILDNG2\\D1"}));
}

TEST_F(VirtualDiskSheet, ARemoteCopyChangeWithTheSettingsPageShownIsRescannedByTheSettingsPage) {
    ASSERT_NO_FATAL_FAILURE(startEmulator());
    user.dialog("Properties for Virtual Disk D1")
        .page(1)
        .spin(vd_remote_copy_ids::IDC_OUTSTANDING_IO_SPIN, 100)
        .page(2)
        .ok();
    user.box(ui::IDYES, "You are about to change this remote copy set.");
    // Counts from just before the sheet opens, so that the scan made at the start is left out.
    const auto from = received().size();
    open("D1");
    EXPECT_EQ(sent(), (std::vector<std::string>{"set RC1   OUTSTANDING_IOS = 100"}));
    // Two pages were shown but only one scan may follow. The new value in the model, checked next,
    // shows that this scan came after the set command and not before it.
    EXPECT_EQ(scansSince(from), 1);
    EXPECT_EQ(model().remoteCopySets.at(0).Get("RC_Outstanding_IO"), "100");
}

TEST_F(VirtualDiskSheet, TargetsAreRemovedAndAddedOneSetCommandEach) {
    ASSERT_NO_FATAL_FAILURE(startEmulator());
    struct Case {
        const char* what;
        std::function<void(ui::ScriptedUser::Step&)> script;
        const char* command;
        std::vector<std::string> targets;
    };
    // The order of the cases matters: they share one emulator, and the second needs the set that
    // the first has left without targets.
    const Case cases[] = {
        {"delete the only target",
         [](ui::ScriptedUser::Step& s) {
             // Choosing to delete targets switches the page's mode: the settings are disabled and
             // Remove becomes available. The target itself goes only with OK, after the question.
             s.expect(vd_remote_copy_ids::IDC_ADD_TARGETS, "disabled")
                 .click(vd_remote_copy_ids::IDC_DELETE_TARGETS)
                 .expect(vd_remote_copy_ids::IDC_OUTSTANDING_IO_SPIN, "disabled")
                 .expect(vd_remote_copy_ids::IDC_REMOVE, "enabled")
                 .click(vd_remote_copy_ids::IDC_REMOVE);
         },
         "set RC1 REMOVE=  BUILDNG2\\D1",
         {}},
        {"add one to a set without targets",
         [](ui::ScriptedUser::Step& s) {
             // With no target left, Add is the choice that is open. After one target is entered,
             // the button and the node field are disabled, so a second cannot be added in the same
             // go. The row reads "New" because nothing has been sent yet.
             s.expect(vd_remote_copy_ids::IDC_DELETE_TARGETS, "disabled")
                 .click(vd_remote_copy_ids::IDC_ADD_TARGETS)
                 .set(vd_remote_copy_ids::IDC_NODE, "BUILDNG3")
                 .set(vd_remote_copy_ids::IDC_LUN, "D4")
                 .click(vd_remote_copy_ids::IDC_ADD)
                 .expect(vd_remote_copy_ids::IDC_ADD, "disabled")
                 .expect(vd_remote_copy_ids::IDC_NODE, "disabled")
                 .then([](ui::Dialog& d) {
                     EXPECT_EQ(d.listBox(vd_remote_copy_ids::IDC_TARGET_LIST).itemText(0), "BUILDNG3\\D4\t\tNew");
                 });
         },
         "set RC1 ADD=  BUILDNG3\\D4",
         {"BUILDNG3\\D4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto& step = user.dialog("Properties for Virtual Disk D1").page(1);
        c.script(step);
        step.ok();
        user.box(ui::IDYES, "You are about to change this remote copy set.");
        open("D1");
        EXPECT_EQ(sent(), (std::vector<std::string>{c.command}));
        // Fetched after the sheet has closed, so that the targets come from the model as rescanned
        // after the command.
        const CRemoteCopySetRecord& rc = model().remoteCopySets.at(0);
        std::vector<std::string> targets;
        for (std::size_t i = 0; i < rc.TargetCount(); ++i) targets.push_back(rc.Target(i).name.value);
        EXPECT_EQ(targets, c.targets);
    }
}

TEST_F(VirtualDiskSheet, SnapshotsConcatenationsTargetsMembersAndHelp) {
    ASSERT_NO_FATAL_FAILURE(startEmulator());
    // A full copy of the model. The cases below change the program's model in memory and not the
    // emulator, so this copy is enough to undo them without a new scan.
    const CSubsystemModel scanned = model();
    auto indexOf = [this](const char* name) { return frame()->GetHelper().FindSet(name); };
    // D5 on a concatenation of the given type whose first member is S1.
    auto concatenate = [this](const char* type) {
        // A copy of S1's record serves as the base, so S1 itself stays unchanged and can be the
        // member of the new set.
        CStorageSetRecord conc = set("S1");
        conc.Set("Set_Name_Start", "CONC1");
        conc.Set("Set_Type", type);
        const int members = conc.GroupOf("Set_Member_Num");
        // The rows copied from S1 name its disks. They are replaced by a single row for S1, and
        // the member count is set to 1 to agree with it.
        conc.ClearRows(members);
        conc.AppendRow(members, {"S1", "NORMAL"});
        conc.Set("Set_Member_Num", "1");
        model().storageSets.push_back(conc);
        for (CUnitRecord& u : model().units)
            if (u.Get("Unit_Name_Start") == "D5") u.Set("Unit_Uses", "CONC1");
    };
    auto onD5 = [this](std::string_view key, const char* value) {
        for (CUnitRecord& u : model().units)
            if (u.Get("Unit_Name_Start") == "D5") u.Set(key, value);
    };
    struct Case {
        const char* what;
        std::function<void()> change;
        std::function<void(ui::ScriptedUser::Step&)> script;
        // Whether the sheet is closed with OK or Cancel. The snapshot case uses OK, because a
        // read-only sheet must send nothing even then.
        bool ok;
    };
    const Case cases[] = {
        {"a snapshot is read-only", [&] { onD5(keys::kSnapshotSource, "D1"); },
         [](ui::ScriptedUser::Step& s) {
             s.expect(vd_general_ids::IDC_ACCESS_LIST, "disabled")
                 .expect(vd_general_ids::IDC_ACCESS_SELECTIVE, "disabled")
                 .expect(vd_general_ids::IDC_NOTE, "This unit is a snapshot of unit D1")
                 .page(1)
                 .expect(vd_settings_ids::IDC_WRITEBACK, "disabled")
                 .expect(vd_settings_ids::IDC_MAX_READ_CACHED, "disabled");
         },
         true},
        {"a concatstripeset edits its first member", [&] { concatenate("concatstripeset"); },
         [&](ui::ScriptedUser::Step& s) {
             // The chunk size of 256 and the set index both belong to S1: the sheet looks through
             // CONC1 to its first member. With concatJBOD, in the next case, it stays on CONC1 and
             // hides the chunk size.
             s.page(1).expect(vd_settings_ids::IDC_CHUNK_SIZE, "256").then([&](ui::Dialog& d) {
                 EXPECT_EQ(dynamic_cast<CVirtualDisksheet&>(d).GetSetIndex(), indexOf("S1"));
             });
         },
         false},
        {"a concatJBOD keeps its own set", [&] { concatenate("concatJBOD"); },
         [&](ui::ScriptedUser::Step& s) {
             s.page(1).expect(vd_settings_ids::IDC_CHUNK_SIZE_LABEL, "hidden").then([&](ui::Dialog& d) {
                 EXPECT_EQ(dynamic_cast<CVirtualDisksheet&>(d).GetSetIndex(), indexOf("CONC1"));
             });
         },
         false},
        {"a remote copy target has three pages", [&] { onD5("Unit_UsedBy", "RC9"); },
         [](ui::ScriptedUser::Step& s) {
             // A unit used as a target gets no Remote Copy page, so Settings moves up to page 1.
             // D1, an initiator, has four pages with Remote Copy in that place.
             s.expect(vd_general_ids::IDC_USED_BY, "RC9 as a target.").then([](ui::Dialog& d) {
                 auto& sheet = dynamic_cast<ui::PropertySheet&>(d);
                 ASSERT_EQ(sheet.pageCount(), 3);
                 EXPECT_EQ(sheet.page(1)->caption(), "Settings");
             });
         },
         false},
        {"the members of a single disk", [] {},
         [](ui::ScriptedUser::Step& s) {
             s.expect(vd_general_ids::IDC_DEVICE_GROUP, "None")
                 .expect(vd_general_ids::IDC_RAID_LEVEL, "JBOD")
                 .page(2)
                 .expect(vd_member_ids::IDC_CAPTION, "Member Devices (1):")
                 .then([](ui::Dialog& d) {
                     EXPECT_EQ(d.listView(vd_member_ids::IDC_LIST).itemText(0, 0), "DISK30100");
                     EXPECT_EQ(d.listView(vd_member_ids::IDC_LIST).itemText(0, 2), "3");
                 });
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from the scanned state; otherwise the snapshot source or CONC1 would
        // carry over into the following ones.
        model() = scanned;
        c.change();
        auto& step = user.dialog("Properties for Virtual Disk D5");
        c.script(step);
        if (c.ok) step.ok();
        else step.cancel();
        open("D5");
        EXPECT_TRUE(sent().empty());
    }
    // The last case's state is dropped too, so that the checks below see the subsystem as it was
    // scanned.
    model() = scanned;

    // A mirrorset's members; F1 opens the sheet's help context.
    user.dialog(kD2)
        .page(2)
        .expect(vd_member_ids::IDC_CAPTION, "Member Devices (2):")
        .then([](ui::Dialog& d) {
            EXPECT_EQ(d.listView(vd_member_ids::IDC_LIST).itemText(0, 0), "DISK30000");
            EXPECT_EQ(d.listView(vd_member_ids::IDC_LIST).itemText(1, 0), "DISK40000");
        })
        .help()
        .cancel();
    open("D2");
    // Exactly one help call is expected, and its field b carries the context number.
    const auto helps = ui::Transcript::of(ui::EffectKind::Help);
    ASSERT_EQ(helps.size(), 1u);
    EXPECT_EQ(helps[0].b, kVirtualDiskHelpContext);

    // No sheet is scripted for D9, as the unit does not exist: the call must end with this box
    // alone.
    user.box(ui::IDOK, "Unknown Virtual Disk.");
    open("D9");
    EXPECT_EQ(boxes().back().title, "Virtual Disk Properties");
}

}  // namespace
