// Every command of the main menu, the main tool bar and the view's context menu, run by the
// terminal user's script in a Kxr59Window process of its own that reaches the emulated pair
// (kxsim, a process) through the host agent (torvel, a process). Each command shows what it
// does in the program's output (its dialog, box, menu or changed window) or in the pair's
// command log (what it sent, each rescan marked by its "sho this").
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <set>

#include "platform/base/paths.h"
#include "platform/ui/resources.h"
#include "platform/viewctl/physical_view_control.h"
#include "sim/scsi/controller_backend.h"
#include "tests/protocol/password/passkey_vectors.h"
#include "tests/window/ui/torvel_fixture.h"
#include "window/kxr59/kxr59_profile.h"
#include "window/ui/applet_resources.h"
#include "window/ui/code_load_dlg.h"

namespace ui = platform::ui;
using namespace kxwin;
using platform::viewctl::deviceCell;

namespace {

// One command as the user runs it: the script lines, what the program then shows (in order,
// after what the steps before showed) and the changes the pair receives ("sho this" for each
// rescan).
struct Step {
    int command;
    std::string script;
    std::vector<std::string> shows;
    std::vector<std::string> sends;
};

std::string password() { return kxtest::kPasskeyVectors[0].password; }
std::string repeat(const std::string& line, int times) {
    std::string r;
    for (int i = 0; i < times; ++i) r += line;
    return r;
}
std::string cell(int port, int target) { return std::to_string(deviceCell(port, target)); }

// What a script run must never print: a line that found nothing to act on, a dialog or box
// other than the one the script expected, a menu without the command, the input running out.
const char* const kLostScript[] = {"cannot:", "note:", "has no button", "no such command in the menu",
                                   "(end of input)", "(cancelling"};

// What loading the built-in pair's saved configuration onto itself sends: the controllers'
// settings, a bus scan, each device's settings, its sets and units.
std::vector<std::string> loadedConfiguration() {
    std::vector<std::string> sent = {"set failedset noautospare",
                                     "set this noups  allocation_class= 0  cache_flush_timer= 10  identifier = 99",
                                     "set other cache_flush_timer= 10", "run config"};
    for (const char* disk : {"10000", "10100", "10200", "20000", "20100", "20200", "30000", "30100", "40000",
                             "40100", "50000", "50100", "60000", "60100"}) {
        sent.push_back(std::string("set disk") + disk + " transfer_rate_requested=20");
        sent.push_back(std::string("set disk") + disk + " notransportable");
    }
    const std::string cached = " max_read_cached_transfer_size=32 max_write_cached_transfer_size=32 readahead_cache";
    for (const std::string& c : {std::string("add st s1 disk10000 disk20000"),
                                 std::string("add mirrorset m1 disk30000 disk40000 policy=best_performance "
                                             "copy=normal read_source=least_busy"),
                                 std::string("add raidset r1 disk50000 disk60000 disk10100 policy=best_performance "
                                             "reconstruct=normal"),
                                 "add unit d1 s1 writeback_cache" + cached + " enable_access_path=all",
                                 "add unit d2 m1 nowriteback_cache" + cached +
                                     " disable_access_path=all enable_access_path=!newcon01",
                                 "add unit d3 r1 partition=1 nowriteback_cache" + cached + " enable_access_path=all",
                                 "add unit d4 r1 partition=2 nowriteback_cache" + cached + " enable_access_path=all",
                                 "add unit d5 disk30100 nowriteback_cache" + cached + " enable_access_path=all",
                                 std::string("sho this")})
        sent.push_back(c);
    return sent;
}

// The built-in pair: the commands that change nothing, the frame's commands, the view's
// configuration changes and the context menu on a device cell and a virtual disk row.
std::vector<Step> builtInPairSteps(const std::string& cfg) {
    const std::string pw = password();
    return {
        {ui::ID_FILE_NEW, "command 57600\n", {}, {"sho this"}},
        {ID_VIEW_SMALL_ICONS, "command 32790\npicture\n", {"listview 1000 small-icon 5 rows"}, {}},
        {ID_VIEW_LIST, "command 32792\npicture\n", {"listview 1000 list 5 rows"}, {}},
        {ID_VIEW_DETAILS, "command 32793\npicture\n", {"listview 1000 report 5 rows"}, {}},
        {ID_VIEW_LARGE_ICONS, "command 32789\npicture\n", {"listview 1000 icon 5 rows"}, {}},
        {ID_CHANGE_VIEW, "command 32850\ndialog 229\nclick 1147\nok\npicture\n",
         {"== dialog 229 \"Change View Selection\"", "Physical.def\" name \"Cabinet"}, {}},
        {ID_VIEW_GRID, "command 32800\npicture\n", {"Grid.def\" name \"Grid"}, {}},
        {ID_VIEW_CABINET, "command 32801\npicture\n", {"Physical.def\" name \"Cabinet"}, {}},
        {ID_VIEW_GRID, "command 32800\npicture\n", {"Grid.def\" name \"Grid"}, {}},
        {ui::ID_VIEW_TOOLBAR, "command 59392\npicture\n", {"[32793] hidden\n"}, {}},
        {ui::ID_VIEW_TOOLBAR, "command 59392\npicture\n", {"[32793]\n  statusbar"}, {}},
        {ID_VIEW_LEGEND, "command 32810\n", {"== shown\ndialog 304 \"Legend\""}, {}},
        {ui::ID_APP_ABOUT, "command 57664\ndialog 100\nok\n", {"== dialog 100 \"About KXR Tessaly\""}, {}},
        {ui::ID_HELP_FINDER, "command 57667\ntranscript\n", {"brkxa.hlp\" command 11"}, {}},
        {ID_HELP_GLOSSARY, "command 32847\ntranscript\n", {"brgloss.hlp\" command 9"}, {}},
        {ID_VIEW_REFRESH, "command 32795\n", {}, {"sho this"}},
        {ID_SECURITY_MAKE_CHANGES, "command 32816\ndialog 139\nset 1254 " + pw + "\nok\nbox ok\n",
         {"== dialog 139 \"Security Check\"", "Make Changes mode enabled."}, {}},
        {ID_CONFIG_SAVE, "command 32831\nfile " + cfg + "\n", {"== save file"}, {}},
        {ID_CONFIG_OPEN, "command 32844\nfile " + cfg + "\npicture\n",
         {"== open file", "frame \"Tessaly for FILE " + cfg + "\""}, {}},
        {ID_VIEW_REFRESH, "command 32795\npicture\n", {"frame \"Tessaly for localhost, lab\""}, {"sho this"}},
        {ID_RESTART, "command 32851\nbox ok\ncell click 327681\ncommand 32851\nbox yes\n",
         {"No controller is selected.", "Are you sure you wish to restart your controller?"},
         {"restart this", "sho this"}},
        {ID_RESTART_BOTH, "command 32853\nbox yes\n", {"Are you sure you wish to restart your controllers?"},
         {"restart other", "restart this", "sho this"}},
        {ID_CONTROLLER_SOFTWARE, "command 32803\ndialog 134\nexpect 1254 ZG80900183\nexpect 1257 V86P-0\ncancel\n",
         // The rescan, then the dialog reads both controllers afresh.
         {"== dialog 134 \"Controller Software Code Load/Patch\""}, {"sho this", "sho this"}},
        {ID_ADD_VIRTUAL_DISK,
         "command 32784\ndialog \"Add Virtual Disk\"\nclick 1006\nnext\nrow 1271 0\nnext\nnext\nset 1342 D10\nnext\n"
         "expect 1305 D10\nfinish\n",
         {"== dialog 0 \"Add Virtual Disk\""},
         {"initialize disk60100 nosave_configuration",
          "add unit d10 disk60100 writeback max_read_cached_transfer_size=32 max_write_cached_transfer_size=32 "
          "readahead read_cache nowrite_protect enable_access_path=all",
          "sho this"}},
        {ID_ADD_REMOTE_COPY_SET,
         "command 32855\ndialog 338\nset 1287 RC2\nset 1285 BUILDNG2\nset 1293 d2\nclick 1294\nok\nbox yes\n",
         {"== dialog 338 \"Add Remote Copy Set\"", "You are about to add a remote copy set"},
         {"add remote_copy_set rc2 d2  operation_mode = synchronous  outstanding_ios = 240  buildng2\\d2",
          "sho this"}},
        {ID_ASSOCIATION_DELETE, "command 32860\nbox ok\nrow 1002 0 click\ncommand 32860\nbox yes\nmenu\n",
         {"No Associations selected to Delete!", "Do you wish to delete Association AS1 ?",
          // None is left: the frame's rule turns the command off.
          "32860 \"&Delete\" disabled"},
         {"delete as1", "sho this"}},
        {ID_ADD_ASSOCIATION, "command 32858\ndialog 342\nset 1346 AS9\nclick 1349\nok\npicture\n",
         {"== dialog 342 \"Add Association\"", "static 1091 \"Associations (1):\"\n", "0: \"AS9\""},
         {"add association as9 rc1", "sho this"}},
        // A click on a cell leaves it the only one selected (the association's click selected
        // the members of its sets).
        {ID_MAKE_SPARE, "cell click " + cell(0, 2) + "\ncommand 32804\n", {}, {"add spare disk10200", "sho this"}},
        {ID_REMOVE_SPARE, "cell click " + cell(0, 2) + "\ncommand 32840\n", {}, {"delete spare disk10200", "sho this"}},
        {ID_DEVICE_DELETE, "cell click " + cell(1, 2) + "\ncommand 32854\nbox yes\n",
         {"Deleting device DISK20200, continue?"}, {"delete disk20200", "sho this"}},
        {ID_DEVICE_ADD, "command 32796\nbox ok\n", {"then press OK to have the controller scan for these devices"},
         {"run config", "sho this", "initialize disk20200"}},
        {ID_REMOVE_MEMBER, "cell click " + cell(2, 0) + "\ncommand 32836\nbox yes\n",
         {"Removing member DISK30000, continue?"}, {"set m1 remove=disk30000", "sho this"}},
        {ID_LOCATE, "select 1000 D5\ncommand 32805\nbox ok\n", {"Press OK to stop locating D5."},
         {"locate cancel", "locate d5", "locate cancel"}},
        {ID_CONTEXT_MAKE_SPARE, "cell rclick " + cell(4, 1) + "\nmenu 32834\n", {"== menu\n32834 \"Make &Spare\""},
         {"add spare disk50100", "sho this"}},
        {ID_CONTEXT_REMOVE_SPARE, "cell rclick " + cell(4, 1) + "\nmenu 32838\n", {"32838 \"&Remove Spare\""},
         {"delete spare disk50100", "sho this"}},
        {ID_CONTEXT_LOCATE, "cell rclick " + cell(4, 1) + "\nmenu 32785\nbox ok\n",
         {"Press OK to stop locating DISK50100."}, {"locate cancel", "locate disk50100", "locate cancel"}},
        {ID_CONTEXT_PROPERTIES,
         "cell rclick " + cell(4, 1) + "\nmenu 32786\ndialog \"Properties for Physical Device DISK50100\"\ncancel\n",
         {"== dialog 0 \"Properties for Physical Device DISK50100\""}, {}},
        {ID_MOVE_INITIATOR, "row 1000 5 rclick\nmenu 32856\ndialog 337\nok\nbox yes\n",
         {"== menu\n32856 \"&Move Initiator\"", "== dialog 337 \"Move Initiator\"",
          "You are about to move the initiator for this remote copy set."},
         {"set rc1 initiator = buildng2\\d1", "sho this"}},
        {ID_VIRTUAL_DISK_DELETE, "select 1000 D10\ncommand 32797\nbox yes\n", {"Deleting Virtual Disk D10, continue?"},
         {"delete d10", "sho this"}},
        {ID_SECURITY_VIEW_ONLY, "command 32815\nbox ok\n", {"View Only mode enabled."}, {}},
        // The file saved above goes back onto the pair without restarts: what the pair holds
        // already is refused, one box each.
        {ID_CONFIG_LOAD,
         "command 32830\ndialog 139\nset 1254 " + pw + "\nok\ndialog 303\nok\nfile " + cfg + "\n" +
             repeat("box no\n", 3) + repeat("box ok\n", 9),
         {"== dialog 303 \"Load Configuration\"", "Automatic controller restart will take place",
          "Error 2010: S1 is already in use", "DISK40100 is already used in a configuration.",
          "Error 2010: D5 already exists"},
         loadedConfiguration()},
        {ui::ID_APP_EXIT, "command 57665\n", {}, {}},
    };
}

// A pair whose release takes snapshots: its D1 in no remote copy set grows by Expand, its
// D5 of 10 GB gets a snapshot on the one free disk that holds it.
kxsim::Subsystem snapshotPair() {
    kxsim::Subsystem s = kxtest::snapshotReadyPair();
    s.associations.clear();
    s.remoteCopySets.clear();
    s.units[0].writeback = false;
    return s;
}

std::vector<Step> snapshotPairSteps() {
    return {
        {ID_EXPAND,
         "select 1000 D1\ncommand 32865\ndialog 139\nset 1254 " + password() +
             "\nok\ndialog 347\nclick 1367\nclick 1367\nok\nbox ok\npicture\n",
         {"== dialog 347 \"Expand unit D1\"", "Do you wish to proceed expanding this unit?",
          "\"D1\" | \"Good\" | \"44.41 GB\" | \"Striping (RAID0) Concatenation\""},
         {"add stripeset dvgrps0 disk10200 disk20100", "init dvgrps0", "add concatset dvgrpc0 s1",
          "set dvgrpc0 add = dvgrps0", "sho this"}},
        // Only the 36 GB disk holds D5 whole: a snapshot on one disk (JBOD).
        {ID_CREATE_SNAPSHOT,
         "row 1000 0 rclick\nmenu 32864\ndialog 346\nexpect 1380 checked\nclick 1367\n"
         "expect 1369 \"You have reached your selection limit of 1.\"\nset 1366 D6\nok\npicture\n",
         {"32864 \"&Create Snapshot\"", "== dialog 346 \"Create Snapshot for unit D5\"",
          "0: \"DISK20200\\t36.42 GB\"", "0: \"sD6\" | \"Good\""},
         {"init disk20200", "add snapshot_unit d6 disk20200 d5", "sho this"}},
        {ui::ID_APP_EXIT, "command 57665\n", {}, {}},
    };
}

class MenuScript : public kxtest::ThroughTorvel {
protected:
    // Runs Kxr59Window through torvel with the steps' script; false when it did not end by
    // itself with exit code 0. Its output in `output`.
    bool runProgram(const std::vector<Step>& steps) {
        std::string script;
        for (const Step& s : steps) script += s.script;
        const std::string path = platform::joinPath(kxtest::scratchFolder("ui"), "user.script");
        EXPECT_TRUE(platform::writeFileAtomic(path, script));
        setenv("KX_UI_SCRIPT", path.c_str(), 1);
        setenv("KX_WAIT_RestartCountdownStep", "0", 1);
        setenv("KX_WAIT_AgentRequestPause", "0", 1);
        setenv("KX_WAIT_AgentClosePause", "0", 1);
        kxtest::Child window("window/kxr59/Kxr59Window", {"-n", "localhost", "lab"});
        const int code = window.waitAtMost(std::chrono::seconds(60));
        output = window.output();
        return code == 0;
    }
    // The pair's commands that change something, and "sho this" for each rescan.
    std::vector<std::string> changesAndScans() {
        std::vector<std::string> r;
        for (const std::string& c : received())
            if (c == "sho this" || (c.rfind("sho", 0) != 0 && c.rfind("clear_errors", 0) != 0)) r.push_back(c);
        return r;
    }
    void expectEveryStepShown(const std::vector<Step>& steps) {
        for (const char* lost : kLostScript) EXPECT_EQ(output.find(lost), std::string::npos) << lost;
        std::vector<std::string> shows, sends;
        for (const Step& s : steps) {
            shows.insert(shows.end(), s.shows.begin(), s.shows.end());
            sends.insert(sends.end(), s.sends.begin(), s.sends.end());
        }
        EXPECT_EQ(kxtest::foundInOrder(output, shows), shows);
        auto received = changesAndScans();
        // The first scan, before the script.
        ASSERT_FALSE(received.empty());
        EXPECT_EQ(received.front(), "sho this");
        received.erase(received.begin());
        EXPECT_EQ(received, sends);
    }

