// Kxm59Window's configuration file from its menu commands against kxsim's KXM59 pair: Save in
// the family's file order, Open for viewing, Load re-creating a subsystem, and the refusals.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/base/ascii_text.h"
#include "platform/base/paths.h"
#include "tests/window/ui/config_text.h"
#include "tests/window/kxm59/program_fixture.h"
#include "window/kxm59/kxm59_tables.h"
#include "window/model/config_file.h"
#include "window/ui/applet_resources.h"
#include "window/ui/ids/security_check_ids.h"
#include "window/ui/ids/load_config_ids.h"
#include "window/ui/load_config_dlg.h"

namespace {

namespace ui = platform::ui;
using kxwin::CConfigFile;

using kxtest::fileText;
using kxtest::linesOf;

class Kxm59ConfigFile : public kxtest::Kxm59Program {
protected:
    void SetUp() override {
        Kxm59Program::SetUp();
        folder = kxtest::scratchFolder("cfg");
    }
    // The file choice is queued before the command, since the file dialog opens while the command
    // runs. The path comes back so that a test can read the file or open it again.
    std::string save(const std::string& name) {
        const std::string path = folder + "/" + name;
        user.file(path);
        EXPECT_TRUE(frame()->userCommand(kxwin::ID_CONFIG_SAVE));
        return path;
    }
    std::string write(const std::string& name, const std::string& text) {
        const std::string path = folder + "/" + name;
        // Binary mode keeps each "\r\n" as given on every platform. The stream is a temporary, so
        // the file is closed and complete before the path is returned.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // The model the frame shows at the moment, which Open, Load and Refresh replace. Tests that
    // need an earlier state copy it or note its sizes first.
    kxwin::CSubsystemModel& model() { return frame()->m_session->GetModel(); }

    std::string folder;
};

TEST_F(Kxm59ConfigFile, SaveWritesTheFamilysOrderTwiceTheSameAndReadsBackAsTheModel) {
    startScsi();
    const std::string path = save("a.cfg");
    const std::string text = fileText(path);
    // Saving again must give identical text, so writing a file may not change the model it is
    // written from.
    EXPECT_EQ(fileText(save("b.cfg")), text);
    const auto lines = linesOf(text);
    // Guards the range of twelve lines taken below.
    ASSERT_GT(lines.size(), 12u);
    // Names and values stand on alternate lines, so these twelve lines are six fields. The four
    // counts come first: 2 controllers, 12 devices, 7 sets and 4 units. The first controller's
    // fields follow.
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 12),
              (std::vector<std::string>{"Subsys_Controller_Num", "2", "Subsys_Device_Num", "12", "Subsys_Set_Num", "7",
                                        "Subsys_Unit_Num", "4", "Controller_Name_Start", "KXM59", "Controller_Time",
                                        model().ThisController()->Get("Controller_Time")}));
    // These names repeat within a record: four node IDs over two controllers and eight LUN IDs
    // over four units. The host count must not be written at all for this family.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Controller_NODE_ID"), 4);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Unit_Lun_ID"), 8);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Subsys_Host_Num"), 0);

    // Read gives either a model or, in `why`, the reason it has none, so the model is tested
    // before use.
    CConfigFile::ReadResult read = CConfigFile::Read(text, kxm59::kxm59Layouts());
    ASSERT_TRUE(read.model) << read.why;
    const kxwin::CSubsystemModel& m = *read.model;
    ASSERT_EQ(m.controllerCount, 2);
    for (int i = 0; i < 2; ++i) {
        kxwin::CControllerRecord live = *model().controllers[static_cast<std::size_t>(i)];
        // The file carries the controller's time, but reading leaves it blank, so the live record
        // has to be blanked before the two can be equal.
        live.Set("Controller_Time", "");
        EXPECT_TRUE(*m.controllers[static_cast<std::size_t>(i)] == live) << i;
    }
    EXPECT_TRUE(m.devices == model().devices);
    EXPECT_TRUE(m.storageSets == model().storageSets);
    EXPECT_TRUE(m.units == model().units);
}

