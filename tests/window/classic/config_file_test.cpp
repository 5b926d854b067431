// The older generation's configuration file against the emulated KXB37 pair: saved in the
// generation's file order, opened for viewing, and loaded onto a pair that lost its virtual
// disks, every command read back from the pair's log. Files that are no configuration, that
// promise more than they hold or that carry a value which would change a command send nothing
// and give the lock back.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/window/classic/classic_fixture.h"
#include "tests/window/session/emptied_subsystem.h"
#include "window/classic/classic_config_file.h"
#include "window/classic/classic_replay.h"
#include "window/model/config_file.h"

namespace {

using Lines = std::vector<std::string>;
using classic::CConfigurationCommands;
using LoadEnd = CConfigurationCommands::LoadEnd;

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

Lines linesOf(const std::string& text) {
    Lines lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

std::string joined(const Lines& lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\r\n";
    return text;
}

// The file with the value of the first pair of that name replaced.
std::string withValue(const std::string& text, const std::string& name, const std::string& value) {
    Lines lines = linesOf(text);
    for (std::size_t i = 0; i + 1 < lines.size(); i += 2)
        if (lines[i] == name) {
            lines[i + 1] = value;
            return joined(lines);
        }
    ADD_FAILURE() << "no pair " << name;
    return text;
}

// The file with the value of every pair of that name replaced.
std::string withEveryValue(const std::string& text, const std::string& name, const std::string& value) {
    Lines lines = linesOf(text);
    for (std::size_t i = 0; i + 1 < lines.size(); i += 2)
        if (lines[i] == name) lines[i + 1] = value;
    return joined(lines);
}

// The pair's subsystem without its virtual disks, in place.
void withoutVirtualDisks(kxsim::Subsystem& s) { s = kxtest::emptied(std::move(s)); }

// What a load must recreate: sets with members and partitions, units on their containers.
Lines configurationOf(const kxsim::Subsystem& s) {
    Lines out;
    for (const auto& set : s.sets) {
        std::string line = "set " + set.name + " " + set.type + ":";
        for (const auto& m : set.members) line += " " + m;
        for (const auto& p : set.partitions) line += " p" + std::to_string(p.blocks);
        out.push_back(line);
    }
    for (const auto& d : s.devices)
        for (const auto& p : d.partitions) out.push_back("partition " + d.name + " " + std::to_string(p.blocks));
    for (const auto& u : s.units)
        out.push_back("unit " + u.name + " on " + u.uses + " partition " + std::to_string(u.partition));
    std::sort(out.begin(), out.end());
    return out;
}

// The generation's frame with the composer a load replays through.
class LoadFrame : public kxtest::ClassicFrame {
public:
    using FamilyFrame::FamilyFrame;
    std::unique_ptr<kxwin::CCliCommand> MakeComposer() override {
        return std::make_unique<classic::CReplayCommand>(*this);
    }
};

class ClassicConfigFile : public kxtest::ClassicEmulated {
protected:
    std::unique_ptr<LoadFrame> frameOver(std::unique_ptr<kxwin::CSubsystemSession> s) {
        auto frame = std::make_unique<LoadFrame>(std::move(s));
        EXPECT_TRUE(frame->link.Scan()) << frame->session->GetErrorTextRaw();
        pair->clearCommands();
        return frame;
    }
    // The pair's configuration saved over the maintenance port.
    std::string savedFile(const std::string& name) {
        auto frame = frameOver(session(0));
        const std::string path = kxtest::scratchFolder("cfg") + "/" + name;
        user.file(path);
        EXPECT_TRUE(CConfigurationCommands(*frame, *frame->session).Save());
        serial->stop();
        platform::detachVirtualSerialLine("COM9");
        serial.reset();
        return path;
    }
    Lines sent() { return kxtest::commandTexts(*pair); }
    long at(const Lines& in, const std::string& command) {
        return std::find(in.begin(), in.end(), command) - in.begin();
    }
};

TEST_F(ClassicConfigFile, SaveThenOpenShowsTheFileAndNeverItsTime) {
    kxtest::ManualClockScope clock;
    makePair();
    const std::string path = savedFile("pair.cfg");
    const std::string text = readFile(path);
    const Lines lines = linesOf(text);
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ(Lines(lines.begin(), lines.begin() + 8),
              (Lines{"Subsys_Controller_Num", "2", "Subsys_Device_Num", "12", "Subsys_Set_Num", "6",
                     "Subsys_Unit_Num", "5"}));
    EXPECT_EQ(lines[8], "Controller_Name_Start");
    EXPECT_EQ(lines[10], "Controller_Time");

    // A file with a controller time, opened over a pair whose disks have changed since.
    const std::string timed = kxtest::scratchFolder("cfg") + "/timed.cfg";
    writeFile(timed, withEveryValue(text, "Controller_Time", "18-DEC-2026 10:00:00"));
    pair->with([](kxsim::Subsystem& s) { withoutVirtualDisks(s); return 0; });
    auto frame = frameOver(session(2));
    user.file(timed);
    const auto title = CConfigurationCommands(*frame, *frame->session).Open();
    ASSERT_TRUE(title);
    EXPECT_EQ(*title, "Tessaly for FILE " + timed);
    EXPECT_EQ(frame->model().ThisController()->Get("Controller_Time"), "");
    EXPECT_EQ(kxwin::CConfigFile::Write(frame->model()), withEveryValue(text, "Controller_Time", ""));
    EXPECT_TRUE(sent().empty());
}

TEST_F(ClassicConfigFile, CountsGiveExactlyThoseRecords) {
    kxtest::ManualClockScope clock;
    makePair([](kxsim::Subsystem& s) {
        s.redundancy = kxsim::Redundancy::Single;
        withoutVirtualDisks(s);
        s.devices.resize(2);
        kxsim::Unit u;
        u.name = "D4";
        u.uses = s.devices[1].name;
        s.units.push_back(u);
    });
    // The emulated controller always lists its spare and failed sets.
    auto frame = frameOver(session(0));
    frame->model().storageSets.clear();
    const std::string path = kxtest::scratchFolder("cfg") + "/small.cfg";
    user.file(path);
    ASSERT_TRUE(CConfigurationCommands(*frame, *frame->session).Save());
    const Lines lines = linesOf(readFile(path));
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ(Lines(lines.begin(), lines.begin() + 8),
              (Lines{"Subsys_Controller_Num", "1", "Subsys_Device_Num", "2", "Subsys_Set_Num", "0",
                     "Subsys_Unit_Num", "1"}));
    Lines starts;
    for (std::size_t i = 8; i < lines.size(); i += 2)
        if (lines[i].find("_Name_Start") != std::string::npos) starts.push_back(lines[i] + " " + lines[i + 1]);
    EXPECT_EQ(starts, (Lines{"Controller_Name_Start KXB37", "Device_Name_Start DISK10000",
                             "Device_Name_Start DISK10100", "Unit_Name_Start D4"}));
}

// Each refused file over the agent: the modify login, the lock taken and given back, the box,
// and not one command at the pair.
TEST_F(ClassicConfigFile, RefusedFilesSendNothingAndGiveTheLockBack) {
    kxtest::ManualClockScope clock;
    makePair();
    const std::string good = readFile(savedFile("good.cfg"));
    struct Case {
        std::string what;
        std::string text;
        std::string box;
    };
    const std::vector<Case> cases = {
        {"no configuration", "Hello\r\nworld\r\n", "Wrong file type."},
        {"empty", "", "Wrong file type."},
        {"more units than it holds", withValue(good, "Subsys_Unit_Num", "6"), "Wrong file type."},
        {"a list longer than it holds", withValue(good, "Set_Member_Num", "9"), "Wrong file type."},
        {"a value with |", withValue(good, "Unit_Cache_Transfer", "32|delete D1"), "cannot be sent"},
        {"a value with CR", withValue(good, "Set_Policy", "BEST_FIT\rdelete D1"), "cannot be sent"},
    };
    auto frame = frameOver(session(2));
    // The modify login the load asks for, answered with the agent's password.
    struct PasswordFrame : kxwin::CSessionFrame {
        std::optional<std::string> AskPassword() override { return std::string("test"); }
    } passwords;
    frame->session->SetFrame(&passwords);
    for (const Case& c : cases) {
        const std::string path = kxtest::scratchFolder("cfg") + "/refused.cfg";
        writeFile(path, c.text);
        const std::size_t mark = agent.requests().size();
        pair->clearCommands();
        user.file(path).box(platform::ui::IDOK, c.box);
        EXPECT_EQ(CConfigurationCommands(*frame, *frame->session).Load(false), LoadEnd::NotStarted) << c.what;
        EXPECT_TRUE(user.done()) << c.what << ": " << user.pending();
        EXPECT_TRUE(sent().empty()) << c.what << ": " << sent().front();
        const auto all = agent.requests();
        Lines locks;
        for (std::size_t i = mark; i < all.size(); ++i)
            if (all[i].rfind("201", 0) == 0 || all[i].rfind("202", 0) == 0) locks.push_back(all[i].substr(0, 3));
        EXPECT_EQ(locks, (Lines{"201", "202"})) << c.what;
        EXPECT_EQ(agent.lockHolder("SUB1"), 0) << c.what;
    }
}

TEST_F(ClassicConfigFile, LoadRecreatesSetsPartitionsAndUnits) {
    kxtest::ManualClockScope clock;
    makePair();
    const kxsim::Subsystem source = pair->snapshot();
    const std::string path = savedFile("full.cfg");
    pair->with([](kxsim::Subsystem& s) { withoutVirtualDisks(s); return 0; });
    ASSERT_NE(configurationOf(pair->snapshot()), configurationOf(source));

    auto frame = frameOver(session(0));
    // The file's controller settings come first; they take effect at the next restart. The
    // devices' partitions are made again only by a load without initializing: D2 on
    // DISK50000's partition 1 is refused, shown, and the replay goes on.
    user.file(path)
        .box(platform::ui::IDNO, "WARNING: Controller restart is needed for all your changes to")
        .box(platform::ui::IDOK, "Error 2060: DISK50000 has no partition 1");
    EXPECT_EQ(CConfigurationCommands(*frame, *frame->session).Load(false), LoadEnd::Replayed);
    kxsim::Subsystem expected = source;
    expected.findDevice("DISK50000")->partitions.clear();
    std::erase_if(expected.units, [](const kxsim::Unit& u) { return u.name == "D2"; });
    EXPECT_EQ(configurationOf(pair->snapshot()), configurationOf(expected));

    const Lines log = sent();
    EXPECT_LT(at(log, "run config"), at(log, "add mirrorset MIRR_0 DISK10000 DISK20000 policy=BEST_PERFORMANCE copy=NORMAL read_source=LEAST_BUSY"));
    // The raid10 comes in the second pass, after its mirrorsets, whatever the file's order.
    EXPECT_LT(at(log, "add mirrorset MIRR_1 DISK30000 DISK40000 policy=BEST_PERFORMANCE copy=NORMAL read_source=LEAST_BUSY"),
              at(log, "add stripeset S0 MIRR_0 MIRR_1 "));
    EXPECT_LT(at(log, "add stripeset S0 MIRR_0 MIRR_1 "), at(log, "init S0 nodestroy NOSAVE_CONFIGURATION"));
    EXPECT_LT(at(log, "init R1 NOSAVE_CONFIGURATION"), at(log, "create_partition R1 blocks=4000000"));
    EXPECT_LT(at(log, "create_partition R1 blocks=4000000"), at(log, "init R1 nodestroy NOSAVE_CONFIGURATION"));
    for (const std::string& c : log) EXPECT_NE(c.rfind("create_partition DISK", 0), 0u) << c;
    EXPECT_LT(at(log, "add unit D10 R1 partition=2 nowriteback_cache max=32"), static_cast<long>(log.size()));
    EXPECT_LT(at(log, "add spare DISK40100"), static_cast<long>(log.size()));
    // Then the subsystem is read again.
    EXPECT_EQ(log.back(), "sho unit full");
}

TEST_F(ClassicConfigFile, LoadOnlyAddsWithoutInitialising) {
    kxtest::ManualClockScope clock;
    makePair();
    const std::string path = savedFile("only.cfg");
    pair->with([](kxsim::Subsystem& s) { withoutVirtualDisks(s); return 0; });
    auto frame = frameOver(session(0));
    // The sets' partitions are not made again: the units on them are refused, each shown, and
    // the replay goes on; the devices' partitions are, and D2 comes back on DISK50000's first.
    user.file(path)
        .box(platform::ui::IDNO, "WARNING: Controller restart is needed for all your changes to")
        .box(platform::ui::IDOK, "Error 2060: R1 has no partition 1")
        .box(platform::ui::IDOK, "Error 2060: R1 has no partition 2");
    EXPECT_EQ(CConfigurationCommands(*frame, *frame->session).Load(true), LoadEnd::Replayed);
    const Lines log = sent();
    for (const std::string& c : log) {
        EXPECT_NE(c.rfind("init", 0), 0u) << c;
        EXPECT_NE(c.rfind("create_partition R1", 0), 0u) << c;
    }
    EXPECT_LT(at(log, "create_partition DISK50000 blocks=2000000"),
              at(log, "add unit D2 DISK50000 partition=1 nowriteback_cache max=32"));
    const kxsim::Subsystem after = pair->snapshot();
    ASSERT_TRUE(after.findSet("S0") && after.findSet("R1"));
    EXPECT_EQ(after.units.size(), 3u);
    ASSERT_NE(after.findUnit("D2"), nullptr);
    EXPECT_EQ(after.findUnit("D2")->partition, 1);
}

// A set whose add is refused, or whose type names none of the set kinds, is neither
// initialised nor partitioned: "init" would wipe the controller's set of that name.
TEST_F(ClassicConfigFile, ASetNotAddedIsNeitherInitialisedNorPartitioned) {
    kxtest::ManualClockScope clock;
    makePair();
    auto frame = frameOver(session(0));
    struct Case {
        std::string what;
        std::string type;
        Lines expected;
        std::string box;
    };
    const std::vector<Case> cases = {
        {"existing name refused", "raidset",
         {"add raidset R1 DISK10100 DISK20100 DISK30100 policy=BEST_PERFORMANCE reconstruct=NORMAL"}, "Error"},
        {"no set kind", "concatset", {}, ""},
    };
    for (const Case& c : cases) {
        kxwin::CSubsystemModel file = frame->model();
        std::erase_if(file.storageSets, [](const kxwin::CStorageSetRecord& s) { return s.Get("Set_Name_Start") != "R1"; });
        file.storageSets[0].Set("Set_Type", c.type);
        pair->clearCommands();
        if (!c.box.empty()) user.box(platform::ui::IDOK, c.box);
        classic::CReplayCommand cli(*frame);
        cli.RestoreStorageSets(file, 1);
        EXPECT_EQ(sent(), c.expected) << c.what;
        EXPECT_TRUE(user.done()) << c.what << ": " << user.pending();
    }
    EXPECT_EQ(pair->snapshot().findSet("R1")->partitions.size(), 2u);
}

}  // namespace
