// The configuration file: what the writer puts down for a scanned subsystem, what the reader
// makes of it and of hand-edited files, and the files it refuses whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/controller/controller_pair.h"
#include "tests/window/model/model_test_support.h"
#include "window/kxr59/kxr59_profile.h"
#include "window/model/config_file.h"
#include "window/model/scan_series.h"

using namespace kxwin;

namespace {

const ModelLayouts& layouts() { return kxr59Layouts(); }

// Sends every command to slot 0 of the pair, so the controller in slot 0 becomes "this" controller
// of the model. A series that fails is reported here, but the model parsed so far is still
// returned and the caller's own checks go on.
CSubsystemModel scanEmulator(kxsim::ControllerPair& pair) {
    CCliReplyParser p{layouts()};
    CParserScanTarget target(p, [&](const std::string& command) { return pair.execute(0, command); });
    EXPECT_TRUE(RunScanSeries(kxr59ScanSeries(), target));
    return p.Model();
}

CSubsystemModel scanFixtures(std::string_view name) {
    CCliReplyParser p{layouts()};
    kxtest::scanFixtures(p, name);
    return p.Model();
}

// Splits at CR LF only. A lone CR or LF stays inside its line, which lets a test look for stray
// ones. A break at the end adds no empty line: "a\r\nb\r\n" gives {"a", "b"}, and empty text gives
// no lines. In a configuration file names then have even indexes and their values the odd index
// after them.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find("\r\n", at);
        // Text after the last break is kept as a line of its own.
        if (end == std::string::npos) {
            lines.push_back(text.substr(at));
            break;
        }
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// Ends each line with LF alone, so files edited through this helper differ from the writer's CR LF
// output in their line ends too.
std::string joinLf(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

// Records of the model as the reader gives them back: "Controller_Time" empty.
CSubsystemModel withoutTimes(CSubsystemModel m) {
    // A controller slot can be empty, hence the test before Set. The model is taken by value
    // because callers still need the original with its times.
    for (auto& c : m.controllers)
        if (c) c->Set("Controller_Time", "");
    return m;
}

TEST(ConfigFile, SavesTheEmulatorsDefaultSubsystemAndReadsItBack) {
    kxsim::ControllerPair pair;
    const CSubsystemModel scanned = scanEmulator(pair);
    ASSERT_EQ(scanned.controllerCount, 2);
    ASSERT_FALSE(scanned.units.empty());

    const std::string file = CConfigFile::Write(scanned);
    // A second write of the same model must give the same text, so nothing in the output may
    // depend on when it is written.
    EXPECT_EQ(CConfigFile::Write(scanned), file);
    // Every line ends with CR LF; the header holds the five counts.
    EXPECT_EQ(file.substr(file.size() - 2), "\r\n");
    const auto lines = linesOf(file);
    for (const auto& l : lines) EXPECT_EQ(l.find_first_of("\r\n"), std::string::npos);
    // Ten header lines and the first two pairs of the controller record make 14; the assertion
    // guards the fixed indexes used below.
    ASSERT_GE(lines.size(), 14u);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 10),
              (std::vector<std::string>{"Subsys_Controller_Num", "2", "Subsys_Device_Num",
                                        std::to_string(scanned.devices.size()), "Subsys_Set_Num",
                                        std::to_string(scanned.storageSets.size()), "Subsys_Unit_Num",
                                        std::to_string(scanned.units.size()), "Subsys_Host_Num",
                                        std::to_string(scanned.hostConnections.size())}));
    EXPECT_EQ(lines[10], "Controller_Name_Start");
    EXPECT_EQ(lines[11], scanned.ThisController()->Get("Controller_Name_Start"));
    EXPECT_EQ(lines[12], "Controller_Time");
    // The scanned time does go into the file. It is the reader that drops it, as the comparison
    // with withoutTimes shows further down.
    EXPECT_FALSE(lines[13].empty());