TEST_F(Kxm59ConfigFile, OpenShowsTheFileOfflineAndASingleControllersFileHasABlankSecondSlot) {
    kxsim::Subsystem s = kxsim::defaultKxm59Subsystem();
    // The redundancy is changed before startScsi(), so the program meets a single controller from
    // its first scan.
    s.redundancy = kxsim::Redundancy::Single;
    pair = std::make_shared<kxsim::ControllerPair>(s);
    startScsi();
    const std::string path = save("single.cfg");
    EXPECT_EQ(linesOf(fileText(path))[1], "1");
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_VIEW_REFRESH));
    user.file(path);
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_CONFIG_OPEN));
    EXPECT_TRUE(frame()->IsOffline());
    EXPECT_EQ(frame()->text(), "Tessaly for FILE " + path);
    EXPECT_EQ(model().controllerCount, 1);
    // The second slot is filled even though the count is 1. Its record has the status "good" and
    // no serial number, so code that tests only for a value would take it for a real controller.
    ASSERT_TRUE(model().controllers[1].has_value());
    EXPECT_EQ(model().controllers[1]->Get("Controller_Status"), "good");
    EXPECT_EQ(model().controllers[1]->Get("Controller_Serial_Number"), "");
    EXPECT_EQ(model().ThisController()->Get("Controller_Time"), "");
}

TEST_F(Kxm59ConfigFile, AFileOfAnotherKindOrCutShortIsRefusedWhole) {
    startScsi();
    const std::string good = fileText(save("good.cfg"));
    // The first text lacks the controller count that a configuration starts with, and the second
    // ends halfway. The third promises 99 devices but holds 12: the 21 characters replaced are the
    // 17 of "Subsys_Device_Num", the line break and the old "12".
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"devices.cfg", "Subsys_Device_Num\r\n0\r\n"},
        {"cut.cfg", good.substr(0, good.size() / 2)},
        {"more.cfg", "Subsys_Controller_Num\r\n2\r\n" + good.substr(good.find("Subsys_Device_Num"))
                                                            .replace(0, 21, "Subsys_Device_Num\r\n99")},
    };
    for (const auto& c : cases) {
        user.file(write(c.name, c.text));
        user.box(ui::IDOK, "Wrong file type.");
        // The command counts as handled even when the file is refused, so the refusal is read from
        // the message and from the frame staying online.
        ASSERT_TRUE(frame()->userCommand(kxwin::ID_CONFIG_OPEN)) << c.name;
        EXPECT_EQ(boxes().back().title, "Configure File Open") << c.name;
        EXPECT_FALSE(frame()->IsOffline()) << c.name;
    }
    // After three refusals the model is still the scanned one, with no part of a file taken over.
    EXPECT_EQ(model().devices.size(), 12u);
}

TEST_F(Kxm59ConfigFile, LoadRefusesAValueWithABarOrALineBreakBeforeSendingAnything) {
    startScsi();
    const std::string good = fileText(save("good.cfg"));
    // The same value is lengthened in two ways, with a bar and with a lone carriage return before
    // "restart this". The message has to name the value.
    for (const char* bad : {"ZG80200290|restart this", "ZG80200290\rrestart this"}) {
        std::string text = good;
        // 10 is the length of the value replaced, and just its first occurrence is changed.
        text.replace(text.find("ZG80200290"), 10, bad);
        user.dialog(kxwin::CLoadConfigDlg::kTemplateId).ok();
        user.file(write("bad.cfg", text));
        user.box(ui::IDOK, "restart this");
        ASSERT_TRUE(frame()->userCommand(kxwin::ID_CONFIG_LOAD));
        // The values are checked before the first command goes out, so a refused file leaves the
        // pair without half of its settings.
        EXPECT_TRUE(changesSent().empty()) << bad;
    }
}

