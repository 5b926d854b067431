// Kxb59Window's composer on virtual disks against kxsim's KXB59 pair: the Add Virtual Disk run
// (mirrorset naming, available groups, the firmware gate, per-port access, transportable
// disks, a partition the listing lacks), deletion with its online-unit stop, the chunk-size
// change of a partitioned set, and a saved configuration made again on an empty subsystem;
// each checked by the commands the emulator received and its state or a rescanned model.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/window/kxb59/kxb59_frame.h"
#include "tests/window/kxm59/kxm59_frame.h"
#include "window/kxb59/kxb59_command.h"
#include "window/kxb59/kxb59_tables.h"

namespace {

using kxtest::emptied;
using kxtest::expectStarts;
using kxtest::setList;
using kxwin::CStorageSetRecord;
using kxwin::CUnitRecord;
using platform::ui::IDOK;
using Commands = std::vector<std::string>;

const kxwin::ModelLayouts& layouts() { return kxb59::kxb59Layouts(); }

using Wizard = kxtest::WizardResult;

// The wizard's result with the family's transfer sizes and port 1 of the unit reading only.
void finish(kxtest::Kxb59Frame& frame, const Wizard& w) {
    kxtest::finishWizard(frame.helper, layouts(), w, [](CUnitRecord& unit) {
        unit.Set("Unit_Cache_Read_Transfer", "64");
        unit.Set("Unit_Cache_Write_Transfer", "128");
        unit.Set("Port1_Unit_Access", "Read");
    });
}

class Kxb59Disks : public kxtest::Kxb59Emulated {
protected:
    // The serial line's silences pass on the test clock.
    kxtest::ManualClockScope clock;
    // The pair changed by `change` and `prepare`, and a frame scanned from it.
    std::unique_ptr<kxtest::Kxb59Frame> framed(bool empty, const Commands& prepare,
                                               const std::function<void(kxsim::Subsystem&)>& change = {}) {
        makePair([&](kxsim::Subsystem& s) {
            if (empty) emptied(s);
            if (change) change(s);
        });
        for (const std::string& c : prepare)
            EXPECT_EQ(pair->execute(0, c).value_or("Error: none").find("Error"), std::string::npos) << c;
        return scannedFrame();
    }
    // The Add Virtual Disk run as the look-up object runs it.
    int addVirtualDisk(kxtest::Kxb59Frame& frame, const Wizard& w) {
        finish(frame, w);
        auto cli = frame.MakeComposer();
        const int result = cli->AddStorageSet(frame.helper.PendingStorageSet(), "NOSAVE_CONFIGURATION", 1);
        return result == 1 ? cli->AddUnit(frame.helper.PendingUnit(), w.type) : result;
    }
};

const std::string kSwitches = " readahead_cache read_cache nowrite_protect max=32";
const std::string kAccess = " this_port_1_access=READ other_port_1_access=READ";

TEST_F(Kxb59Disks, AddVirtualDisk) {
    struct Case {
        const char* name;
        Commands prepare;
        Wizard wizard;
        int result;
        Commands sent;
        const char* box = nullptr;
    } cases[] = {
        {"raid 0+1 of four",
         {},
         {"raid10", {"DISK10000", "DISK20000", "DISK30000", "DISK40000"}, "S9"},
         1,
         {"add mirrorset mirr_0 DISK10000 DISK20000  NOPOLICY copy=NORMAL read_source=LEAST_BUSY",
          "add mirrorset mirr_1 DISK30000 DISK40000  NOPOLICY copy=NORMAL read_source=LEAST_BUSY",
          "add stripeset S9 mirr_0 mirr_1 ", "initialize S9 chunksize=128 NOSAVE_CONFIGURATION",
          "add unit D9 S9  writeback_cache" + kSwitches + kAccess, "set D9 norun", "set D9 run"}},
        {"raid 0+1 with mirr_0 taken",
         {"add mirrorset mirr_0 DISK50000"},
         {"raid10", {"DISK10000", "DISK20000", "DISK30000", "DISK40000"}, "S9"},
         1,
         {"add mirrorset mirr_1 DISK10000 DISK20000  NOPOLICY copy=NORMAL read_source=LEAST_BUSY",
          "add mirrorset mirr_2 DISK30000 DISK40000  NOPOLICY copy=NORMAL read_source=LEAST_BUSY",
          "add stripeset S9 mirr_1 mirr_2 ", "initialize S9 chunksize=128 NOSAVE_CONFIGURATION",
          "add unit D9 S9  writeback_cache" + kSwitches + kAccess, "set D9 norun", "set D9 run"}},
        {"raid 0+1 of three: the last mirrorset holds the last disk alone",
         {},
         {"raid10", {"DISK10000", "DISK20000", "DISK30000"}, "S9"},
         1,
         {"add mirrorset mirr_0 DISK10000 DISK20000  NOPOLICY copy=NORMAL read_source=LEAST_BUSY",
          "add mirrorset mirr_1 DISK30000  NOPOLICY copy=NORMAL read_source=LEAST_BUSY",
          "add stripeset S9 mirr_0 mirr_1 ", "initialize S9 chunksize=128 NOSAVE_CONFIGURATION",
          "add unit D9 S9  writeback_cache" + kSwitches + kAccess, "set D9 norun", "set D9 run"}},
        {"an available raid 0+1 group",
         {"add mirrorset MA DISK10000", "add mirrorset MB DISK20000", "add stripeset SA MA MB", "initialize SA"},
         {"raid10", {"MA", "MB"}, "SA", "", "(Available)"},
         1,
         {"add unit D9 SA  writeback_cache" + kSwitches + kAccess, "set D9 norun", "set D9 run"}},
        {"an unassigned partition of a raid 0+1 group",
         {"add mirrorset MA DISK10000", "add mirrorset MB DISK20000", "add stripeset SA MA MB", "initialize SA",
          "create_partition SA blocks=1000000", "create_partition SA blocks=1000000"},
         {"raid10", {"MA", "MB"}, "SA", "2", "", "(Unassigned)"},
         1,
         {"add unit D9 SA partition=2  writeback_cache" + kSwitches + kAccess, "set D9 norun", "set D9 run"}},
        {"a new partition of a raidset",
         {},
         {"raidset", {"DISK10000", "DISK20000", "DISK30000"}, "R9", "1"},
         1,
         {"add raidset R9 DISK10000 DISK20000 DISK30000 NOPOLICY reconstruct=NORMAL",
          "initialize R9 chunksize=128 NOSAVE_CONFIGURATION", "create_partition R9 blocks=1000000",
          "add unit D9 R9 partition=1  writeback_cache" + kSwitches + kAccess}},
        {"a new partition the listing does not show at the size asked",
         {},
         {"raidset", {"DISK10000", "DISK20000", "DISK30000"}, "R9", "1", "", "", "WRITEBACK", "", "128", "01000000"},
         0,
         {"add raidset R9 DISK10000 DISK20000 DISK30000 NOPOLICY reconstruct=NORMAL",
          "initialize R9 chunksize=128 NOSAVE_CONFIGURATION", "create_partition R9 blocks=01000000"},
         "The new partition of R9 was not found in the controller's listing. No virtual disk was added on it."},
        {"a whole transportable disk: no writeback switch",
         {"set DISK10000 transportable"},
         {"jbod", {"DISK10000"}, "DISK10000"},
         1,
         {"initialize DISK10000 NOSAVE_CONFIGURATION", "add unit D9 DISK10000 " + kSwitches + kAccess,
          "set D9 norun", "set D9 run"}},
        {"a whole disk that is not transportable",
         {},
         {"jbod", {"DISK10000"}, "DISK10000", "", "", "", "NOWRITEBACK"},
         1,
         {"initialize DISK10000 NOSAVE_CONFIGURATION",
          "add unit D9 DISK10000  nowriteback_cache" + kSwitches + kAccess, "set D9 norun", "set D9 run"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto frame = framed(true, c.prepare);
        if (c.box) user.box(IDOK, c.box);
        EXPECT_EQ(addVirtualDisk(*frame, c.wizard), c.result);
        EXPECT_EQ(kxtest::changesSent(*pair), c.sent);
        const kxsim::Subsystem state = pair->snapshot();
        const kxsim::Unit* unit = state.findUnit("D9");
        ASSERT_EQ(unit != nullptr, c.result == 1);
        if (unit) {
            // Port 1 of both controllers reads only; port 2 kept the controller's default.
            EXPECT_EQ(unit->portAccess[0], "READ");
            EXPECT_EQ(unit->portAccess[2], "READ");
            EXPECT_EQ(unit->portAccess[1], kxsim::Unit().portAccess[1]);
        }
        EXPECT_TRUE(user.done());
    }
}

// Firmware before "V85B-0" (case ignored) takes one cached transfer size, from it on two; a
// single controller gets no other-controller switch. The rescanned unit shows what was sent.
TEST_F(Kxb59Disks, FirmwareGateAndSingleController) {
    struct Case {
        const char* firmware;
        bool dual;
        std::string tail;
    } cases[] = {
        {"V85A-9", true, " max=32" + kAccess},
        {"V85B-0", true, " max_read_cached_transfer_size=64 max_write_cached_transfer_size=128" + kAccess},
        {"v85b-1", false, " max_read_cached_transfer_size=64 max_write_cached_transfer_size=128 this_port_1_access=READ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firmware);
        auto frame = framed(true, {}, [&](kxsim::Subsystem& s) {
            for (kxsim::Controller& k : s.controllers) k.firmware = c.firmware;
            if (!c.dual) s.redundancy = kxsim::Redundancy::Single;
        });
        EXPECT_EQ(addVirtualDisk(*frame, {"mirrorset", {"DISK10000", "DISK20000"}, "M9"}), 1);
        const Commands sent = kxtest::changesSent(*pair);
        ASSERT_EQ(sent.size(), 5u);
        EXPECT_EQ(sent[2], "add unit D9 M9  writeback_cache readahead_cache read_cache nowrite_protect" + c.tail);
        ASSERT_TRUE(frame->link.Scan());
        const int u = frame->helper.FindUnit("D9");
        ASSERT_GE(u, 0);
        const CUnitRecord& unit = frame->model().units[static_cast<std::size_t>(u)];
        EXPECT_EQ(unit.Get("Port1_Unit_Access"), "READ");
        if (std::string(c.firmware) != "V85A-9") {
            EXPECT_EQ(unit.Get("Unit_Cache_Read_Transfer"), "64");
            EXPECT_EQ(unit.Get("Unit_Cache_Write_Transfer"), "128");
        } else {
            EXPECT_EQ(unit.Get("Unit_Cache_Transfer"), "32");
        }
    }
}

// A partitioned unit's deletion rescans and gives 2 (9260 and 9070 expected while other
// partitions remain); a unit a host holds online stops the deletion at once.
TEST_F(Kxb59Disks, DeleteVirtualDisk) {
    struct Case {
        const char* unit;
        Commands prepare;
        bool online;
        int result;
        Commands sent;
        std::vector<const char*> gone, kept;
    } cases[] = {
        {"D1", {}, false, 2, {"delete D1", "destroy_partition R1 partition=1", "delete R1"}, {"D1", "R1"}, {}},
        {"D1",
         {"create_partition R1 blocks=1000"},
         false,
         2,
         {"delete D1", "destroy_partition R1 partition=1", "delete R1"},
         {"D1"},
         {"R1"}},
        {"D4094",
         {},
         false,
         2,
         {"delete D4094", "destroy_partition DISK50100 partition=1", "initialize DISK50100"},
         {"D4094"},
         {}},
        {"D0", {}, false, 0, {"show D0", "delete D0", "delete S0", "delete MIRR_0", "delete MIRR_1"},
         {"D0", "S0", "MIRR_0", "MIRR_1"}, {}},
        {"D0", {}, true, -1, {"show D0", "delete D0"}, {}, {"D0", "S0", "MIRR_0"}},
        {"D1", {}, true, -1, {"delete D1"}, {}, {"D1", "R1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.unit) + (c.online ? " online" : ""));
        auto frame = framed(false, c.prepare, [&](kxsim::Subsystem& s) {
            if (c.online) s.findUnit(c.unit)->hostBusy = true;
        });
        if (c.online) user.box(IDOK, "Cannot delete ONLINE unit");
        auto cli = frame->MakeComposer();
        EXPECT_EQ(cli->DeleteVirtualDisk(c.unit), c.result);
        EXPECT_EQ(kxtest::changesSent(*pair), c.sent);
        const kxsim::Subsystem state = pair->snapshot();
        for (const char* name : c.gone) EXPECT_TRUE(!state.findUnit(name) && !state.findSet(name)) << name;
        for (const char* name : c.kept) EXPECT_TRUE(state.findUnit(name) || state.findSet(name)) << name;
        EXPECT_EQ(frame->helper.FindUnit(c.unit) < 0, c.result == 2);
        EXPECT_TRUE(user.done());
        if (c.online) EXPECT_EQ(kxtest::SessionUser::boxes().back().title, "Delete Virtual Disk");
        else EXPECT_TRUE(kxtest::SessionUser::boxes().empty());
    }
}

// A chunk-size change of a partitioned set takes every unit of the set away and adds each
// again on its partition number with its port access; when the controller refuses the
// initialization the units come back as they were and the refusal is shown. A unit on a
// whole set comes back with both controllers' port access.
TEST_F(Kxb59Disks, ChunkSizeChangeMakesTheUnitsAgain) {
    const Commands prepare = {"create_partition R1 blocks=1000000", "add unit D5 R1 partition=2 this_port_1_access=NONE"};
    struct Case {
        const char* set;
        const char* unit;
        bool refused;
        Commands starts;
        const char* chunkAfter;
    } cases[] = {
        {"R1", "D1", false,
         {"show D1", "delete D1", "show D5", "delete D5", "destroy_partition R1 partition=2",
          "destroy_partition R1 partition=1", "initialize R1 chunksize=64", "create_partition R1 blocks=20000000",
          "create_partition R1 blocks=1000000", "add unit D1 R1 partition=1 nowriteback_cache max=", "show D1",
          "add unit D5 R1 partition=2 nowriteback_cache max=", "show D5"},
         "64"},
        {"R1", "D1", true,
         {"show D1", "delete D1", "show D5", "delete D5", "destroy_partition R1 partition=2",
          "destroy_partition R1 partition=1", "initialize R1 chunksize=64", "create_partition R1 blocks=20000000",
          "create_partition R1 blocks=1000000", "add unit D1 R1 partition=1 nowriteback_cache max=", "show D1",
          "add unit D5 R1 partition=2 nowriteback_cache max=", "show D5"},
         nullptr},
        {"S0", "D0", false,
         {"show D0", "delete D0", "initialize S0 chunksize=64", "add unit D0 S0 writeback_cache max=", "show D0"},
         "64"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.unit) + (c.refused ? " refused" : ""));
        auto frame = framed(false, c.set == std::string("R1") ? prepare : Commands{});
        const kxsim::Subsystem before = pair->snapshot();
        if (c.refused) {
            kxsim::Faults f;
            f.refusedCommand = "initialize R1";
            pair->setFaults(0, f);
            user.box(IDOK, "Command refused: initialize R1 chunksize=64");
        }
        CStorageSetRecord set(*layouts().storageSet);
        set.Set("Set_Name_Start", c.set);
        set.Set("Set_Chunksize", "64");
        CUnitRecord unit(*layouts().unit);
        unit.Set("Unit_Name_Start", c.unit);
        auto cli = frame->MakeComposer();
        EXPECT_EQ(cli->ApplyVirtualDiskSettings(set, unit), c.refused ? 0 : 1);
        expectStarts(kxtest::changesSent(*pair), c.starts);
        const kxsim::Subsystem state = pair->snapshot();
        EXPECT_EQ(state.findSet(c.set)->chunksize, c.chunkAfter ? c.chunkAfter : before.findSet(c.set)->chunksize);
        for (const kxsim::Unit& was : before.units) {
            if (was.uses != c.set) continue;
            SCOPED_TRACE(was.name);
            const kxsim::Unit* back = state.findUnit(was.name);
            ASSERT_NE(back, nullptr);
            EXPECT_EQ(back->partition, was.partition);
            EXPECT_EQ(back->writeback, was.writeback);
            EXPECT_EQ(back->portAccess[0], was.portAccess[0]);
            EXPECT_EQ(back->portAccess[1], was.portAccess[1]);
        }
        EXPECT_TRUE(user.done());
        if (c.refused) {
            EXPECT_EQ(kxtest::SessionUser::boxes().back().title, "Modify Virtual Disk");
        }
    }
}

// The sheet's settings: per-port access of both controllers of a dual pair, only for the port
// changed; the separate cached transfer sizes last; records with names only send nothing.
TEST_F(Kxb59Disks, VirtualDiskSettings) {
    struct Case {
        const char* set;
        const char* unit;
        std::vector<std::pair<const char*, const char*>> setFields, unitFields;
        int result;
        Commands sent;
    } cases[] = {
        {"S0", "D0", {}, {}, 0, {}},
        {"S0", "D0", {}, {{"Port1_Unit_Access", "READ"}}, 1,
         {"set D0 THIS_PORT_1_ACCESS = READ", "set D0 OTHER_PORT_1_ACCESS = READ"}},
        {"R1", "D1", {{"Set_Reconstruct", "FAST"}},
         {{"Unit_Write_Protect", "enable"}, {"Port2_Unit_Access", "NONE"}, {"Unit_Cache_Read_Transfer", "32"},
          {"Unit_Cache_Write_Transfer", "256"}},
         1,
         {"set R1 reconstruct=FAST", "set D1 write_protect", "set D1 THIS_PORT_2_ACCESS = NONE",
          "set D1 OTHER_PORT_2_ACCESS = NONE", "set R1 reconstruct=FAST", "set D1 max_read_cached_transfer_size=32",
          "set D1 max_write_cached_transfer_size=256"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        auto frame = framed(false, {});
        CStorageSetRecord set(*layouts().storageSet);
        set.Set("Set_Name_Start", c.set);
        for (const auto& [k, v] : c.setFields) set.Set(k, v);
        CUnitRecord unit(*layouts().unit);
        unit.Set("Unit_Name_Start", c.unit);
        for (const auto& [k, v] : c.unitFields) unit.Set(k, v);
        auto cli = frame->MakeComposer();
        EXPECT_EQ(cli->ApplyVirtualDiskSettings(set, unit), c.result);
        EXPECT_EQ(kxtest::changesSent(*pair), c.sent);
    }
    // The last case's unit.
    const kxsim::Subsystem state = pair->snapshot();
    const kxsim::Unit* d1 = state.findUnit("D1");
    EXPECT_EQ(d1->portAccess[1], "NONE");
    EXPECT_EQ(d1->portAccess[3], "NONE");
    EXPECT_EQ(d1->maxReadCached, "32");
    EXPECT_EQ(d1->maxWriteCached, "256");
}

// A saved configuration (the model of a scan) made again on a subsystem without sets and
// units gives back its sets, spares, partitions and units with their port access.
TEST_F(Kxb59Disks, ASavedConfigurationIsMadeAgain) {
    auto original = framed(false, {}, [](kxsim::Subsystem& s) {
        s.findUnit("D0")->portAccess[0] = "NONE";
        s.findUnit("D4094")->portAccess[1] = "READ";
    });
    const kxwin::CSubsystemModel saved = original->model();
    original.reset();
    makePair([](kxsim::Subsystem& s) {
        emptied(s);
        for (kxsim::StorageSet& set : s.sets) set.members.clear();
    });
    auto frame = scannedFrame();
    kxwin::CSubsystemModel fileModel = saved;
    auto cli = frame->MakeComposer();
    for (const kxwin::CDeviceRecord& device : fileModel.devices) EXPECT_NE(cli->CreateDevicePartitions(device), -1);
    cli->RestoreStorageSets(fileModel, 1);
    cli->RestoreUnits(fileModel);
    EXPECT_TRUE(kxtest::SessionUser::boxes().empty());
    ASSERT_TRUE(frame->link.Scan());
    const kxwin::CSubsystemModel& now = frame->model();
    ASSERT_EQ(now.storageSets.size(), saved.storageSets.size());
    for (const CStorageSetRecord& was : saved.storageSets) {
        SCOPED_TRACE(was.Get("Set_Name_Start"));
        const int i = frame->helper.FindSet(was.Get("Set_Name_Start"));
        ASSERT_GE(i, 0);
        const CStorageSetRecord& is = now.storageSets[static_cast<std::size_t>(i)];
        EXPECT_EQ(is.Get("Set_Type"), was.Get("Set_Type"));
        EXPECT_EQ(is.List("Set_Member"), was.List("Set_Member"));
        EXPECT_EQ(is.List("Set_Partition_Size"), was.List("Set_Partition_Size"));
    }
    ASSERT_EQ(now.units.size(), saved.units.size());
    for (const CUnitRecord& was : saved.units) {
        SCOPED_TRACE(was.Get("Unit_Name_Start"));
        const int i = frame->helper.FindUnit(was.Get("Unit_Name_Start"));
        ASSERT_GE(i, 0);
        const CUnitRecord& is = now.units[static_cast<std::size_t>(i)];
        for (const char* key : {"Unit_UsedBy", "Unit_Partition", "Unit_Partition_Number", "Unit_Writeback_Cache",
                                "Unit_Read_Cache", "Unit_Cache_Transfer", "Port1_Unit_Access", "Port2_Unit_Access"})
            EXPECT_EQ(is.Get(key), was.Get(key)) << key;
    }
    const kxsim::Subsystem state = pair->snapshot();
    EXPECT_EQ(state.findUnit("D0")->portAccess[0], "NONE");
    EXPECT_EQ(state.findUnit("D4094")->portAccess[1], "READ");
    EXPECT_EQ(state.findSet("SPARESET")->members, (std::vector<std::string>{"DISK40100"}));
}

// A disk's transfer rate and transportable switch, and a disk made known again from its
// record; a disk the controller knows already is refused and shown.
TEST_F(Kxb59Disks, DeviceSettingsAndAddDisk) {
    // A disk on the bus that the controller has not configured.
    auto frame = framed(false, {}, [](kxsim::Subsystem& s) { s.findDevice("DISK60000")->configured = false; });
    kxwin::CDeviceRecord device(*layouts().device);
    device.Set("Device_Name_Start", "DISK50000");
    device.Set("Device_Transfer", "10");
    device.Set("Device_Transportable", "enable");
    auto cli = frame->MakeComposer();
    auto* kxb = dynamic_cast<kxb59::CCliCommand*>(cli.get());
    ASSERT_NE(kxb, nullptr);
    EXPECT_EQ(kxb->ApplyDeviceSettings(device), 1);

    device.Set("Device_Name_Start", "DISK60000");
    device.Set("Device_Port", "6");
    device.Set("Device_Target", "0");
    device.Set("Device_Lun", "0");
    EXPECT_EQ(kxb->AddDisk(device), 1);
    user.box(IDOK, "DISK60000");
    EXPECT_EQ(kxb->AddDisk(device), -1);
    EXPECT_EQ(kxtest::changesSent(*pair),
              (Commands{"Set DISK50000 transfer_rate_requested=10", "Set DISK50000 transportable",
                        "Add Disk DISK60000 6 0 0", "Add Disk DISK60000 6 0 0"}));
    EXPECT_EQ(kxtest::SessionUser::boxes().back().title, "Controller Settings");
    const kxsim::Subsystem state = pair->snapshot();
    EXPECT_EQ(state.findDevice("DISK50000")->transferRate, "10");
    EXPECT_TRUE(state.findDevice("DISK50000")->transportable);
    ASSERT_NE(state.findDevice("DISK60000"), nullptr);
    EXPECT_TRUE(state.findDevice("DISK60000")->configured);
    EXPECT_TRUE(user.done());
}

// Through the agent a refused chunk size comes back as the connection's error text, not as a
// reply: the default is still tried, and the unit comes back on the set.
TEST_F(Kxb59Disks, ChunkSizeRefusalThroughTheAgent) {
    makePair();
    auto frame = scannedFrame(2);
    // Changes through the agent need its modify access.
    ASSERT_EQ(frame->session->ValidatePassword(agent.password, 2), 1);
    user.box(IDOK, "Chunksize initialization error, reset to default.");
    CStorageSetRecord set(*layouts().storageSet);
    set.Set("Set_Name_Start", "S0");
    set.Set("Set_Chunksize", "7");
    CUnitRecord unit(*layouts().unit);
    unit.Set("Unit_Name_Start", "D0");
    auto cli = frame->MakeComposer();
    EXPECT_EQ(cli->ApplyVirtualDiskSettings(set, unit), 1);
    // The agent hands commands on in lower case.
    expectStarts(kxtest::changesSent(*pair), {"show d0", "delete d0", "initialize s0 chunksize=7",
                                              "initialize s0 chunksize=default", "add unit d0 s0 writeback_cache max=",
                                              "show d0"});
    const kxsim::Subsystem state = pair->snapshot();
    EXPECT_EQ(state.findSet("S0")->chunksize, "256");
    ASSERT_NE(state.findUnit("D0"), nullptr);
    EXPECT_EQ(state.findUnit("D0")->uses, "S0");
    EXPECT_TRUE(user.done());
}

// A saved set whose add the controller refuses (its name is taken) is neither initialised nor
// partitioned: "init" would wipe the controller's own set of that name.
TEST_F(Kxb59Disks, ASetWhoseAddIsRefusedIsLeftAlone) {
    auto frame = framed(false, {});
    const auto& sets = frame->model().storageSets;
    const auto found = std::find_if(sets.begin(), sets.end(), [](const CStorageSetRecord& s) {
        return s.Get("Set_Type") != "spareset" && s.Get("Set_Type") != "failedset";
    });
    ASSERT_NE(found, sets.end());
    const CStorageSetRecord set = *found;
    pair->clearCommands();
    user.box(IDOK, "Error");
    auto cli = frame->MakeComposer();
    EXPECT_NE(cli->RestoreStorageSet(set, "", 1), 1);
    EXPECT_TRUE(user.done()) << user.pending();
    const Commands sent = kxtest::commandTexts(*pair);
    ASSERT_EQ(sent.size(), 1u) << sent.back();
    EXPECT_EQ(sent[0].rfind("add ", 0), 0u) << sent[0];
}

}  // namespace

namespace {

// The virtual disk sheet's apply of a new chunk size for the unit on the set.
int applyChunksize(kxtest::Kxb59Frame& frame, const char* setName, const char* chunk, const char* unitName) {
    CStorageSetRecord set(*layouts().storageSet);
    set.Set("Set_Name_Start", setName);
    set.Set("Set_Chunksize", chunk);
    CUnitRecord unit(*layouts().unit);
    unit.Set("Unit_Name_Start", unitName);
    return frame.MakeComposer()->ApplyVirtualDiskSettings(set, unit);
}

// A chunk size the controller refuses is put back to the default; the resend is judged by its
// answer, a controller error kept as a refusal: it is shown, the unit comes back as it was
// and the set keeps its chunk size.
TEST_F(Kxb59Disks, TheDefaultChunkSizesResendIsJudgedByItsAnswer) {
    auto frame = framed(false, {});
    const kxsim::Subsystem before = pair->snapshot();
    kxsim::Faults f;
    f.refusedCommand = "initialize S0 chunksize=default";
    pair->setFaults(0, f);
    user.box(IDOK, "Chunksize initialization error, reset to default.");
    user.box(IDOK, "Error 2090: Command refused: initialize S0 chunksize=default");
    EXPECT_EQ(applyChunksize(*frame, "S0", "7", "D0"), 0);
    const kxsim::Subsystem state = pair->snapshot();
    EXPECT_EQ(state.findSet("S0")->chunksize, before.findSet("S0")->chunksize);
    ASSERT_NE(state.findUnit("D0"), nullptr);
    EXPECT_EQ(state.findUnit("D0")->uses, "S0");
    EXPECT_TRUE(user.done()) << user.pending();
}

// A partitioned set's units are each deleted, a refused delete too, and the last delete
// decides: D1's refused delete does not keep D5 from going; the partitions cannot go while
// D1 holds one, so D5 is put back and nothing else changes.
TEST_F(Kxb59Disks, EveryUnitOfAPartitionedSetIsDeletedAndTheLastDecides) {
    auto frame = framed(false, {"create_partition R1 blocks=1000000", "add unit D5 R1 partition=2"});
    const kxsim::Subsystem before = pair->snapshot();
    kxsim::Faults f;
    f.refusedCommand = "delete D1";
    pair->setFaults(0, f);
    user.box(IDOK, "Command refused: delete D1");
    user.box(IDOK, "destroy_partition R1 partition=1");
    EXPECT_EQ(applyChunksize(*frame, "R1", "64", "D1"), 0);
    expectStarts(kxtest::changesSent(*pair),
                 {"show D1", "delete D1", "show D5", "delete D5", "destroy_partition R1 partition=2",
                  "destroy_partition R1 partition=1", "create_partition R1 blocks=1000000",
                  "add unit D5 R1 partition=2 ", "show D5"});
    const kxsim::Subsystem state = pair->snapshot();
    EXPECT_EQ(state.findSet("R1")->chunksize, before.findSet("R1")->chunksize);
    for (const char* name : {"D1", "D5"}) {
        SCOPED_TRACE(name);
        const kxsim::Unit* back = state.findUnit(name);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->partition, before.findUnit(name)->partition);
    }
    EXPECT_TRUE(user.done()) << user.pending();
}

}  // namespace