    auto read = CConfigFile::Read(file, layouts());
    ASSERT_TRUE(read.model) << read.why;
    const CSubsystemModel& m = *read.model;
    const CSubsystemModel expected = withoutTimes(scanned);
    EXPECT_EQ(m.controllerCount, 2);
    EXPECT_TRUE(m.controllers == expected.controllers);
    EXPECT_TRUE(m.devices == expected.devices);
    EXPECT_TRUE(m.storageSets == expected.storageSets);
    EXPECT_TRUE(m.units == expected.units);
    // The header counts the hosts, but the model read back holds no host records.
    EXPECT_TRUE(m.hostConnections.empty());

    // Save, open, save: only the time values differ, empty after reading.
    CSubsystemModel viewed = scanned;
    // The read model is moved from here, so m, which refers to it, must not be used after this
    // line.
    CConfigFile::TakeFileRecords(viewed, std::move(*read.model));
    const auto again = linesOf(CConfigFile::Write(viewed));
    // Both files must have the same length before they are compared index by index.
    ASSERT_EQ(again.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Only odd indexes hold values. Without that test, a name line following a value that
        // happens to read "Controller_Time" would be taken for a time. For the first controller
        // the name is at index 12 and its value at 13.
        if (i > 0 && lines[i - 1] == "Controller_Time" && i % 2 == 1) {
            EXPECT_EQ(again[i], "");
            continue;
        }
        EXPECT_EQ(again[i], lines[i]) << "line " << i + 1;
    }
}

TEST(ConfigFile, ViewingKeepsTheScannedHostsRemoteCopySetsAndAssociations) {
    CSubsystemModel current = scanFixtures("dual");
    ASSERT_FALSE(current.hostConnections.empty());
    ASSERT_FALSE(current.remoteCopySets.empty());
    // TakeFileRecords changes current in place, so the state to compare with has to be copied
    // first.
    const CSubsystemModel before = current;
    CSubsystemModel single = scanFixtures("single");
    auto read = CConfigFile::Read(CConfigFile::Write(single), layouts());
    ASSERT_TRUE(read.model) << read.why;
    CConfigFile::TakeFileRecords(current, std::move(*read.model));
    // These three parts must survive from the scan, while the units and devices checked after them
    // must be those of the file.
    EXPECT_TRUE(current.hostConnections == before.hostConnections);
    EXPECT_TRUE(current.remoteCopySets == before.remoteCopySets);
    EXPECT_TRUE(current.associations == before.associations);
    EXPECT_TRUE(current.units == single.units);
    EXPECT_TRUE(current.devices == single.devices);
}

TEST(ConfigFile, ASingleControllerFileGivesAnEmptySecondRecordButForGood) {
    CSubsystemModel single = scanFixtures("single");
    // Set by hand, so the writer is asked for one controller whatever count the scan left in the
    // model.
    single.controllerCount = 1;
    const std::string file = CConfigFile::Write(single);
    EXPECT_EQ(linesOf(file)[1], "1");
    auto read = CConfigFile::Read(file, layouts());
    ASSERT_TRUE(read.model) << read.why;
    EXPECT_EQ(read.model->controllerCount, 1);
    EXPECT_TRUE(*read.model->controllers[0] == *withoutTimes(single).controllers[0]);
    // The second record has to exist even when the count is one, since it is dereferenced here.
    const CControllerRecord& other = *read.model->OtherController();
    for (std::size_t i = 0; i < other.FieldCount(); ++i) {
        const auto name = other.FieldName(i);
        // A layout may hold fields without a name; there is nothing to expect of them.
        if (name.empty()) continue;
        EXPECT_EQ(other.Value(i), name == "Controller_Status" ? "good" : "") << name;
    }
}