    std::string output;
};

TEST_F(MenuScript, EveryCommandOfTheBuiltInPairRunsByScriptThroughTorvel) {
    ASSERT_NO_FATAL_FAILURE(startEmulatorWith(kxsim::defaultKxr59Subsystem(), {"--restart-delay", "0"}));
    startAgent();
    const std::string cfg = platform::joinPath(kxtest::scratchFolder("cfg"), "lab.cfg");
    const auto steps = builtInPairSteps(cfg);
    EXPECT_TRUE(runProgram(steps)) << output;
    expectEveryStepShown(steps);
    std::string saved;
    EXPECT_TRUE(platform::readFile(cfg, saved));
    EXPECT_NE(saved.find("ZG80900183"), std::string::npos);
    ASSERT_NO_FATAL_FAILURE(expectLockFree());
    if (HasFailure()) ADD_FAILURE() << output;
}

TEST_F(MenuScript, ExpandAndCreateSnapshotRunByScriptThroughTorvel) {
    ASSERT_NO_FATAL_FAILURE(startEmulatorWith(snapshotPair()));
    startAgent();
    const auto steps = snapshotPairSteps();
    EXPECT_TRUE(runProgram(steps)) << output;
    expectEveryStepShown(steps);
    ASSERT_NO_FATAL_FAILURE(expectLockFree());
    if (HasFailure()) ADD_FAILURE() << output;
}

// Update Controller Software through the agent: torvel takes the image and loads both
// controllers in turn; the program rescans after the dialog closes.
TEST_F(MenuScript, UpdateControllerSoftwareThroughTorvelLoadsBothControllers) {
    for (const char* wait : {"CODELOAD_RESTART", "CODELOAD_REBOOT_POLL", "CODELOAD_FAILOVER_POLL"})
        setenv((std::string("KX_WAIT_") + wait).c_str(), "40", 1);
    setenv("KX_WAIT_CODELOAD_UNIT_READY_RETRY", "10", 1);
    setenv("KX_WAIT_CODELOAD_PTLD_SETTLE", "10", 1);
    setenv("KX_WAIT_CodeLoadRestartAfterBox", "1", 1);
    ASSERT_NO_FATAL_FAILURE(startEmulatorWith(kxsim::defaultKxr59Subsystem(), {"--restart-delay", "150"}));
    startAgent();
    const std::string image = platform::joinPath(kxtest::scratchFolder("codeload"), "fw.img");
    {
        const auto bytes = sim::scsi::makeFirmwareImage("V87A", 1'200'000);
        std::ofstream(image, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    const std::vector<Step> steps = {
        {ID_CONTROLLER_SOFTWARE,
         "command 32803\ndialog 134\nset 1278 " + image +
             "\nclick 1023\nbox yes\nbox ok\ndialog 139\nset 1254 " + password() + "\nok\nbox ok\nshow\ncancel\n",
         {"Do you want to continue?", "All I/O to the subsystem must be HALTED", "== dialog 139 \"Security Check\"",
          "Update Controller Software was a SUCCESS.\n\nTo restore dual-controller operation",
          "Reboot successful.  Controller: ZG80900183 New firmware: V87A",
          "Reboot successful.  Controller: ZG80900190 New firmware: V87A",
          "Update Controller Software was a SUCCESS.\" read-only"},
         {}},
        {ui::ID_APP_EXIT, "command 57665\n", {}, {}},
    };
    EXPECT_TRUE(runProgram(steps)) << output;
    for (const char* lost : kLostScript) EXPECT_EQ(output.find(lost), std::string::npos) << lost;
    std::vector<std::string> shows = steps[0].shows;
    EXPECT_EQ(kxtest::foundInOrder(output, shows), shows);
    // The agent's load (its first look at the controllers) came between the scans before the
    // dialog and the one after it.
    const auto all = received();
    const auto load = std::find(all.begin(), all.end(), "show this_controller full");
    ASSERT_NE(load, all.end());
    EXPECT_EQ(std::count(all.begin(), load, "sho this"), 3);  // first scan, rescan, the dialog's own
    EXPECT_EQ(std::count(load, all.end(), "sho this"), 1);
    // Started again, the controller that was shut down runs the new software like the other.
    // The start goes on in the emulator after its answer: a controller still starting
    // answers with nothing.
    emulator->control("start 0");
    for (const std::string& lun : emulator->commandLuns) {
        kxwin::CSubsystemSession own(kxr59Profile(), kxwin::ConnectionType::Scsi, lun, "");
        std::optional<std::string> reply;
        EXPECT_TRUE(kxtest::eventually([&] {
            reply = own.ExecuteCommand("sho this");
            return reply.has_value() && !reply->empty();
        })) << lun;
        EXPECT_NE(reply.value_or("").find("V87A"), std::string::npos) << lun << "\n" << reply.value_or("");
    }
    if (HasFailure()) ADD_FAILURE() << output;
}

// The two runs together reach every command that the main menu, the main tool bar and the
// view's context menu offer.
TEST_F(MenuScript, TheScriptsRunEveryCommandOfTheMenusAndTheToolBar) {
    std::set<int> run;
    for (const auto& steps : {builtInPairSteps("x.cfg"), snapshotPairSteps()})
        for (const Step& s : steps) run.insert(s.command);
    auto program = makeApp();
    std::vector<int> offered;
    for (int menu : {IDR_MAINFRAME, IDR_VIEW_CONTEXT}) {
        const std::optional<ui::Menu> m = ui::Resources::menu(menu);
        ASSERT_TRUE(m);
        for (int id : m->commands()) offered.push_back(id);
    }
    const auto bar = ui::Resources::toolBar(IDR_MAINFRAME);
    ASSERT_TRUE(bar);
    offered.insert(offered.end(), bar->begin(), bar->end());
    ASSERT_GT(offered.size(), 40u);
    for (int id : offered)
        if (id > 0) {
            EXPECT_TRUE(run.count(id)) << "command " << id << " is not run";
        }
}

}  // namespace
