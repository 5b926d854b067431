// Kxb59Window's configuration file from the frame's commands over the agent against kxsim's
// KXB59 pair: Save in the family's order with the two QL 4K pairs on empty name lines, a file
// without them, and Load adding the disks one by one.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/base/ascii_text.h"
#include "tests/support/test_support.h"
#include "tests/window/ui/config_text.h"
#include "tests/window/kxb59/kxb59_program.h"
#include "window/kxb59/kxb59_tables.h"
#include "window/kxm59/kxm59_tables.h"
#include "window/model/config_file.h"
#include "window/ui/applet_resources.h"
#include "window/ui/ids/load_config_ids.h"
#include "window/ui/load_config_dlg.h"

namespace {

namespace ui = platform::ui;
using kxwin::CConfigFile;
using Texts = std::vector<std::string>;

using kxtest::fileText;
using kxtest::linesOf;

class Kxb59ConfigFile : public kxtest::Kxb59Pages {
protected:
    void SetUp() override {
        Kxb59Pages::SetUp();
        folder = kxtest::scratchFolder("cfg");
    }
    std::string save(const std::string& name) {
        const std::string path = folder + "/" + name;
        user.file(path);
        EXPECT_TRUE(frame()->userCommand(kxwin::ID_CONFIG_SAVE));
        return path;
    }
    std::string folder;
};

TEST_F(Kxb59ConfigFile, SaveEndsEachControllerWithItsTwoQl4kPairsAndReadsBackAsTheModel) {
    startWith({}, false);
    const std::string text = fileText(save("a.cfg"));
    EXPECT_EQ(fileText(save("b.cfg")), text);
    const Texts lines = linesOf(text);
    // Port 1 takes 4K packets, port 2 does not: each empty-named pair keeps its own value.
    const kxwin::CControllerRecord& self = *model().ThisController();
    const std::string port1 = self.Get(kxb59::keys::kPort1Ql4kPacket), port2 = self.Get(kxb59::keys::kPort2Ql4kPacket);
    ASSERT_FALSE(port1.empty());
    ASSERT_NE(port1, port2);
    const auto second = std::find(lines.begin() + 10, lines.end(), "Controller_Name_Start");
    ASSERT_NE(second, lines.end());
    EXPECT_EQ(Texts(second - 6, second), (Texts{"Controller_Remote_Disk_Copy2",
                                                self.Get("Controller_Remote_Disk_Copy2"), "", port1, "", port2}));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Controller_Cluster"), 2);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Port2_Unit_Access"), static_cast<long>(model().units.size()));

    CConfigFile::ReadResult read = CConfigFile::Read(text, kxb59::kxb59Layouts());
    ASSERT_TRUE(read.model) << read.why;
    ASSERT_EQ(read.model->controllerCount, 2);
    for (int i = 0; i < 2; ++i) {
        kxwin::CControllerRecord live = *model().controllers[static_cast<std::size_t>(i)];
        live.Set("Controller_Time", "");
        // Only what the file holds comes back.
        for (std::string_view key : {kxb59::keys::kSpare46, kxb59::keys::kPort1ScsNodeName, kxb59::keys::kPort2ScsNodeName,
                                     kxb59::keys::kSpare49, kxb59::keys::kSpare70})
            live.Set(key, "");
        EXPECT_TRUE(*read.model->controllers[static_cast<std::size_t>(i)] == live) << i;
    }
    EXPECT_TRUE(read.model->units == model().units);

    // A file whose controllers lack the empty-named pairs (the KXM59 program's): the second
    // controller slot stays blank.
    std::string without;
    for (std::size_t i = 0; i + 1 < lines.size(); i += 2)
        if (!lines[i].empty()) without += lines[i] + "\r\n" + lines[i + 1] + "\r\n";
    CConfigFile::ReadResult older = CConfigFile::Read(without, kxb59::kxb59Layouts());
    ASSERT_TRUE(older.model) << older.why;
    EXPECT_EQ(older.model->ThisController()->Get("Controller_Serial_Number"), self.Get("Controller_Serial_Number"));
    EXPECT_EQ(older.model->ThisController()->Get(kxb59::keys::kPort1Ql4kPacket), "");
    ASSERT_TRUE(older.model->controllers[1].has_value());
    EXPECT_EQ(older.model->controllers[1]->Get("Controller_Serial_Number"), "");
    EXPECT_EQ(older.model->units.size(), model().units.size());

    // A file as Kxm59Window writes it for this pair: its own records, no QL pairs, no per-port
    // access; read here, this program's pairs stay empty and the second slot blank.
    CConfigFile::ReadResult asKxm = CConfigFile::Read(text, kxm59::kxm59Layouts());
    ASSERT_TRUE(asKxm.model) << asKxm.why;
    const std::string kxmText = CConfigFile::Write(*asKxm.model);
    ASSERT_EQ(kxmText.find("Controller_Cluster"), std::string::npos);
    CConfigFile::ReadResult fromKxm = CConfigFile::Read(kxmText, kxb59::kxb59Layouts());
    ASSERT_TRUE(fromKxm.model) << fromKxm.why;
    const kxwin::CControllerRecord& first = *fromKxm.model->ThisController();
    EXPECT_EQ(first.Get("Controller_Serial_Number"), self.Get("Controller_Serial_Number"));
    EXPECT_EQ(first.Get("Controller_NODE_ID"), self.Get("Controller_NODE_ID"));
    for (std::string_view key : {"Controller_Cluster", "Controller_Max_Hosts", "Controller_QL_Node"})
        EXPECT_EQ(first.Get(key), "") << key;
    EXPECT_EQ(first.Get(kxb59::keys::kPort2Ql4kPacket), "");
    ASSERT_TRUE(fromKxm.model->controllers[1].has_value());
    EXPECT_EQ(fromKxm.model->controllers[1]->Get("Controller_Serial_Number"), "");
    EXPECT_EQ(fromKxm.model->devices.size(), model().devices.size());
    EXPECT_EQ(fromKxm.model->storageSets.size(), model().storageSets.size());
    ASSERT_EQ(fromKxm.model->units.size(), model().units.size());
    EXPECT_EQ(fromKxm.model->units[0].Get("Unit_UsedBy"), model().units[0].Get("Unit_UsedBy"));
    EXPECT_EQ(fromKxm.model->units[0].Get("Port1_Unit_Access"), "");
}