// A small hand-written file: LF lines, names in lower case, pairs in another order, unknown
// pairs, a missing "Set_Chunksize".
TEST(ConfigFile, ReadsWhatAPersonMightWrite) {
    // The header leaves out the host count and puts the set count before the device count. A
    // repeated name, as with the two Controller_Scsi_Target pairs, adds one row to the list each
    // time. The partition size stands before its number, yet both must land in the same row.
    const std::string file =
        "Subsys_Controller_Num\n1\nsubsys_set_num\n1\nSubsys_Device_Num\n1\nSubsys_Unit_Num\n0\n"
        "Comment\nanything\n"
        "controller_name_start\nTOP\nController_Time\n12:00\ncontroller_scsi_target_num\n2\n"
        "Controller_Scsi_Target\n0\nController_Scsi_Target\n1\nController_Family\nKX59\n"
        "Device_Name_Start\nDISK100\nDevice_UsedBy_Num\n1\nDevice_UsedBy\nS1\n"
        "Device_Partition_Size\n50\nDevice_Partition_Num\n1\nDevice_Port\n1\n"
        "Set_Name_Start\nS1\nSET_TYPE\nstripeset\nSet_Member_Num\n1\nSet_Member\nDISK100\n"
        "Set_Member_State\nnormal\n";
    auto read = CConfigFile::Read(file, layouts());
    ASSERT_TRUE(read.model) << read.why;
    const CSubsystemModel& m = *read.model;
    const CControllerRecord& c = *m.ThisController();
    EXPECT_EQ(c.Get("Controller_Name_Start"), "TOP");
    EXPECT_EQ(c.Get("Controller_Time"), "");
    EXPECT_EQ(c.Get("Controller_Family"), "KX59");
    EXPECT_EQ(c.List("Controller_Scsi_Target"), (std::vector<std::string>{"0", "1"}));
    ASSERT_EQ(m.devices.size(), 1u);
    EXPECT_EQ(m.devices[0].Get("Device_Port"), "1");
    EXPECT_EQ(m.devices[0].List("Device_UsedBy"), std::vector<std::string>{"S1"});
    EXPECT_EQ(m.devices[0].List("Device_Partition_Num"), std::vector<std::string>{"1"});
    EXPECT_EQ(m.devices[0].List("Device_Partition_Size"), std::vector<std::string>{"50"});
    ASSERT_EQ(m.storageSets.size(), 1u);
    const CStorageSetRecord& s = m.storageSets[0];
    EXPECT_EQ(s.Get("Set_Type"), "stripeset");
    EXPECT_EQ(s.Get("Set_Chunksize"), "");
    // The text holds no Set_Status, so this value is supplied by the reader.
    EXPECT_EQ(s.Get("Set_Status"), "good");
    EXPECT_EQ(s.List("Set_Member_State"), std::vector<std::string>{"normal"});
    // A set that counts no users still owns its one empty row, as after a scan.
    EXPECT_EQ(s.ListLength("Set_UsedBy"), 1u);
    EXPECT_EQ(s.Get("Set_UsedBy_Num"), "0");
    EXPECT_TRUE(m.units.empty());
}

// Files refused whole, each with the kind of refusal the user sees.
TEST(ConfigFile, RefusesFilesThatAreNotWholeConfigurations) {
    const std::string good = CConfigFile::Write(scanFixtures("dual"));
    auto lines = linesOf(good);
    // Each change works on a fresh copy of the lines, so no case sees the edits of another.
    auto edited = [&](auto change) {
        auto copy = lines;
        change(copy);
        return joinLf(copy);
    };
    // Changes the first pair with this name and leaves later ones alone. A name that is not found
    // fails the test, because the case would otherwise run on an unedited file. FAIL needs a
    // function that returns void, hence the cast in the return.
    auto setValue = [](std::vector<std::string>& l, const std::string& name, const std::string& value) {
        for (std::size_t i = 0; i + 1 < l.size(); i += 2)
            if (l[i] == name) return void(l[i + 1] = value);
        FAIL() << name;
    };
    using R = CConfigFile::Refusal;
    // The first three texts do not begin with the controller count and count as the wrong type;
    // the others get past that test and are malformed. In "cut after a name line" the "| 1" makes
    // the number of lines odd, so the last name has no value: 200 lines would become 100 | 1 =
    // 101.
    const struct {
        const char* what;
        std::string text;
        R refusal;
    } cases[] = {
        {"empty file", "", R::WrongType},
        {"first line is the device count",
         edited([](auto& l) { std::swap(l[0], l[2]), std::swap(l[1], l[3]); }), R::WrongType},
        {"not a configuration at all", "hello\r\nworld\r\n", R::WrongType},
        {"cut after a name line", edited([](auto& l) { l.resize(l.size() / 2 | 1); }), R::Malformed},
        {"cut before the last unit", edited([](auto& l) {
             // Finds the last pair that starts a unit and cuts just before it. The pairs stay
             // complete, but the header now promises one unit more than the file holds.
             std::size_t last = 0;
             for (std::size_t i = 0; i < l.size(); i += 2)
                 if (l[i] == "Unit_Name_Start") last = i;
             l.resize(last);
         }),
         R::Malformed},
        {"unit count over-promises", edited([&](auto& l) { setValue(l, "Subsys_Unit_Num", "99"); }),
         R::Malformed},
        {"member count over-promises", edited([&](auto& l) { setValue(l, "Set_Member_Num", "9"); }),
         R::Malformed},
        {"controller count 0", edited([&](auto& l) { setValue(l, "Subsys_Controller_Num", "0"); }),
         R::Malformed},
        {"controller count 3", edited([&](auto& l) { setValue(l, "Subsys_Controller_Num", "3"); }),
         R::Malformed},
        {"controller count missing", "Subsys_Controller_Numbers\n1\nSubsys_Device_Num\n0\n", R::Malformed},
        {"count not a number", edited([&](auto& l) { setValue(l, "Subsys_Device_Num", "two"); }),
         R::Malformed},
        {"list count not a number",
         edited([&](auto& l) { setValue(l, "Device_UsedBy_Num", "-1"); }), R::Malformed},
    };
    for (const auto& c : cases) {
        auto read = CConfigFile::Read(c.text, layouts());
        EXPECT_EQ(read.refusal, c.refusal) << c.what << ": " << read.why;
        // A refused file must give no model at all, not even the part read before the error.
        EXPECT_FALSE(read.model) << c.what;
        EXPECT_FALSE(read.why.empty()) << c.what;
    }
    // The unedited text is accepted, so the refusals above come from the changes and not from the
    // starting file.
    EXPECT_TRUE(CConfigFile::Read(good, layouts()).model);
}

