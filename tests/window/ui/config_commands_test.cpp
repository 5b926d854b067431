// Storage > Controller Configuration through the scripted user, over the agent to the
// emulated pair: Save, Open for viewing until the next scan, Load with and without
// initialization, and the files, passwords and cancels after which nothing is sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/base/ascii_text.h"
#include "platform/base/paths.h"
#include "platform/ui/resources.h"
#include "tests/window/ui/applet_fixture.h"
#include "tests/window/ui/config_text.h"
#include "window/model/config_file.h"
#include "window/ui/applet_resources.h"
#include "window/ui/ids/load_config_ids.h"
#include "window/ui/ids/security_check_ids.h"
#include "window/ui/load_config_dlg.h"

namespace ui = platform::ui;
using namespace kxwin;

namespace {

using kxtest::fileText;

// Drives the configuration commands of the frame with the user's answers queued beforehand, and
// compares three sides: the file's text, the program's model and what reached the emulated pair.
// Saving writes the model to the file, opening puts the file into the model and takes the frame
// offline until a refresh scans again, and loading turns the file into commands between a lock and
// its release. The files hold a name line and then a value line, both ended by carriage return and
// line feed, so writeText writes in binary to keep them as built.
void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The file with every "Controller_Time" value emptied.
std::string withoutTimes(std::string text) {
    const std::string name = "Controller_Time\r\n";
    // The name line stays and the value up to its line end goes: a name followed by "10:15"
    // becomes the name followed by an empty line. A last value without a line end is erased to the
    // end of the text.
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
        const std::size_t value = at + name.size();
        text.erase(value, text.find("\r\n", value) - value);
    }
    return text;
}

// Starts the program on an emulated pair behind the agent and scripts the commands that several
// tests share. The subsystem is a virtual method so that a derived fixture can put other storage
// behind the same steps.
class ConfigCommands : public kxtest::AppletTest {
protected:
    // Without remote copy, so that every unit can be deleted through the CLI.
    virtual kxsim::Subsystem subsystem() const {
        kxsim::Subsystem s = kxsim::defaultKxr59Subsystem();
        s.remoteCopySets.clear();
        s.associations.clear();
        return s;
    }
    void SetUp() override {
        AppletTest::SetUp();
        // The pair has to exist before the agent that serves it, and the agent before the program,
        // which connects and scans as it starts.
        pair = std::make_shared<kxsim::ControllerPair>(subsystem());
        folder = kxtest::scratchFolder("cfg");
        startAgent();
        ASSERT_TRUE(start({"-n", "localhost", "lab"}));
        ASSERT_NE(frame(), nullptr);
    }

    // Fetched anew on each call, so a test sees the current model after a scan or an opened file.
    CSubsystemModel& model() { return frame()->m_session->GetModel(); }

    // The file name is queued before the command, because the command runs the file dialog to its
    // end before it returns.
    std::string save(const std::string& name) {
        const std::string path = folder + "/" + name;
        user.file(path);
        EXPECT_TRUE(frame()->userCommand(ID_CONFIG_SAVE));
        return path;
    }

    // The requests the agent saw since `from`: lock requests and change commands (not the
    // show commands of a scan).
    std::vector<std::string> changesSince(std::size_t from) {
        std::vector<std::string> out;
        const auto all = agent.requests();
        for (std::size_t i = from; i < all.size(); ++i) {
            const std::string& r = all[i];
            // The command is what follows the last bar of the request; if there is no bar, the
            // search result plus one is 0 and the whole request is taken.
            const std::string command = r.substr(r.rfind('|') + 1);
            // Lock requests are kept as their three digits alone, so a test can look for "201" in
            // front and "202" at the end. A 200 request is kept as its command text, unless it
            // begins with sho or clear.
            if (r.rfind("201", 0) == 0 || r.rfind("202", 0) == 0) out.push_back(r.substr(0, 3));
            else if (r.rfind("200", 0) == 0 && command.rfind("sho", 0) != 0 && command.rfind("clear", 0) != 0)
                out.push_back(command);
        }
        return out;
    }