// Load with initializing on a pair that lost its configuration: each disk is added and set
// and its partitions made again, no "run config", then the sets and units come back.
TEST_F(Kxb59ConfigFile, LoadAddsEveryDiskAndMakesTheSetsAndUnitsAgainWithoutRunConfig) {
    startWith({}, false);
    const std::string path = save("full.cfg");
    const std::size_t units = model().units.size();
    pair->with([](kxsim::Subsystem& s) {
        kxtest::loseConfiguration(s);
        s.controllers[0].ports[1].maximumHosts = 3;
    });
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_VIEW_REFRESH));
    ASSERT_EQ(model().units.size(), 0u);
    sent();
    givePassword();
    user.dialog(kxwin::CLoadConfigDlg::kTemplateId).check(kxwin::load_config_ids::IDC_LOAD_AND_INITIALIZE).ok();
    user.file(path);
    user.box(ui::IDNO, "WARNING: Controller restart is needed for mirrored changes");
    user.box(ui::IDNO, "WARNING: Controller restart is needed for all your changes");
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_CONFIG_LOAD));
    EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    const Texts sent = commands();
    std::string all;
    for (const auto& c : sent) all += c + "\n";
    EXPECT_EQ(all.find("run config"), std::string::npos) << all;
    const Texts order = {"Add Disk DISK10000 1 0 0", "Add Disk DISK50100 5 1 0", "create_partition DISK50100",
                         "add mirrorset MIRR_0", "add unit D0 S0"};
    EXPECT_EQ(kxtest::foundInOrder(all, order), order) << all;
    EXPECT_EQ(model().units.size(), units) << all;
    // The host ports are set back first.
    EXPECT_LT(all.find("set this port_2_maximum_hosts=8"), all.find("Add Disk")) << all;
    pair->with([](kxsim::Subsystem& s) { EXPECT_EQ(s.controllers[0].ports[1].maximumHosts, 8); });
    EXPECT_EQ(agent.lockHolder("lab"), 0);
}

// The benchmark's storage (its devices, sets with the spare and failed sets, and units) on the
// built-in KXB59 pair: every list is written with the entries its count counts; the file, and
// one with an empty entry behind each zero count of a set, open offline as the scanned model;
// loaded onto the emptied pair it makes every set and unit again.
TEST_F(Kxb59ConfigFile, ALargeSubsystemsListsFollowTheirCountsOpenAsTheModelAndLoad) {
    startWith(
        [](kxsim::Subsystem& s) { kxtest::takeLoadableLargeStorage(s); }, false);
    const std::string path = save("large.cfg");
    const kxwin::CSubsystemModel scanned = model();
    ASSERT_EQ(scanned.units.size(), pair->snapshot().units.size());
    ASSERT_GT(scanned.units.size(), 200u);
    const std::string text = fileText(path);
    EXPECT_EQ(kxtest::listsOffTheirCounts(text, kxb59::kxb59Layouts()), "");
    EXPECT_NE(text.find("Set_Name_Start\r\nFAILEDSET\r\n"), std::string::npos);
    const std::string older = folder + "/older.cfg";
    std::ofstream(older, std::ios::binary) << kxtest::withStrayEntries(text, kxb59::kxb59Layouts());
    ASSERT_GT(fileText(older).size(), text.size());
    EXPECT_NE(kxtest::listsOffTheirCounts(fileText(older), kxb59::kxb59Layouts()), "");
    for (const std::string& file : {path, older}) {
        SCOPED_TRACE(file);
        user.file(file);
        ASSERT_TRUE(frame()->userCommand(kxwin::ID_CONFIG_OPEN));
        ASSERT_TRUE(frame()->IsOffline());
        kxtest::expectStorageAsSaved(model(), scanned);
        ASSERT_TRUE(frame()->userCommand(kxwin::ID_VIEW_REFRESH));
    }

    pair->with(kxtest::loseConfiguration);
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_VIEW_REFRESH));
    ASSERT_TRUE(model().units.empty());
    sent();
    givePassword();
    user.dialog(kxwin::CLoadConfigDlg::kTemplateId).check(kxwin::load_config_ids::IDC_LOAD_AND_INITIALIZE).ok();
    user.file(path);
    user.box(ui::IDNO, "WARNING: Controller restart is needed for mirrored changes");
    user.box(ui::IDNO, "WARNING: Controller restart is needed for all your changes");
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_CONFIG_LOAD));
    EXPECT_TRUE(user.done()) << user.pending();
    std::size_t unitsAdded = 0;
    for (const kxsim::ReceivedCommand& c : pair->commands())
        if (platform::istartsWith(c.text, "add unit ")) ++unitsAdded;
    EXPECT_EQ(unitsAdded, scanned.units.size());
    EXPECT_EQ(model().storageSets.size(), scanned.storageSets.size());
    EXPECT_EQ(model().units.size(), scanned.units.size());
    EXPECT_EQ(agent.lockHolder("lab"), 0);
}