TEST_F(Kxm59ConfigFile, LoadRecreatesTheSavedSetsAndUnitsOnAnEmptiedPair) {
    startScsi();
    const std::string path = save("full.cfg");
    // Noted now, because the refresh below replaces the model with the emptied one.
    const std::size_t sets = model().storageSets.size();
    const std::size_t units = model().units.size();
    // The pair loses its configuration: its devices wait for "run config".
    pair->with(kxtest::loseConfiguration);
    // Makes the frame see the loss; the check that follows proves that the units found later come
    // from the load.
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_VIEW_REFRESH));
    ASSERT_EQ(model().units.size(), 0u);
    pair->clearCommands();
    // The partitions come back only with the virtual disks initialized.
    user.dialog(kxwin::CLoadConfigDlg::kTemplateId).check(kxwin::load_config_ids::IDC_LOAD_AND_INITIALIZE).ok();
    user.file(path);
    // The two questions come in this order. The first is declined and the second accepted, which
    // accounts for the "restart this" expected among the commands.
    user.box(ui::IDNO, "WARNING: Controller restart is needed for mirrored changes");
    user.box(ui::IDYES, "WARNING: Controller restart is needed for all your changes");
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_CONFIG_LOAD));
    const auto sent = changesSent();
    std::string all;
    for (const auto& c : sent) all += c + "\n";
    // Each step needs an earlier one: after the restart "run config" brings the devices back, the
    // partition needs its disk, S0 needs its mirrorsets and D0 needs S0. Other commands may stand
    // between them.
    const std::vector<std::string> order = {"set this PORT_1_ID=", "restart this", "run config",
                                            "create_partition DISK50100", "add mirrorset MIRR_0",
                                            "add stripeset S0 MIRR_0 MIRR_1", "add unit D0 S0"};
    EXPECT_EQ(kxtest::foundInOrder(all, order), order) << all;
    // No refresh is made here, so the load itself must have brought the model up to date.
    EXPECT_EQ(model().storageSets.size(), sets) << all;
    EXPECT_EQ(model().units.size(), units) << all;
    EXPECT_FALSE(frame()->IsOffline());
}

// The benchmark's storage (its devices, sets with the spare and failed sets, and units) on
// the built-in KXM59 pair.
class Kxm59LargeConfigFile : public Kxm59ConfigFile {
protected:
    // The pair starts from this subsystem, while the saving and loading helpers are inherited
    // unchanged.
    kxsim::Subsystem baseSubsystem() const override {
        kxsim::Subsystem s = kxsim::defaultKxm59Subsystem();
        kxtest::takeLoadableLargeStorage(s);
        return s;
    }
};