    // Load: the password, the choice, the file; the controller settings are the ones it
    // has, and the restart they ask for is declined.
    void loadWith(const std::string& path, int choice, std::vector<std::string> refusals = {}) {
        // The whole conversation is queued in the order of its appearance, with the expected
        // refusals last, as they come once commands are being sent.
        user.dialog(IDD_SECURITY_CHECK).set(security_check_ids::IDC_PASSWORD, "test").ok();
        user.dialog(CLoadConfigDlg::kTemplateId).check(choice).ok();
        user.file(path);
        user.box(ui::IDNO, "Automatic controller restart will take place");
        user.box(ui::IDNO, "Automatic controller restart will take place");
        user.box(ui::IDNO, "Controller restart is needed");
        for (auto& r : refusals) user.box(ui::IDOK, r);
        ASSERT_TRUE(frame()->userCommand(ID_CONFIG_LOAD));
    }

    std::string folder;
};

TEST_F(ConfigCommands, SaveOpenAndRefresh) {
    const std::string first = save("first.cfg");
    const std::string text = fileText(first);
    // The controller count must be the first entry, since a file that starts with another one is
    // refused on reading.
    EXPECT_EQ(text.rfind("Subsys_Controller_Num\r\n2\r\nSubsys_Device_Num\r\n", 0), 0u) << text.substr(0, 80);
    // The file holds exactly what the writer makes of the model, with nothing added by the command
    // itself.
    EXPECT_EQ(text, CConfigFile::Write(model()));
    EXPECT_EQ(fileText(save("second.cfg")), text);

    // The subsystem changes; the file still shows what was saved.
    ASSERT_TRUE(pair->execute(0, "delete D5").has_value());
    ASSERT_TRUE(frame()->userCommand(ID_VIEW_REFRESH));
    // Taken after D5 was deleted and the view refreshed, so the opened file should show one unit
    // more than this.
    const std::size_t liveUnits = model().units.size();
    const auto hosts = model().hostConnections;
    user.file(first);
    ASSERT_TRUE(frame()->userCommand(ID_CONFIG_OPEN));
    EXPECT_TRUE(frame()->IsOffline());
    EXPECT_EQ(frame()->text(), "Tessaly for FILE " + first);
    EXPECT_EQ(model().units.size(), liveUnits + 1);
    // Host connections stay those of the last scan; opening a file does not replace them.
    EXPECT_TRUE(model().hostConnections == hosts);
    // The saved time says nothing about a file being viewed, so it is shown empty. That is why the
    // next save is compared without the time values.
    EXPECT_EQ(model().ThisController()->Get("Controller_Time"), "");
    // A save of what is shown differs only in the time values.
    EXPECT_EQ(withoutTimes(fileText(save("again.cfg"))), withoutTimes(text));

    // The in-place frame's "&Load" opens for viewing too; "&Save" there has no handler.
    EXPECT_FALSE(frame()->queryCommand(ID_CONFIG_SAVE_INPLACE).enabled());
    EXPECT_TRUE(frame()->queryCommand(ID_CONFIG_LOAD_INPLACE).enabled());

    // A refresh is the way back from the file: the title names the host again and the unit count
    // drops to the live one.
    ASSERT_TRUE(frame()->userCommand(ID_VIEW_REFRESH));
    EXPECT_FALSE(frame()->IsOffline());
    EXPECT_EQ(frame()->text(), "Tessaly for localhost, lab");
    EXPECT_EQ(model().units.size(), liveUnits);
}