TEST(ConfigFile, NeverWritesAFileItsReaderRefuses) {
    CSubsystemModel m = scanFixtures("dual");
    // A count that says more than the record holds, one that is not a number, a value with a
    // line break.
    m.devices[0].Set("Device_UsedBy_Num", "7");
    m.ThisController()->Set("Controller_Scsi_Target_Num", "x");
    m.units[0].Set("Identifier", "a\r\nb");
    auto read = CConfigFile::Read(CConfigFile::Write(m), layouts());
    ASSERT_TRUE(read.model) << read.why;
    // The writer puts down the number of rows the record really holds, not the 7 set above,
    // because the reader refuses a file whose list counts promise too much.
    EXPECT_EQ(read.model->devices[0].Get("Device_UsedBy_Num"),
              std::to_string(m.devices[0].ListLength("Device_UsedBy")));
    // CR and LF each become one blank, hence two blanks. A break left in the value would split it
    // over two lines and shift all names and values after it.
    EXPECT_EQ(read.model->units[0].Get("Identifier"), "a  b");
    EXPECT_EQ(read.model->units.size(), m.units.size());
}

TEST(ConfigFile, EveryFileOrderItemNamesAFieldOrGroupOfItsLayout) {
    const ModelLayouts& l = layouts();
    for (const RecordLayout* layout : {l.controller, l.device, l.storageSet, l.unit, l.hostConnection, l.remoteCopySet}) {
        ASSERT_FALSE(layout->fileOrder().empty()) << layout->kind();
        for (const FileItem& item : layout->fileOrder()) {
            // A Rows item names a group of list columns and is looked up among the groups; other
            // items name a single field.
            if (item.kind == FileItem::Kind::Rows) {
                EXPECT_GE(layout->groupOf(item.key), 0) << layout->kind() << " " << item.key;
            } else {
                const int i = layout->indexOf(item.key);
                // A negative index means the field was not found. The assertion must stop the test
                // here, before the index is cast to an unsigned type.
                ASSERT_GE(i, 0) << layout->kind() << " " << item.key;
                // The spelling is compared as well, so an item that differs from its field's name
                // fails even if the lookup accepts it.
                EXPECT_EQ(layout->fields()[static_cast<std::size_t>(i)].name, item.key);
            }
        }
    }
    // Associations have no place in the file, so their layout is left out of the loop and must
    // have an empty order.
    EXPECT_TRUE(l.association->fileOrder().empty());
}

}  // namespace
