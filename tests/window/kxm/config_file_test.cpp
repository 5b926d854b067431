// KxmWindow's configuration file against kxsim's KXM48 pair over the maintenance port: saved
// in the older generation's order, opened for viewing without its time, and loaded onto a
// pair that lost its virtual disks: the controller chain first (the file's target IDs, host
// functions, preferred IDs and allocation class, never its time), then "run config", the
// devices, the sets and the units; every command read back from the pair's log.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/paths.h"
#include "tests/support/test_support.h"
#include "tests/window/kxm/kxm_fixture.h"
#include "tests/window/session/emptied_subsystem.h"
#include "window/kxm/kxm_config_file.h"
#include "window/model/config_file.h"

namespace {

using Lines = std::vector<std::string>;
using kxm::CConfigurationCommands;
using LoadEnd = CConfigurationCommands::LoadEnd;
using platform::ui::IDNO;
using platform::ui::IDYES;

std::string readFile(const std::string& path) {
    std::string text;
    EXPECT_TRUE(platform::readFile(path, text)) << path;
    return text;
}

Lines linesOf(const std::string& text) {
    Lines lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        lines.push_back(l);
    }
    return lines;
}

class KxmConfigFile : public kxtest::KxmEmulated {
protected:
    kxtest::ManualClockScope clock;
    std::unique_ptr<kxtest::KxmFrame> frameOver(int type) {
        if (serial) {
            serial->stop();
            platform::detachVirtualSerialLine("COM9");
            serial.reset();
        }
        return scannedFrame(type);
    }
    std::string savedFile(const std::string& name) {
        auto frame = frameOver(0);
        const std::string path = kxtest::scratchFolder("cfg") + "/" + name;
        user.file(path);
        EXPECT_TRUE(CConfigurationCommands(*frame, *frame->session).Save());
        return path;
    }
    Lines sent() { return kxtest::commandTexts(*pair); }
    static long at(const Lines& in, const std::string& command) {
        return std::find(in.begin(), in.end(), command) - in.begin();
    }
};

// Three target IDs are written as their count and three pairs, and read back in order; a
// single controller's file reads with an empty other record; the time is never read back.
TEST_F(KxmConfigFile, SaveAndOpen) {
    makePair([](kxsim::Subsystem& s) {
        s.redundancy = kxsim::Redundancy::Single;
        s.controllers[0].time = "18-DEC-2026 10:00:00";
        s.controllers[0].ports[0].targets = {0, 1, 2};
        s.controllers[0].ports[0].hostFunctions = {"A", "B", "A"};
        s.controllers[0].ports[0].preferredTargets = {1};
    });
    const std::string path = savedFile("single.cfg");
    const Lines lines = linesOf(readFile(path));
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ(Lines(lines.begin(), lines.begin() + 8),
              (Lines{"Subsys_Controller_Num", "1", "Subsys_Device_Num", "12", "Subsys_Set_Num", "6", "Subsys_Unit_Num",
                     "5"}));
    const long targets = at(lines, "Controller_Scsi_Target_Num");
    ASSERT_LT(targets + 10, static_cast<long>(lines.size()));
    EXPECT_EQ(Lines(lines.begin() + targets, lines.begin() + targets + 10),
              (Lines{"Controller_Scsi_Target_Num", "3", "Controller_Scsi_Target", "0", "Controller_Scsi_Target", "1",
                     "Controller_Scsi_Target", "2", "Controller_Pref_Target_Num", "1"}));
    EXPECT_EQ(lines[static_cast<std::size_t>(at(lines, "Controller_Time")) + 1], "18-DEC-2026 10:00:00");

    auto frame = frameOver(2);
    user.file(path);
    const auto title = CConfigurationCommands(*frame, *frame->session).Open();
    ASSERT_TRUE(title);
    EXPECT_EQ(*title, "Tessaly for FILE " + path);
    const kxwin::CSubsystemModel& m = frame->model();
    EXPECT_EQ(m.ThisController()->List("Controller_Scsi_Target"), (Lines{"0", "1", "2"}));
    EXPECT_EQ(m.ThisController()->List("Controller_Host_Functionality"), (Lines{"A", "B", "A"}));
    EXPECT_EQ(m.ThisController()->Get("Controller_Allocation_Class"), "1");
    EXPECT_EQ(m.ThisController()->Get("Controller_Time"), "");
    ASSERT_NE(m.OtherController(), nullptr);
    EXPECT_EQ(m.OtherController()->Get("Controller_Status"), "good");
    EXPECT_EQ(m.OtherController()->Get("Controller_Name_Start"), "");
    EXPECT_EQ(m.OtherController()->Get("Controller_Serial_Number"), "");
    EXPECT_TRUE(sent().empty());
}

// Every unit keeps its size whichever of its geometry and size lines comes first: in the
// model of a serial scan and in the file saved from it.
TEST_F(KxmConfigFile, EveryUnitsSizeReachesTheModelAndTheFile) {
    for (const bool sizeFirst : {false, true}) {
        SCOPED_TRACE(sizeFirst ? "size before geometry" : "geometry before size");
        makePair([&](kxsim::Subsystem& s) { s.unitSizeBeforeGeometry = sizeFirst; });
        const kxsim::Subsystem source = pair->snapshot();
        auto frame = frameOver(0);
        const std::string path = kxtest::scratchFolder("cfg") + (sizeFirst ? "/size-first.cfg" : "/geometry-first.cfg");
        user.file(path);
        ASSERT_TRUE(CConfigurationCommands(*frame, *frame->session).Save());
        const kxwin::CSubsystemModel& m = frame->model();
        ASSERT_EQ(m.units.size(), source.units.size());
        Lines sizes;
        for (std::size_t i = 0; i < m.units.size(); ++i) {
            const kxsim::Unit& u = source.units[i];
            const std::string blocks = std::to_string(source.unitBlocks(u));
            EXPECT_EQ(m.units[i].Get("Unit_Name_Start"), u.name);
            EXPECT_EQ(m.units[i].Get("Unit_Size"), blocks) << u.name;
            EXPECT_EQ(m.units[i].Get("Unit_Num_Heads"), u.run ? "20" : "NOT YET KNOWN") << u.name;
            sizes.push_back(blocks);
        }
        const Lines lines = linesOf(readFile(path));
        Lines saved;
        for (std::size_t i = 0; i + 1 < lines.size(); ++i)
            if (lines[i] == "Unit_Size") saved.push_back(lines[i + 1]);
        EXPECT_EQ(saved, sizes);
    }
}