TEST_F(ConfigCommands, LoadWithInitializationRecreatesSetsAndUnits) {
    // A striped mirror (raid10) joins the default subsystem.
    for (const char* command : {"add mirrorset MA DISK20100 DISK50100", "add mirrorset MB DISK60100 DISK10200",
                                "add stripeset SX MA MB", "init SX", "add unit D9 SX"})
        ASSERT_EQ(pair->execute(0, command).value_or("none").find("Error"), std::string::npos) << command;
    // The commands above went straight to the pair, so the program has to scan before a save can
    // include them.
    ASSERT_TRUE(frame()->userCommand(ID_VIEW_REFRESH));
    const std::string path = save("full.cfg");
    ASSERT_NE(fileText(path).find("Set_Type\r\nraid10\r\n"), std::string::npos);
    const kxsim::Subsystem before = pair->snapshot();
    // The order runs from user to used: the unit before its stripeset, the stripeset before its
    // mirrorsets, and the partitions before the raidset that holds them.
    for (const char* command : {"delete D9", "delete SX", "delete MA", "delete MB",
                                "delete D1", "delete D2", "delete D3", "delete D4", "delete D5", "delete S1",
                                "delete M1", "destroy_partition R1 partition=1",
                                "destroy_partition R1 partition=2", "delete R1", "delete spare DISK40100"})
        EXPECT_EQ(pair->execute(0, command).value_or("none").find("Error"), std::string::npos)
            << command << pair->execute(0, command).value_or("none");
    ASSERT_EQ(pair->snapshot().units.size(), 0u);
    // The program must see the emptied pair too, or it would load against a model that still holds
    // the old sets.
    ASSERT_TRUE(frame()->userCommand(ID_VIEW_REFRESH));
    const std::size_t from = agent.requests().size();

    loadWith(path, kxwin::load_config_ids::IDC_LOAD_AND_INITIALIZE);
    const kxsim::Subsystem after = pair->snapshot();
    for (const auto& set : before.sets) EXPECT_NE(after.findSet(set.name), nullptr) << set.name;
    ASSERT_EQ(after.units.size(), before.units.size());
    for (const auto& unit : before.units) {
        const kxsim::Unit* u = after.findUnit(unit.name);
        ASSERT_NE(u, nullptr) << unit.name;
        // A unit with the right name on the wrong set would pass the count above, so what it lies
        // on is compared as well.
        EXPECT_EQ(u->uses, unit.uses) << unit.name;
    }
    const kxsim::StorageSet* sx = after.findSet("SX");
    ASSERT_NE(sx, nullptr);
    // The members must come back in the saved order, not just be the same two.
    EXPECT_EQ(sx->members, (std::vector<std::string>{"MA", "MB"}));
    const auto changes = changesSince(from);
    ASSERT_FALSE(changes.empty());
    // The striped mirror comes after its mirrorsets.
    auto sent = [&](const std::string& prefix) {
        // Gives the position of the first command with this prefix, in either case, or the end if
        // there is none.
        return std::find_if(changes.begin(), changes.end(),
                            [&](const std::string& c) { return platform::istartsWith(c, prefix); });
    };
    std::string adds;
    for (const auto& c : changes)
        if (platform::istartsWith(c, "add")) adds += c + "\n";
    // Checked first, because the order below means nothing without the stripeset. A missing
    // mirrorset gives the end position, which is not before the stripeset, so that fails as well.
    ASSERT_NE(sent("add stripeset sx "), changes.end()) << adds;
    EXPECT_LT(sent("add mirrorset mb "), sent("add stripeset sx "));
    EXPECT_LT(sent("add mirrorset ma "), sent("add stripeset sx "));
    // The lock is taken before the first change and released after the last one, and the agent
    // then reports no holder.
    EXPECT_EQ(changes.front(), "201");
    EXPECT_EQ(changes.back(), "202");
    EXPECT_EQ(agent.lockHolder("lab"), 0);
    // No refresh was asked for here: the load itself has to bring the model up to date.
    EXPECT_EQ(model().units.size(), before.units.size());
}