// Every list is written with the entries its count counts; the file, and one with an empty
// entry behind each zero count of a set, open offline as the scanned model; loaded onto the
// emptied pair it makes every set and unit again.
TEST_F(Kxm59LargeConfigFile, ListsFollowTheirCountsOpenAsTheModelAndLoad) {
    startScsi();
    const std::string path = save("large.cfg");
    // A copy, as the opens, refreshes and the load below replace the frame's model.
    const kxwin::CSubsystemModel scanned = model();
    ASSERT_EQ(scanned.units.size(), pair->snapshot().units.size());
    ASSERT_GT(scanned.units.size(), 200u);
    const std::string text = fileText(path);
    // An empty result means that no list differs from its count.
    EXPECT_EQ(kxtest::listsOffTheirCounts(text, kxm59::kxm59Layouts()), "");
    EXPECT_NE(text.find("Set_Name_Start\r\nFAILEDSET\r\n"), std::string::npos);
    const std::string older = write("older.cfg", kxtest::withStrayEntries(text, kxm59::kxm59Layouts()));
    // Shows that the stray entries really were added. Otherwise the second round of the loop would
    // just repeat the first.
    ASSERT_GT(fileText(older).size(), text.size());
    EXPECT_NE(kxtest::listsOffTheirCounts(fileText(older), kxm59::kxm59Layouts()), "");
    for (const std::string& file : {path, older}) {
        SCOPED_TRACE(file);
        user.file(file);
        ASSERT_TRUE(frame()->userCommand(kxwin::ID_CONFIG_OPEN));
        ASSERT_TRUE(frame()->IsOffline());
        for (std::size_t i = 0; i < 2; ++i) {
            kxwin::CControllerRecord live = *scanned.controllers[i];
            live.Set("Controller_Time", "");
            EXPECT_TRUE(*model().controllers[i] == live) << i;
        }
        kxtest::expectStorageAsSaved(model(), scanned);
        // Returns from the file to the pair, so that the next IsOffline() check is about the next
        // file.
        ASSERT_TRUE(frame()->userCommand(kxwin::ID_VIEW_REFRESH));
    }

    pair->with(kxtest::loseConfiguration);
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_VIEW_REFRESH));
    ASSERT_TRUE(model().units.empty());
    pair->clearCommands();
    user.dialog(kxwin::CLoadConfigDlg::kTemplateId).check(kxwin::load_config_ids::IDC_LOAD_AND_INITIALIZE).ok();
    user.file(path);
    user.box(ui::IDNO, "WARNING: Controller restart is needed for mirrored changes");
    // The host-port IDs sent ask for a restart, after which the load goes on.
    user.box(ui::IDYES, "WARNING: Controller restart is needed for all your changes");
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_CONFIG_LOAD));
    std::size_t unitsAdded = 0;
    std::string all;
    for (const std::string& c : changesSent()) {
        // Counting the commands as well as the resulting units shows that each was added once,
        // without a refused try that was repeated.
        if (platform::istartsWith(c, "add unit ")) ++unitsAdded;
        all += c + "\n";
    }
    // Just the first 3000 characters are printed, since the commands for over 200 units would bury
    // the failure.
    EXPECT_EQ(unitsAdded, scanned.units.size()) << all.substr(0, 3000);
    EXPECT_EQ(model().storageSets.size(), scanned.storageSets.size());
    EXPECT_EQ(model().units.size(), scanned.units.size());
}

class Kxm59ConfigFileOverAgent : public Kxm59ConfigFile {
protected:
    void SetUp() override {
        Kxm59ConfigFile::SetUp();
        // The agent has to run before the manager opens the subsystem through it. The pump lets
        // the window appear, and the last check stops the test early, as its body uses frame()
        // unchecked.
        startAgent();
        runManager();
        ASSERT_NE(openForAutomation(), nullptr);
        pump();
        ASSERT_NE(frame(), nullptr);
    }
};

TEST_F(Kxm59ConfigFileOverAgent, LoadAfterOpenAsksForModifyAccessAndAWrongFileGivesTheLockBack) {
    const std::string good = save("good.cfg");
    user.file(good);
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_CONFIG_OPEN));
    ASSERT_TRUE(frame()->IsOffline());
    // Answers are queued in the order they are asked for: the password, the load options, the file
    // and then the message. The password comes first because the opened file left the frame
    // offline, without modify access.
    user.dialog(kxwin::IDD_SECURITY_CHECK).set(kxwin::security_check_ids::IDC_PASSWORD, "test").ok();
    user.dialog(kxwin::CLoadConfigDlg::kTemplateId).ok();
    user.file(write("devices.cfg", "Subsys_Device_Num\r\n0\r\n"));
    user.box(ui::IDOK, "Wrong file type.");
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_CONFIG_LOAD));
    EXPECT_TRUE(user.done()) << user.pending();
    // 0 means that nobody holds the lock: the access gained for the load is given up when the file
    // turns out to be wrong.
    EXPECT_EQ(agent.lockHolder("lab"), 0);
    // No request may both start with "200" and contain "|set ", so the refused file changed
    // nothing through the agent.
    for (const std::string& r : agent.requests()) EXPECT_NE(r.rfind("200", 0) == 0 && r.find("|set ") != std::string::npos, true) << r;
}

}  // namespace