// The load replays the file's controller settings through the family's chain before "run
// config", then the devices, sets and units. "Load configuration only" makes the devices'
// partitions again and adds the sets bare, so the units on a set's partitions are refused;
// the initialize choice gives the sets their partitions and leaves the devices' unmade.
TEST_F(KxmConfigFile, LoadRoundTrip) {
    struct Choice {
        const char* name;
        bool loadOnly;
        const char* made;     // the partition command sent
        const char* notMade;  // the partition command never sent
        int refusedUnits;     // units refused for want of their partition
        Lines lost;           // the source's configuration lines that do not come back
        Lines gained;         // and those that stand in their place
    };
    const Choice choices[] = {
        {"load only", true, "create_partition DISK50000 blocks=2000000", "create_partition R1 blocks=4000000", 2,
         {"set R1 raidset: DISK10100 DISK20100 DISK30100 p4000000 p4000000", "unit D1 on R1 partition 1",
          "unit D10 on R1 partition 2"},
         {"set R1 raidset: DISK10100 DISK20100 DISK30100"}},
        {"initialize", false, "create_partition R1 blocks=4000000", "create_partition DISK50000 blocks=2000000", 1,
         {"partition DISK50000 2000000", "partition DISK50000 2000000", "unit D2 on DISK50000 partition 1"},
         {}},
    };
    for (const Choice& choice : choices) {
        SCOPED_TRACE(choice.name);
        makePair([](kxsim::Subsystem& s) { s.controllers[0].time = "18-DEC-2026 10:00:00"; });
        const kxsim::Subsystem source = pair->snapshot();
        const std::string path = savedFile("full.cfg");
        pair->with([](kxsim::Subsystem& s) {
            s = kxtest::emptied(std::move(s));
            s.controllers[0].allocationClass = 4;
            s.controllers[0].ports[0].preferredTargets.clear();
            return 0;
        });
        ASSERT_NE(kxtest::configurationOf(pair->snapshot()), kxtest::configurationOf(source));

        auto frame = frameOver(0);
        user.file(path)
            .box(IDNO, std::string(kxm::CCliCommand::kScsiIdQuestion))
            .box(IDNO, std::string(kxm::CCliCommand::kMirroredQuestion))
            .box(IDYES, std::string(kxm::CCliCommand::kAllChangesQuestion));
        for (int i = 0; i < choice.refusedUnits; ++i) user.box(platform::ui::IDOK, "has no partition");
        EXPECT_EQ(CConfigurationCommands(*frame, *frame->session).Load(choice.loadOnly), LoadEnd::Replayed);
        EXPECT_TRUE(user.done()) << user.pending();
        const kxsim::Subsystem after = pair->snapshot();
        Lines expected = kxtest::configurationOf(source);
        for (const std::string& line : choice.lost) {
            const auto found = std::find(expected.begin(), expected.end(), line);
            ASSERT_NE(found, expected.end()) << line;
            expected.erase(found);
        }
        expected.insert(expected.end(), choice.gained.begin(), choice.gained.end());
        std::sort(expected.begin(), expected.end());
        Lines configuration = kxtest::configurationOf(after);
        std::sort(configuration.begin(), configuration.end());
        EXPECT_EQ(configuration, expected);
        EXPECT_EQ(after.controllers[0].allocationClass, 1);
        EXPECT_EQ(after.controllers[0].ports[0].preferredTargets, (std::vector<int>{0, 2, 4, 6}));
        EXPECT_EQ(after.controllers[0].time, source.controllers[0].time);

        const Lines log = sent();
        const long end = static_cast<long>(log.size());
        for (const std::string& c : log) EXPECT_NE(c.rfind("set this time", 0), 0u) << c;
        EXPECT_LT(at(log, "set this id=(0,1,2,3,4,5,6,7)"), at(log, "set this host_function=(1,B)"));
        EXPECT_LT(at(log, "set this host_function=(7,B)"), at(log, "set this preferred_id=(0,2,4,6)"));
        EXPECT_EQ(at(log, "set this preferred_id=(0,2,4,6)") + 1, at(log, "set this allocation_class=1"));
        EXPECT_LT(at(log, "set this allocation_class=1"), at(log, "restart other"));
        EXPECT_LT(at(log, "restart this"), at(log, "run config"));
        EXPECT_LT(at(log, "run config"), at(log, choice.made));
        EXPECT_LT(at(log, choice.made), end);
        EXPECT_EQ(at(log, choice.notMade), end);
        EXPECT_EQ(log.back(), "sho unit full");
        // Two restarts of 200 s on the test clock.
        EXPECT_EQ(frame->status.statuses, (Lines{"Restarting Other CONTROLLER", "Restarting This CONTROLLER"}));
    }
}

}  // namespace