TEST_F(ConfigCommands, LoadOnlyOntoTheIntactSubsystemCreatesNoSet) {
    const std::string path = save("same.cfg");
    const std::size_t from = agent.requests().size();
    const std::size_t sets = pair->snapshot().sets.size();
    // Each set and unit is there already: the composer shows each refusal and goes on.
    loadWith(path, kxwin::load_config_ids::IDC_LOAD_ONLY,
             {"add st S1", "add mirrorset M1", "add raidset R1", "DISK40100 is already used", "add unit D1",
              "add unit D2", "add unit D3", "add unit D4", "add unit D5"});
    const auto changes = changesSince(from);
    // The refusals in between must not end the load early, or the lock would stay taken.
    EXPECT_EQ(changes.front(), "201");
    EXPECT_EQ(changes.back(), "202");
    // Initializing would wipe a set that is in use, so load only must leave these commands out.
    for (const std::string& c : changes) EXPECT_NE(c.rfind("init", 0), 0u) << c;
    EXPECT_EQ(pair->snapshot().sets.size(), sets);
    EXPECT_EQ(agent.lockHolder("lab"), 0);
}

// Four attempts that end at different points: a refused password, a cancelled choice, and a file
// dialog left without a name, the last two with a file open for viewing.
TEST_F(ConfigCommands, AWrongPasswordOrACancelSendsNothing) {
    const std::string path = save("cancel.cfg");
    std::size_t from = agent.requests().size();

    user.dialog(IDD_SECURITY_CHECK).set(security_check_ids::IDC_PASSWORD, "wrong").ok();
    user.box(ui::IDOK, "Password Validation Error");
    user.box(ui::IDOK, "Invalid Password.");
    ASSERT_TRUE(frame()->userCommand(ID_CONFIG_LOAD));
    EXPECT_EQ(boxes().back().title, "Tessaly");
    EXPECT_TRUE(changesSince(from).empty());

    // Open a file first: the password is asked all the same.
    user.file(path);
    ASSERT_TRUE(frame()->userCommand(ID_CONFIG_OPEN));
    ASSERT_TRUE(frame()->IsOffline());
    user.dialog(IDD_SECURITY_CHECK).set(security_check_ids::IDC_PASSWORD, "test").ok();
    user.dialog(CLoadConfigDlg::kTemplateId).cancel();
    ASSERT_TRUE(frame()->userCommand(ID_CONFIG_LOAD));
    // No password step is queued this time, since the one given for the load before still holds.
    user.dialog(CLoadConfigDlg::kTemplateId).ok();
    // An empty name stands for a file dialog that was cancelled.
    user.file("");
    ASSERT_TRUE(frame()->userCommand(ID_CONFIG_LOAD));
    // Counted from the start of the test, so it covers the opened file and all the attempts
    // together.
    EXPECT_TRUE(changesSince(from).empty());
}