// A wrong file, or one with a value that would end the command and start another, is refused
// before anything reaches the pair, and the agent's lock is free afterwards.
TEST_F(Kxb59ConfigFile, AWrongFileOrAnUnsafeValueSendsNothingAndLeavesTheLockFree) {
    startWith({}, false);
    const std::string good = fileText(save("good.cfg"));
    std::string unsafe = good;
    const std::string serial = model().ThisController()->Get("Controller_Serial_Number");
    unsafe.replace(unsafe.find(serial), serial.size(), serial + "|restart this");
    sent();
    givePassword();
    struct Case {
        std::string name, text, box;
    };
    // Counts that promise more units than the file holds: refused whole, nothing half loaded.
    std::string overCounted = good;
    const std::string unitCount = "Subsys_Unit_Num\r\n" + std::to_string(model().units.size()) + "\r\n";
    ASSERT_NE(overCounted.find(unitCount), std::string::npos);
    overCounted.replace(overCounted.find(unitCount), unitCount.size(), "Subsys_Unit_Num\r\n40\r\n");
    // A file whose controllers lack the empty-named pairs (another family's), its second
    // controller cut out while the header still promises two: refused like a cut file of
    // this family, though the reader leaves the records behind such a controller unread.
    std::string cutController;
    {
        const Texts lines = linesOf(good);
        bool skipping = false;
        int starts = 0;
        for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
            if (lines[i] == "Controller_Name_Start") skipping = ++starts == 2;
            if (lines[i] == "Device_Name_Start") skipping = false;
            if (!skipping && !lines[i].empty()) cutController += lines[i] + "\r\n" + lines[i + 1] + "\r\n";
        }
        ASSERT_EQ(starts, 2);
    }
    for (const Case& c : {Case{"devices.cfg", "Subsys_Device_Num\r\n0\r\n", "Wrong file type."},
                          Case{"unsafe.cfg", unsafe, "restart this"},
                          Case{"overcounted.cfg", overCounted, "Wrong file type."},
                          Case{"cutcontroller.cfg", cutController, "Wrong file type."},
                          // A file without a line: no box.
                          Case{"empty.cfg", "", ""}}) {
        const std::string path = folder + "/" + c.name;
        std::ofstream(path, std::ios::binary) << c.text;
        user.dialog(kxwin::CLoadConfigDlg::kTemplateId).ok();
        user.file(path);
        if (!c.box.empty()) user.box(ui::IDOK, c.box);
        ASSERT_TRUE(frame()->userCommand(kxwin::ID_CONFIG_LOAD)) << c.name;
        EXPECT_TRUE(user.done()) << c.name << user.pending();
        EXPECT_EQ(commands(), Texts{}) << c.name;
        EXPECT_EQ(agent.lockHolder("lab"), 0) << c.name;
    }
}

// A file that cannot be opened for viewing is named in the program's own words; the view
// stays on the subsystem.
TEST_F(Kxb59ConfigFile, AFileThatCannotBeOpenedForViewingIsNamedWithItsCause) {
    startWith({}, false);
    const std::string title = frame()->text();
    const std::string path = folder + "/missing.cfg";
    user.file(path);
    user.box(ui::IDOK, "Unable to open file " + path + ". Casue:2");
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_CONFIG_OPEN));
    EXPECT_TRUE(user.done()) << user.pending();
    EXPECT_EQ(ui::Transcript::boxes().back().title, "Open Config File");
    EXPECT_EQ(ui::Transcript::boxes().back().style & ui::kMessageBoxIconMask, ui::MB_ICONWARNING);
    EXPECT_FALSE(frame()->IsOffline());
    EXPECT_EQ(frame()->text(), title);
}

}  // namespace
