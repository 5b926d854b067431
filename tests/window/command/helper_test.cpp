// The look-up object over a model scanned from the controller emulator: look-ups, codes,
// display words, input checks with their boxes, the reply check and the list helpers.
#include <gtest/gtest.h>

#include "platform/base/paths.h"
#include "platform/base/settings.h"
#include "platform/ui/controls.h"
#include "platform/ui/effects.h"
#include "platform/ui/list_controls.h"
#include "window/kxr59/kxr59_tables.h"
#include "tests/support/test_support.h"
#include "tests/support/ui_test_user.h"
#include "tests/window/command/emulator_frame.h"

namespace {

using namespace kxwin;
using platform::ui::IDOK;
using platform::ui::Transcript;

// The emulator's own subsystem with a few additions the look-ups need: a partitioned disk
// used by two units, and a stripeset with no unit.
kxsim::Subsystem lookupSubsystem() {
    // A temporary pair runs the commands and only its snapshot is kept. Their order matters: the
    // partitions must exist before D8 and D9 can use them, and MX and MY before DVGRPSM0 can be
    // striped over them.
    kxsim::ControllerPair pair;
    for (const char* c : {"initialize DISK10200", "create_partition DISK10200 blocks=1000000",
                          "create_partition DISK10200 blocks=2000000", "add unit D8 DISK10200 partition=1",
                          "add unit D9 DISK10200 partition=2", "add stripeset S9 DISK20100 DISK50100",
                          "add mirrorset MX DISK20200", "add mirrorset MY DISK60100",
                          "add stripeset DVGRPSM0 MX MY"})
        EXPECT_EQ(pair.execute(0, c)->find("Error"), std::string::npos) << c;
    return pair.snapshot();
}

class Helper : public ::testing::Test {
protected:
    // Must stay ahead of helper, which binds to a member of it. gtest builds a new fixture for
    // each test, so edits to the model do not carry over.
    kxtest::EmulatorFrame frame{lookupSubsystem()};
    CSubsystemHelper& helper = frame.helper;
};

TEST_F(Helper, FindsRecordsByNameAndAddress) {
    const CSubsystemModel& m = frame.model();
    const int d = helper.FindDevice("DISK30100");
    ASSERT_GE(d, 0);
    EXPECT_EQ(m.devices[d].Get("Device_Name_Start"), "DISK30100");
    // Only the text before "partition" counts, unless the word is at the start.
    EXPECT_EQ(helper.FindDevice("DISK30100partition"), d);
    EXPECT_EQ(helper.FindDevice("partitionX"), -1);
    // Device and unit names are matched with their letter case, unlike the set names below.
    EXPECT_EQ(helper.FindDevice("disk30100"), -1);
    EXPECT_EQ(helper.FindDeviceByPortTarget(3, 1), d);
    EXPECT_EQ(helper.FindDeviceByPortTarget(3, 9), -1);

    EXPECT_EQ(m.units[helper.FindUnit("D4")].Get("Unit_Name_Start"), "D4");
    EXPECT_EQ(helper.FindUnit("d4"), -1);
    EXPECT_EQ(helper.GetUnitIndex("D4"), helper.FindUnit("D4"));

    // FindSet ignores the letter case; GetUnitSet does not (the emulator upper-cases names).
    int type = -7, state = -7;
    // Both outputs start at -7, so the two code checks below also prove that FindSet wrote them.
    const int r1 = helper.FindSet("r1", type, state);
    ASSERT_GE(r1, 0);
    EXPECT_EQ(m.storageSets[r1].Get("Set_Name_Start"), "R1");
    EXPECT_EQ(type, kSetRaidset);
    EXPECT_EQ(state, kStateGood);  // "Set_Status" good
    // A miss still writes the outputs: type goes from the kSetRaidset left by the call for r1 to
    // kSetNone.
    EXPECT_EQ(helper.FindSet("NOSUCH", type, state), -1);
    EXPECT_EQ(type, kSetNone);
    EXPECT_EQ(state, kStateGood);

    EXPECT_EQ(helper.GetFirstMemberOfSet("m1"), "DISK30000");
    EXPECT_EQ(helper.GetFirstMemberOfSet("NOSUCH"), "");
    EXPECT_EQ(helper.GetFailedsetAutospare(m), "disable");
    CSubsystemModel empty{kxwin::kxr59Layouts()};
    // A model without records gives a single space rather than an empty string, so a caller cannot
    // test the result with empty().
    EXPECT_EQ(helper.GetFailedsetAutospare(empty), " ");
}

TEST_F(Helper, UnitSetCodes) {
    const CSubsystemModel& m = frame.model();
    // A null set marks a unit that sits on a disk or on a partition of a disk, for which no set
    // index is expected.
    struct Case {
        const char* unit;
        int type;
        const char* set;
    };
    for (const Case& c : {Case{"D1", kSetStripeset, "S1"}, Case{"D2", kSetMirrorset, "M1"},
                          Case{"D3", kSetRaidset, "R1"}, Case{"D5", kSetNone, nullptr},
                          Case{"D8", kSetNone, nullptr}}) {
        // The -7 tells an output that was left alone from one that was written: for units on a set
        // the state stays -7, for the others it becomes kStateGood.
        int type = -7, state = -7;
        const int s = helper.GetUnitSet(m, helper.FindUnit(c.unit), type, state);
        EXPECT_EQ(type, c.type) << c.unit;
        if (c.set) {
            ASSERT_GE(s, 0) << c.unit;
            EXPECT_EQ(m.storageSets[s].Get("Set_Name_Start"), c.set);
            EXPECT_EQ(state, -7) << "NORMAL is no state word of the table: " << c.unit;
        } else {
            EXPECT_EQ(s, -1);
            EXPECT_EQ(state, kStateGood);
        }
    }
    // A unit on a set of a type without a code (the spare set) keeps the caller's type.
    CSubsystemModel model = frame.model();
    // This edits a copy, so the frame's own model keeps its scanned values for the helper's
    // look-ups.
    model.units[0].Set("Unit_Uses", "SPARESET");
    int type = 42, state = 9;
    // The set itself is found, so a valid index does not mean that type was filled in; a caller
    // has to preset it.
    EXPECT_GE(helper.GetUnitSet(model, 0, type, state), 0);
    EXPECT_EQ(type, 42);
    // States from "Set_State", case ignored.
    model.units[0].Set("Unit_Uses", "S1");
    for (auto [word, code] : {std::pair{"INOPERATIVE", 3}, {"bad", 3}, {"Reduced", 1},
                              {"reconstructing", 2}, {"FAILED", 3}, {"good", 0}}) {
        // FindSet searches the frame's model, but its index also fits the copy, because neither
        // has gained or lost a set since the copy was made.
        model.storageSets[helper.FindSet("S1")].Set("Set_State", word);
        // The expected codes run from 0 to 3, so a word that left state at -1 would fail the
        // check.
        type = -1;
        state = -1;
        helper.GetUnitSet(model, 0, type, state);
        EXPECT_EQ(state, code) << word;
    }
}

TEST_F(Helper, PartitionLookups) {
    const CSubsystemModel& m = frame.model();
    // D9 was added on partition 2 of DISK10200, so the search has to get from the unit to the disk
    // below it.
    const int disk = helper.FindDeviceOfPartition("D9");
    ASSERT_GE(disk, 0);
    EXPECT_EQ(m.devices[disk].Get("Device_Name_Start"), "DISK10200");
    EXPECT_EQ(helper.FindDeviceOfPartition("D3"), -1);  // on a set, not a device
    // A name holding DVGRPSM stands for the first member of that set: the device used by
    // that member.
    EXPECT_EQ(helper.FindDeviceOfPartition("DVGRPSM0"), helper.FindDevice("DISK20200"));

    EXPECT_EQ(helper.FindSetPartition("D4"), 1);  // its position in R1's used-by list
    // D8 uses a partition of a disk, which does not count as a partition of a set.
    EXPECT_EQ(helper.FindSetPartition("D8"), -1);
    EXPECT_EQ(helper.FindSetPartitionInModel(m, "D3"), 0);
    // Positions count from 0 while the CLI counts partitions from 1, so partition=2 of D9 comes
    // back as 1.
    EXPECT_EQ(helper.FindDevicePartitionInModel(m, "D9"), 1);
}

TEST_F(Helper, ControllersAndFirmware) {
    // Family 59: the controller whose SCSI id is not 7 sits on top.
    EXPECT_EQ(helper.IsTopController("THIS"), 0);
    EXPECT_EQ(helper.IsTopController("other"), 1);
    // The result has three values: an unknown controller word gives -1, which would read as true
    // in a plain condition.
    EXPECT_EQ(helper.IsTopController("third"), -1);
    EXPECT_EQ(helper.IsFirmwareTypeP(), 1);
    EXPECT_EQ(helper.IsFirmwareTypeV(), 0);
    EXPECT_EQ(helper.IsFirmwareV85PorS(), 0);
    EXPECT_EQ(helper.IsFabricTopology(), 1);
    // The helper reads the frame's live model at each call, so writing a field here changes the
    // next answer without a scan.
    frame.model().ThisController()->Set("Controller_Release_Version", "V85S");
    EXPECT_EQ(helper.IsFirmwareV85PorS(), 1);
    frame.model().ThisController()->Set("Controller_Family", "26");
    // The same controller gave 0 under family 59, so the rule for the top position depends on the
    // family field.
    EXPECT_EQ(helper.IsTopController("this"), 1);

    CUnitRecord unit{*kxwin::kxr59Layouts().unit};
    // The look-up takes a device name from the unit's name field, so a record with a unit name
    // such as D1 would not lead to its disk.
    unit.Set("Unit_Name_Start", "DISK30100");
    EXPECT_EQ(helper.IsDeviceTransportable(unit), 0);
    frame.model().devices[helper.FindDevice("DISK30100")].Set("Device_Transportable", "ENABLE");
    EXPECT_EQ(helper.IsDeviceTransportable(unit), 1);
    // A device that is not in the model counts as not transportable instead of giving an error
    // code.
    unit.Set("Unit_Name_Start", "DISK99999");
    EXPECT_EQ(helper.IsDeviceTransportable(unit), 0);
}

TEST(HelperTexts, UnitNumbersAndSplits) {
    struct Case {
        const char* name;
        int first, second;
    };
    // The split depends on how many digits there are, not on one fixed divisor: dividing by 100
    // suits D103 (3 and 1) and D1503 (3 and 15) but would give 12 and 0 for D12, where 2 and 1 are
    // expected. An empty name sets both parts to 0.
    for (const Case& c : {Case{"D7", 7, 0}, Case{"D103", 3, 1}, Case{"D1503", 3, 15},
                          Case{"D12", 2, 1}, Case{"", 0, 0}}) {
        int first = -1, second = -1;
        CSubsystemHelper::SplitUnitNumber(c.name, first, second);
        EXPECT_EQ(first, c.first) << c.name;
        EXPECT_EQ(second, c.second) << c.name;
    }
    std::string date, time;
    // Text that holds no date yields the two format hints, so the outputs are never left with old
    // values here.
    CSubsystemHelper::SplitDateTime("not set", date, time);
    EXPECT_EQ(date, "dd-mmm-yyyy");
    EXPECT_EQ(time, "hh:mm:ss");
    CSubsystemHelper::SplitDateTime("  01-JAN-2000 12:00:00", date, time);
    EXPECT_EQ(date, "01-JAN-2000");
    EXPECT_EQ(time, "12:00:00");

    std::string vendor = "v", product = "p", revision = "r";
    // Empty input leaves all three outputs as they were, unlike SplitDateTime, which overwrites
    // them with hints.
    CSubsystemHelper::SplitDeviceInformation("", vendor, product, revision);
    EXPECT_EQ(vendor + product + revision, "vpr");
    CSubsystemHelper::SplitDeviceInformation("  ORVANE   BF01861004  3B05", vendor, product, revision);
    EXPECT_EQ(vendor, "ORVANE");
    EXPECT_EQ(product, "BF01861004");
    // The blanks before vendor and product are dropped, but of the two before the revision one
    // remains, so a comparison with the bare revision fails.
    EXPECT_EQ(revision, " 3B05");
}

TEST(HelperTexts, DisplayWords) {
    // Set states and set types go through the same mapping, and a word it does not know, even an
    // empty one, comes back unchanged.
    for (auto [keyword, word] :
         {std::pair{"online", "Good"}, {"NORMAL", "Good"}, {"inoperative", "Failed"},
          {"Reconstruct", "Reconstructing"}, {"NORMALIZING", "Reconstructing"},
          {"spareset", "Spare"}, {"RAID10", "RAID0+1"}, {"raidset", "RAID3/5"},
          {"MIRRORSET", "RAID1"}, {"stripeset", "RAID0"}, {"JBOD", "JBOD"},
          {"copying", "Copying"}, {"FAILSAFE LOCKED", "Failed"}, {"no volume mounted", "Failed"},
          {"whatever", "whatever"}, {"", ""}})
        EXPECT_EQ(CSubsystemHelper::GetDisplayState(keyword), word) << keyword;
}

TEST_F(Helper, NameChecksShowTheirBoxAndStayInTheDialog) {
    // Each expected box, with the button that answers it, is set up before the call that opens it.
    kxtest::TestUser user;
    std::string name = "  A.b-c_9 ";
    EXPECT_EQ(helper.ValidateName(name), 1);
    // The check trims the caller's string in place, which is why the validators need a variable
    // and not a literal.
    EXPECT_EQ(name, "A.b-c_9");
    // ABCDEFGHI has nine characters, one over the limit; the other entries break the first-letter
    // rule, the character set or the need for any name at all.
    for (std::string bad : {"9abc", "", "ABCDEFGHI", "ab cd", "a/b"}) {
        user.box(IDOK, bad + " is invalid. A name must be no longer than 8 characters in length and "
                             "start with an alpha character. Remaining characters may be "
                             "alphanumeric, periods, dashes or underscores.");
        EXPECT_EQ(helper.ValidateAssociationName(bad), 0) << bad;
    }
    ASSERT_TRUE(Transcript::lastBox());
    EXPECT_EQ(Transcript::lastBox()->title, "Name Validation");
    EXPECT_EQ(Transcript::lastBox()->style, platform::ui::MB_OK | platform::ui::MB_ICONWARNING);

    // An accepted name is rebuilt from its number, so D007 becomes D7 and Dab, which has no
    // digits, becomes D0. The letter keeps its case, as d199 shows.
    for (auto [in, out] : {std::pair{"D0", "D0"}, {"d199", "d199"}, {" D007 ", "D7"}, {"Dab", "D0"}}) {
        std::string lun = in;
        EXPECT_EQ(helper.ValidateLunName(lun), 1) << in;
        EXPECT_EQ(lun, out);
    }
    for (std::string bad : {"D200", "D", "X12", "D1234", "D-1"}) {
        user.box(IDOK, bad + " is invalid. A LUN name must start with D followed by a number from 0 to 199");
        EXPECT_EQ(helper.ValidateLunName(bad), 0) << bad;
        EXPECT_EQ(Transcript::lastBox()->title, "LUN Name Validation");
    }

    std::string value = " 30 ";
    EXPECT_EQ(helper.ValidateRange("Timer", value, 1, 65535), 1);
    EXPECT_EQ(value, "30");
    // Besides values outside 1 to 65535, "30x" and "3 0" are refused, so the whole text has to be
    // a number and not just its start.
    for (std::string bad : {"0", "", "70000", "x", "30x", "3 0"}) {
        user.box(IDOK, "Timer must be between 1 and 65535");
        EXPECT_EQ(helper.ValidateRange("Timer", bad, 1, 65535), 0) << bad;
        EXPECT_EQ(Transcript::lastBox()->title, "Error");
    }

    user.box(IDOK, "Lun ID name already used");
    // Here d5 matches D5, although FindUnit would not find it. The box appears only when the name
    // is taken.
    EXPECT_EQ(helper.IsLunIdNameUsed("d5"), 1);
    EXPECT_EQ(Transcript::lastBox()->title, "Lun validataion");
    EXPECT_EQ(helper.IsLunIdNameUsed("D77"), 0);
}

TEST_F(Helper, CheckCommandReply) {
    kxtest::TestUser user;
    // A reply with nothing but the prompt is success, and no box is set up for it.
    EXPECT_EQ(helper.CheckCommandReply(std::string("\r\nKXR59> "), "set D1 run", "T"), 1);

    // The end marker and the line break before it are not shown.
    user.box(IDOK);
    EXPECT_EQ(helper.CheckCommandReply(std::string("Error 2020: No such item\n<EoM>"), "delete X", "Delete"), 0);
    EXPECT_EQ(Transcript::lastBox()->text, "CLI command: delete X\n Error 2020: No such item");
    EXPECT_EQ(Transcript::lastBox()->title, "Delete");

    // The word counts as a failure in lower case and in the middle of the text, not only in the
    // numbered "Error" form.
    user.box(IDOK, "CLI command: x\n something error here");
    EXPECT_EQ(helper.CheckCommandReply(std::string("something error here"), "x", "T"), 0);

    // Nothing came: the connection's own error text.
    (void)frame.link->ExecuteCommand("restart this");  // the controller stops answering
    // This failing call stores the link's error text, which the next check needs because
    // std::nullopt carries no text of its own.
    ASSERT_FALSE(frame.link->ExecuteCommand("show this"));
    user.box(IDOK, "CLI command: show this\n Error: Command Execution Error:");
    EXPECT_EQ(helper.CheckCommandReply(std::nullopt, "show this", "T"), 0);
    user.box(IDOK, "CLI command: y\n Error: ");
    // An empty reply fails just as a missing one does, while the bare prompt above passes.
    EXPECT_EQ(helper.CheckCommandReply(std::string(), "y", "T"), 0);
}

TEST(HelperLists, NodeListedAndListItems) {
    kxtest::TestUser user;
    kxtest::EmulatorFrame frame;
    platform::ui::ListBox list(1000);
    list.addString("NODEA\\D1");
    // The whole part before the backslash has to match, so NODE is not found in NODEA\D1.
    EXPECT_EQ(frame.helper.IsNodeListed(list, "NODE"), 0);
    list.addString("NODE\\D2");
    list.addString("NODE");  // no backslash: never a match
    user.box(IDOK, "Node already used for this Remote Copy Set");
    EXPECT_EQ(frame.helper.IsNodeListed(list, "node"), 1);

    platform::ui::ListBox three(1001);
    const std::intptr_t data[] = {11, 22, 33};
    for (int i = 0; i < 3; ++i) CSubsystemHelper::AddListItem("item" + std::to_string(i), three, &data[i]);
    // Adding an item also selects it, so after three additions the selection is at index 2.
    EXPECT_EQ(three.curSel(), 2);
    std::string taken;
    std::intptr_t got = 0;
    // Taking an item removes it from the list and hands back its text and data; the data pointer
    // may be null, as the later calls show.
    CSubsystemHelper::TakeSelectedListItem(taken, three, &got);
    EXPECT_EQ(taken, "item2");
    EXPECT_EQ(got, 33);
    EXPECT_EQ(three.count(), 2);
    EXPECT_EQ(three.curSel(), 1);  // the new last entry
    three.setCurSel(0);
    CSubsystemHelper::TakeSelectedListItem(taken, three, nullptr);
    EXPECT_EQ(taken, "item0");
    // After item0 is taken at index 0, the selection falls on the entry that moved up into its
    // place.
    EXPECT_EQ(three.itemText(three.curSel()), "item1");
    three.setCurSel(-1);
    CSubsystemHelper::TakeSelectedListItem(taken, three, nullptr);
    // With nothing selected the text is cleared, so the item0 from the call before does not
    // linger.
    EXPECT_EQ(taken, "");

    platform::ui::Button box(1002, "", platform::ui::Button::Kind::CheckBox);
    std::string out = "unchanged";
    // The box starts unchecked against an old value of ENABLE, so the new word is written. When
    // box and old value agree, the output is not touched, which lets a caller preset it.
    CSubsystemHelper::GetCheckChange("ENABLE", box, out);
    EXPECT_EQ(out, "disable");
    out = "unchanged";
    box.setCheck(1);
    CSubsystemHelper::GetCheckChange("enable", box, out);
    EXPECT_EQ(out, "unchanged");
    platform::ui::ComboBox combo(1003);
    combo.addString("FAST");
    combo.addString("NORMAL");
    CSubsystemHelper::GetComboChange("normal", combo, out);
    EXPECT_EQ(out, "unchanged");  // nothing selected
    combo.setCurSel(1);
    CSubsystemHelper::GetComboChange("normal", combo, out);
    // The selected NORMAL equals the old "normal" apart from letter case, so it is no change.
    EXPECT_EQ(out, "unchanged");
    combo.setCurSel(0);
    CSubsystemHelper::GetComboChange("normal", combo, out);
    EXPECT_EQ(out, "FAST");
}

TEST(HelperHelp, FoundAlongTheSearchPathElseTheFallback) {
    kxtest::EmulatorFrame frame;
    const std::string folder = kxtest::scratchFolder("help");
    // The search is pointed at a scratch folder that has no help files yet, so the first two calls
    // fall back to a relative path and return 0.
    platform::overrideSetting("KX_INSTALL_DIR", folder);
    std::string path;
    EXPECT_EQ(frame.helper.GetWindowHelpPath(path), 0);
    EXPECT_EQ(path, "..\\brkxa.hlp");
    EXPECT_EQ(frame.helper.GetGeneralHelpPath(path), 0);
    EXPECT_EQ(path, "..\\brivane.hlp");
    ASSERT_TRUE(platform::writeFileAtomic(platform::joinPath(folder, "brkxa.hlp"), "help"));
    // The second look-up sees the file just written, so the earlier miss was not remembered. On
    // success the return value is the length of the path.
    const int length = frame.helper.GetWindowHelpPath(path);
    EXPECT_EQ(path, platform::joinPath(folder, "brkxa.hlp"));
    EXPECT_EQ(length, static_cast<int>(path.size()));
}

}  // namespace