TEST_F(ConfigCommands, RefusedFilesChangeNothingAndSendNothing) {
    const std::string good = fileText(save("good.cfg"));
    // Swaps the first occurrence in the good file. If the text is not there, replace throws, so a
    // case cannot quietly run with an unchanged file.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string t = good;
        t.replace(t.find(from), from.size(), to);
        return t;
    };
    const std::string unitsLine = "Subsys_Unit_Num\r\n" + std::to_string(model().units.size()) + "\r\n";
    // The cut case ends right after this line, which leaves a name without its value.
    const std::string firstUnit = "Unit_Name_Start\r\n";
    // Each case breaks the good file in a single way, such as a unit count of 40 with far fewer
    // units behind it. The value holding a bar is well formed as a file and is refused only on
    // loading, because the bar separates the fields of a request to the agent.
    const struct {
        const char* what;
        std::string text;
        const char* box;
    } cases[] = {
        {"device count first", replaced("Subsys_Controller_Num\r\n2\r\n", "") + "Subsys_Controller_Num\r\n2\r\n",
         "Wrong file type."},
        {"cut mid-record", good.substr(0, good.find(firstUnit) + firstUnit.size()), "Wrong file type."},
        {"over-promising count", replaced(unitsLine, "Subsys_Unit_Num\r\n40\r\n"), "Wrong file type."},
        {"controller count 0", replaced("Subsys_Controller_Num\r\n2", "Subsys_Controller_Num\r\n0"),
         "Wrong file type."},
        {"empty file", "", "Wrong file type."},
        {"a value holding |", replaced("Unit_Name_Start\r\nD1\r\n", "Unit_Name_Start\r\nD1|x\r\n"),
         "cannot be sent to the controller"},
    };
    // The model is compared through its written text, which catches a change in any saved value.
    const std::string before = CConfigFile::Write(model());
    const std::string title = frame()->text();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder + "/refused.cfg";
        writeText(path, c.text);
        const std::size_t from = agent.requests().size();
        // Cases refused for their form must be refused on opening as well; the one with the bar
        // skips this part, as it would open.
        if (std::string(c.box) == "Wrong file type.") {
            user.file(path);
            user.box(ui::IDOK, c.box);
            ASSERT_TRUE(frame()->userCommand(ID_CONFIG_OPEN));
            EXPECT_EQ(boxes().back().title, "Configure File Open");
            // The style also carries the button bits, so the icon is masked out before the
            // comparison.
            EXPECT_EQ(boxes().back().style & ui::kMessageBoxIconMask, ui::MB_ICONWARNING);
            EXPECT_FALSE(frame()->IsOffline());
            EXPECT_EQ(frame()->text(), title);
            EXPECT_EQ(CConfigFile::Write(model()), before);
        }
        // The password is asked once and holds for the hour.
        if (&c == &cases[0]) user.dialog(IDD_SECURITY_CHECK).set(security_check_ids::IDC_PASSWORD, "test").ok();
        user.dialog(CLoadConfigDlg::kTemplateId).check(kxwin::load_config_ids::IDC_LOAD_AND_INITIALIZE).ok();
        user.file(path);
        // A file without a line ends the load without a box.
        if (!c.text.empty()) user.box(ui::IDOK, c.box);
        ASSERT_TRUE(frame()->userCommand(ID_CONFIG_LOAD));
        // Steps left over here would answer the boxes of the next case and hide where things went
        // wrong.
        EXPECT_TRUE(user.done()) << user.pending();
        EXPECT_TRUE(changesSince(from).empty());
        // A refusal must come before the lock is taken, or must give it back.
        EXPECT_EQ(agent.lockHolder("lab"), 0);
        EXPECT_EQ(CConfigFile::Write(model()), before);
    }
}

TEST_F(ConfigCommands, AFileThatCannotBeOpenedIsNamedWithItsCause) {
    user.file(folder + "/missing.cfg");
    // Cause 2 is the system's number for a file that does not exist.
    user.box(ui::IDOK, "Unable to open file " + folder + "/missing.cfg. Cause: 2");
    ASSERT_TRUE(frame()->userCommand(ID_CONFIG_OPEN));
    EXPECT_EQ(boxes().back().title, "Open Config File ");
    // Saving into a missing folder fails with the same box. Its number is left open, so the text
    // stops after "Cause: ".
    user.file(folder + "/no/such/folder/x.cfg");
    user.box(ui::IDOK, "Unable to open file " + folder + "/no/such/folder/x.cfg. Cause: ");
    ASSERT_TRUE(frame()->userCommand(ID_CONFIG_SAVE));
}

}  // namespace

namespace {

// Save first brings each partitioned unit's partition number up to date from the partition
// list of the set it lies on.
TEST_F(ConfigCommands, SaveTakesPartitionNumbersFromTheSetsPartitionList) {
    // Points into the live model, so the test can spoil the record and then see the save correct
    // it in place.
    CUnitRecord* d4 = nullptr;
    for (auto& u : model().units)
        if (u.Get("Unit_Name_Start") == "D4") d4 = &u;
    ASSERT_NE(d4, nullptr);
    // Only a partitioned unit has its number looked up, so the test would prove nothing if D4 were
    // not one.
    ASSERT_EQ(d4->Get("Unit_Partition"), "enable");
    const std::string number = d4->Get("Unit_Partition_Number");
    ASSERT_FALSE(number.empty());
    // A wrong number on purpose: if the save wrote the record as it stands, the file would hold 9.
    d4->Set("Unit_Partition_Number", "9");
    const std::string text = fileText(save("partitions.cfg"));
    EXPECT_EQ(d4->Get("Unit_Partition_Number"), number);
    // Read back through the parser, to show that the corrected number reached the file and not
    // just the model.
    auto read = CConfigFile::Read(text, *profile().layouts);
    ASSERT_TRUE(read.model);
    for (const auto& u : read.model->units) {
        if (u.Get("Unit_Name_Start") == "D4") {
            EXPECT_EQ(u.Get("Unit_Partition_Number"), number);
        }
    }
}

}  // namespace

namespace {

// Dialog 303: "only" is chosen at the start and read on OK; F1 opens the window help at 303.
// The configuration commands have their status-bar prompts.
TEST_F(ConfigCommands, TheLoadDialogsChoiceHelpAndThePrompts) {
    {
        // The help step sits between the check and OK, which also shows that asking for help
        // leaves the dialog open.
        user.dialog(CLoadConfigDlg::kTemplateId)
            .expect(kxwin::load_config_ids::IDC_LOAD_ONLY, "checked")
            .help()
            .ok();
        // The dialog is run directly and not through the load command, so no password is asked.
        CLoadConfigDlg d(frame());
        EXPECT_EQ(d.DoModal(), ui::IDOK);
        EXPECT_EQ(d.m_loadOnly, 1);
        const auto helps = ui::Transcript::of(ui::EffectKind::Help);
        ASSERT_EQ(helps.size(), 1u);
        // The help call carries the kind of request and the topic, and the topic is the dialog's
        // own template number.
        EXPECT_EQ(helps[0].a, static_cast<int>(ui::HELP_CONTEXT));
        EXPECT_EQ(helps[0].b, CLoadConfigDlg::kTemplateId);
        EXPECT_NE(helps[0].file.find("brkxa.hlp"), std::string::npos) << helps[0].file;
    }
    {
        user.dialog(CLoadConfigDlg::kTemplateId).check(kxwin::load_config_ids::IDC_LOAD_AND_INITIALIZE).ok();
        CLoadConfigDlg d(frame());
        EXPECT_EQ(d.DoModal(), ui::IDOK);
        // The flag is read from the buttons on OK, so the other choice must turn it from 1 to 0.
        EXPECT_EQ(d.m_loadOnly, 0);
    }
    EXPECT_EQ(ui::Resources::string(ID_CONFIG_SAVE), "Save current controller configuration to file");
    EXPECT_EQ(ui::Resources::string(ID_CONFIG_SAVE_INPLACE), "Save current controller configuration to file");
    EXPECT_EQ(ui::Resources::string(ID_CONFIG_OPEN), "Open controller configuration file for viewing");
    EXPECT_EQ(ui::Resources::string(ID_CONFIG_LOAD), "Restore controller configuration from file");
    EXPECT_EQ(ui::Resources::string(ID_CONFIG_LOAD_INPLACE), "Restore controller configuration from file");
}

}  // namespace

namespace {

// The benchmark's storage, its spare and failed sets included.
class LargeConfigFile : public ConfigCommands {
protected:
    // Starts from the full default subsystem, not from the reduced one of the base, and lets the
    // helper put in storage that can be loaded again.
    kxsim::Subsystem subsystem() const override {
        kxsim::Subsystem s = kxsim::defaultKxr59Subsystem();
        kxtest::takeLoadableLargeStorage(s);
        return s;
    }
};

// Every list is written with the entries its count counts, so the spare and failed sets' zero
// counts have nothing behind them; the file, and one with the empty entries that files of
// before held there, open offline as the scanned model; loaded onto the emptied pair the file
// makes every set and unit again.
TEST_F(LargeConfigFile, ListsFollowTheirCountsOpenAsTheModelAndLoad) {
    const std::string path = save("large.cfg");
    // As saved: the save brings the units' partition numbers up to date first.
    const CSubsystemModel scanned = model();
    ASSERT_EQ(scanned.units.size(), pair->snapshot().units.size());
    // Guards the size of the test: with few units it would say little about long lists.
    ASSERT_GT(scanned.units.size(), 200u);
    const std::string text = fileText(path);
    const ModelLayouts& layouts = *profile().layouts;
    // The helper returns a text about the lists that do not match their counts; empty means that
    // all of them do.
    EXPECT_EQ(kxtest::listsOffTheirCounts(text, layouts), "");
    for (const char* zero : {"Set_Name_Start\r\nSPARESET\r\n", "Set_Name_Start\r\nFAILEDSET\r\n"}) {
        const std::size_t at = text.find(zero);
        ASSERT_NE(at, std::string::npos) << zero;
        // The search starts one character on, so it skips this set's own name line. The last set
        // has no successor and runs to the end of the file.
        const std::size_t end = text.find("Set_Name_Start", at + 1);
        const std::string set = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        EXPECT_NE(set.find("Set_UsedBy_Num\r\n0\r\n"), std::string::npos) << set;
        // The line end in the search keeps it from matching the count's own name, Set_UsedBy_Num.
        EXPECT_EQ(set.find("Set_UsedBy\r\n"), std::string::npos) << set;
    }
    const std::string older = kxtest::withStrayEntries(text, layouts);
    ASSERT_GT(older.size(), text.size());
    // Makes sure that the altered text really has entries beyond its counts, or the second pass
    // would repeat the first.
    EXPECT_NE(kxtest::listsOffTheirCounts(older, layouts), "");
    writeText(folder + "/older.cfg", older);
    for (const std::string& file : {path, folder + "/older.cfg"}) {
        SCOPED_TRACE(file);
        user.file(file);
        ASSERT_TRUE(frame()->userCommand(ID_CONFIG_OPEN));
        ASSERT_TRUE(frame()->IsOffline());
        for (std::size_t i = 0; i < 2; ++i) {
            // A copy with its time emptied, as an opened file shows none; the scanned model itself
            // stays as it was for the next pass.
            CControllerRecord live = *scanned.controllers[i];
            live.Set("Controller_Time", "");
            EXPECT_TRUE(*model().controllers[i] == live) << i;
        }
        kxtest::expectStorageAsSaved(model(), scanned);
        // Returns to the live subsystem, so the next file is opened from the same state.
        ASSERT_TRUE(frame()->userCommand(ID_VIEW_REFRESH));
    }

    const kxsim::Subsystem before = pair->snapshot();
    // Empties the pair inside the emulator, without sending delete commands; the refresh that
    // follows lets the program see it.
    pair->with(kxtest::loseConfiguration);
    ASSERT_TRUE(frame()->userCommand(ID_VIEW_REFRESH));
    ASSERT_TRUE(model().units.empty());
    // Leaves only the commands of the load to be counted below.
    pair->clearCommands();
    loadWith(path, kxwin::load_config_ids::IDC_LOAD_AND_INITIALIZE);
    std::size_t unitsAdded = 0;
    for (const kxsim::ReceivedCommand& c : pair->commands())
        if (platform::istartsWith(c.text, "add unit ")) ++unitsAdded;
    // One add command for each unit: fewer would mean a skipped unit, more a repeated one.
    EXPECT_EQ(unitsAdded, before.units.size());
    const kxsim::Subsystem after = pair->snapshot();
    EXPECT_EQ(after.sets.size(), before.sets.size());
    EXPECT_EQ(after.units.size(), before.units.size());
    // The count is taken from the program's model too, so the load must have scanned the new units
    // in.
    EXPECT_EQ(model().units.size(), before.units.size());
}

}  // namespace
